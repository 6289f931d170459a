// The new-template dialog.
#include "DlgAddNewProfile.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "MainFolders.h"
#include "TemplateManagerRules.h"
#include "UiImages.h"

namespace {

wxString NewProfileText(int n) { return ToWx(LoadUIText(n)); }

}  // namespace

// Ties the control ids to the handlers; a control created with another id would not reach them.
wxBEGIN_EVENT_TABLE(CDlgAddNewProfile, wxDialog)
    EVT_TEXT(kIdNewProfileName, CDlgAddNewProfile::OnNameChanged)
    EVT_COMBOBOX(kIdNewProfileReference, CDlgAddNewProfile::OnReferenceSelected)
    EVT_BUTTON(kIdNewProfileOK, CDlgAddNewProfile::OnOK)
    EVT_BUTTON(kIdNewProfileCancel, CDlgAddNewProfile::OnCancel)
wxEND_EVENT_TABLE()

CDlgAddNewProfile::CDlgAddNewProfile(wxWindow* parent, INewTemplateHost* host, wxWindowID id,
                                     const wxString& newName, const wxString& referenceName,
                                     const wxString& referencePath, const wxString& title, int kindFilter,
                                     const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : wxDialog(parent, id, title, pos, size, style, name), m_host(host), m_newName(newName),
      m_referenceName(referenceName), m_referencePath(referencePath)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->AddSpacer(15);
    auto* grid = new wxFlexGridSizer(2, 10, 10);
    auto* nameLabel = new wxStaticText(this, wxID_ANY, NewProfileText(457), wxPoint(30, 30));
    auto* referenceLabel = new wxStaticText(this, wxID_ANY, NewProfileText(458), wxPoint(30, 60));
    // Both fields start in one column, 60 pixels beyond the width of the wider label: widths of 80
    // and 110 give 170. The sizer places them again later.
    const int x = std::max(nameLabel->GetSize().GetWidth(), referenceLabel->GetSize().GetWidth()) + 60;
    m_nameField = new wxTextCtrl(this, kIdNewProfileName, m_newName, wxPoint(x, 30), wxSize(180, 21));
    // Limits what the user can type to 259 characters.
    m_nameField->SetMaxLength(259);
    wxArrayString names;
    ReferenceList references;
    // Without a host the list stays empty, and the dialog can still be shown.
    if (m_host != nullptr)
        references = MakeReferenceList(m_host->TemplateList(), kindFilter, FromWx(m_referenceName));
    for (const std::u16string& n : references.names)
        names.Add(ToWx(n));
    // Read-only, so a reference can only be picked from the list, not typed.
    m_reference = new wxComboBox(this, kIdNewProfileReference, "", wxPoint(x, 60), wxSize(180, 21), names,
                                 wxCB_READONLY);
    // An empty box has no index to select. Selecting from code sends no event, so m_referenceName
    // and m_referencePath keep the caller's values until the user picks an entry.
    if (!names.empty())
        m_reference->SetSelection(references.selection);
    grid->Add(nameLabel, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 27);
    grid->Add(m_nameField, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 27);
    grid->Add(referenceLabel, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 27);
    grid->Add(m_reference, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 27);
    top->Add(grid, 0, wxLEFT | wxRIGHT, 15);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kIdNewProfileOK, NewProfileText(205), wxPoint(180, 100), wxSize(80, 20)), 0,
                 wxRIGHT, 10);
    buttons->Add(new wxButton(this, kIdNewProfileCancel, NewProfileText(206), wxPoint(270, 100), wxSize(80, 20)));
    top->Add(buttons, 0, wxALIGN_RIGHT | wxRIGHT | wxTOP, 15);
    top->AddSpacer(10);
    SetSizer(top);
    // Fit replaces the size passed to the constructor with the one the controls need, and
    // SetSizeHints then makes that the smallest size allowed.
    top->Fit(this);
    top->SetSizeHints(this);
}

// Keeps m_newName in step with the field; OnOK reads the member, not the control.
void CDlgAddNewProfile::OnNameChanged(wxCommandEvent&) { m_newName = m_nameField->GetValue(); }

// Name and path change together, so that OnOK can hand over the path without another lookup.
// Without a host the path becomes empty.
void CDlgAddNewProfile::OnReferenceSelected(wxCommandEvent&)
{
    m_referenceName = m_reference->GetStringSelection();
    m_referencePath = m_host != nullptr ? ToWx(m_host->FindTemplatePath(FromWx(m_referenceName))) : wxString();
}

// The order matters: a refused name leaves the pages uncommitted, while a failed AddTemplate comes
// after the commit and leaves it in place. Only a successful add closes the dialog with wxID_OK.
void CDlgAddNewProfile::OnOK(wxCommandEvent&)
{
    if (m_host == nullptr)
        return;
    const std::u16string name = FromWx(m_newName);
    if (m_host->ValidateNewName(name)) {
        m_host->CommitPages();
        // A template whose file cannot be written is not added: the dialog
        // stays open (the host has shown why).
        if (m_host->AddTemplate(name, FromWx(m_referencePath))) {
            m_host->EnableOKButton(true);
            EndModal(wxID_OK);
            return;
        }
    }
    // Reached after a refused name or a failed add, so the host's OK button is enabled on these
    // paths as well as on success.
    m_host->EnableOKButton(true);
}

void CDlgAddNewProfile::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

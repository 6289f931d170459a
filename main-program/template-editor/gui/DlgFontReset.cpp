// The font reset dialog.
#include "DlgFontReset.h"

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "FontResetRules.h"
#include "MainFolders.h"
#include "UiImages.h"

namespace {

wxString FontResetText(int n) { return ToWx(LoadUIText(n)); }

// The static is built on first use and starts as an empty std::function, which tests as false.
// OnBrowse relies on that to tell whether a replacement chooser was set. The reference lets
// SetFontResetFolderChooser assign to the same object.
FontResetFolderChooser& FolderChooser()
{
    static FontResetFolderChooser chooser;
    return chooser;
}

}  // namespace

// The chooser is shared by all instances of the dialog and stays until it is set again. Setting an
// empty function brings back the wxDirDialog.
void SetFontResetFolderChooser(FontResetFolderChooser chooser) { FolderChooser() = std::move(chooser); }

wxBEGIN_EVENT_TABLE(CDlgFontReset, wxDialog)
    EVT_BUTTON(kIdFontResetBrowse, CDlgFontReset::OnBrowse)
    EVT_BUTTON(kIdFontResetOK, CDlgFontReset::OnOK)
    EVT_BUTTON(kIdFontResetCancel, CDlgFontReset::OnCancel)
wxEND_EVENT_TABLE()

CDlgFontReset::CDlgFontReset() : CDlgFontReset(nullptr) {}

CDlgFontReset::CDlgFontReset(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, long style, const wxString& name)
    : wxDialog(parent, id, title.empty() ? FontResetText(592) : title, pos, size, style, name)
{
    SetBackgroundColour(wxColour(250, 250, 250));
    // This must come before CreateControls, which creates the text field with m_path as its first
    // value.
    m_path = ToWx(InitialFontResetPath(GetAppDirectory()));
    CreateControls();
}

void CDlgFontReset::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(3, 10, 10);
    for (int column = 0; column < 3; ++column)
        grid->AddGrowableCol(column);
    grid->Add(new wxStaticText(this, wxID_ANY, FontResetText(593)), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    m_field = new wxTextCtrl(this, kIdFontResetPath, m_path, wxDefaultPosition, wxSize(250, 22));
    // Limits what the user can type to 259 characters.
    m_field->SetMaxLength(259);
    grid->Add(m_field, 0, wxEXPAND | wxRIGHT, 3);
    grid->Add(new wxButton(this, kIdFontResetBrowse, FontResetText(594), wxPoint(320, -1), wxSize(71, 21)), 0,
              wxEXPAND | wxRIGHT, 5);
    top->Add(grid, 0, wxEXPAND | wxALL, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kIdFontResetOK, FontResetText(595), wxPoint(235, 60), wxSize(71, 21)), 0,
                 wxRIGHT, 10);
    buttons->Add(new wxButton(this, kIdFontResetCancel, FontResetText(596), wxPoint(320, 60), wxSize(71, 21)));
    top->Add(buttons, 0, wxALIGN_RIGHT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(top);
    // Shrinks or grows the window to what the sizer needs, so the size passed to the constructor
    // is only a starting value.
    top->Fit(this);
}

void CDlgFontReset::OnBrowse(wxCommandEvent&)
{
    wxString chosen;
    if (FolderChooser()) {
        chosen = FolderChooser()(this);
    } else {
        wxDirDialog dialog(this, FontResetText(509), wxGetHomeDir(),
                           wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST, wxDefaultPosition, wxDefaultSize, "wxDirCtrl");
        if (dialog.ShowModal() == wxID_OK)
            chosen = dialog.GetPath();
    }
    // An empty string stands for a cancelled choice, so the earlier path and the field's text stay
    // as they were.
    if (chosen.empty())
        return;
    m_path = chosen;
    // ChangeValue sets the text without sending a text event, unlike SetValue.
    m_field->ChangeValue(m_path);
}

void CDlgFontReset::OnOK(wxCommandEvent&)
{
    // What the field shows is what is used, typed or browsed.
    m_path = ToWx(FontResetPathOnOK(FromWx(m_field->GetValue())));
    EndModal(wxID_OK);
}

// m_path is not put back here and may already hold a browsed folder, so GetPath counts as the
// user's choice only when ShowModal returned wxID_OK.
void CDlgFontReset::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

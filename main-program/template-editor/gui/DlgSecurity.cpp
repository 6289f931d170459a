// The security settings dialog.
#include "DlgSecurity.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "MainFolders.h"
#include "TovikControls.h"
#include "UiImages.h"

namespace {

wxString SecurityText(int n) { return ToWx(LoadUIText(n)); }

// Holds the one prompt shared by all instances of the dialog. It starts empty, and CollectSettings
// then shows its own wxPasswordEntryDialog.
SecurityPasswordPrompt& PromptHandler()
{
    static SecurityPasswordPrompt prompt;
    return prompt;
}

}  // namespace

void SetSecurityPasswordPrompt(SecurityPasswordPrompt prompt) { PromptHandler() = std::move(prompt); }

// Both password check boxes lead to one handler, which tells them apart by the event's id.
wxBEGIN_EVENT_TABLE(CDlgSecurity, wxDialog)
    EVT_CHECKBOX(kIdAdminCheck, CDlgSecurity::OnCheckPassword)
    EVT_CHECKBOX(kIdUserCheck, CDlgSecurity::OnCheckPassword)
    EVT_BUTTON(kIdSecurityOK, CDlgSecurity::OnOK)
    EVT_BUTTON(kIdSecurityCancel, CDlgSecurity::OnCancel)
wxEND_EVENT_TABLE()

CDlgSecurity::CDlgSecurity(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                           const wxSize& size, long style, const wxString& name)
    : wxDialog(parent, id, title.empty() ? SecurityText(531) : title, pos, size, style, name)
{
    // The controls must exist before LoadSettings, which writes the file's values straight into
    // them.
    CreateControls();
    LoadSettings();
}

void CDlgSecurity::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* passwords = new wxStaticBoxSizer(wxVERTICAL, this, SecurityText(406));
    wxWindow* box = passwords->GetStaticBox();
    // Builds one password line and stores the new text control in the member passed by reference.
    // The lambda also captures box by reference, so both calls must come before box is pointed at
    // the permissions group further down. Otherwise the controls would get the wrong parent.
    auto row = [&](wxTextCtrl*& field, int fieldId) {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(new wxStaticText(box, wxID_ANY, SecurityText(408)), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 17);
        field = new wxTextCtrl(box, fieldId, "", wxDefaultPosition, wxSize(150, -1), wxTE_PASSWORD);
        field->SetMaxLength(260);
        line->Add(field, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 17);
        line->Add(new wxStaticText(box, wxID_ANY, SecurityText(409)), 0, wxALIGN_CENTER_VERTICAL);
        return line;
    };
    m_adminCheck = new wxCheckBox(box, kIdAdminCheck, SecurityText(407));
    passwords->Add(m_adminCheck, 0, wxLEFT, 20);
    passwords->Add(row(m_adminText, kIdAdminText), 0, wxLEFT, 20);
    m_userCheck = new wxCheckBox(box, kIdUserCheck, SecurityText(410));
    passwords->Add(m_userCheck, 0, wxLEFT | wxTOP, 20);
    passwords->Add(row(m_userText, kIdUserText), 0, wxLEFT, 20);
    top->Add(passwords, 0, wxEXPAND | wxALL, 15);

    auto* accesses = new wxStaticBoxSizer(wxVERTICAL, this, SecurityText(411));
    box = accesses->GetStaticBox();
    m_print = new wxCheckBox(box, kIdAllowPrint, SecurityText(412));
    m_edit = new wxCheckBox(box, kIdAllowEdit, SecurityText(413));
    m_export = new wxCheckBox(box, kIdAllowExport, SecurityText(414));
    accesses->Add(m_print, 0, wxALL, 20);
    accesses->Add(m_edit, 0, wxLEFT | wxBOTTOM, 20);
    accesses->Add(m_export, 0, wxLEFT, 20);
    top->Add(accesses, 0, wxEXPAND | wxLEFT | wxRIGHT, 15);
    // The fixed spacer also sets the least width: a vertical sizer is as wide as its widest item,
    // so the dialog's content never gets narrower than 420.
    top->Add(420, 12);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kIdSecurityOK, SecurityText(428)), 0, wxRIGHT, 10);
    buttons->Add(new wxButton(this, kIdSecurityCancel, SecurityText(429)));
    top->Add(buttons, 0, wxALIGN_RIGHT | wxRIGHT | wxTOP, 15);
    top->Add(420, 10);
    SetSizer(top);
    top->Fit(this);
    // Makes the fitted size the window's minimum size as well.
    top->SetSizeHints(this);
}

void CDlgSecurity::ReadSecurityFile(SecuritySettings& settings) { ReadSecuritySettings(SecurityFilePath(), settings); }

// Passes the settings read at opening along with the new ones, so the writer sees both states.
// m_loaded itself is not updated by a write.
bool CDlgSecurity::WriteSecurityFile(const SecuritySettings& settings)
{
    return WriteSecuritySettings(SecurityFilePath(), settings, m_loaded);
}

void CDlgSecurity::LoadSettings()
{
    // Starts from default settings, so a value the reader does not fill in keeps its default
    // instead of one from an earlier load.
    m_loaded = SecuritySettings();
    ReadSecurityFile(m_loaded);
    // An empty password means that the password is not in use: the box is unticked and the field
    // disabled. With "abc" in the file the box is ticked and the field is enabled and filled.
    auto show = [](wxCheckBox* check, wxTextCtrl* field, const std::u16string& password) {
        field->ChangeValue(ToWx(password));
        check->SetValue(!password.empty());
        field->Enable(!password.empty());
    };
    show(m_adminCheck, m_adminText, m_loaded.adminPassword);
    show(m_userCheck, m_userText, m_loaded.userPassword);
    m_print->SetValue(m_loaded.allowPrint);
    m_edit->SetValue(m_loaded.allowEdit);
    m_export->SetValue(m_loaded.allowExport);
}

void CDlgSecurity::OnCheckPassword(wxCommandEvent& event)
{
    const bool admin = event.GetId() == kIdAdminCheck;
    wxCheckBox* check = admin ? m_adminCheck : m_userCheck;
    wxTextCtrl* field = admin ? m_adminText : m_userText;
    field->Enable(check->GetValue());
    // Unticking discards the typed password, so ticking again starts with an empty field. The
    // password from the file remains in m_loaded.
    if (!check->GetValue())
        field->ChangeValue("");
    field->SetFocus();
}

// Copies the controls into a plain input, lets CollectSecuritySettings decide, and then carries
// out its result: a message, a focus change and the settings. The rules themselves touch no window
// and ask for a password only through the callback.
bool CDlgSecurity::CollectSettings(SecuritySettings& settings)
{
    // The values are matched by position: administrator box and text, user box and text, then
    // print, edit and export. Five of them are bool, so a swapped pair would still compile.
    SecurityDialogInput input{m_adminCheck->GetValue(), FromWx(m_adminText->GetValue()), m_userCheck->GetValue(),
                              FromWx(m_userText->GetValue()), m_print->GetValue(), m_edit->GetValue(),
                              m_export->GetValue()};
    // The rules pass a message number and get back the typed text. A cancelled prompt leaves
    // answer empty, so the rules cannot tell it from an empty entry.
    SecurityCollectResult r = CollectSecuritySettings(input, m_loaded, [this](int message) {
        wxString answer;
        if (PromptHandler()) {
            answer = PromptHandler()(this, SecurityText(message));
        } else {
            wxPasswordEntryDialog prompt(this, SecurityText(message), SecurityText(405), "",
                                         wxOK | wxCANCEL | wxCENTRE);
            prompt.CentreOnParent();
            if (prompt.ShowModal() == wxID_OK)
                answer = prompt.GetValue();
        }
        return FromWx(answer);
    });
    // Message 0 means there is nothing to say. The message box comes before the focus change, so
    // that the focus ends up in the field concerned once the box is closed.
    if (r.message != 0)
        ShowProgramMessage(this, SecurityText(r.message), wxOK | wxICON_WARNING);
    if (r.focus == SecurityFocus::Admin)
        m_adminText->SetFocus();
    else if (r.focus == SecurityFocus::User)
        m_userText->SetFocus();
    // The caller's settings are left untouched when the rules refuse the input.
    if (r.ok)
        settings = r.settings;
    return r.ok;
}

void CDlgSecurity::OnOK(wxCommandEvent&)
{
    SecuritySettings settings;
    // Any message has been shown by CollectSettings, so a refusal just leaves the dialog open for
    // correction.
    if (!CollectSettings(settings))
        return;
    // A file that cannot be written keeps the dialog open with the entries.
    if (!WriteSecurityFile(settings)) {
        ShowProgramMessage(this, SecurityText(99) + "\n" + ToWx(SecurityFilePath()), wxOK | wxICON_ERROR);
        return;
    }
    EndModal(wxID_OK);
}

void CDlgSecurity::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

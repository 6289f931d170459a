#pragma once
// The security settings dialog of the output (ParamTPL/Security.dat): two
// passwords and three permissions. Its OK rules are CollectSecuritySettings;
// the file is written by the settings library's WriteSecuritySettings.
#include <functional>

#include <wx/dialog.h>

#include "SecurityRules.h"

class wxCheckBox;
class wxTextCtrl;

enum SecurityDialogId : int {
    kIdSecurityDialog = 6184, kIdAdminCheck = 6185, kIdAdminText = 6186, kIdUserCheck = 6187, kIdUserText = 6188,
    kIdAllowPrint = 6189, kIdAllowEdit = 6190, kIdAllowExport = 6191, kIdSecurityOK = 6204, kIdSecurityCancel = 6205,
};

// The password prompt (caption of message 405); tests answer it.
using SecurityPasswordPrompt = std::function<wxString(wxWindow* parent, const wxString& text)>;
void SetSecurityPasswordPrompt(SecurityPasswordPrompt prompt);

class CDlgSecurity : public wxDialog
{
public:
    CDlgSecurity(wxWindow* parent, wxWindowID id = kIdSecurityDialog, const wxString& title = "",
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(420, 340),
                 long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, const wxString& name = "dialog");

    void ReadSecurityFile(SecuritySettings& settings);
    bool WriteSecurityFile(const SecuritySettings& settings);
    bool CollectSettings(SecuritySettings& settings);
    const SecuritySettings& Loaded() const { return m_loaded; }

    // The handlers (public for the window tests' direct calls).
    void OnCheckPassword(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    wxCheckBox* AdminCheck() { return m_adminCheck; }
    wxCheckBox* UserCheck() { return m_userCheck; }
    wxTextCtrl* AdminText() { return m_adminText; }
    wxTextCtrl* UserText() { return m_userText; }

private:
    void CreateControls();
    void LoadSettings();

    SecuritySettings m_loaded;
    wxCheckBox* m_adminCheck = nullptr;
    wxCheckBox* m_userCheck = nullptr;
    wxTextCtrl* m_adminText = nullptr;
    wxTextCtrl* m_userText = nullptr;
    wxCheckBox* m_print = nullptr;
    wxCheckBox* m_edit = nullptr;
    wxCheckBox* m_export = nullptr;
    wxDECLARE_EVENT_TABLE();
};

#pragma once
// The font reset dialog: the source folder handed to the call-relay
// converter. The folder is the field's text at OK (typed or browsed).
#include <functional>

#include <wx/dialog.h>

class wxTextCtrl;

enum FontResetDialogId : int {
    kIdFontResetDialog = 6208, kIdFontResetPath = 6198, kIdFontResetBrowse = 6199, kIdFontResetOK = 6204,
    kIdFontResetCancel = 6205,
};

// The folder chooser of Browse (empty when cancelled); tests answer it.
using FontResetFolderChooser = std::function<wxString(wxWindow* parent)>;
void SetFontResetFolderChooser(FontResetFolderChooser chooser);

class CDlgFontReset : public wxDialog
{
public:
    CDlgFontReset();
    CDlgFontReset(wxWindow* parent, wxWindowID id = kIdFontResetDialog, const wxString& title = "",
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(405, 120),
                  long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, const wxString& name = "dialog");
    wxString GetPath() const { return m_path; }
    wxTextCtrl* PathField() { return m_field; }

    void OnBrowse(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

private:
    void CreateControls();

    wxString m_path;
    wxTextCtrl* m_field = nullptr;
    wxDECLARE_EVENT_TABLE();
};

#pragma once
// The batch settings dialog (BatchConvert.ini) and the confirm-start dialog
// (jobs left from the last run at start, unfinished jobs at close). Their
// rules are BatchSettingsModel and ConfirmStartOptions.
#include <wx/dialog.h>

#include "BatchSettings.h"

class wxButton;
class wxCheckBox;
class wxComboBox;
class wxListBox;
class wxSpinCtrl;
class wxTextCtrl;

enum BatchDialogId : int {
    kIdBatchSettingsDialog = 6192, kIdConvertList = 6193, kIdNoConvertList = 6194, kIdMoveType = 6195,
    kIdDeleteOlder = 6196, kIdOlderDays = 6197, kIdMoveFolderText = 6198, kIdBrowseFolder = 6199,
    kIdSourceMode = 6200, kIdDialogYes = 6204, kIdDialogNo = 6205, kIdConfirmJobDialog = 6206,
};

class CDlgBatchSetting : public wxDialog
{
public:
    CDlgBatchSetting(wxWindow* parent, wxWindowID id = kIdBatchSettingsDialog, const wxString& title = "",
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(435, 380),
                     long style = wxDEFAULT_DIALOG_STYLE, const wxString& name = "dialog");
    // The file read at construction; false when it was missing.
    bool ReadSettings();
    // Writes the model's settings (OK does this after its check).
    BatchSettingsWrite WriteSettings();
    BatchSettingsModel& Model() { return m_model; }

    // The handlers (public for the window tests' direct calls).
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnMoveType(wxCommandEvent& event);
    void OnConvertListSelected(wxCommandEvent& event);
    void OnNoConvertListSelected(wxCommandEvent& event);
    void OnSourceModeSelected(wxCommandEvent& event);
    void OnDeleteOlderClicked(wxCommandEvent& event);
    wxListBox* ConvertList() { return m_convert; }
    wxListBox* NoConvertList() { return m_noConvert; }
    wxButton* MoveButton() { return m_move; }
    wxComboBox* SourceModeBox() { return m_mode; }
    wxTextCtrl* FolderText() { return m_folder; }

private:
    void CreateControls();
    void LoadSettings();
    void ShowLists();
    void OnBrowse(wxCommandEvent& event);

    BatchSettingsModel m_model;
    std::u16string m_path;
    bool m_read = false;
    wxListBox* m_convert = nullptr;
    wxListBox* m_noConvert = nullptr;
    wxButton* m_move = nullptr;
    wxCheckBox* m_deleteOlder = nullptr;
    wxSpinCtrl* m_days = nullptr;
    wxComboBox* m_mode = nullptr;
    wxTextCtrl* m_folder = nullptr;
    wxButton* m_browse = nullptr;
    wxDECLARE_EVENT_TABLE();
};

class CDlgConvetJob : public wxDialog
{
public:
    // mode 0: jobs remembered at start (Yes runs them); 1: unfinished jobs at
    // close (Yes drops them). Yes ends the modal run with wxID_OK, No with wxID_CANCEL.
    CDlgConvetJob(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                  long style, const wxString& name, int mode);
    int Mode() const { return m_mode; }
    bool KeepAnswer() const { return m_keep; }
    wxCheckBox* KeepBox() { return m_check; }
    void OnYes(wxCommandEvent& event);
    void OnNo(wxCommandEvent& event);

private:
    void CreateControls();
    void SaveOption(int answer);

    int m_mode;
    bool m_keep = false;
    wxCheckBox* m_check = nullptr;
    wxDECLARE_EVENT_TABLE();
};

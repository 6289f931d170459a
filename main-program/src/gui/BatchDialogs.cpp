/*
 * Implements two modal dialogs: one edits the batch settings, the other asks a yes/no question
 * about leftover jobs. The settings dialog builds its controls, loads the file into m_model and
 * shows the model; its handlers pass choices to the model and redraw from it. OnOK copies the
 * remaining control values into the model, has it checked and only then writes the file, so
 * cancelling leaves the file as it was. The question dialog hands over the answer and its checkbox
 * state before it closes, and the caller reads the choice from the modal result.
 */
#include "BatchDialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "BatchFolders.h"
#include "ConfirmStartOptions.h"
#include "MainFolders.h"
#include "TovikControls.h"
#include "UiImages.h"

namespace {

wxString DialogText(int n) { return ToWx(LoadUIText(n)); }

}  // namespace

// The days field and the folder text have no entry here: OnOK reads them from the controls, so the
// model can lag behind the screen until then.
wxBEGIN_EVENT_TABLE(CDlgBatchSetting, wxDialog)
    EVT_BUTTON(kIdDialogYes, CDlgBatchSetting::OnOK)
    EVT_BUTTON(kIdDialogNo, CDlgBatchSetting::OnCancel)
    EVT_BUTTON(kIdBrowseFolder, CDlgBatchSetting::OnBrowse)
    EVT_LISTBOX(kIdConvertList, CDlgBatchSetting::OnConvertListSelected)
    EVT_LISTBOX(kIdNoConvertList, CDlgBatchSetting::OnNoConvertListSelected)
    EVT_BUTTON(kIdMoveType, CDlgBatchSetting::OnMoveType)
    EVT_COMBOBOX(kIdSourceMode, CDlgBatchSetting::OnSourceModeSelected)
    EVT_CHECKBOX(kIdDeleteOlder, CDlgBatchSetting::OnDeleteOlderClicked)
wxEND_EVENT_TABLE()

CDlgBatchSetting::CDlgBatchSetting(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                   const wxSize& size, long style, const wxString& name)
    : wxDialog(parent, id, title.empty() ? DialogText(432) : title, pos, size, style, name),
      m_path(BatchSettingsPath())
{
    SetBackgroundColour(wxColour(250, 250, 250));
    CreateControls();
    LoadSettings();
}

void CDlgBatchSetting::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->AddSpacer(15);
    // Controls inside the group take the static box as parent; their command events still reach
    // this dialog's table because such events travel up the parents.
    auto* types = new wxStaticBoxSizer(wxVERTICAL, this, DialogText(417));
    // Three columns: list, button, list. Columns 0 and 2 share the spare width, so the button
    // column stays narrow.
    auto* grid = new wxFlexGridSizer(3, 10, 10);
    grid->AddGrowableCol(0);
    grid->AddGrowableCol(2);
    grid->Add(new wxStaticText(types->GetStaticBox(), wxID_ANY, DialogText(418)), 0, wxEXPAND | wxLEFT, 5);
    grid->AddSpacer(20);
    grid->Add(new wxStaticText(types->GetStaticBox(), wxID_ANY, DialogText(419)), 0, wxEXPAND | wxRIGHT, 5);
    m_convert = new wxListBox(types->GetStaticBox(), kIdConvertList, wxDefaultPosition, wxSize(157, 115), 0, nullptr,
                              wxLB_SINGLE | wxLB_SORT);
    m_move = new wxButton(types->GetStaticBox(), kIdMoveType, ">>", wxDefaultPosition, wxSize(35, 22));
    m_noConvert = new wxListBox(types->GetStaticBox(), kIdNoConvertList, wxDefaultPosition, wxSize(157, 115), 0,
                                nullptr, wxLB_SINGLE | wxLB_SORT);
    grid->Add(m_convert, 0, wxEXPAND | wxLEFT, 5);
    grid->Add(m_move, 0, wxALIGN_CENTER);
    grid->Add(m_noConvert, 0, wxEXPAND | wxRIGHT, 5);
    types->Add(grid, 1, wxEXPAND);
    top->Add(types, 1, wxEXPAND | wxLEFT | wxRIGHT, 15);
    top->AddSpacer(12);

    auto* options = new wxStaticBoxSizer(wxVERTICAL, this, DialogText(420));
    wxWindow* box = options->GetStaticBox();
    auto* row1 = new wxBoxSizer(wxHORIZONTAL);
    m_deleteOlder = new wxCheckBox(box, kIdDeleteOlder, DialogText(421));
    // GTK draws a spin control no smaller than its buttons need.
    m_days = new wxSpinCtrl(box, kIdOlderDays, "5", wxDefaultPosition, wxSize(110, -1), wxSP_ARROW_KEYS, 1, 30, 5);
    row1->Add(m_deleteOlder, 0, wxALIGN_CENTER | wxALL, 5);
    row1->Add(m_days, 0, wxALIGN_CENTER | wxALL, 5);
    row1->Add(new wxStaticText(box, wxID_ANY, DialogText(422)), 0, wxALIGN_CENTER | wxALL, 5);
    auto* row2 = new wxBoxSizer(wxHORIZONTAL);
    wxArrayString modes;
    // The order of these texts fixes the meaning of the combo index, which is used directly as
    // sourceMode: 424 is 0 and 427 is 3. Reordering them would change what saved settings mean.
    for (int n : {424, 425, 426, 427})
        modes.Add(DialogText(n));
    row2->Add(new wxStaticText(box, wxID_ANY, DialogText(423)), 0, wxALIGN_CENTER | wxALL, 5);
    m_mode = new wxComboBox(box, kIdSourceMode, DialogText(426), wxDefaultPosition, wxSize(150, -1), modes,
                            wxCB_READONLY);
    m_mode->SetSelection(kSourceKeep);
    row2->Add(m_mode, 0, wxALIGN_CENTER | wxALL, 5);
    auto* row3 = new wxBoxSizer(wxHORIZONTAL);
    m_folder = new wxTextCtrl(box, kIdMoveFolderText, "", wxDefaultPosition, wxSize(300, 22));
    m_browse = new wxButton(box, kIdBrowseFolder, DialogText(446));
    row3->Add(m_folder, 0, wxALIGN_CENTER | wxALL, 5);
    row3->Add(m_browse, 0, wxALIGN_CENTER | wxALL, 5);
    for (wxSizer* row : {static_cast<wxSizer*>(row1), static_cast<wxSizer*>(row2), static_cast<wxSizer*>(row3)})
        options->Add(row, 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);
    top->Add(options, 0, wxEXPAND | wxLEFT | wxRIGHT, 15);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kIdDialogYes, DialogText(428)), 0, wxRIGHT, 10);
    buttons->Add(new wxButton(this, kIdDialogNo, DialogText(429)), 0);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxTOP | wxRIGHT, 15);
    top->AddSpacer(10);
    SetSizerAndFit(top);
    SetMinSize(GetSize());
}

// When the read fails, a default BatchSettings is loaded, so a half-filled struct does not reach
// the model. Only the model is reloaded; LoadSettings is what brings the controls in line with it.
bool CDlgBatchSetting::ReadSettings()
{
    BatchSettings settings;
    m_read = ReadBatchSettingsFile(m_path, settings);
    m_model.Load(m_read ? settings : BatchSettings{});
    return m_read;
}

// Rebuilds both boxes from the model. Clearing them loses the selection, so the callers set it
// again afterwards.
void CDlgBatchSetting::ShowLists()
{
    m_convert->Clear();
    m_noConvert->Clear();
    for (const auto& type : m_model.ConvertShown())
        m_convert->Append(ToWx(type));
    for (const auto& type : m_model.NoConvertShown())
        m_noConvert->Append(ToWx(type));
    m_move->SetLabel(ToWx(m_model.MoveLabel()));
}

void CDlgBatchSetting::LoadSettings()
{
    ReadSettings();
    m_folder->Disable();
    m_browse->Disable();
    ShowLists();
    // The first row of the convert list is selected, or that of the other list when the convert
    // list is empty. SetSelection sends no event, so the model's own starting selection has to
    // agree with this.
    if (m_model.ConvertShown().empty()) {
        if (!m_model.NoConvertShown().empty())
            m_noConvert->SetSelection(0);
    } else {
        m_convert->SetSelection(0);
    }
    const BatchSettings& settings = m_model.Settings();
    m_deleteOlder->SetValue(settings.deleteOlder);
    m_days->SetValue(settings.olderDays);
    // A mode outside 0 to 3, say 7, has no entry in the combo and is shown as kSourceKeep.
    m_mode->SetSelection(settings.sourceMode >= 0 && settings.sourceMode <= 3 ? settings.sourceMode : kSourceKeep);
    if (settings.sourceMode == kSourceMoveToFolder) {
        m_folder->Enable();
        m_browse->Enable();
        m_folder->ChangeValue(ToWx(settings.moveFolder));
    }
}

// The row index goes to the model unchanged, so the model's shown order has to match the sorted
// order of the box. Afterwards the other list is deselected, which leaves one selected type across
// both lists, the one the move button's label belongs to.
void CDlgBatchSetting::OnConvertListSelected(wxCommandEvent& event)
{
    if (!m_model.SelectConvert(event.GetSelection())) {
        m_noConvert->SetFocus();
        return;
    }
    m_move->SetLabel(ToWx(m_model.MoveLabel()));
    m_convert->SetFocus();
    m_noConvert->SetSelection(wxNOT_FOUND);
}

void CDlgBatchSetting::OnNoConvertListSelected(wxCommandEvent& event)
{
    if (!m_model.SelectNoConvert(event.GetSelection())) {
        m_convert->SetFocus();
        return;
    }
    m_move->SetLabel(ToWx(m_model.MoveLabel()));
    m_noConvert->SetFocus();
    m_convert->SetSelection(wxNOT_FOUND);
}

void CDlgBatchSetting::OnMoveType(wxCommandEvent&)
{
    if (!m_model.MoveType())
        return;
    ShowLists();
    // ShowLists emptied the selection, so it is taken back from the model: Direction() chooses the
    // box, and an empty box is skipped because no index is valid there.
    wxListBox* from = m_model.Direction() ? m_convert : m_noConvert;
    const int selection = m_model.Direction() ? m_model.ConvertSelection() : m_model.NoConvertSelection();
    if (from->GetCount() > 0)
        from->SetSelection(selection);
}

void CDlgBatchSetting::OnSourceModeSelected(wxCommandEvent& event)
{
    m_model.SelectSourceMode(event.GetSelection());
    const bool folder = m_model.FolderEnabled();
    m_folder->Enable(folder);
    m_browse->Enable(folder);
    if (!folder)
        m_folder->ChangeValue("");
}

void CDlgBatchSetting::OnDeleteOlderClicked(wxCommandEvent&)
{
    // Flips the model's flag instead of reading the box; OnOK later takes the box's own value,
    // which therefore decides what is saved.
    m_model.SetDeleteOlder(!m_model.Settings().deleteOlder);
}

void CDlgBatchSetting::OnBrowse(wxCommandEvent&)
{
    wxDirDialog chooser(this, DialogText(509), wxGetHomeDir());
    if (chooser.ShowModal() == wxID_OK) {
        m_model.SetMoveFolder(FromWx(chooser.GetPath()));
        m_folder->ChangeValue(chooser.GetPath());
    }
}

void CDlgBatchSetting::OnOK(wxCommandEvent&)
{
    // The controls are copied into the model first, since CanAccept judges the model. A refusal
    // returns without EndModal, so the dialog stays open with the entries kept.
    if (m_model.FolderEnabled())
        m_model.SetMoveFolder(FromWx(m_folder->GetValue()));
    m_model.SetDeleteOlder(m_deleteOlder->GetValue());
    m_model.SetOlderDays(m_days->GetValue());
    if (!m_model.CanAccept()) {
        ShowProgramMessage(this, DialogText(84) + "\n", wxOK | wxICON_EXCLAMATION);
        return;
    }
    WriteSettings();
    EndModal(wxID_OK);
}

BatchSettingsWrite CDlgBatchSetting::WriteSettings() { return WriteBatchSettings(m_path, m_model.Settings()); }

void CDlgBatchSetting::OnCancel(wxCommandEvent&) { EndModal(wxID_CANCEL); }

wxBEGIN_EVENT_TABLE(CDlgConvetJob, wxDialog)
    EVT_BUTTON(kIdDialogYes, CDlgConvetJob::OnYes)
    EVT_BUTTON(kIdDialogNo, CDlgConvetJob::OnNo)
wxEND_EVENT_TABLE()

CDlgConvetJob::CDlgConvetJob(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, long style, const wxString& name, int mode)
    : wxDialog(parent, id, title, pos, size, style, name), m_mode(mode)
{
    CreateControls();
}

void CDlgConvetJob::CreateControls()
{
    // Each question takes two consecutive texts: 551 and 552 at start, 553 and 554 otherwise.
    const int first = m_mode == kConfirmAtStart ? 551 : 553;
    auto* line1 = new wxStaticText(this, wxID_ANY, DialogText(first), wxPoint(15, 30), wxDefaultSize, 0, "staticText");
    auto* line2 =
        new wxStaticText(this, wxID_ANY, DialogText(first + 1), wxPoint(15, 50), wxDefaultSize, 0, "staticText");
    m_check = new wxCheckBox(this, wxID_ANY, DialogText(555), wxPoint(15, 85), wxDefaultSize, 0, wxDefaultValidator,
                             "check");
    // Created before Yes and so earlier in the tab order, although the sizer below places Yes to
    // its left.
    auto* no = new wxButton(this, kIdDialogNo, DialogText(557), wxPoint(290, 105), wxSize(71, 21), 0,
                            wxDefaultValidator, "button");
    auto* yes = new wxButton(this, kIdDialogYes, DialogText(556), wxPoint(200, 105), wxSize(71, 21), 0,
                             wxDefaultValidator, "button");
    auto* buttons = new wxStdDialogButtonSizer();
    // A horizontal sizer aligns its items vertically only: the row itself goes right.
    buttons->Add(yes, 0, wxRIGHT, 10);
    buttons->Add(no, 0, 0, 0);
    buttons->Realize();
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->AddSpacer(15);
    top->Add(line1, 0, wxLEFT | wxRIGHT, 10);
    top->Add(line2, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(m_check, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    top->AddSpacer(10);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxRIGHT | wxTOP, 15);
    top->AddSpacer(10);
    SetSizer(top);
    top->Fit(this);
    top->SetSizeHints(this);
}

// Takes the checkbox state at the moment of the answer; m_keep, and with it KeepAnswer(), stays
// false until Yes or No is pressed. The answer is handed over whether or not the box is ticked.
void CDlgConvetJob::SaveOption(int answer)
{
    m_keep = m_check->GetValue();
    SaveConfirmOption(BatchFolderMapPath(), m_mode, answer, m_keep);
}

void CDlgConvetJob::OnYes(wxCommandEvent&)
{
    SaveOption(1);
    EndModal(wxID_OK);
}

void CDlgConvetJob::OnNo(wxCommandEvent&)
{
    SaveOption(0);
    EndModal(wxID_CANCEL);
}

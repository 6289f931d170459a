#pragma once
// The task list page: one row per job since the program started, with its
// state icon, target file name, progress, elapsed time and date; the
// information log, the progress bar, the converted pages and the remaining
// time of the selected job; skip, begin and preview buttons and a context
// menu (preview, open the target or source folder, delete, clear, skip).
// Its rules are TaskList's; this is the window around them.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/gauge.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "ListCells.h"
#include "Pages.h"
#include "TaskList.h"

class CTovikMainFrame;
class CTovikListCtrl;
class CTovikPopUpComboBox;
class CTovikStaticBitmap;

enum ResultPanelId : int {
    kIdResultInfoLabel = 6093, kIdResultLog = 6094, kIdResultCounts = 6095, kIdResultList = 6096,
    kIdResultProgress = 6097, kIdResultPages = 6099, kIdResultSkip = 6057, kIdResultBegin = 6058,
    kIdResultPreview = 6059, kIdResultChooser = 6101, kIdMenuPreview = 6102, kIdMenuDelete = 6103,
    kIdMenuClear = 6104, kIdMenuSkip = 6105, kIdMenuSourceFolder = 6106, kIdMenuTargetFolder = 6107,
};

class CResultPanel : public wxPanel, public IResultPage, public IListCellEditor
{
public:
    // The frame is the main frame when the parent is one (else the page runs alone).
    CResultPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
    ~CResultPanel() override;

    // IResultPage
    wxWindow* Window() override { return this; }
    void AddTaskRow(const TaskRowRequest& request) override;
    void RemoveWaitingRow(int32_t jobId) override;
    void SetJobFilePath(int32_t jobId, const std::u16string& path) override;
    void OnJobStarted(int32_t jobId) override;
    void SetJobStartStamp(int32_t jobId, std::chrono::system_clock::time_point when) override;
    void OnJobInfo(const JobInfoRecord& record) override;
    int32_t CountPrintedPage(int32_t jobId) override;
    void ShowEstimate(const EstimateDisplayRecord& record) override { OnEstimateDisplay(record); }
    void ReplayEstimateCall(int32_t jobId, int32_t operation) override;
    void EndPrintJob(int32_t jobId) override;
    // IListCellEditor: a double-click on a split job's file name.
    void EditCell(ListCellAction action, long row) override;

    void AddWaitingRow(const std::u16string& source, const std::u16string& target, int32_t jobId);
    void AddJobRecord(TaskJob job) { m_tasks.AddJobRecord(std::move(job)); }
    void OnEstimateDisplay(const EstimateDisplayRecord& record);
    // Where the page's calls of a job's estimator go (job id, slot, value): the
    // main frame's estimator of the job, or a test's recorder.
    using EstimatorSlotCall = std::function<void(int32_t jobId, int slot, intptr_t value)>;
    void SetEstimatorSlotCall(EstimatorSlotCall call) { m_estimatorSlot = std::move(call); }
    void AddLogLine(const std::u16string& text, int level);
    bool CanSkipRunning(int32_t jobId) const { return m_tasks.CanSkipRunning(jobId); }
    void ShowTargetChooser();

    // What the page shows, for its owner and its tests.
    const TaskList& Tasks() const { return m_tasks; }
    CTovikListCtrl* List() { return m_list; }
    CTovikStaticBitmap* Button(int id);
    wxMenu* ContextMenu();  // built on first use, enabled for the selection
    wxString CountsText() const;
    wxString ConvertedPages() const;
    int ProgressValue() const;
    wxString LogText() const;
    // The painted remaining-time line; empty unless exactly one row is selected.
    wxString RemainingLine() const;
    std::vector<int32_t> SelectedJobs() const;
    int32_t SelectedJob() const { return m_selectedJob; }
    CTovikPopUpComboBox* TargetChooser() { return m_chooser; }

    void OnSkip(wxCommandEvent& event);
    void OnBegin(wxCommandEvent& event);
    void OnPreview(wxCommandEvent& event);
    void OnDeleteTasks(wxCommandEvent& event);
    void OnClearTasks(wxCommandEvent& event);
    void OnOpenSourceFolder(wxCommandEvent& event);
    void OnOpenTargetFolder(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);

private:
    void OnPaint(wxPaintEvent& event);
    void OnItemSelected(wxListEvent& event);
    void OnItemDeselected(wxListEvent& event);
    void OnItemRightClick(wxListEvent& event);
    void OnTargetChosen(wxCommandEvent& event);
    void OnButtonUp(wxMouseEvent& event);

    void SyncRows();
    void UpdateCountsText();
    void UpdateButtons(bool refresh);
    void ShowJobProgress(int32_t jobId);
    void UpdateJobProgress(int32_t jobId, float fraction, int remainingSeconds);
    void CompleteJobProgress(int32_t jobId);
    void FinishTaskRow(int32_t errorCode, int32_t jobId);
    void FinishJob(const JobInfoRecord& record, bool succeeded);
    void LogFinishLines(int32_t jobId);
    void JobLogLine(const std::u16string& text, int32_t jobId);
    void CopyQueuedRecord(int32_t jobId);
    long ItemOf(int32_t jobId) const;
    void SelectOnly(int32_t jobId);
    void ClearProgressArea();
    void OpenFolders(bool sources);

    void CallEstimator(int32_t jobId, int slot, intptr_t value = 0);

    CTovikMainFrame* m_frame = nullptr;
    EstimatorSlotCall m_estimatorSlot;
    TaskList m_tasks;
    wxStaticText* m_infoLabel = nullptr;
    wxTextCtrl* m_log = nullptr;
    wxStaticText* m_counts = nullptr;
    CTovikListCtrl* m_list = nullptr;
    wxImageList m_images;
    wxGauge* m_progress = nullptr;
    wxStaticText* m_pagesLabel = nullptr;
    wxStaticText* m_pages = nullptr;
    CTovikStaticBitmap* m_skip = nullptr;
    CTovikStaticBitmap* m_begin = nullptr;
    CTovikStaticBitmap* m_preview = nullptr;
    CTovikPopUpComboBox* m_chooser = nullptr;
    int32_t m_chooserJob = 0;
    std::unique_ptr<wxMenu> m_menu;
    wxTimer m_timer;
    int32_t m_selectedJob = 0;
    int32_t m_lastError = 0;
    std::u16string m_remaining;
    bool m_showRemaining = false;
    bool m_syncing = false;
    wxDECLARE_EVENT_TABLE();
};

// The real task list for the page factory.
std::unique_ptr<IResultPage> MakeResultPage(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

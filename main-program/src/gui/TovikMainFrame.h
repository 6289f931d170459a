#pragma once
// The main window "Vemra Dravo": a fixed-size frame with its painted
// background, five tab buttons switching five pages, three picture buttons
// opening the task, settings and help menus, and the handlers of the menu
// commands, command texts and print-path messages.
#include <array>
#include <map>
#include <memory>
#include <vector>

#include <wx/frame.h>
#include <wx/timer.h>

#include "JobEnd.h"
#include "JobStartRecord.h"
#include "Pages.h"
#include "ProgressServer.h"
#include "ProcessList.h"
#include "DlgTPL.h"
#include "TemplateLists.h"

class CJobExecuteThread;
class CTaskDispatcher;
class CZulEstimateEngine;
class CTovikStaticBitmap;
class JobLog;
class wxMenu;

// Window and command ids of the main frame.
enum MainFrameId : int {
    kIdMainFrame = 6000,
    kIdTabConvert = 6002, kIdTabBatch = 6003, kIdTabMerge = 6004, kIdTabSplit = 6005, kIdTabResult = 6006,
    kIdTopTask = 6025, kIdTopSettings = 6026, kIdTopHelp = 6027,
    kIdPageConvertBatch = 6067, kIdPageMergeSplit = 6069, kIdPageResult = 6071,
    kIdMenuOpenTask = 6072, kIdMenuSaveTask = 6073, kIdMenuLastTask = 6074, kIdMenuTemplates = 6075,
    kIdMenuFontReset = 6076, kIdMenuSecurity = 6078, kIdMenuBatchSettings = 6080, kIdMenuRegisterOffice = 6084,
    kIdMenuHelp = 6085, kIdMenuAbout = 5014, kIdMenuUpdate = 6087, kIdMenuContact = 6089,
};

class CTovikMainFrame : public wxFrame, public IProgressSink, public ITemplateManagerFrame
{
public:
    explicit CTovikMainFrame(std::unique_ptr<IPageFactory> pages);
    ~CTovikMainFrame() override;

    void ShowConvertPage() { ShowPage(PageIndex::Convert); }
    void ShowBatchPage() { ShowPage(PageIndex::Batch); }
    void ShowMergePage() { ShowPage(PageIndex::Merge); }
    void ShowSplitPage() { ShowPage(PageIndex::Split); }
    void ShowResultPage() { ShowPage(PageIndex::Result); }
    void ShowPage(PageIndex index);
    // Holds the frame at its size (minimum = maximum), once shown.
    void FixSize();
    PageIndex CurrentPage() const { return m_current; }
    IMainPage* Page(PageIndex index);
    CTovikStaticBitmap* TabButton(PageIndex index) { return m_tabs[static_cast<int>(index)]; }
    CTovikStaticBitmap* TopButton(int i) { return m_top[i]; }

    // Command texts: the first word selects the page; null examines the
    // process's own command line.
    void ProcessCommandLine(const std::u16string* text);
    // A message of the channel (the window procedure's part): 0 always.
    int64_t HandleChannelMessage(uint64_t wParam, const std::vector<uint8_t>& data);
    void OpenJobFile(const std::u16string& path);
    bool SaveJobFile(const std::u16string& path);
    // The menu of a top button, built on first use (0 task, 1 settings, 2 help).
    wxMenu* TopMenu(int i);
    void FrameScreenToClient(int& x, int& y) const;
    void RefreshTemplateLists(const std::u16string& name, bool removed);
    void RefreshMergeTemplate(const std::u16string& name);
    // The new file of the template renamed from oldName; false when refused or the copy failed.
    bool RenameTemplateFile(const std::u16string& oldName, const std::u16string& newName,
                            const std::u16string& oldPath, std::u16string& newPath) override;
    const std::vector<TemplateListEntry>& TemplateList() const { return m_templates; }
    // The template manager's side: the list it edits and its notifications.
    std::vector<TemplateListEntry>& EditableTemplateList() override { return m_templates; }
    void OnTemplateChanged(const std::u16string& name) override { RefreshTemplateLists(name, false); }
    void OnTemplateDeleted(const std::u16string& name) override { RefreshTemplateLists(name, true); }
    // The running job processes (kind 0, or 1 for the print path's sources).
    bool AddProcess(int pid, int kind, ProcessList::ProcessHandle process = nullptr)
    {
        return m_processes.AddProcess(pid, kind, std::move(process));
    }
    void RemoveProcess(int pid) { m_processes.RemoveProcess(pid); }
    int CountRunningProcesses(int kind) const { return m_processes.CountRunningProcesses(kind); }
    // Kills every running job process (signal 9, the process alone) and marks
    // its job stopped; the entries stay, their ends are not followed.
    void KillAllJobProcesses();

    // The batch page's services: the background it paints from, the template
    // manager (below), and Start's scan on the dispatcher thread (RequestBatchStep
    // wakes it; it runs RunBatchStep).
    const wxBitmap& Background() const { return m_background; }
    // The template manager on a template and kind (0: all); *chosen as IDialogs gives it.
    int ShowTemplateManager(const std::u16string& name, int kindFilter, std::u16string* chosen);
    // The frame's dialogs (null before the factory made them).
    IDialogs* Dialogs() { return m_dialogs.get(); }
    void RequestBatchStep();
    void RunBatchStep();

    // The job queue (the dispatcher thread takes from it).
    CTaskDispatcher& Dispatcher() { return *m_dispatcher; }
    // Queues a job (the queue takes it) and wakes the dispatcher thread.
    void AddJob(std::unique_ptr<JobStartRecord> record);
    void QueueJob(std::unique_ptr<JobStartRecord> record) { AddJob(std::move(record)); }
    void StopJob(int jobId, bool kill);
    void RequeueJob(int jobId);
    void RemoveJob(int jobId);
    int GetJobState(int jobId) const;
    int FindJobIdByProcessId(int pid) const;
    // The application's log (job logs and their lines); none in window tests.
    void SetJobLog(JobLog* log) { m_log = log; }
    JobLog* Log() const { return m_log; }
    // Another client destroyed the frame's window: the close that follows
    // draws nothing and asks nothing.
    void NoteWindowGone() { m_windowGone = true; }
    // A row of the task list for a queued job (after AddJob).
    void AddTaskRow(const TaskRowRequest& request)
    {
        if (m_result)
            m_result->AddTaskRow(request);
    }
    void RemoveWaitingTaskRow(int jobId)
    {
        if (m_result)
            m_result->RemoveWaitingRow(jobId);
    }
    // The end of a job's runner (from its CTovikProcess): exitCode is the
    // status, or minus the signal.
    void OnJobProcessEnded(int pid, int exitCode);
    // A record of a job's runner (from the progress server): dropped once the
    // job has finished; a final record finishes it.
    void OnJobRecord(const JobInfoRecord& record) override;
    // An estimate call of a job's runner (the job's estimator replays it).
    void OnEstimateCall(const EstimateCallRecord& record) override;
    // The task list's calls of a job's estimator by slot: 2 Start, 4 BeginStep
    // and 9 with their value; none once the job's estimator has gone.
    void CallJobEstimator(int jobId, int slot, intptr_t value);
    // A command text from a runner (JobRunner -contextmenu): as a command line.
    void OnCommandText(const std::u16string& text) override;
    // The progress server; null until the frame is built.
    ProgressServer* Progress() { return m_progress.get(); }
    // The port the runners report to (the progress server's).
    uint16_t ProgressServerPort() const { return m_progressPort; }
    void SetProgressServerPort(uint16_t port) { m_progressPort = port; }
    // The process's own command line (set by the program's entry).
    static void SetProcessCommandLine(std::u16string text);
    // The help button's x position for a language (1 English).
    static int HelpButtonX(int language) { return language == 1 ? 686 : 677; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnTopButton(wxCommandEvent& event);
    void OnTopButtonUp(wxMouseEvent& event);
    void OnTabDown(wxMouseEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnStartJob(wxCommandEvent& event);
    void StartJob(int jobId);
    // Hands the final record to the task list and lets the queue forget the job.
    void FinishJob(const JobInfoRecord& final);
    void FailJobStart(int jobId, const std::u16string& why);
    void ReleaseJobEstimator(int jobId);
    // A runner ended: its job leaves the queue (unless stopped) and its estimator goes.
    void CompleteJobEnd(int jobId);
    void OnPendingEnds(wxTimerEvent& event);
    void OpenTopMenu(int i);
    void ShowAbout();
    void RegisterOffice();
    void CheckForUpdates();
    void CallRelayFontReset(const std::u16string& folder);
    void LoadCallRelay();
    void WatchForeignDestroy();

    std::unique_ptr<IPageFactory> m_factory;
    std::unique_ptr<IDialogs> m_dialogs;
    wxBitmap m_background;
    std::array<CTovikStaticBitmap*, 5> m_tabs{};
    std::array<std::unique_ptr<IMainPage>, 4> m_pages;
    std::unique_ptr<IResultPage> m_result;
    std::array<CTovikStaticBitmap*, 3> m_top{};
    std::array<wxMenu*, 3> m_menus{};
    wxMenuItem* m_saveItem = nullptr;
    std::vector<TemplateListEntry> m_templates;
    PageIndex m_current = PageIndex::Convert;
    ProcessList m_processes;
    std::unique_ptr<CTaskDispatcher> m_dispatcher;
    CJobExecuteThread* m_dispatcherThread = nullptr;
    JobEndTracker m_jobEnds;
    JobLog* m_log = nullptr;
    bool m_windowGone = false;
    uint16_t m_progressPort = 0;
    std::unique_ptr<ProgressServer> m_progress;
    // The estimator of each running job (libZulEstimateTimeAndProgress).
    std::map<int, CZulEstimateEngine*> m_estimators;
    // Runners that ended before their final record was read: the record may
    // still be on its way while their connection is open (at most 2 s).
    struct PendingEnd {
        int jobId;
        ProcessExit exit;
        std::chrono::steady_clock::time_point deadline;
    };
    std::vector<PendingEnd> m_pendingEnds;
    wxTimer m_endTimer;
    void* m_callRelayLibrary = nullptr;
    void* m_callRelay = nullptr;
    wxDECLARE_EVENT_TABLE();
};

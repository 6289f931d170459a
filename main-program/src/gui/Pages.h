#pragma once
// What the main frame needs of its pages and dialogs. The pages of the later
// work (convert, batch, merge, split, task list, the settings dialogs) come
// through a factory; the placeholders here stand in until they exist, and
// tests hand the frame fakes.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/panel.h>

#include "WindowMessages.h"
#include "jobrunner/ProgressRecords.h"

class CZidJob;
class CPsJob;
class CPageMerge;
class wxMenu;

// An open or save dialog of a page: its title, folder, file name, wildcard
// and style (wxFD_OPEN, wxFD_SAVE, wxFD_MULTIPLE, ...).
struct PageFileChoice {
    wxString Title, Folder, Name, Wildcard;
    long Style = 0;
};

enum class PageIndex { Convert = 0, Batch = 1, Merge = 2, Split = 3, Result = 4 };

class IMainPage
{
public:
    virtual ~IMainPage() = default;
    virtual wxWindow* Window() = 0;
    // Whether the task menu's "Save..." may save this page's job.
    virtual bool HasSomethingToSave() { return false; }
    // A command line's text after its first word (null: the process's own).
    virtual void FillFromCommandLine(const std::u16string* text) {}
    // The first three lists of a job script (convert: type 1, merge 2, split 3).
    virtual void FillFromJob(CZidJob* zid, CPsJob* ps, CPageMerge* merge) {}
    // The lists of the page's job for saving; false when there is none.
    virtual bool MakeJobLists(CZidJob** zid, CPsJob** ps, CPageMerge** merge) { return false; }
    virtual void RefreshTemplates(const std::u16string& name, bool removed) {}
    // The batch page: a job of its own (or of a watched folder) ended with
    // that result (0 success); the source and target of its row.
    virtual void HandleSourceAfterJob(int32_t result, const std::u16string& source, const std::u16string& target) {}
};

// A row for a queued job (the frame's AddTaskRow and AddTaskRowEx).
struct TaskRowRequest {
    std::u16string Source, Target;
    int32_t JobId = 0;
    int32_t JobType = 1;
    int32_t JobKind = 0;
    int32_t RowFlags = 0;  // 4: shown as skipped
    // AddTaskRowEx's two texts: the script path and the output text.
    std::u16string ScriptText, OutputText;
};

// The task list is also the print path's sink. The job road tells it of each
// job's start and hands it every record of the job's runner.
class IResultPage : public IMainPage, public IPrintJobSink
{
public:
    // The job file of a job's row (its script).
    virtual void SetJobFilePath(int32_t jobId, const std::u16string& path) {}
    // The job's runner is being started: the row shows the converting state.
    virtual void OnJobStarted(int32_t jobId) {}
    virtual void SetJobStartStamp(int32_t jobId, std::chrono::system_clock::time_point when) {}
    // A record of a job's runner, or the final record the job road made for
    // a runner that ended without one (type 11 with the code).
    virtual void OnJobInfo(const JobInfoRecord& record) {}
    virtual void AddTaskRow(const TaskRowRequest& request) {}
    // Removes the job's row while it is still waiting.
    virtual void RemoveWaitingRow(int32_t jobId) {}
};

// The settings dialogs; each answers the dialog's result code (wxID_OK, ...).
class IDialogs
{
public:
    virtual ~IDialogs() = default;
    // The template manager on `name`, its tree listing the templates of one
    // kind (0: all); *chosen (when given) takes the name it held when it closed.
    virtual int ShowTemplateManager(wxWindow* parent, const std::u16string& name, int kindFilter,
                                    std::u16string* chosen) = 0;
    virtual int ShowBatchSettings(wxWindow* parent) = 0;
    virtual int ShowSecuritySettings(wxWindow* parent) = 0;
    // The folder chosen for a font reset, empty when cancelled.
    virtual std::u16string ShowFontReset(wxWindow* parent) = 0;
    // What the pages open themselves (the real ones unless a test answers):
    // the paths chosen in a file dialog (none when cancelled), a context menu
    // shown at a point of the page, a file or folder handed to the desktop.
    virtual std::vector<std::u16string> ChooseFiles(wxWindow* parent, const PageFileChoice& choice);
    virtual void ShowPageMenu(wxWindow* page, wxMenu* menu, const wxPoint& at);
    virtual void OpenOnDesktop(const std::u16string& path);
};

// The dialogs of the main frame that owns a page, or the real ones outside a frame.
IDialogs& PageDialogs(wxWindow* page);

class IPageFactory
{
public:
    virtual ~IPageFactory() = default;
    virtual std::unique_ptr<IMainPage> MakePage(PageIndex index, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                                const wxSize& size) = 0;
    virtual std::unique_ptr<IResultPage> MakeResultPage(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                                        const wxSize& size) = 0;
    virtual std::unique_ptr<IDialogs> MakeDialogs() = 0;
};

// The placeholders: labelled panels that keep what reaches them.
std::unique_ptr<IPageFactory> MakePlaceholderPageFactory();

// The batch page and the batch settings dialog over another page factory.
#include <cstdio>

#include "BatchDialogs.h"
#include "BatchPage.h"
#include "BatchPanel.h"
#include "ConfirmStartOptions.h"
#include "JobHistory.h"
#include "JobLog.h"
#include "MainFolders.h"
#include "MainIni.h"
#include "TaskDispatcher.h"
#include "TovikControls.h"
#include "TovikMainFrame.h"
#include "UiImages.h"

namespace {

// Supplies the batch settings dialog itself and hands the other calls to m_inner. That pointer may
// be null, when the inner factory makes no dialogs; the calls then give an empty answer or run the
// IDialogs default.
class BatchDialogs : public IDialogs
{
public:
    explicit BatchDialogs(std::unique_ptr<IDialogs> inner) : m_inner(std::move(inner)) {}
    int ShowTemplateManager(wxWindow* parent, const std::u16string& name, int kindFilter,
                            std::u16string* chosen) override
    {
        return m_inner ? m_inner->ShowTemplateManager(parent, name, kindFilter, chosen) : 0;
    }
    int ShowBatchSettings(wxWindow* parent) override
    {
        // Each opening builds a new dialog, which rereads the settings file, so edits cancelled
        // earlier do not come back.
        CDlgBatchSetting dialog(parent);
        return dialog.ShowModal();
    }
    int ShowSecuritySettings(wxWindow* parent) override { return m_inner ? m_inner->ShowSecuritySettings(parent) : 0; }
    std::u16string ShowFontReset(wxWindow* parent) override
    {
        return m_inner ? m_inner->ShowFontReset(parent) : std::u16string();
    }
    std::vector<std::u16string> ChooseFiles(wxWindow* parent, const PageFileChoice& choice) override
    {
        // The qualified call runs the base version directly; an unqualified one would come back to
        // this override and recurse.
        return m_inner ? m_inner->ChooseFiles(parent, choice) : IDialogs::ChooseFiles(parent, choice);
    }
    void ShowPageMenu(wxWindow* page, wxMenu* menu, const wxPoint& at) override
    {
        m_inner ? m_inner->ShowPageMenu(page, menu, at) : IDialogs::ShowPageMenu(page, menu, at);
    }
    void OpenOnDesktop(const std::u16string& path) override
    {
        m_inner ? m_inner->OpenOnDesktop(path) : IDialogs::OpenOnDesktop(path);
    }

private:
    std::unique_ptr<IDialogs> m_inner;
};

// The page is the panel itself; the frame owns it through this handle and
// the toolkit deletes the window with its parent.
class BatchPageHandle : public IBatchPage
{
public:
    explicit BatchPageHandle(CBatchPanel* panel) : m_panel(panel) {}
    wxWindow* Window() override { return m_panel; }
    void RefreshTemplates(const std::u16string& name, bool removed) override { m_panel->RefreshTemplates(name, removed); }
    int QueueBatchFolders() override { return m_panel->QueueBatchFolders(); }
    void HandleSourceAfterJob(int32_t result, const std::u16string& source, const std::u16string& target) override
    {
        m_panel->HandleSourceAfterJob(result, source, target);
    }
    int ResumeJobHistory(int state) override { return m_panel->ResumeJobHistory(state); }
    std::vector<BatchFolderEntry> GetFolderList() override { return m_panel->GetFolderList(); }
    CBatchPanel* Panel() { return m_panel; }

private:
    // Not deleted here. Since the panel dies with its parent window, the handle must not be called
    // after that.
    CBatchPanel* m_panel;
};

// Makes the batch page itself and forwards the other requests. Unlike the inner dialogs, the inner
// factory is used without a null check, so it has to exist.
class BatchPageFactory : public IPageFactory
{
public:
    explicit BatchPageFactory(std::unique_ptr<IPageFactory> inner) : m_inner(std::move(inner)) {}
    std::unique_ptr<IMainPage> MakePage(PageIndex index, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                        const wxSize& size) override
    {
        if (index == PageIndex::Batch)
            return std::make_unique<BatchPageHandle>(new CBatchPanel(parent, id, pos, size));
        return m_inner->MakePage(index, parent, id, pos, size);
    }
    std::unique_ptr<IResultPage> MakeResultPage(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                                const wxSize& size) override
    {
        return m_inner->MakeResultPage(parent, id, pos, size);
    }
    std::unique_ptr<IDialogs> MakeDialogs() override { return std::make_unique<BatchDialogs>(m_inner->MakeDialogs()); }

private:
    std::unique_ptr<IPageFactory> m_inner;
};

}  // namespace

std::unique_ptr<IPageFactory> MakeBatchPageFactory(std::unique_ptr<IPageFactory> inner)
{
    return std::make_unique<BatchPageFactory>(std::move(inner));
}

// The cast gives null both when the frame has no batch page and when that page is of another type,
// so callers test the result.
IBatchPage* BatchPageOf(CTovikMainFrame& frame) { return dynamic_cast<IBatchPage*>(frame.Page(PageIndex::Batch)); }

void KeepUnfinishedJobs(CTovikMainFrame& frame, CTaskDispatcher& queue, bool mayAsk)
{
    // Without unfinished jobs nothing is asked and no history is written.
    if (queue.CountUnfinishedJobs() == 0)
        return;
    const KeptAnswer kept = ReadKeptAnswer(BatchFolderMapPath(), kConfirmAtClose);
    bool keep;
    if (kept.kept) {
        // At close a yes means dropping the jobs, so a true value gives keep = false. The dialog
        // below agrees: Yes returns wxID_OK, and keep is set by wxID_CANCEL.
        keep = !kept.value;
    } else if (!mayAsk) {
        keep = true;
    } else {
        CDlgConvetJob dialog(&frame, kIdConfirmJobDialog, "Vemra Dravo", wxDefaultPosition, wxSize(405, 166),
                             wxDEFAULT_DIALOG_STYLE, "dialog", kConfirmAtClose);
        dialog.Centre();
        keep = dialog.ShowModal() == wxID_CANCEL;
    }
    if (!keep)
        return;
    const JobHistoryWrite written = WriteJobHistory(queue, JobHistoryPath(), DefaultJobHistoryFolders());
    if (written.refused.empty())
        return;
    // A message box would wait for a click when nobody can be asked, so the refused entries go to
    // the log instead, provided the frame has one.
    if (!mayAsk) {
        if (frame.Log() != nullptr)
            for (const auto& what : written.refused)
                frame.Log()->WriteLogLine(what + u" " + LoadUIText(581), 0);
        return;
    }
    wxString text;
    for (const auto& what : written.refused)
        text += ToWx(what) + "\n";
    ShowProgramMessage(&frame, text + ToWx(LoadUIText(581)), wxOK | wxICON_EXCLAMATION);
}

void ResumeJobHistoryAtStart(CTovikMainFrame* frame)
{
    const std::u16string path = JobHistoryPath();
    // Append mode creates a missing file and leaves existing content alone, so this tests that the
    // history can be written without changing its jobs. If it cannot be opened, nothing is asked
    // or resumed.
    std::FILE* probe = std::fopen(ToWx(path).utf8_str(), "ab");
    if (probe == nullptr)
        return;
    std::fclose(probe);
    // An empty list, as in a file the probe has just created, ends here without a question.
    if (ReadJobHistoryList(path).empty())
        return;
    const KeptAnswer kept = ReadKeptAnswer(BatchFolderMapPath(), kConfirmAtStart);
    bool run;
    if (kept.kept) {
        run = !kept.value;
    } else {
        CDlgConvetJob dialog(nullptr, kIdConfirmJobDialog, "Vemra Dravo", wxDefaultPosition, wxSize(400, 166),
                             wxDEFAULT_DIALOG_STYLE, "dialog", kConfirmAtStart);
        dialog.Centre();
        run = dialog.ShowModal() == wxID_OK;
    }
    // Without a frame, or with a batch page of another kind, nothing is queued. Otherwise the page
    // queues the jobs as waiting or as stopped.
    if (frame != nullptr)
        if (IBatchPage* batch = BatchPageOf(*frame))
            batch->ResumeJobHistory(run ? kJobWaiting : kJobStopped);
}

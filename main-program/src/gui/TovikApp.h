#pragma once
// The application object of VemDravo: the single-instance mutex, the
// channel's receiving end, the locale and message language, the log, the job
// ids, the font-name list and the file history; the splash at start, the
// main frame after it.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <wx/app.h>

#include "InstanceLock.h"
#include "JobIds.h"
#include "JobLog.h"
#include "Pages.h"
#include "TemplateLists.h"

class CTovikMainFrame;
class ChannelBridge;
class wxLocale;

class CTovikApp : public wxApp
{
public:
    CTovikApp();
    ~CTovikApp() override;

    bool OnInit() override;
    int OnExit() override;

    void CreateMainFrame();
    void AskResumeJobHistory();
    int NextJobId() { return m_jobIds.Next(); }
    void SetConversionCounts(int successes, int failures)
    {
        m_successes = successes;
        m_failures = failures;
    }
    CTovikMainFrame* GetMainFrame() { return m_mainFrame; }
    JobLog* GetJobLog() { return m_log.get(); }
    FileHistoryRecord& GetFileHistory() { return m_fileHistory; }
    const std::vector<FontFaceEntry>& FontFaceNames() const { return m_fontNames; }

    // What makes the pages (the placeholders unless a test or a later page library sets it).
    static void SetPageFactoryMaker(std::function<std::unique_ptr<IPageFactory>()> maker);
    // The handler the channel's messages reach (the main frame's, once it exists).
    int64_t OnChannelMessage(uint64_t wParam, const std::vector<uint8_t>& data);

private:
    void ShowMainWindowNormally();

    CTovikMainFrame* m_mainFrame = nullptr;
    std::unique_ptr<InstanceLock> m_lock;
    std::unique_ptr<ChannelBridge> m_channel;
    std::unique_ptr<wxLocale> m_locale;
    std::unique_ptr<JobLog> m_log;
    std::chrono::system_clock::time_point m_start;
    int m_successes = 0;
    int m_failures = 0;
    JobIdCounter m_jobIds;
    std::vector<FontFaceEntry> m_fontNames;
    FileHistoryRecord m_fileHistory;
    void* m_quirCore = nullptr;
};

wxDECLARE_APP(CTovikApp);

// The program's entry: a second instance asks the first to show itself and
// ends with 0 before any window exists; the first runs the toolkit.
int RunVemDravo(int argc, char** argv);

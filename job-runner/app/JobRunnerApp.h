#pragma once
// JobRunner: the console program that runs exactly one job per process. The
// main program starts it as `JobRunner -j <job file>`; other options describe
// a job directly or override fields of the job script. While the job runs in
// the workflow layer, every message, progress value and estimator call is
// reported to the main program; the exit status is the job's result.
#include <wx/app.h>

#include <string>

#include "cmdline/CmdProcess.h"

class JobRunnerApp : public wxAppConsole
{
public:
    ~JobRunnerApp() override;

    // The arguments as the system gave them. They are file names and texts
    // in UTF-8 whatever the locale, so the runner reads them itself.
    static void SetRawArguments(int argc, char** argv);

    bool Initialize(int& argc, wxChar** argv) override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineHelp(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;
    int OnRun() override;

private:
    static int s_argc;
    static char** s_argv;

    jobrunner::CCmdProcess m_commands;
    JobParamEx* m_job = nullptr;  // owned; freed through m_commands
    std::u16string m_contextMenuText;
    int32_t m_exitCode = 0;
    int m_badArgument = -1;  // index of an argument that is not UTF-8 (refused)
    bool m_helpShown = false;
};

#pragma once
// JobRunner: the console program that runs exactly one job per process. The
// main program starts it as `JobRunner -j <job file>`; other options describe
// a job directly or override fields of the job script. While the job runs in
// the workflow layer, every message, progress value and estimator call is
// reported to the main program; the exit status is the job's result.
#include <cstdint>
#include <string>

#include "cmdline/CmdProcess.h"

class JobRunnerApp
{
public:
    ~JobRunnerApp();

    // The process's status: the job's, 0 after the usage asked for, -1 for a
    // command line refused (what the toolkit's application answered).
    int Run(int argc, char** argv);

private:
    // Reads the command line into the record: the plain forms by the runner
    // itself, any other through the toolkit's parser (loaded for it). 1 to
    // run the job, 0 when the usage was shown, -1 when refused.
    int ReadCommandLine(int argc, char** argv);
    int RunJob();

    jobrunner::CCmdProcess m_commands;
    JobParamEx* m_job = nullptr;  // owned; freed through m_commands
    std::u16string m_contextMenuText;
    int32_t m_exitCode = 0;
};

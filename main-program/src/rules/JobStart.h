#pragma once
// What a job's start needs before its runner is started: the job file (a new
// "Job<unique>.tmp.job" in the work folder), the script in it (the queued
// script copied with the run-time parameters added, or one written from the
// record), the last-task copy and the runner's argument vector. The runner is
// started only when all of this succeeded; otherwise the job fails with the
// reason.
#include <cstdint>
#include <string>
#include <vector>

#include "JobStartRecord.h"

struct JobStartFolders
{
    std::u16string work;      // ends with '/'
    std::u16string program;   // ends with '/'; JobRunner lies there
    std::u16string lastTask;  // ParamTPL/LastJob.job
    // The window (channel title) the runner reports its end to; empty: none.
    std::u16string window;
};

struct PreparedJob
{
    bool ok = false;
    std::u16string jobFile;
    // {program folder + "JobRunner", "-j", job file}: one argument each, blanks
    // kept; a queued script's job adds {"-wnd", window}.
    std::vector<std::string> argv;
    // Why the job cannot start (a message for the task list and the log).
    std::u16string error;
};

// The server text of the job script: the progress port in decimal.
std::u16string ProgressServerText(uint16_t port);
PreparedJob PrepareJobStart(const JobStartRecord& record, const JobStartFolders& folders, uint16_t port);
// Whether the runner can be started at all (a regular executable file).
bool IsRunnableProgram(const std::string& path);

#pragma once
// The job history, Sysdata/BatchJob.ini ([JobHistory] JobHistoryCount and
// JobFile0...): the jobs left waiting or stopped at close, each as a job
// script in ParamTPL/ under a name of its own, run again at the next start.
//
// Paths are stored in GBK; a job whose script path GBK cannot hold is
// refused (reported, never stored as "?"). Reading back deletes a listed
// script only when it lies in ParamTPL/ itself.
#include <functional>
#include <string>
#include <vector>

#include "BatchScan.h"

class CTaskDispatcher;

struct JobHistoryFolders
{
    std::u16string paramTpl;  // <data folder>ParamTPL/
    std::u16string work;      // the work folder (private temporary folder)
    std::u16string program;   // the program folder
};

struct JobHistoryWrite
{
    bool opened = false;
    int written = 0;
    // Jobs that could not be kept (their script could not be made or copied,
    // or its path cannot be stored): one text each, for the log and a message.
    std::vector<std::u16string> refused;
};

std::u16string JobHistoryPath();  // <data folder>Sysdata/BatchJob.ini
JobHistoryFolders DefaultJobHistoryFolders();

// Keeps every waiting (0) or stopped (4) record of the queue, in queue order.
JobHistoryWrite WriteJobHistory(const CTaskDispatcher& queue, const std::u16string& iniPath,
                                const JobHistoryFolders& folders);

// The scripts the history lists (JobHistoryCount of them, GBK decoded); an
// unreadable count or a missing file gives none.
std::vector<std::u16string> ReadJobHistoryList(const std::u16string& iniPath);

// Queues the listed jobs with `state` (0 run again, 4 listed as stopped):
// each script is copied into the work folder, the listed file deleted (only
// from ParamTPL/, only after the copy), and the copy queued through the
// sink; JobHistoryCount becomes 0 when anything was listed. Answers the
// number queued; -1 when the file cannot be opened.
int ResumeJobHistory(const std::u16string& iniPath, const JobHistoryFolders& folders, int state,
                     IBatchJobSink& sink, const std::function<int()>& nextJobId);

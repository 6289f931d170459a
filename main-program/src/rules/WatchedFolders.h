#pragma once
// Watched folders: what a file event of the watched-folder service does to
// the queue. A new file of the batch types in a watched folder becomes a
// batch job; a file that goes takes its waiting job (and row) with it; a
// rename is both. Runs on the service's thread: the queue takes its lock and
// the sink carries rows and page switches to the UI thread.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "BatchFolders.h"
#include "BatchScan.h"

class CTaskDispatcher;

// The entry a file belongs to: the one whose source folder holds the file,
// matched by whole path components ("/In" holds "/In/a.pdf" and
// "/In/sub/a.pdf", not "/In2/a.pdf"); the longest such folder wins. -1 when none.
int FindWatchedFolder(const std::vector<BatchFolderEntry>& entries, std::u16string_view file);

// The watch actions of the service.
enum WatchAction : int { kWatchAdded = 1, kWatchRemoved = 2, kWatchRenamed = 4 };

struct WatchContext
{
    CTaskDispatcher& queue;
    IBatchJobSink& sink;
    CBatchTargetNames& names;
    std::function<int()> nextJobId;
    std::function<std::vector<BatchFolderEntry>()> folders;
    // The batch page's type test (it reads the batch settings again).
    std::function<bool(const std::u16string&)> isConvertType;
    // Removes a waiting job's task row (on the UI thread).
    std::function<void(int jobId)> removeWaitingRow;
};

// Each answers true, as the service expects; an ignored file too.
bool OnWatchFileAdded(WatchContext& context, const std::u16string& path);
bool OnWatchFileRemoved(WatchContext& context, const std::u16string& path);
bool OnWatchFileRenamed(WatchContext& context, const std::u16string& oldPath, const std::u16string& newPath);
// The callback's body: by action; a file the batch types do not take answers
// true at once; an unknown action answers false.
bool DispatchWatchEvent(WatchContext& context, const char16_t* path, const char16_t* second, int action);

#pragma once
// The batch page without its windows: the folder pairs, the batch file
// types and source-file mode of BatchConvert.ini, the output names given out
// and the services the other threads call (the scan on the dispatcher thread,
// the type test and file events on the watched-folder thread, the source
// handling at a job's end on the UI thread). The types and the mode are
// under one lock; the folder list has its own; the threads work on copies.
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "BatchFolders.h"
#include "BatchScan.h"
#include "BatchSettings.h"
#include "SourceHandling.h"
#include "WatchedFolders.h"

class CTaskDispatcher;

class CBatchPageRules
{
public:
    // Where the page's files lie (tests point them elsewhere).
    struct Files
    {
        std::u16string map;       // ParamTPL/dirtpl.map
        std::u16string settings;  // Sysdata/BatchConvert.ini
    };
    CBatchPageRules();
    explicit CBatchPageRules(Files files);

    CBatchFolderList& Folders() { return m_folders; }
    CBatchTargetNames& Names() { return m_names; }
    const Files& Paths() const { return m_files; }

    // The list of the map file (at construction of the page).
    void LoadFolderList();
    bool SaveFolderList() const;
    bool WatchFlag() const { return m_watchFlag; }
    // Checks and appends a pair (state 0); the row number in `row`.
    FolderPairCheck AddPair(const std::u16string& source, const std::u16string& target,
                            const std::u16string& templateName, int* row = nullptr);

    // Start's steps: the list saved, old outputs deleted, the settings read.
    void PrepareStart(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
    // The types and the source-file mode from BatchConvert.ini (copied from
    // the installation when missing); nothing changes when it stays missing.
    void ReadBatchSettings();
    std::vector<std::u16string> BatchTypes() const;
    int SourceMode() const;
    std::u16string MoveFolder() const;
    // The watched-folder test: the settings are read again first.
    bool IsConvertFileType(const std::u16string& path);

    // The scan of every new pair (dispatcher thread): the queue's targets are
    // taken once, then each file costs one hashed lookup.
    int QueueBatchFolders(CTaskDispatcher& queue, IBatchJobSink& sink, const std::function<int()>& nextJobId);
    // A batch job ended (UI thread): the mode is read again, then the source is moved, deleted or kept.
    SourceAction HandleSourceAfterJob(int result, const std::u16string& source, const std::u16string& target);
    int DeleteOlderOutputs(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

    // The context of watched-folder events over this page's list and types.
    WatchContext MakeWatchContext(CTaskDispatcher& queue, IBatchJobSink& sink, std::function<int()> nextJobId,
                                  std::function<void(int)> removeWaitingRow);

private:
    Files m_files;
    CBatchFolderList m_folders;
    CBatchTargetNames m_names;
    bool m_watchFlag = false;
    mutable std::mutex m_lock;  // the types, the mode and the move folder
    std::vector<std::u16string> m_types;
    int m_mode = kSourceUnread;
    std::u16string m_moveFolder;
};

/*
 * Joins the folder list, the batch settings file and the job queue behind the batch page. The
 * types, source mode and move folder read from the settings are kept under m_lock, apart from the
 * folder list, which has its own lock. The settings are read again at the points where they
 * matter, so a change in the file takes effect without a restart.
 */
#include "BatchPageRules.h"

#include "BatchSettings.h"
#include "TaskDispatcher.h"

CBatchPageRules::CBatchPageRules() : CBatchPageRules(Files{BatchFolderMapPath(), BatchSettingsPath()}) {}

CBatchPageRules::CBatchPageRules(Files files) : m_files(std::move(files)) {}

void CBatchPageRules::LoadFolderList()
{
    bool watch = false;
    m_folders.Replace(ReadFolderList(m_files.map, &watch));
    m_watchFlag = watch;
}

bool CBatchPageRules::SaveFolderList() const { return ::SaveFolderList(m_files.map, m_folders.Snapshot()); }

FolderPairCheck CBatchPageRules::AddPair(const std::u16string& source, const std::u16string& target,
                                         const std::u16string& templateName, int* row)
{
    const FolderPairCheck check = ValidateFolderPair(source, target, templateName, m_folders.Snapshot());
    if (check != FolderPairCheck::Accepted)
        return check;
    BatchFolderEntry entry;
    // The result needs no test: the check above has already built the same entry successfully.
    MakeBatchFolderEntry(source, target, templateName, entry);
    const int number = m_folders.Append(entry);
    if (row)
        *row = number;
    return check;
}

void CBatchPageRules::PrepareStart(std::chrono::system_clock::time_point now)
{
    SaveFolderList();
    DeleteOlderOutputs(now);
    {
        // The types are emptied before the reading, because a failed reading keeps what is there;
        // a start without readable settings thus has no types instead of those of an earlier run.
        std::lock_guard<std::mutex> hold(m_lock);
        m_types.clear();
    }
    ReadBatchSettings();
}

void CBatchPageRules::ReadBatchSettings()
{
    BatchSettings settings;
    if (!ReadBatchSettingsFile(m_files.settings, settings))
        return;
    // The file was read before the lock is taken, so other threads wait only for the assignments.
    std::lock_guard<std::mutex> hold(m_lock);
    m_types = std::move(settings.convertTypes);
    m_mode = settings.sourceMode;
    // In the other modes the earlier move folder stays in place.
    if (settings.sourceMode == kSourceMoveToFolder)
        m_moveFolder = settings.moveFolder;
}

std::vector<std::u16string> CBatchPageRules::BatchTypes() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_types;
}

int CBatchPageRules::SourceMode() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_mode;
}

std::u16string CBatchPageRules::MoveFolder() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_moveFolder;
}

bool CBatchPageRules::IsConvertFileType(const std::u16string& path)
{
    ReadBatchSettings();
    return ::IsConvertFileType(path, BatchTypes());
}

int CBatchPageRules::QueueBatchFolders(CTaskDispatcher& queue, IBatchJobSink& sink,
                                       const std::function<int()>& nextJobId)
{
    // Targets of jobs still in the queue are entered as taken before the scan picks names for new
    // ones. The watch context is given the same m_names.
    m_names.AddTaken(queue.QueuedTargets());
    BatchScanContext context{sink, m_names, nextJobId};
    return ::QueueBatchFolders(m_folders, BatchTypes(), context);
}

SourceAction CBatchPageRules::HandleSourceAfterJob(int result, const std::u16string& source,
                                                   const std::u16string& target)
{
    int mode;
    std::u16string folder;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        mode = m_mode;
        folder = m_moveFolder;
    }
    // Works on copies, so neither reading the file nor handling the source file holds up threads
    // that want m_lock.
    ReadSourceFileMode(m_files.settings, mode, folder);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_mode = mode;
        m_moveFolder = folder;
    }
    return ::HandleSourceAfterJob(mode, folder, result, source, target);
}

int CBatchPageRules::DeleteOlderOutputs(std::chrono::system_clock::time_point now)
{
    const CleanupSettings cleanup = ReadCleanupSettings(m_files.settings);
    return ::DeleteOlderOutputs(m_folders.Snapshot(), cleanup.enabled, cleanup.days, now);
}

WatchContext CBatchPageRules::MakeWatchContext(CTaskDispatcher& queue, IBatchJobSink& sink,
                                               std::function<int()> nextJobId,
                                               std::function<void(int)> removeWaitingRow)
{
    // The two lambdas keep a pointer to this object, which must therefore outlive the context.
    // They ask for the folders and types at each call, so later changes on the page are seen.
    return WatchContext{queue,
                        sink,
                        m_names,
                        std::move(nextJobId),
                        [this] { return m_folders.Snapshot(); },
                        [this](const std::u16string& path) { return IsConvertFileType(path); },
                        std::move(removeWaitingRow)};
}

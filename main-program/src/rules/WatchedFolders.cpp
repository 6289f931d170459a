/*
 * Turns file events into changes of the job queue. DispatchWatchEvent filters by action and file
 * type and passes the path on to the add and remove functions. An added file is matched to the
 * entry with the longest source folder holding it, gets a reserved output name and goes to the
 * sink as a waiting batch job with its task row. A removed file takes out the waiting job found by
 * its source path.
 */
#include "WatchedFolders.h"

#include "BatchPaths.h"
#include "PathRules.h"
#include "TaskDispatcher.h"

namespace watched_folders_detail {

bool IsPathSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// The folder holds the path at a component boundary (trailing separators of
// the folder ignored); answers the folder's length or 0.
std::size_t HoldingLength(std::u16string_view folder, std::u16string_view path)
{
    // Stops at one character, so that the root folder "/" is not stripped to nothing.
    while (folder.size() > 1 && IsPathSeparator(folder.back()))
        folder.remove_suffix(1);
    // The path must be longer than the folder, so a folder does not hold itself. The comparison is
    // by exact case.
    if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0)
        return 0;
    // For "/In" and "/In2/a.pdf" the prefix matches but path[3] is '2', so the answer is 0. The
    // second test is for the root "/", whose own separator is already the boundary.
    if (!IsPathSeparator(path[folder.size()]) && !IsPathSeparator(folder.back()))
        return 0;
    return folder.size();
}

// Looks only at the name of the file's direct parent folder. Capitals A to Z are folded by adding
// 32, so "Error" and "ERROR" count as well.
bool InErrorFolder(const std::u16string& path)
{
    const std::u16string folder = BatchFileName(BatchParentFolder(path));
    if (folder.size() != 5)
        return false;
    const char16_t* error = u"error";
    for (std::size_t i = 0; i < 5; ++i) {
        char16_t c = folder[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
        if (c != error[i])
            return false;
    }
    return true;
}

}  // namespace watched_folders_detail

int FindWatchedFolder(const std::vector<BatchFolderEntry>& entries, std::u16string_view file)
{
    int best = -1;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t length = watched_folders_detail::HoldingLength(entries[i].SourceFolder, file);
        // Strictly greater: of two equal folders the first entry wins, and a length of 0 leaves
        // best at -1.
        if (length > bestLength) {
            best = static_cast<int>(i);
            bestLength = length;
        }
    }
    return best;
}

bool OnWatchFileAdded(WatchContext& context, const std::u16string& path)
{
    const std::u16string name = BatchFileName(path);
    if (name.find(u'.') == std::u16string::npos || watched_folders_detail::InErrorFolder(path))
        return true;
    const std::vector<BatchFolderEntry> entries = context.folders();
    const int index = FindWatchedFolder(entries, path);
    if (index < 0)
        return true;
    const BatchFolderEntry& entry = entries[static_cast<std::size_t>(index)];
    const std::size_t dot = name.rfind(u'.');
    // Only the last extension is replaced: "a.b.pdf" gives "a.b.quir".
    const std::u16string wanted = BatchJoin(entry.TargetFolder, name.substr(0, dot) + u".quir");
    const std::u16string templateName = entry.TemplateName;
    // Tested before Reserve, so that a file refused here takes up no output name.
    if (path.size() >= kJobTextChars || wanted.size() >= kJobTextChars) {
        context.sink.ReportRefusedFile(path);
        return true;
    }
    // A later file of the same name never overwrites an earlier job's output.
    const std::u16string output = context.names.Reserve(wanted);
    // The reserved name can differ from the wanted one, so its length is tested again.
    if (output.size() >= kJobTextChars) {
        context.sink.ReportRefusedFile(path);
        return true;
    }
    auto record = std::make_unique<JobStartRecord>();
    record->AppendSource(path, templateName);
    record->AppendTarget(output);
    record->SetTargetPath(output);
    record->State = kJobWaiting;
    record->Type = kJobBatch;
    record->Kind = IsOfficeDocumentFile(path) ? 1 : 0;
    record->JobId = context.nextJobId();
    BatchTaskRow row;
    row.jobId = record->JobId;
    row.type = kJobBatch;
    row.origin = kJobBatch;
    row.kind = record->Kind;
    row.sources = {path};
    row.targets = {output};
    row.outputPath = output;
    // The row has copied the job id and kind by now; after the move the record belongs to the
    // sink.
    context.sink.QueueJob(std::move(record), row);
    return true;
}

bool OnWatchFileRemoved(WatchContext& context, const std::u16string& path)
{
    if (!IsSupportedSourceFile(path))
        return true;
    // Id 0 means that no waiting job had this source, so there is no row to remove.
    const int jobId = context.queue.RemoveWaitingJobBySource(path);
    if (jobId != 0 && context.removeWaitingRow)
        context.removeWaitingRow(jobId);
    return true;
}

bool OnWatchFileRenamed(WatchContext& context, const std::u16string& oldPath, const std::u16string& newPath)
{
    // Both results are held in variables first, so that the new name is added even when the
    // removal answers false.
    const bool removed = OnWatchFileRemoved(context, oldPath);
    const bool added = OnWatchFileAdded(context, newPath);
    return removed && added;
}

bool DispatchWatchEvent(WatchContext& context, const char16_t* path, const char16_t* second, int action)
{
    if (!path || (action != kWatchAdded && action != kWatchRemoved && action != kWatchRenamed))
        return false;
    const std::u16string first(path);
    switch (action) {
    case kWatchAdded:
        return !context.isConvertType(first) || OnWatchFileAdded(context, first);
    case kWatchRemoved:
        return !context.isConvertType(first) || OnWatchFileRemoved(context, first);
    default: {
        if (!second)
            return false;
        const std::u16string to(second);
        // Each name is tested on its own. If only the new name has a batch type, the file is just
        // added; if only the old one has, its waiting job is just removed.
        const bool fromType = context.isConvertType(first);
        const bool toType = context.isConvertType(to);
        bool ok = true;
        // The call stands left of &&, so it runs whatever ok holds.
        if (fromType)
            ok = OnWatchFileRemoved(context, first) && ok;
        if (toType)
            ok = OnWatchFileAdded(context, to) && ok;
        return ok;
    }
    }
}

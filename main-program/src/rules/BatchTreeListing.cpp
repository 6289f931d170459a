/*
 * Walks a source folder tree depth first, normally on a worker thread, and hands each folder to
 * the reader as soon as it is complete. List fills one ListedFolder, Publish appends it under the
 * lock and wakes the reader, and Folder blocks until the wanted index exists or Finish has set the
 * end mark. A failure is stored before that mark, so a reader that sees the end sees the failure
 * too.
 */
#include "BatchTreeListing.h"

#include <exception>
#include <system_error>

#include "BatchPaths.h"
#include "platform/FolderWalk.h"

namespace batch_scan_detail {

BatchTreeListing::BatchTreeListing(std::u16string source, std::u16string target)
{
    try {
        m_thread = std::thread([this, source, target]() mutable {
            try {
                List(std::move(source), std::move(target));
            } catch (...) {
                // Handed to the scan, which meets it where the listing stopped.
                std::lock_guard<std::mutex> hold(m_lock);
                m_failure = std::current_exception();
            }
            Finish();
        });
    } catch (const std::system_error&) {
        // The lambda holds copies, so both paths are still whole here when the thread could not
        // start.
        List(std::move(source), std::move(target));
        Finish();
    }
}

BatchTreeListing::~BatchTreeListing()
{
    // Not joinable when the constructor listed the tree itself. Otherwise this waits for the whole
    // walk; nothing cancels it.
    if (m_thread.joinable())
        m_thread.join();
}

void BatchTreeListing::List(std::u16string source, std::u16string target)
{
    ListedFolder folder;
    folder.source = std::move(source);
    folder.target = std::move(target);
    std::vector<std::u16string> subfolders;
    std::error_code ec;
    const std::string path = BatchUtf8(folder.source);
    if (!path.empty()) {
        const std::vector<platform::FolderEntry> entries = platform::ListFolder(path, ec);
        std::size_t bytes = 0;
        for (const auto& entry : entries)
            bytes += entry.name.size();
        // An upper bound, since skipped entries are counted too, so the buffer is allocated once.
        folder.names.reserve(bytes);
        folder.files.reserve(entries.size());
        for (const auto& entry : entries) {
            if (entry.name.empty() || entry.name[0] == '.')
                continue;
            if (entry.kind == platform::EntryKind::File) {
                // The offset is taken before the name is appended: "a.pdf" then "bc.ps" give (0,
                // 5) and (5, 5).
                folder.files.emplace_back(static_cast<std::uint32_t>(folder.names.size()),
                                          static_cast<std::uint32_t>(entry.name.size()));
                folder.names.append(entry.name);
            } else if (entry.kind == platform::EntryKind::Folder) {
                std::u16string name = BatchUtf16(entry.name);
                if (!name.empty())  // else not UTF-8: no path the system could hand on
                    subfolders.push_back(std::move(name));
            }
        }
    }
    if (!folder.files.empty()) {
        const std::vector<platform::FolderEntry> taken = platform::ListFolder(BatchUtf8(folder.target), ec);
        folder.targetListed = !ec;
        folder.targetPaths.reserve(taken.size());
        for (const auto& item : taken)
            folder.targetPaths.push_back(BatchJoin(folder.target, BatchUtf16(item.name)));
    }
    // Publish moves the folder away, and the recursion below still needs both paths.
    const std::u16string parentSource = folder.source, parentTarget = folder.target;
    Publish(std::move(folder));
    for (const std::u16string& name : subfolders)
        List(BatchJoin(parentSource, name), BatchJoin(parentTarget, name));
}

void BatchTreeListing::Publish(ListedFolder folder)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Appending to a deque leaves references to its elements valid, so pointers already
        // returned by Folder survive.
        m_folders.push_back(std::move(folder));
        ++m_count;
    }
    m_listed.notify_one();
}

void BatchTreeListing::Finish()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_done = true;
    }
    m_listed.notify_one();
}

ListedFolder* BatchTreeListing::Folder(std::size_t index)
{
    std::unique_lock<std::mutex> hold(m_lock);
    m_listed.wait(hold, [&] { return m_count > index || m_done; });
    // Folders listed before a failure are still handed out: after three, indexes 0 to 2 return and
    // 3 rethrows.
    if (index >= m_count && m_failure)
        std::rethrow_exception(m_failure);
    return index < m_count ? &m_folders[index] : nullptr;
}

}  // namespace batch_scan_detail

#pragma once
// A batch folder's source tree listed on a thread of its own while the scan
// queues what is already listed: folders come in the order the scan reads
// them (a folder, then each of its subfolders the same way), each read once
// into one buffer of UTF-8 names. Links are not followed; hidden entries and
// folders whose names are not UTF-8 are left out. The target folder of a
// folder with files is listed too, for the names already taken there.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace batch_scan_detail {

struct ListedFolder
{
    std::u16string source, target;
    std::string names;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> files;  // offset and size in `names`
    // The paths in the target folder (listed with the folder when it has
    // files); false when the target folder could not be listed.
    std::vector<std::u16string> targetPaths;
    bool targetListed = false;
    bool targetMade = false;  // the scan's own: the target's paths were taken (or the folder made)

    std::string_view FileName(std::size_t i) const
    {
        return std::string_view(names).substr(files[i].first, files[i].second);
    }
};

class BatchTreeListing
{
public:
    // Starts listing the tree at `source`, its mirror at `target`; when no
    // thread can be started the tree is listed here, before this returns.
    BatchTreeListing(std::u16string source, std::u16string target);
    // Waits for the listing to end.
    ~BatchTreeListing();
    BatchTreeListing(const BatchTreeListing&) = delete;
    BatchTreeListing& operator=(const BatchTreeListing&) = delete;

    // The index-th folder of the tree, waiting until it is listed; null
    // past the last. The folder stays in place while the listing lives.
    // What the listing's thread threw (out of memory) is thrown here, past
    // the folders it listed.
    ListedFolder* Folder(std::size_t index);

private:
    void List(std::u16string source, std::u16string target);
    void Publish(ListedFolder folder);
    void Finish();

    std::mutex m_lock;
    std::condition_variable m_listed;
    std::deque<ListedFolder> m_folders;  // grows at its end: folders never move
    std::size_t m_count = 0;
    bool m_done = false;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

}  // namespace batch_scan_detail

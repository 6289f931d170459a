#pragma once
// EKPageSpill: the items of finished pages written to a file without a name
// (in the book's working folder, else the private temporary folder) and read
// back one page at a time, so that a long book's pages need not stay in
// memory between pagination and drawing. A read page is the same item for
// item: payloads field for field, links as the same book-owned targets. Texts
// are copied (a run's characters and an item's href borrow from documents the
// book may have let go), and the read page owns its copies.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CJOVPage;
struct EKLinkTarget;

class EKPageSpill {
public:
    // The file is made on the first write; `folder` empty: the private temporary folder.
    explicit EKPageSpill(std::string folder);
    ~EKPageSpill();
    EKPageSpill(const EKPageSpill&) = delete;
    EKPageSpill& operator=(const EKPageSpill&) = delete;

    // The number of a link target (-1: not the book's, written as none).
    using LinkNumber = std::function<int32_t(const EKLinkTarget*)>;
    // The target of a number; null when none.
    using LinkTarget = std::function<EKLinkTarget*(int32_t)>;

    // Writes page `number` (1-based); false when it could not be written (no
    // file, a full disk, no memory): the caller keeps the page, and later
    // writes are refused too.
    bool Write(int32_t number, const CJOVPage& page, const LinkNumber& linkNumber);
    bool Holds(int32_t number) const;
    // The page is no longer taken from the spill (it changed in memory).
    void Forget(int32_t number)
    {
        if (Holds(number))
            m_pages[static_cast<std::size_t>(number - 1)].held = false;
    }
    // Page `number` as written; null when it is not held or cannot be read.
    std::unique_ptr<CJOVPage> Read(int32_t number, const LinkTarget& linkTarget) const;

private:
    struct Extent {
        uint64_t offset = 0;
        uint64_t size = 0;
        bool held = false;
    };
    std::string m_folder;
    int m_fd = -1;
    bool m_failed = false;
    uint64_t m_end = 0;
    std::vector<Extent> m_pages;  // by page number - 1
    std::string m_buffer;         // the page being written
};

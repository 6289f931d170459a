#pragma once
// Books cut through the document kernel: a copy of a QUIR book that keeps
// only one range of its pages.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace workflow {

// Saves `source` as `target` (same version and subset) and removes every
// page outside first..last (1-based; last -1 or beyond the end means the
// last page). 0 on success, else the kernel's result or kWorkflowBadJob for a
// range outside the book, kWorkflowUnsupported without the kernel library; a failed call leaves no target. `pages` receives
// the pages the target keeps. A non-empty `cover` file becomes the part's cover.
int32_t SaveBookPart(const std::u16string& source, const std::u16string& target, int32_t first, int32_t last,
                     int32_t* pages, const std::u16string& cover = std::u16string());

// One book of a merge and its page range (1-based; last -1 or beyond the
// end means its last page).
struct BookRange {
    std::u16string path;
    int32_t first = 1;
    int32_t last = -1;
};

// Saves the first book's range as `target` and appends each other book's
// range (`InsertPagesFromFile`); a non-empty `cover` file becomes the book's
// cover. `merged` is told the target's page count after each book. 0 on
// success, else as SaveBookPart; a failed call leaves no target.
int32_t MergeBooks(const std::vector<BookRange>& books, const std::u16string& target, const std::u16string& cover,
                   const std::function<void(int32_t pages)>& merged);

// Page 1 of the book `redHead` laid under page 1 of `target` (its layers
// below the page's own, with the resources they use), then `target` saved in
// place; its page count stays. 0, else the kernel's result.
int32_t UnderlayRedHead(const std::u16string& target, const std::u16string& redHead);
// Removes a file the job made; nothing when it is gone.
void RemoveFile(const std::u16string& path);

}  // namespace workflow

#pragma once
// Books cut through the document kernel: a copy of a QUIR book that keeps
// only one range of its pages.
#include <cstdint>
#include <string>

namespace workflow {

// Saves `source` as `target` (same version and subset) and removes every
// page outside first..last (1-based; last -1 or beyond the end means the
// last page). 0 on success, else the kernel's result or kWorkflowBadJob for a
// range outside the book, kWorkflowUnsupported without the kernel library; a failed call leaves no target. `pages` receives
// the pages the target keeps.
int32_t SaveBookPart(const std::u16string& source, const std::u16string& target, int32_t first, int32_t last,
                     int32_t* pages);

// Removes a file the job made; nothing when it is gone.
void RemoveFile(const std::u16string& path);

}  // namespace workflow

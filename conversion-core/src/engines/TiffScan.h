#pragma once
// A check of a TIFF file before its pages are decoded: that libtiff reads
// it as a TIFF, and the pixel size of each page.
#include <cstdint>
#include <string>
#include <vector>

struct TiffPageSize {
    uint32_t width;
    uint32_t height;
    uint64_t directory = 0;  // file offset of the page's image directory
};

// False when the file is not a TIFF libtiff can read, has no page, more
// than kMaxTiffPages pages, or a page of zero size. Diagnostics are dropped.
bool ScanTiffPages(const std::string& path, std::vector<TiffPageSize>& pages);

inline constexpr size_t kMaxTiffPages = 100000;

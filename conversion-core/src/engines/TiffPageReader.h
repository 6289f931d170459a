#pragma once
// One page of a multi-page TIFF decoded by the image library in constant
// time. Asked for page n, the library walks the directory chain from the
// start of the file, so reading every page would take time quadratic in the
// pages. The reader instead shows the library the file with its header
// pointing straight at the page's directory (an offset the scan found), so
// that the library reads that directory as the file's first.
//
// One object per file and thread; pages may be loaded in any order.
#include <cstdint>
#include <cstdio>
#include <string>

#include "engines/RasterBitmap.h"

class TiffPageReader
{
public:
    TiffPageReader() = default;
    ~TiffPageReader();
    TiffPageReader(const TiffPageReader&) = delete;
    TiffPageReader& operator=(const TiffPageReader&) = delete;

    // False when the file cannot be opened or has no TIFF header.
    bool Open(const std::string& path);
    // The page whose directory starts at that offset; null when it cannot be decoded.
    BitmapPtr Load(uint64_t directory);

    // The view of the file the library reads (FreeImageIO callbacks).
    size_t Read(void* buffer, size_t size);
    int Seek(long offset, int origin);
    long Tell() const { return m_position; }

private:
    std::FILE* m_file = nullptr;
    long m_position = 0;
    uint8_t m_header[16] = {};  // the header as shown, first directory patched
    size_t m_headerSize = 0;    // 8 (classic) or 16 (BigTIFF)
    bool m_littleEndian = true;
};

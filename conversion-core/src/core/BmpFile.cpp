/*
 * Converts between BMP files and an in-memory form that keeps the first two palette entries beside
 * the header and the rest in a separate array. Writing assembles the complete file in memory and
 * swaps it into place through a temporary file. Reading loads the file, has ParseBmpFile check it
 * and copies header, palette and pixels into buffers the result owns. A separate helper turns
 * top-down packed rows into BMP row order.
 */
#include "core/BmpFile.h"

#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "core/CoreStreams.h"
#include "base/WideText.h"
#include "platform/FileMode.h"
#include "platform/TempNames.h"

#include <sys/stat.h>

namespace {

constexpr int32_t kMaxDimension = 1 << 20;
// With at most 65536 palette entries (262144 bytes) and 54 header bytes on top, the file size
// stays below 2^32 and fits its 32-bit field.
constexpr int64_t kMaxPixelBytes = int64_t(1) << 31;

// Low byte first, as BMP stores numbers, whatever the machine's byte order: 0x1234 becomes 34 12.
void PutU16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// The temporary file is made in the target's own folder because rename cannot cross file systems.
// Until that rename the old target is untouched, so a failed write does not leave a partial one in
// its place.
bool WriteBeside(const std::string& target, const std::vector<uint8_t>& bytes)
{
    size_t slash = target.rfind('/');
    // "a.bmp" gives ".", "/a.bmp" gives "/" and "/x/a.bmp" gives "/x".
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    std::error_code ec;
    int fd = -1;
    std::string temp = platform::CreateTempFile(folder, ".bmp-", ec, &fd);
    if (temp.empty())
        return false;
    const uint8_t* at = bytes.data();
    size_t left = bytes.size();
    bool ok = true;
    while (left > 0) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped; an
        // interrupting signal only causes a retry.
        ssize_t n = ::write(fd, at, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        at += n;
        left -= static_cast<size_t>(n);
    }
    ok = ok && ::fchmod(fd, platform::NewFileMode()) == 0;
    // close stands on the left of && so that the descriptor is released even after an earlier
    // failure; its own error also prevents the rename.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

}  // namespace

static_assert(sizeof(QOBBitmapInfoHeader) == sizeof(GdiBitmapInfoHeader));

int64_t BmpColorCount(const QOBBitmapInfoHeader& header)
{
    GdiBitmapInfoHeader same;
    std::memcpy(&same, &header, sizeof same);
    return BmpColorCount(same);
}

bool WriteBmpFile(const BmpInfo& info, const uint8_t* pixels, const char16_t* path, const uint8_t* palette)
{
    const QOBBitmapInfoHeader& h = info.header;
    int64_t row = BmpRowBytes(h.width, h.bitCount);
    // Widened before negation, since the lowest 32-bit height has no positive counterpart.
    int64_t rows = h.height < 0 ? -static_cast<int64_t>(h.height) : h.height;
    int64_t colors = BmpColorCount(h);
    std::string target;
    if (pixels == nullptr || row < 0 || rows == 0 || rows > kMaxDimension || colors > 65536 ||
        !ToUtf8Path(path, target) || target.empty())
        return false;
    // Two entries fit in info.palette; beyond that the caller's array is needed.
    if (colors > 2 && palette == nullptr)
        return false;
    int64_t pixelBytes = row * rows;
    if (pixelBytes > kMaxPixelBytes)
        return false;
    // For 3 x 2 pixels at 24 bits a row takes 12 bytes: (0 + 2 * 3) * 4 + 54 = 78.
    int64_t fileSize = (colors + rows * (row / 4)) * 4 + 54;
    std::vector<uint8_t> out;
    try {
        out.reserve(static_cast<size_t>(fileSize));
    } catch (const std::bad_alloc&) {
        return false;
    }
    out.push_back('B');
    out.push_back('M');
    PutU32(out, static_cast<uint32_t>(fileSize));
    PutU32(out, 0);
    // Offset of the pixels: 54 without a palette, 1078 with 256 entries.
    PutU32(out, static_cast<uint32_t>(54 + 4 * colors));
    PutU32(out, 40);
    PutU32(out, static_cast<uint32_t>(h.width));
    PutU32(out, static_cast<uint32_t>(h.height));
    PutU16(out, h.planes);
    PutU16(out, h.bitCount);
    PutU32(out, h.compression);
    PutU32(out, h.sizeImage);
    PutU32(out, static_cast<uint32_t>(h.xPelsPerMeter));
    PutU32(out, static_cast<uint32_t>(h.yPelsPerMeter));
    PutU32(out, h.colorsUsed);
    PutU32(out, h.colorsImportant);
    int64_t paletteBytes = colors * 4;
    // A 256-entry palette of 1024 bytes is taken as 8 bytes from info and 1016 from the array.
    int64_t inline8 = paletteBytes < 8 ? paletteBytes : 8;
    out.insert(out.end(), info.palette, info.palette + inline8);
    if (paletteBytes > 8)
        out.insert(out.end(), palette, palette + (paletteBytes - 8));
    out.insert(out.end(), pixels, pixels + pixelBytes);
    return WriteBeside(target, out);
}

bool ParseBmp(const uint8_t* data, size_t size, BmpImage& out)
{
    out = BmpImage();
    BmpFileView view;
    if (!ParseBmpFile(data, size, view))
        return false;
    std::memcpy(&out.info.header, &view.header, sizeof out.info.header);
    int64_t inline8 = view.paletteBytes < 8 ? view.paletteBytes : 8;
    std::memcpy(out.info.palette, view.palette, static_cast<size_t>(inline8));
    if (view.paletteBytes > 8) {
        out.paletteBytes = view.paletteBytes - 8;
        // Non-throwing allocation, so that running out of memory empties out and returns false
        // like a malformed bitmap.
        out.palette.reset(new (std::nothrow) uint8_t[static_cast<size_t>(out.paletteBytes)]);
        if (!out.palette) {
            out = BmpImage();
            return false;
        }
        std::memcpy(out.palette.get(), view.palette + 8, static_cast<size_t>(out.paletteBytes));
    }
    out.pixels.reset(new (std::nothrow) uint8_t[static_cast<size_t>(view.pixelBytes)]);
    if (!out.pixels) {
        out = BmpImage();
        return false;
    }
    std::memcpy(out.pixels.get(), view.pixels, static_cast<size_t>(view.pixelBytes));
    out.pixelBytes = view.pixelBytes;
    return true;
}

bool ReadBmpFile(const char16_t* path, BmpImage& out)
{
    out = BmpImage();
    std::vector<uint8_t> bytes;
    // The extra 1 MiB leaves room for headers and palette on top of the largest pixel data.
    if (!ReadWholeFile(path, bytes, kMaxPixelBytes + (1 << 20)))
        return false;
    return ParseBmp(bytes.data(), bytes.size(), out);
}

void FlipRowsToBuffer(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel)
{
    if (dst == nullptr || src == nullptr || width <= 0 || height <= 0 || bytesPerPixel <= 0)
        return;
    const size_t packed = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
    // Three pixels of 3 bytes are 9 bytes packed and 12 aligned; the 3 spare bytes are zeroed
    // below.
    const size_t aligned = (packed + 3) / 4 * 4;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* from = src + static_cast<size_t>(y) * packed;
        uint8_t* to = dst + static_cast<size_t>(height - 1 - y) * aligned;
        std::memcpy(to, from, packed);
        std::memset(to + packed, 0, aligned - packed);
        if (bytesPerPixel == 3)
            for (int32_t x = 0; x < width; ++x)
                std::swap(to[3 * x], to[3 * x + 2]);
    }
}

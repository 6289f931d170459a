#include "platform/PngWriter.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "platform/LazyLibrary.h"

namespace platform {

namespace {

// libdeflate, mapped on the first picture.
enum DeflateCall : size_t { kAllocCompressor, kZlibCompress, kZlibCompressBound, kFreeCompressor };

const LazyLibrary* DeflateLibrary()
{
    static const char* const kNames[] = {"libdeflate_alloc_compressor", "libdeflate_zlib_compress",
                                         "libdeflate_zlib_compress_bound", "libdeflate_free_compressor", nullptr};
    // Never destroyed: a picture may still be coded by an exit handler.
    static LazyLibrary* const library = new LazyLibrary("libdeflate.so.0", kNames);
    return library->Load() ? library : nullptr;
}

template <class F>
F DeflateFunction(const LazyLibrary* library, DeflateCall call)
{
    return reinterpret_cast<F>(library->Function(call));
}

void PngPut32(std::vector<uint8_t>& out, uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    out.insert(out.end(), bytes, bytes + 4);
}

void PngChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size)
{
    PngPut32(out, uint32_t(size));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size > 0)
        out.insert(out.end(), data, data + size);
    PngPut32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

// The filtered rows deflated into one zlib stream: streamed through zlib, or
// gathered and coded at once by libdeflate when it is given.
class PngPacker
{
public:
    PngPacker(const LazyLibrary* library, int level) : m_library(library)
    {
        if (m_library)
            m_compressor =
                DeflateFunction<decltype(&libdeflate_alloc_compressor)>(m_library, kAllocCompressor)(level);
        else
            m_streaming = deflateInit(&m_stream, std::min(level, 9)) == Z_OK;
    }
    ~PngPacker()
    {
        if (m_compressor)
            DeflateFunction<decltype(&libdeflate_free_compressor)>(m_library, kFreeCompressor)(m_compressor);
        if (m_streaming)
            deflateEnd(&m_stream);
    }
    PngPacker(const PngPacker&) = delete;
    PngPacker& operator=(const PngPacker&) = delete;

    bool Ready() const { return m_compressor != nullptr || m_streaming; }
    // The filtered rows' size: libdeflate gathers them all, zlib's output
    // starts at an eighth.
    void Reserve(uint64_t bytes)
    {
        if (m_compressor)
            m_gathered.reserve(size_t(bytes));
        else
            m_packed.resize(size_t(bytes / 8) + 65536);
    }

    bool Add(const uint8_t* bytes, size_t size)
    {
        if (m_compressor) {
            m_gathered.insert(m_gathered.end(), bytes, bytes + size);
            return true;
        }
        return Stream(bytes, size, Z_NO_FLUSH);
    }

    bool Finish(std::vector<uint8_t>& packed)
    {
        if (!m_compressor) {
            if (!Stream(nullptr, 0, Z_FINISH))
                return false;
            packed = std::move(m_packed);
            return true;
        }
        const auto compress = DeflateFunction<decltype(&libdeflate_zlib_compress)>(m_library, kZlibCompress);
        // Most pictures shrink to well under half; the bound only when one does not.
        packed.resize(m_gathered.size() / 2 + 1024);
        size_t size = compress(m_compressor, m_gathered.data(), m_gathered.size(), packed.data(), packed.size());
        if (size == 0) {
            packed.resize(DeflateFunction<decltype(&libdeflate_zlib_compress_bound)>(m_library, kZlibCompressBound)(
                m_compressor, m_gathered.size()));
            size = compress(m_compressor, m_gathered.data(), m_gathered.size(), packed.data(), packed.size());
        }
        packed.resize(size);
        return size > 0;
    }

private:
    bool Stream(const uint8_t* bytes, size_t size, int flush)
    {
        m_stream.next_in = const_cast<Bytef*>(bytes);
        m_stream.avail_in = uInt(size);
        for (;;) {
            if (m_packed.size() - m_used < 65536)
                m_packed.resize(std::max<size_t>(m_packed.size() * 2, m_used + 65536));
            m_stream.next_out = m_packed.data() + m_used;
            m_stream.avail_out = uInt(m_packed.size() - m_used);
            const int result = deflate(&m_stream, flush);
            m_used = m_packed.size() - m_stream.avail_out;
            if (result == Z_STREAM_END) {
                m_packed.resize(m_used);
                return true;
            }
            if (result != Z_OK && result != Z_BUF_ERROR)
                return false;
            if (flush != Z_FINISH && m_stream.avail_in == 0)
                return true;
        }
    }

    const LazyLibrary* m_library;
    libdeflate_compressor* m_compressor = nullptr;
    z_stream m_stream{};
    bool m_streaming = false;
    std::vector<uint8_t> m_gathered;  // libdeflate's input
    std::vector<uint8_t> m_packed;    // zlib's output
    size_t m_used = 0;
};

// The filtered forms of one row, `count` bytes of `pixel` bytes a pixel
// over the row above (`up`, zeros for the first), into `out`; each answers
// the sum of its bytes as signed values, the usual measure of how well a
// filtered row compresses.
inline uint32_t SignedSize(uint8_t value)
{
    const int signedValue = int8_t(value);
    return uint32_t(signedValue < 0 ? -signedValue : signedValue);
}

uint64_t FilterSub(const uint8_t* row, size_t count, size_t pixel, uint8_t* out)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < pixel && i < count; ++i)
        sum += SignedSize(out[i] = row[i]);
    for (size_t i = pixel; i < count; ++i)
        sum += SignedSize(out[i] = uint8_t(row[i] - row[i - pixel]));
    return sum;
}

uint64_t FilterUp(const uint8_t* row, const uint8_t* up, size_t count, uint8_t* out)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += SignedSize(out[i] = uint8_t(row[i] - up[i]));
    return sum;
}

uint64_t FilterAverage(const uint8_t* row, const uint8_t* up, size_t count, size_t pixel, uint8_t* out)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < pixel && i < count; ++i)
        sum += SignedSize(out[i] = uint8_t(row[i] - (up[i] >> 1)));
    for (size_t i = pixel; i < count; ++i)
        sum += SignedSize(out[i] = uint8_t(row[i] - ((unsigned(row[i - pixel]) + up[i]) >> 1)));
    return sum;
}

uint64_t FilterPaeth(const uint8_t* row, const uint8_t* up, size_t count, size_t pixel, uint8_t* out)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < pixel && i < count; ++i)
        sum += SignedSize(out[i] = uint8_t(row[i] - up[i]));
    for (size_t i = pixel; i < count; ++i) {
        const int a = row[i - pixel], b = up[i], c = up[i - pixel];
        const int toA = std::abs(b - c), toB = std::abs(a - c), toC = std::abs(a + b - 2 * c);
        const int predicted = toA <= toB && toA <= toC ? a : toB <= toC ? b : c;
        sum += SignedSize(out[i] = uint8_t(row[i] - predicted));
    }
    return sum;
}

uint64_t FilteredSum(const uint8_t* bytes, size_t count)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += SignedSize(bytes[i]);
    return sum;
}

// 3-byte pixels with their first and third bytes swapped; on little-endian
// machines four pixels (three words) at a time, byte by byte at the end.
void SwapBlueAndRed(const uint8_t* source, size_t count, uint8_t* out)
{
    size_t at = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; at + 12 <= count; at += 12) {
            // B0 G0 R0 B1 | G1 R1 B2 G2 | R2 B3 G3 R3 (lowest byte first).
            uint32_t w0, w1, w2;
            std::memcpy(&w0, source + at, 4);
            std::memcpy(&w1, source + at + 4, 4);
            std::memcpy(&w2, source + at + 8, 4);
            // R0 G0 B0 R1 | G1 B1 R2 G2 | B2 R3 G3 B3.
            const uint32_t o0 = (w0 >> 16 & 0xFFu) | (w0 & 0xFF00u) | (w0 & 0xFFu) << 16 | (w1 >> 8 & 0xFFu) << 24;
            const uint32_t o1 = (w1 & 0xFFu) | (w0 >> 24) << 8 | (w2 & 0xFFu) << 16 | (w1 & 0xFF000000u);
            const uint32_t o2 = (w1 >> 16 & 0xFFu) | (w2 >> 24) << 8 | (w2 & 0xFF0000u) | (w2 >> 8 & 0xFFu) << 24;
            std::memcpy(out + at, &o0, 4);
            std::memcpy(out + at + 4, &o1, 4);
            std::memcpy(out + at + 8, &o2, 4);
        }
    }
    for (; at + 2 < count; at += 3) {
        out[at] = source[at + 2];
        out[at + 1] = source[at + 1];
        out[at + 2] = source[at];
    }
}

// One row of the picture in PNG's byte order.
void PngPlainRow(const PngRows& rows, const uint8_t* source, size_t count, uint8_t* out)
{
    if (rows.dropFourth) {
        for (size_t x = 0; x < rows.width; ++x, source += 4, out += 3) {
            out[0] = rows.bgr ? source[2] : source[0];
            out[1] = source[1];
            out[2] = rows.bgr ? source[0] : source[2];
        }
        return;
    }
    if (rows.bgr && rows.colourType == 6) {
        for (size_t at = 0; at + 3 < count; at += 4) {
            out[at] = source[at + 2];
            out[at + 1] = source[at + 1];
            out[at + 2] = source[at];
            out[at + 3] = source[at + 3];
        }
    } else if (rows.bgr) {
        SwapBlueAndRed(source, count, out);
    } else if (rows.invert) {
        for (size_t i = 0; i < count; ++i)
            out[i] = uint8_t(~source[i]);
    } else {
        std::memcpy(out, source, count);
    }
}

size_t PngChannels(uint8_t colourType)
{
    switch (colourType) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 6: return 4;
    default: return 0;
    }
}

bool PngValidDepth(uint8_t colourType, uint8_t depth)
{
    if (colourType == 0 || colourType == 3)
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    return depth == 8;
}

// The most filtered bytes gathered for libdeflate.
constexpr uint64_t kGatheredBytes = uint64_t(64) << 20;

bool WritePngRows(const PngRows& rows, int level, std::vector<uint8_t>& out)
{
    const size_t channels = PngChannels(rows.colourType);
    if (channels == 0 || !PngValidDepth(rows.colourType, rows.bitDepth) || rows.width == 0 || rows.height == 0 ||
        rows.width > 0x7fffffffu || rows.height > 0x7fffffffu || rows.top == nullptr || level < 0 || level > 12)
        return false;
    if (rows.colourType == 3 && (rows.palette.empty() || rows.palette.size() % 3 != 0 || rows.palette.size() > 768))
        return false;
    const uint64_t rowBits = uint64_t(rows.width) * channels * rows.bitDepth;
    const uint64_t rowBytes = (rowBits + 7) / 8;
    if ((rowBytes + 1) * rows.height > uint64_t(std::numeric_limits<ptrdiff_t>::max() / 2))
        return false;
    // Up to level 3 zlib streams the rows as fast as libdeflate codes the
    // whole picture, without a copy of it; above, libdeflate takes half the
    // time, but gathers the picture: a very large one is streamed all the same.
    const LazyLibrary* library = nullptr;
    if (level > 3 && (rowBytes + 1) * rows.height <= kGatheredBytes && !(library = DeflateLibrary()))
        return false;
    PngPacker packer(library, level);
    if (!packer.Ready())
        return false;
    packer.Reserve((rowBytes + 1) * rows.height);

    const size_t count = size_t(rowBytes);
    const size_t pixel = std::max<size_t>(1, channels * rows.bitDepth / 8);
    const bool adaptive = rows.colourType != 3 && rows.bitDepth == 8;
    // The plain rows (this one and the one above) and the four filtered forms.
    std::vector<uint8_t> above(count, 0), current(count);
    std::vector<uint8_t> filtered[4] = {std::vector<uint8_t>(count), std::vector<uint8_t>(count),
                                        std::vector<uint8_t>(count), std::vector<uint8_t>(count)};
    for (uint32_t y = 0; y < rows.height; ++y) {
        PngPlainRow(rows, rows.top + ptrdiff_t(y) * rows.stride, count, current.data());
        uint8_t kind = 0;
        const uint8_t* chosen = current.data();
        if (adaptive) {
            uint64_t best = FilteredSum(current.data(), count);
            for (uint8_t filter = 1; filter <= 4 && best > 0; ++filter) {
                uint8_t* out = filtered[filter - 1].data();
                uint64_t sum = 0;
                switch (filter) {
                case 1: sum = FilterSub(current.data(), count, pixel, out); break;
                case 2: sum = FilterUp(current.data(), above.data(), count, out); break;
                case 3: sum = FilterAverage(current.data(), above.data(), count, pixel, out); break;
                default: sum = FilterPaeth(current.data(), above.data(), count, pixel, out); break;
                }
                if (sum < best) {
                    best = sum;
                    kind = filter;
                    chosen = out;
                }
            }
        }
        if (!packer.Add(&kind, 1) || !packer.Add(chosen, count))
            return false;
        above.swap(current);
    }
    std::vector<uint8_t> packed;
    if (!packer.Finish(packed))
        return false;

    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> png;
    png.reserve(packed.size() + rows.palette.size() + 128 + packed.size() / (1u << 20) * 12);
    png.insert(png.end(), kSignature, kSignature + 8);
    std::vector<uint8_t> header;
    PngPut32(header, rows.width);
    PngPut32(header, rows.height);
    header.insert(header.end(), {rows.bitDepth, rows.colourType, 0, 0, 0});
    PngChunk(png, "IHDR", header.data(), header.size());
    if (rows.colourType == 3)
        PngChunk(png, "PLTE", rows.palette.data(), rows.palette.size());
    std::vector<uint8_t> physical;
    PngPut32(physical, rows.dotsPerMetreX);
    PngPut32(physical, rows.dotsPerMetreY);
    physical.push_back(1);  // the unit is the metre
    PngChunk(png, "pHYs", physical.data(), physical.size());
    constexpr size_t kChunk = size_t(1) << 20;
    for (size_t at = 0; at < packed.size(); at += kChunk)
        PngChunk(png, "IDAT", packed.data() + at, std::min(kChunk, packed.size() - at));
    PngChunk(png, "IEND", nullptr, 0);
    out = std::move(png);
    return true;
}

}  // namespace

bool WritePng(const PngRows& rows, int level, std::vector<uint8_t>& out)
{
    try {
        return WritePngRows(rows, level, out);
    } catch (const std::bad_alloc&) {
        return false;  // the caller's fallback, or its failure
    }
}

}  // namespace platform

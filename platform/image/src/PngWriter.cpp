#include "platform/PngWriter.h"

#include <libdeflate.h>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>

#include "platform/DeflateLibrary.h"
#include "platform/FilterHelpers.h"
#include "platform/PictureCoders.h"

namespace platform {

namespace {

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

// The two bytes zlib's deflateInit puts before a stream of the level (a
// 32 KiB window, no dictionary): the method, and the level's class in the
// top bits, made a multiple of 31.
uint32_t ZlibStreamHeader(int level)
{
    const uint32_t levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    uint32_t header = (uint32_t(Z_DEFLATED) + ((15 - 8) << 4)) << 8 | levelClass << 6;
    return header + 31 - header % 31;
}

// The filtered rows deflated into one zlib stream: streamed through zlib, or
// gathered and coded at once by libdeflate when it is given. zlib codes the
// stream raw and the packer adds the wrapper zlib would add, the header and
// the Adler-32 of the rows, summed by libdeflate where it is mapped (several
// times as fast as zlib's sum; the same value), so the bytes are zlib's own.
class PngPacker
{
public:
    PngPacker(const DeflateCalls* library, int level) : m_gathers(library != nullptr), m_level(level)
    {
        if (m_gathers)
            return;
        level = std::min(level, 9);
        m_streaming = deflateInit2(&m_stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        m_header = ZlibStreamHeader(level);
        if (const DeflateCalls* sums = DeflateLibrary())
            m_adler = sums->adler32;
    }
    ~PngPacker()
    {
        if (m_streaming)
            deflateEnd(&m_stream);
    }
    PngPacker(const PngPacker&) = delete;
    PngPacker& operator=(const PngPacker&) = delete;

    bool Ready() const { return m_gathers || m_streaming; }
    // libdeflate codes the rows gathered whole; zlib streams them.
    bool Gathers() const { return m_gathers; }
    // zlib's output starts at an eighth of the filtered rows' size, after
    // the stream's header.
    void Reserve(uint64_t bytes)
    {
        if (m_gathers)
            return;
        m_packed.resize(size_t(bytes / 8) + 65536);
        m_packed[0] = uint8_t(m_header >> 8);
        m_packed[1] = uint8_t(m_header);
        m_used = 2;
    }
    // Room for the gathered rows, `bytes` long, for the caller to fill (not
    // cleared first: every byte is written); null when memory runs out.
    uint8_t* Room(uint64_t bytes)
    {
        m_gathered.reset(new (std::nothrow) uint8_t[size_t(bytes)]);
        m_gatheredSize = m_gathered ? size_t(bytes) : 0;
        return m_gathered.get();
    }

    bool Add(const uint8_t* bytes, size_t size)
    {
        m_sum = m_adler ? m_adler(m_sum, bytes, size) : uint32_t(adler32(m_sum, bytes, uInt(size)));
        return Stream(bytes, size, Z_NO_FLUSH);
    }

    // The zlib stream, held by the packer.
    bool Finish(const uint8_t*& packed, size_t& packedSize)
    {
        if (!m_gathers) {
            if (m_used < 2 || !Stream(nullptr, 0, Z_FINISH))
                return false;
            PngPut32(m_packed, m_sum);
            packed = m_packed.data();
            packedSize = m_packed.size();
            return true;
        }
        // A compressor of the process's pool codes the rows (setting one up
        // for each picture cost more than coding a small one).
        if (!m_whole.Code(m_gathered.get(), m_gatheredSize, m_level, false))
            return false;
        packed = m_whole.Data();
        packedSize = m_whole.Size();
        return true;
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

    const bool m_gathers;  // libdeflate codes the gathered rows
    const int m_level;
    WholeDeflate m_whole;  // libdeflate's output
    z_stream m_stream{};
    bool m_streaming = false;
    uint32_t m_header = 0;
    uint32_t m_sum = 1;  // Adler-32 of nothing
    decltype(&libdeflate_adler32) m_adler = nullptr;
    std::unique_ptr<uint8_t[]> m_gathered;  // libdeflate's input
    size_t m_gatheredSize = 0;
    std::vector<uint8_t> m_packed;     // zlib's output
    size_t m_used = 0;
};

// The filtered forms of one row, `count` bytes of `pixel` bytes a pixel
// over the row above (`up`, zeros for the first), into `out`; each answers
// the sum of its bytes as signed values, the usual measure of how well a
// filtered row compresses. With SSE2 (every x86-64 processor) sixteen bytes
// are filtered a step, the first pixel and the last bytes one by one; the
// arithmetic is the same modulo 256, so are the bytes and the sums.
inline uint32_t SignedSize(uint8_t value)
{
    const int signedValue = int8_t(value);
    return uint32_t(signedValue < 0 ? -signedValue : signedValue);
}

#if defined(__SSE2__)
// The signed sizes of sixteen bytes summed into the two halves: the size of
// a byte v is the smaller of v and -v taken as unsigned.
inline __m128i SignedSizes16(__m128i bytes)
{
    const __m128i zero = _mm_setzero_si128();
    return _mm_sad_epu8(_mm_min_epu8(bytes, _mm_sub_epi8(zero, bytes)), zero);
}

inline uint64_t SumHalves(__m128i sums)
{
    return uint64_t(_mm_cvtsi128_si64(sums)) + uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
}

inline __m128i Load16(const uint8_t* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

inline void Store16(uint8_t* at, __m128i bytes)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes);
}

// |x| of signed 16-bit lanes.
inline __m128i Abs16(__m128i x)
{
    return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x));
}

// The Paeth predictor of eight pixels' bytes widened to 16 bits: a mask of
// the lanes that take a, and of those that take b over c.
inline void PaethChoice(__m128i a, __m128i b, __m128i c, __m128i& takesA, __m128i& takesB)
{
    const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
    const __m128i toA = Abs16(bc), toB = Abs16(ac), toC = Abs16(_mm_add_epi16(bc, ac));
    const __m128i all = _mm_set1_epi16(-1);
    takesA = _mm_xor_si128(_mm_or_si128(_mm_cmpgt_epi16(toA, toB), _mm_cmpgt_epi16(toA, toC)), all);
    takesB = _mm_xor_si128(_mm_cmpgt_epi16(toB, toC), all);
}
#endif

uint64_t FilterSub(const uint8_t* row, size_t count, size_t pixel, uint8_t* out)
{
    uint64_t sum = 0;
    size_t i = 0;
    for (; i < pixel && i < count; ++i)
        sum += SignedSize(out[i] = row[i]);
#if defined(__SSE2__)
    __m128i sums = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const __m128i filtered = _mm_sub_epi8(Load16(row + i), Load16(row + i - pixel));
        Store16(out + i, filtered);
        sums = _mm_add_epi64(sums, SignedSizes16(filtered));
    }
    sum += SumHalves(sums);
#endif
    for (; i < count; ++i)
        sum += SignedSize(out[i] = uint8_t(row[i] - row[i - pixel]));
    return sum;
}

uint64_t FilterUp(const uint8_t* row, const uint8_t* up, size_t count, uint8_t* out)
{
    uint64_t sum = 0;
    size_t i = 0;
#if defined(__SSE2__)
    __m128i sums = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const __m128i filtered = _mm_sub_epi8(Load16(row + i), Load16(up + i));
        Store16(out + i, filtered);
        sums = _mm_add_epi64(sums, SignedSizes16(filtered));
    }
    sum += SumHalves(sums);
#endif
    for (; i < count; ++i)
        sum += SignedSize(out[i] = uint8_t(row[i] - up[i]));
    return sum;
}

uint64_t FilterAverage(const uint8_t* row, const uint8_t* up, size_t count, size_t pixel, uint8_t* out)
{
    uint64_t sum = 0;
    size_t i = 0;
    for (; i < pixel && i < count; ++i)
        sum += SignedSize(out[i] = uint8_t(row[i] - (up[i] >> 1)));
#if defined(__SSE2__)
    __m128i sums = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8(1);
    for (; i + 16 <= count; i += 16) {
        const __m128i left = Load16(row + i - pixel), above = Load16(up + i);
        // The mean rounded down: the rounded-up mean less the odd sums' 1.
        const __m128i mean =
            _mm_sub_epi8(_mm_avg_epu8(left, above), _mm_and_si128(_mm_xor_si128(left, above), one));
        const __m128i filtered = _mm_sub_epi8(Load16(row + i), mean);
        Store16(out + i, filtered);
        sums = _mm_add_epi64(sums, SignedSizes16(filtered));
    }
    sum += SumHalves(sums);
#endif
    for (; i < count; ++i)
        sum += SignedSize(out[i] = uint8_t(row[i] - ((unsigned(row[i - pixel]) + up[i]) >> 1)));
    return sum;
}

uint64_t FilterPaeth(const uint8_t* row, const uint8_t* up, size_t count, size_t pixel, uint8_t* out)
{
    uint64_t sum = 0;
    size_t i = 0;
    for (; i < pixel && i < count; ++i)
        sum += SignedSize(out[i] = uint8_t(row[i] - up[i]));
#if defined(__SSE2__)
    __m128i sums = _mm_setzero_si128();
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const __m128i a = Load16(row + i - pixel), b = Load16(up + i), c = Load16(up + i - pixel);
        __m128i lowA, lowB, highA, highB;
        PaethChoice(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero), lowA, lowB);
        PaethChoice(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero), highA,
                    highB);
        // The 16-bit masks (0 or -1) narrowed to bytes keep their values.
        const __m128i takesA = _mm_packs_epi16(lowA, highA), takesB = _mm_packs_epi16(lowB, highB);
        const __m128i bOrC = _mm_or_si128(_mm_and_si128(takesB, b), _mm_andnot_si128(takesB, c));
        const __m128i predicted = _mm_or_si128(_mm_and_si128(takesA, a), _mm_andnot_si128(takesA, bOrC));
        const __m128i filtered = _mm_sub_epi8(Load16(row + i), predicted);
        Store16(out + i, filtered);
        sums = _mm_add_epi64(sums, SignedSizes16(filtered));
    }
    sum += SumHalves(sums);
#endif
    for (; i < count; ++i) {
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
    size_t i = 0;
#if defined(__SSE2__)
    __m128i sums = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16)
        sums = _mm_add_epi64(sums, SignedSizes16(Load16(bytes + i)));
    sum += SumHalves(sums);
#endif
    for (; i < count; ++i)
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

// Row y of the picture in PNG's byte order, from its rows or its source.
void PngRowAt(const PngRows& rows, uint32_t y, size_t count, uint8_t* out)
{
    if (rows.top == nullptr) {
        rows.source(y, out);
        return;
    }
    PngPlainRow(rows, rows.top + ptrdiff_t(y) * rows.stride, count, out);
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

// The filtered rows streamed through zlib are handed over this many bytes at a time.
constexpr size_t kStreamedBatchBytes = size_t(64) << 10;
// The most filtered bytes gathered for libdeflate.
constexpr uint64_t kGatheredBytes = uint64_t(64) << 20;
// Gathered pictures are filtered in blocks of rows on several threads, each
// block at least this many filtered bytes (a thread's start is about 50 us,
// a block's filtering about half a millisecond).
constexpr uint64_t kFilterBlockBytes = uint64_t(128) << 10;
// Helpers of one picture's filtering at most: the rows' reading and
// writing, not the cores, bound it past a few, and every thread started
// and ended interrupts the process's other threads.
constexpr size_t kMostFilterHelpers = 3;

// The rows of a picture filtered in order from a first row: the plain row
// above it is made first (zeros above the top row).
class PngRowFilter
{
public:
    PngRowFilter(const PngRows& rows, size_t count, size_t pixel, uint32_t first)
        : m_rows(rows), m_count(count), m_pixel(pixel), m_adaptive(rows.colourType != 3 && rows.bitDepth == 8),
          m_above(count, 0), m_current(count)
    {
        for (auto& filtered : m_filtered)
            filtered.resize(count);
        if (first > 0)
            PngRowAt(rows, first - 1, count, m_above.data());
    }

    // Row y (the first, then each after the last) filtered: its bytes, which
    // stay as they are until the next call, and the filter's kind.
    const uint8_t* Next(uint32_t y, uint8_t& kind)
    {
        PngRowAt(m_rows, y, m_count, m_current.data());
        kind = 0;
        const uint8_t* chosen = m_current.data();
        if (m_adaptive)
            chosen = Choose(kind);
        // This row is the next one's above (the buffers change owners, not places).
        m_above.swap(m_current);
        return chosen;
    }

private:
    // The filtered form of m_current whose bytes sum smallest, none first.
    const uint8_t* Choose(uint8_t& kind)
    {
        const uint8_t* chosen = m_current.data();
        uint64_t best = FilteredSum(m_current.data(), m_count);
        for (uint8_t filter = 1; filter <= 4 && best > 0; ++filter) {
            uint8_t* out = m_filtered[filter - 1].data();
            uint64_t sum = 0;
            switch (filter) {
            case 1: sum = FilterSub(m_current.data(), m_count, m_pixel, out); break;
            case 2: sum = FilterUp(m_current.data(), m_above.data(), m_count, out); break;
            case 3: sum = FilterAverage(m_current.data(), m_above.data(), m_count, m_pixel, out); break;
            default: sum = FilterPaeth(m_current.data(), m_above.data(), m_count, m_pixel, out); break;
            }
            if (sum < best) {
                best = sum;
                kind = filter;
                chosen = out;
            }
        }
        return chosen;
    }

    const PngRows& m_rows;
    size_t m_count, m_pixel;
    bool m_adaptive;
    // The plain rows (the one above and this one) and the four filtered forms.
    std::vector<uint8_t> m_above, m_current;
    std::vector<uint8_t> m_filtered[4];
};

// Rows [first, end) filtered into `out`, a kind byte before each row; false
// when memory runs out.
bool FilterRowBlock(const PngRows& rows, size_t count, size_t pixel, uint32_t first, uint32_t end, uint8_t* out)
{
    try {
        PngRowFilter filter(rows, count, pixel, first);
        for (uint32_t y = first; y < end; ++y, out += count + 1) {
            uint8_t kind = 0;
            const uint8_t* filtered = filter.Next(y, kind);
            out[0] = kind;
            std::memcpy(out + 1, filtered, count);
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Threads filtering or coding pictures now, over every picture of the
// process: a picture takes helpers only while cores are left, so that
// pictures coded side by side by a pool do not each start more.
std::atomic<size_t> g_pictureThreads{0};

// Takes up to `wanted` helpers beside the caller (already counted); answers
// how many it got.
size_t TakeHelpers(size_t wanted)
{
    static const size_t cores = CPictureCoders::DefaultThreads();
    size_t busy = g_pictureThreads.load(std::memory_order_relaxed);
    for (;;) {
        const size_t granted = busy >= cores ? 0 : std::min(wanted, cores - busy);
        if (granted == 0)
            return 0;
        if (g_pictureThreads.compare_exchange_weak(busy, busy + granted, std::memory_order_relaxed))
            return granted;
    }
}

// The blocks of one picture's rows, taken in turn by its caller and the
// helpers it asked for. A helper that starts once the caller has closed the
// picture touches nothing of it; the caller waits only for helpers that
// have started on it. Held by the helpers' tasks, so that one late to start
// finds it still there.
struct PictureBlocks {
    const PngRows* rows = nullptr;
    size_t count = 0, pixel = 0;
    uint8_t* out = nullptr;
    uint64_t rowsPerBlock = 0;
    size_t blocks = 0;
    std::atomic<size_t> next{0};
    std::atomic<bool> filtered{true};
    std::mutex mutex;
    std::condition_variable over;
    size_t working = 0;  // helpers filtering now
    bool closed = false;  // the caller is done: no helper starts on it

    void FilterBlocks()
    {
        for (size_t block; (block = next.fetch_add(1, std::memory_order_relaxed)) < blocks;) {
            const uint32_t first = uint32_t(std::min<uint64_t>(block * rowsPerBlock, rows->height));
            const uint32_t end = uint32_t(std::min<uint64_t>(first + rowsPerBlock, rows->height));
            if (!FilterRowBlock(*rows, count, pixel, first, end, out + uint64_t(first) * (count + 1)))
                filtered.store(false, std::memory_order_relaxed);
        }
    }

    void Help()
    {
        {
            std::lock_guard lock(mutex);
            if (closed)
                return;
            ++working;
        }
        FilterBlocks();
        std::lock_guard lock(mutex);
        if (--working == 0 && closed)
            over.notify_all();
    }

    // Called by the caller once its own share is done.
    void Close()
    {
        std::unique_lock lock(mutex);
        closed = true;
        over.wait(lock, [this] { return working == 0; });
    }
};

// The whole picture filtered into `out`: in blocks of rows taken in turn by
// the caller and its helpers (the process's kept filter threads) while
// cores are free, else by the caller alone. A block no helper has taken yet
// is the caller's, so a helper slow to start holds nothing up. The bytes
// are the same however many help.
bool FilterPicture(const PngRows& rows, size_t count, size_t pixel, uint8_t* out)
{
    const uint64_t total = uint64_t(count + 1) * rows.height;
    const size_t blocks = size_t(std::clamp<uint64_t>(total / kFilterBlockBytes, 1, rows.height));
    g_pictureThreads.fetch_add(1, std::memory_order_relaxed);
    if (blocks == 1) {
        const bool filtered = FilterRowBlock(rows, count, pixel, 0, rows.height, out);
        g_pictureThreads.fetch_sub(1, std::memory_order_relaxed);
        return filtered;
    }
    const size_t helpers = TakeHelpers(std::min(blocks - 1, kMostFilterHelpers));
    std::shared_ptr<PictureBlocks> picture;
    try {
        picture = std::make_shared<PictureBlocks>();
    } catch (const std::bad_alloc&) {
        // No room to share the picture: the caller filters it alone.
        g_pictureThreads.fetch_sub(helpers, std::memory_order_relaxed);
        const bool filtered = FilterRowBlock(rows, count, pixel, 0, rows.height, out);
        g_pictureThreads.fetch_sub(1, std::memory_order_relaxed);
        return filtered;
    }
    picture->rows = &rows;
    picture->count = count;
    picture->pixel = pixel;
    picture->out = out;
    picture->rowsPerBlock = (uint64_t(rows.height) + blocks - 1) / blocks;
    picture->blocks = blocks;
    {
        // However the caller leaves, no helper works on the picture after it.
        struct Closing {
            PictureBlocks& picture;
            ~Closing() { picture.Close(); }
        } closing{*picture};
        CKeptThreads& pool = FilterHelpers();
        try {
            for (size_t k = 0; k < helpers; ++k)
                if (!pool.Run([picture] { picture->Help(); }))
                    break;
        } catch (const std::bad_alloc&) {
            // Fewer helpers: the caller takes what they leave.
        }
        picture->FilterBlocks();
    }
    g_pictureThreads.fetch_sub(1 + helpers, std::memory_order_relaxed);
    return picture->filtered.load();
}

bool WritePngRows(const PngRows& rows, int level, std::vector<uint8_t>& out)
{
    const size_t channels = PngChannels(rows.colourType);
    if (channels == 0 || !PngValidDepth(rows.colourType, rows.bitDepth) || rows.width == 0 || rows.height == 0 ||
        rows.width > 0x7fffffffu || rows.height > 0x7fffffffu || (rows.top == nullptr && !rows.source) || level < 0 ||
        level > 12)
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
    const DeflateCalls* library = nullptr;
    if (level > 3 && (rowBytes + 1) * rows.height <= kGatheredBytes && !(library = DeflateLibrary()))
        return false;
    PngPacker packer(library, level);
    if (!packer.Ready())
        return false;
    packer.Reserve((rowBytes + 1) * rows.height);

    const size_t count = size_t(rowBytes);
    const size_t pixel = std::max<size_t>(1, channels * rows.bitDepth / 8);
    if (packer.Gathers()) {
        uint8_t* room = packer.Room((rowBytes + 1) * rows.height);
        if (!room)
            return false;
        const bool filtered = rows.inOrder && rows.top == nullptr
                                  ? FilterRowBlock(rows, count, pixel, 0, rows.height, room)
                                  : FilterPicture(rows, count, pixel, room);
        if (!filtered)
            return false;
    } else {
        // The filtered rows reach zlib some 64 KiB at a time, not a call for
        // each row and each kind byte (its stream does not depend on how
        // its input is cut).
        PngRowFilter filter(rows, count, pixel, 0);
        std::vector<uint8_t> batch;
        batch.reserve(std::max(kStreamedBatchBytes, count + 1));
        for (uint32_t y = 0; y < rows.height; ++y) {
            uint8_t kind = 0;
            const uint8_t* filtered = filter.Next(y, kind);
            if (batch.size() + count + 1 > batch.capacity()) {
                if (!packer.Add(batch.data(), batch.size()))
                    return false;
                batch.clear();
            }
            batch.push_back(kind);
            batch.insert(batch.end(), filtered, filtered + count);
        }
        if (!batch.empty() && !packer.Add(batch.data(), batch.size()))
            return false;
    }
    const uint8_t* packed = nullptr;
    size_t packedSize = 0;
    if (!packer.Finish(packed, packedSize))
        return false;

    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> png;
    png.reserve(packedSize + rows.palette.size() + 128 + packedSize / (1u << 20) * 12);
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
    for (size_t at = 0; at < packedSize; at += kChunk)
        PngChunk(png, "IDAT", packed + at, std::min(kChunk, packedSize - at));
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

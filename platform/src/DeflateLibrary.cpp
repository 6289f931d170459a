/*
 * Compresses whole buffers with libdeflate, which is opened at run time and called through a table
 * of function pointers. The table is built once, after the library has loaded, and is handed out
 * unless a process-wide switch refuses it. WholeDeflate::Code fetches the table, borrows a
 * compressor of the wanted level from a shared pool, codes into a buffer it keeps between calls,
 * and gives the compressor back. Without the table it returns false.
 */
#include "platform/DeflateLibrary.h"

#include <array>
#include <atomic>
#include <mutex>
#include <new>
#include <vector>

#include "platform/LazyLibrary.h"
#include "platform/NeverDestroyed.h"

namespace platform {

namespace {

// The values index kNames in MappedLibrary, so both lists must keep the same order: kAdler32 is 6,
// and kNames[6] is libdeflate_adler32. A mismatch would still compile, since the pointers are
// cast.
enum DeflateCall : size_t {
    kAllocCompressor,
    kFreeCompressor,
    kZlibCompress,
    kZlibCompressBound,
    kDeflateCompress,
    kDeflateCompressBound,
    kAdler32,
    kAllocDecompressor,
    kFreeDecompressor,
    kZlibDecompressEx,
};

std::atomic<bool> g_deflateRefused{false};

DeflateCalls MappedCalls(const LazyLibrary& library)
{
    const auto call = [&library](DeflateCall index) { return library.Function(index); };
    DeflateCalls calls{};
    calls.allocCompressor = reinterpret_cast<decltype(calls.allocCompressor)>(call(kAllocCompressor));
    calls.freeCompressor = reinterpret_cast<decltype(calls.freeCompressor)>(call(kFreeCompressor));
    calls.zlibCompress = reinterpret_cast<decltype(calls.zlibCompress)>(call(kZlibCompress));
    calls.zlibCompressBound = reinterpret_cast<decltype(calls.zlibCompressBound)>(call(kZlibCompressBound));
    calls.deflateCompress = reinterpret_cast<decltype(calls.deflateCompress)>(call(kDeflateCompress));
    calls.deflateCompressBound = reinterpret_cast<decltype(calls.deflateCompressBound)>(call(kDeflateCompressBound));
    calls.adler32 = reinterpret_cast<decltype(calls.adler32)>(call(kAdler32));
    calls.allocDecompressor = reinterpret_cast<decltype(calls.allocDecompressor)>(call(kAllocDecompressor));
    calls.freeDecompressor = reinterpret_cast<decltype(calls.freeDecompressor)>(call(kFreeDecompressor));
    calls.zlibDecompressEx = reinterpret_cast<decltype(calls.zlibDecompressEx)>(call(kZlibDecompressEx));
    return calls;
}

const DeflateCalls* MappedLibrary()
{
    static const char* const kNames[] = {"libdeflate_alloc_compressor",   "libdeflate_free_compressor",
                                         "libdeflate_zlib_compress",      "libdeflate_zlib_compress_bound",
                                         "libdeflate_deflate_compress",   "libdeflate_deflate_compress_bound",
                                         "libdeflate_adler32",            "libdeflate_alloc_decompressor",
                                         "libdeflate_free_decompressor",  "libdeflate_zlib_decompress_ex",
                                         nullptr};
    // Never destroyed: a picture or a part may still be coded by an exit handler.
    static NeverDestroyed<LazyLibrary> library("libdeflate.so.0", kNames);
    // A failed load is not tried again, so later calls return null here too.
    if (!library.Get().Load())
        return nullptr;
    // Built only after a successful load, because Function gives null until then.
    static const DeflateCalls calls = MappedCalls(library.Get());
    return &calls;
}

constexpr int kMaxLevel = 12;

// Compressors set up and free, by level, for any thread's next buffer: one
// is some 650 KB at the middle levels (zlib's state is some 260 KB), and a
// compressor kept by each thread that codes made a slide set's peak 10 MB
// larger. A process holds as many as it coded buffers at once; they stay
// for the process's life.
struct CompressorPool {
    std::mutex lock;
    // Thirteen lists, so levels 0 to 12 index them directly.
    std::array<std::vector<libdeflate_compressor*>, kMaxLevel + 1> freeByLevel;
};

CompressorPool& Pool()
{
    static NeverDestroyed<CompressorPool> pool;
    return pool.Get();
}

libdeflate_compressor* TakeCompressor(const DeflateCalls& calls, int level)
{
    {
        CompressorPool& pool = Pool();
        std::lock_guard<std::mutex> hold(pool.lock);
        // The level is not checked here; Code has already turned away values outside 0 to 12.
        std::vector<libdeflate_compressor*>& free = pool.freeByLevel[size_t(level)];
        if (!free.empty()) {
            libdeflate_compressor* compressor = free.back();
            free.pop_back();
            return compressor;
        }
    }
    // The lock is released by now, so setting up a compressor does not hold up other threads.
    return calls.allocCompressor(level);
}

void GiveBackCompressor(const DeflateCalls& calls, int level, libdeflate_compressor* compressor)
{
    CompressorPool& pool = Pool();
    try {
        std::lock_guard<std::mutex> hold(pool.lock);
        pool.freeByLevel[size_t(level)].push_back(compressor);
    } catch (const std::bad_alloc&) {
        // The list could not grow, so the compressor is freed instead of leaking.
        calls.freeCompressor(compressor);
    }
}

}  // namespace

const DeflateCalls* DeflateLibrary()
{
    // Tested before the load, so a refused call does not open the library, and lifting the refusal
    // makes it available again.
    if (g_deflateRefused.load(std::memory_order_relaxed))
        return nullptr;
    return MappedLibrary();
}

void RefuseDeflateLibrary(bool refused)
{
    g_deflateRefused.store(refused, std::memory_order_relaxed);
}

WholeDeflate::~WholeDeflate() = default;

void WholeDeflate::Clear()
{
    m_out.reset();
    // The room must drop to zero with the buffer, or the next Code could skip its allocation and
    // find no buffer.
    m_room = m_size = 0;
}

bool WholeDeflate::Code(const void* bytes, size_t size, int level, bool raw)
{
    // Reset first, so that a failed call does not leave the size of an earlier result.
    m_size = 0;
    const DeflateCalls* calls = DeflateLibrary();
    if (!calls || level < 0 || level > kMaxLevel)
        return false;
    libdeflate_compressor* compressor = TakeCompressor(*calls, level);
    if (!compressor)
        return false;
    const size_t bound = raw ? calls->deflateCompressBound(compressor, size) : calls->zlibCompressBound(compressor, size);
    bool coded = false;
    // With room for 1000 bytes, a bound of 800 reuses the buffer and one of 1200 replaces it. If
    // the allocation fails, the old buffer is gone and the room is 0.
    if (m_room < bound) {
        m_out.reset(new (std::nothrow) uint8_t[bound]);
        m_room = m_out ? bound : 0;
    }
    if (m_out) {
        m_size = raw ? calls->deflateCompress(compressor, bytes, size, m_out.get(), m_room)
                     : calls->zlibCompress(compressor, bytes, size, m_out.get(), m_room);
        coded = m_size > 0;
    }
    // Reached when the buffer could not be allocated as well, so the compressor returns to the
    // pool either way.
    GiveBackCompressor(*calls, level, compressor);
    return coded;
}

}  // namespace platform

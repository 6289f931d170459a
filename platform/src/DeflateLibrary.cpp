#include "platform/DeflateLibrary.h"

#include <array>
#include <atomic>
#include <new>

#include "platform/LazyLibrary.h"
#include "platform/NeverDestroyed.h"

namespace platform {

namespace {

enum DeflateCall : size_t {
    kAllocCompressor,
    kFreeCompressor,
    kZlibCompress,
    kZlibCompressBound,
    kDeflateCompress,
    kDeflateCompressBound,
    kAdler32,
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
    return calls;
}

const DeflateCalls* MappedLibrary()
{
    static const char* const kNames[] = {"libdeflate_alloc_compressor",   "libdeflate_free_compressor",
                                         "libdeflate_zlib_compress",      "libdeflate_zlib_compress_bound",
                                         "libdeflate_deflate_compress",   "libdeflate_deflate_compress_bound",
                                         "libdeflate_adler32",            nullptr};
    // Never destroyed: a picture or a part may still be coded by an exit handler.
    static NeverDestroyed<LazyLibrary> library("libdeflate.so.0", kNames);
    if (!library.Get().Load())
        return nullptr;
    static const DeflateCalls calls = MappedCalls(library.Get());
    return &calls;
}

constexpr int kMaxLevel = 12;

// The compressors a thread set up, one per level, freed when it ends.
struct SpareCompressors {
    std::array<libdeflate_compressor*, kMaxLevel + 1> byLevel{};
    bool ended = false;  // the thread is ending: compressors are freed at once
    ~SpareCompressors()
    {
        // A compressor kept means the library is mapped: no load at the thread's end.
        for (libdeflate_compressor*& compressor : byLevel) {
            if (compressor)
                MappedLibrary()->freeCompressor(compressor);
            compressor = nullptr;
        }
        ended = true;
    }
};

thread_local SpareCompressors t_spareCompressors;

}  // namespace

const DeflateCalls* DeflateLibrary()
{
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
    m_room = m_size = 0;
}

bool WholeDeflate::Code(const void* bytes, size_t size, int level, bool raw)
{
    m_size = 0;
    const DeflateCalls* calls = DeflateLibrary();
    if (!calls || level < 0 || level > kMaxLevel)
        return false;
    SpareCompressors& spare = t_spareCompressors;
    libdeflate_compressor* compressor = spare.ended ? nullptr : spare.byLevel[size_t(level)];
    if (!compressor) {
        compressor = calls->allocCompressor(level);
        if (!compressor)
            return false;
        if (!spare.ended)
            spare.byLevel[size_t(level)] = compressor;
    }
    const size_t bound = raw ? calls->deflateCompressBound(compressor, size) : calls->zlibCompressBound(compressor, size);
    bool coded = false;
    if (m_room < bound) {
        m_out.reset(new (std::nothrow) uint8_t[bound]);
        m_room = m_out ? bound : 0;
    }
    if (m_out) {
        m_size = raw ? calls->deflateCompress(compressor, bytes, size, m_out.get(), m_room)
                     : calls->zlibCompress(compressor, bytes, size, m_out.get(), m_room);
        coded = m_size > 0;
    }
    if (spare.ended)
        calls->freeCompressor(compressor);
    return coded;
}

}  // namespace platform

#pragma once
// libdeflate, the coder of whole buffers (two to four times zlib's speed at
// a level, the same or smaller output), mapped on its first use through one
// platform::LazyLibrary for the whole process: the PNG writer, the binary XML
// streams and the package's deflated items all reach it here. Where it cannot
// be mapped, the callers code with zlib as before.
#include <libdeflate.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

struct DeflateCalls {
    decltype(&libdeflate_alloc_compressor) allocCompressor;
    decltype(&libdeflate_free_compressor) freeCompressor;
    decltype(&libdeflate_zlib_compress) zlibCompress;
    decltype(&libdeflate_zlib_compress_bound) zlibCompressBound;
    decltype(&libdeflate_deflate_compress) deflateCompress;
    decltype(&libdeflate_deflate_compress_bound) deflateCompressBound;
    decltype(&libdeflate_adler32) adler32;
    decltype(&libdeflate_alloc_decompressor) allocDecompressor;
    decltype(&libdeflate_free_decompressor) freeDecompressor;
    decltype(&libdeflate_zlib_decompress_ex) zlibDecompressEx;
};

// The library's functions, mapped on the first call; null when it cannot be
// mapped (or is refused, below).
const DeflateCalls* DeflateLibrary();

// Makes DeflateLibrary() answer null (true) as when the library is missing,
// or answer again as it would (false): tests reach the zlib paths this way.
void RefuseDeflateLibrary(bool refused);

// One buffer deflated at once by libdeflate, in zlib's format (header, the
// data, Adler-32) or raw. A compressor (setting one up allocates some 650 KB)
// goes back to the process's pool after each buffer for the next one of its
// level, on any thread; the coder keeps its output until the next Code.
class WholeDeflate {
public:
    WholeDeflate() = default;
    ~WholeDeflate();
    WholeDeflate(const WholeDeflate&) = delete;
    WholeDeflate& operator=(const WholeDeflate&) = delete;

    // Codes `size` bytes at `level` (0-12, libdeflate's levels; 1-9 are
    // zlib's); false when the library is not mapped, the level is out of
    // range or memory runs out (the caller then codes with zlib).
    bool Code(const void* bytes, size_t size, int level, bool raw);
    const uint8_t* Data() const { return m_out.get(); }
    size_t Size() const { return m_size; }
    // Frees the output.
    void Clear();

private:
    std::unique_ptr<uint8_t[]> m_out;
    size_t m_room = 0;
    size_t m_size = 0;
};

}  // namespace platform

// JBIG2 decoding with jbig2dec (embedded streams, with JBIG2Globals); the
// page is written with 0 for black, as PDF reads the filter's output. All
// allocations of the library count against one bound.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ImageDecoders.h"

// After the C++ headers: it names a macro that the standard library uses.
#include <jbig2.h>

namespace {

// What one decode may allocate inside the library.
constexpr size_t kJbig2MemoryLimit = size_t{1} << 28;

// The running total never passes kJbig2MemoryLimit, so the subtraction in Jbig2Alloc cannot wrap.
// DecodeAll keeps one on its stack, and it has to outlive every context made with it.
struct CountingAllocator {
    Jbig2Allocator base;  // first: the library passes a pointer to it
    size_t used;
};

// Stores the size in front of each block, where Jbig2Free and Jbig2Realloc read it back. The
// header is sizeof(max_align_t) wide so that the returned pointer keeps malloc's alignment; it is
// not counted in used.
void* Jbig2Alloc(Jbig2Allocator* a, size_t size)
{
    auto* self = reinterpret_cast<CountingAllocator*>(a);
    if (size > kJbig2MemoryLimit - self->used)
        return nullptr;
    auto* block = static_cast<size_t*>(std::malloc(size + sizeof(max_align_t)));
    if (!block)
        return nullptr;
    *block = size;
    self->used += size;
    return reinterpret_cast<uint8_t*>(block) + sizeof(max_align_t);
}

void Jbig2Free(Jbig2Allocator* a, void* p)
{
    if (!p)
        return;
    auto* self = reinterpret_cast<CountingAllocator*>(a);
    auto* block = reinterpret_cast<size_t*>(static_cast<uint8_t*>(p) - sizeof(max_align_t));
    self->used -= *block;
    std::free(block);
}

// Allocates the new block before freeing the old one, so both count against the limit for a
// moment: growing 150 MiB to 160 MiB is refused under the 256 MiB bound. On failure the old block
// stays valid, as with realloc.
void* Jbig2Realloc(Jbig2Allocator* a, void* p, size_t size)
{
    if (!p)
        return Jbig2Alloc(a, size);
    auto* block = reinterpret_cast<size_t*>(static_cast<uint8_t*>(p) - sizeof(max_align_t));
    const size_t old = *block;
    void* fresh = Jbig2Alloc(a, size);
    if (!fresh)
        return nullptr;
    std::memcpy(fresh, p, old < size ? old : size);
    Jbig2Free(a, p);
    return fresh;
}

void Jbig2Quiet(void*, const char*, Jbig2Severity, uint32_t) {}

}  // namespace

// The record is an int64_t length followed directly by that many bytes of globals, which are
// copied. Null means no globals, and those of an earlier call are dropped first.
bool CJbig2Decoder::TakeParams(const void* params)
{
    m_globals.clear();
    if (params) {
        int64_t length = 0;
        std::memcpy(&length, params, sizeof(length));
        if (length < 0 || length > kMaxInput)
            return false;
        const auto* bytes = static_cast<const uint8_t*>(params) + sizeof(length);
        m_globals.assign(bytes, bytes + length);
    }
    return true;
}

bool CJbig2Decoder::DecodeAll(const std::vector<uint8_t>& input)
{
    CountingAllocator allocator{{Jbig2Alloc, Jbig2Free, Jbig2Realloc}, 0};
    Jbig2Allocator* a = &allocator.base;
    Jbig2GlobalCtx* globals = nullptr;
    if (!m_globals.empty()) {
        Jbig2Ctx* g = jbig2_ctx_new(a, JBIG2_OPTIONS_EMBEDDED, nullptr, Jbig2Quiet, nullptr);
        if (!g)
            return false;
        jbig2_data_in(g, m_globals.data(), m_globals.size());
        // The globals context takes over g, so g is not freed on its own.
        globals = jbig2_make_global_ctx(g);
    }
    Jbig2Ctx* ctx = jbig2_ctx_new(a, JBIG2_OPTIONS_EMBEDDED, globals, Jbig2Quiet, nullptr);
    bool ok = false;
    if (ctx) {
        jbig2_data_in(ctx, input.data(), input.size());
        // Embedded streams may lack an end-of-page segment; this closes the page so that
        // jbig2_page_out can return it.
        jbig2_complete_page(ctx);
        Jbig2Image* page = jbig2_page_out(ctx);
        if (page && page->data) {
            // Bytes that hold pixels: a width of 2561 gives 321. The library's stride may be
            // larger, so the copy steps by stride in the source and by row in the output.
            const size_t row = (static_cast<size_t>(page->width) + 7) / 8;
            if (row > 0 && row <= page->stride &&
                static_cast<int64_t>(row) * page->height <= kMaxOutput) {
                m_output.resize(row * page->height);
                for (uint32_t y = 0; y < page->height; ++y) {
                    const uint8_t* from = page->data + static_cast<size_t>(y) * page->stride;
                    uint8_t* to = m_output.data() + row * y;
                    for (size_t x = 0; x < row; ++x)
                        to[x] = static_cast<uint8_t>(~from[x]);
                }
                ok = true;
            }
            jbig2_release_page(ctx, page);
        }
        jbig2_ctx_free(ctx);
    }
    // Released after ctx, which refers to the globals while it lives.
    if (globals)
        jbig2_global_ctx_free(globals);
    return ok;
}

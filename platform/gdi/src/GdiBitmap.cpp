#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

#include "platform/Gdi.h"

namespace {

constexpr int32_t kMaxGdiSide = 32767;

}  // namespace

GdiBitmapInfoHeader GdiDibHeader(int32_t width, int32_t height, uint16_t bitCount)
{
    GdiBitmapInfoHeader h{};
    h.size = 40;
    h.width = width;
    h.height = height;
    h.planes = 1;
    h.bitCount = bitCount;
    return h;
}

// Bits of 4 MiB and more (a page raster: 25 MB at 300 dpi) start on a 2 MiB
// boundary with huge pages asked for. A glyph's rows lie a raster row apart,
// so with small pages each row drawn or read is a page (and a TLB entry) of
// its own, and each is faulted in by itself the first time. Bits filled
// later (a DIB section's) are given huge pages when they are filled: a page
// printed without drawing on its raster never asks.
namespace {

constexpr size_t kHugePage = size_t(2) << 20;

// The whole huge pages of bits that lie on them, or 0.
size_t HugeBitsSize(size_t size)
{
    return size >= 2 * kHugePage ? (size + kHugePage - 1) & ~(kHugePage - 1) : 0;
}

}  // namespace

uint8_t* CGdiBitmap::AllocateBits(size_t size, bool zeroed)
{
    void* bits = nullptr;
    if (const size_t whole = HugeBitsSize(size)) {
        if (::posix_memalign(&bits, kHugePage, whole) != 0)
            return nullptr;
        if (zeroed) {
            ::madvise(bits, whole, MADV_HUGEPAGE);
            std::memset(bits, 0, size);
        }
    } else {
        bits = zeroed ? std::calloc(size, 1) : std::malloc(size);
    }
    return static_cast<uint8_t*>(bits);
}

void CGdiBitmap::FreeBits::operator()(uint8_t* bits) const noexcept
{
    std::free(bits);
}

std::unique_ptr<CGdiBitmap> CGdiBitmap::CreateDibSection(const GdiBitmapInfoHeader& header)
{
    return CreateDibSection(header, 0);
}

std::unique_ptr<CGdiBitmap> CGdiBitmap::CreateDibSection(const GdiBitmapInfoHeader& header, uint8_t fill)
{
    int32_t bits = header.bitCount;
    if (header.size != 40 || header.compression != 0 || (bits != 16 && bits != 24 && bits != 32))
        return nullptr;
    if (header.width <= 0 || header.width > kMaxGdiSide || header.height == 0 || header.height < -kMaxGdiSide ||
        header.height > kMaxGdiSide)
        return nullptr;
    std::unique_ptr<CGdiBitmap> b(new CGdiBitmap);
    b->width_ = header.width;
    b->height_ = std::abs(header.height);
    b->topDown_ = header.height < 0;
    b->bitCount_ = bits;
    b->rowBytes_ = ((bits * header.width + 31) / 32) * 4;
    b->dib_ = true;
    b->bits_.reset(AllocateBits(size_t(b->rowBytes_) * size_t(b->height_), false));
    b->untouched_ = true;
    b->fill_ = fill;
    return b->bits_ ? std::move(b) : nullptr;
}

void CGdiBitmap::FillBits() const
{
    untouched_ = false;
    const size_t size = size_t(rowBytes_) * size_t(height_);
    if (const size_t whole = HugeBitsSize(size))
        ::madvise(bits_.get(), whole, MADV_HUGEPAGE);
    std::memset(bits_.get(), fill_, size);
}

std::unique_ptr<CGdiBitmap> CGdiBitmap::CreateCompatible(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || width > kMaxGdiSide || height > kMaxGdiSide)
        return nullptr;
    std::unique_ptr<CGdiBitmap> b(new CGdiBitmap);
    b->width_ = width;
    b->height_ = height;
    b->rowBytes_ = width * 4;
    b->bits_.reset(AllocateBits(size_t(b->rowBytes_) * size_t(height), true));
    return b->bits_ ? std::move(b) : nullptr;
}

bool CGdiBitmap::GetDibSection(GdiDibSection& out) const
{
    if (!dib_)
        return false;
    out.width = width_;
    out.height = topDown_ ? -height_ : height_;
    out.bitCount = bitCount_;
    out.rowBytes = rowBytes_;
    if (untouched_)
        FillBits();
    // Every row may be reached through the bits.
    if (reached_)
        std::memset(reached_.get(), 1, size_t(height_));
    out.bits = bits_.get();
    return true;
}

void CGdiBitmap::NoteReachedRows()
{
    if (!reached_)
        reached_.reset(new (std::nothrow) uint8_t[size_t(height_)]);
    if (reached_)
        std::memset(reached_.get(), 0, size_t(height_));
}

uint32_t CGdiBitmap::GetRgb(int32_t x, int32_t y)
{
    const uint8_t* row = Row(y);
    if (bitCount_ == 16) {
        uint32_t w = row[x * 2] | uint32_t(row[x * 2 + 1]) << 8;
        uint32_t r = (w >> 10) & 31, g = (w >> 5) & 31, b = w & 31;
        return (r << 3) << 16 | (g << 3) << 8 | (b << 3);
    }
    const uint8_t* p = row + int64_t(x) * (bitCount_ / 8);
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

void CGdiBitmap::SetRgb(int32_t x, int32_t y, uint32_t rgb)
{
    uint8_t* row = Row(y);
    uint8_t r = uint8_t(rgb >> 16), g = uint8_t(rgb >> 8), b = uint8_t(rgb);
    if (bitCount_ == 16) {
        uint32_t w = uint32_t(r >> 3) << 10 | uint32_t(g >> 3) << 5 | uint32_t(b >> 3);
        row[x * 2] = uint8_t(w);
        row[x * 2 + 1] = uint8_t(w >> 8);
        return;
    }
    uint8_t* p = row + int64_t(x) * (bitCount_ / 8);
    p[0] = b;
    p[1] = g;
    p[2] = r;
    if (bitCount_ == 32)
        p[3] = 0xFF;
}

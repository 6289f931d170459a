// Page images into the raster device: the first byte picks the road.
// 0: a DIB (40-byte header, its palette, then bits) into CreateBitmapFromDib,
//    DrawDibMasked (masked by itself) and DrawDibAt as a stencil;
// 1: encoded image bytes into DrawDibTransformed, the second byte picking the matrix.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "HULRasterDevice.h"

namespace {

// Bytes the header's rows need, or -1 past the fuzzer's budget.
int64_t RowBytesNeeded(const GdiBitmapInfoHeader& h)
{
    // A negative height marks a top-down DIB. Widening before the negation keeps the lowest 32-bit
    // value from overflowing.
    int64_t height = h.height < 0 ? -int64_t(h.height) : h.height;
    // DIB rows are padded to 4 bytes: 10 pixels at 24 bits are 30 bytes and take 32.
    int64_t stride = ((int64_t(h.width) * h.bitCount + 31) / 32) * 4;
    // Stride and height are limited separately before they are multiplied, so the product stays
    // within 64 bits. A height of 0 passes and needs 0 bytes.
    if (h.width <= 0 || stride <= 0 || stride > (int64_t(1) << 22) || height > (int64_t(1) << 22) ||
        stride * height > (int64_t(1) << 22))
        return -1;
    return stride * height;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // This minimum lets both roads read their leading bytes and leaves at least one byte after the
    // header, so size - offset below cannot wrap.
    if (size < 2 + sizeof(GdiBitmapInfoHeader))
        return 0;
    std::unique_ptr<IHULRenderDevice> device(NewHULRenderDevice(1));
    std::vector<uint32_t> pixels(32 * 32, 0xFFFFFFFF);
    RenderTarget target;
    target.width = target.height = 32;
    target.pixelFormat = 2;
    target.dpi = 72;
    target.pixels = pixels.data();
    void* context = device->CreateContext(HUL_TARGET_BUFFER, &target, nullptr, nullptr);
    uint8_t ink[3] = {0, 0, 255};
    if (data[0] == 1) {
        std::vector<uint8_t> info(sizeof(GdiBitmapInfoHeader) + 8, 0);
        auto* h = reinterpret_cast<GdiBitmapInfoHeader*>(info.data());
        h->size = 40;
        h->sizeImage = static_cast<uint32_t>(size - 2);
        std::vector<uint8_t> encoded(data + 2, data + size);
        const CFloatMatrix matrices[] = {{8, 0, 0, 8, 1, 1}, {8, 0, 0, -8, 1, 20}, {5, 3, -3, 5, 10, 2}};
        // The remainder picks a matrix, with 3 meaning none, and the top bit independently selects
        // the stencil: 0x83 gives a null matrix and a stencil.
        const CFloatMatrix* matrix = data[1] % 4 == 3 ? nullptr : &matrices[data[1] % 4];
        device->DrawDibTransformed(context, matrix, reinterpret_cast<const HULBitmapInfo*>(info.data()),
                                   encoded.data(), ink, data[1] & 0x80 ? HUL_ROP_STENCIL : 0, false, nullptr, true);
    } else {
        GdiBitmapInfoHeader h;
        std::memcpy(&h, data + 1, sizeof h);
        // A colour count of 0 means the full palette at up to 8 bits, so 4 bits give 16 entries.
        uint32_t entries = h.colorsUsed ? h.colorsUsed : (h.bitCount <= 8 ? 1u << h.bitCount : 0);
        // The info buffer has room for 256 entries. The context is released before each early
        // return.
        if (entries > 256)
            return device->ReleaseContext(context), 0;
        size_t paletteBytes = size_t(entries) * 4;
        size_t offset = 1 + sizeof h;
        std::vector<uint8_t> info(sizeof h + 256 * 4 + 16, 0);  // room for any palette or masks
        std::memcpy(info.data(), &h, sizeof h);
        // A cut-off palette keeps zeros for its missing entries, and offset moves only over the
        // bytes present.
        size_t have = std::min(paletteBytes, size - offset);
        std::memcpy(info.data() + sizeof h, data + offset, have);
        offset += have;
        int64_t needed = RowBytesNeeded(h);
        if (needed < 0)
            return device->ReleaseContext(context), 0;
        // Rows missing from a short input read as zeros, so the buffer always covers what the
        // header claims.
        std::vector<uint8_t> bits(size_t(needed) + 4, 0);
        std::memcpy(bits.data(), data + offset, std::min(bits.size(), size - offset));
        auto* dib = reinterpret_cast<const HULBitmapInfo*>(info.data());
        // The bitmap goes out of scope with this block, before the context and the device that
        // made it.
        std::unique_ptr<IHULRenderBitmap> bitmap(device->CreateBitmapFromDib(dib, bits.data()));
        device->DrawDibMasked(context, 1, 1, dib, bits.data(), 2, 2, dib, bits.data(), 0, false, nullptr);
        device->DrawDibAt(context, -3, 4, dib, bits.data(), ink, HUL_ROP_STENCIL, false, nullptr);
    }
    device->ReleaseContext(context);
    return 0;
}

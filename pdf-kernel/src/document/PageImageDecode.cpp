// The page data's image pixels: an image or its mask turned bottom row
// first, palette images widened to 24 bits.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "content/Image.h"
#include "hul/Document.h"
#include "hul/PdfDib.h"

bool CDLPage::DecodeImage(CSLImage* image, bool mask, const PdfDibHeader** header, const uint8_t** bits)
{
    if (header == nullptr || bits == nullptr)
        return false;
    *header = nullptr;
    *bits = nullptr;
    if (image == nullptr || !image->Parse(2))
        return false;
    std::lock_guard guard(m_runLock);
    m_lentImage.reset();
    const CSLBitmap* flipped = nullptr;
    if (mask) {
        image->PrepareMask();
        image->FlipMask();
        flipped = &image->m_flippedMask;
    } else {
        image->FlipImage();
        flipped = &image->m_flippedImage;
    }
    if (flipped->header == nullptr || flipped->bits == nullptr)
        return false;
    return WidenAndKeep(flipped->header, flipped->bits, header, bits);
}

bool CDLPage::DecodeImage(const std::vector<uint8_t>& flippedHeader, const std::vector<uint8_t>& flippedBits,
                          const PdfDibHeader** header, const uint8_t** bits, std::shared_ptr<const void> owner)
{
    if (header == nullptr || bits == nullptr)
        return false;
    *header = nullptr;
    *bits = nullptr;
    if (flippedHeader.size() < sizeof(PdfDibHeader))
        return false;
    const auto* source = reinterpret_cast<const PdfDibHeader*>(flippedHeader.data());
    const int64_t stride = DibStride(source->width, source->bitCount);
    const int64_t rows = source->height < 0 ? -int64_t(source->height) : source->height;
    if (stride <= 0 || flippedHeader.size() < sizeof(PdfDibHeader) + 4 * size_t(DibPaletteCount(source)) ||
        flippedBits.size() < static_cast<uint64_t>(stride) * static_cast<uint64_t>(rows))
        return false;
    std::lock_guard guard(m_runLock);
    m_lentImage.reset();
    if (owner != nullptr && source->bitCount == 24 && source->colorsUsed == 0 && source->height > 0) {
        // Already what a decode gives: lent, held until the next decode.
        m_lentImage = std::move(owner);
        *header = source;
        *bits = flippedBits.data();
        return true;
    }
    return WidenAndKeep(source, flippedBits.data(), header, bits);
}

bool CDLPage::WidenAndKeep(const PdfDibHeader* source, const uint8_t* sourceBits, const PdfDibHeader** header,
                           const uint8_t** bits)
{
    // Palette images are widened straight into the kept copy, the others
    // copied as they are; every byte of the copy is written, so the buffer
    // a previous image left is reused without being cleared.
    const bool widen = source->bitCount != 1 && source->bitCount != 24;
    const int32_t bitCount = widen ? 24 : source->bitCount;
    const size_t headerBytes = sizeof(PdfDibHeader) + (bitCount == 1 ? 8 : 0);
    const int64_t stride = DibStride(source->width, bitCount);
    const int64_t height = source->height < 0 ? -int64_t(source->height) : source->height;
    if (stride <= 0 ||
        (widen && ((source->bitCount != 4 && source->bitCount != 8) || height == 0 || stride * height > kMaxDibBytes)))
        return false;
    try {
        m_decodedImage.resize(headerBytes + static_cast<size_t>(stride * height));
    } catch (const std::bad_alloc&) {
        return false;
    }
    uint8_t* rows = m_decodedImage.data() + headerBytes;
    auto* out = reinterpret_cast<PdfDibHeader*>(m_decodedImage.data());
    if (widen) {
        if (!DibExpandRowsToRGB(source, sourceBits, rows))
            return false;
        *out = PdfDibHeader{};
        out->width = source->width;
        out->height = static_cast<int32_t>(height);
        out->bitCount = 24;
        out->sizeImage = static_cast<uint32_t>(stride * height);
    } else {
        std::memcpy(out, source, sizeof(PdfDibHeader));
        if (bitCount == 1) {
            // Two entries kept whatever the source holds: a palette of one
            // entry has nothing behind it to copy, and an index past it
            // means its last entry, as an indexed colour space clamps it.
            uint8_t* palette = DibPalette(out);
            const int64_t entries = std::clamp<int64_t>(DibPaletteCount(source), 1, 2);
            std::memcpy(palette, DibPalette(source), 4 * static_cast<size_t>(entries));
            if (entries == 1)
                std::memcpy(palette + 4, palette, 4);
        }
        std::memcpy(rows, sourceBits, static_cast<size_t>(stride * height));
    }
    out->colorsUsed = bitCount == 1 ? 2 : 0;
    *header = out;
    *bits = rows;
    return true;
}

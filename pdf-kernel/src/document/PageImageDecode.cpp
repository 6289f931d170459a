// The page data's image pixels: an image or its mask turned bottom row
// first, palette images widened to 24 bits.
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
                          const PdfDibHeader** header, const uint8_t** bits)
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
    return WidenAndKeep(source, flippedBits.data(), header, bits);
}

bool CDLPage::WidenAndKeep(const PdfDibHeader* source, const uint8_t* sourceBits, const PdfDibHeader** header,
                           const uint8_t** bits)
{
    PdfDibHeader* wide = nullptr;
    uint8_t* wideBits = nullptr;
    if (source->bitCount != 1 && source->bitCount != 24) {
        if (!DibExpandToRGB(source, sourceBits, &wide, &wideBits))
            return false;
        source = wide;
        sourceBits = wideBits;
    }
    const size_t headerBytes = sizeof(PdfDibHeader) + (source->bitCount == 1 ? 8 : 0);
    const int64_t stride = DibStride(source->width, source->bitCount);
    const int64_t height = source->height < 0 ? -int64_t(source->height) : source->height;
    bool ok = stride > 0;
    if (ok) {
        try {
            m_decodedImage.assign(headerBytes + static_cast<size_t>(stride * height), 0);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (ok) {
        std::memcpy(m_decodedImage.data(), source, headerBytes);
        auto* out = reinterpret_cast<PdfDibHeader*>(m_decodedImage.data());
        out->colorsUsed = source->bitCount == 1 ? 2 : 0;
        std::memcpy(m_decodedImage.data() + headerBytes, sourceBits, static_cast<size_t>(stride * height));
        *header = out;
        *bits = m_decodedImage.data() + headerBytes;
    }
    std::free(wide);
    std::free(wideBits);
    return ok;
}

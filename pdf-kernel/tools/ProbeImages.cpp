// pdfprobe images: the images each page draws, through the page's image
// enumerator;
// pdfprobe image FILE P N OUT [--mask]: the N-th image of page P (from 1)
// decoded at its own size, written as a PPM (or its mask as a PGM).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "KeepingSink.h"
#include "content/ContentStream.h"
#include "content/GraphicsState.h"
#include "content/Image.h"
#include "hul/Document.h"
#include "hul/PdfDib.h"
#include "render/PageImageEnum.h"

namespace {

// The number-th image (from 1) the page's drawing run emits, kept by the
// sink; null when there is none.
CSLImage* PageImage(CDLDoc* doc, int32_t pageNumber, int32_t number, CKeepingSink& sink)
{
    // The caller owns the sink and must keep it as long as it uses the returned image.
    if (pageNumber < 1 || pageNumber > doc->GetPageCount())
        return nullptr;
    doc->GetPageAt(pageNumber - 1)->RunContent(0, &sink, nullptr);
    int32_t index = 0;
    for (const CSLDisplayItem& item : sink.items)
        if (item.object->GetKind() == GRAPHIC_IMAGE && ++index == number)
            return static_cast<CSLImage*>(item.object);
    return nullptr;
}

// A kind outside 0 to 4 gives "?" instead of reading past the table.
const char* MaskName(int32_t kind)
{
    static const char* const kNames[] = {"none", "stencil", "soft", "colour-key", "explicit"};
    return kind >= 0 && kind <= 4 ? kNames[kind] : "?";
}

// The RGB (or gray) value of pixel x of a stored row.
void PixelRGB(const PdfDibHeader* header, const uint8_t* row, int32_t x, uint8_t rgb[3])
{
    const int32_t bits = header->bitCount;
    // 24-bit pixels carry their colour directly, stored blue first, and need no palette.
    if (bits == 24) {
        rgb[0] = row[3 * x + 2];
        rgb[1] = row[3 * x + 1];
        rgb[2] = row[3 * x];
        return;
    }
    // Smaller depths are packed with the leftmost pixel in the highest bits. At 4 bits, pixel 3
    // starts at bit 12: byte 1, shift 8 - 4 - 4 = 0, so the low half. At 1 bit, pixel 10 is in
    // byte 1 with shift 5. This holds for 1, 2, 4 and 8 bits, where no pixel crosses a byte.
    const int64_t bit = int64_t(x) * bits;
    const uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
    // An index beyond the palette stays black, which avoids reading past its end.
    rgb[0] = rgb[1] = rgb[2] = 0;
    if (index < DibPaletteCount(header)) {
        const uint8_t* entry = DibPalette(header) + 4 * index;
        rgb[0] = entry[2];
        rgb[1] = entry[1];
        rgb[2] = entry[0];
    }
}

// Writes a bitmap as a binary PPM, or as a PGM when gray is set. Returns 1 if the file cannot be
// opened or closed properly, otherwise 0.
int WritePnm(const char* path, const PdfDibHeader* header, const uint8_t* bits, bool gray)
{
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr)
        return 1;
    // The height may be negative in a DIB header, while the file needs a plain count. The sign has
    // no effect on the row order, as the rows are taken as they lie in memory.
    const int32_t width = header->width, height = std::abs(header->height);
    // Rows are padded to whole 32-bit units: 5 pixels of 24 bits take 120 bits, so (120 + 31) / 32
    // * 4 = 16 bytes, not 15.
    const int64_t stride = (int64_t(header->bitCount) * width + 31) / 32 * 4;
    std::fprintf(out, "%s\n%d %d\n255\n", gray ? "P5" : "P6", width, height);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = bits + int64_t(y) * stride;  // first row of the image first
        for (int32_t x = 0; x < width; ++x) {
            uint8_t rgb[3];
            PixelRGB(header, row, x, rgb);
            // For gray output the first component stands for the pixel, so the palette is expected
            // to hold gray entries.
            std::fwrite(rgb, 1, gray ? 1 : 3, out);
        }
    }
    return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

// Prints one line for each image the page's enumerator yields, numbered from 1 anew on each page.
int ShowImages(CDLDoc* doc)
{
    for (int32_t page = 0; page < doc->GetPageCount(); ++page) {
        std::unique_ptr<CDLPageImageEnum> images(doc->GetPageAt(page)->NewImageEnum());
        int32_t index = 0;
        for (bool more = images->First(); more; more = images->Next()) {
            PdfImageRecord record;
            // A record that cannot be read is passed over without using up a number, because index
            // is raised only when a line is printed.
            if (!images->GetCurrent(&record))
                continue;
            auto* image = static_cast<CSLImage*>(record.data);
            const double* m = record.transform;
            // The object number is shown as -1 when the image's handle is not a reference, and an
            // image without a soft mask shows smask 0x0.
            const CHULObjectHandle& reference = image->GetReference();
            const CSLImage* soft = image->GetSoftMask();
            std::printf("page %d image %d width %d height %d bits %d mask %s stencil %d encoded %d object %d "
                        "smask %dx%d ctm %.4f %.4f %.4f %.4f %.4f %.4f box %.2f %.2f %.2f %.2f\n",
                        page + 1, ++index, image->GetWidth(), image->GetHeight(), image->GetBitsPerPixel(),
                        MaskName(image->GetMaskKind()), image->IsStencil() ? 1 : 0, image->m_encodedData ? 1 : 0,
                        reference.GetType() == PDFOBJ_REFERENCE ? reference.GetRefObjNum() : -1,
                        soft ? soft->GetWidth() : 0, soft ? soft->GetHeight() : 0, m[0], m[1], m[2], m[3], m[4],
                        m[5], record.box[0], record.box[1], record.box[2], record.box[3]);
        }
    }
    return 0;
}

// Returns 2 when the page or the image does not exist, 1 when there are no pixels to write or the
// file fails, and 0 on success. The sink is local so that the image stays available until the file
// is written.
int WriteImage(CDLDoc* doc, int32_t pageNumber, int32_t number, const char* outPath, bool mask)
{
    CKeepingSink sink;
    CSLImage* image = PageImage(doc, pageNumber, number, sink);
    if (image == nullptr)
        return 2;
    if (mask) {
        // The mask fields are read only after PrepareMask has run; if either is still null, there
        // is no mask to write.
        image->PrepareMask();
        if (image->m_pMaskHeader == nullptr || image->m_pMaskBits == nullptr)
            return 1;
        return WritePnm(outPath, image->m_pMaskHeader, image->m_pMaskBits, true);
    }
    // The colour map step is asked for the source's own width and height, so the size is not
    // changed. It comes before the pixel fields are read below.
    if (image->m_pSourceHeader != nullptr)
        image->DoColorMap(image->m_pSourceHeader->width, image->m_pSourceHeader->height);
    // An image still in encoded form is decoded first and its pixels are taken from m_decoded;
    // otherwise they come from m_pBmpInfo and m_pData.
    if (image->m_encodedData) {
        if (!image->DecodeToBitmap())
            return 1;
        return WritePnm(outPath, image->m_decoded.header, image->m_decoded.bits, false);
    }
    if (image->m_pBmpInfo == nullptr || image->m_pData == nullptr)
        return 1;
    return WritePnm(outPath, image->m_pBmpInfo, image->m_pData, false);
}

// Writes the image's encoded bytes as they are, without decoding them, so the file has the format
// of the stream. Returns 2 when there is no such image, and 1 when the encoded data was not kept
// or the file cannot be opened or closed properly.
int WriteEncodedImage(CDLDoc* doc, int32_t pageNumber, int32_t number, const char* outPath)
{
    CKeepingSink sink;
    const CSLImage* image = PageImage(doc, pageNumber, number, sink);
    if (image == nullptr)
        return 2;
    if (!image->m_keepEncoded || image->m_pOriginalData == nullptr)
        return 1;
    FILE* out = std::fopen(outPath, "wb");
    if (out == nullptr)
        return 1;
    std::fwrite(image->m_pOriginalData, 1, static_cast<size_t>(image->m_sourceSize), out);
    return std::fclose(out) == 0 ? 0 : 1;
}

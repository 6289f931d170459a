// Decoded PDF image pixels (1, 2, 4 or 8 bits with a palette, or 24-bit BGR
// rows, bottom row first, each padded to 4 bytes) turned into a PNG with an
// alpha channel from the image's mask.
#include "engines/pdf/PdfImagePixels.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <optional>

#include "engines/RasterBitmap.h"
#include "hul/HULDataObjs.h"
#include "hul/HULKernel.h"
#include "hul/PdfDib.h"
#include "platform/PngWriter.h"

namespace {

// The image library's resolution for a bitmap it allocates: 72 dots per inch.
constexpr uint32_t kPdfPictureDotsPerMetre = 2835;

// Adding 31 before the division rounds the row up to whole 32-bit words: 5 pixels of 24 bits are
// 120 bits, (120 + 31) / 32 = 4 words, so 16 bytes. The 64-bit width keeps the product from
// overflowing for the widest header.
int64_t PdfRowStride(int64_t width, int32_t bits)
{
    return ((width * bits + 31) / 32) * 4;
}

bool PdfPaletteBits(int32_t bits)
{
    return bits == 1 || bits == 2 || bits == 4 || bits == 8;
}

// Colour-table entries of a palette header: its used-colour count, else 2^bits.
int64_t PdfPaletteEntries(const PdfDibHeader& header)
{
    // A zero count stands for the full table of the depth: 4 bits give 1 << 4 = 16 entries.
    return header.colorsUsed != 0 ? int64_t(header.colorsUsed) : int64_t(1) << header.bitCount;
}

// The gate the bitmap functions here pass before they build a PdfDibRows, which checks nothing
// itself. It looks at the header's fields and for null pointers only; that the memory behind bits
// holds all the rows is up to the caller.
bool PdfUsableDib(const PdfDibHeader* header, const uint8_t* bits, int64_t maxPixels)
{
    if (!header || !bits || (!PdfPaletteBits(header->bitCount) && header->bitCount != 24) || header->width <= 0 ||
        header->height == 0 || header->height == INT32_MIN)
        return false;
    // At most 256 entries, since an index has at most 8 bits and PdfDibRows keeps a table of 256;
    // at least one, since it clamps indexes to entries - 1.
    if (PdfPaletteBits(header->bitCount) && (header->colorsUsed > 256u || PdfPaletteEntries(*header) < 1))
        return false;
    // A negative height means the top row comes first. It is widened before it is negated, and the
    // product of two positive 32-bit sizes fits 64 bits, so the comparison with maxPixels can't
    // overflow.
    const int64_t height = header->height < 0 ? -int64_t(header->height) : header->height;
    return int64_t(header->width) * height <= maxPixels;
}

// The pixels of a usable bitmap as red, green, blue, read row by row: the
// row found once, the palette's colours in a table (an index past the
// palette takes its last entry).
class PdfDibRows
{
public:
    // The header must have passed PdfUsableDib, and its palette must follow it directly in memory,
    // because the table is read from just behind the struct. The palette is copied into m_colours,
    // but the rows are not, so bits must outlive this object.
    PdfDibRows(const PdfDibHeader& header, const uint8_t* bits)
        : m_bits(bits), m_stride(PdfRowStride(header.width, header.bitCount)),
          m_height(header.height < 0 ? -int64_t(header.height) : header.height), m_topDown(header.height < 0),
          m_depth(header.bitCount), m_palette(PdfPaletteBits(header.bitCount))
    {
        if (!m_palette)
            return;
        const int64_t entries = PdfPaletteEntries(header);
        const uint8_t* table = reinterpret_cast<const uint8_t*>(&header + 1);
        // All 256 slots are filled whatever the depth, so a lookup needs no range check: with 16
        // entries, index 200 takes entry 15. Entries are four bytes, stored blue, green, red, and
        // the fourth byte is ignored.
        for (int64_t index = 0; index < 256; ++index) {
            const uint8_t* entry = table + 4 * std::min(index, entries - 1);
            m_colours[index][0] = entry[2];
            m_colours[index][1] = entry[1];
            m_colours[index][2] = entry[0];
        }
    }
    // The colour of a palette index.
    const uint8_t* Colour(uint8_t index) const { return m_colours[index]; }
    // The row `top` rows from the top.
    const uint8_t* Line(int64_t top) const { return m_bits + (m_topDown ? top : m_height - 1 - top) * m_stride; }
    // The pixel at x of a row as red, green, blue.
    const uint8_t* Pixel(const uint8_t* line, int64_t x, uint8_t rgb[3]) const
    {
        // Only the 24-bit case fills rgb; a palette pixel comes back as a pointer into m_colours
        // and leaves rgb untouched. Callers must therefore read through the returned pointer, not
        // from the array they passed.
        if (!m_palette) {
            const uint8_t* pixel = line + 3 * x;
            rgb[0] = pixel[2];
            rgb[1] = pixel[1];
            rgb[2] = pixel[0];
            return rgb;
        }
        if (m_depth == 8)
            return m_colours[line[x]];
        // Packed pixels start at the high bits of a byte. At 2 bits, x = 5 is bit 10: byte 1,
        // shifted right by 8 - 2 - 2 = 4, masked with 3.
        const int64_t bit = x * m_depth;
        return m_colours[(line[bit / 8] >> (8 - m_depth - bit % 8)) & ((1 << m_depth) - 1)];
    }

private:
    // Borrowed, not owned.
    const uint8_t* m_bits;
    int64_t m_stride, m_height;
    // Tells Line whether to count rows from the start or from the end: of 100 rows stored bottom
    // first, the top one is row 99.
    bool m_topDown;
    int32_t m_depth;
    bool m_palette;
    uint8_t m_colours[256][3] = {};
};

}  // namespace

// The result points into the header array, so it holds only while that vector lives and isn't
// resized.
const PdfDibHeader* PdfRecordBitmap(const std::vector<uint8_t>& header, const std::vector<uint8_t>& bits)
{
    // Comes first because the fields can't be read from an array shorter than the struct.
    if (header.size() < sizeof(PdfDibHeader))
        return nullptr;
    const auto* dib = reinterpret_cast<const PdfDibHeader*>(header.data());
    // No pixel limit applies here; the callers give theirs when they convert the pixels.
    if (!PdfUsableDib(dib, bits.data(), INT64_MAX))
        return nullptr;
    const int64_t height = dib->height < 0 ? -int64_t(dib->height) : dib->height;
    const int64_t palette = PdfPaletteBits(dib->bitCount) ? 4 * PdfPaletteEntries(*dib) : 0;
    // Dividing the byte count by the height avoids the product of stride and height, which could
    // overflow 64 bits. For 300 rows of stride 4, 1000 bytes give 1000 / 300 = 3, less than 4, so
    // the bitmap is refused.
    if (int64_t(header.size()) < int64_t(sizeof(PdfDibHeader)) + palette ||
        int64_t(bits.size()) / height < PdfRowStride(dib->width, dib->bitCount))
        return nullptr;
    return dib;
}

bool PdfPixelsToRgba(const PdfDibHeader* header, const uint8_t* bits, int64_t maxPixels, PdfRgbaImage* out)
{
    // This check must come before the size is computed: it guarantees positive dimensions and
    // holds the allocation below to maxPixels.
    if (!out || !PdfUsableDib(header, bits, maxPixels))
        return false;
    out->width = header->width;
    out->height = header->height < 0 ? -int64_t(header->height) : header->height;
    try {
        // Filling with 255 makes each pixel opaque at the start. The loops below write only the
        // three colour bytes, so alpha stays 255 unless a mask or stencil step changes it later.
        out->pixels.assign(static_cast<size_t>(out->width * out->height * 4), 255);
    } catch (...) {
        // A failed allocation is reported as an image that can't be converted. The width and
        // height are already set by then, so the return value is what counts.
        return false;
    }
    const PdfDibRows rows(*header, bits);
    uint8_t* pixel = out->pixels.data();
    for (int64_t y = 0; y < out->height; ++y) {
        const uint8_t* line = rows.Line(y);
        // The two common depths get loops of their own, which spare the test of the depth that
        // Pixel makes for each pixel.
        if (header->bitCount == 24) {
            for (int64_t x = 0; x < out->width; ++x, pixel += 4, line += 3) {
                pixel[0] = line[2];
                pixel[1] = line[1];
                pixel[2] = line[0];
            }
            continue;
        }
        if (header->bitCount == 8) {
            for (int64_t x = 0; x < out->width; ++x, pixel += 4)
                std::memcpy(pixel, rows.Colour(line[x]), 3);
            continue;
        }
        for (int64_t x = 0; x < out->width; ++x, pixel += 4) {
            // Scratch space that Pixel's signature asks for; at 1, 2 or 4 bits the colour comes
            // from the palette table.
            uint8_t rgb[3];
            std::memcpy(pixel, rows.Pixel(line, x, rgb), 3);
        }
    }
    return true;
}

void PdfApplyMask(const PdfDibHeader* header, const uint8_t* bits, int64_t maxPixels, bool whiteHides,
                  PdfRgbaImage* image)
{
    // Returning here leaves the alpha as it was, so an image with an unusable mask stays opaque if
    // it came straight from PdfPixelsToRgba.
    if (!image || image->width <= 0 || image->height <= 0 || !PdfUsableDib(header, bits, maxPixels))
        return;
    const int64_t width = header->width;
    const int64_t height = header->height < 0 ? -int64_t(header->height) : header->height;
    // A mask of another size is stretched over the image, nearest sample.
    const PdfDibRows rows(*header, bits);
    // Starts at the first pixel's alpha byte and steps by 4, so the colour bytes are never
    // touched.
    uint8_t* alpha = image->pixels.data() + 3;
    for (int64_t y = 0; y < image->height; ++y) {
        // Since y is below the image height, the result is below the mask height: with 50 mask
        // rows over 100 image rows, y = 99 reads row 49.
        const uint8_t* line = rows.Line(y * height / image->height);
        // Only the widths need to agree, as the row has already been scaled. Masks of 1, 2 or 4
        // bits take the general loop even at equal width, because their pixels must be unpacked.
        if (width == image->width && (header->bitCount == 24 || header->bitCount == 8)) {
            // A mask of the image's width: its red channel read straight.
            const bool wide = header->bitCount == 24;
            for (int64_t x = 0; x < width; ++x, alpha += 4) {
                const uint8_t red = wide ? line[3 * x + 2] : rows.Colour(line[x])[0];
                *alpha = whiteHides ? static_cast<uint8_t>(255 - red) : red;
            }
            continue;
        }
        for (int64_t x = 0; x < image->width; ++x, alpha += 4) {
            uint8_t rgb[3];
            // Columns scale as rows do: a mask 3 wide over an image 10 wide gives 9 * 3 / 10 = 2
            // for the last column.
            const uint8_t red = rows.Pixel(line, width == image->width ? x : x * width / image->width, rgb)[0];
            *alpha = whiteHides ? static_cast<uint8_t>(255 - red) : red;
        }
    }
}

void PdfStencilToAlpha(uint8_t red, uint8_t green, uint8_t blue, PdfRgbaImage* image)
{
    if (!image)
        return;
    // Writing the bound as k + 3 makes an empty array end the loop at once; size() - 3 would wrap
    // around.
    for (size_t k = 0; k + 3 < image->pixels.size(); k += 4) {
        // Alpha must be taken before the next line overwrites the red byte it comes from. Black
        // (0) becomes 255 and is fully painted, white (255) becomes 0, and a grey of 64 becomes
        // 191.
        image->pixels[k + 3] = static_cast<uint8_t>(255 - image->pixels[k]);
        image->pixels[k] = red;
        image->pixels[k + 1] = green;
        image->pixels[k + 2] = blue;
    }
}

bool PdfRgbaToPng(const PdfRgbaImage& image, std::vector<uint8_t>* png)
{
    // The last test makes sure the array holds width * height * 4 bytes, by division so that the
    // product can't overflow. Both the alpha scan and the row copies below rely on it.
    if (!png || image.width <= 0 || image.height <= 0 || image.width > INT32_MAX || image.height > INT32_MAX ||
        image.pixels.size() / 4 / static_cast<uint64_t>(image.width) < static_cast<uint64_t>(image.height))
        return false;
    // The rows go to the PNG writer as they are, without the image library
    // (whose load with its codecs cost a document's first picture about
    // 10 ms): what it wrote of a 32-bit bitmap, RGB when every pixel is
    // opaque, else RGBA, at its default 72 dots per inch.
    const size_t count = static_cast<size_t>(image.width * image.height) * 4;
    bool opaque = true;
    // Looks at alpha bytes only and stops at the first one that isn't 255.
    for (size_t k = 3; k < count && opaque; k += 4)
        opaque = image.pixels[k] == 255;
    platform::PngRows rows;
    rows.width = static_cast<uint32_t>(image.width);
    rows.height = static_cast<uint32_t>(image.height);
    // In PNG, colour type 2 is RGB and 6 is RGBA. The source rows have four bytes a pixel in
    // either case, hence the stride of width * 4 and the flag to drop the fourth byte when opaque.
    rows.colourType = opaque ? 2 : 6;
    rows.dropFourth = opaque;
    rows.top = image.pixels.data();
    rows.stride = static_cast<ptrdiff_t>(image.width * 4);
    rows.dotsPerMetreX = rows.dotsPerMetreY = kPdfPictureDotsPerMetre;
    if (platform::WritePng(rows, kPdfPictureLevel, *png))
        return true;
    // Without libdeflate the image library codes it.
    BitmapPtr bitmap(
        platform::fi::Allocate(static_cast<int>(image.width), static_cast<int>(image.height), 32, 0, 0, 0));
    if (!bitmap)
        return false;
    for (int64_t y = 0; y < image.height; ++y) {
        // Scan line 0 is the bottom row.
        BYTE* line = platform::fi::GetScanLine(bitmap.get(), static_cast<int>(image.height - 1 - y));
        const uint8_t* source = &image.pixels[static_cast<size_t>(y * image.width * 4)];
        for (int64_t x = 0; x < image.width; ++x, line += 4, source += 4) {
            // The FI_RGBA constants give each channel's place in the library's own byte order, so
            // the channels are set one by one rather than copied as a row.
            line[FI_RGBA_RED] = source[0];
            line[FI_RGBA_GREEN] = source[1];
            line[FI_RGBA_BLUE] = source[2];
            line[FI_RGBA_ALPHA] = source[3];
        }
    }
    return EncodeBitmap(bitmap.get(), FIF_PNG, kPdfPictureLevel, *png);
}

namespace {

// Mask kinds of an image record.
constexpr int32_t kPdfStencilMask = 1, kPdfSoftMask = 2, kPdfColorKeyMask = 3, kPdfExplicitMask = 4;

bool PdfRecordWantsMask(int32_t maskKind)
{
    // Stencils are left out because their alpha comes from the image's own pixels, not from a
    // second bitmap.
    return maskKind == kPdfSoftMask || maskKind == kPdfColorKeyMask || maskKind == kPdfExplicitMask;
}

// Image rows (24 bits or an 8-bit palette) and a mask of their size into the
// image's RGBA rows, the mask's red value (flipped with 255) as alpha.
template <bool kWideImage, bool kWideMask>
void PdfJoinRows(const PdfDibRows& rows, const PdfDibRows& alphas, uint8_t flip, PdfRgbaImage* out)
{
    // Expects out to be sized already and both bitmaps to have its dimensions, with 8 or 24 bits
    // each; nothing is checked here. The depths are template arguments, so the inner loop carries
    // no test for them.
    uint8_t* pixel = out->pixels.data();
    for (int64_t y = 0; y < out->height; ++y) {
        const uint8_t* line = rows.Line(y);
        const uint8_t* alpha = alphas.Line(y);
        for (int64_t x = 0; x < out->width; ++x, pixel += 4) {
            if constexpr (kWideImage) {
                pixel[0] = line[3 * x + 2];
                pixel[1] = line[3 * x + 1];
                pixel[2] = line[3 * x];
            } else {
                std::memcpy(pixel, rows.Colour(line[x]), 3);
            }
            // For a byte, XOR with 255 equals subtracting it from 255 (200 becomes 55), and XOR
            // with 0 leaves it alone, so one expression serves both mask senses.
            if constexpr (kWideMask)
                pixel[3] = static_cast<uint8_t>(alpha[3 * x + 2] ^ flip);
            else
                pixel[3] = static_cast<uint8_t>(alphas.Colour(alpha[x])[0] ^ flip);
        }
    }
}

}  // namespace

bool PdfKeptImageServes(const HULKeptPageImage& kept, int32_t maskKind, int64_t maxPixels)
{
    // The kept entry's servesMask counts only for kinds that use a separate mask; a stencil or an
    // unmasked image needs just the usable bitmap.
    return kept.owner && PdfUsableDib(kept.header, kept.bits, maxPixels) &&
           (!PdfRecordWantsMask(maskKind) || kept.servesMask);
}

namespace {

// The mask PdfKeptImageRgba joins in one pass (null: none), or false when
// the image goes the two passes' way.
bool PdfJoinedMask(const HULKeptPageImage& kept, const PdfKeptImageUse& use, int64_t maxPixels,
                   const PdfDibHeader** mask)
{
    // Read without a null check, so PdfKeptImageServes must have accepted the entry first.
    const PdfDibHeader* image = kept.header;
    *mask = PdfRecordWantsMask(use.maskKind) ? kept.maskHeader : nullptr;
    if (use.maskKind == kPdfStencilMask || (image->bitCount != 8 && image->bitCount != 24))
        return false;
    // Without a mask the single pass is fine as it is. The heights are compared with their signs,
    // so a bottom-first image of 100 rows and a top-first mask of -100 count as different and go
    // through PdfApplyMask instead.
    return !*mask || (PdfUsableDib(*mask, kept.maskBits, maxPixels) && (*mask)->width == image->width &&
                      (*mask)->height == image->height && ((*mask)->bitCount == 8 || (*mask)->bitCount == 24));
}

}  // namespace

bool PdfKeptImageToPng(const HULKeptPageImage& kept, const PdfKeptImageUse& use, int64_t maxPixels,
                       std::vector<uint8_t>* png)
{
    const PdfDibHeader* mask = nullptr;
    // The order matters: PdfJoinedMask dereferences the header that PdfKeptImageServes has just
    // checked.
    if (!png || !PdfKeptImageServes(kept, use.maskKind, maxPixels) || !PdfJoinedMask(kept, use, maxPixels, &mask))
        return false;
    const PdfDibHeader* image = kept.header;
    const int64_t width = image->width, height = image->height < 0 ? -int64_t(image->height) : image->height;
    if (width > INT32_MAX || height > INT32_MAX)
        return false;
    // Opaque when the mask is white everywhere (black where white hides).
    const uint8_t flip = use.maskKind != kPdfSoftMask ? 255 : 0;
    const PdfDibRows rows(*image, kept.bits);
    // Optional because PdfDibRows can't be built without a bitmap, and there may be no mask.
    std::optional<PdfDibRows> alphas;
    bool opaque = true;
    if (mask) {
        alphas.emplace(*mask, kept.maskBits);
        // The colour type must be known before the first row is written, so the mask is scanned
        // ahead. The scan ends at the first pixel that isn't opaque.
        for (int64_t y = 0; y < height && opaque; ++y) {
            const uint8_t* line = alphas->Line(y);
            for (int64_t x = 0; x < width && opaque; ++x)
                opaque = ((mask->bitCount == 24 ? line[3 * x + 2] : alphas->Colour(line[x])[0]) ^ flip) == 255;
        }
    }
    // The rows as PdfRgbaToPng writes the RGBA rows PdfKeptImageRgba makes:
    // RGB when opaque, else RGBA.
    platform::PngRows out;
    out.width = static_cast<uint32_t>(width);
    out.height = static_cast<uint32_t>(height);
    out.colourType = opaque ? 2 : 6;
    out.dotsPerMetreX = out.dotsPerMetreY = kPdfPictureDotsPerMetre;
    const bool wideImage = image->bitCount == 24;
    const bool wideMask = mask && mask->bitCount == 24;
    // Opaque turns false only inside the mask scan, so alphas holds a value whenever it is
    // dereferenced here.
    const PdfDibRows* maskRows = opaque ? nullptr : &*alphas;
    // Makes one output row on request. It refers to rows and alphas in this function's frame, so
    // it must not be called after the function returns.
    out.source = [&rows, maskRows, wideImage, wideMask, width, flip](uint32_t y, uint8_t* row) {
        const uint8_t* line = rows.Line(y);
        const uint8_t* alpha = maskRows ? maskRows->Line(y) : nullptr;
        // Must agree with the colour type set above: three bytes a pixel for RGB, four for RGBA.
        const size_t step = maskRows ? 4 : 3;
        for (int64_t x = 0; x < width; ++x, row += step) {
            if (wideImage) {
                row[0] = line[3 * x + 2];
                row[1] = line[3 * x + 1];
                row[2] = line[3 * x];
            } else {
                std::memcpy(row, rows.Colour(line[x]), 3);
            }
            if (alpha)
                row[3] = static_cast<uint8_t>((wideMask ? alpha[3 * x + 2] : maskRows->Colour(alpha[x])[0]) ^ flip);
        }
    };
    return platform::WritePng(out, kPdfPictureLevel, *png);
}

bool PdfKeptImageRgba(const HULKeptPageImage& kept, const PdfKeptImageUse& use, int64_t maxPixels,
                      PdfRgbaImage* out)
{
    if (!out || !PdfKeptImageServes(kept, use.maskKind, maxPixels))
        return false;
    const PdfDibHeader* image = kept.header;
    // Can be null even for a kind that wants a mask; the image then comes out opaque.
    const PdfDibHeader* mask = PdfRecordWantsMask(use.maskKind) ? kept.maskHeader : nullptr;
    const bool whiteHides = use.maskKind != kPdfSoftMask;
    const bool joined = mask && PdfUsableDib(mask, kept.maskBits, maxPixels) && mask->width == image->width &&
                        mask->height == image->height && (mask->bitCount == 8 || mask->bitCount == 24) &&
                        (image->bitCount == 8 || image->bitCount == 24);
    // Stencils always come this way, since their kind gives no mask. So do images or masks below 8
    // bits and masks of another size, which PdfApplyMask stretches.
    if (!joined) {
        if (!PdfPixelsToRgba(image, kept.bits, maxPixels, out))
            return false;
        if (use.maskKind == kPdfStencilMask)
            PdfStencilToAlpha(use.fill[0], use.fill[1], use.fill[2], out);
        else if (mask)
            PdfApplyMask(mask, kept.maskBits, maxPixels, whiteHides, out);
        return true;
    }
    // One pass: each pixel's colour and its mask's red value as alpha.
    out->width = image->width;
    out->height = image->height < 0 ? -int64_t(image->height) : image->height;
    try {
        // No fill value is needed, unlike in PdfPixelsToRgba, because PdfJoinRows writes all four
        // bytes of each pixel.
        out->pixels.resize(static_cast<size_t>(out->width * out->height * 4));
    } catch (...) {
        return false;
    }
    const PdfDibRows rows(*image, kept.bits), alphas(*mask, kept.maskBits);
    const uint8_t flip = whiteHides ? 255 : 0;
    // The depths are tested once here, to pick one of the four loops.
    if (image->bitCount == 24)
        mask->bitCount == 24 ? PdfJoinRows<true, true>(rows, alphas, flip, out)
                             : PdfJoinRows<true, false>(rows, alphas, flip, out);
    else
        mask->bitCount == 24 ? PdfJoinRows<false, true>(rows, alphas, flip, out)
                             : PdfJoinRows<false, false>(rows, alphas, flip, out);
    return true;
}

bool PdfImageRecordRgba(CDLDoc* document, CDLPage* page, const HUL_DATA_IMAGE_OBJ& image, int64_t maxPixels,
                        PdfRgbaImage* out)
{
    // Mask kinds of the record.
    constexpr int32_t kStencil = 1, kSoft = 2, kColorKey = 3, kExplicit = 4;
    const bool inlineImage = image.objectNumber <= 0;
    const PdfDibHeader* header = nullptr;
    const uint8_t* bits = nullptr;
    // An inline image carries its bytes in the record and has no object number. For the others the
    // fourth argument of HUL_DecodePageImage picks the image (0) or its mask (1).
    if (inlineImage) {
        header = PdfRecordBitmap(image.header, image.bits);
        bits = image.bits.data();
    } else if (!HUL_DecodePageImage(document, page, image.objectNumber, 0, &header, &bits)) {
        header = nullptr;
    }
    // The pixels are copied into out before header and bits are reused for the mask further down.
    if (!header || !PdfPixelsToRgba(header, bits, maxPixels, out))
        return false;
    if (image.maskKind == kStencil) {
        // A stencil paints the fill colour where its decoded pixels are black.
        const int32_t* fill = image.state ? image.state->fill : nullptr;
        // Fill values are held to a byte, so 300 gives 255 and -5 gives 0; without a state the
        // fill is black.
        const auto channel = [fill](int k) { return static_cast<uint8_t>(fill ? std::clamp(fill[k], 0, 255) : 0); };
        PdfStencilToAlpha(channel(0), channel(1), channel(2), out);
        return true;
    }
    if (image.maskKind != kSoft && image.maskKind != kColorKey && image.maskKind != kExplicit)
        return true;
    if (inlineImage) {
        header = PdfRecordBitmap(image.maskHeader, image.maskBits);
        bits = image.maskBits.data();
    } else if (!HUL_DecodePageImage(document, page, image.objectNumber, 1, &header, &bits)) {
        // A mask that can't be had doesn't fail the image: PdfApplyMask is skipped and the pixels
        // are returned opaque.
        header = nullptr;
    }
    // Explicit and colour-key masks are white where nothing is painted.
    if (header)
        PdfApplyMask(header, bits, maxPixels, image.maskKind != kSoft, out);
    return true;
}

#pragma once
// The PDF engine's image pixels: the kernel's decoded images (1, 2, 4 or 8
// bits with a palette, or 24 bits; bottom row first) as RGBA rows, alpha from
// a mask's grey values, and the PNG of such rows.
#include <cstdint>
#include <vector>

class CDLDoc;
class CDLPage;
struct HUL_DATA_IMAGE_OBJ;
struct HULKeptPageImage;
struct PdfDibHeader;

struct PdfRgbaImage {
    int64_t width = 0, height = 0;
    std::vector<uint8_t> pixels;  // red, green, blue, alpha; top row first
};

// The header of a bitmap kept in two byte arrays (a page-data record's
// header with its palette, and its rows), or null when the arrays are too
// short for what the header says.
const PdfDibHeader* PdfRecordBitmap(const std::vector<uint8_t>& header, const std::vector<uint8_t>& bits);
// False for another bit count, an empty image, or more than maxPixels pixels.
bool PdfPixelsToRgba(const PdfDibHeader* header, const uint8_t* bits, int64_t maxPixels, PdfRgbaImage* out);
// Sets the alpha of each pixel from the mask's red value: white opaque, or
// with whiteHides (explicit and colour-key masks) white transparent. A mask
// of another size is stretched over the image. An unusable mask changes nothing.
void PdfApplyMask(const PdfDibHeader* header, const uint8_t* bits, int64_t maxPixels, bool whiteHides,
                  PdfRgbaImage* image);
// A decoded stencil mask: the colour where a pixel is black, alpha from its darkness.
void PdfStencilToAlpha(uint8_t red, uint8_t green, uint8_t blue, PdfRgbaImage* image);
// The zlib level of the pictures' PNG: level 4 codes the pictures of the TeX
// documentation in half the time of level 6 for 3 % more bytes
// (docs/conversion-core.md, "PNG coding").
inline constexpr int kPdfPictureLevel = 4;
// The PNG of the rows: RGB when every pixel is opaque, else RGBA, at 72 dots
// per inch, as the image library wrote such rows as a 32-bit bitmap.
bool PdfRgbaToPng(const PdfRgbaImage& image, std::vector<uint8_t>* png);
// The pixels of a page-data image record with the alpha of its mask: an
// inline image's from the record, an image XObject's decoded by the page;
// stencils paint the state's fill colour. False when there are none (or more
// than maxPixels).
bool PdfImageRecordRgba(CDLDoc* document, CDLPage* page, const HUL_DATA_IMAGE_OBJ& image, int64_t maxPixels,
                        PdfRgbaImage* out);
// What PdfKeptImageRgba makes of an image record from the bitmaps the page
// data kept (HUL_GetKeptPageImage), decided on the page loop: the record's
// mask kind and a stencil's fill colour.
struct PdfKeptImageUse {
    int32_t maskKind = 0;
    uint8_t fill[3] = {0, 0, 0};
};
// Whether PdfKeptImageRgba makes the pixels PdfImageRecordRgba would of a
// record of that mask kind: the kept image is usable within maxPixels, and
// the mask, where the record asks for one, is answered by the kept entry.
bool PdfKeptImageServes(const HULKeptPageImage& kept, int32_t maskKind, int64_t maxPixels);
// The RGBA rows PdfImageRecordRgba gives, from the kept bitmaps: a palette
// or 24-bit image and a mask of its size are joined in one pass, without the
// page's widened copies. Safe on any thread while the kept entry lives.
bool PdfKeptImageRgba(const HULKeptPageImage& kept, const PdfKeptImageUse& use, int64_t maxPixels,
                      PdfRgbaImage* out);
// The PNG PdfRgbaToPng codes of the rows PdfKeptImageRgba makes, filtered
// straight from the kept rows (no RGBA copy): for images of 24 bits or an
// 8-bit palette with no mask or one of their size. False, with nothing
// written, for the others or without libdeflate (the caller then goes
// through PdfKeptImageRgba).
bool PdfKeptImageToPng(const HULKeptPageImage& kept, const PdfKeptImageUse& use, int64_t maxPixels,
                       std::vector<uint8_t>* png);

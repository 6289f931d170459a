/*
 * Describes a FreeImage bitmap as PngRows and hands it to WritePng, or answers false so that the
 * caller can save it through the image library. EncodePngBitmap reads the level from the save
 * flags, turns away bitmaps with extras, then maps depth and colour type to PNG's. No pixels are
 * copied here: the rows point into the bitmap, which must stay unchanged until WritePng returns.
 */
#include "platform/FreeImageCalls.h"
#include "platform/JpegToPng.h"
#include "platform/PngWriter.h"

namespace platform {

bool PngLevelOfSaveFlags(int flags, int& level)
{
    if ((flags & PNG_INTERLACED) || (flags & ~(PNG_Z_NO_COMPRESSION | 0x0f)))
        return false;
    // The library's reading of the flags: levels 1 to 9, else its default 6.
    level = flags & 0x0f;
    // The no-compression flag wins over the low bits. Low bits of 0 mean that no level was given,
    // not storing: flags 0 and 12 both give 6, while 9 gives 9.
    if (flags & PNG_Z_NO_COMPRESSION)
        level = 0;
    else if (level < 1 || level > 9)
        level = 6;
    return true;
}

bool EncodePngBitmap(FIBITMAP* bitmap, int flags, std::vector<uint8_t>& out)
{
    int level = 0;
    if (!bitmap || !PngLevelOfSaveFlags(flags, level) || fi::GetImageType(bitmap) != FIT_BITMAP ||
        !fi::HasPixels(bitmap))
        return false;
    // What the image library writes beside the pixels is left to it.
    const FIICCPROFILE* profile = fi::GetICCProfile(bitmap);
    if ((profile && profile->size > 0) || fi::HasBackgroundColor(bitmap) ||
        fi::GetMetadataCount(FIMD_COMMENTS, bitmap) > 0 || fi::GetMetadataCount(FIMD_XMP, bitmap) > 0)
        return false;
    const unsigned bpp = fi::GetBPP(bitmap);
    const unsigned height = fi::GetHeight(bitmap);
    PngRows rows;
    rows.width = fi::GetWidth(bitmap);
    rows.height = height;
    rows.dotsPerMetreX = fi::GetDotsPerMeterX(bitmap);
    rows.dotsPerMetreY = fi::GetDotsPerMeterY(bitmap);
    // The library's rows are stored bottom-up.
    rows.top = fi::GetScanLine(bitmap, int(height) - 1);
    // Cast before negating, since the pitch is unsigned and would wrap. With 3 rows of pitch 8,
    // top lies at offset 16 and the rows below it at 8 and 0.
    rows.stride = -ptrdiff_t(fi::GetPitch(bitmap));
    const FREE_IMAGE_COLOR_TYPE colour = fi::GetColorType(bitmap);
    if (bpp == 24 || bpp == 32) {
        if (colour != FIC_RGB && colour != FIC_RGBALPHA)
            return false;
        rows.colourType = colour == FIC_RGBALPHA ? 6 : 2;
        rows.dropFourth = bpp == 32 && colour == FIC_RGB;
        rows.bgr = FREEIMAGE_COLORORDER == FREEIMAGE_COLORORDER_BGR;
    } else if (bpp == 1 || bpp == 4 || bpp == 8) {
        // PngRows has no field for a transparency table, so such a bitmap cannot be described
        // here.
        if (fi::IsTransparent(bitmap) && fi::GetTransparencyCount(bitmap) > 0)
            return false;
        rows.bitDepth = uint8_t(bpp);
        if (colour == FIC_MINISBLACK || colour == FIC_MINISWHITE) {
            rows.colourType = 0;
            rows.invert = colour == FIC_MINISWHITE;
        } else if (colour == FIC_PALETTE) {
            const RGBQUAD* palette = fi::GetPalette(bitmap);
            if (!palette)
                return false;
            // As many entries as the depth can name, as the image library writes them.
            rows.colourType = 3;
            for (unsigned i = 0; i < (1u << bpp); ++i)
                rows.palette.insert(rows.palette.end(),
                                    {palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue});
        } else {
            return false;
        }
    } else {
        return false;
    }
    return WritePng(rows, level, out);
}

}  // namespace platform

/*
 * Maps an image's bit depth and the options' image type to the container, library format and save
 * flags it is stored with. It decides only; nothing is encoded here.
 */
#include "core/ImageReduce.h"

#include "core/Extensions.h"
#include "quircore/ConvertOptions.h"

namespace {

// The image library's save flags.
constexpr int32_t kTiffCcittG3 = 0x1000;
constexpr int32_t kTiffCcittG4 = 0x2000;
constexpr int32_t kJpegSuperb = 0x80;
constexpr int32_t kJpegNormal = 0x200;
constexpr int32_t kJpegBad = 0x800;
// zlib level 2: on scanned and rendered pages both smaller and about three
// times as fast as the default 6 (docs/conversion-core.md, "PNG coding").
constexpr int32_t kPngZlibLevel2 = 2;

constexpr ImageEncoding kBmp{0, kImageFormatBmp, 0};
constexpr ImageEncoding kPng{2, kImageFormatPng, kPngZlibLevel2};

}  // namespace

// The bitmap is tested for null and not read. True does not prove that a choice was made, so
// callers should fill `out` with a usable encoding first.
bool ChooseImageEncoding(const void* bitmap, int32_t bitDepth, const ConvertOptions* options, ImageEncoding& out)
{
    if (bitmap == nullptr || options == nullptr)
        return false;
    if (bitDepth == 1) {
        // The type numbers differ by depth: 2 means PNG for 1-bit images but low-quality JPEG for
        // the others.
        switch (options->MonoImageType) {
        case 0: out = {3, kImageFormatTiff, kTiffCcittG3}; break;
        case 1: out = {3, kImageFormatTiff, kTiffCcittG4}; break;
        case 2: out = kPng; break;
        case 3: out = kBmp; break;
        default: break;
        }
        return true;
    }
    // Depths other than 1 and 8 all use the colour setting; type 1 then gives {1, 2, 0x200}.
    int32_t type = bitDepth == 8 ? options->GrayImageType : options->ColorImageType;
    switch (type) {
    case 0: out = {1, kImageFormatJpeg, kJpegSuperb}; break;
    case 1: out = {1, kImageFormatJpeg, kJpegNormal}; break;
    case 2: out = {1, kImageFormatJpeg, kJpegBad}; break;
    case 3: out = kPng; break;
    case 4: out = kBmp; break;
    default: break;
    }
    return true;
}

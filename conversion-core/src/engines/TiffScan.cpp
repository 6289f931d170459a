/*
 * Walks the directory chain of a TIFF with libtiff and records each page's size and directory
 * offset without decoding pixels. ScanTiffPages returns false at the first page that lacks a size
 * or has a layout PixelLayoutSupported refuses, so one such page rejects the whole file; the
 * vector may then still hold the pages before it.
 */
#include "engines/TiffScan.h"

#include <tiffio.h>

#include <memory>

namespace {

int Quiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;  // handled: nothing printed
}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct OptionsFree {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// Pixel layouts the image library decodes. Others (more than four samples,
// sub-byte samples in a colour pixel) stop it on an internal assertion.
bool PixelLayoutSupported(TIFF* tiff)
{
    uint16_t samples = 1, bits = 1;
    // An absent tag reads as libtiff's default of 1, so a page with neither tag counts as one
    // sample of one bit and passes.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    if (samples < 1 || samples > 4)
        return false;
    switch (bits) {
    case 1: case 2: case 4:
        return samples == 1;
    case 8: case 16: case 32: case 64:
        return true;
    default:
        return false;
    }
}

}  // namespace

bool ScanTiffPages(const std::string& path, std::vector<TiffPageSize>& pages)
{
    pages.clear();
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options)
        return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Quiet, nullptr);
    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpenExt(path.c_str(), "r", options.get()));
    if (!tiff)
        return false;
    do {
        uint32_t width = 0, height = 0;
        if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
            !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0 ||
            !PixelLayoutSupported(tiff.get()) || pages.size() >= kMaxTiffPages)
            return false;
        // TiffPageReader::Load takes this offset to reach the page without walking the chain.
        pages.push_back({width, height, TIFFCurrentDirOffset(tiff.get())});
    } while (TIFFReadDirectory(tiff.get()));
    return !pages.empty();
}

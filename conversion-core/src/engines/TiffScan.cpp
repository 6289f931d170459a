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
            pages.size() >= kMaxTiffPages)
            return false;
        pages.push_back({width, height});
    } while (TIFFReadDirectory(tiff.get()));
    return !pages.empty();
}

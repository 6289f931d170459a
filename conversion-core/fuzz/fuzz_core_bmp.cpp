// BMP bytes through the reader, and what it accepts through the reduction.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/BmpFile.h"
#include "core/ImageReduce.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BmpImage image;
    if (!ParseBmp(data, size, image))
        return 0;
    const QOBBitmapInfoHeader& header = image.info.header;
    // Keep the work small: reduce only images of up to a million pixels.
    int64_t rows = header.height < 0 ? -static_cast<int64_t>(header.height) : header.height;
    if (static_cast<int64_t>(header.width) * rows > 1000000)
        return 0;
    double factor = 1.0 + (size % 7) * 0.75;
    QOBBitmapInfoHeader out{};
    std::unique_ptr<uint8_t[]> pixels;
    DownsampleImage(factor, header, image.pixels.get(), pixels, out);
    return 0;
}

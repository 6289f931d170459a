// Colour JPEGs of raster pages coded as PNG straight from libjpeg's rows.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/WideText.h"

#include "core/CoreStreams.h"
#include "core/Extensions.h"
#include "core/ImageReduce.h"
#include "engines/ImageEngine.h"
#include "engines/JpegHeader.h"
#include "platform/JpegToPng.h"

bool CImage2QUIREngine::StreamsJpegAsPng(const char16_t* path, const JpegHeader& header, double unit, QOBRect& rect,
                                         int& level) const
{
    if (KeepsSourceFile(path) || header.components != 3 ||
        int64_t(header.width) * header.height > kMaxImagePixels)
        return false;
    rect = ComputePageRect(header.width, header.height, header.dotsPerMetreX, header.dotsPerMetreY, unit);
    // What ReduceBitmap and ChooseImageEncoding decide of the decoded
    // 24-bit bitmap: no reduction, and PNG at a level the writer takes.
    QOBBitmapInfoHeader info{};
    info.size = sizeof info;
    info.width = int32_t(header.width);
    info.height = int32_t(header.height);
    info.planes = 1;
    info.bitCount = 24;
    if (options == nullptr || !(ReductionFactor(info, rect.right, rect.bottom, options) <= 1.0))
        return false;
    ImageEncoding encoding{0, kImageFormatJpeg, 0};
    ChooseImageEncoding(&info, 24, options, encoding);
    return encoding.format == kImageFormatPng && platform::PngLevelOfSaveFlags(encoding.flags, level);
}

bool CImage2QUIREngine::PrepareStreamedJpeg(const char16_t* path, const std::vector<uint8_t>* bytes, double unit,
                                            PreparedPage& out) const
{
    JpegHeader header;
    QOBRect rect{};
    int level = 0;
    std::vector<uint8_t> file;
    if (!bytes) {
        // A file is read whole only when its start names such a picture, and
        // only within what its job names.
        if (!ReadJpegFileHead(path, file) || !ReadPlainJpegHeader(file.data(), file.size(), header) ||
            !StreamsJpegAsPng(path, header, unit, rect, level) ||
            !ReadWholeFile(path, file, int64_t(platform::JpegAsPngBytes(header.width, header.height))))
            return false;
        bytes = &file;
    }
    if (!ReadPlainJpegHeader(bytes->data(), bytes->size(), header) ||
        !StreamsJpegAsPng(path, header, unit, rect, level))
        return false;
    std::vector<uint8_t> png;
    if (!platform::CodeJpegAsPng(bytes->data(), bytes->size(), header.dotsPerMetreX, header.dotsPerMetreY, level,
                                 png))
        return false;
    out.rect = rect;
    out.width = int32_t(header.width);
    out.height = int32_t(header.height);
    out.stored = std::move(png);
    out.storedFormat = kImageFormatPng;
    out.encoded = true;
    out.loaded = true;
    return true;
}

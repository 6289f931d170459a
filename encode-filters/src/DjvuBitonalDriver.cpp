// Types 15 to 17: a bilevel raster coded by DjVuLibre's JB2 encoder (cjb2)
// into a one-page DjVu file with an Sjbz chunk. The component analysis of
// CCImage makes the bitmap cjb2 codes: at a loss level above 0 it erases
// the tiny components first.
#include "DjvuTools.h"
#include "Drivers.h"
#include "pixelcodec/CCImage.h"

#include <algorithm>
#include <string>

namespace pixelcodec {

namespace {

constexpr int32_t kBitonalDpi = 300;

// Input rows (ceil(W / 8) bytes, first pixel in the top bit, 0 = black,
// first row at the top) as one byte a pixel, 1 = black, row 0 at the bottom.
std::vector<uint8_t> UnpackBilevel(const uint8_t* data, uint32_t w, uint32_t h) {
    const size_t rowBytes = (size_t(w) + 7) / 8;
    std::vector<uint8_t> out(size_t(w) * h + 1, 0);
    for (size_t i = 0; i < h; ++i) {
        const uint8_t* row = data + i * rowBytes;
        uint8_t* dst = out.data() + (h - 1 - i) * w;
        for (size_t x = 0; x < w; ++x)
            dst[x] = ((row[x >> 3] >> (7 - (x & 7))) & 1) == 0 ? 1 : 0;
    }
    return out;
}

std::vector<uint8_t> PbmOf(const CCBitmap& page) {
    const std::string header = "P4\n" + std::to_string(page.width) + " " + std::to_string(page.height) + "\n";
    const size_t rowBytes = (size_t(page.width) + 7) / 8;
    std::vector<uint8_t> pbm(header.size() + rowBytes * size_t(page.height), 0);
    std::copy(header.begin(), header.end(), pbm.begin());
    uint8_t* body = pbm.data() + header.size();
    for (int32_t y = 0; y < page.height; ++y) {
        uint8_t* row = body + size_t(page.height - 1 - y) * rowBytes;
        for (int32_t x = 0; x < page.width; ++x)
            if (page.at(x, y))
                row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
    return pbm;
}

}  // namespace

uint32_t DriveDjvuBitonal(const EncodeImageInfo& info, const uint8_t* data, uint32_t size, CPDFCompress& out) {
    if (!ImageBytes(info, (uint64_t(info.Width) + 7) / 8, size))
        return 0;
    std::vector<uint8_t> pbm;
    if (info.LossLevel == 0) {
        // Lossless: the rows go to cjb2 as they are (PBM's 1 is black).
        const std::string header = "P4\n" + std::to_string(info.Width) + " " + std::to_string(info.Height) + "\n";
        const size_t rowBytes = (size_t(info.Width) + 7) / 8;
        pbm.assign(header.begin(), header.end());
        pbm.resize(header.size() + rowBytes * info.Height);
        uint8_t* body = pbm.data() + header.size();
        const uint8_t last = static_cast<uint8_t>(0xFF << ((8 - info.Width % 8) % 8));
        for (size_t i = 0; i < rowBytes * info.Height; ++i)
            body[i] = static_cast<uint8_t>(~data[i]);
        if (last != 0xFF)
            for (size_t y = 0; y < info.Height; ++y)
                body[y * rowBytes + rowBytes - 1] &= last;
    } else {
        CCImage cc;
        cc.Init(static_cast<int32_t>(info.Width), static_cast<int32_t>(info.Height), kBitonalDpi);
        const std::vector<uint8_t> pixels = UnpackBilevel(data, info.Width, info.Height);
        cc.AddBitmapRuns(pixels.data(), static_cast<int32_t>(info.Width), static_cast<int32_t>(info.Height));
        cc.MakeIdsByAnalysis();
        cc.MakeComponentsFromIds();
        cc.EraseTinyComponents();
        pbm = PbmOf(cc.Render());
    }
    std::vector<std::string> args = {"-dpi", std::to_string(kBitonalDpi)};
    if (info.LossLevel >= 2) {
        args.push_back("-losslevel");
        args.push_back(std::to_string(std::min<uint32_t>(info.LossLevel, 200)));
    }
    std::vector<uint8_t> djvu;
    if (!RunDjvuEncoder("cjb2", args, "in.pbm", pbm, djvu))
        return 0;
    return out.Complete(djvu.data(), djvu.size());
}

}  // namespace pixelcodec

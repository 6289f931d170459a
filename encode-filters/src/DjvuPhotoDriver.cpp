// Types 12 to 14: a colour or grey raster coded by DjVuLibre's IW44 encoder
// (c44) into a one-page DjVu file with up to three BG44 chunks.
#include "DjvuTools.h"
#include "Drivers.h"

#include <algorithm>
#include <string>

namespace pixelcodec {

namespace {

// c44 takes decibel targets from 16 to 50, in increasing order.
std::vector<uint32_t> PhotoTargets(uint32_t (&targets)[3]) {
    std::vector<uint32_t> used;
    for (uint32_t& t : targets) {
        t = t < 16 ? 16 : t > 50 ? 50 : t;
        if (used.empty() || t > used.back())
            used.push_back(t);
    }
    return used;
}

}  // namespace

uint32_t DriveDjvuPhoto(EncodeImageInfo& info, const uint8_t* data, uint32_t size, CPDFCompress& out) {
    if (!ImageSideValid(info) || (info.Components != 1 && info.Components != 3))
        return 0;
    const bool colour = info.Components == 3;
    // A colour request must hold three bytes a pixel, a grey one one byte.
    const std::optional<size_t> bytes = ImageBytes(info, uint64_t(info.Width) * info.Components, size);
    if (!bytes)
        return 0;
    const uint32_t* given = colour ? info.ColorTargets : info.GrayTargets;
    uint32_t targets[3] = {given[0], given[1], given[2]};
    const bool defaults = targets[0] == 0 && targets[1] == 0 && targets[2] == 0;
    std::vector<std::string> args = {"-dpi", "100", "-gamma", "2.2", "-crcbnormal"};
    if (!defaults) {
        const std::vector<uint32_t> used = PhotoTargets(targets);
        std::string list;
        for (uint32_t t : used) {
            if (!list.empty())
                list += ',';
            list += std::to_string(t);
        }
        args.push_back("-decibel");
        args.push_back(list);
    }
    // The targets used go back into fields 3 to 5 (zeros: c44's defaults).
    info.BitsPerPixel = targets[0];
    info.PhotoTarget2 = targets[1];
    info.PhotoTarget3 = targets[2];
    // A PPM; grey values as equal channels.
    const std::string header = "P6\n" + std::to_string(info.Width) + " " + std::to_string(info.Height) + "\n255\n";
    const size_t pixels = size_t(info.Width) * info.Height;
    std::vector<uint8_t> ppm(header.size() + 3 * pixels);
    std::copy(header.begin(), header.end(), ppm.begin());
    uint8_t* p = ppm.data() + header.size();
    if (colour) {
        std::copy_n(data, 3 * pixels, p);
    } else {
        for (size_t i = 0; i < pixels; ++i)
            p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = data[i];
    }
    // c44 refuses a file shorter than its header probe (a 1 x 1 image): line
    // feeds after the pixels make the file long enough and are not read.
    if (ppm.size() < 64)
        ppm.resize(64, '\n');
    std::vector<uint8_t> djvu;
    if (!RunDjvuEncoder("c44", args, "in.ppm", ppm, djvu))
        return 0;
    return out.Complete(djvu.data(), djvu.size());
}

}  // namespace pixelcodec

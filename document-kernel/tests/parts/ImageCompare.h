#pragma once
// Drawn pages against other pictures: the page rendered into a binary PPM,
// and ImageMagick's compare, whose normalised RMSE gives the similarity.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "render/RenderDevice.h"
#include "zem/QuirDocument.h"

inline std::string RunOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[512];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

inline bool HasTool(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null").c_str()) == 0; }

// The page drawn at `dpi` into a white buffer, written as a binary PPM.
inline bool RenderToPpm(IQuirDocument* document, int32_t page, double dpi, const std::string& path)
{
    QuirRect box{};
    if (document->GetBox(0, &box) != 0)
        return false;
    const double scale = document->GetUnit() / 25.4 * dpi;
    const int w = static_cast<int>(std::lround((box.right - box.left) * scale));
    const int h = static_cast<int>(std::lround((box.bottom - box.top) * scale));
    std::vector<uint32_t> pixels(size_t(w) * h, 0xFFFFFFFFu);
    RenderTarget target;
    target.width = w;
    target.height = h;
    target.pixelFormat = ZEM_PIXELS_OPAQUE;
    target.dpi = static_cast<int32_t>(dpi);
    target.pixels = pixels.data();
    QuirRenderRecord record{page, ZEM_DEVICE_RASTER, &target, box, 1.0, 1.0, 0.0, RF_ANTIALIAS | RF_FILTER_BITMAPS,
                            1.0, 0};
    int32_t result = document->RenderPage(&record, nullptr);
    document->ReleasePage(page);
    if (result != 0)
        return false;
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    for (uint32_t pixel : pixels) {
        const char rgb[3] = {char((pixel >> 16) & 0xFF), char((pixel >> 8) & 0xFF), char(pixel & 0xFF)};
        out.write(rgb, 3);
    }
    return bool(out);
}

// 1 - normalised RMSE of two images of one size; -1 when compare fails.
inline double Similarity(const std::string& a, const std::string& b)
{
    std::string output = RunOutput("compare -metric RMSE '" + a + "' '" + b + "' null:");
    size_t open = output.find('(');
    if (open == std::string::npos)
        return -1;
    return 1.0 - std::atof(output.c_str() + open + 1);
}

// A binary PPM read back as RGB rows (empty when it does not read).
struct PpmPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    uint32_t At(int x, int y) const
    {
        const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
        return uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
    }
    // Pixels in the box darker than mid grey in every channel.
    int Dark(int x0, int y0, int x1, int y1) const
    {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint32_t c = At(x, y);
                count += ((c >> 16) & 0xFF) < 128 && ((c >> 8) & 0xFF) < 128 && (c & 0xFF) < 200;
            }
        return count;
    }
};

inline PpmPicture ReadPpm(const std::string& path)
{
    PpmPicture picture;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int depth = 0;
    in >> magic >> picture.width >> picture.height >> depth;
    in.get();
    if (!in || magic != "P6" || picture.width <= 0 || picture.height <= 0 || picture.width > 10000 ||
        picture.height > 10000) {
        picture.width = picture.height = 0;
        return picture;
    }
    picture.rgb.resize(size_t(picture.width) * size_t(picture.height) * 3);
    in.read(reinterpret_cast<char*>(picture.rgb.data()), std::streamsize(picture.rgb.size()));
    return picture;
}

// The PPM written as PNG beside it and compared with the golden (rewritten
// from it when DRAVO_UPDATE_GOLDENS is set); -1 when conversion fails.
inline double GoldenSimilarity(const std::string& ppm, const std::string& golden)
{
    const std::string png = ppm.substr(0, ppm.rfind('.')) + ".png";
    if (!RunOutput("convert '" + ppm + "' '" + png + "'").empty())
        return -1;
    if (std::getenv("DRAVO_UPDATE_GOLDENS"))
        RunOutput("cp '" + png + "' '" + golden + "'");
    return Similarity(png, golden);
}

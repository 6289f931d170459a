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

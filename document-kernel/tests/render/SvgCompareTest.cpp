// Drawings of the raster device against rsvg-convert's rendering of the same
// picture written as SVG. Tolerance: a mean difference of at most 3 per
// channel, and at most 1.5% of the pixels off by more than 64 in a channel
// (edges are anti-aliased differently).
#include <cairo.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "RasterTarget.h"

namespace {

constexpr int kWidth = 200, kHeight = 160;

// Owns a temporary directory for as long as the object lives. The path stays empty when the
// directory could not be made.
class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zem-svg-XXXXXX").string();
        // mkdtemp replaces the X characters in the string's own buffer, so the pattern holds the
        // real name only after success.
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~ScratchDir()
    {
        // The error_code overload reports failure without throwing, which matters inside a
        // destructor.
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The defaults lie far above both limits of the test, so a comparison that could not be made fails
// the scene instead of passing as a perfect match.
struct Difference {
    double mean = 1e9;
    double farShare = 1;
};

// Renders the SVG with rsvg-convert and compares it with the buffer.
Difference CompareWithSvg(const RasterTargetFixture& f, const std::string& svg)
{
    ScratchDir dir;
    std::string svgPath = dir.Path() + "/in.svg", pngPath = dir.Path() + "/out.png";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the converter starts. The white rectangle matches the white fill of the test's buffer.
    std::ofstream(svgPath) << "<svg xmlns='http://www.w3.org/2000/svg' width='" << kWidth << "' height='" << kHeight
                           << "'><rect width='100%' height='100%' fill='white'/>" << svg << "</svg>";
    std::string command = "rsvg-convert -o '" + pngPath + "' '" + svgPath + "'";
    // A converter that is missing or fails gives a non-zero status, and the default result then
    // fails the test.
    if (std::system(command.c_str()) != 0)
        return {};
    // On failure cairo returns an error surface, not null, so the status has to be checked, and
    // the surface can be destroyed on either path.
    cairo_surface_t* png = cairo_image_surface_create_from_png(pngPath.c_str());
    Difference d;
    // The loop reads kWidth by kHeight pixels from both images, so a PNG of another size must not
    // reach it.
    if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(png) == kWidth &&
        cairo_image_surface_get_height(png) == kHeight) {
        const uint8_t* data = cairo_image_surface_get_data(png);
        int stride = cairo_image_surface_get_stride(png);
        double sum = 0;
        int far = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Cairo keeps a pixel as a native-endian 32-bit word with blue in the low byte,
                // the layout of the buffer. Rows are found by stride because they may be padded.
                uint32_t theirs = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
                uint32_t ours = f.At(x, y);
                int worst = 0;
                // Shifts 0, 8 and 16 cover blue, green and red; alpha is left out.
                for (int shift = 0; shift < 24; shift += 8) {
                    int diff = std::abs(int((theirs >> shift) & 0xFF) - int((ours >> shift) & 0xFF));
                    sum += diff;
                    worst = std::max(worst, diff);
                }
                // A pixel counts once, however many of its channels are off, and a difference of
                // exactly 64 does not count.
                far += worst > 64;
            }
        // The mean is over 96000 channel values, the share over 32000 pixels, so the 1.5% limit
        // allows 480 far pixels.
        d.mean = sum / (3.0 * kWidth * kHeight);
        d.farShare = double(far) / (kWidth * kHeight);
    }
    cairo_surface_destroy(png);
    return d;
}

// One picture in two forms: device calls, and an SVG fragment that CompareWithSvg wraps in the
// root element. Change both together.
struct Scene {
    const char* name;
    std::function<void(IZemRenderDevice&)> draw;
    const char* svg;
};

// The pen belongs to the device, so cap, join and dash set before the call apply to this stroke as
// well.
void Stroke(IZemRenderDevice& d, IZemRenderPath* path, uint32_t colour, double width)
{
    d.GetPen()->SetColor(colour);
    d.GetPen()->SetWidth(width);
    d.StrokePath(path);
}

const Scene kScenes[] = {
    {"joins caps dashes ellipse arc",
     [](IZemRenderDevice& d) {
         std::unique_ptr<IZemRenderPath> p(d.CreatePath(nullptr));
         IZemRenderPen* pen = d.GetPen();
         p->MoveTo(10, 10);
         p->LineTo(60, 40);
         p->LineTo(110, 10);
         pen->SetLineCap(ZEM_CAP_ROUND);
         pen->SetLineJoin(ZEM_JOIN_ROUND);
         Stroke(d, p.get(), 0xFFFF0000, 8);
         p->Reset();
         p->MoveTo(120, 20);
         p->LineTo(150, 50);
         p->LineTo(180, 20);
         pen->SetLineCap(ZEM_CAP_SQUARE);
         pen->SetLineJoin(ZEM_JOIN_BEVEL);
         Stroke(d, p.get(), 0xFF008000, 6);
         p->Reset();
         p->MoveTo(10, 70);
         p->LineTo(150, 70);
         const double dash[2] = {12, 6};
         pen->SetLineCap(ZEM_CAP_FLAT);
         // The SVG has the same 12 and 6 at a stroke width of 4: the lengths are in drawing units,
         // not multiples of the pen width.
         pen->SetDashPattern(dash, 2, 0);
         pen->SetDashStyle(ZEM_DASH_CUSTOM);
         Stroke(d, p.get(), 0xFF0000FF, 4);
         // The arc below uses the same pen and must come out solid.
         pen->SetDashStyle(0);
         p->Reset();
         // Corner and size: 20, 100, 80, 40 gives centre (60, 120) and radii 40 and 20, as in the
         // SVG.
         p->AddEllipse(20, 100, 80, 40);
         d.GetBrush()->SetColor(0xFF00A000);
         d.FillPath(p.get());
         p->Reset();
         // Here the box is left, top, right, bottom, so the centre is (150, 120) and the radii are
         // 40 and 30. The sweep of 270 degrees runs clockwise from (190, 120) to (150, 90).
         const double box[4] = {110, 90, 190, 150};
         p->AddArc(box, 0, 270, nullptr);
         pen->SetLineJoin(ZEM_JOIN_MITER);
         Stroke(d, p.get(), 0xFF000000, 3);
     },
     "<path d='M10 10 L60 40 L110 10' stroke='#f00' stroke-width='8' fill='none' stroke-linecap='round' "
     "stroke-linejoin='round'/>"
     "<path d='M120 20 L150 50 L180 20' stroke='#008000' stroke-width='6' fill='none' stroke-linecap='square' "
     "stroke-linejoin='bevel'/>"
     "<path d='M10 70 L150 70' stroke='#00f' stroke-width='4' stroke-dasharray='12 6'/>"
     "<ellipse cx='60' cy='120' rx='40' ry='20' fill='#00a000'/>"
     "<path d='M190 120 A40 30 0 1 1 150 90' stroke='#000' stroke-width='3' fill='none'/>"},
    {"axial shading",
     [](IZemRenderDevice& d) {
         d.ClipRect(0, 0, 200, 80, ZEM_CLIP_INTERSECT);
         d.DrawAxialShading(0, 0, 3, 20, 0, 0xFFFF0000, 180, 0, 0xFF0000FF);
         // The second clip must replace the first: the two halves do not overlap, so intersecting
         // them would leave nothing to paint.
         d.ClipRect(0, 80, 200, 160, ZEM_CLIP_REPLACE);
         // The axis is about 56.57 long but the cycle is 40, so the SVG gradient ends 40 along the
         // diagonal, at 40 / sqrt(2) = 28.2843 from the start in x and y, and reflects from there.
         d.DrawAxialShading(2, 40, 3, 0, 80, 0xFFFFFF00, 40, 120, 0xFF00FFFF);
     },
     "<defs><linearGradient id='a' gradientUnits='userSpaceOnUse' x1='20' y1='0' x2='180' y2='0'>"
     "<stop offset='0' stop-color='#f00'/><stop offset='1' stop-color='#00f'/></linearGradient>"
     "<linearGradient id='b' gradientUnits='userSpaceOnUse' x1='0' y1='80' x2='28.2843' y2='108.2843' spreadMethod='reflect'>"
     "<stop offset='0' stop-color='#ff0'/><stop offset='1' stop-color='#0ff'/></linearGradient></defs>"
     "<rect width='200' height='80' fill='url(#a)'/><rect y='80' width='200' height='80' fill='url(#b)'/>"},
    {"radial shading",
     [](IZemRenderDevice& d) {
         // Colour bytes run blue, green, red, alpha, so this centre is red. Both circles extend,
         // which corresponds to the default padding of an SVG gradient.
         ShadingCircle s{60, 80, 0, 1, {0, 0, 255, 255}};
         ShadingCircle e{60, 80, 50, 1, {255, 0, 0, 255}};
         d.ClipRect(0, 0, 100, 160, ZEM_CLIP_INTERSECT);
         d.DrawRadialShading(0, 0, 0, 0, &s, &e);
         // A start circle of radius 0 acts as the SVG focal point. It lies 20 from the end centre,
         // inside the radius of 40.
         ShadingCircle fs{130, 80, 0, 1, {0, 255, 255, 255}};
         ShadingCircle fe{150, 80, 40, 1, {0, 128, 0, 255}};
         d.ClipRect(100, 0, 200, 160, ZEM_CLIP_REPLACE);
         d.DrawRadialShading(0, 0, 0, 0, &fs, &fe);
     },
     "<defs><radialGradient id='r' gradientUnits='userSpaceOnUse' cx='60' cy='80' r='50'>"
     "<stop offset='0' stop-color='#f00'/><stop offset='1' stop-color='#00f'/></radialGradient>"
     "<radialGradient id='f' gradientUnits='userSpaceOnUse' cx='150' cy='80' r='40' fx='130' fy='80'>"
     "<stop offset='0' stop-color='#ff0'/><stop offset='1' stop-color='#008000'/></radialGradient></defs>"
     "<rect width='100' height='160' fill='url(#r)'/><rect x='100' width='100' height='160' fill='url(#f)'/>"},
    {"clip path and even-odd fill",
     [](IZemRenderDevice& d) {
         std::unique_ptr<IZemRenderPath> clip(d.CreatePath(nullptr));
         clip->AddEllipse(10, 10, 100, 140);
         d.ClipPath(clip.get(), ZEM_CLIP_INTERSECT);
         std::unique_ptr<IZemRenderPath> ring(d.CreatePath(nullptr));
         ring->AddRectangle(0, 0, 200, 160);
         ring->AddRectangle(40, 40, 120, 80);
         // Mode 0 is compared with the even-odd rule, under which the inner rectangle is a hole.
         ring->SetFillMode(0);
         d.GetBrush()->SetColor(0xFF2040A0);
         d.FillPath(ring.get());
     },
     "<defs><clipPath id='c'><ellipse cx='60' cy='80' rx='50' ry='70'/></clipPath></defs>"
     "<path clip-path='url(#c)' fill-rule='evenodd' fill='#2040a0' d='M0 0 H200 V160 H0 Z M40 40 H160 V120 H40 Z'/>"},
    {"tiling pattern",
     [](IZemRenderDevice& d) {
         std::unique_ptr<IZemRenderBitmap> tile(d.CreateBitmap(10, 10));
         const uint8_t red[4] = {0, 0, 255, 255}, blue[4] = {255, 0, 0, 255};
         // Top left and bottom right are blue, the other two quarters red.
         for (int y = 0; y < 10; ++y)
             for (int x = 0; x < 10; ++x)
                 tile->SetPixel(x, y, (x < 5) != (y < 5) ? red : blue);
         // The grid starts at the origin, not at the box. With steps of 16 and a tile of 10, the
         // box's left edge at x 10 falls in a gap, and the first tile column inside it begins at x
         // 16.
         const double origin[2] = {0, 0}, box[4] = {10, 20, 190, 150};
         const CFloatMatrix identity;
         d.DrawTilingPattern(tile.get(), 16, 16, origin, box, 0, &identity);
     },
     "<defs><pattern id='p' patternUnits='userSpaceOnUse' width='16' height='16'>"
     "<rect width='5' height='5' fill='#00f'/><rect x='5' width='5' height='5' fill='#f00'/>"
     "<rect y='5' width='5' height='5' fill='#f00'/><rect x='5' y='5' width='5' height='5' fill='#00f'/>"
     "</pattern></defs><rect x='10' y='20' width='180' height='130' fill='url(#p)'/>"},
};

TEST(RasterSvgCompare, Scenes)
{
    for (const Scene& scene : kScenes) {
        RasterTargetFixture f(kWidth, kHeight, 0xFFFFFFFF);
        // The fixture drops its device when creation or attaching fails, and the next lines
        // dereference it.
        ASSERT_NE(f.device, nullptr);
        f.device->SetRenderFlags(RF_ANTIALIAS | RF_FILTER_BITMAPS);
        scene.draw(*f.device);
        Difference d = CompareWithSvg(f, scene.svg);
        EXPECT_LE(d.mean, 3.0) << scene.name;
        EXPECT_LE(d.farShare, 0.015) << scene.name;
    }
}

}  // namespace

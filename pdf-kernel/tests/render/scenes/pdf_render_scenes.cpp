// Draws one named scene through the raster render device into a 64 x 64
// white buffer and writes its pixels (bytes blue, green, red, alpha, rows
// top-down) to stdout. check_scenes.py draws the same scenes with pycairo.
// With "--gdi BITS [--top-down]" the scene is drawn through the GDI device
// on a memory DC over a white DIB section of that many bits (24 or 32),
// bottom-up unless asked, and the DIB's pixels are written the same way.
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HULRasterDevice.h"
#include "platform/Gdi.h"

namespace {

// Draws one scene, picked by name, into a 64 x 64 target and writes its pixels to stdout as 4-byte
// words. main builds a device and a context over either a plain pixel buffer or a DIB selected
// into a DC, and a sorted map binds each scene name to a Scene method with fixed arguments. The
// methods share that one device and context. The context is released before the pixels are read,
// and a DIB is copied into the same buffer, so both targets leave through one write. The exit code
// is 0 on success, 1 on a short write and 2 on bad arguments, an unknown scene or a null context.
constexpr int32_t kSize = 64;

// Borrows the device and the context; main owns both and releases the context after the draw.
// Brushes, pens, paths and bitmaps made here belong to the method that makes them and are held in
// unique_ptr.
struct Scene {
    IHULRenderDevice& device;
    void* context;

    IHULRenderBrush* Brush(uint32_t argb)
    {
        // Splits the word from its low byte up: 0xFFCC2020 becomes 20 20 CC FF, that is blue,
        // green, red, alpha.
        uint8_t bgra[4] = {uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16), uint8_t(argb >> 24)};
        return device.CreateSolidBrush(bgra);
    }
    IHULRenderPath* Star()
    {
        IHULRenderPath* path = device.CreatePath(nullptr);
        // The points are joined in an order that makes the edges cross, so the middle of the star
        // is enclosed twice. Even-odd filling leaves that middle empty and winding filling paints
        // it, which is how the two fill scenes differ.
        const double pts[5][2] = {{32, 4}, {50, 60}, {4, 24}, {60, 24}, {14, 60}};
        path->MoveTo(pts[0][0], pts[0][1]);
        for (int i = 1; i < 5; ++i)
            path->LineTo(pts[i][0], pts[i][1]);
        path->CloseFigure();
        return path;
    }
    void Fill(int32_t fillMode)
    {
        std::unique_ptr<IHULRenderBrush> brush(Brush(0xFFCC2020));
        std::unique_ptr<IHULRenderPath> star(Star());
        device.FillPath(context, brush.get(), star.get(), fillMode, 4, false, nullptr, false, false);
    }
    void Stroke(double width, int32_t cap, int32_t join, bool dashed)
    {
        std::unique_ptr<IHULRenderPen> pen(device.CreatePen(context));
        pen->SetWidth(width);
        pen->SetColor(0xFF2040A0);
        pen->SetLineCap(cap);
        pen->SetLineJoin(join);
        if (dashed) {
            const double dash[2] = {6, 3};
            pen->SetDashStyle(ZEM_DASH_CUSTOM);
            pen->SetDashPattern(dash, 2, 0);
        }
        // The path stays open, so the stroke shows a cap at (10, 50) and at (52, 50) and a join at
        // (30, 12). Closing it would hide the caps.
        std::unique_ptr<IHULRenderPath> path(device.CreatePath(nullptr));
        path->MoveTo(10, 50);
        path->LineTo(30, 12);
        path->LineTo(52, 50);
        device.StrokePath(context, pen.get(), path.get(), 4, false, nullptr);
    }
    void Clip(int32_t combine)
    {
        // Taken as edges, the two squares overlap in (24, 24)-(40, 40), so each has a part of its
        // own and a shared part.
        double a[4] = {8, 8, 40, 40}, b[4] = {24, 24, 56, 56}, all[4] = {0, 0, kSize, kSize};
        device.ClipRect(context, a, 0, false, nullptr);
        device.ClipRect(context, b, combine, false, nullptr);
        std::unique_ptr<IHULRenderBrush> brush(Brush(0xFF20A040));
        // Filling the whole target leaves paint exactly where the combined clip lets it through.
        device.FillRectangle(context, brush.get(), all, 0, 3, false, nullptr);
    }
    void Layer(bool multiply)
    {
        // Background, then a group at (16, 12) holding a disc and a bar.
        double back[4] = {0, 0, kSize, 32};
        // The band ends at y 32 while the group spans y 12 to 52, so the group is composed over
        // yellow above and over white below.
        std::unique_ptr<IHULRenderBrush> yellow(Brush(0xFFE0C040));
        device.FillRectangle(context, yellow.get(), back, 0, 3, false, nullptr);
        HULGroupPlacement group{16, 12, 40, 40, 0.5, multiply ? HUL_BLEND_MULTIPLY : 0, nullptr, false};
        DrawTransparencyGroup(device, context, group, [&] {
            std::unique_ptr<IHULRenderBrush> blue(Brush(0xFF3050D0));
            std::unique_ptr<IHULRenderPath> disc(device.CreatePath(nullptr));
            disc->AddEllipse(20, 16, 30, 30);
            device.FillPath(context, blue.get(), disc.get(), 1, 4, false, nullptr, false, false);
            // The bar runs from 16 to 56, the group's left edge and 16 + 40, so coordinates inside
            // the group are still those of the target. Disc and bar are opaque in one blue; the
            // 0.5 belongs to the group as a whole.
            double bar[4] = {16, 40, 56, 46};
            device.FillRectangle(context, blue.get(), bar, 0, 3, false, nullptr);
        });
    }
    void Stencil()
    {
        // A 40-byte header is followed by two palette entries of 4 bytes.
        std::vector<uint8_t> info(40 + 8, 0);
        auto* h = reinterpret_cast<GdiBitmapInfoHeader*>(info.data());
        // A negative height makes the rows run top-down, so row y of the bits is row y of the
        // image.
        h->size = 40, h->width = 16, h->height = -16, h->planes = 1, h->bitCount = 1;
        uint32_t palette[2] = {0xFF000000, 0xFFFFFFFF};
        std::memcpy(info.data() + 40, palette, 8);
        // DIB rows are padded to 4 bytes: 16 pixels of one bit need 2, the other 2 stay zero. The
        // loop sets the bit of every other 4 x 4 cell, highest bit leftmost, so row 0 starts with
        // 0F 0F.
        std::vector<uint8_t> bits(16 * 4);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (!((x / 4 + y / 4) % 2 == 0))
                    bits[size_t(y) * 4 + x / 8] |= uint8_t(0x80 >> (x % 8));
        uint8_t ink[3] = {0x30, 0x90, 0xE0};
        device.DrawDibAt(context, 20, 24, reinterpret_cast<const HULBitmapInfo*>(info.data()), bits.data(), ink,
                         HUL_ROP_STENCIL, false, nullptr);
    }
    void Gradient()
    {
        // The axis runs from x 8 to 56 but the rectangle is wider, so the 8 columns at either side
        // show how the brush continues past its ends.
        double p1[2] = {8, 0}, p2[2] = {56, 0};
        uint8_t c1[3] = {0x20, 0x40, 0xF0}, c2[3] = {0xF0, 0x80, 0x10};
        std::unique_ptr<IHULRenderBrush> brush(device.CreateLinearGradientBrush(p1, p2, c1, c2));
        double rect[4] = {0, 8, kSize, 56};
        device.FillRectangle(context, brush.get(), rect, 0, 3, false, nullptr);
    }
    void Texture()
    {
        std::unique_ptr<IHULRenderBitmap> tile(device.CreateBitmap(4, 4));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                // Equal comparisons pick the top left and bottom right 2 x 2 cells, which makes a
                // checkerboard.
                uint32_t v = (x < 2) == (y < 2) ? 0xFF2060C0 : 0xFFF0F0F0;
                tile->SetPixel(x, y, reinterpret_cast<const uint8_t*>(&v));
            }
        // Scales by 3 and moves by (5, 7): a tile covers 12 x 12 pixels and its pixel (1, 1)
        // starts at (8, 10).
        CFloatMatrix m(3, 0, 0, 3, 5, 7);
        std::unique_ptr<IHULRenderBrush> brush(device.CreateTextureBrush(tile.get(), 0, &m));
        std::unique_ptr<IHULRenderPath> star(Star());
        device.FillPath(context, brush.get(), star.get(), 1, 4, false, nullptr, false, false);
    }
    // A 24 x 16 bitmap of two colour bands over the gradient, at (20, 24).
    void Bitmap(bool multiply)
    {
        Gradient();
        std::unique_ptr<IHULRenderBitmap> bitmap(device.CreateBitmap(24, 16));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x) {
                uint32_t v = y < 8 ? 0xFF40A0E0 : 0x80402010;  // premultiplied
                bitmap->SetPixel(x, y, reinterpret_cast<const uint8_t*>(&v));
            }
        if (multiply)
            device.DrawBitmapDarken(context, 20, 24, 1.0, bitmap.get(), false, nullptr);
        else
            device.DrawBitmap(context, 20, 24, 0.5, bitmap.get(), false, nullptr);
    }
    // A 16 x 16 coverage ramp through gamma 1.8 in a half-opaque blue.
    void Glyph()
    {
        Gradient();
        // Rows are 20 bytes apart though only 16 are used, so a reader that took the width for the
        // stride would shear the ramp. Values run from 0 to 15 * 16 + 15 = 255.
        std::vector<uint8_t> coverage(16 * 20);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                coverage[size_t(y) * 20 + x] = uint8_t(y * 16 + x);
        HULGlyphMask mask{0, 16, 16, 20, coverage.data()};
        device.SetGamma(1.8);
        device.DrawGlyphMask(context, &mask, 20, 20, 0xC02040C0);
    }
    void Blend(int32_t mode)
    {
        Gradient();
        std::unique_ptr<IHULRenderBrush> brush(Brush(0xFF80C040));
        double rect[4] = {16, 0, 48, kSize};
        // Set only after the gradient, so the backdrop is painted in mode 0. The strip covers x 16
        // to 48 over the full height and so meets both the gradient and the white rows above and
        // below it.
        device.SetBlendMode(context, mode);
        device.FillRectangle(context, brush.get(), rect, 0, 3, false, nullptr);
        device.SetBlendMode(context, 0);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    int bits = 0;
    bool topDown = false;
    for (int i = 2; i < argc; ++i) {
        // A trailing --gdi without a number fails this test and ends in the usage error.
        if (std::strcmp(argv[i], "--gdi") == 0 && i + 1 < argc)
            bits = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--top-down") == 0)
            topDown = true;
        else
            return 2;
    }
    if (argc < 2 || (bits != 0 && bits != 24 && bits != 32))
        return 2;
    std::unique_ptr<IHULRenderDevice> device(NewHULRenderDevice(bits ? HUL_DEVICE_GDI : HUL_DEVICE_RASTER));
    std::vector<uint32_t> pixels(size_t(kSize) * kSize, 0xFFFFFFFF);
    RenderTarget target;
    target.width = target.height = kSize;
    target.pixelFormat = 2;
    target.dpi = 72;
    target.pixels = pixels.data();
    // Declared before the DC, so the DC that has the bitmap selected is destroyed first.
    std::unique_ptr<CGdiBitmap> dib;
    CGdiDc dc;
    CGdiDc* dcWord = &dc;
    if (bits) {
        dib = CGdiBitmap::CreateDibSection(GdiDibHeader(kSize, topDown ? -kSize : kSize, uint16_t(bits)));
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x)
                dib->SetRgb(x, y, 0xFFFFFF);
        dc.SelectBitmap(dib.get());
    }
    Scene s{*device, bits ? device->CreateContext(HUL_TARGET_DC, &dcWord, nullptr, nullptr)
                          : device->CreateContext(HUL_TARGET_BUFFER, &target, nullptr, nullptr)};
    std::map<std::string, std::function<void()>> scenes = {
        {"fill-evenodd", [&] { s.Fill(0); }},
        {"fill-winding", [&] { s.Fill(1); }},
        {"stroke-flat-miter", [&] { s.Stroke(8, 0, 0, false); }},
        {"stroke-square-bevel", [&] { s.Stroke(8, 1, 1, false); }},
        {"stroke-round-round", [&] { s.Stroke(8, 2, 2, false); }},
        {"stroke-dash", [&] { s.Stroke(3, 0, 0, true); }},
        {"stroke-hairline", [&] { s.Stroke(0, 0, 0, false); }},
        {"layer", [&] { s.Layer(false); }},
        {"layer-multiply", [&] { s.Layer(true); }},
        {"stencil", [&] { s.Stencil(); }},
        {"gradient", [&] { s.Gradient(); }},
        {"texture", [&] { s.Texture(); }},
        {"bitmap-opacity", [&] { s.Bitmap(false); }},
        {"glyph-gamma", [&] { s.Glyph(); }},
        {"bitmap-multiply", [&] { s.Bitmap(true); }},
    };
    // combine is captured by value because the loop variable is gone by the time the scene runs.
    for (int32_t combine = 0; combine < 6; ++combine)
        scenes["clip-" + std::to_string(combine)] = [&s, combine] { s.Clip(combine); };
    for (int32_t mode : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})
        scenes["blend-" + std::to_string(mode)] = [&s, mode] { s.Blend(mode); };
    std::string name = argv[1];
    auto it = scenes.find(name);
    if (name == "list")
        for (const auto& [key, draw] : scenes)
            std::printf("%s\n", key.c_str());
    else if (it != scenes.end())
        it->second();
    device->ReleaseContext(s.context);
    if (name == "list")
        return 0;
    if (it == scenes.end() || !s.context)
        return 2;
    if (dib)
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x)
                pixels[size_t(y) * kSize + size_t(x)] = 0xFF000000u | dib->GetRgb(x, y);
    return std::fwrite(pixels.data(), 4, pixels.size(), stdout) == pixels.size() ? 0 : 1;
}

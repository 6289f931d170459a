// Path fills, strokes and bitmap drawing (300 and 1000 pixels wide) through the PDF raster render device,
// each next to the same drawing made with plain cairo on a buffer of the same
// size. Target: the device costs no more than 20% over cairo (compare the
// items_per_second of each Device/Cairo pair).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "HULRasterDevice.h"

namespace {

// Times each kind of drawing twice, once through the device and once through cairo, into 32-bit
// page buffers that start out opaque white. Each benchmark builds its own fixture before the timed
// loop and steps a counter from 1, so the n-th drawing of a pair lands at the same place in both.
// One shared generator supplies the path outlines, and Paint gives both source bitmaps the same
// bytes. Each fixture draws into a vector it owns, so the context or surface has to go before that
// vector does.
constexpr int32_t kWidth = 1240, kHeight = 1754;  // A4 at 150 dpi

// A closed curvy figure of 24 segments at a position that moves per call.
template <class Move, class Curve, class Close>
void Figure(int64_t i, Move move, Curve curve, Close close)
{
    // The margin of 200 keeps the figure on the page, as its points reach at most x + 190 and y +
    // 180. With i = 30, x is 1110 % 1040 = 70 and y is 1590 % 1554 = 36.
    double x = double(i * 37 % (kWidth - 200)), y = double(i * 53 % (kHeight - 200));
    move(x, y + 50);
    for (int k = 0; k < 24; ++k) {
        // 24 steps of 15 degrees make one full turn. Each curve ends at a + 0.26, just short of
        // the next step's angle (about a + 0.262), and the next curve starts from that end point.
        double a = k * 3.14159265 / 12;
        curve(x + 100 + 90 * std::cos(a), y + 100 + 60 * std::sin(a), x + 100 + 40 * std::cos(a + 0.2),
              y + 100 + 80 * std::sin(a + 0.2), x + 100 + 70 * std::cos(a + 0.26), y + 100 + 70 * std::sin(a + 0.26));
    }
    close();
}

// Half-transparent grey pixels: a new surface counts as clear, and cairo
// skips drawing a clear one.
void Paint(cairo_surface_t* surface)
{
    // Cairo wants a flush before its pixels are touched directly and a mark_dirty afterwards, or
    // it may keep using what it knew of the old contents.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    // The stride can be wider than a row's pixels, so the fill takes in the padding. Equal bytes
    // make a valid premultiplied pixel: no colour exceeds the alpha of 0x60.
    std::fill_n(data, size_t(cairo_image_surface_get_stride(surface)) * cairo_image_surface_get_height(surface),
                uint8_t(0x60));
    cairo_surface_mark_dirty(surface);
}

struct DeviceFixture {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kWidth) * kHeight, 0xFFFFFFFF);
    RenderTarget target;
    std::unique_ptr<IHULRenderDevice> device{NewHULRenderDevice(1)};
    void* context = nullptr;
    DeviceFixture()
    {
        target.width = kWidth, target.height = kHeight, target.pixelFormat = 2, target.dpi = 150;
        target.pixels = pixels.data();
        context = device->CreateContext(HUL_TARGET_BUFFER, &target, nullptr, nullptr);
    }
    // The context goes first, while the device is still alive; the members then follow in reverse
    // order, so the pixels outlast both.
    ~DeviceFixture() { device->ReleaseContext(context); }
    // The caller owns the returned path. The benchmarks hold it in a unique_ptr inside the loop,
    // so creating and deleting it is part of the timed work.
    IHULRenderPath* Path(int64_t i)
    {
        IHULRenderPath* path = device->CreatePath(nullptr);
        Figure(
            i, [&](double x, double y) { path->MoveTo(x, y); },
            [&](double a, double b, double c, double d, double e, double f) { path->CubicTo(a, b, c, d, e, f); },
            [&] { path->CloseFigure(); });
        return path;
    }
};

struct CairoFixture {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kWidth) * kHeight, 0xFFFFFFFF);
    // The surface uses the vector's memory without a copy, with rows of 1240 * 4 = 4960 bytes. The
    // member order matters, as each initialiser uses the member before it.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                                   CAIRO_FORMAT_ARGB32, kWidth, kHeight, kWidth * 4);
    cairo_t* cr = cairo_create(surface);
    ~CairoFixture()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // Adds to the current path held by cr, which has to be empty on entry; cairo_fill and
    // cairo_stroke see to that by clearing it.
    void Path(int64_t i)
    {
        Figure(
            i, [&](double x, double y) { cairo_move_to(cr, x, y); },
            [&](double a, double b, double c, double d, double e, double f) { cairo_curve_to(cr, a, b, c, d, e, f); },
            [&] { cairo_close_path(cr); });
    }
};

void Device_Fill(benchmark::State& state)
{
    DeviceFixture f;
    // Must stay the same colour as in Cairo_Fill, which passes 0xC0 as red, 0x80 as green and 0x40
    // as blue.
    uint8_t colour[4] = {0x40, 0x80, 0xC0, 0xFF};
    std::unique_ptr<IHULRenderBrush> brush(f.device->CreateSolidBrush(colour));
    int64_t i = 0;
    for (auto _ : state) {
        std::unique_ptr<IHULRenderPath> path(f.Path(++i));
        f.device->FillPath(f.context, brush.get(), path.get(), 1, 4, false, nullptr, false, false);
    }
    state.SetItemsProcessed(state.iterations());
}

void Cairo_Fill(benchmark::State& state)
{
    CairoFixture f;
    int64_t i = 0;
    for (auto _ : state) {
        f.Path(++i);
        cairo_set_source_rgba(f.cr, 0xC0 / 255.0, 0x80 / 255.0, 0x40 / 255.0, 1);
        cairo_set_fill_rule(f.cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill(f.cr);
    }
    state.SetItemsProcessed(state.iterations());
}

void Device_Stroke(benchmark::State& state)
{
    DeviceFixture f;
    std::unique_ptr<IHULRenderPen> pen(f.device->CreatePen(nullptr));
    // Width and join have their counterparts in Cairo_Stroke (3 and round); change them together.
    pen->SetWidth(3);
    pen->SetLineJoin(2);
    int64_t i = 0;
    for (auto _ : state) {
        std::unique_ptr<IHULRenderPath> path(f.Path(++i));
        f.device->StrokePath(f.context, pen.get(), path.get(), 4, false, nullptr);
    }
    state.SetItemsProcessed(state.iterations());
}

void Cairo_Stroke(benchmark::State& state)
{
    CairoFixture f;
    int64_t i = 0;
    for (auto _ : state) {
        f.Path(++i);
        cairo_set_source_rgba(f.cr, 0, 0, 0, 1);
        cairo_set_line_width(f.cr, 3);
        cairo_set_line_join(f.cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(f.cr);
    }
    state.SetItemsProcessed(state.iterations());
}

void Device_Bitmap(benchmark::State& state)
{
    DeviceFixture f;
    // Multiplying first keeps the ratio: 300 gives 200 rows and 1000 gives 666.
    int32_t w = int32_t(state.range(0)), h = w * 2 / 3;
    std::unique_ptr<IHULRenderBitmap> bitmap(f.device->CreateBitmap(w, h));
    Paint(HULKitBitmapOf(bitmap.get())->Surface());
    int64_t i = 0;
    for (auto _ : state) {
        ++i;
        // A 300-pixel image always fits the page (at most 899 + 300 = 1199 of 1240), while a
        // 1000-pixel one is cut off at the right once x passes 240.
        f.device->DrawBitmap(f.context, double(i * 37 % 900), double(i * 53 % 1500), 0.8, bitmap.get(), false,
                             nullptr);
    }
    state.SetItemsProcessed(state.iterations());
}

void Cairo_Bitmap(benchmark::State& state)
{
    CairoFixture f;
    int32_t w = int32_t(state.range(0)), h = w * 2 / 3;
    cairo_surface_t* bitmap = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    Paint(bitmap);
    int64_t i = 0;
    for (auto _ : state) {
        ++i;
        double x = double(i * 37 % 900), y = double(i * 53 % 1500);
        // The save and restore undo the translation and the clip. Without them the offsets would
        // add up and the clips would intersect until little or nothing was drawn.
        cairo_save(f.cr);
        cairo_translate(f.cr, x, y);
        // Must follow the translation, because cairo fixes the source's position by the matrix in
        // force at this call. The filter belongs to the source pattern, so it can only be set
        // after it.
        cairo_set_source_surface(f.cr, bitmap, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(f.cr), CAIRO_FILTER_BILINEAR);
        cairo_rectangle(f.cr, 0, 0, w, h);
        cairo_clip(f.cr);
        // 204 / 255 is the 0.8 opacity passed to DrawBitmap.
        cairo_paint_with_alpha(f.cr, 204 / 255.0);
        cairo_restore(f.cr);
    }
    cairo_surface_destroy(bitmap);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(Device_Fill);
BENCHMARK(Cairo_Fill);
BENCHMARK(Device_Stroke);
BENCHMARK(Cairo_Stroke);
// Small images show the device's fixed cost per call; page-sized ones its share.
BENCHMARK(Device_Bitmap)->Arg(300)->Arg(1000);
BENCHMARK(Cairo_Bitmap)->Arg(300)->Arg(1000);

}  // namespace

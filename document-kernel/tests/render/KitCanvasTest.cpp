/*
 * Checks the kit's matrix arithmetic and its canvas against cairo, which serves as the reference.
 * The matrix test runs each operation through the kit and through cairo and compares the results
 * bit for bit. The canvas tests first settle which pixel descriptions give a usable canvas, then
 * send one list of moves, clips and fills to a canvas over raw pixels and to one over a cairo
 * surface. The two buffers must end up equal byte for byte, so the order of the calls has to be
 * the same for both.
 */
#include "render/KitCanvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/KitMatrix.h"

namespace {

// Compares bits, not values: 0.0 and -0.0 count as different here, though == would call them
// equal. The struct is six doubles, so there is no padding to upset memcmp.
bool SameMatrix(const cairo_matrix_t& a, const cairo_matrix_t& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The canvas's own arithmetic gives cairo's matrices bit for bit, so that
// moving a canvas without cairo changes no drawing.
TEST(KitMatrix, ProductsMovesAndPointsAreCairos)
{
    // Identity, a scale with y turned over (y 792 maps to 0), a turn by 45 degrees with an offset,
    // and entries from 1e-9 to 1e12. The last one makes a different order of additions or
    // multiplications show up as a changed low bit.
    const cairo_matrix_t starts[] = {
        {1, 0, 0, 1, 0, 0},
        {4.1666666666666667, 0, 0, -4.1666666666666667, 0, 3300},
        {0.7071067811865476, 0.7071067811865475, -0.7071067811865475, 0.7071067811865476, 12.25, -7.5},
        {1e-9, 3.3, -2.2, 1e12, 1.0 / 3, 2.0 / 3},
    };
    const double moves[][2] = {{0, 0}, {0.1, -0.3}, {612.5, 792.25}, {-1e-7, 3e9}};
    for (const cairo_matrix_t& start : starts) {
        for (const cairo_matrix_t& other : starts) {
            cairo_matrix_t theirs;
            cairo_matrix_multiply(&theirs, &other, &start);
            // The order of the factors matters: as in cairo, the first matrix is applied to a
            // point first and the second to its result.
            EXPECT_TRUE(SameMatrix(KitMatrixProduct(other, start), theirs));
        }
        for (const auto& move : moves) {
            cairo_matrix_t ours = start, theirs = start;
            KitMatrixTranslate(ours, move[0], move[1]);
            cairo_matrix_translate(&theirs, move[0], move[1]);
            EXPECT_TRUE(SameMatrix(ours, theirs)) << "translate " << move[0];
            ours = theirs = start;
            KitMatrixScale(ours, move[0], move[1]);
            cairo_matrix_scale(&theirs, move[0], move[1]);
            EXPECT_TRUE(SameMatrix(ours, theirs)) << "scale " << move[0];
            ours = theirs = start;
            // The angle is in radians as for cairo, so the 612.5 and -1e-7 of the moves are simply
            // a very large and a very small turn.
            KitMatrixRotate(ours, move[0]);
            cairo_matrix_rotate(&theirs, move[0]);
            EXPECT_TRUE(SameMatrix(ours, theirs)) << "rotate " << move[0];
            double x = move[0], y = move[1], tx = x, ty = y;
            KitMatrixTransformPoint(start, x, y);
            cairo_matrix_transform_point(&start, &tx, &ty);
            EXPECT_EQ(std::memcmp(&x, &tx, sizeof x), 0);
            EXPECT_EQ(std::memcmp(&y, &ty, sizeof y), 0);
        }
    }
    cairo_matrix_t identity;
    KitMatrixIdentity(identity);
    cairo_matrix_t theirs;
    cairo_matrix_init_identity(&theirs);
    EXPECT_TRUE(SameMatrix(identity, theirs));
}

TEST(KitCanvas, PixelsCairoWouldRefuseMakeNoCanvas)
{
    // Room for 64 x 8 pixels of 4 bytes, 2048 in all. The 32768 wide case describes far more than
    // that, so it has to be refused from its numbers alone.
    std::vector<uint8_t> memory(size_t(64) * 4 * 8);
    struct Case {
        const char* name;
        KitPixels pixels;
        bool valid;
    };
    // The refused strides each break one rule: 252 bytes hold 63 pixels, one short of 64, while
    // 250 is enough for 60 pixels (240 bytes) but is no multiple of 4.
    const Case cases[] = {
        {"rows of the width", {memory.data(), 64, 8, 256, CAIRO_FORMAT_ARGB32}, true},
        {"opaque, longer rows", {memory.data(), 60, 8, 256, CAIRO_FORMAT_RGB24}, true},
        {"no pixels", {nullptr, 64, 8, 256, CAIRO_FORMAT_ARGB32}, false},
        {"rows shorter than the width", {memory.data(), 64, 8, 252, CAIRO_FORMAT_ARGB32}, false},
        {"rows not of whole words", {memory.data(), 60, 8, 250, CAIRO_FORMAT_ARGB32}, false},
        {"a negative side", {memory.data(), 64, -1, 256, CAIRO_FORMAT_ARGB32}, false},
        {"wider than cairo takes", {memory.data(), 32768, 1, 32768 * 4, CAIRO_FORMAT_ARGB32}, false},
        {"not 32 bits", {memory.data(), 64, 8, 256, CAIRO_FORMAT_A8}, false},
    };
    for (const Case& c : cases) {
        CKitCanvas canvas(c.pixels);
        EXPECT_EQ(canvas.Valid(), c.valid) << c.name;
        EXPECT_EQ(canvas.Surface() != nullptr, c.valid) << c.name;
        if (c.valid) {
            // The canvas draws straight into the caller's memory and makes no copy, so that memory
            // must outlive the canvas.
            EXPECT_EQ(cairo_image_surface_get_data(canvas.Surface()), memory.data()) << c.name;
            EXPECT_EQ(canvas.Width(), c.pixels.width) << c.name;
        }
    }
}

// A canvas over pixels, moved and clipped before its first drawing, draws
// what a canvas over cairo's surface of the same pixels draws.
TEST(KitCanvas, OverPixelsDrawsAsOverTheirSurface)
{
    const int32_t w = 40, h = 30, stride = w * 4;
    std::vector<uint8_t> ours(size_t(stride) * h, 0), theirs(size_t(stride) * h, 0);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(theirs.data(), CAIRO_FORMAT_ARGB32, w, h, stride);
    CKitCanvas reference(surface);
    // Drops the test's own reference. The canvas is used until the end of the test, so it has to
    // hold a reference of its own.
    cairo_surface_destroy(surface);
    CKitCanvas canvas(KitPixels{ours.data(), w, h, stride, CAIRO_FORMAT_ARGB32});
    ASSERT_TRUE(reference.Valid());
    ASSERT_TRUE(canvas.Valid());
    KitPaint paint;
    paint.color = 0xFF2060A0;
    for (CKitCanvas* c : {&reference, &canvas}) {
        c->Translate(3.5, 2.25);
        c->Rotate(12);
        c->Scale(1.5, 0.75);
        c->ClipRect(0, 0, 20, 30, KIT_OP_INTERSECT);
        double bounds[4];
        // The bounds are not checked. Asking for them between the clip and the first drawing must
        // leave the drawing unchanged.
        c->GetClipBounds(bounds);
        CKitPath path;
        path.AddRect(-2, 1, 30, 25);
        c->DrawPath(path, paint);
        // The second rectangle is given in plain pixel coordinates, which also shows whether the
        // reset works the same on both canvases.
        c->ResetMatrix();
        path = CKitPath();
        path.AddRect(30, 20, 38, 28);
        c->DrawPath(path, paint);
    }
    EXPECT_TRUE(SameMatrix(reference.Matrix(), canvas.Matrix()));
    // Cairo may hold drawing back, so both surfaces are flushed before their bytes are read
    // directly.
    cairo_surface_flush(canvas.Surface());
    cairo_surface_flush(reference.Surface());
    EXPECT_EQ(ours, theirs);
    // Two blank buffers would compare equal as well. Counting the pixels with a nonzero alpha
    // byte, the fourth of each pixel, proves that something was drawn.
    size_t inked = 0;
    for (size_t i = 3; i < ours.size(); i += 4)
        inked += ours[i] != 0;
    EXPECT_GT(inked, 100u);
}

}  // namespace

/*
 * Draws through the raster render device and checks the pixels that come out, for plain and
 * encoded bitmaps and for a context built on a GDI DC. The first two tests draw into a white
 * PdfPageBuffer and read its pixels back; the last selects a bitmap into a DC, draws through the
 * context made for it and reads the bitmap's own memory. Page buffers are declared after the
 * device they use, so they are destroyed before it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/Gdi.h"
#include "render/RenderTestSupport.h"

namespace {

std::unique_ptr<IHULRenderDevice> NewRaster()
{
    return std::unique_ptr<IHULRenderDevice>(NewHULRenderDevice(1));
}

// Rows of the buffer as letters: R red, B blue, . white, ? anything else.
std::string Picture(const PdfPageBuffer& page)
{
    std::string out;
    for (int32_t y = 0; y < page.target.height; ++y) {
        for (int32_t x = 0; x < page.target.width; ++x) {
            uint32_t p = page.At(x, y);
            out += p == 0xFFFF0000 ? 'R' : p == 0xFF0000FF ? 'B' : p == 0xFFFFFFFF ? '.' : '?';
        }
        out += '\n';
    }
    return out;
}

TEST(PdfRasterImages, TransformedDibs)
{
    auto device = NewRaster();
    // Top row red, bottom row blue.
    PdfTestDib dib = PdfTestDib::Rgb32(1, 2, {0xFFFF0000, 0xFF0000FF});
    // Without a matrix the DIB lands at its own size in the top left corner. With one, b and c are
    // 0 here, so x goes to a * x + e and y to d * y + f. In "flipped" the red row, y from 0 to 1,
    // goes to 3 - y, which is page row 2, below the blue one.
    struct Case {
        const char* what;
        bool hasMatrix;
        CFloatMatrix matrix;
        const char* picture;
    } cases[] = {
        {"no matrix", false, {}, "R...\nB...\n....\n....\n"},
        {"scaled", true, {2, 0, 0, 1, 1, 1}, "....\n.RR.\n.BB.\n....\n"},
        {"flipped", true, {2, 0, 0, -1, 1, 3}, "....\n.BB.\n.RR.\n....\n"},
        {"mirrored", true, {-1, 0, 0, 1, 3, 1}, "....\n..R.\n..B.\n....\n"},
    };
    for (const Case& c : cases) {
        PdfPageBuffer page(*device, 4, 4);
        device->DrawDibTransformed(page.context, c.hasMatrix ? &c.matrix : nullptr, dib.Info(), dib.bits.data(),
                                   nullptr, 0, false, nullptr, false);
        EXPECT_EQ(Picture(page), c.picture) << c.what;
    }
}

TEST(PdfRasterImages, EncodedImagesAreDecodedAndFlipped)
{
    std::string path = std::string(DRAVO_SOURCE_DIR) + "/pdf-kernel/fuzz/corpus/fuzz_pdf_device_images/enc_seed.png";
    std::ifstream in(path, std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as an empty string, for which substr(2) would throw.
    ASSERT_GT(file.size(), 2u);
    std::string png = file.substr(2);
    std::vector<uint8_t> info(48, 0);
    auto* h = reinterpret_cast<GdiBitmapInfoHeader*>(info.data());
    // Width, height and bit count stay 0, so the picture's size can come only from the encoded
    // bytes.
    h->size = 40;
    h->sizeImage = static_cast<uint32_t>(png.size());
    auto device = NewRaster();
    PdfPageBuffer page(*device, 32, 32);
    device->DrawDibTransformed(page.context, nullptr, reinterpret_cast<const HULBitmapInfo*>(info.data()), png.data(),
                               nullptr, 0, false, nullptr, true);
    int changed = 0;
    for (uint32_t p : page.pixels)
        changed += p != 0xFFFFFFFF;
    EXPECT_GT(changed, 0);
    // Damaged bytes draw nothing.
    PdfPageBuffer untouched(*device, 8, 8);
    // Ten bytes cover the 8-byte PNG signature and two bytes of the first chunk, so there is no
    // pixel to decode.
    h->sizeImage = 10;
    device->DrawDibTransformed(untouched.context, nullptr, reinterpret_cast<const HULBitmapInfo*>(info.data()),
                               png.data(), nullptr, 0, false, nullptr, true);
    for (uint32_t p : untouched.pixels)
        EXPECT_EQ(p, 0xFFFFFFFFu);
}

TEST(PdfRasterContext, DcTargets)
{
    auto device = NewRaster();
    GdiBitmapInfoHeader header{};
    header.size = 40;
    header.width = 4;
    // A negative height makes the DIB top-down: row 0 comes first in memory.
    header.height = -3;
    header.planes = 1;
    header.bitCount = 32;
    auto bitmap = CGdiBitmap::CreateDibSection(header);
    ASSERT_NE(bitmap, nullptr);
    CGdiDc dc(150, 300);
    dc.SelectBitmap(bitmap.get());
    CGdiDc* word = &dc;
    double x = 0, y = 0;
    void* context = device->CreateContext(HUL_TARGET_DC, &word, &x, &y);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(x, 150);
    EXPECT_EQ(y, 300);
    uint8_t red[4] = {0, 0, 255, 255};
    std::unique_ptr<IHULRenderBrush> brush(device->CreateSolidBrush(red));
    double rect[4] = {1, 1, 2, 2};
    device->FillRectangle(context, brush.get(), rect, 0, 3, false, nullptr);
    device->ReleaseContext(context);
    GdiDibSection dib;
    ASSERT_TRUE(bitmap->GetDibSection(dib));
    uint32_t pixel = 0;
    // One row stride plus one 4-byte pixel reaches pixel (1, 1), inside the filled rectangle. The
    // brush bytes 0, 0, 255, 255 are blue, green, red, alpha and read back as 0xFFFF0000.
    std::memcpy(&pixel, dib.bits + dib.rowBytes + 4, 4);
    EXPECT_EQ(pixel, 0xFFFF0000u);
    // Bottom-up or 24-bit bitmaps, and a DC without a bitmap, are refused.
    header.height = 3;
    auto bottomUp = CGdiBitmap::CreateDibSection(header);
    dc.SelectBitmap(bottomUp.get());
    EXPECT_EQ(device->CreateContext(HUL_TARGET_DC, &word, &x, &y), nullptr);
    CGdiDc empty;
    CGdiDc* emptyWord = &empty;
    EXPECT_EQ(device->CreateContext(HUL_TARGET_DC, &emptyWord, &x, &y), nullptr);
    EXPECT_EQ(device->CreateContext(HUL_TARGET_DC, nullptr, &x, &y), nullptr);
    // The bottom-up bitmap is declared after dc and so is destroyed before it; deselecting it
    // first keeps dc from holding a dead pointer.
    dc.SelectBitmap(nullptr);
}

}  // namespace

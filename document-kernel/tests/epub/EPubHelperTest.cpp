// The EPUB helper's services apart from the export: face choice, image
// sizes, processors without a font engine, pictures too large to draw.
#include <gtest/gtest.h>

#include <cairo.h>

#include <limits>
#include <memory>
#include <vector>

#include "base/EosStream.h"
#include "epub/EPubHelper.h"
#include "fonts/FontCache.h"
#include "fonts/FontManager.h"
#include "model/QuirGraphics.h"
#include "reflow/XhtmlWriter.h"

namespace {

// The helper has no document, so the tests cover what must work without one. The font manager is
// shared by the suite: made before the first test and destroyed after the last.
class EPubHelperTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(CreateZemFontManager(u"/nonexistent/kernel/"), 0); }
    static void TearDownTestSuite() { DestroyZemFontManager(); }
    CZemEPubHelper helper{nullptr};
};

// cairo hands over the PNG in chunks, so each call appends to the vector behind closure.
cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length)
{
    auto* bytes = static_cast<std::vector<uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// The parameters point into bytes, so keep it alive and unresized while the stream is in use. If
// creation fails the pointer returned is null.
std::unique_ptr<IEosStream> MemoryStream(std::vector<uint8_t>& bytes)
{
    EosMemoryStreamParams params{bytes.data(), int64_t(bytes.size()), int64_t(bytes.size())};
    IEosStream* stream = nullptr;
    EXPECT_EQ(CreateEosStream(2, &params, 1, &stream), 0);
    return std::unique_ptr<IEosStream>(stream);
}

TEST_F(EPubHelperTest, FacesAreChosenByFileThenByKnownNameThenByCharacterSet)
{
    const char16_t* known[] = {u"NoSuchFace", u"Arial"};
    // Pointers are compared here: the face chosen is the caller's own string, not a copy.
    EXPECT_EQ(helper.ChooseFace(known, 2, 0), known[1]);
    const char16_t* unknown[] = {u"NoSuchFace", u"Neither"};
    EXPECT_EQ(std::u16string(helper.ChooseFace(unknown, 2, 134)), std::u16string(DefaultFaceForCharset(134)));
    // A null list is not read even though the count says 2, and a count of 0 hides the known Arial
    // in the next case; both fall back to the character set's face.
    EXPECT_EQ(std::u16string(helper.ChooseFace(nullptr, 2, 134)), std::u16string(DefaultFaceForCharset(134)));
    EXPECT_EQ(std::u16string(helper.ChooseFace(known, 0, 0)), std::u16string(DefaultFaceForCharset(0)));
}

TEST_F(EPubHelperTest, ImageSizesComeFromTheDecodedImage)
{
    // Width and height differ, so swapping them would show.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 37, 11);
    std::vector<uint8_t> png;
    ASSERT_EQ(cairo_surface_write_to_png_stream(surface, AppendPng, &png), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
    auto stream = MemoryStream(png);
    ASSERT_TRUE(stream);
    int32_t width = 0, height = 0;
    EXPECT_EQ(helper.GetImageSize(stream.get(), &width, &height), 0);
    EXPECT_EQ(width, 37);
    EXPECT_EQ(height, 11);
    std::vector<uint8_t> junk(64, 0x5A);
    auto bad = MemoryStream(junk);
    EXPECT_EQ(helper.GetImageSize(bad.get(), &width, &height), 1);
    EXPECT_EQ(helper.GetImageSize(nullptr, &width, &height), 1);
}

TEST_F(EPubHelperTest, WithoutADocumentThereIsNoFontEngineNorStory)
{
    EXPECT_EQ(helper.GetFontEngine(), nullptr);
    EXPECT_EQ(helper.CreateHTMLProcessor(nullptr, nullptr), nullptr);
    helper.DestroyHTMLProcessor(nullptr);
    helper.ReleasePage(nullptr);
    // The same request succeeds on a helper over a book; here it gives 1 and leaves result null.
    EPubExportRequest request{EPUB_EXPORT_RANGE_IDS, 0, nullptr, 0, 0, -1};
    EPubExportResult* result = nullptr;
    EXPECT_EQ(helper.Export(&request, &result), 1);
    EXPECT_EQ(result, nullptr);
}

TEST_F(EPubHelperTest, PicturesTooLargeOrWithoutExtentAreNotDrawn)
{
    CQuirImage image;
    MediaRecord media{};
    // A huge extent, a huge pixel factor and a NaN. Every ordered comparison with NaN is false, so
    // a plain "larger than the limit" check would let it pass.
    const struct {
        double width, height, pixels;
    } cases[] = {{1e9, 1e9, 1.0}, {1.0, 1.0, 1e300}, {1.0, 1.0, std::numeric_limits<double>::quiet_NaN()}};
    for (const auto& c : cases)
        EXPECT_EQ(RenderUnitToJpeg(&image, c.width, c.height, c.pixels, &media), 1);
    EXPECT_EQ(RenderUnitToJpeg(nullptr, 1, 1, 1, &media), 1);
    // The record started zeroed and must still hold no data, so a refused picture leaves nothing
    // to free.
    EXPECT_EQ(media.data, nullptr);
}

}  // namespace

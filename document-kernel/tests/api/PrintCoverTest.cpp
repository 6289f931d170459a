// The print path's cover through the kernel's exports: page 1 drawn at half
// scale (flags 14) into a white 32-bit buffer over the intersection of its
// boxes 0 and 1, coded as JPEG by libjpeg, stored as the document's cover,
// committed and saved. The reopened book's cover is a JPEG that `identify`
// reads at the drawn size; a book that already has a cover is left alone.
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "parts/ExampleBooks.h"
#include "parts/TestBooks.h"
#include "platform/CodePage.h"
#include "render/RenderDevice.h"
#include "zem/QuirDocInfo.h"
#include "zem/QuirDocument.h"
#include "zem/QuirFile.h"
#include "zem/QuirPage.h"
#include "zem/ZEMKernel.h"

namespace {

constexpr int32_t kNoEntry = 20225;
constexpr int32_t kNoPage = 20226;
// Used both for the size computed from the page area and for the target's dpi; the two must agree
// or the page would not fill the buffer as intended.
constexpr double kScreenDpi = 96.0;

// 32-bit B, G, R, A rows (top first) as a baseline JPEG in memory; empty when
// the coder fails.
std::vector<uint8_t> EncodeJpeg(const std::vector<uint32_t>& pixels, int width, int height)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // Given a null pointer and size 0, jpeg_mem_dest allocates the buffer itself. Pointer and size
    // are final only after jpeg_finish_compress, and the caller frees the buffer.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality then replaces the
    // default tables.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    while (info.next_scanline < info.image_height) {
        // jpeg_write_scanlines advances next_scanline, which both ends the loop and picks the
        // source row.
        const uint32_t* source = pixels.data() + static_cast<size_t>(info.next_scanline) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            // Reorders each pixel to R, G, B and drops the alpha: 0xFF112233 becomes 0x11, 0x22,
            // 0x33.
            row[size_t(x) * 3] = uint8_t(source[x] >> 16);
            row[size_t(x) * 3 + 1] = uint8_t(source[x] >> 8);
            row[size_t(x) * 3 + 2] = uint8_t(source[x]);
        }
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

// The cover sequence of a finished print job on the book at `path`; the
// drawn size goes to `width` and `height`. 0, the kernel's code, or 20225
// (no document entry) / 20226 (no page 1).
int32_t MakeCoverFromFirstPage(const std::u16string& path, int& width, int& height)
{
    // Cleared before anything can return, so a size of 0 tells the tests that no page was drawn.
    width = height = 0;
    if (ZEM_Initialize(nullptr, nullptr) != 0)
        return 1;
    IQuirFile* file = nullptr;
    // From here on each step runs only while result is 0, and a failure falls through to the
    // clean-up at the end instead of returning.
    int32_t result = ZEM_CreateQUIRFile(&file);
    if (result == 0 && file)
        result = file->Open(path.c_str(), 0);
    IQuirDocument* document = nullptr;
    if (result == 0)
        result = file->GetDocument(&document, 0, nullptr);
    auto* documentEdit = document ? static_cast<IQuirDocumentEdit*>(document->CastTo(108)) : nullptr;
    IQuirDocInfo* entry = result == 0 ? file->GetDocumentEntry(0) : nullptr;
    if (result == 0 && !entry)
        result = kNoEntry;
    QuirItemData present{};
    // Only the presence of a cover matters, so its data is given back at once.
    const bool hasCover = result == 0 && entry->GetCover(&present) == 0;
    if (hasCover)
        entry->FreeCoverData(&present);
    // With a cover present the page stays null while result stays 0: the drawing block is skipped
    // and the function reports success.
    IQuirPage* page = result == 0 && !hasCover ? document->GetPage(1) : nullptr;
    if (result == 0 && !hasCover && !page)
        result = kNoPage;
    if (result == 0 && page) {
        QuirRect physical{}, application{};
        page->GetBox(0, &physical);
        page->GetBox(1, &application);
        // The intersection takes the larger left and top and the smaller right and bottom. Boxes
        // that do not overlap give an empty area, which is reset to zeros and ends as result 1
        // through the size check.
        QuirRect area{std::max(physical.left, application.left), std::max(physical.top, application.top),
                      std::min(physical.right, application.right), std::min(physical.bottom, application.bottom)};
        if (area.right <= area.left || area.bottom <= area.top)
            area = QuirRect{};
        // The boxes come in document units: the size is the area's in inches
        // at the screen's resolution and half scale.
        const double perUnit = document->GetUnit() / 25.4 * kScreenDpi * 0.5;
        width = static_cast<int>((area.right - area.left) * perUnit + 0.5);
        height = static_cast<int>((area.bottom - area.top) * perUnit + 0.5);
        std::vector<uint32_t> pixels;
        // The limit keeps the buffer to at most 16384 * 16384 * 4 bytes, 1 GiB. The pixels start
        // opaque white, so whatever the page leaves undrawn is white in the cover.
        if (width > 0 && height > 0 && width <= 16384 && height <= 16384)
            pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFFFFFFFFu);
        else
            result = 1;
        RenderTarget target;
        target.width = width;
        target.height = height;
        target.pixelFormat = ZEM_PIXELS_OPAQUE;
        target.stride = width * 4;
        target.dpi = static_cast<int32_t>(kScreenDpi);
        // The target borrows the vector's memory, so pixels must not be resized until RenderPage
        // has returned.
        target.pixels = pixels.data();
        // The two 0.5 scales match the factor in perUnit; change one and the drawing no longer
        // fits the buffer.
        QuirRenderRecord record{1, ZEM_DEVICE_RASTER, &target, area, 0.5, 0.5, 0.0, 14, 1.0, 0};
        if (result == 0)
            result = document->RenderPage(&record, nullptr);
        // Released whether or not the drawing worked; the encoder below needs only the pixels.
        document->ReleasePage(1);
        document->ReleasePageObject(page);
        std::vector<uint8_t> jpeg;
        if (result == 0 && (jpeg = EncodeJpeg(pixels, width, height)).empty())
            result = 1;
        auto* coverEdit = static_cast<IQuirDocInfoEdit*>(entry->CastTo(109));
        if (result == 0 && !coverEdit)
            result = 8;
        if (result == 0) {
            coverEdit->RemoveCover();
            // The record points into jpeg, which therefore has to stay alive through SetCover.
            QuirItemData cover{{u'j', u'p', u'g'}, static_cast<int32_t>(jpeg.size()), jpeg.data()};
            result = coverEdit->SetCover(&cover);
        }
        // The cover is committed through the file first and then saved through the document; a
        // missing interface at either step gives 8.
        auto* saver = result == 0 ? static_cast<IQuirFileSave*>(file->CastTo(100)) : nullptr;
        if (result == 0)
            result = saver ? saver->Commit() : 8;
        if (result == 0)
            result = documentEdit ? documentEdit->Save(0) : 8;
    }
    // Taken down in reverse order: the document, the file, then the kernel initialisation made
    // above. This also runs after a failure, which is why the pointers are tested.
    if (document)
        file->ReleaseDocument(document);
    if (file) {
        file->Close();
        ZEM_DestoryQUIRFile(file);
    }
    ZEM_Destroy();
    return result;
}

// Opens the book afresh, so the bytes come from the saved file. An empty string can mean no cover,
// a format other than jpg or a book that did not open.
std::string CoverOf(const std::u16string& path)
{
    std::string bytes;
    if (ZEM_Initialize(nullptr, nullptr) != 0)
        return bytes;
    IQuirFile* file = nullptr;
    if (ZEM_CreateQUIRFile(&file) == 0 && file && file->Open(path.c_str(), 0) == 0) {
        QuirItemData cover{};
        IQuirDocInfo* entry = file->GetDocumentEntry(0);
        if (entry && entry->GetCover(&cover) == 0) {
            if (std::u16string(cover.format) == u"jpg")
                bytes.assign(reinterpret_cast<char*>(cover.data), static_cast<size_t>(cover.size));
            entry->FreeCoverData(&cover);
        }
        file->Close();
    }
    if (file)
        ZEM_DestoryQUIRFile(file);
    ZEM_Destroy();
    return bytes;
}

// Error output is discarded and a failed start gives an empty string, so either problem shows up
// as a mismatch in the caller's comparison.
std::string Identify(const std::string& path)
{
    std::string command = "identify -format '%m %w %h' '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    if (pipe)
        pclose(pipe);
    return out;
}

class PrintCoverTest : public TestBookFolder {};

TEST_F(PrintCoverTest, FirstPageBecomesAJpegCoverOnce)
{
    const std::vector<SavedBook> books = MakeExampleBooks(Path(""));
    if (books.empty())
        GTEST_SKIP() << "the example program is not built";
    int tried = 0;
    for (const SavedBook& book : books) {
        SCOPED_TRACE(book.path);
        const std::u16string path = platform::Utf8ToUtf16(book.path).value();
        // Books the example made with a cover show the sequence stopping.
        const std::string before = CoverOf(path);
        int width = 0, height = 0;
        ASSERT_EQ(MakeCoverFromFirstPage(path, width, height), 0);
        if (!before.empty()) {
            // The cover must be the same byte for byte, and the width of 0 shows that no page was
            // drawn.
            EXPECT_EQ(CoverOf(path), before);
            EXPECT_EQ(width, 0);
            continue;
        }
        ++tried;
        ASSERT_GT(width, 0);
        const std::string cover = CoverOf(path);
        ASSERT_FALSE(cover.empty());
        const std::string jpeg = Path("cover.jpg");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // identify reads it.
        std::ofstream(jpeg, std::ios::binary) << cover;
        EXPECT_EQ(Identify(jpeg), "JPEG " + std::to_string(width) + " " + std::to_string(height));
        // Once there is a cover, a second job's sequence keeps it.
        int again = 0;
        ASSERT_EQ(MakeCoverFromFirstPage(path, again, height), 0);
        EXPECT_EQ(again, 0);
        EXPECT_EQ(CoverOf(path), cover);
    }
    // Without this check the test would pass even if every book had taken the early continue and
    // no cover had been made.
    EXPECT_GT(tried, 0) << "every example book has a cover";
}

// Open fails on the absent file, so the function must return a code other than 0 and leave the
// width at 0.
TEST_F(PrintCoverTest, MissingBookGivesTheKernelsCode)
{
    int width = 0, height = 0;
    EXPECT_NE(MakeCoverFromFirstPage(platform::Utf8ToUtf16(Path("none.quir")).value(), width, height), 0);
    EXPECT_EQ(width, 0);
}

}  // namespace

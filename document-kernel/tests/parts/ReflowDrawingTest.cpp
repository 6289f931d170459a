// Pages of the reflow story of the example's subset M books at 600 x 800,
// laid out and drawn: ink only inside the layout's line boxes, ink under
// every visible glyph, whose characters are the page's text; the same
// pixels on every drawing and for a region; hit tests at glyph centres;
// zemtool's PNG of a region; the story's search against the oracle's text.
#include <gtest/gtest.h>

#include <cairo.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BlankText.h"
#include "ReflowBooks.h"
#include "RunCommand.h"
#include "parts/ReflowStory.h"
#include "parts/StoryPaginator.h"
#include "platform/CodePage.h"
#include "reflow/FlowLayout.h"
#include "render/RenderDevice.h"

namespace {

// The buffer target over a picture's pixels.
RenderTarget TargetOf(InkPicture& picture)
{
    // The target keeps a bare pointer to the pixels, so the picture must outlive it and its vector
    // must not be resized meanwhile.
    return OpaqueBufferTarget(picture.pixels.data(), picture.width, picture.height, 96);
}

// The story's last layout drawn into a white picture of the region.
InkPicture Draw(CQuirReflowStory& story, int x0, int y0, int x1, int y1)
{
    InkPicture picture = WhitePicture(x1 - x0, y1 - y0);
    const RenderTarget target = TargetOf(picture);
    // The negative offsets move the region's corner to the picture's origin: for the region 100
    // 150 400 500, the page's pixel (100, 150) lands on (0, 0) of a 300 x 350 picture. A failed
    // draw is recorded but still returns the picture, which then stays white or partly drawn.
    EXPECT_EQ(story.DrawLayout(&target, -x0, -y0), 0);
    return picture;
}

class ReflowDrawingTest : public ReflowBookTest {};

TEST_F(ReflowDrawingTest, PagesDrawTheirTextInsideTheLineBoxes)
{
    if (books.empty())
        GTEST_SKIP() << "the example program is not built";
    for (const SavedBook& book : books) {
        // The story refers to the fixture's document. Being local to the loop body, it is gone
        // before the next book is opened into the same members.
        auto story = OpenPaginated(book);
        ASSERT_TRUE(story) << book.path;
        const std::vector<ZemPageRange> pages = Pages(*story->GetPaginator());
        // More than three pages keep the last index apart from the first three.
        ASSERT_GT(pages.size(), 3u) << book.path;
        // The first pages (the book's own story) and the last.
        for (size_t index : {size_t(0), size_t(1), size_t(2), pages.size() - 1}) {
            const ZemPageRange& page = pages[index];
            SCOPED_TRACE(book.path + " page " + std::to_string(index + 1));
            ASSERT_EQ(story->LayoutPage(page.start, page.end, kWidth, kHeight, 1.0, 96), 0);
            // The layout belongs to the story and is filled anew by the next LayoutPage, so this
            // reference shows the current page only until then. Draw paints this same layout.
            CZemFlowLayout& layout = *story->GetLayout();
            ASSERT_FALSE(layout.Lines().empty());
            const InkPicture picture = Draw(*story, 0, 0, kWidth, kHeight);

            // Every ink pixel lies in a line's box (with its glyphs' boxes).
            std::vector<uint8_t> allowed(size_t(kWidth) * kHeight, 0);
            // The margin of two pixels leaves room for smoothed edges. A box from 10.6 to 20.2
            // allows columns 8 to 22, and the bounds are clipped to the page so the index stays
            // inside the vector.
            auto allow = [&](double x0, double y0, double x1, double y1) {
                for (int y = std::max(0, int(y0) - 2); y < std::min(kHeight, int(y1) + 3); ++y)
                    for (int x = std::max(0, int(x0) - 2); x < std::min(kWidth, int(x1) + 3); ++x)
                        allowed[size_t(y) * kWidth + size_t(x)] = 1;
            };
            for (const ZemFlowLine& line : layout.Lines()) {
                allow(line.x0, line.y0, line.x1, line.y1);
                for (int32_t k = 0; k < line.glyphCount; ++k) {
                    const ZemFlowGlyph& glyph = layout.Glyphs()[size_t(line.firstGlyph + k)];
                    allow(glyph.box[0], glyph.box[1], glyph.box[2], glyph.box[3]);
                }
                // A line-end glyph is kept in the line itself and is not among its glyphCount
                // glyphs, so its box has to be added separately.
                if (line.hasLineEnd)
                    allow(line.lineEnd.box[0], line.lineEnd.box[1], line.lineEnd.box[2], line.lineEnd.box[3]);
            }
            int inkTotal = 0, inkOutside = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    if (picture.Ink(x, y)) {
                        ++inkTotal;
                        inkOutside += !allowed[size_t(y) * kWidth + size_t(x)];
                    }
            // Requiring some ink keeps a blank drawing from passing the check that none lies
            // outside.
            EXPECT_GT(inkTotal, 0);
            EXPECT_EQ(inkOutside, 0);

            // Ink under every visible character; those characters in order
            // are the page's text as the paginator cut it.
            std::u16string inked;
            int bare = 0;
            for (const ZemFlowGlyph& glyph : layout.Glyphs()) {
                // Pictures and other kinds, hidden glyphs, blanks and zero characters are left out
                // because they owe no character ink.
                if (glyph.kind != 0 || !glyph.visible || IsBlankCharacter(char16_t(glyph.character)) || !glyph.character)
                    continue;
                inked += char16_t(glyph.character);
                if (picture.InkIn(glyph.box[0], glyph.box[1], glyph.box[2], glyph.box[3]) == 0)
                    ++bare;
            }
            EXPECT_EQ(bare, 0);
            // The paginator's text has to lose what the loop above skipped: blanks, and the object
            // character U+FFFC that stands for a picture. Hyphens added by the layout do not
            // disturb the comparison, since they are not in the glyph list.
            std::u16string text = WithoutBlanks(std::u16string(story->GetText(page.start, page.end).GetText()));
            text.erase(std::remove(text.begin(), text.end(), u'\xfffc'), text.end());
            EXPECT_EQ(inked, text);

            // The same pixels again, and a region is the same part of the page.
            EXPECT_TRUE(Draw(*story, 0, 0, kWidth, kHeight).pixels == picture.pixels);
            // Drawing the region moves the layout by whole pixels, so even the smoothed edges must
            // agree exactly with the same part of the full page.
            const InkPicture region = Draw(*story, 100, 150, 400, 500);
            int differing = 0;
            for (int y = 0; y < region.height; ++y)
                for (int x = 0; x < region.width; ++x)
                    differing += region.pixels[size_t(y) * size_t(region.width) + size_t(x)]
                        != picture.pixels[size_t(y + 150) * kWidth + size_t(x + 100)];
            EXPECT_EQ(differing, 0);

            // A glyph's centre hit tests to that glyph; the line's items are
            // its glyphs with their boxes.
            const int32_t lineCount = int32_t(layout.Lines().size());
            for (int32_t i = 0; i < lineCount; ++i) {
                const ZemFlowLine& line = layout.Lines()[size_t(i)];
                int32_t count = 0;
                // With a null array the call just reports the count. The flag leaves out the
                // line-end glyph when true; when false, as below, that glyph is added if the line
                // has one.
                ASSERT_EQ(layout.GetLineBoxes(i, &count, true, nullptr, 0, 0), 0);
                ASSERT_EQ(count, line.glyphCount);
                std::vector<ZemFlowItem> items(size_t(count) + 1);
                // The count goes in as the room available and comes back as the number of items
                // written. The array has one place more than the glyphs, for the line end.
                count = int32_t(items.size());
                ASSERT_EQ(layout.GetLineBoxes(i, &count, false, items.data(), 5, -7), 0);
                ASSERT_EQ(count, line.glyphCount + (line.hasLineEnd ? 1 : 0));
                for (int32_t k = 0; k < line.glyphCount; ++k) {
                    const ZemFlowGlyph& glyph = layout.Glyphs()[size_t(line.firstGlyph + k)];
                    EXPECT_EQ(items[size_t(k)].glyph, line.firstGlyph + k);
                    // The offsets passed in are added to the boxes: 5 to the horizontal edges, -7
                    // to the vertical ones.
                    EXPECT_DOUBLE_EQ(items[size_t(k)].box[0], glyph.box[0] + 5);
                    EXPECT_DOUBLE_EQ(items[size_t(k)].box[3], glyph.box[3] - 7);
                    // A glyph narrower than half a pixel has no centre that clearly belongs to it,
                    // so it is not hit tested.
                    if (glyph.box[2] - glyph.box[0] < 0.5)
                        continue;
                    int32_t hit = -1;
                    // The point and the layout's origin are both moved by 5, which cancels out:
                    // the centre of a box from 10 to 20 is sent as 20 with an origin of 5. The hit
                    // is an index into the whole glyph list, not into the line.
                    ASSERT_EQ(layout.HitTestLines((glyph.box[0] + glyph.box[2]) / 2 + 5,
                                                  (glyph.box[1] + glyph.box[3]) / 2 + 5, 0, lineCount, 5, 5, &hit),
                              0);
                    EXPECT_EQ(hit, line.firstGlyph + k) << "line " << i;
                }
            }
        }
        // A book's own first page: zemtool draws the same region into a PNG.
        {
            ZemPageRange first = pages.front();
            // The earlier story has the extra paragraphs appended. The tool is compared with the
            // book's own story, so a second one is loaded, and the page size has to be set before
            // pagination starts and finishes. The range in first is then overwritten with that
            // story's page 1.
            auto own = std::make_unique<CQuirReflowStory>(document);
            ASSERT_EQ(own->Load(), 0);
            own->GetPaginator()->SetPageSize(kWidth, kHeight);
            own->GetPaginator()->Start();
            ASSERT_TRUE(own->GetPaginator()->Wait());
            int32_t section = -1, number = -1;
            ASSERT_EQ(own->GetPaginator()->FindPage(1, &section, &number), 0);
            ASSERT_EQ(own->GetPaginator()->GetPageRange(section, number, &first.start, &first.end), 0);
            ASSERT_EQ(own->LayoutPage(first.start, first.end, kWidth, kHeight, 1.0, 96), 0);
            const InkPicture expected = Draw(*own, 20, 30, 580, 430);
            const std::string png = folder + "/region.png";
            int status = -1;
            RunCommand(std::string(ZEMTOOL) + " reflow '" + book.path + "' --page 1 --region 20 30 580 430 --out '"
                           + png + "' 2>&1",
                       &status);
            ASSERT_EQ(status, 0);
            // An independent checker looks at the PNG's structure before its pixels are read, so
            // it has to be installed for the test to pass.
            RunCommand("pngcheck -q '" + png + "' 2>&1", &status);
            EXPECT_EQ(status, 0);
            // Cairo reports a failed load through the surface's status instead of returning null,
            // so the status is what must be tested.
            cairo_surface_t* surface = cairo_image_surface_create_from_png(png.c_str());
            ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
            ASSERT_EQ(cairo_image_surface_get_width(surface), expected.width);
            ASSERT_EQ(cairo_image_surface_get_height(surface), expected.height);
            // Rows may be padded, so they are found by the stride in bytes rather than by the
            // width times four.
            const int stride = cairo_image_surface_get_stride(surface);
            const unsigned char* data = cairo_image_surface_get_data(surface);
            int differing = 0;
            for (int y = 0; y < expected.height; ++y)
                for (int x = 0; x < expected.width; ++x) {
                    uint32_t pixel = 0;
                    std::memcpy(&pixel, data + size_t(y) * size_t(stride) + size_t(x) * 4, 4);
                    // The top byte is masked off on both sides: it is not a colour, and in an
                    // image without alpha cairo leaves it undefined.
                    differing += (pixel & 0xFFFFFF)
                        != (expected.pixels[size_t(y) * size_t(expected.width) + size_t(x)] & 0xFFFFFF);
                }
            // The pixel data belongs to the surface, so it is destroyed after the last comparison
            // has read from it.
            cairo_surface_destroy(surface);
            EXPECT_EQ(differing, 0);
            // Ink wherever the page has text (the region is most of the page).
            const std::u16string shown = WithoutBlanks(std::u16string(own->GetText(first.start, first.end).GetText()));
            int ink = 0;
            for (int y = 0; y < expected.height; ++y)
                for (int x = 0; x < expected.width; ++x)
                    ink += expected.Ink(x, y);
            // This works both ways: text without ink fails, and so does ink on a page without
            // text.
            EXPECT_EQ(ink > 0, !shown.empty()) << book.path;
            std::filesystem::remove(png);
        }
    }
}

TEST_F(ReflowDrawingTest, BadArgumentsGiveCodes)
{
    CZemFlowLayout empty(nullptr);
    int32_t count = 4, hit = -1;
    ZemFlowItem items[4];
    EXPECT_EQ(empty.GetLineBoxes(0, &count, true, items, 0, 0), 5);
    EXPECT_EQ(empty.GetLineBoxes(-1, &count, true, items, 0, 0), 5);
    EXPECT_EQ(empty.GetLineBoxes(0, nullptr, true, items, 0, 0), 5);
    EXPECT_EQ(empty.HitTestLines(1, 1, 0, 0, 0, 0, &hit), 5);
    EXPECT_EQ(empty.HitTestLines(1, 1, -1, 3, 0, 0, &hit), 5);
    EXPECT_EQ(empty.HitTestLines(1, 1, 0, 3, 0, 0, nullptr), 5);
    // Well-formed arguments on a layout without lines give 1, nothing hit, although three lines
    // were asked for. The 5 in the checks before it marks a bad argument.
    EXPECT_EQ(empty.HitTestLines(1, 1, 0, 3, 0, 0, &hit), 1);
    EXPECT_EQ(empty.DrawGlyphs(0, 0, nullptr, nullptr, 0, 0, 0), 5);
    if (books.empty())
        GTEST_SKIP() << "the example program is not built";
    auto story = OpenPaginated(books.front());
    ASSERT_TRUE(story);
    const StoryPosition start {0, 0}, end {1, 0};
    EXPECT_EQ(story->DrawLayout(nullptr, 0, 0), 5);
    EXPECT_EQ(story->LayoutPage(start, end, 0, kHeight, 1.0, 96), 5);
    EXPECT_EQ(story->LayoutPage(start, end, kWidth, kHeight, 0.0, 96), 5);
    EXPECT_EQ(story->LayoutPage(start, end, kWidth, kHeight, 1.0, 0), 5);
    EXPECT_EQ(story->LayoutPage(end, start, kWidth, kHeight, 1.0, 96), 5);
    // An empty position is refused as a start but accepted as an end, as the picture test uses it
    // to lay out to the end of the story.
    EXPECT_EQ(story->LayoutPage(StoryPosition {}, end, kWidth, kHeight, 1.0, 96), 5);
    EXPECT_EQ(story->LayoutPage(StoryPosition {0, 1 << 30}, StoryPosition {}, kWidth, kHeight, 1.0, 96), 5);
    EXPECT_EQ(story->LayoutPage(StoryPosition {1 << 30, 0}, StoryPosition {}, kWidth, kHeight, 1.0, 96), 5);
    // The refused calls are followed by a valid layout, because the drawing checks below need one
    // to get past their first conditions.
    ASSERT_EQ(story->LayoutPage(start, end, kWidth, kHeight, 1.0, 96), 0);
    // Comparisons with NaN are false, so a plain range check would let it through; it needs a test
    // of its own.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    RenderTarget target;
    EXPECT_EQ(story->DrawLayout(&target, nan, 0), 5);
    // A target without pixels is refused by the device.
    EXPECT_EQ(story->DrawLayout(&target, 0, 0), 1);
    CZemFlowLayout& layout = *story->GetLayout();
    EXPECT_EQ(layout.HitTestLines(nan, 1, 0, 3, 0, 0, &hit), 5);
    count = -1;
    EXPECT_EQ(layout.GetLineBoxes(0, &count, true, items, 0, 0), 5);
    EXPECT_EQ(layout.GetLineBoxes(int32_t(layout.Lines().size()), &count, true, items, 0, 0), 5);

    // zemtool refuses bad arguments with a usage code and missing pages
    // with a failure, never a crash.
    const std::string tool = std::string(ZEMTOOL) + " reflow '" + books.front().path + "'";
    for (const char* arguments : {" --page 0", " --page 1.5", " --size 0 800", " --size 600", " --region 5 5 1 1",
                                  " --region 0 0 1e9 1e9", " --page x", " --bogus"}) {
        int status = -1;
        RunCommand(tool + arguments + " 2>&1", &status);
        // The status is the raw wait status. WIFEXITED tells a normal exit from death by a signal,
        // so a crash cannot pass as a usage error.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << arguments;
    }
    int status = -1;
    // The page number is well formed and merely does not exist, so the exit code is 1 and not the
    // 2 of a usage error.
    RunCommand(tool + " --page 100000 --out /dev/null 2>&1", &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    RunCommand(std::string(ZEMTOOL) + " reflow /nonexistent.quir 2>&1", &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

// Long words in a narrow box with English hyphenation: the hyphens the
// layout adds become their lines' end glyphs, the glyph records one per
// character in order, and the hyphens are drawn.
TEST_F(ReflowDrawingTest, AddedHyphensEndTheirLines)
{
    if (books.empty())
        GTEST_SKIP() << "the example program is not built";
    auto story = OpenPaginated(books.front());
    ASSERT_TRUE(story);
    CZemFlowLayout* layout = story->GetLayout();
    ASSERT_NE(layout, nullptr);
    CQuirStyleTable styles;
    styles.Hyphenation = 2;
    // The layout is borrowed from the story and now points to a table on this function's stack,
    // which has to be replaced before the test ends.
    layout->SetStyleTable(&styles);
    const std::u16string words = u"to be or not incomprehensibilities of a counterrevolutionaries in an "
                                 u"characteristically to electroencephalographically at institutionalization";
    CQuirReflowItemList pieces = {new CQuirTextPiece(CWideString(words.c_str()), 0, 0)};
    // A width of 190 is too narrow for the long words to share lines, so they have to be broken.
    layout->SetBox(190, 800, 1.0, 96);
    CQuirLayoutContext load(nullptr);
    ASSERT_EQ(layout->LayoutRegion(&load, &pieces, 0, true, 0), 0);
    int hyphens = 0;
    // The count runs on across the lines. It starts at -1 so that the first glyph must be number
    // 0.
    int32_t previous = -1;
    for (const ZemFlowLine& line : layout->Lines()) {
        for (int32_t k = 0; k < line.glyphCount; ++k) {
            const ZemFlowGlyph& glyph = layout->Glyphs()[size_t(line.firstGlyph + k)];
            EXPECT_EQ(glyph.number, previous + 1);
            EXPECT_EQ(glyph.character, words[size_t(glyph.number)]);
            previous = glyph.number;
        }
        if (line.hasLineEnd) {
            ++hyphens;
            // An added hyphen takes no number of its own but repeats that of the character before
            // it: after a line ending with character 20, its hyphen is also 20 and the next line
            // starts at 21.
            EXPECT_EQ(line.lineEnd.number, previous);
            EXPECT_NE(line.lineEnd.character, words[size_t(previous)]);
        }
    }
    // Together with the unbroken numbering, this shows that no character was lost or doubled where
    // lines were broken, blanks included.
    EXPECT_EQ(previous + 1, int32_t(words.size()));
    ASSERT_GT(hyphens, 0);

    // Drawn: ink in every line-end glyph's box; the items of a line that is
    // not closed end with it.
    InkPicture picture = WhitePicture(200, 800);
    RenderTarget target = TargetOf(picture);
    // The layout draws to a device rather than to a target, so the test creates and attaches one
    // itself. It is detached before the pixels are examined.
    std::unique_ptr<IZemRenderDevice> device(NewRenderDevice(ZEM_DEVICE_RASTER, ZEM_TARGET_BUFFER, &target));
    ASSERT_TRUE(device && device->Attach(ZEM_TARGET_BUFFER, &target, false, 0));
    ASSERT_EQ(layout->DrawGlyphs(0, 0, &load, device.get(), int32_t(layout->Lines().size()) - 1, 0, 0), 0);
    device->Detach();
    for (int32_t i = 0; i < int32_t(layout->Lines().size()); ++i) {
        const ZemFlowLine& line = layout->Lines()[size_t(i)];
        if (!line.hasLineEnd)
            continue;
        const double* box = line.lineEnd.box;
        EXPECT_GT(picture.InkIn(box[0], box[1], box[2], box[3]), 0) << "line " << i;
        std::vector<ZemFlowItem> items(size_t(line.glyphCount) + 1);
        int32_t count = int32_t(items.size());
        ASSERT_EQ(layout->GetLineBoxes(i, &count, false, items.data(), 0, 0), 0);
        ASSERT_EQ(count, line.glyphCount + 1);
        // The line-end item has no entry in the glyph list, hence -1; its character is carried in
        // the code field instead.
        EXPECT_EQ(items.back().glyph, -1);
        EXPECT_EQ(items.back().code, line.lineEnd.character);
    }
    // The order matters: the layout is emptied and given back the story's table first, so that it
    // does not refer to the pieces or the local table once they are gone.
    layout->Reset();
    layout->SetStyleTable(story->GetStyleTable());
    DestroyReflowItems(pieces);
}

// A paragraph of a page's picture object: one picture glyph, drawn from
// the page's resource inside the glyph's box.
TEST_F(ReflowDrawingTest, PicturesAreDrawnInTheirBoxes)
{
    if (books.empty())
        GTEST_SKIP() << "the example program is not built";
    auto story = OpenPaginated(books.front());
    ASSERT_TRUE(story);
    auto root = std::make_unique<CQuirStructureRoot>();
    auto section = std::make_unique<CQuirSection>();
    int pictures = 0;
    // An object whose whole text is U+FFFC is a picture. It gets a paragraph of its own, built
    // from the page and object id in the key.
    for (const auto& [key, text] : oracle.objects)
        if (text == u"\xfffc") {
            AddObjectPiece(*AddParagraph(*section, key.first).Fragment.front(), {key.second});
            ++pictures;
        }
    ASSERT_GT(pictures, 0);
    auto extra = std::make_unique<CQuirStory>();
    extra->Section.push_back(std::move(section));
    root->Story.push_back(std::move(extra));
    // The story takes over the new structure. Pagination is not run again, as the page is laid out
    // directly from its start below.
    ASSERT_EQ(story->LoadStructure(std::move(root), std::make_unique<CQuirStyleTable>(), false), 0);
    // Each picture carries its page object's box: the unit's bounds under
    // its CTM (the example's pictures are 1 x 1 units at the page origin).
    // They are drawn at 40 x 30 units here to be seen.
    int boxes = 0;
    for (int32_t block = 0; block < story->GetBlockCount(); ++block)
        for (CQuirReflowItem* item : *story->GetBlockItems(block))
            if (item->GetKind() == QUIR_REFLOW_PICTURE) {
                // The cast relies on the kind tested just before. The pointer leads into the
                // story's own item, so the new size is what LayoutPage will use, and the original
                // bounds have to be checked before they are changed.
                double* bounds = static_cast<CQuirPictureItem*>(item)->bounds;
                EXPECT_GT(bounds[2], bounds[0]);
                EXPECT_GT(bounds[3], bounds[1]);
                EXPECT_GE(bounds[0], 0.0);
                EXPECT_GE(bounds[1], 0.0);
                boxes += bounds[2] > bounds[0] && bounds[3] > bounds[1];
                bounds[2] = bounds[0] + 40, bounds[3] = bounds[1] + 30;
            }
    EXPECT_EQ(boxes, pictures);
    // The empty end position takes the layout to the end of the story, so pictures may fall below
    // the page; these are skipped further down.
    ASSERT_EQ(story->LayoutPage(StoryPosition {0, 0}, StoryPosition {}, kWidth, kHeight, 1.0, 96), 0);
    const CZemFlowLayout& layout = *story->GetLayout();
    const InkPicture picture = Draw(*story, 0, 0, kWidth, kHeight);
    int drawn = 0, found = 0;
    std::vector<uint8_t> covered(size_t(kWidth) * kHeight, 0);
    for (size_t i = 0; i < layout.Lines().size(); ++i) {
        int32_t count = 0;
        // GetLineBoxes is not a const member, hence the casts. The count is asked for first and
        // then used to size the array.
        ASSERT_EQ(const_cast<CZemFlowLayout&>(layout).GetLineBoxes(int32_t(i), &count, true, nullptr, 0, 0), 0);
        std::vector<ZemFlowItem> items(static_cast<size_t>(count));
        ASSERT_EQ(const_cast<CZemFlowLayout&>(layout).GetLineBoxes(int32_t(i), &count, true, items.data(), 0, 0), 0);
        for (const ZemFlowItem& item : items) {
            if (item.kind != 2 || item.box[3] > kHeight)
                continue;
            ++found;
            EXPECT_GT(item.references[0], 0);
            drawn += picture.InkIn(item.box[0], item.box[1], item.box[2], item.box[3]) > 0;
            // One pixel around the box is also accepted as covered, for the smoothed edges of a
            // scaled picture.
            for (int y = std::max(0, int(item.box[1]) - 1); y < std::min(kHeight, int(item.box[3]) + 2); ++y)
                for (int x = std::max(0, int(item.box[0]) - 1); x < std::min(kWidth, int(item.box[2]) + 2); ++x)
                    covered[size_t(y) * kWidth + size_t(x)] = 1;
        }
    }
    EXPECT_GT(found, 0);
    // Some pictures must lie on the page, and those found there must all have left ink, so an
    // empty layout cannot pass.
    EXPECT_EQ(drawn, found);
    // Nothing is drawn outside the pictures' boxes.
    int outside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            outside += picture.Ink(x, y) && !covered[size_t(y) * kWidth + size_t(x)];
    EXPECT_EQ(outside, 0);
}

}  // namespace

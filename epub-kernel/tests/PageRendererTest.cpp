// A cairo renderer of laid-out pages (test tooling): text runs glyph by glyph
// in their font node's file, images (PNG decoded, others as grey boxes) and
// paths, to one PNG per page. It stands beside mutool's rendering of the same
// book at the same page and font size for a person to compare: set
// DRAVO_EPUB_RENDER_DIR to keep both sets (kernel-N.png, mutool-N.png).
#include "../tools/PageHost.h"
#include "EpubTestSupport.h"

#include "jov/IJOVResource.h"

#include "platform/CodePage.h"
#include "platform/TempNames.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

using namespace epubtest;

namespace {

// The page is in millimetres and the font size in points; both tests pass these same values to the
// kernel and, converted, to mutool, so the two sets stay comparable.
constexpr double kWidthMm = 120, kHeightMm = 160, kMarginMm = 10, kPoints = 10;
// 96 dots per inch over 25.4 mm is about 3.78, so the 120 x 160 mm page gives 453 x 604 pixels
// once the fractions are cut.
constexpr double kPixelsPerMm = 96 / 25.4;

// A moving window over PNG bytes owned elsewhere: ReadPng advances data and shrinks left by the
// same amount, so the end of the window stays put.
struct PngReader {
    const uint8_t* data;
    std::size_t left;
};

cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length)
{
    auto* reader = static_cast<PngReader*>(closure);
    // Cairo wants the full length or an error. A truncated PNG therefore leaves a surface in an
    // error state, which DrawImage turns into a grey box.
    if (length > reader->left)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, reader->data, length);
    reader->data += length;
    reader->left -= length;
    return CAIRO_STATUS_SUCCESS;
}

// Keeps one cairo face per font file for the whole book. The map owns a reference to each,
// released in the destructor, so callers borrow the pointer from Face and must not destroy it.
class FontFaces {
public:
    ~FontFaces()
    {
        for (auto& [path, face] : m_faces)
            cairo_font_face_destroy(face);
    }
    cairo_font_face_t* Face(const char16_t* path)
    {
        // A null path and an empty one share the empty key, and with it a single sans-serif
        // fallback face.
        const std::string file = path ? U8(path) : std::string();
        auto found = m_faces.find(file);
        if (found != m_faces.end())
            return found->second;
        FcPattern* pattern = FcPatternCreate();
        if (!file.empty())
            FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(file.c_str()));
        else
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
        cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(pattern);
        FcPatternDestroy(pattern);
        return m_faces.emplace(file, face).first->second;
    }

private:
    std::map<std::string, cairo_font_face_t*> m_faces;
};

// Places each glyph at its own origin from the layout; cairo's advances and kerning have no say,
// so spacing errors of the layout stay visible.
void DrawText(cairo_t* cr, IJOVResource* resource, FontFaces& faces, const EKTextRun& run)
{
    if (!run.characters || run.glyphCount < 1)
        return;
    // Find takes the kind by pointer: 1 yields a font node here, 0 yields image data in DrawImage,
    // and the casts depend on it.
    int32_t kind = 1;
    const auto* node = static_cast<const __EKFONTNODE*>(resource->Find(static_cast<int32_t>(run.fontId), &kind));
    cairo_set_font_face(cr, faces.Face(node ? node->path : nullptr));
    // User space is in millimetres, so points are converted: 10 pt becomes 10 * 25.4 / 72 = 3.53
    // mm.
    cairo_set_font_size(cr, run.fontSize * 25.4 / 72);
    cairo_set_source_rgb(cr, run.color[1] / 255.0, run.color[2] / 255.0, run.color[3] / 255.0);
    for (int32_t k = 0; k < run.glyphCount; ++k) {
        const std::u16string one(1, run.characters[k]);
        // A unit that fails to convert becomes an empty string, which draws nothing, and the
        // remaining glyphs keep their places.
        const std::string utf8 = platform::Utf16ToUtf8(one).value_or(std::string());
        cairo_move_to(cr, run.origins[k][0], run.origins[k][1]);
        cairo_show_text(cr, utf8.c_str());
    }
}

// Stretches the decoded picture over the layout's box; a missing resource, another type or a
// failed decode fills the same box with grey, so the place stays visible.
void DrawImage(cairo_t* cr, IJOVResource* resource, const EKImageBox& box)
{
    int32_t kind = 0;
    const auto* image = static_cast<const __EKIMAGEDATA*>(resource->Find(static_cast<int32_t>(box.imageId), &kind));
    cairo_surface_t* surface = nullptr;
    if (image && image->data && std::u16string(image->data->type) == u"png") {
        // The reader can live on the stack because cairo decodes the whole stream before this call
        // returns.
        PngReader reader{image->data->data, image->data->size};
        surface = cairo_image_surface_create_from_png_stream(ReadPng, &reader);
    }
    // Clip, translation and scale are undone by the restore below; otherwise they would distort
    // every later item of the page.
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    // On failure cairo returns an error surface rather than null, so the status decides, and the
    // surface is still destroyed at the end.
    if (surface && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(surface) > 0) {
        cairo_clip(cr);
        // Translate before scaling, while units are still millimetres. The scale then maps pixels
        // to the box: 96 pixels across 25.4 mm give 0.265 mm each.
        cairo_translate(cr, box.x, box.y);
        cairo_scale(cr, box.width / cairo_image_surface_get_width(surface),
                    box.height / cairo_image_surface_get_height(surface));
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint(cr);
    } else {
        // The clip was not taken on this branch, so the rectangle is still the current path and
        // the fill covers it.
        cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    if (surface)
        cairo_surface_destroy(surface);
}

// Replays the point records into one cairo path, then fills and strokes it. A curve spans several
// records, with the operator read from its first.
void DrawPath(cairo_t* cr, const EKPathShape& shape)
{
    cairo_new_path(cr);
    const EKPathPoint* p = shape.points;
    for (int32_t i = 0; i < shape.pointCount; ++i) {
        switch (p[i].op) {
        case EK_PATH_MOVE: cairo_move_to(cr, p[i].x, p[i].y); break;
        case EK_PATH_LINE: cairo_line_to(cr, p[i].x, p[i].y); break;
        case EK_PATH_QUADRATIC:
            // Cairo has only cubics, so both control points lie two thirds of the way from an end
            // to the quadratic's control point: start 0, control 3, end 6 give 2 and 4. A curve
            // without its end record or a current point is dropped.
            if (i + 1 < shape.pointCount && cairo_has_current_point(cr)) {
                double x0, y0;
                cairo_get_current_point(cr, &x0, &y0);
                const EKPathPoint& c = p[i], &e = p[i + 1];
                cairo_curve_to(cr, x0 + 2.0 / 3 * (c.x - x0), y0 + 2.0 / 3 * (c.y - y0), e.x + 2.0 / 3 * (c.x - e.x),
                               e.y + 2.0 / 3 * (c.y - e.y), e.x, e.y);
            }
            // Together with the loop's own step this passes two records, and the cubic case three,
            // even when the curve was dropped, so no end point is read as an operator.
            ++i;
            break;
        case EK_PATH_CUBIC:
            if (i + 2 < shape.pointCount)
                cairo_curve_to(cr, p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, p[i + 2].x, p[i + 2].y);
            i += 2;
            break;
        case EK_PATH_CLOSE: cairo_close_path(cr); break;
        default: break;
        }
    }
    // Path colours hold alpha at index 1 and red, green, blue at 2 to 4, one place later than the
    // colour of a text run.
    const auto colour = [cr](const int32_t* c) { cairo_set_source_rgba(cr, c[2] / 255.0, c[3] / 255.0, c[4] / 255.0, c[1] / 255.0); };
    // Only a colour whose first value is 2 is painted. The fill comes first and keeps the path, so
    // the stroke reuses it and its inner half is not covered.
    if (shape.fill && shape.fillColor[0] == 2) {
        colour(shape.fillColor);
        cairo_fill_preserve(cr);
    }
    if (shape.stroke && shape.strokeColor[0] == 2) {
        colour(shape.strokeColor);
        // A zero width would draw nothing in cairo, so such lines get 0.1 mm.
        cairo_set_line_width(cr, shape.lineWidth > 0 ? shape.lineWidth : 0.1);
        cairo_stroke_preserve(cr);
    }
    // The preserving calls leave the path in place, and cairo_save does not cover it; without this
    // the rectangle of a following image would be added to it.
    cairo_new_path(cr);
}

// Draws every page of `book` to folder/kernel-N.png; the number of pages drawn.
int RenderPages(IJOVBook* book, const std::string& folder)
{
    FontFaces faces;
    IJOVResource* resource = book->GetResource();
    const int width = static_cast<int>(kWidthMm * kPixelsPerMm), height = static_cast<int>(kHeightMm * kPixelsPerMm);
    for (int32_t n = 1; n <= book->CountPages(); ++n) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        cairo_t* cr = cairo_create(surface);
        // A new RGB24 surface starts black. The white ground makes text readable and is what the
        // test's search for ink relies on.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        // From here on coordinates are millimetres, the unit of the page items.
        cairo_scale(cr, kPixelsPerMm, kPixelsPerMm);
        IJOVPage* page = book->GetPage(n);
        page->First();
        while (page->Next()) {
            const EKPageItem* item = page->Current();
            if (item->kind == EK_ITEM_TEXT)
                DrawText(cr, resource, faces, *static_cast<const EKTextRun*>(item->payload));
            else if (item->kind == EK_ITEM_IMAGE)
                DrawImage(cr, resource, *static_cast<const EKImageBox*>(item->payload));
            else if (item->kind == EK_ITEM_PATH)
                DrawPath(cr, *static_cast<const EKPathShape*>(item->payload));
        }
        cairo_destroy(cr);
        cairo_surface_write_to_png(surface, (folder + "/kernel-" + std::to_string(n) + ".png").c_str());
        cairo_surface_destroy(surface);
    }
    return book->CountPages();
}

}  // namespace

TEST(PageRendererTest, PagesStandBesideMutool)
{
    const std::vector<std::string> pandoc = PandocBooks();
    if (pandoc.empty())
        GTEST_SKIP() << "pandoc is not installed";
    KernelScope kernel;
    const char* kept = std::getenv("DRAVO_EPUB_RENDER_DIR");
    std::error_code ec;
    const std::string folder = kept ? std::string(kept) : platform::CreateTempFolder("", "epubrender", ec);
    ASSERT_FALSE(folder.empty());
    std::filesystem::create_directories(folder, ec);
    BookPtr book = OpenBook(pandoc.front());
    ASSERT_NE(book, nullptr);
    CPageHost host;
    ASSERT_EQ(book->Load(nullptr, &host), 0);
    const double rect[4] = {0, 0, kWidthMm, kHeightMm};
    const double margins[4] = {kMarginMm, kMarginMm, kMarginMm, kMarginMm};
    book->SetPageRect(rect);
    book->SetMargins(margins);
    book->SetBaseFontSize(kPoints);
    ASSERT_EQ(book->Open(96), 0);
    ASSERT_EQ(book->Paginate(), 0);
    const int pages = RenderPages(book.get(), folder);
    ASSERT_GT(pages, 0);
    cairo_surface_t* first = cairo_image_surface_create_from_png((folder + "/kernel-1.png").c_str());
    EXPECT_EQ(cairo_image_surface_get_width(first), static_cast<int>(kWidthMm * kPixelsPerMm));
    // Something was drawn: not every pixel is white.
    cairo_surface_flush(first);
    const unsigned char* pixels = cairo_image_surface_get_data(first);
    const int stride = cairo_image_surface_get_stride(first);
    // Pixels take four bytes and rows are stride bytes apart. One colour byte below 128 counts as
    // ink, so faint edge smoothing alone does not pass.
    bool inked = false;
    for (int y = 0; pixels && y < cairo_image_surface_get_height(first) && !inked; ++y)
        for (int x = 0; x < cairo_image_surface_get_width(first) && !inked; ++x)
            inked = pixels[y * stride + 4 * x] < 128;
    EXPECT_TRUE(inked);
    cairo_surface_destroy(first);
    if (HaveTool("mutool")) {
        // mutool lays EPUB out in points: the same page and font size.
        const double w = kWidthMm / 25.4 * 72, h = kHeightMm / 25.4 * 72;
        // Starts as a failure, so the check below passes only if RunCommand reports 0.
        int status = -1;
        RunCommand("mutool draw -q -r 96 -W " + std::to_string(w) + " -H " + std::to_string(h) + " -S " +
                       std::to_string(kPoints) + " -o " + Quote(folder + "/mutool-%d.png") + " " + Quote(pandoc.front()) +
                       " 2>&1",
                   &status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(std::filesystem::exists(folder + "/mutool-1.png"));
    }
    if (!kept)
        std::filesystem::remove_all(folder, ec);
}

// The decorated, table and float books beside mutool, for a person to compare
// (DRAVO_EPUB_RENDER_DIR keeps them, one folder per book).
TEST(PageRendererTest, DecoratedBooksBesideMutool)
{
    KernelScope kernel;
    const char* kept = std::getenv("DRAVO_EPUB_RENDER_DIR");
    std::error_code ec;
    const std::string root = kept ? std::string(kept) : platform::CreateTempFolder("", "epubrender", ec);
    ASSERT_FALSE(root.empty());
    for (const char* name : {"decorated", "tables", "floats"}) {
        const std::string path = Book(std::string(name) + ".epub");
        // Each book gets its own folder, since all of them write kernel-1.png and would overwrite
        // one another.
        const std::string folder = root + "/" + name;
        std::filesystem::create_directories(folder, ec);
        BookPtr book = OpenBook(path);
        ASSERT_NE(book, nullptr);
        CPageHost host;
        ASSERT_EQ(book->Load(nullptr, &host), 0);
        const double rect[4] = {0, 0, kWidthMm, kHeightMm};
        const double margins[4] = {kMarginMm, kMarginMm, kMarginMm, kMarginMm};
        book->SetPageRect(rect);
        book->SetMargins(margins);
        book->SetBaseFontSize(kPoints);
        ASSERT_EQ(book->Open(96), 0);
        ASSERT_EQ(book->Paginate(), 0);
        EXPECT_GT(RenderPages(book.get(), folder), 0) << name;
        EXPECT_TRUE(std::filesystem::exists(folder + "/kernel-1.png")) << name;
        if (HaveTool("mutool")) {
            // 120 x 160 mm is about 340.2 x 453.5 points. Here mutool's exit status is not
            // collected; only the kernel's pages decide the result.
            const double w = kWidthMm / 25.4 * 72, h = kHeightMm / 25.4 * 72;
            RunCommand("mutool draw -q -r 96 -W " + std::to_string(w) + " -H " + std::to_string(h) + " -S " +
                       std::to_string(kPoints) + " -o " + Quote(folder + "/mutool-%d.png") + " " + Quote(path) + " 2>&1");
        }
    }
    if (!kept)
        std::filesystem::remove_all(root, ec);
}

// Inline SVG: the drawing piece, its shapes, the points and path-data readers,
// and the shapes drawn with cairo against rsvg-convert's rendering.
#include "../fuzz/StoredArchive.h"
#include "EpubTestSupport.h"

#include "package/BookModel.h"
#include "package/PageDocument.h"
#include "page/PageParser.h"
#include "page/SvgContent.h"
#include "platform/TempNames.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace epubtest;

namespace {

using Points = std::vector<EKPathPoint>;

// Operation codes must match exactly, coordinates to within 0.001, so that computed values such as
// sqrt(0.75) need not agree to the last bit. The lengths are compared first because the loop
// indexes `b` by the size of `a`.
bool SamePoints(const Points& a, const Points& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].op != b[i].op || std::fabs(a[i].x - b[i].x) > 1e-3 || std::fabs(a[i].y - b[i].y) > 1e-3)
            return false;
    return true;
}

// Prints a list as {op,x,y} groups for the message of a failed comparison.
std::string Show(const Points& points)
{
    std::string out;
    for (const EKPathPoint& p : points)
        out.append("{").append(std::to_string(p.op)).append(",").append(std::to_string(p.x)).append(",").append(
            std::to_string(p.y)).append("}");
    return out;
}

// The drawings of a page whose body holds `body`.
struct SvgPage {
    // Members are destroyed in reverse order, so the kernel goes last and `item` outlives `entry`,
    // which holds a plain pointer to it.
    KernelScope kernel;
    EKBookModel book{u"svg.epub", u"/nonexistent-work/"};
    std::unique_ptr<ManifestItem> item = std::make_unique<ManifestItem>();
    SpineEntry entry;

    explicit SvgPage(const std::string& body)
    {
        // The page declares the svg and xlink prefixes because test bodies use svg:path and
        // xlink:href, and an undeclared prefix is an error in namespaced XML.
        const std::string page = "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\" "
                                 "xmlns:svg=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
                                 "<head><title>s</title></head><body>" + body + "</body></html>";
        std::string archive;
        storedzip::AppendEntry(archive, "OEBPS/page.xhtml", page);
        book.container->ReadDirectory(storedzip::ArchiveStream(archive));
        // Must equal the name of the archive entry above, as the page is read from the container
        // by it. The folder also serves as the base for relative image links.
        item->href = u"OEBPS/page.xhtml";
        entry.item = item.get();
        // An EXPECT, because GoogleTest's fatal assertions cannot be used in a constructor. After
        // a failure the object still exists, but `entry.document` may not be usable.
        EXPECT_EQ(book.pageParser->ParsePage(book.container.get(), &book, &entry), 0);
    }
    // Picks the drawings in page order. The pointers are borrowed from the document and are valid
    // only while the SvgPage lives.
    std::vector<const EKSvgContext*> Drawings() const
    {
        std::vector<const EKSvgContext*> out;
        for (const auto& piece : entry.document->pieces)
            if (piece->kind == EK_PIECE_SVG)
                out.push_back(dynamic_cast<const EKSvgContext*>(piece->payload.get()));
        return out;
    }
};

// A shape keeps a bare array and a count; copying them into a vector lets SamePoints compare it
// with a literal list.
Points ShapePoints(const EKPathShape* shape)
{
    return Points(shape->points, shape->points + shape->pointCount);
}

}  // namespace

// The value is split at white space, and a full pair needs both numbers in one piece around a
// comma. A piece with a lone number gives a point with x 0, so "1 2 3" makes three points, and
// "10, 20" only {0, 20}. Pieces without numbers give nothing.
TEST(SvgContentTest, PointsReader)
{
    const struct {
        const char16_t* value;
        std::vector<std::array<double, 2>> pairs;
    } cases[] = {
        {u"10,20 30,40", {{10, 20}, {30, 40}}},
        {u"10, 20", {{0, 20}}},
        {u"1 2 3", {{0, 1}, {0, 2}, {0, 3}}},
        {u"-5,-6", {{-5, -6}}},
        {u"1.5,2.5 ", {{1.5, 2.5}}},
        {u"", {}},
        {u"a,b", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadSvgPoints(c.value), c.pairs) << U8(c.value);
}

// Codes: 1 moves, 3 draws a line, 4 and 5 start a quadratic and a cubic curve, 7 closes. The
// further points of a curve follow with code 0. Relative commands, h and v included, come out as
// absolute points: in "M10-5h5v-5" the minus also separates the numbers, and the lines end at
// 15,-5 and 15,-10.
TEST(SvgContentTest, PathDataReader)
{
    // S and T mirror the last control point about the current point. After C with control 3,4 and
    // end 5,6 this gives 2*5-3, 2*6-4 = 7,8; after Q with control 1,1 and end 2,0 it gives 3,-1.
    // Extra pairs after L repeat the line, and a path that opens with a relative curve counts from
    // 0,0.
    const struct {
        const char16_t* d;
        Points points;
    } cases[] = {
        {u"M 10 10 L 20 20 Z", {{1, 10, 10}, {3, 20, 20}, {7, 0, 0}}},
        {u"m 1 1 l 2 2", {{1, 1, 1}, {3, 3, 3}}},
        {u"M10-5h5v-5", {{1, 10, -5}, {3, 15, -5}, {3, 15, -10}}},
        {u"M0,0 C1,2 3,4 5,6 S7,8 9,10", {{1, 0, 0}, {5, 1, 2}, {0, 3, 4}, {0, 5, 6}, {5, 7, 8}, {0, 7, 8}, {0, 9, 10}}},
        {u"M0 0Q1 1 2 0T4 0", {{1, 0, 0}, {4, 1, 1}, {0, 2, 0}, {4, 3, -1}, {0, 4, 0}}},
        {u"M0 0 A5 5 0 0 1 10 10 L3 3", {{1, 0, 0}, {3, 3, 3}}},
        {u"M1.5.5 2", {{1, 1.5, 2}}},
        {u"M 0 0 L 1 1 2 2", {{1, 0, 0}, {3, 1, 1}, {3, 2, 2}}},
        {u"c 1 1 2 2 3 3", {{5, 1, 1}, {0, 2, 2}, {0, 3, 3}}},
    };
    for (const auto& c : cases) {
        const Points got = ReadSvgPathData(c.d);
        EXPECT_TRUE(SamePoints(got, c.points)) << U8(c.d) << "\n" << Show(got);
    }
}

TEST(SvgContentTest, DrawingPieceAndShapes)
{
    SvgPage page("<p>a</p><svg width=\"100\" height=\"50%\" x=\"3\" viewBox=\"0 0 100 100\" "
                 "preserveAspectRatio=\"xMidYMid slice\" enable-background=\"new 0 0 10 20\">"
                 "<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\" fill=\"none\" stroke=\"red\"/>"
                 "<rect width=\"3\"/><circle cx=\"10\" cy=\"10\" r=\"5\" fill=\"bogus\"/>"
                 "<ellipse rx=\"2\" ry=\"4\"/><line x1=\"0\" y1=\"0\" x2=\"5\" y2=\"5\"/>"
                 "<polygon points=\"0,0 10,0 10,10\"/><polyline points=\"\"/><path d=\"\"/>"
                 "<svg:path d=\"M0 0 L1 1\"/><image xlink:href=\"img/x.png\" width=\"10\" height=\"20%\"/>"
                 "<rect x=\"1e999\" width=\"1\" height=\"1\"/><ellipse rx=\"0\" ry=\"0\"/>"
                 "<circle r=\"0\"/></svg><svg><text>t</text></svg><rect width=\"1\" height=\"1\"/>");
    const auto drawings = page.Drawings();
    // Three candidates, one drawing: the svg with only text makes none, nor does the rect that
    // stands outside any svg.
    ASSERT_EQ(drawings.size(), 1u);
    const EKSvgContext& svg = *drawings[0];
    EXPECT_EQ(svg.x, 3);
    // A plain number is stored as pixels (unit 4), a percentage as unit 6. These are the same unit
    // codes as in the style records.
    EXPECT_EQ(svg.width.unit, 4);
    EXPECT_EQ(svg.height.unit, 6);
    ASSERT_TRUE(svg.viewBox);
    EXPECT_EQ(svg.viewBox->right, 100);
    // Mid is 2 on both axes, and `slice` is a flag of its own beside the alignment.
    EXPECT_EQ(svg.viewBox->alignX, 2);
    EXPECT_EQ(svg.viewBox->alignY, 2);
    EXPECT_EQ(svg.viewBox->slice, 1);
    ASSERT_TRUE(svg.backgroundBox);
    EXPECT_EQ((*svg.backgroundBox)[3], 20);
    ASSERT_EQ(svg.images.size(), 1u);
    // The link is resolved against the page's folder, OEBPS.
    EXPECT_EQ(U8(svg.images[0]->path.GetText()), "OEBPS/img/x.png");
    EXPECT_NE(svg.images[0]->imageId, 0);

    // Dropped: the rect without height, the empty points and path data, the
    // rect at 1e999 and the ellipse of zero radii (not finite).
    ASSERT_EQ(svg.shapes.size(), 7u);
    // A rect is code 8 with the corner, then a second point that holds width and height rather
    // than the opposite corner.
    EXPECT_TRUE(SamePoints(ShapePoints(svg.shapes[0]), {{8, 1, 2}, {0, 3, 4}}));
    EXPECT_EQ(svg.shapes[0]->fill, 0);
    EXPECT_EQ(svg.shapes[0]->stroke, 1);
    // The colour is stored blue first, so the 255 of red sits at index 2.
    EXPECT_EQ(svg.shapes[0]->strokeColor[2], 255);
    // Circles and ellipses share code 9 and three points: the centre, then the long radius with
    // the eccentricity, then the rotation in degrees. A circle has eccentricity 0.
    EXPECT_TRUE(SamePoints(ShapePoints(svg.shapes[1]), {{9, 10, 10}, {0, 5, 0}, {0, 0, 0}}));
    EXPECT_EQ(svg.shapes[1]->fill, 1);
    EXPECT_EQ(svg.shapes[1]->fillColor[0], 2);
    // With rx 2 and ry 4 the long radius is 4 and the eccentricity sqrt(1 - (2/4)^2) = sqrt(0.75).
    // The long axis is vertical, hence the rotation of 90.
    EXPECT_TRUE(SamePoints(ShapePoints(svg.shapes[2]), {{9, 0, 0}, {0, 4, std::sqrt(0.75)}, {0, 90, 0}}));
    EXPECT_TRUE(SamePoints(ShapePoints(svg.shapes[3]), {{1, 0, 0}, {3, 5, 5}, {7, 0, 0}}));
    // The x of the final point tells whether the outline closes: 1 for the polygon, 0 for the line
    // above.
    EXPECT_TRUE(SamePoints(ShapePoints(svg.shapes[4]), {{1, 0, 0}, {3, 10, 0}, {3, 10, 10}, {7, 1, 0}}));
    EXPECT_TRUE(SamePoints(ShapePoints(svg.shapes[5]), {{1, 0, 0}, {3, 1, 1}}));
    // A circle of radius 0 is kept: its eccentricity is a fixed 0, so nothing is divided by the
    // radius as it is for the ellipse.
    EXPECT_TRUE(SamePoints(ShapePoints(svg.shapes[6]), {{9, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
    // The second svg holds only text, which joins the runs: it makes no drawing.
    EXPECT_EQ(page.entry.document->pieces.back()->kind, EK_PIECE_TEXT);
}

namespace {

// Draws the shapes as the layout would hand them on: black fill, no stroke.
void DrawShapes(cairo_t* cr, const EKSvgContext& svg)
{
    for (const EKPathShape* shape : svg.shapes) {
        // Needed for every shape: an unfilled one leaves its path behind in cairo, and it would be
        // painted with the next.
        cairo_new_path(cr);
        const EKPathPoint* p = shape->points;
        const int n = shape->pointCount;
        for (int i = 0; i < n; ++i) {
            // Shapes with several points use up the entries after their code, so each such case
            // moves `i` on by itself. A leftover point of code 0 is ignored.
            switch (p[i].op) {
            case 1: cairo_move_to(cr, p[i].x, p[i].y); break;
            case 3: cairo_line_to(cr, p[i].x, p[i].y); break;
            case 4: {  // quadratic: raise to cubic
                // Cairo has only cubic curves. Each cubic control lies two thirds of the way from
                // an end point to the quadratic control. From 60,130 with control 80,170 and end
                // 40,190 they are about 73.3,156.7 and 66.7,176.7. The start is not in the point
                // list, so cairo is asked for it.
                double x0 = 0, y0 = 0;
                cairo_get_current_point(cr, &x0, &y0);
                const EKPathPoint& c = p[i];
                const EKPathPoint& e = p[i + 1];
                cairo_curve_to(cr, x0 + 2.0 / 3 * (c.x - x0), y0 + 2.0 / 3 * (c.y - y0), e.x + 2.0 / 3 * (c.x - e.x),
                               e.y + 2.0 / 3 * (c.y - e.y), e.x, e.y);
                ++i;
                break;
            }
            case 5: cairo_curve_to(cr, p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, p[i + 2].x, p[i + 2].y); i += 2; break;
            // An open end needs no line here, since cairo_fill closes every subpath for the fill
            // by itself.
            case 7: if (p[i].x != 0) cairo_close_path(cr); break;
            case 8: cairo_rectangle(cr, p[i].x, p[i].y, p[i + 1].x, p[i + 1].y); ++i; break;
            case 9: {
                const double major = p[i + 1].x, e = p[i + 1].y, rotation = p[i + 2].x * M_PI / 180;
                // Gets the short radius back from the eccentricity: 4 * sqrt(1 - 0.75) = 2 for the
                // ellipse in the test above.
                const double minor = major * std::sqrt(1 - e * e);
                // Saving and restoring covers the transformation but not the path, so the arc
                // stays in the path while later shapes are drawn in page coordinates again.
                cairo_save(cr);
                cairo_translate(cr, p[i].x, p[i].y);
                cairo_rotate(cr, rotation);
                // A scale of 0 would make the matrix singular and put the cairo context into a
                // lasting error state, so a flat ellipse gets a tiny height instead.
                cairo_scale(cr, major, minor > 0 ? minor : 1e-9);
                cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
                cairo_restore(cr);
                i += 2;
                break;
            }
            default: break;
            }
        }
        if (shape->fill) {
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_fill(cr);
        }
    }
}

}  // namespace

TEST(SvgContentTest, ShapesDrawnLikeRsvgConvert)
{
    if (!HaveTool("rsvg-convert"))
        GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is missing";
    const std::string shapes =
        "<rect x=\"5\" y=\"5\" width=\"40\" height=\"30\"/>"
        "<circle cx=\"80\" cy=\"25\" r=\"18\"/>"
        "<ellipse cx=\"140\" cy=\"25\" rx=\"30\" ry=\"12\"/>"
        "<ellipse cx=\"25\" cy=\"90\" rx=\"10\" ry=\"25\"/>"
        "<line x1=\"50\" y1=\"60\" x2=\"90\" y2=\"100\" stroke=\"black\"/>"
        "<polyline points=\"60,60 100,70 70,110\"/>"
        "<polygon points=\"110,60 170,70 130,115\"/>"
        "<path d=\"M 10 130 L 60 130 Q 80 170 40 190 T 5 180 Z\"/>"
        "<path d=\"m 100 130 c 20 -20 40 20 60 0 s 10 40 -20 50 h -30 v -20 z\"/>";
    // The same text serves as page body and as a file of its own for rsvg-convert, so it carries
    // its own namespace.
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"200\">" + shapes + "</svg>";
    SvgPage page(svg);
    const auto drawings = page.Drawings();
    ASSERT_EQ(drawings.size(), 1u);
    // One shape per element above. If one were dropped, the comparison of pixels would be hard to
    // read, so the test stops here.
    ASSERT_EQ(drawings[0]->shapes.size(), 9u);

    std::error_code ec;
    const std::string folder = platform::CreateTempFolder("", "jov_svg", ec);
    ASSERT_FALSE(folder.empty());
    const std::string svgFile = folder + "/d.svg", pngFile = folder + "/d.png";
    // The '%s' format keeps printf from interpreting percent signs or backslashes in the drawing.
    RunCommand("printf '%s' " + Quote(svg) + " > " + Quote(svgFile));
    // Starts as a failure, so a status that is never written cannot pass for success.
    int status = -1;
    // White has to match the paint below: on a transparent background the empty pixels would read
    // as 0, which counts as dark.
    RunCommand("rsvg-convert -b white -o " + Quote(pngFile) + " " + Quote(svgFile), &status);
    ASSERT_EQ(status, 0);
    cairo_surface_t* reference = cairo_image_surface_create_from_png(pngFile.c_str());
    // The image is in memory by now, so the folder can go before the checks that may end the test.
    std::filesystem::remove_all(folder, ec);
    ASSERT_EQ(cairo_surface_status(reference), CAIRO_STATUS_SUCCESS);
    // The pixel loop reads 200 columns from both images, so a reference of another width must not
    // get that far.
    ASSERT_EQ(cairo_image_surface_get_width(reference), 200);

    cairo_surface_t* drawn = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 200);
    cairo_t* cr = cairo_create(drawn);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    DrawShapes(cr, *drawings[0]);
    cairo_destroy(cr);
    // Cairo requires a flush before the pixels are read directly, as drawing may still be pending.
    cairo_surface_flush(drawn);
    cairo_surface_flush(reference);

    // Pixels whose darkness differs by more than half: only anti-aliased edges
    // and the hairline of the stroked line may differ.
    const unsigned char* a = cairo_image_surface_get_data(drawn);
    const unsigned char* b = cairo_image_surface_get_data(reference);
    // Rows may be padded, and the two surfaces need not agree on it, so each is walked with its
    // own stride.
    const int strideA = cairo_image_surface_get_stride(drawn), strideB = cairo_image_surface_get_stride(reference);
    int differing = 0, dark = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            // Four bytes per pixel. The drawings are black on white, so a single colour byte is
            // enough to tell the darkness.
            const int ga = a[y * strideA + 4 * x + 1], gb = b[y * strideB + 4 * x + 1];
            differing += std::abs(ga - gb) > 128;
            dark += gb < 128;
        }
    cairo_surface_destroy(drawn);
    cairo_surface_destroy(reference);
    // Guards the check below: two blank images would not differ at all. The 200 pixels allowed
    // there are half a percent of the 40000 in the image.
    EXPECT_GT(dark, 5000);
    EXPECT_LT(differing, 200) << "of " << dark << " dark pixels";
}

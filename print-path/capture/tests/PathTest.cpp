// Printed paths: sub-paths, boundaries, draw parameters and dashes.
#include <cmath>
#include <limits>

#include "PrintTestSupport.h"

namespace {

// A move or line uses only x and y; a rectangle takes x, y, width and height. The segment isn't
// linked to another until Chain runs.
PathSegment Segment(int32_t type, double x = 0, double y = 0, double w = 0, double h = 0)
{
    PathSegment s {};
    s.type = type;
    s.p[0] = x;
    s.p[1] = y;
    s.p[2] = w;
    s.p[3] = h;
    return s;
}

// The links point into the vector's own storage, so the vector must not grow or be destroyed while
// a record uses them. The last segment gets null, which ends the shape.
void Chain(std::vector<PathSegment>& segments)
{
    for (size_t k = 0; k < segments.size(); ++k)
        segments[k].next = k + 1 < segments.size() ? &segments[k + 1] : nullptr;
}

// Links the segments anew and borrows them: the vector must outlive the record. All three dash
// values at -1 mean a solid line, so a test changes just the field it is about.
PathRecord Record(std::vector<PathSegment>& segments, int32_t mode)
{
    Chain(segments);
    PathRecord record {};
    record.lineWidth = 2;
    record.winding = 1;
    record.paintMode = mode;
    record.penOpacity = record.brushOpacity = 1;
    record.pen[0] = 10;
    record.brush[2] = 200;
    record.dash1 = record.dash2 = record.dashOffset = -1;
    record.shape = segments.data();
    return record;
}

class PathTest : public PrintTest {
protected:
    // Draws the records on one page, saves the book and returns its listing. The vector is taken
    // by value because its records are linked here, and it stays alive past EndPage, when queued
    // paths are replayed. Queued records go in as one list through the first; otherwise each is
    // drawn on its own.
    std::string SavePaths(std::vector<PathRecord> records, bool queued)
    {
        const std::string book = Path("out/paths.quir");
        auto settings = Settings(book);
        CPrnQUIRDoc* doc = Begin(*settings);
        CPrnPage* page = doc->NewPage(0, 0, 2100, 2970);
        EXPECT_EQ(page->StartPage(), 0);
        for (size_t k = 0; k + 1 < records.size(); ++k)
            records[k].next = &records[k + 1];
        if (queued)
            page->QueuePaths(records.data());
        else
            for (const PathRecord& r : records)
                page->Draw(&r);
        page->EndPage();
        EXPECT_EQ(doc->FinalSave(), 0);
        int status = 0;
        std::string listing = ReadBook(book, "", &status);
        EXPECT_EQ(status, 0) << listing;
        return listing;
    }
};

// The search resumes one character after the start of each match, so overlapping matches count as
// well.
int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

}  // namespace

TEST_F(PathTest, EndSegmentStartsASecondPathSharingTheDrawParameter)
{
    for (bool queued : {false, true}) {
        std::vector<PathSegment> s = {Segment(kSegmentMove, 10, 10), Segment(kSegmentLine, 50, 10),
                                      Segment(kSegmentLine, 50, 50), Segment(kSegmentClose),
                                      Segment(kSegmentEnd), Segment(kSegmentMove, 100, 100),
                                      Segment(kSegmentLine, 200, 200)};
        const std::string listing = SavePaths({Record(s, 2)}, queued);
        EXPECT_EQ(Count(listing, "OBJ 1 Path"), 2) << listing;
        EXPECT_EQ(Count(listing, "DRAWPARAM "), 1) << listing;
        // Both paths carry the boundary of the whole shape. The points run from 10 to 200, and the
        // line width of 2 is added on each side: 10 - 2 = 8 and 190 + 4 = 194.
        EXPECT_EQ(Count(listing, "Boundary=8 8 194 194"), 2) << listing;
    }
}

TEST_F(PathTest, RectangleBoundaryIsWidenedByTheLineWidth)
{
    std::vector<PathSegment> s = {Segment(kSegmentRect, 10, 20, 30, 40)};
    const std::string listing = SavePaths({Record(s, 3)}, false);
    // The full line width goes on each side: 10 - 2 = 8, 20 - 2 = 18, 30 + 4 = 34 and 40 + 4 = 44.
    EXPECT_NE(listing.find("Boundary=8 18 34 44"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Fill=true"), std::string::npos) << listing;
}

TEST_F(PathTest, DashRules)
{
    std::vector<PathSegment> a = {Segment(kSegmentMove, 0, 0), Segment(kSegmentLine, 10, 10)};
    // A copy, so that each record has its own segment chain.
    std::vector<PathSegment> b = a;
    PathRecord none = Record(a, 2);
    PathRecord offset = Record(b, 2);
    // An offset of 0 is enough to make the line dashed, even with both lengths left at -1, which
    // are then written as they stand. The two records differ in this alone, yet need two draw
    // parameters.
    offset.dashOffset = 0;
    const std::string listing = SavePaths({none, offset}, false);
    EXPECT_EQ(Count(listing, "DRAWPARAM "), 2) << listing;
    EXPECT_EQ(Count(listing, "<Dash>"), 1) << listing;
    EXPECT_NE(listing.find("<Dash>[-1.000 -1.000]</Dash>"), std::string::npos) << listing;
}

TEST_F(PathTest, PaintModeZeroStrokesOnly)
{
    std::vector<PathSegment> s = {Segment(kSegmentMove, 0, 0), Segment(kSegmentLine, 10, 10)};
    const std::string listing = SavePaths({Record(s, 0)}, false);
    EXPECT_EQ(Count(listing, "OBJ 1 Path"), 1) << listing;
    // The record has a brush colour and full opacity, so it is the mode alone that keeps the fill
    // out.
    EXPECT_EQ(listing.find("Fill=true"), std::string::npos) << listing;
}

TEST_F(PathTest, LoopingSegmentChainEnds)
{
    std::vector<PathSegment> s = {Segment(kSegmentMove, 0, 0), Segment(kSegmentLine, 10, 10)};
    PathRecord record = Record(s, 2);
    // Must come after Record, whose call to Chain would set this link back to null. The walk over
    // the segments then meets no null and has to stop by itself, still giving one path.
    s[1].next = &s[0];  // a chain that loops back
    const std::string listing = SavePaths({record}, true);
    EXPECT_EQ(Count(listing, "OBJ 1 Path"), 1) << listing;
}

TEST_F(PathTest, NumbersThatAreNotFiniteAreLeftOut)
{
    const double nan = std::nan("");
    // Only the middle point is bad; the finite points around it must still give a path.
    std::vector<PathSegment> s = {Segment(kSegmentMove, 10, 10), Segment(kSegmentLine, nan, 10),
                                  Segment(kSegmentLine, 50, 50)};
    PathRecord record = Record(s, 4);
    record.lineWidth = std::numeric_limits<double>::infinity();
    record.dash1 = nan;
    record.brushOpacity = nan;
    const std::string listing = SavePaths({record}, false);
    EXPECT_EQ(Count(listing, "OBJ 1 Path"), 1) << listing;
    EXPECT_EQ(listing.find("nan"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("inf"), std::string::npos) << listing;
}

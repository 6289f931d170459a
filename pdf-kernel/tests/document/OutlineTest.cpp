/*
 * Builds PDFs with hand-written outline objects, reads them with PdfReadOutline and compares the
 * resulting tree. OutlineFile supplies the catalog and two pages around the bodies of each case.
 * Flatten turns the tree into short strings, so that nesting, order, titles and target pages are
 * checked in one comparison. Malformed links, such as loops and very deep nesting, must end the
 * walk and keep the items already found.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "hul/PdfOutline.h"

namespace {

// Catalog 1 with Outlines 10 0 R (when outlines are given), two pages (3, 4),
// and the outline's bodies.
std::string OutlineFile(std::vector<std::pair<int, std::string>> bodies, const std::string& catalogExtra = "")
{
    // Numbers 1 to 4 are taken here, so the bodies passed in must use others; the tests start at
    // 10.
    bodies.emplace_back(1, "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>");
    bodies.emplace_back(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 600 800] >>");
    bodies.emplace_back(3, "<< /Type /Page /Parent 2 0 R >>");
    bodies.emplace_back(4, "<< /Type /Page /Parent 2 0 R >>");
    // Pairs sort by object number first, so BuildPdf receives the objects in ascending order.
    std::sort(bodies.begin(), bodies.end());
    return BuildPdf(bodies, "/Root 1 0 R");
}

// "depth:title:page" per item, depth first.
void Flatten(const CPdfOutlineItem& parent, int depth, std::vector<std::string>* out)
{
    // Children follow their parent directly, one level deeper. The page index counts from zero and
    // is -1 for an item that leads to no page.
    for (const auto& item : parent.children) {
        std::string title;
        for (char16_t c : item->title)
            title += c < 128 ? static_cast<char>(c) : '?';
        out->push_back(std::to_string(depth) + ":" + title + ":" + std::to_string(item->GetPageIndex()));
        Flatten(*item, depth + 1, out);
    }
}

std::vector<std::string> Flatten(const CPdfOutlineItem* root)
{
    std::vector<std::string> out;
    // A missing outline flattens to an empty list, the same as an outline without items.
    if (root != nullptr)
        Flatten(*root, 0, &out);
    return out;
}

TEST(PdfReadOutline, TitlesNestingTargetsAndLooks)
{
    MemoryDoc file(OutlineFile(
        {{10, "<< /Type /Outlines /First 11 0 R /Last 13 0 R /Count 3 >>"},
         {11, "<< /Title <FEFF00430068002E00A0> /Parent 10 0 R /Next 12 0 R /First 14 0 R /Count -1 "
              "/Dest [4 0 R /Fit] /C [1 0.5 2] /F 3 >>"},
         {12, "<< /Title (Named) /Parent 10 0 R /Next 13 0 R /Dest (two) >>"},
         {13, "<< /Title (Action) /Parent 10 0 R /A << /S /GoTo /D [3 0 R /XYZ 0 0 0] >> /First 15 0 R /Count 1 >>"},
         {14, "<< /Title (Child) /Parent 11 0 R /A << /S /URI /URI (http://x/) >> >>"},
         {15, "<< /Title (Open child) /Parent 13 0 R /Dest [99 0 R /Fit] >>"},
         {20, "<< /Names [(two) [4 0 R /FitH 10]] >>"}},
        "/Outlines 10 0 R /Names << /Dests 20 0 R >>"));
    ASSERT_TRUE(file.opened);
    const auto root = PdfReadOutline(&file.doc);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->count, 3);
    // Object 4 is the second page, hence index 1, reached directly by the first item and through
    // the name tree by the second. The URI action and the reference to object 99, which is no
    // page, give -1. The no-break space in the first title shows as a question mark.
    EXPECT_EQ(Flatten(root.get()), (std::vector<std::string>{"0:Ch.?:1", "1:Child:-1", "0:Named:1", "0:Action:0",
                                                            "1:Open child:-1"}));
    const CPdfOutlineItem& first = *root->children[0];
    EXPECT_EQ(first.title, u"Ch.\u00a0");
    // The sign of Count decides this: -1 means closed, while the third item's 1 makes it expanded.
    EXPECT_FALSE(first.expanded);
    EXPECT_EQ(first.count, -1);
    EXPECT_TRUE(first.hasColor);
    // The blue value of 2 is limited to 1.
    EXPECT_EQ(std::vector<double>(first.color, first.color + 3), (std::vector<double>{1, 0.5, 1}));
    EXPECT_EQ(first.style, 3);
    EXPECT_EQ(first.children[0]->target->GetKind(), PDFTARGET_URI);
    EXPECT_EQ(first.children[0]->GetDestination(), nullptr);
    EXPECT_EQ(root->children[1]->GetDestination()->fit, PDFDEST_FITH);
    EXPECT_EQ(root->children[2]->target->GetKind(), PDFTARGET_GOTO);
    EXPECT_TRUE(root->children[2]->expanded);
    EXPECT_FALSE(root->children[1]->hasColor);
}

TEST(PdfReadOutline, LoopsAndDepthEndTheWalk)
{
    struct Case {
        const char* label;
        std::vector<std::pair<int, std::string>> bodies;
        std::vector<std::string> items;
    };
    // A chain of 100 items, objects 100 to 199, each the first child of the one before.
    std::vector<std::pair<int, std::string>> deep = {{10, "<< /First 100 0 R >>"}};
    for (int i = 0; i < 100; ++i)
        deep.emplace_back(100 + i, "<< /Title (d) " + (i < 99 ? "/First " + std::to_string(101 + i) + " 0 R" : "") + " >>");
    // An object already visited is not entered again, whether Next or First leads back to it. In
    // the third case b points to its parent through First and to the outline root through Next,
    // and neither adds an item.
    const Case cases[] = {
        {"Next returns to the first",
         {{10, "<< /First 11 0 R >>"}, {11, "<< /Title (a) /Next 12 0 R >>"}, {12, "<< /Title (b) /Next 11 0 R >>"}},
         {"0:a:-1", "0:b:-1"}},
        {"Next is itself", {{10, "<< /First 11 0 R >>"}, {11, "<< /Title (a) /Next 11 0 R >>"}}, {"0:a:-1"}},
        {"First returns to the parent",
         {{10, "<< /First 11 0 R >>"}, {11, "<< /Title (a) /First 12 0 R >>"}, {12, "<< /Title (b) /First 11 0 R /Next 10 0 R >>"}},
         {"0:a:-1", "1:b:-1"}},
        {"an item that is no dictionary", {{10, "<< /First 11 0 R >>"}, {11, "[1 2]"}}, {}},
    };
    for (const Case& c : cases) {
        MemoryDoc file(OutlineFile(c.bodies, "/Outlines 10 0 R"));
        ASSERT_TRUE(file.opened) << c.label;
        EXPECT_EQ(Flatten(PdfReadOutline(&file.doc).get()), c.items) << c.label;
    }
    MemoryDoc file(OutlineFile(deep, "/Outlines 10 0 R"));
    ASSERT_TRUE(file.opened);
    // The chain has one item per level, so the number of items equals the depth limit.
    EXPECT_EQ(Flatten(PdfReadOutline(&file.doc).get()).size(), size_t(CPdfOutlineItem::kMaxOutlineDepth));
    // Here Outlines is a number instead of a dictionary, which gives no root at all.
    MemoryDoc none(OutlineFile({}, "/Outlines 5"));
    ASSERT_TRUE(none.opened);
    EXPECT_EQ(PdfReadOutline(&none.doc), nullptr);
}

}  // namespace

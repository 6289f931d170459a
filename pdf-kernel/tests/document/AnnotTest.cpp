/*
 * Builds small PDF files in memory and checks how a page's annotations, link targets, name trees
 * and appearances are read from them. A test writes object bodies as text, has them joined with a
 * fixed two-page skeleton, opens the result as a document and asks page 1 for its entries, links
 * or page data. Object numbers in the bodies tie the input to the expectations, so renumbering an
 * object means changing both. Page numbers passed to the document start at 1, while page indexes
 * in destinations start at 0. Where an answer may come from something kept earlier, it is compared
 * with a fresh document or a plain walk of the tree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "PdfTestSupport.h"
#include "hul/PdfAnnot.h"

namespace {

// Length counts the data alone. The line break before endstream is left out of it, as the PDF
// format allows, so callers pass content without a trailing newline.
std::string Stream(const std::string& dict, const std::string& data)
{
    // With data "0 0 10 10 re f" the Length written is 14.
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Catalog 1 (with extra entries), pages 2, page 3 (MediaBox [0 0 600 800],
// Annots 10 0 R, content 5) and page 4, then the bodies given.
std::string AnnotFile(const std::string& annots, const std::vector<std::pair<int, std::string>>& bodies,
                      const std::string& catalogExtra = "", const std::string& content = "0 0 10 10 re f")
{
    // Numbers 1 to 5 are taken by this skeleton, so bodies must start at 6 or above or an object
    // would be defined twice. MediaBox stands on the Pages node and both pages inherit it.
    std::vector<std::pair<int, std::string>> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 600 800] >>"},
        {3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Annots " + annots + " >>"},
        {4, "<< /Type /Page /Parent 2 0 R >>"},
        {5, Stream("", content)},
    };
    objects.insert(objects.end(), bodies.begin(), bodies.end());
    // Pairs compare by object number first, so callers may list bodies in any order and still get
    // ascending numbers.
    std::sort(objects.begin(), objects.end());
    return BuildPdf(objects, "/Root 1 0 R");
}

// The array holds seven elements, three of which must be dropped. That leaves the link, the
// widget, the text and the popup at indexes 0 to 3, in array order.
TEST(CPdfAnnotEntry, EntriesOfTheAnnotsArray)
{
    MemoryDoc file(AnnotFile(
        "[11 0 R 12 0 R 13 0 R 7 << /Rect [0 0 1 1] >> 14 0 R 15 0 R]",
        {{11, "<< /Type /Annot /Subtype /Link /Rect [50 80 10 20] /Dest [4 0 R /Fit] /F 4 >>"},
         {12, "<< /Subtype /Square /Rect [0 0 5 5] /F 2 >>"},
         {13, "<< /Subtype /Widget /Rect [1 2 3 4] /AS /On /AP << /N << /On 16 0 R /Off 17 0 R >> >> >>"},
         {14, "<< /Subtype /Text /Rect [1 2 3] /AP << /N 16 0 R >> >>"},
         {15, "<< /Subtype /Popup /Rect [0 0 9 9] /AP << /N << /Off 17 0 R >> >> >>"},
         {16, Stream("/BBox [0 0 1 1]", "")},
         {17, Stream("/BBox [0 0 1 1]", "")}}));
    ASSERT_TRUE(file.opened);
    CDLPage* page = file.doc.GetPage(1);
    const auto& entries = page->GetAnnotEntries();
    // The hidden square, the number and the dictionary without Subtype are no entries.
    ASSERT_EQ(entries.size(), 4u);
    // Held by reference because its address is compared further down: the list of links must point
    // at the page's own entries, not at copies.
    const CPdfAnnotEntry& link = *entries[0];
    EXPECT_EQ(link.kind, PDFANNOT_LINK);
    // Flag value 4 is kept and does not hide the link, whereas the square with F 2 is left out.
    EXPECT_EQ(link.flags, 4);
    // The rectangle is stored as left, top, right, bottom whatever corners the file names. Here
    // [50 80 10 20] has its corners swapped and comes out as 10, 80, 50, 20.
    EXPECT_EQ(std::vector<double>(link.rect, link.rect + 4), (std::vector<double>{10, 80, 50, 20}));
    ASSERT_NE(PdfTargetDestination(link.target), nullptr);
    // Object 4 is the second page, so its index is 1, although the document hands out the same
    // page as number 2.
    EXPECT_EQ(PdfTargetDestination(link.target)->pageIndex, 1);
    EXPECT_EQ(PdfTargetDestination(link.target)->fit, PDFDEST_FIT);

    // A subtype without a kind of its own still makes an entry, and its name remains readable in
    // subtype.
    EXPECT_EQ(entries[1]->kind, PDFANNOT_UNKNOWN);
    EXPECT_EQ(entries[1]->subtype, "Widget");
    EXPECT_EQ(entries[1]->appearanceState, "On");
    // AS names the state On, so the stream is object 16 and not 17, which belongs to Off.
    EXPECT_EQ(entries[1]->appearance.GetObjNum(), 16);
    EXPECT_EQ(entries[2]->kind, PDFANNOT_TEXT);
    // A Rect of three numbers reads as four zeros. The entry and its appearance survive the bad
    // rectangle.
    EXPECT_EQ(std::vector<double>(entries[2]->rect, entries[2]->rect + 4), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(entries[2]->appearance.GetObjNum(), 16);
    // Appearance states without AS give no appearance.
    EXPECT_EQ(entries[3]->kind, PDFANNOT_POPUP);
    EXPECT_TRUE(entries[3]->appearance.IsNone());
    ASSERT_EQ(page->GetLinks().size(), 1u);
    EXPECT_EQ(page->GetLinks()[0], &link);
    EXPECT_TRUE(file.doc.GetPage(2)->GetAnnotEntries().empty());
}

TEST(CPdfAnnotEntry, HitTestTakesEdgesAndTheKind)
{
    CPdfAnnotEntry link;
    link.kind = PDFANNOT_LINK;
    const double rect[4] = {10, 100, 50, 20};
    std::copy_n(rect, 4, link.rect);
    // The point (30, 60) appears with kind 3 and with kind 1. It is inside both times, so the miss
    // with kind 1 comes from the kind and not from the position.
    struct Case {
        double x, y;
        int32_t kind;
        bool hit;
    } cases[] = {
        {10, 20, 3, true}, {50, 100, 3, true}, {30, 60, 3, true}, {9.999, 60, 3, false},
        {30, 100.001, 3, false}, {30, 60, 1, false},
    };
    for (const Case& c : cases) {
        double out[4] = {0, 0, 0, 0};
        const double point[2] = {c.x, c.y};
        EXPECT_EQ(PdfAnnotHitTest(&link, point, out, c.kind), c.hit) << c.x << " " << c.y << " " << c.kind;
        if (c.hit) {
            // Index 1 is the top edge. A hit has to write the annotation's rectangle to the
            // output, which started as zeros.
            EXPECT_EQ(out[1], 100);
        }
    }
    const double point[2] = {30, 60};
    // A null annotation is a miss, and the output pointer may be null in that call.
    EXPECT_FALSE(PdfAnnotHitTest(nullptr, point, nullptr, 3));
}

// The two link rectangles overlap on purpose. Page points are turned into device points with the
// page's own base matrix, so the test does not depend on the scale that matrix uses.
TEST(CDLPage, FindLinkAtTakesDeviceSpacePoints)
{
    MemoryDoc file(AnnotFile("[11 0 R 12 0 R]",
                             {{11, "<< /Subtype /Link /Rect [100 700 200 750] /A << /S /URI /URI (http://a.b/) >> >>"},
                              {12, "<< /Subtype /Link /Rect [100 700 300 790] /Dest [3 0 R /XYZ null 5 0] >>"}}));
    ASSERT_TRUE(file.opened);
    CDLPage* page = file.doc.GetPage(1);
    double m[6];
    page->GetBaseMatrix(m);
    // Applies the matrix and cuts the result to whole numbers, which shifts a point by less than
    // one device unit. The chosen points lie at least 10 page units away from the link edges, so
    // that the shift does not change which link is met.
    auto device = [&](double x, double y) { return std::pair<int32_t, int32_t>(int32_t(x * m[0] + y * m[2] + m[4]), int32_t(x * m[1] + y * m[3] + m[5])); };
    CDLPageLinkHit hit;
    // (150, 720) lies in both rectangles, and the link that comes first in Annots is the one
    // expected.
    auto [x, y] = device(150, 720);
    ASSERT_TRUE(page->FindLinkAt(x, y, &hit));
    const auto* uri = static_cast<const CPdfLinkTarget*>(hit.destination);
    // The kind has to be settled before the cast below, because a static_cast to the wrong target
    // type would read another object's fields.
    ASSERT_EQ(uri->GetKind(), PDFTARGET_URI);
    EXPECT_EQ(static_cast<const CPdfURIAction*>(uri)->uri, "http://a.b/");
    // The hit reports its rectangle in device space, with left first and top second. Leaving out
    // the cross terms m[2] and m[1] is right only while the base matrix neither turns nor skews
    // the page, as for this one.
    EXPECT_DOUBLE_EQ(hit.rect[0], 100 * m[0] + m[4]);
    EXPECT_DOUBLE_EQ(hit.rect[1], 750 * m[3] + m[5]);
    // (250, 780) is right of the first link, which ends at x 200, and above its top of 750, so the
    // second link alone can answer.
    std::tie(x, y) = device(250, 780);
    ASSERT_TRUE(page->FindLinkAt(x, y, &hit));
    const CPdfDestination* destination = PdfTargetDestination(static_cast<const CPdfLinkTarget*>(hit.destination));
    ASSERT_NE(destination, nullptr);
    EXPECT_EQ(destination->pageIndex, 0);
    // Bit i of given stands for values[i]. The null left clears bit 0, while 5 and 0 set bits 1
    // and 2, making 2 + 4 = 6. A zoom of 0 therefore counts as given.
    EXPECT_EQ(destination->given, 6u);  // left is null
    EXPECT_EQ(destination->values[1], 5);
    // x 350 is past the right edge of both links, at 200 and 300.
    std::tie(x, y) = device(350, 720);
    EXPECT_FALSE(page->FindLinkAt(x, y, &hit));
}

// One Dest value and what it must resolve to. With page -1 the fit and name are not compared, so
// their entries in the table are fillers.
struct DestinationCase {
    const char* label;
    std::string value;  // the Dest of a link
    int32_t page;       // -1: no destination
    int32_t fit;
    // The name the destination was reached by, empty when the link holds the array itself.
    std::string name;
};

TEST(PdfParseDestination, ExplicitAndNamedDestinations)
{
    // Dests by name, a Names tree with two leaves (the second found through
    // its Limits), a dictionary with D, a name that names itself.
    const std::string catalog =
        "/Dests << /first [3 0 R /FitH 500] /self /self /dict << /D [4 0 R /Fit] >> >> "
        "/Names << /Dests 20 0 R >>";
    // Node 20 lists itself among its kids, so looking up a name that is in neither leaf also has
    // to get past a loop.
    const std::vector<std::pair<int, std::string>> tree = {
        {20, "<< /Kids [21 0 R 22 0 R 20 0 R] >>"},
        {21, "<< /Limits [(a) (c)] /Names [(a) [3 0 R /XYZ] (c) [4 0 R /FitB]] >>"},
        {22, "<< /Limits [(m) (z)] /Names [(sec.2) 23 0 R] >>"},
        {23, "<< /D [4 0 R /FitR 1 2 3 4] >>"},
    };
    // The document has two pages, so the page number 1 is the last valid one and 2 resolves to
    // nothing. Object 5 is the content stream, which exists but is no page. An unknown fit name
    // falls back to XYZ and keeps the page.
    const DestinationCase cases[] = {
        {"explicit XYZ", "[3 0 R /XYZ 10 20 null]", 0, PDFDEST_XYZ, ""},
        {"explicit FitR", "[4 0 R /FitR 1 2 3 4]", 1, PDFDEST_FITR, ""},
        {"page number", "[1 /Fit]", 1, PDFDEST_FIT, ""},
        {"page number past the end", "[2 /Fit]", -1, 0, ""},
        {"not a page", "[5 0 R /Fit]", -1, 0, ""},
        {"unknown fit", "[3 0 R /Zoom 1 2 3]", 0, PDFDEST_XYZ, ""},
        {"Dests by name", "/first", 0, PDFDEST_FITH, "first"},
        {"Dests dictionary with D", "/dict", 1, PDFDEST_FIT, "dict"},
        {"name tree, first leaf", "(c)", 1, PDFDEST_FITB, "c"},
        {"name tree, leaf by Limits", "(sec.2)", 1, PDFDEST_FITR, "sec.2"},
        {"unknown name", "(nothing)", -1, 0, ""},
        {"a name naming itself", "/self", -1, 0, ""},
        {"empty array", "[]", -1, 0, ""},
    };
    // A new document for each case keeps a name resolved in one from influencing the next.
    for (const DestinationCase& c : cases) {
        std::vector<std::pair<int, std::string>> bodies = tree;
        bodies.emplace_back(11, "<< /Subtype /Link /Rect [0 0 1 1] /Dest " + c.value + " >>");
        MemoryDoc file(AnnotFile("[11 0 R]", bodies, catalog));
        ASSERT_TRUE(file.opened) << c.label;
        const auto links = file.doc.GetPage(1)->GetLinks();
        // The link itself is listed even where its destination cannot be resolved; the failure
        // shows in the target alone.
        ASSERT_EQ(links.size(), 1u) << c.label;
        const CPdfDestination* destination = PdfTargetDestination(links[0]->target);
        if (c.page < 0) {
            EXPECT_EQ(destination, nullptr) << c.label;
            continue;
        }
        ASSERT_NE(destination, nullptr) << c.label;
        EXPECT_EQ(destination->pageIndex, c.page) << c.label;
        EXPECT_EQ(destination->fit, c.fit) << c.label;
        EXPECT_EQ(destination->name, c.name) << c.label;
    }
}

// A link's destination as text: page, fit, given values and name, or "none".
std::string DestinationText(const CPdfAnnotEntry* link)
{
    // A null link and a link without a destination in this document both read as "none".
    const CPdfDestination* d = link ? PdfTargetDestination(link->target) : nullptr;
    if (d == nullptr)
        return "none";
    // The given bits are part of the text, so a value that is absent and one that is really 0 do
    // not compare as equal.
    std::string text = std::to_string(d->pageIndex) + " " + std::to_string(d->fit) + " " + std::to_string(d->given);
    for (double v : d->values)
        text += " " + std::to_string(v);
    return text + " " + d->name;
}

TEST(PdfParseDestination, LinksToOneNameReadAsTheFirstLinkToIt)
{
    // h1 to h8 name the next, h8 the array: from h1 the walk has no hop left.
    std::string catalog = "/Dests << /first [3 0 R /FitH 500] /alias /first /empty [] ";
    // Writes /h1 /h2 up to /h7 /h8, a chain in which the value of a name is the next name.
    for (int i = 1; i < 8; ++i)
        catalog += "/h" + std::to_string(i) + " /h" + std::to_string(i + 1) + " ";
    catalog += "/h8 [4 0 R /XYZ 1 2 3] /zoom [3 0 R /FitR 1 2 3 4] >> /Names << /Dests 20 0 R >>";
    const std::vector<std::pair<int, std::string>> tree = {
        {20, "<< /Kids [21 0 R 22 0 R] >>"},
        {21, "<< /Limits [(a) (c)] /Names [(a) /zoom (c) [4 0 R /FitB]] >>"},
        {22, "<< /Limits [(m) (z)] /Names [(sec.2) 23 0 R] >>"},
        {23, "<< /D [4 0 R /FitV 7] >>"},
    };
    // The later links name what earlier ones did, by other ways too.
    const std::vector<std::string> dests = {"/h8", "/h1", "/h2", "/first", "/first", "/alias", "(c)", "(c)",
                                            "(sec.2)", "(sec.2)", "/empty", "/empty", "/zoom", "(a)", "/h8"};
    std::vector<std::pair<int, std::string>> bodies = tree;
    std::string annots = "[";
    // Links take the numbers from 30 up, clear of the tree's 20 to 23, and stand in Annots in the
    // order of dests, so links[i] belongs to dests[i].
    for (size_t i = 0; i < dests.size(); ++i) {
        bodies.emplace_back(30 + int(i), "<< /Subtype /Link /Rect [0 0 1 1] /Dest " + dests[i] + " >>");
        annots += std::to_string(30 + i) + " 0 R ";
    }
    MemoryDoc shared(AnnotFile(annots + "]", bodies, catalog));
    ASSERT_TRUE(shared.opened);
    const auto links = shared.doc.GetPage(1)->GetLinks();
    ASSERT_EQ(links.size(), dests.size());
    for (size_t i = 0; i < dests.size(); ++i) {
        // The same link alone in a document of its own.
        std::vector<std::pair<int, std::string>> alone = tree;
        alone.emplace_back(11, "<< /Subtype /Link /Rect [0 0 1 1] /Dest " + dests[i] + " >>");
        MemoryDoc fresh(AnnotFile("[11 0 R]", alone, catalog));
        ASSERT_TRUE(fresh.opened);
        const auto own = fresh.doc.GetPage(1)->GetLinks();
        ASSERT_EQ(own.size(), 1u);
        // The fresh document has read no other link, which makes its answer the reference for the
        // shared one.
        EXPECT_EQ(DestinationText(links[i]), DestinationText(own[0])) << i << " " << dests[i];
    }
    // Fixed expectations on both sides of the limit are needed here: if every link read as "none",
    // the comparison in the loop would still pass.
    EXPECT_EQ(DestinationText(links[1]), "none");
    EXPECT_NE(DestinationText(links[2]), "none");
    // (a) names zoom, which the link before read.
    EXPECT_EQ(DestinationText(links[13]), DestinationText(links[12]));
}

TEST(PdfParseDestination, FitValuesAndNullEntries)
{
    MemoryDoc withLink(AnnotFile("[11 0 R]", {{11, "<< /Subtype /Link /Rect [0 0 1 1] /Dest [3 0 R /FitR 1 null 3.5 4] >>"}}));
    ASSERT_TRUE(withLink.opened);
    const CPdfDestination* destination = PdfTargetDestination(withLink.doc.GetPage(1)->GetLinks()[0]->target);
    ASSERT_NE(destination, nullptr);
    // Bits 0, 2 and 3 are set and bit 1 is clear for the null, so a null entry leaves a gap.
    EXPECT_EQ(destination->given, 0b1101u);
    // Values keep their position in the array: 3.5 stays at index 2 and does not move up into the
    // place of the null.
    EXPECT_EQ(destination->values[2], 3.5);
    // A null object gives no destination even with a valid document at hand.
    EXPECT_EQ(PdfParseDestination(CHULObjectHandle::Null(), &withLink.doc), nullptr);
}

// Objects 11 to 19 carry one action each and become links[0] to links[8]. Kinds are asserted
// before most casts, since the target is held as a base pointer and the cast itself checks
// nothing.
TEST(PdfParseAction, EachKindKeepsItsData)
{
    MemoryDoc file(AnnotFile(
        "[11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 17 0 R 18 0 R 19 0 R]",
        {{11, "<< /Subtype /Link /Rect [0 0 1 1] /A << /S /GoTo /D [4 0 R /Fit] >> >>"},
         {12, "<< /Subtype /Link /Rect [0 0 1 1] /A << /S /GoToR /F (other.pdf) /D [7 /Fit] /NewWindow true >> >>"},
         {13, "<< /Subtype /Link /Rect [0 0 1 1] /A << /S /Launch /F << /Type /Filespec /F (a.exe) "
              "/UF <FEFF0062002E006500780065> >> >> >>"},
         {14, "<< /Subtype /Link /Rect [0 0 1 1] /A << /S /URI /URI (mailto:x@y.z) /IsMap true >> >>"},
         {15, "<< /Subtype /Link /Rect [0 0 1 1] /A << /S /Named /N /NextPage >> >>"},
         {16, "<< /Subtype /Link /Rect [0 0 1 1] /A << /S /JavaScript /JS (app.alert(1)) >> >>"},
         {17, "<< /Subtype /Link /Rect [0 0 1 1] /A << /S /SubmitForm >> >>"},
         {18, "<< /Subtype /Link /Rect [0 0 1 1] /A << /D [3 0 R /Fit] >> >>"},
         {19, "<< /Subtype /Link /Rect [0 0 1 1] /A << /S /GoToR /F (r.pdf) /D (chapter) >> >>"}}));
    ASSERT_TRUE(file.opened);
    const auto links = file.doc.GetPage(1)->GetLinks();
    ASSERT_EQ(links.size(), 9u);
    ASSERT_EQ(links[0]->target->GetKind(), PDFTARGET_GOTO);
    EXPECT_EQ(PdfTargetDestination(links[0]->target)->pageIndex, 1);
    ASSERT_EQ(links[1]->target->GetKind(), PDFTARGET_GOTOR);
    const auto* remote = static_cast<const CPdfGoToRAction*>(links[1]->target);
    EXPECT_EQ(remote->file, u"other.pdf");
    // Index 7 would be out of range in this two-page document, yet it is kept as written.
    EXPECT_EQ(remote->destination.pageIndex, 7);  // the other document's page, not looked up here
    EXPECT_EQ(remote->newWindow, 1);
    // A remote action does hold a destination, but it must not be offered as a place in the open
    // document, so the helper returns null for it.
    EXPECT_EQ(PdfTargetDestination(remote), nullptr);
    ASSERT_EQ(links[2]->target->GetKind(), PDFTARGET_LAUNCH);
    // The file specification has both F (a.exe) and UF, and UF wins. Its bytes are UTF-16 with a
    // leading byte order mark, which is not part of the resulting name.
    EXPECT_EQ(static_cast<const CPdfLaunchAction*>(links[2]->target)->file, u"b.exe");
    ASSERT_EQ(links[3]->target->GetKind(), PDFTARGET_URI);
    EXPECT_EQ(static_cast<const CPdfURIAction*>(links[3]->target)->uri, "mailto:x@y.z");
    EXPECT_TRUE(static_cast<const CPdfURIAction*>(links[3]->target)->isMap);
    ASSERT_EQ(links[4]->target->GetKind(), PDFTARGET_NAMED);
    EXPECT_EQ(static_cast<const CPdfNamedAction*>(links[4]->target)->name, "NextPage");
    EXPECT_EQ(links[5]->target->GetKind(), PDFTARGET_JAVASCRIPT);
    ASSERT_EQ(links[6]->target->GetKind(), PDFTARGET_OTHER);
    // An action type without a class of its own keeps its type name, so a caller can still tell
    // what it was.
    EXPECT_EQ(static_cast<const CPdfAction*>(links[6]->target)->type, "SubmitForm");
    EXPECT_EQ(links[7]->target, nullptr);  // no S
    const auto* named = static_cast<const CPdfGoToRAction*>(links[8]->target);
    EXPECT_EQ(named->destination.name, "chapter");
    // A name in another file cannot be looked up here, so the name is stored and the page index
    // stays at -1.
    EXPECT_EQ(named->destination.pageIndex, -1);
}

TEST(PdfLookupNameTree, LoopsAndDepthEndTheWalk)
{
    // A kid that is its own parent, and a chain of kids deeper than the bound.
    std::vector<std::pair<int, std::string>> bodies = {{20, "<< /Kids [20 0 R 21 0 R] >>"},
                                                       {21, "<< /Names [(k) [3 0 R /Fit]] >>"}};
    std::string chain;
    // Objects 100 to 179 form a chain of 80 nodes with one kid each, and the key sits in the last
    // one, 179.
    for (int i = 0; i < 80; ++i)
        bodies.emplace_back(100 + i, i == 79 ? "<< /Names [(deep) [3 0 R /Fit]] >>"
                                              : "<< /Kids [" + std::to_string(101 + i) + " 0 R] >>");
    MemoryDoc file(AnnotFile("[]", bodies));
    ASSERT_TRUE(file.opened);
    CILXRefTable* xref = file.doc.GetXRef();
    const CHULObjectHandle looped = xref->Fetch(20, 0);
    // The first kid of node 20 is node 20 again. The walk has to leave that loop and still go on
    // to the sibling 21, where the key is.
    EXPECT_EQ(PdfLookupNameTree(looped, "k").GetType(), PDFOBJ_ARRAY);
    EXPECT_TRUE(PdfLookupNameTree(looped, "none").IsNull());
    const CHULObjectHandle deep = xref->Fetch(100, 0);
    // From object 100 the key is 80 nodes down, beyond the bound, so it counts as not found.
    EXPECT_TRUE(PdfLookupNameTree(deep, "deep").IsNull());
    // Starting at 180 - kMaxNameTreeDepth leaves exactly kMaxNameTreeDepth nodes up to and
    // including 179, the longest chain that must still be followed.
    EXPECT_EQ(PdfLookupNameTree(xref->Fetch(100 + 80 - kMaxNameTreeDepth, 0), "deep").GetType(), PDFOBJ_ARRAY);
}

// The document's kept-node lookup answers as the walk does, key by key, the
// first time and from the kept kids after.
TEST(PdfLookupNameTree, KeptNodesAnswerAsTheWalk)
{
    // The integers stored under the keys all differ, so an equal integer shows that both lookups
    // took the value from the same node, even for keys that occur in several.
    std::vector<std::pair<int, std::string>> bodies = {
        // Names before Kids; a kid passed by its limits although it holds the
        // key; one without limits; limits that are no strings; a kid that is no
        // dictionary; a direct kid; a kid met twice.
        {20, "<< /Names [(m) 1] /Kids [21 0 R 22 0 R 23 0 R 24 0 R 7 << /Names [(d) 5] >> 21 0 R 25 0 R] >>"},
        {21, "<< /Limits [(a) (c)] /Names [(a) 10 (b) 11 (c) 12 (x) 13 (m) 14] >>"},
        {22, "<< /Limits [(g) (k)] /Kids [26 0 R] >>"},
        {23, "<< /Names [(x) 30 (b) 31] >>"},
        {24, "<< /Limits [1 2] /Names [(y) 40] >>"},
        {25, "<< /Limits [(q) (z)] /Names [(y) 50 (q) 51] >>"},
        {26, "<< /Limits [(g) (k)] /Names [(h) 60 (k) 61 () 62] >>"},
        // A kid that is its own parent, and a chain deeper than the bound.
        {27, "<< /Kids [27 0 R 28 0 R] >>"},
        {28, "<< /Names [(k) 70] >>"},
    };
    for (int i = 0; i < 80; ++i)
        bodies.emplace_back(100 + i, i == 79 ? "<< /Names [(deep) 80] >>"
                                              : "<< /Kids [" + std::to_string(101 + i) + " 0 R] >>");
    MemoryDoc file(AnnotFile("[]", bodies));
    ASSERT_TRUE(file.opened);
    CILXRefTable* xref = file.doc.GetXRef();
    // The last two roots share the lower part of one chain. Depth counts from the root asked for,
    // so nodes kept after the failed lookup from 100 must not make the shorter one fail, nor the
    // other way round.
    const std::vector<std::pair<int, std::vector<std::string>>> cases = {
        {20, {"m", "a", "b", "x", "h", "k", "", "y", "q", "d", "z", "c", "none"}},
        {27, {"k", "none"}},
        {100, {"deep"}},
        {100 + 80 - kMaxNameTreeDepth, {"deep"}},
    };
    // The first pass meets nodes not yet kept and the second meets those the first left behind;
    // both must agree with the walk.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& [root, keys] : cases) {
            const CHULObjectHandle tree = xref->Fetch(root, 0);
            for (const std::string& key : keys) {
                const CHULObjectHandle walked = PdfLookupNameTree(tree, key);
                const CHULObjectHandle kept = file.doc.LookUpDestinationName(tree, key);
                EXPECT_EQ(kept.GetType(), walked.GetType()) << root << " " << key << " pass " << pass;
                EXPECT_EQ(kept.GetInteger(), walked.GetInteger()) << root << " " << key << " pass " << pass;
            }
        }
    }
    // What the walk answers, for the record.
    const CHULObjectHandle tree = xref->Fetch(20, 0);
    // The root's own Names come before its kids, so m gives 1 and not the 14 in node 21.
    EXPECT_EQ(file.doc.LookUpDestinationName(tree, "m").GetInteger(), 1);
    // Node 21 holds x as 13 but its limits end at c, so it is passed over and node 23, which has
    // no limits, answers 30.
    EXPECT_EQ(file.doc.LookUpDestinationName(tree, "x").GetInteger(), 30);
    // Limits that are no strings do not shut a node out: node 24 is searched and answers 40 before
    // node 25 with its 50 is reached.
    EXPECT_EQ(file.doc.LookUpDestinationName(tree, "y").GetInteger(), 40);
    EXPECT_EQ(file.doc.LookUpDestinationName(tree, "d").GetInteger(), 5);
    // z is within the limits of node 25 but not among its names, so limits that fit do not make a
    // match.
    EXPECT_TRUE(file.doc.LookUpDestinationName(tree, "z").IsNull());
}

}  // namespace

namespace {

// An appearance's box and matrix, the annotation's rectangle, and the matrix expected from them.
// The last field is not compared when placed is false.
struct PlacementCase {
    const char* label;
    std::string dict;       // BBox and Matrix of the appearance
    double rect[4];         // left, top, right, bottom
    bool placed;
    double expected[6];
};

// The BBox is taken through the appearance's Matrix, and the upright box around the result is
// scaled and moved onto the rectangle. The plain case maps width 100 to 50 and height 50 to 100,
// giving scales 0.5 and 2 and an origin at (200, 300).
TEST(PdfAppearanceMatrix, BBoxThroughMatrixOntoRect)
{
    const PlacementCase cases[] = {
        {"plain", "/BBox [0 0 100 50]", {200, 400, 250, 300}, true, {0.5, 0, 0, 2, 200, 300}},
        // The BBox's corner lands on the rectangle's.
        {"moved box", "/BBox [10 10 110 60]", {200, 400, 250, 300}, true, {0.5, 0, 0, 2, 195, 280}},
        {"turned", "/BBox [0 0 100 50] /Matrix [0 1 -1 0 0 0]", {0, 100, 50, 0}, true, {0, 1, -1, 0, 50, 0}},
        {"bad matrix is the identity", "/BBox [0 0 100 50] /Matrix [1 0 0]", {0, 50, 100, 0}, true, {1, 0, 0, 1, 0, 0}},
        {"flat box", "/BBox [0 0 100 0]", {200, 400, 250, 300}, false, {}},
        {"flat rectangle", "/BBox [0 0 100 50]", {200, 300, 250, 300}, false, {}},
        {"no BBox", "", {200, 400, 250, 300}, false, {}},
    };
    for (const PlacementCase& c : cases) {
        MemoryDoc file(AnnotFile("[]", {{20, Stream(c.dict, "")}}));
        ASSERT_TRUE(file.opened);
        double out[6];
        const bool placed = PdfAppearanceMatrix(file.doc.GetXRef()->Fetch(20, 0), c.rect, out);
        ASSERT_EQ(placed, c.placed) << c.label;
        // The output is read only after a successful placement.
        for (int i = 0; placed && i < 6; ++i)
            EXPECT_NEAR(out[i], c.expected[i], 1e-9) << c.label << " " << i;
    }
}

// Boxes of the path records of a page's data, in user space (device y + 800).
std::vector<std::vector<double>> PathBoxes(const CHULDataObjs& objects, int32_t first, int32_t count)
{
    // Records of other kinds are skipped and forms are not entered, so paths drawn inside a form
    // do not appear in the result.
    std::vector<std::vector<double>> boxes;
    for (int32_t i = first; i < first + count; ++i) {
        const HUL_DATA_OBJ* record = objects.GetAt(i);
        if (record != nullptr && record->kind == HUL_DATA_PATH)
            boxes.push_back({record->box[0], record->box[1] + 800, record->box[2], record->box[3] + 800});
    }
    return boxes;
}

// Each visible appearance adds a run of records after the page's own, and a group notes the
// annotation with the first index and count of its run. Four annotations give three groups, as the
// hidden square draws nothing.
TEST(CDLPage, AppearancesFollowThePageContentInPageData)
{
    // A link drawn by its appearance, a hidden square, a widget with states,
    // an appearance drawing a form and itself.
    MemoryDoc file(AnnotFile(
        "[11 0 R 12 0 R 13 0 R 14 0 R]",
        {{11, "<< /Subtype /Link /Rect [200 300 250 400] /AP << /N 20 0 R >> /Dest [3 0 R /Fit] >>"},
         {12, "<< /Subtype /Square /F 2 /Rect [0 0 50 50] /AP << /N 20 0 R >> >>"},
         {13, "<< /Subtype /Widget /Rect [300 300 310 310] /AS /Off /AP << /N << /On 21 0 R /Off 20 0 R >> >> >>"},
         {14, "<< /Subtype /Stamp /Rect [400 500 500 600] /AP << /N 22 0 R >> >>"},
         {20, Stream("/BBox [0 0 100 50]", "1 0 0 rg 0 0 100 50 re f")},
         {21, Stream("/BBox [0 0 1 1]", "0 0 1 1 re f 0 0 1 1 re f")},
         {22, Stream("/Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /Me 22 0 R /F 23 0 R >> >>",
                     "0 0 5 5 re f /F Do /Me Do")},
         {23, Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 2 2 re f")}}));
    ASSERT_TRUE(file.opened);
    CDLPage* page = file.doc.GetPage(1);
    CHULDataObjs objects;
    ASSERT_TRUE(page->GetPageData(&objects, nullptr, nullptr));
    const auto& groups = page->GetAnnotContent();
    ASSERT_EQ(groups.size(), 3u);
    // The page content's own square comes first.
    EXPECT_EQ(PathBoxes(objects, 0, groups[0].first), (std::vector<std::vector<double>>{{0, 0, 10, 10}}));
    EXPECT_EQ(groups[0].annotation, page->GetLinks()[0]);
    EXPECT_EQ(PathBoxes(objects, groups[0].first, groups[0].count),
              (std::vector<std::vector<double>>{{200, 300, 250, 400}}));
    // The runs join without gaps, in the order of the Annots array.
    EXPECT_EQ(groups[1].first, groups[0].first + groups[0].count);
    // The widget's Off state uses object 20, which draws one square. Had the On stream been taken,
    // there would be two boxes here.
    EXPECT_EQ(PathBoxes(objects, groups[1].first, groups[1].count),
              (std::vector<std::vector<double>>{{300, 300, 310, 310}}));
    // The stamp draws its square, a form and itself once (not again within).
    ASSERT_EQ(groups[2].count, 3);
    // The BBox of 10 by 10 fills a rectangle of 100 by 100, so the 5 by 5 square becomes 50 by 50
    // at (400, 500).
    EXPECT_EQ(PathBoxes(objects, groups[2].first, 1), (std::vector<std::vector<double>>{{400, 500, 450, 550}}));
    EXPECT_EQ(objects.GetAt(groups[2].first + 1)->kind, HUL_DATA_FORM);
    ASSERT_EQ(objects.GetAt(groups[2].first + 2)->kind, HUL_DATA_FORM);
    const auto* self = static_cast<const HUL_DATA_FORM_OBJ*>(objects.GetAt(groups[2].first + 2));
    // The stream may appear inside itself one time. Within that copy its Me entry is skipped,
    // which ends the recursion and leaves two records instead of three.
    EXPECT_EQ(self->objects.GetCount(), 2);  // its square and the form
    // The last run reaches the end of the list, so nothing follows the annotations.
    EXPECT_EQ(groups[2].first + groups[2].count, objects.GetCount());
    const auto* path = static_cast<const HUL_DATA_PATH_OBJ*>(objects.GetAt(groups[0].first));
    ASSERT_NE(path->state, nullptr);
    // The red component 1 from the appearance's content is stored as 255.
    EXPECT_EQ(path->state->fill[0], 255);
    // A second parse gives the same groups.
    ASSERT_TRUE(page->GetPageData(&objects, nullptr, nullptr));
    // The groups are rebuilt by the second parse. If they were appended, there would be six.
    EXPECT_EQ(page->GetAnnotContent().size(), 3u);
}

}  // namespace

namespace {

// A reader done with a page lets its entries go; they are read again on
// demand. Entries added to the page are kept.
TEST(CPdfAnnotEntry, ReleasedEntriesAreReadAgainUnlessOneWasAdded)
{
    MemoryDoc file(AnnotFile("[11 0 R]", {{11, "<< /Subtype /Link /Rect [0 0 10 10] /Dest [4 0 R /Fit] >>"}}));
    ASSERT_TRUE(file.opened);
    CDLPage* page = file.doc.GetPage(1);
    ASSERT_EQ(page->GetAnnotEntries().size(), 1u);
    // Read once a page, the annotation is held by its entry, not the cache.
    EXPECT_TRUE(file.doc.GetXRef()->GetEntry(11)->cached.IsNone());
    page->ReleaseAnnotEntries();
    // Entries and links are fetched anew after the release; no pointer obtained before it is used
    // again.
    ASSERT_EQ(page->GetAnnotEntries().size(), 1u);
    EXPECT_EQ(page->GetLinks().size(), 1u);

    // The page takes ownership of the new entry, so the test does not delete it.
    auto* added = new CPdfAnnotEntry();
    added->kind = PDFANNOT_TEXT;
    page->AddAnnotEntry(added);
    page->ReleaseAnnotEntries();
    // The added entry is not in the file and could not be read back, so the release must leave the
    // list alone. The link from the file stays at index 0 and the added entry follows it as the
    // same object.
    ASSERT_EQ(page->GetAnnotEntries().size(), 2u);
    EXPECT_EQ(page->GetAnnotEntries()[1].get(), added);
}

}  // namespace

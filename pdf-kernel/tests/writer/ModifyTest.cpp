/*
 * Checks page operations that write a new PDF from an open one: remove, insert, replace, keep,
 * substitute, rotate and plain copy. The sources are small PDFs built in memory, and most tests
 * compare a list of page labels or a number read back from the output. An operation runs on a
 * CHULModifyDoc tied to a source document and an output; the bytes are then opened again as a
 * document of their own. Further tests cover refused arguments, an output that runs full, and the
 * names and form fields that go with copied pages.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "writer/ModifyDoc.h"

namespace {

// n pages, page i with "/Label (Pi)", page 1 with the Rotate given.
std::string PagesFile(int n, const std::string& firstPage = "", const std::string& label = "P")
{
    // Object 1 is the catalog, 2 the page tree and page i is object 2 + i, so PagesFile(4) uses
    // the numbers 1 to 6. MediaBox sits on the tree node and the pages inherit it.
    std::vector<std::pair<int, std::string>> objects;
    std::string kids;
    for (int i = 0; i < n; ++i)
        kids += std::to_string(3 + i) + " 0 R ";
    objects.push_back({1, "<< /Type /Catalog /Pages 2 0 R >>"});
    objects.push_back({2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) +
                              " /MediaBox [0 0 200 200] >>"});
    for (int i = 0; i < n; ++i)
        objects.push_back({3 + i, "<< /Type /Page /Parent 2 0 R /Label (" + label + std::to_string(i + 1) + ") " +
                                      (i == 0 ? firstPage : "") + " >>"});
    return BuildPdf(objects, "/Root 1 0 R");
}

// What an output holds: the labels of its pages in order and their Rotate.
struct Written {
    bool opened = false;
    std::vector<std::string> labels;
    std::vector<int32_t> rotations;
    int32_t rootNumber = 0, treeNumber = 0, firstPageNumber = 0;
    std::string text;
};

// Opens the bytes as a new document and gathers what the tests compare. When they do not open,
// text is still filled in but the lists stay empty and the numbers 0, so callers check opened
// first.
Written Read(const std::string& bytes)
{
    Written out;
    out.text = bytes;
    auto file = std::make_unique<MemoryDoc>(bytes);
    out.opened = file->opened;
    if (!file->opened)
        return out;
    out.rootNumber = file->doc.GetXRef()->GetRootNum();
    // The raw entry is needed here: a resolved one would be the tree itself and not the reference
    // whose number is wanted.
    CHULObjectHandle pages = file->doc.GetCatalog().DictGetRaw(PdfNames::Pages);
    out.treeNumber = pages.GetRefObjNum();
    for (int32_t i = 1; i <= file->doc.GetPageCount(); ++i) {
        CDLPage* page = file->doc.GetPage(i);
        out.labels.push_back(page->GetDict().DictGetResolvedByName("Label").GetStringBytes());
        out.rotations.push_back(page->GetRotate());
        if (i == 1)
            out.firstPageNumber = page->GetDict().GetObjNum();
    }
    return out;
}

struct Calls {
    std::vector<std::pair<int32_t, int32_t>> steps;
};
// The progress callback is a plain function that takes int32_t values, so it finds the list of the
// running case through this pointer. It must be set before an operation is given RecordStep.
Calls* g_calls = nullptr;
void RecordStep(int32_t step, int32_t total, int32_t)
{
    g_calls->steps.emplace_back(step, total);
}

TEST(CHULModifyDoc, OperationsWriteThePagesInOrder)
{
    MemoryDoc five(PagesFile(5));
    MemoryDoc two(PagesFile(2, "", "S"));
    MemoryDoc four(PagesFile(4));
    ASSERT_TRUE(five.opened && two.opened && four.opened);
    using Op = std::function<bool(IHULModifyDoc*)>;
    // Empty steps are not compared. Removing 2 to 3 of five pages reports 1, 2 and 3 of 3, one
    // step for each page kept. In the replace case pages 2 to 3 of four give way to as many pages
    // of five, taken from page 4 on: P4 and P5, followed by the P4 that four has itself.
    struct Case {
        const char* label;
        CDLDoc* source;
        Op op;
        std::vector<std::string> labels;
        std::vector<std::pair<int32_t, int32_t>> steps;
    } cases[] = {
        {"remove", &five.doc, [](IHULModifyDoc* m) { return m->RemovePages(2, 3, RecordStep, 0); },
         {"P1", "P4", "P5"}, {{1, 3}, {2, 3}, {3, 3}}},
        {"insert after", &five.doc, [&](IHULModifyDoc* m) { return m->InsertPages(&two.doc, 1, 0, true, nullptr, 0); },
         {"P1", "S1", "S2", "P2", "P3", "P4", "P5"}, {}},
        {"insert before", &five.doc,
         [&](IHULModifyDoc* m) { return m->InsertPages(&two.doc, 1, 0, false, nullptr, 0); },
         {"S1", "S2", "P1", "P2", "P3", "P4", "P5"}, {}},
        {"replace", &four.doc, [&](IHULModifyDoc* m) { return m->ReplacePages(&five.doc, 2, 3, 4, 0, nullptr, 0); },
         {"P1", "P4", "P5", "P4"}, {}},
        {"keep", &five.doc,
         [](IHULModifyDoc* m) {
             // The output follows the order of the ranges, not of the source, and progress starts
             // anew with each range: 1 of 1 for page 3, then 1 and 2 of 2 for pages 1 and 2.
             PageRange ranges[] = {{3, 3}, {1, 2}};
             return m->KeepPages(ranges, 2, 0, RecordStep, 0);
         },
         {"P3", "P1", "P2"}, {{1, 1}, {1, 2}, {2, 2}}},
        {"keep twice", &five.doc,
         [](IHULModifyDoc* m) {
             // Page 3 lies in both ranges but is written once, at its first place.
             PageRange ranges[] = {{2, 3}, {3, 3}};
             return m->KeepPages(ranges, 2, 0, nullptr, 0);
         },
         {"P2", "P3"}, {}},
        {"copy", &two.doc, [](IHULModifyDoc* m) { return m->SaveCopy(nullptr, 0); }, {"S1", "S2"}, {}},
        {"substitute", &four.doc,
         [&](IHULModifyDoc* m) {
             // Entry i stands for page i + 1 of the source, and its second number picks a page of
             // the other document. 0 keeps the page, and so does 9, as the other document has two
             // pages; 2 and 1 bring in S2 and S1.
             PageSubstitution table[] = {{0, 0}, {0, 2}, {0, 9}, {0, 1}};
             return m->SubstitutePages(&two.doc, table, 4, nullptr, 0);
         },
         {"P1", "S2", "P3", "S1"}, {}},
        {"nothing", &five.doc,
         [](IHULModifyDoc* m) {
             // A range wholly past the fifth page selects nothing, which still counts as success
             // and gives a document without pages.
             PageRange ranges[] = {{7, 9}};
             return m->KeepPages(ranges, 1, 0, nullptr, 0);
         },
         {}, {}},
    };
    for (const auto& c : cases) {
        CHULMemoryFileOP out;
        // An object carries out one operation, so each case needs a new one, with an empty output.
        CHULModifyDoc modify(c.source, &out);
        Calls calls;
        g_calls = &calls;
        ASSERT_TRUE(c.op(&modify)) << c.label;
        Written written = Read(out.Text());
        ASSERT_TRUE(written.opened) << c.label;
        EXPECT_EQ(written.labels, c.labels) << c.label;
        if (!c.steps.empty()) {
            EXPECT_EQ(calls.steps, c.steps) << c.label;
        }
        // Numbering is the same for all the operations: catalog 1, page tree 2, first page 3, even
        // where the first page was page 3 of its source or came from another document.
        EXPECT_EQ(written.rootNumber, 1) << c.label;
        EXPECT_EQ(written.treeNumber, 2) << c.label;
        if (!c.labels.empty()) {
            EXPECT_EQ(written.firstPageNumber, 3) << c.label;
        } else {
            // With no page to look at, the empty tree is checked in the written text itself.
            EXPECT_NE(written.text.find("/Kids []\r/Count 0\r"), std::string::npos) << c.label;
        }
        EXPECT_EQ(written.text.compare(0, 10, "%PDF-1.5\r\n"), 0);
    }
    // The list lived in the loop body, so the pointer must not outlast it.
    g_calls = nullptr;
}

TEST(CHULModifyDoc, RotationAddsToACopyAndRefusesOtherAngles)
{
    // The angle is added to the page's own Rotate and brought into the range 0 to 270: 270 + 90
    // gives 0, no Rotate and -90 gives 270, 450 gives 90. 45 is no multiple of 90 and is refused,
    // while 0 is accepted and leaves 90 as it was.
    struct Case {
        std::string first;
        int32_t angle;
        int32_t rotation;
        bool accepted;
    } cases[] = {
        {"/Rotate 270", 90, 0, true},  {"/Rotate 180", 90, 270, true}, {"", -90, 270, true},
        {"", 450, 90, true},           {"", 45, 0, false},             {"/Rotate 90", 0, 90, true},
    };
    for (const auto& c : cases) {
        MemoryDoc source(PagesFile(2, c.first));
        ASSERT_TRUE(source.opened);
        // This copy, taken before the rotation, is the measure for the one taken after it.
        CHULMemoryFileOP before;
        {
            CHULModifyDoc copy(&source.doc, &before);
            ASSERT_TRUE(copy.SaveCopy(nullptr, 0));
        }
        CHULMemoryFileOP out;
        CHULModifyDoc modify(&source.doc, &out);
        EXPECT_EQ(modify.RotatePages(1, 1, c.angle, nullptr, 0), c.accepted) << c.first << " " << c.angle;
        if (!c.accepted) {
            EXPECT_EQ(out.GetSize(), 0);  // refused before anything is written
            continue;
        }
        Written written = Read(out.Text());
        ASSERT_EQ(written.rotations.size(), 2u);
        EXPECT_EQ(written.rotations[0], c.rotation) << c.first << " " << c.angle;
        if (c.rotation == 0) {
            // A rotation of 0 is written by leaving the entry out, since 0 is the default in PDF.
            EXPECT_EQ(out.Text().find("/Rotate 0"), std::string::npos);
        }
        // The source is not changed: a copy afterwards writes the same bytes.
        CHULMemoryFileOP after;
        CHULModifyDoc copy(&source.doc, &after);
        ASSERT_TRUE(copy.SaveCopy(nullptr, 0));
        // Equal bytes also require that copying is repeatable: nothing that changes from one run
        // to the next may enter the output.
        EXPECT_EQ(after.Data(), before.Data()) << c.first << " " << c.angle;
    }
}

TEST(CHULModifyDoc, RefusedOperationsWriteNothing)
{
    MemoryDoc four(PagesFile(4));
    MemoryDoc one(PagesFile(1));
    ASSERT_TRUE(four.opened && one.opened);
    {
        CHULMemoryFileOP out;
        CHULModifyDoc modify(&four.doc, &out);
        // Replacing pages 2 to 3 takes two pages from page 1 on, and the other document has just
        // one.
        EXPECT_FALSE(modify.ReplacePages(&one.doc, 2, 3, 1, 0, nullptr, 0));
        EXPECT_FALSE(modify.ReplacePages(nullptr, 2, 3, 1, 0, nullptr, 0));
        PageSubstitution table[3] = {};
        // The table needs an entry for each source page. Three entries for four pages are refused,
        // although all of them are 0.
        EXPECT_FALSE(modify.SubstitutePages(&one.doc, table, 3, nullptr, 0));
        EXPECT_FALSE(modify.SubstitutePages(&one.doc, nullptr, 4, nullptr, 0));
        // A refusal leaves no byte behind and does not use up the object: the SaveCopy that
        // follows four of them still succeeds.
        EXPECT_EQ(out.GetSize(), 0);
        // One operation per object: the second is refused.
        ASSERT_TRUE(modify.SaveCopy(nullptr, 0));
        const int64_t size = out.GetSize();
        EXPECT_FALSE(modify.RemovePages(1, 1, nullptr, 0));
        EXPECT_FALSE(modify.SaveCopy(nullptr, 0));
        EXPECT_EQ(out.GetSize(), size);
    }
    // Interfaces can be asked for without an output: 6 gives one, 3 gives null.
    EXPECT_EQ(CHULModifyDoc(&four.doc, nullptr).GetInterface(6) != nullptr, true);
    CHULModifyDoc unwritten(&four.doc, nullptr);
    EXPECT_EQ(unwritten.GetInterface(3), nullptr);
    EXPECT_FALSE(unwritten.SaveCopy(nullptr, 0));  // no output
}

// An output that stops taking bytes after a limit.
class FailingOutput : public CHULMemoryFileOP {
public:
    explicit FailingOutput(int64_t limit) : m_limit(limit) {}
    // A write that would pass the limit is dropped whole and answers 0, so the size stays within
    // the limit.
    int64_t Write(const void* bytes, int64_t count) override
    {
        if (GetSize() + count > m_limit)
            return 0;
        return CHULMemoryFileOP::Write(bytes, count);
    }

private:
    int64_t m_limit;
};

TEST(CHULModifyDoc, AFailedWriteAnswersFalse)
{
    MemoryDoc four(PagesFile(4));
    ASSERT_TRUE(four.opened);
    // 5 is less than the ten bytes of the header; 200 and 600 are more, yet too little for the
    // file of four pages.
    for (int64_t limit : {5, 200, 600}) {
        FailingOutput out(limit);
        CHULModifyDoc modify(&four.doc, &out);
        EXPECT_FALSE(modify.SaveCopy(nullptr, 0)) << limit;
        EXPECT_LE(out.GetSize(), limit);
    }
}

TEST(CHULModifyDoc, NamesAndFieldsFollowTheCopiedPages)
{
    // Field one and destination first belong to page object 3, which is removed; two, second and
    // direct belong to object 4. The destinations first and second are reached through references
    // while direct holds its array inline, so both forms are covered.
    const std::string bytes = BuildPdf(
        {{1, "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 10 0 R /EmbeddedFiles 13 0 R >> "
             "/AcroForm << /Fields [6 0 R 7 0 R] /DA (/Helv 0 Tf) >> >>"},
         {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 100 100] >>"},
         {3, "<< /Type /Page /Parent 2 0 R /Annots [6 0 R] >>"},
         {4, "<< /Type /Page /Parent 2 0 R /Annots [7 0 R] >>"},
         {6, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (one) /P 3 0 R /Rect [0 0 1 1] >>"},
         {7, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (two) /P 4 0 R /Rect [0 0 1 1] >>"},
         {10, "<< /Names [(first) 11 0 R (second) 12 0 R (direct) [4 0 R /Fit]] >>"},
         {11, "[3 0 R /Fit]"},
         {12, "[4 0 R /Fit]"},
         {13, "<< /Names [(file) 14 0 R] >>"},
         {14, "<< /Type /Filespec >>"}},
        "/Root 1 0 R");
    MemoryDoc source(bytes);
    ASSERT_TRUE(source.opened);
    CHULMemoryFileOP out;
    CHULModifyDoc modify(&source.doc, &out);
    ASSERT_TRUE(modify.RemovePages(1, 1, nullptr, 0));
    MemoryDoc written(out.Text());
    ASSERT_TRUE(written.opened);
    CHULObjectHandle catalog = written.doc.GetCatalog();
    CHULObjectHandle fields = catalog.DictGetResolvedByName("AcroForm").DictGetResolvedByName("Fields");
    ASSERT_EQ(fields.ArrayGetCount(), 1);
    EXPECT_EQ(fields.ArrayGetAt(0).DictGetResolvedByName("T").GetStringBytes(), "two");
    CHULObjectHandle names = catalog.DictGetResolvedByName("Names");
    // Dests is carried over to the new document, EmbeddedFiles is not.
    EXPECT_TRUE(names.DictGetResolvedByName("EmbeddedFiles").IsNull());
    // The root of a written name tree holds Kids even over a single leaf, so the pairs are one
    // level down.
    CHULObjectHandle leaf = names.DictGetResolvedByName("Dests").DictGetResolvedByName("Kids").ArrayGetAt(0);
    CHULObjectHandle pairs = leaf.DictGetResolvedByName("Names");
    // Three names with their values make six elements, now sorted by name: direct at 0, first at
    // 2, second at 4, each value right after its name.
    ASSERT_EQ(pairs.ArrayGetCount(), 6);
    EXPECT_EQ(pairs.ArrayGetAt(0).GetStringBytes(), "direct");
    EXPECT_EQ(pairs.ArrayGetAt(2).GetStringBytes(), "first");
    // The removed page's destination names no object; the kept one its page.
    CHULObjectHandle gone = pairs.ArrayGetAt(3).ArrayGetAt(0);
    EXPECT_TRUE(gone.IsNull());
    const int32_t page = written.doc.GetPage(1)->GetDict().GetObjNum();
    // Raw access keeps the reference, whose number must be the one the kept page has in the new
    // file.
    EXPECT_EQ(pairs.ArrayGetAt(5).ArrayGetRawAt(0).GetRefObjNum(), page);
    EXPECT_EQ(pairs.ArrayGetAt(1).ArrayGetRawAt(0).GetRefObjNum(), page);
}

}  // namespace

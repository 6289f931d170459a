/*
 * Stamps one small in-memory PDF onto another, reads the written file back and checks contents,
 * resources, progress and the sources. The usual path is that a builder makes the file text,
 * MemoryDoc opens it, CHULWaterMarkDoc writes to a CHULMemoryFileOP, and the text of that output
 * is opened as a new MemoryDoc for ContentsOf, KeysOf or BaseFonts. The two main builders reuse
 * the names F1, X1 and G1 with different values, so a lookup in the output tells whose resource
 * won. The choice callback reports through file-wide variables, which its test sets again in each
 * round of its loop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "hul/HULKernel.h"
#include "qob/QOBEstimate.h"
#include "writer/ModifyDoc.h"
#include "writer/WaterMarkDoc.h"

namespace {

// Length counts the data alone, not the line end put before endstream: "/X1 Do" gives /Length 6.
std::string Stream(const std::string& dict, const std::string& data)
{
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Three pages: 1 with a contents array, 2 with one content reference and
// resources without XObject, 3 with its own F1 and X1.
std::string TargetFile()
{
    // The MediaBox stands on the Pages node, so a page's size of 300 by 400 is found only by
    // inheritance. Pages 1 and 2 hold their resources inline, page 3 through object 13, so merging
    // has to cope with both forms.
    return BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                     {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 300 400] >>"},
                     {3, "<< /Type /Page /Parent 2 0 R /Contents [10 0 R] /Resources << /Font << /F1 20 0 R >> >> >>"},
                     {4, "<< /Type /Page /Parent 2 0 R /Contents 11 0 R /Resources << /Font << /F1 20 0 R >> >> >>"},
                     {5, "<< /Type /Page /Parent 2 0 R /Contents 12 0 R /Resources 13 0 R >>"},
                     {10, Stream("", "BT /F1 9 Tf (one) Tj ET")},
                     {11, Stream("", "BT /F1 9 Tf (two) Tj ET")},
                     {12, Stream("", "/X1 Do")},
                     {13, "<< /Font << /F1 20 0 R >> /XObject << /X1 14 0 R >> /ExtGState << /G1 << /CA 1 >> >> >>"},
                     {14, Stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1]", "")},
                     {20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}},
                    "/Root 1 0 R");
}

// One page: a font W1 and F1, a marked form X1, a graphics state G1.
std::string WaterMarkFile()
{
    // F1 is Times-Bold here and Helvetica in the target, so BaseFont shows which one a merged page
    // kept. W1 and CS1 exist only in the mark; finding them on a target page proves that they were
    // added.
    return BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                     {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                     {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 4 0 R /Resources "
                         "<< /Font << /W1 5 0 R /F1 5 0 R >> /XObject << /X1 6 0 R >> /ExtGState << /G1 7 0 R >> "
                         "/ColorSpace << /CS1 /DeviceRGB >> >> >>"},
                     {4, Stream("", "/G1 gs /X1 Do BT /W1 20 Tf (mark) Tj ET")},
                     {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold >>"},
                     {6, Stream("/Type /XObject /Subtype /Form /BBox [0 0 5 5] /VemraWaterMark true", "0 0 5 5 re f")},
                     {7, "<< /Type /ExtGState /ca 0.5 >>"}},
                    "/Root 1 0 R");
}

// Keeps phase calls and fractions in two lists, so the order within each list is checked but not
// how the two interleave.
class RecordingProgress : public IDKEstimateEngine {
public:
    // Weights are noted only as given or not: "phases 1" stands for one phase with a null weights
    // pointer.
    void AddSubPhases(int32_t count, const float* weights) override
    {
        calls.push_back("phases " + std::to_string(count) + (weights ? " weights" : ""));
    }
    void EndStep() override { calls.push_back("end"); }
    void BeginStep() override { calls.push_back("begin"); }
    void SetFraction(float fraction) override { fractions.push_back(fraction); }
    void Report(int32_t, int32_t) override {}
    std::vector<std::string> calls;
    std::vector<float> fractions;
};

// The content bytes of each page of a written file, in order, and the
// resource names of one kind.
struct StampedPage {
    std::vector<std::string> contents;
    CHULObjectHandle resources;
};

// Gives one string per content stream: an array yields as many as it has entries, a single stream
// yields one, anything else none. The tests use the size as a sign of stamping, 1 for an untouched
// page and 4 for a stamped one.
std::vector<std::string> ContentsOf(CDLDoc* doc, int32_t number)
{
    std::vector<std::string> out;
    CHULObjectHandle contents = doc->GetPage(number)->GetDict().DictGet(PdfNames::Contents);
    auto read = [&](const CHULObjectHandle& stream) {
        std::string data;
        CPdfStreamRef s(stream.GetStream(), false);
        // The result of GetChar stays an int until it is tested, so a byte of 255 is not taken for
        // the negative end value. A stream that cannot be rewound still adds an empty string,
        // which keeps the count equal to the array's.
        if (s && s->Rewind())
            for (int c; (c = s->GetChar()) >= 0;)
                data += static_cast<char>(c);
        out.push_back(data);
    };
    if (contents.GetType() == PDFOBJ_ARRAY)
        for (int32_t i = 0; i < contents.ArrayGetCount(); ++i)
            read(contents.ArrayGetAt(i));
    else if (contents.GetType() == PDFOBJ_STREAM)
        read(contents);
    return out;
}

// Sorted, so that the comparisons do not depend on the order in which the merge put the names into
// the dictionary.
std::vector<std::string> KeysOf(const CHULObjectHandle& dict)
{
    std::vector<std::string> keys;
    for (int32_t i = 0; i < dict.DictGetCount(); ++i)
        keys.emplace_back(dict.DictGetKeyAt(i));
    std::sort(keys.begin(), keys.end());
    return keys;
}

TEST(CHULWaterMarkDoc, StampsTheRangeAndCopiesTheRest)
{
    MemoryDoc target(TargetFile());
    MemoryDoc mark(WaterMarkFile());
    ASSERT_TRUE(target.opened && mark.opened);
    CHULMemoryFileOP out;
    RecordingProgress progress;
    {
        CHULWaterMarkDoc stamp(&out);
        // The ids tell the interfaces apart: 8 is answered here, while 6 is the one the modify
        // object answers to in the export test below.
        EXPECT_EQ(stamp.GetInterface(8), static_cast<IHULWaterMarkDoc*>(&stamp));
        EXPECT_EQ(stamp.GetInterface(6), nullptr);
        // The range is counted from 1 and includes both ends, so 2, 3 stamps the last two pages
        // and leaves page 1 as it was.
        ASSERT_TRUE(stamp.StampWaterMark(&target.doc, &mark.doc, 2, 3, nullptr, 0, nullptr, 0, &progress));
        // One stamp object writes one file. The same call on the used object is refused, though
        // its documents and range are still good.
        EXPECT_FALSE(stamp.StampWaterMark(&target.doc, &mark.doc, 2, 3, nullptr, 0, nullptr, 0, nullptr));
    }
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"phases 1", "begin", "end"}));
    // All three pages count towards the progress, page 1 outside the range too. The floats are
    // compared exactly, so the fraction has to be page / count in single precision.
    EXPECT_EQ(progress.fractions, (std::vector<float>{1.0f / 3, 2.0f / 3, 1.0f}));
    MemoryDoc written(out.Text());
    ASSERT_TRUE(written.opened);
    ASSERT_EQ(written.doc.GetPageCount(), 3);  // the watermark page is not listed
    // Outside the range the contents array keeps its single entry; no q and Q are put around it.
    EXPECT_EQ(ContentsOf(&written.doc, 1), (std::vector<std::string>{"BT /F1 9 Tf (one) Tj ET"}));
    // Page 2: one content reference became [q, mark, Q, page].
    EXPECT_EQ(ContentsOf(&written.doc, 2),
              (std::vector<std::string>{"q\n", "/G1 gs /X1 Do BT /W1 20 Tf (mark) Tj ET", "Q\n",
                                        "BT /F1 9 Tf (two) Tj ET"}));
    // Page 2 began with nothing but the font F1. W1, X1 and CS1 therefore come from the mark, and
    // its missing XObject and ColorSpace dictionaries had to be created.
    CHULObjectHandle r2 = written.doc.GetPage(2)->GetDict().DictGet(PdfNames::Resources);
    EXPECT_EQ(KeysOf(r2.DictGet(PdfNames::Font)), (std::vector<std::string>{"F1", "W1"}));
    EXPECT_EQ(KeysOf(r2.DictGet(PdfNames::XObject)), (std::vector<std::string>{"X1"}));  // the mark's own
    EXPECT_EQ(KeysOf(r2.DictGet(PdfNames::ColorSpace)), (std::vector<std::string>{"CS1"}));
    // The page keeps its own F1, the mark's X1 and G1 replace the page's.
    CHULObjectHandle r3 = written.doc.GetPage(3)->GetDict().DictGet(PdfNames::Resources);
    EXPECT_EQ(r3.DictGet(PdfNames::Font).DictGetResolvedByName("F1").DictGetResolvedByName("BaseFont").GetName(),
              std::string("Helvetica"));
    CHULObjectHandle x1 = r3.DictGet(PdfNames::XObject).DictGetResolvedByName("X1");
    // The page's own X1 has no such key, so finding it proves that the name now leads to the
    // mark's form.
    EXPECT_TRUE(x1.DictHasKey(PdfNames::VemraWaterMark));
    // The page's G1 held only CA, the mark's only ca; the two keys differ in case, and a value of
    // 0.5 can come from the mark alone.
    EXPECT_DOUBLE_EQ(r3.DictGet(PdfNames::ExtGState).DictGetResolvedByName("G1").DictGetResolvedByName("ca").GetNumber(),
                     0.5);
    // Stamped again, the earlier mark's run is replaced: the same contents.
    CHULMemoryFileOP again;
    {
        // The source is now the stamped file and the range is wider: pages 2 and 3 already carry a
        // mark, page 1 gets its first.
        CHULWaterMarkDoc stamp(&again);
        ASSERT_TRUE(stamp.StampWaterMark(&written.doc, &mark.doc, 1, 3, nullptr, 0, nullptr, 0, nullptr));
    }
    MemoryDoc twice(again.Text());
    ASSERT_TRUE(twice.opened);
    EXPECT_EQ(ContentsOf(&twice.doc, 2), ContentsOf(&written.doc, 2));
    // Page 1 goes from one stream to four: q, mark, Q and its own text.
    EXPECT_EQ(ContentsOf(&twice.doc, 1).size(), 4u);
}

// The callback is a plain function that can capture nothing, so its answer and the record of its
// calls live at file scope.
int32_t g_choice = 0;
std::vector<std::vector<int32_t>> g_choiceCalls;
// Stores the arguments in the order they arrive and gives the same answer for every page.
int Choose(int32_t user, int32_t page, int32_t x, int32_t y, int32_t w, int32_t h, int32_t rotate)
{
    g_choiceCalls.push_back({user, page, x, y, w, h, rotate});
    return g_choice;
}

TEST(CHULWaterMarkDoc, ChoicesOutsideTheDocumentsStampNothing)
{
    MemoryDoc target(TargetFile());
    MemoryDoc mark(WaterMarkFile());
    ASSERT_TRUE(target.opened && mark.opened);
    // With one watermark document the only valid index is 0. The values try below the range, the
    // first index past the end and one far beyond it.
    for (int32_t choice : {-1, 1, 7}) {
        g_choice = choice;
        // Without this the second round would start with three old records and the count of 3
        // below would fail.
        g_choiceCalls.clear();
        CHULMemoryFileOP out;
        CHULWaterMarkDoc stamp(&out);
        CDLDoc* marks[] = {&mark.doc};
        // The 42 is an arbitrary user value that has to reach the callback unchanged.
        ASSERT_TRUE(stamp.StampWaterMarks(&target.doc, marks, 1, 1, 3, nullptr, 0, Choose, 42, nullptr));
        MemoryDoc written(out.Text());
        ASSERT_TRUE(written.opened);
        for (int32_t p = 1; p <= 3; ++p)
            EXPECT_EQ(ContentsOf(&written.doc, p).size(), 1u) << choice << " " << p;
        // One call for each page in the range, even though no answer leads to a mark.
        ASSERT_EQ(g_choiceCalls.size(), 3u);
        // The second call is for page 2: the user value, the page counted from 1, the inherited
        // box as 0, 0, 300, 400, and rotation 0 because the page sets none.
        EXPECT_EQ(g_choiceCalls[1], (std::vector<int32_t>{42, 2, 0, 0, 300, 400, 0}));
    }
    // No watermark document: every page copied unchanged.
    CHULMemoryFileOP out;
    CHULWaterMarkDoc stamp(&out);
    // With a count of 0, neither the array of documents nor the callback is needed; both may be
    // null.
    ASSERT_TRUE(stamp.StampWaterMarks(&target.doc, nullptr, 0, 1, 3, nullptr, 0, nullptr, 0, nullptr));
    MemoryDoc written(out.Text());
    ASSERT_TRUE(written.opened);
    EXPECT_EQ(written.doc.GetPageCount(), 3);
    EXPECT_EQ(ContentsOf(&written.doc, 2).size(), 1u);
}

TEST(CHULWaterMarkDoc, AMissingWatermarkPageAnswersFalseWithACompleteFile)
{
    MemoryDoc target(TargetFile());
    ASSERT_TRUE(target.opened);
    CDLDoc empty;  // never opened: no page 1
    CHULMemoryFileOP out;
    CHULWaterMarkDoc stamp(&out);
    EXPECT_FALSE(stamp.StampWaterMark(&target.doc, &empty, 1, 3, nullptr, 0, nullptr, 0, nullptr));
    // The output is opened while the stamp object still exists, so the file has to be complete
    // when the call returns. It holds no pages, not even unmarked ones.
    MemoryDoc written(out.Text());
    EXPECT_TRUE(written.opened);
    EXPECT_EQ(written.doc.GetPageCount(), 0);
}

// Saves the document through CHULModifyDoc so that two states of it can be compared as bytes.
// EXPECT is used because ASSERT returns without a value and does not compile in a function that
// returns one.
std::string CopyBytes(CDLDoc* doc)
{
    CHULMemoryFileOP out;
    CHULModifyDoc copy(doc, &out);
    EXPECT_TRUE(copy.SaveCopy(nullptr, 0));
    return out.Text();
}

TEST(CHULWaterMarkDoc, SourcesStayAsTheyWere)
{
    MemoryDoc first(TargetFile());
    MemoryDoc second(TargetFile());
    MemoryDoc mark(WaterMarkFile());
    ASSERT_TRUE(first.opened && second.opened && mark.opened);
    const std::string targetBefore = CopyBytes(&first.doc);
    const std::string markBefore = CopyBytes(&mark.doc);
    CHULMemoryFileOP a, b;
    {
        // Both stamps live at the same time and read the same mark. Whatever one remembers about
        // copied objects must not serve the other, or the second output would refer to objects it
        // never received.
        CHULWaterMarkDoc stampA(&a);
        CHULWaterMarkDoc stampB(&b);
        ASSERT_TRUE(stampA.StampWaterMark(&first.doc, &mark.doc, 1, 3, nullptr, 0, nullptr, 0, nullptr));
        ASSERT_TRUE(stampB.StampWaterMark(&second.doc, &mark.doc, 1, 3, nullptr, 0, nullptr, 0, nullptr));
    }
    EXPECT_EQ(CopyBytes(&first.doc), targetBefore);
    EXPECT_EQ(CopyBytes(&mark.doc), markBefore);
    // The same watermark in two targets: both outputs carry it in full.
    for (CHULMemoryFileOP* out : {&a, &b}) {
        MemoryDoc written(out->Text());
        ASSERT_TRUE(written.opened);
        for (int32_t p = 1; p <= 3; ++p) {
            auto contents = ContentsOf(&written.doc, p);
            ASSERT_EQ(contents.size(), 4u);
            EXPECT_EQ(contents[1], "/G1 gs /X1 Do BT /W1 20 Tf (mark) Tj ET");
            CHULObjectHandle res = written.doc.GetPage(p)->GetDict().DictGet(PdfNames::Resources);
            EXPECT_EQ(res.DictGet(PdfNames::Font).DictGetResolvedByName("W1").DictGetResolvedByName("BaseFont").GetName(),
                      std::string("Times-Bold"));
        }
    }
    // Both targets have the same text, so the outputs must agree byte for byte; nothing that
    // changes from run to run may go into the file.
    EXPECT_EQ(a.Data(), b.Data());
}

TEST(HULWriterExports, CreateAndDestroy)
{
    CHULMemoryFileOP out;
    IHULWaterMarkDoc* stamp = nullptr;
    IHULModifyDoc* modify = nullptr;
    // Another test in the same program may have initialized the library already, so the refusal
    // with code 10 is checked only when it has not.
    if (!HUL_IsInitialized()) {
        EXPECT_EQ(HUL_CreateWaterMarkDoc(&stamp, &out), 10);
        EXPECT_EQ(HUL_CreateModifyDoc(&modify, nullptr, &out), 10);
        EXPECT_EQ(stamp, nullptr);
    }
    ASSERT_EQ(HUL_Initialize(nullptr, nullptr), 0);
    EXPECT_EQ(HUL_CreateWaterMarkDoc(&stamp, &out), 0);
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(stamp->GetInterface(0), stamp);
    // A null document is accepted at creation.
    EXPECT_EQ(HUL_CreateModifyDoc(&modify, nullptr, &out), 0);
    ASSERT_NE(modify, nullptr);
    EXPECT_EQ(modify->GetInterface(6), modify);
    EXPECT_EQ(HUL_DestroyWaterMarkDoc(&stamp), 0);
    EXPECT_EQ(HUL_DestroyModifyDoc(&modify), 0);
    // Destroying also clears the caller's pointer, and a null argument is answered with 0 like a
    // success.
    EXPECT_EQ(stamp, nullptr);
    EXPECT_EQ(modify, nullptr);
    EXPECT_EQ(HUL_DestroyModifyDoc(nullptr), 0);
    HUL_Destroy();
}

}  // namespace

namespace {

// A page drawing with a Type 1 font of a name no standard font has.
std::string CustomFontFile(const std::string& text)
{
    // F1 has a name that may be changed, F2 a standard one that must stay. The text tells the two
    // documents apart.
    return BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                     {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 400] >>"},
                     {3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>"},
                     {4, Stream("", "BT /F1 9 Tf (" + text + ") Tj ET")},
                     {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Custom >>"},
                     {6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}},
                    "/Root 1 0 R");
}

// Walks the objects of the file, not its pages, so a font dictionary counts once as an object
// however many pages use it. Duplicates stay in the list: two Helvetica entries mean two font
// objects.
std::vector<std::string> BaseFonts(CDLDoc* doc)
{
    std::vector<std::string> names;
    doc->GetXRef()->ForEachObject([&](int32_t, int32_t, const CHULObjectHandle& value) {
        if (value.GetType() == PDFOBJ_DICTIONARY && value.DictHasType(PdfNames::Font))
            names.emplace_back(value.DictGetResolvedByName("BaseFont").GetName());
    });
    std::sort(names.begin(), names.end());
    return names;
}

TEST(CHULWaterMarkDoc, Type1NamesMadeUniqueInTheOutputOnly)
{
    MemoryDoc target(CustomFontFile("page"));
    MemoryDoc mark(CustomFontFile("mark"));
    ASSERT_TRUE(target.opened && mark.opened);
    CHULMemoryFileOP out;
    {
        CHULWaterMarkDoc stamp(&out);
        // The expected names fit one count over both documents: Custom takes 1, Helvetica 2, the
        // mark's Custom 3 and its Helvetica 4.
        ASSERT_TRUE(stamp.StampWaterMark(&target.doc, &mark.doc, 1, 1, nullptr, 0, nullptr, 0, nullptr));
    }
    MemoryDoc written(out.Text());
    ASSERT_TRUE(written.opened);
    // Each document's Custom keeps a name of its own; the standard font is
    // counted but keeps its name.
    EXPECT_EQ(BaseFonts(&written.doc),
              (std::vector<std::string>{"Custom+1", "Custom+3", "Helvetica", "Helvetica"}));
    EXPECT_EQ(BaseFonts(&target.doc), (std::vector<std::string>{"Custom", "Helvetica"}));
    EXPECT_EQ(BaseFonts(&mark.doc), (std::vector<std::string>{"Custom", "Helvetica"}));
}

// An output that stops taking bytes after a limit.
class ShortOutput : public CHULMemoryFileOP {
public:
    explicit ShortOutput(int64_t limit) : m_limit(limit) {}
    // A write that would pass the limit is refused whole. With limit 300 and 290 bytes held, 20
    // more give 0, yet a later write of 10 still fits, so the writer has to remember the earlier
    // failure.
    int64_t Write(const void* bytes, int64_t count) override
    {
        return GetSize() + count > m_limit ? 0 : CHULMemoryFileOP::Write(bytes, count);
    }

private:
    int64_t m_limit;
};

TEST(CHULWaterMarkDoc, AFailedWriteAnswersFalse)
{
    MemoryDoc target(TargetFile());
    MemoryDoc mark(WaterMarkFile());
    ASSERT_TRUE(target.opened && mark.opened);
    // The limits make the output fail at different depths, from the first bytes to well into the
    // objects. The full file must be longer than 1500 bytes for the last round to mean anything.
    for (int64_t limit : {5, 300, 1500}) {
        ShortOutput out(limit);
        CHULWaterMarkDoc stamp(&out);
        EXPECT_FALSE(stamp.StampWaterMark(&target.doc, &mark.doc, 1, 3, nullptr, 0, nullptr, 0, nullptr)) << limit;
    }
}

}  // namespace

// The XHTML of reflow items: escaped text, spans shared by runs of alike
// pieces, paragraphs with their style classes and anchors, rubies, groups
// and breaks; names from the sink escaped in attributes and given back.
#include <gtest/gtest.h>

#include <string>

#include "RecordingSink.h"
#include "model/QuirStructure.h"
#include "reflow/ReflowItems.h"
#include "reflow/XhtmlWriter.h"

namespace {

std::u16string Str(const CWideString& text) { return text.GetText(); }

// Returns a new piece that the caller must hand to an owner or delete. The style is only pointed
// at and must outlive it.
CQuirTextPiece* Piece(const char16_t* text, CQuirPieceStyle* style = nullptr, int32_t type = 0)
{
    auto* piece = new CQuirTextPiece(CWideString(text), 0, type);
    piece->style = style;
    return piece;
}

// A paragraph list the tests own.
class Paragraphs final : public IQuirParagraphSource {
public:
    // The lists hold raw pointers, which the vectors would not free by themselves.
    ~Paragraphs() override
    {
        for (auto& list : lists)
            DestroyReflowItems(list);
    }
    CQuirReflowItemList* GetParagraphItems(int32_t index) override
    {
        // The sign is tested before the cast, which would turn -1 into a huge index.
        return index >= 0 && size_t(index) < lists.size() ? &lists[size_t(index)] : nullptr;
    }
    std::vector<CQuirReflowItemList> lists;
};

// Two styles that differ in their ID, the number that shows up in class names such as style7.
class XhtmlWriterTest : public ::testing::Test {
protected:
    XhtmlWriterTest()
    {
        seven.ID = 7;
        eight.ID = 8;
    }
    CQuirPieceStyle seven, eight;
};

TEST_F(XhtmlWriterTest, TextIsEscapedAndControlCharactersDropped)
{
    CWideString withNul(u"ab");
    // The zero is appended as a character because a literal would end there. Only ab is expected,
    // as the writer stops at the first zero and loses cd.
    withNul.AppendChar(0);
    withNul.Append(u"cd");
    // A carriage return with its line feed makes one break, while either alone makes one each. The
    // control character literal is split before b because b is a hex digit and would become part
    // of \x1f.
    const struct {
        CWideString text;
        const char16_t* xhtml;
    } cases[] = {
        {CWideString(u"two words"), u"two&#160;words"},
        {CWideString(u"a<b&c>d"), u"a&lt;b&amp;c&gt;d"},
        {CWideString(u"a\r\nb"), u"a<br/>b"},
        {CWideString(u"a\rb\nc"), u"a<br/>b<br/>c"},
        {CWideString(u"a\tb"), u"a\tb"},
        {CWideString(u"a\x01\x0b\x0c\x1f" u"b"), u"ab"},
        {withNul, u"ab"},
    };
    for (const auto& c : cases) {
        CWideString out;
        AppendXhtmlText(out, c.text);
        EXPECT_EQ(Str(out), c.xhtml);
    }
    CQuirTextPiece empty(CWideString(u""), 0, 0);
    CWideString out;
    EXPECT_FALSE(empty.WriteXHTML(nullptr, out, nullptr));
    CQuirTextPiece raised(CWideString(u"2"), 0, 0);
    // Kind 14 gives a superscript and 15 a subscript. Both calls append to the same text, so the
    // expected string holds the two in a row.
    raised.verticalKind = 14;
    ASSERT_TRUE(raised.WriteXHTML(nullptr, out, nullptr));
    raised.verticalKind = 15;
    ASSERT_TRUE(raised.WriteXHTML(nullptr, out, nullptr));
    EXPECT_EQ(Str(out), u"<sup>2</sup><sub>2</sub>");
}

TEST_F(XhtmlWriterTest, AttributeValuesEscapeQuotesAndAngleBrackets)
{
    CWideString out;
    // In an attribute a line feed becomes a character reference, not the br element it gives in
    // text; the control character is dropped in both.
    AppendXhtmlAttribute(out, u"a\"b'c<d>e&f\x01g\nh");
    EXPECT_EQ(Str(out), u"a&quot;b&#39;c&lt;d&gt;e&amp;fg&#10;h");
}

TEST_F(XhtmlWriterTest, AlikePiecesShareOneSpanAndParagraphBreaksSplitIt)
{
    RecordingSink sink;
    sink.mergeFlags = 1 | 2;
    CQuirReflowItemList items{Piece(u"a", &seven), Piece(u"b", &seven), Piece(u"c", &seven),
                              Piece(u"\n", &seven, 1), Piece(u"d", &seven), Piece(u"e", &eight)};
    static_cast<CQuirTextPiece*>(items[4])->fontSize = 12;
    // Every run carries style 7, even that of e, whose own style is 8. That difference is why e
    // alone gets a class in the markup below.
    const std::vector<RunMode> runs = ComputeRunModes(items, &sink);
    std::vector<int32_t> modes;
    for (const RunMode& run : runs) {
        modes.push_back(run.mode);
        EXPECT_EQ(run.styleId, 7);
        EXPECT_EQ(run.flags, 3);
    }
    // Mode 1 opens a shared span, 2 continues it, 3 closes it and 0 is a span of its own: a, b and
    // c give one span with abc. The break piece keeps d from joining them although the style is
    // the same.
    EXPECT_EQ(modes, (std::vector<int32_t>{1, 2, 3, 0, 0, 0}));
    CWideString out;
    WriteItemList(nullptr, items, out, &sink);
    EXPECT_EQ(Str(out), u"<span>abc</span><span><br/></span><span>d</span><span class=\"style8\">e</span>");
    // A different font size keeps pieces apart when the flags compare sizes.
    static_cast<CQuirTextPiece*>(items[2])->fontSize = 9;
    // With size 9 against the default of its neighbours, c falls from mode 3 to 0.
    EXPECT_EQ(ComputeRunModes(items, &sink)[2].mode, 0);
    EXPECT_TRUE(ComputeRunModes({}, &sink).empty());
    DestroyReflowItems(items);
}

TEST_F(XhtmlWriterTest, ClassNamesFromTheSinkAreEscapedAndGivenBack)
{
    RecordingSink sink;
    sink.mergeFlags = 16;
    sink.className = u"c\"><script>";
    CQuirTextPiece* piece = Piece(u"x", &eight);
    piece->fontReference = 3;
    piece->drawParamReference = 4;
    piece->fontSize = 11.5;
    piece->scale = 0.5f;
    piece->pageId = 9;
    // The run's style is 7 and the piece's is 8, so style8 follows the sink's name in the class
    // attribute.
    RunMode run{0, 7, 16};
    CWideString out;
    ASSERT_TRUE(WriteItemSpan(&sink, out, piece, nullptr, &run));
    EXPECT_EQ(Str(out), u"<span class=\"c&quot;&gt;&lt;script&gt; style8\">x</span>");
    ASSERT_EQ(sink.requests.size(), 1u);
    const ClassNameRequest& request = sink.requests[0];
    EXPECT_EQ(request.flags, 16);
    EXPECT_EQ(request.pageId, 9);
    EXPECT_EQ(request.fontReference, 3);
    EXPECT_EQ(request.drawParamReference, 4);
    EXPECT_EQ(request.fontSize, 11.5);
    EXPECT_EQ(request.scale, 0.5f);
    EXPECT_EQ(sink.outstanding, 0);
    // Without flags no name is asked; a piece of the run's style gets a bare span.
    run = RunMode{0, 8, 0};
    // The text was not emptied since the first call, yet only the new span is expected:
    // WriteItemSpan replaces its output where the WriteXHTML methods append.
    ASSERT_TRUE(WriteItemSpan(&sink, out, piece, nullptr, &run));
    EXPECT_EQ(Str(out), u"<span>x</span>");
    EXPECT_EQ(sink.requests.size(), 1u);
    delete piece;
}

TEST_F(XhtmlWriterTest, ParagraphsTakeTheirFirstStyleAndAnchorsLandInTheirItems)
{
    RecordingSink sink;
    Paragraphs story;
    // The first piece has no style, so the paragraph takes style7 from the second. The empty list
    // and the plain item that follow add no p element to the output.
    story.lists.push_back({Piece(u"ab"), Piece(u"cd", &seven), Piece(u"ef", &seven)});
    story.lists.push_back({});
    story.lists.push_back({new CQuirReflowItem()});
    story.lists.push_back({Piece(u"gh", &eight), Piece(u"\n", &eight, 1), Piece(u"ij", &eight)});
    // Offset 2 falls between ab and cd, and the anchor lands there. The one without a name is left
    // out, and offset 99, beyond the six characters, lands at the start of the paragraph.
    sink.anchors[0] = {{u"x\"<y>", 2}, {u"", 3}, {u"far", 99}};
    sink.anchors[3] = {{u"z", 0}};
    CWideString out;
    EXPECT_EQ(WriteParagraphs(0, &story, nullptr, 4, out, &sink), 0);
    EXPECT_EQ(Str(out),
              u"<p class=\"style7\"><a id=\"far\"/><span>ab</span><a id=\"x&quot;&lt;y&gt;\"/>"
              u"<span class=\"style7\">cdef</span></p>\n"
              u"<p class=\"style8\"><a id=\"z\"/><span class=\"style8\">gh</span></p><p class=\"style8\">"
              u"<span>ij</span></p>\n");
    EXPECT_EQ(sink.outstanding, 0);
    // Paragraphs whose items all write nothing give no paragraph and 1.
    out.Empty();
    EXPECT_EQ(WriteParagraphs(2, &story, nullptr, 3, out, nullptr), 1);
    EXPECT_TRUE(out.IsEmpty());
    // Having no items is not a failure: an empty list and the empty range from 3 to 3 both give 0,
    // unlike the item above that wrote nothing.
    EXPECT_EQ(WriteParagraphs(1, &story, nullptr, 2, out, nullptr), 0);
    EXPECT_EQ(WriteParagraphs(3, &story, nullptr, 3, out, nullptr), 0);
    EXPECT_TRUE(out.IsEmpty());
}

TEST_F(XhtmlWriterTest, BreaksGroupsAndRubiesWriteTheirMarkup)
{
    CQuirLineBreakItem line(0);
    CQuirPageBreakItem page;
    CWideString out;
    ASSERT_TRUE(line.WriteXHTML(nullptr, out, nullptr));
    ASSERT_TRUE(page.WriteXHTML(nullptr, out, nullptr));
    EXPECT_EQ(Str(out), u"<br/><span style=\"page-break-after: always;\"></span>");

    // The members are written one after the other into a single span.
    CQuirFlagGroupItem group({Piece(u"a"), Piece(u"b")}, 0);
    ASSERT_TRUE(group.WriteXHTML(nullptr, out, nullptr));
    EXPECT_EQ(Str(out), u"<span>ab</span>");
    // False passes upwards: a group whose members write nothing writes nothing either, not even an
    // empty span.
    CQuirIntGroupItem empty({new CQuirReflowItem()}, 0);
    EXPECT_FALSE(empty.WriteXHTML(nullptr, out, nullptr));

    // Alignment 3 has a keyword of its own, while 9 comes out as auto. Without an annotation the
    // rt element and the rp parentheses, which show where ruby is not supported, are left out.
    const struct {
        int32_t alignment;
        bool annotated;
        const char16_t* xhtml;
    } cases[] = {
        {3, true,
         u"<span><ruby style=\"ruby-align:distribute-letter;ruby-position:above;\"><rb><span>b</span></rb>"
         u"<rp>(</rp><rt><span>g</span></rt><rp>)</rp></ruby></span>"},
        {9, false, u"<span><ruby style=\"ruby-align:auto;ruby-position:above;\"><rb><span>b</span></rb></ruby></span>"},
    };
    for (const auto& c : cases) {
        CQuirReflowItemList annotation;
        if (c.annotated)
            annotation.push_back(Piece(u"g"));
        CQuirRubyItem ruby(c.alignment, {Piece(u"b")}, annotation, 2);
        // WriteXHTML appends, as the two breaks above show, so each row needs an empty text.
        out.Empty();
        ASSERT_TRUE(ruby.WriteXHTML(nullptr, out, nullptr));
        EXPECT_EQ(Str(out), c.xhtml);
    }
}

TEST_F(XhtmlWriterTest, APictureWithoutItsPageWritesNothing)
{
    CQuirPictureItem picture(nullptr, 4);
    // The text starts filled to show that a span that cannot be written leaves the output empty,
    // not with its old content.
    CWideString out(u"kept");
    EXPECT_FALSE(picture.WriteXHTML(nullptr, out, nullptr));
    RunMode run;
    EXPECT_FALSE(WriteItemSpan(nullptr, out, &picture, nullptr, &run));
    EXPECT_TRUE(out.IsEmpty());
}

}  // namespace

/*
 * Tests the functions that turn annotation entries of a PDF dictionary into plain values and back:
 * line endings, quads, dashes, colours, borders, points, ink, embedded files and text. Most tests
 * parse small values through ValueFile, read them into a block and a count, and compare both.
 * Blocks and counts are often reused from one read to the next, so that a test can tell output
 * that was cleared from output that was left alone. The order of the reads is therefore part of
 * such a test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AnnotTestSupport.h"
#include "annotations/AnnotCodecs.h"
#include "object/PdfValueHelpers.h"

namespace {

// A null block gives an empty vector whatever the count says, so a cleared result compares equal
// to {}.
std::vector<double> Copy(const std::unique_ptr<double[]>& block, uint32_t count)
{
    return block ? std::vector<double>(block.get(), block.get() + count) : std::vector<double>();
}

std::string NameText(const CHULObjectHandle& value)
{
    char buffer[kPdfNameBufferSize];
    return PdfGetNameText(value, buffer) ? buffer : "";
}

TEST(AnnotCodecs, LineEndingsReadOnlyPairsOfKnownNames)
{
    // The expected numbers are style codes, with 0 for none. An unknown name or a non-name gives 0
    // for its own end only, while a value that is not an array of exactly two elements gives 0 for
    // both.
    struct Case {
        const char* value;
        int32_t start, end;
    } cases[] = {
        {"[/OpenArrow /Foo]", 4, 0}, {"[/Foo /OpenArrow]", 0, 4},  {"[/Square]", 0, 0},
        {"[/Slash /RClosedArrow]", 9, 8}, {"[/Butt /Circle /Square]", 0, 0}, {"[1 /Diamond]", 0, 3},
        {"/Square", 0, 0},
    };
    std::vector<std::string> values;
    for (const auto& c : cases)
        values.push_back(c.value);
    ValueFile file(values);
    ASSERT_TRUE(file.Opened());
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Starting from -1, which is no style, shows that both ends are written even when the
        // value is refused.
        int32_t start = -1, end = -1;
        PdfReadLineEndings(file.Value(i), &start, &end);
        EXPECT_EQ(start, cases[i].start) << cases[i].value;
        EXPECT_EQ(end, cases[i].end) << cases[i].value;
    }
}

TEST(AnnotCodecs, LineEndingsWrittenAsNamesOrRemoved)
{
    ValueFile file({"<< /LE [/Square /Square] >>"});
    const CHULObjectHandle dict = file.Value(0);
    PdfWriteLineEndings(file.Doc(), dict, 4, 0);
    const CHULObjectHandle le = PdfDictGet(dict, "LE");
    ASSERT_EQ(PdfArrayCount(le), 2);
    EXPECT_EQ(NameText(PdfArrayGetAt(le, 0)), "OpenArrow");
    EXPECT_EQ(NameText(PdfArrayGetAt(le, 1)), "None");
    PdfWriteLineEndings(file.Doc(), dict, 12, 9);  // an unknown style adds no element
    EXPECT_EQ(PdfArrayCount(PdfDictGet(dict, "LE")), 1);
    // Two ends without a style need no entry, so the key is removed rather than written as a pair
    // of None.
    PdfWriteLineEndings(file.Doc(), dict, 0, 0);
    EXPECT_FALSE(PdfDictHasKey(dict, "LE"));
}

TEST(AnnotCodecs, QuadPointsMustBeWholeQuadsInsideTheRectangle)
{
    // The bounds are inclusive, and one bad point refuses the whole list. Sixteen numbers make 16
    // / 8 = 2 quads; twelve are not a multiple of eight and give none.
    const double rect[4] = {0, 100, 100, 0};  // left, top, right, bottom
    struct Case {
        const char* value;
        uint32_t count;
    } cases[] = {
        {"[0 10 50 10 0 0 50 0 10 20 60 20 10 15 60 15]", 2},
        {"[0 10 50 10 0 0 50 0 1 2 3 4]", 0},
        {"[0 10 50 10 0 0 100.001 0]", 0},           // a point just outside
        {"[0 10 50 10 0 0 50 0 10 20 60 20 10 15 60 (x)]", 0},
        {"[0 100 100 100 0 0 100 0]", 1},             // the edges belong to the rectangle
        {"[]", 0},
    };
    std::vector<std::string> values;
    for (const auto& c : cases)
        values.push_back(c.value);
    ValueFile file(values);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The block and the count of 7 stand for an earlier result: a refused value must release
        // the one and zero the other.
        std::unique_ptr<double[]> quads(new double[8]);
        uint32_t count = 7;
        PdfReadQuadPoints(file.Value(i), &quads, &count, rect);
        EXPECT_EQ(count, cases[i].count) << cases[i].value;
        EXPECT_EQ(quads != nullptr, cases[i].count != 0) << cases[i].value;
    }
}

TEST(AnnotCodecs, QuadPointsWrittenInOrderOrLeftAlone)
{
    ValueFile file({"<< /QuadPoints [1 2 3 4 5 6 7 8] >>"});
    const CHULObjectHandle dict = file.Value(0);
    // Null quads leave the entry as it is; they do not remove it.
    PdfWriteQuadPoints(file.Doc(), dict, nullptr, 0);
    EXPECT_EQ(PdfArrayCount(PdfDictGet(dict, "QuadPoints")), 8);
    const double quads[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15.5};
    // The count is in quads, so 2 stands for 16 numbers, and these replace the old eight instead
    // of being added to them.
    PdfWriteQuadPoints(file.Doc(), dict, quads, 2);
    const CHULObjectHandle written = PdfDictGet(dict, "QuadPoints");
    ASSERT_EQ(PdfArrayCount(written), 16);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_DOUBLE_EQ(PdfArrayGetAt(written, i).GetNumber(), quads[i]);
}

TEST(AnnotCodecs, DashAndColourClamps)
{
    ValueFile file({"[3 -1]", "[3 2.5]", "[0.5 1.5 -2]", "[0 0]", "[0.25]", "[1 0 0 (x)]", "[2 0 0 0.5]"});
    std::unique_ptr<double[]> block;
    uint32_t count = 0;
    // One negative length refuses the whole dash array; it is not clamped as a colour component
    // is.
    PdfReadDashArray(file.Value(0), &block, &count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(block, nullptr);
    PdfReadDashArray(file.Value(1), &block, &count);
    EXPECT_EQ(Copy(block, count), (std::vector<double>{3, 2.5}));

    struct Case {
        size_t index;
        // Components are clamped to 0..1, so 0.5, 1.5, -2 reads as 0.5, 1, 0. Arrays of one, three
        // or four numbers are accepted; two numbers, or an element that is not a number, give no
        // colour. The block is shared by the loop, so each empty result also shows that the colour
        // before it was cleared.
        std::vector<double> color;
    } colours[] = {{2, {0.5, 1, 0}}, {3, {}}, {4, {0.25}}, {5, {}}, {6, {1, 0, 0, 0.5}}, {1, {}}};
    for (const auto& c : colours) {
        PdfReadColor(file.Value(c.index), &block, &count);
        EXPECT_EQ(Copy(block, count), c.color) << c.index;
    }
}

TEST(AnnotCodecs, ColourWrittenUnderCOrIC)
{
    ValueFile file({"<< >>"});
    const CHULObjectHandle dict = file.Value(0);
    const double rgb[3] = {1, 0.5, 0};
    // The last argument picks the key: false writes C, true writes IC.
    PdfWriteColor(file.Doc(), dict, rgb, 3, false);
    PdfWriteColor(file.Doc(), dict, rgb, 1, true);
    PdfWriteColor(file.Doc(), dict, rgb, 2, true);  // two components write nothing
    EXPECT_EQ(PdfArrayCount(PdfDictGet(dict, "C")), 3);
    // The one component written before the refused call is still there, so a refused write does
    // not clear the entry either.
    ASSERT_EQ(PdfArrayCount(PdfDictGet(dict, "IC")), 1);
    EXPECT_DOUBLE_EQ(PdfArrayGetAt(PdfDictGet(dict, "IC"), 0).GetNumber(), 1.0);
}

TEST(AnnotCodecs, BorderStyleAndEffect)
{
    ValueFile file({"<< /W 3 /S /D /D [4 2] >>", "<< /W (x) /S /S /D [4 2] >>", "<< /S /D /D 5 >>",
                    "<< /S /C /I 5 >>", "<< /S /S >>", "<< /S /C /I -1 >>", "<< /S /C >>"});
    double width = 1;
    std::unique_ptr<double[]> dash;
    uint32_t count = 0;
    // The three reads share width, dash and count, and their order matters: the first sets 3 and
    // {4, 2}, the next must keep that dash, and the last must drop it while keeping the width.
    PdfReadBorderStyle(file.Value(0), &width, &dash, &count);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(Copy(dash, count), (std::vector<double>{4, 2}));
    PdfReadBorderStyle(file.Value(2), &width, &dash, &count);  // D not an array: dash stays
    EXPECT_EQ(count, 2u);
    PdfReadBorderStyle(file.Value(1), &width, &dash, &count);  // solid: no dash; W kept
    EXPECT_EQ(width, 3);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(dash, nullptr);

    struct Case {
        size_t index;
        bool cloudy;
        double intensity;
    } effects[] = {{3, true, 2}, {4, false, 0.5}, {5, true, 0}, {6, true, 0.5}};
    for (const auto& c : effects) {
        // Starting from the opposite answer proves that the flag is written in both directions.
        bool cloudy = !c.cloudy;
        double intensity = 0.5;
        PdfReadBorderEffect(file.Value(c.index), &cloudy, &intensity);
        EXPECT_EQ(cloudy, c.cloudy) << c.index;
        EXPECT_DOUBLE_EQ(intensity, c.intensity) << c.index;
    }

    ValueFile out({"<< /BE << /S /C >> >>"});
    const CHULObjectHandle dict = out.Value(0);
    PdfWriteBorderEffect(out.Doc(), dict, true, 1.5);
    const CHULObjectHandle be = PdfDictGet(dict, "BE");
    EXPECT_EQ(NameText(PdfDictGet(be, "S")), "C");
    EXPECT_DOUBLE_EQ(PdfDictGet(be, "I").GetNumber(), 1.5);
    // With the effect off the intensity is ignored and the whole BE entry goes.
    PdfWriteBorderEffect(out.Doc(), dict, false, 1.5);
    EXPECT_FALSE(PdfDictHasKey(dict, "BE"));
}

TEST(AnnotCodecs, LinePointsVerticesAndCallouts)
{
    ValueFile file({"[1 2 3 4]", "[1 2 3]", "[1 2 (x) 4]", "[1 2 3 4 5]", "[1 2 3 4 5 6]", "[1 2 3 4 5 6 7 8]"});
    std::unique_ptr<double[]> points;
    PdfReadLinePoints(file.Value(0), &points);
    EXPECT_EQ(Copy(points, 2 * 2), (std::vector<double>{1, 2, 3, 4}));
    // A wrong length and a wrong element are treated differently: three numbers keep the earlier
    // points, while a string among four numbers clears them.
    PdfReadLinePoints(file.Value(1), &points);  // another length leaves the points
    EXPECT_NE(points, nullptr);
    PdfReadLinePoints(file.Value(2), &points);
    EXPECT_EQ(points, nullptr);

    uint32_t count = 0;
    // The count is in points, not numbers: five numbers give 5 / 2 = 2 points, hence count * 2
    // when copying.
    PdfReadPointList(file.Value(3), &points, &count);  // a trailing odd number is ignored
    EXPECT_EQ(Copy(points, count * 2), (std::vector<double>{1, 2, 3, 4}));
    PdfReadPointList(file.Value(2), &points, &count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(points, nullptr);

    PdfReadCalloutLine(file.Value(0), &points, &count);
    EXPECT_EQ(count, 2u);
    // The block from the two-point callout holds four numbers, so six need a new one; copying all
    // six checks that it grew.
    PdfReadCalloutLine(file.Value(4), &points, &count);  // three points: a bigger block
    EXPECT_EQ(Copy(points, count * 2), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    // Eight numbers are refused without touching the result, so the count is still 3 from the read
    // before. The value with a string, read next, does clear it.
    PdfReadCalloutLine(file.Value(5), &points, &count);  // four points are no callout
    EXPECT_EQ(count, 3u);
    PdfReadCalloutLine(file.Value(2), &points, &count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(points, nullptr);
}

TEST(AnnotCodecs, InkStrokes)
{
    ValueFile file({"[[1 2 3 4] [5 (x)] [7 8 9]]", "[[1 2] 5 [3 4]]", "[]"});
    PdfInkStrokes ink;
    // Sizes count points: [1 2 3 4] gives 2, and [7 8 9] gives 1 because its last number has no
    // partner.
    PdfReadInkList(file.Value(0), &ink);
    ASSERT_EQ(ink.strokes.size(), 2u);  // the stroke with a non-number is dropped
    EXPECT_EQ(ink.sizes, (std::vector<uint32_t>{2, 1}));
    EXPECT_EQ(ink.strokes[1][0], 7);
    // Reading into the same record shows that the two strokes from the first list are cleared, not
    // kept or added to.
    PdfReadInkList(file.Value(1), &ink);  // an element that is not an array drops every stroke
    EXPECT_TRUE(ink.strokes.empty());
    EXPECT_TRUE(ink.sizes.empty());
    PdfReadInkList(file.Value(2), &ink);
    EXPECT_TRUE(ink.strokes.empty());
}

// Length is taken from the data itself, so binary bytes and zeros pass unharmed; the line feed
// before endstream is not counted.
std::string Stream(const std::string& dict, const std::string& data)
{
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

TEST(AnnotCodecs, EmbeddedFilesReadOnRequestWhateverSizeSays)
{
    // The marked bytes at 100 and at the very end show that a long stream is read whole and in
    // order, and that 0xFF survives as a byte.
    std::string big(70000, 'a');
    big[100] = '\xFF';
    big[69999] = 'z';
    // The numbers in EF are object numbers, that is, the position in this list plus 3: the spec at
    // position 2 is object 5 and its stream, at position 3, is object 6. Inserting a value shifts
    // every later reference.
    ValueFile file({"<< /F (a.txt) /UF <FEFF00E9> /EF << /F 4 0 R >> >>",
                    Stream("/Type /EmbeddedFile /Subtype /text#2Fplain /Params << /CheckSum <00FF10> "
                           "/ModDate (D:20240101) >>",
                           big),
                    "<< /F (b.bin) /EF << /F 6 0 R >> >>", Stream("/Params << /Size 3 >>", "0123456789"),
                    "<< /EF << /F 8 0 R >> >>", Stream("", "data without params"),
                    "<< /EF << /F 4 0 R >> >>",
                    "<< /F (c.txt) /EF << /F 11 0 R >> >>",
                    Stream("/Filter /FlateDecode /Params << /Size 760 >>", Deflate(std::string(760, 'c')))});
    ASSERT_TRUE(file.Opened());
    PdfFileSpecRecord record;
    PdfReadFileSpec(&record, file.Value(0));
    EXPECT_EQ(record.fileName, u"a.txt");
    EXPECT_EQ(record.unicodeFileName, u"\u00e9");
    EXPECT_TRUE(record.embedded);
    EXPECT_EQ(record.mimeType, u"text/plain");
    EXPECT_EQ(record.modDate, u"D:20240101");
    // The length is given because the checksum begins with a zero byte, which would otherwise end
    // the literal.
    EXPECT_EQ(record.checkSum, std::string("\x00\xFF\x10", 3));
    // This stream's Params has no Size, so the record reports 0 although the stream holds 70000
    // bytes.
    EXPECT_EQ(record.size, 0);
    EXPECT_TRUE(record.data.empty());  // nothing read before it is asked for
    const auto& data = record.LoadData();
    ASSERT_EQ(data.size(), 70000u);
    EXPECT_EQ(data[100], 0xFF);
    EXPECT_EQ(data[69999], 'z');
    EXPECT_FALSE(record.dataTruncated);

    PdfFileSpecRecord understated;  // Size says 3, the stream holds 10
    PdfReadFileSpec(&understated, file.Value(2));
    EXPECT_EQ(understated.size, 3);
    // Size is kept as the file states it but does not limit the read.
    EXPECT_EQ(understated.LoadData().size(), 10u);

    PdfFileSpecRecord noParams;
    PdfReadFileSpec(&noParams, file.Value(4));
    EXPECT_TRUE(noParams.embedded);
    // A stream without Params counts as embedded, yet loads no data.
    EXPECT_TRUE(noParams.LoadData().empty());

    PdfFileSpecRecord limited;
    PdfReadFileSpec(&limited, file.Value(6));
    // The argument caps the bytes loaded: 1000 of the 70000 here, and the flag tells the caller
    // that the rest was left out.
    EXPECT_EQ(limited.LoadData(1000).size(), 1000u);
    EXPECT_TRUE(limited.dataTruncated);

    PdfFileSpecRecord deflated;  // decoded through its filter
    PdfReadFileSpec(&deflated, file.Value(7));
    // Here 760 is the decoded length, not that of the deflated bytes in the file.
    EXPECT_EQ(deflated.LoadData(), std::vector<uint8_t>(760, 'c'));
}

TEST(AnnotCodecs, TextEncodings)
{
    const std::u16string text = u"A\u4e2d";
    // The byte order mark FE FF comes first, then each unit with its high byte first. The explicit
    // 6 is needed because of the zero byte in 00 41.
    EXPECT_EQ(PdfEncodeUtf16Text(text.data(), text.size()), std::string("\xFE\xFF\x00\x41\x4E\x2D", 6));
    EXPECT_TRUE(PdfEncodeUtf16Text(text.data(), 0).empty());
    // A null pointer gives an empty string even with a length of 3, and empty text gets no byte
    // order mark.
    EXPECT_TRUE(PdfEncodeUtf16Text(nullptr, 3).empty());
    // The ANSI page is GBK by default.
    EXPECT_EQ(PdfEncodeAnsiText(text.data(), text.size()), "A\xD6\xD0");
    EXPECT_TRUE(PdfEncodeAnsiText(text.data(), 0).empty());

    std::u16string slot = u"old";
    const std::string utf16 = PdfEncodeUtf16Text(text.data(), text.size());
    PdfDecodeTextInto(&slot, reinterpret_cast<const uint8_t*>(utf16.data()), static_cast<int32_t>(utf16.size()));
    EXPECT_EQ(slot, text);
    // Null input empties the slot, so text from an earlier decode does not linger.
    PdfDecodeTextInto(&slot, nullptr, 0);
    EXPECT_TRUE(slot.empty());
}

TEST(AnnotCodecs, SettersOfArraysRectDifferencesAndQuads)
{
    std::unique_ptr<double[]> array;
    uint32_t stored = 0;
    const double values[5] = {0.1, 0.2, 0.3, 0.4, 0.5};
    PdfSetDoubleArray(values, 3, &array, &stored);
    EXPECT_EQ(Copy(array, stored), (std::vector<double>{0.1, 0.2, 0.3}));
    // A refused colour keeps the earlier array and its count of 3, whereas null input to
    // PdfSetDoubleArray below releases the array and sets the count to 0.
    PdfSetColorArray(values, 5, &array, &stored);  // five components change nothing
    EXPECT_EQ(stored, 3u);
    PdfSetColorArray(values, 4, &array, &stored);
    EXPECT_EQ(stored, 4u);
    PdfSetDoubleArray(nullptr, 4, &array, &stored);
    EXPECT_EQ(stored, 0u);
    EXPECT_EQ(array, nullptr);

    const double rect[4] = {0, 50, 100, 0};  // 100 wide, 50 high
    struct Case {
        double differences[4];
        // The first and third numbers together may not exceed the width, nor the second and fourth
        // the height: 10 + 90 = 100 just fits, while 10 + 91 = 101 and 10 + 41 = 51 do not.
        // Negative numbers are refused as well.
        bool ok;
    } cases[] = {{{10, 10, 90, 40}, true}, {{10, 10, 91, 40}, false}, {{0, 10, 0, 41}, false},
                 {{-1, 0, 0, 0}, false}, {{0, 0, 0, 0}, true}};
    for (const auto& c : cases) {
        // The sevens show that a refused set leaves the output alone.
        double out[4] = {7, 7, 7, 7};
        EXPECT_EQ(PdfSetRectDifferences(c.differences, out, rect), c.ok);
        EXPECT_EQ(out[0], c.ok ? c.differences[0] : 7);
    }

    // The second quad differs from the first only in its last number, -1, which lies below the
    // rectangle's bottom of 0.
    const double quads[16] = {0, 10, 50, 10, 0, 0, 50, 0, 0, 10, 50, 10, 0, 0, 50, -1};
    EXPECT_TRUE(PdfSetQuadList(quads, 1, &array, &stored, rect));
    EXPECT_EQ(stored, 1u);
    // Unlike the colour setter, a refused quad list drops the stored quads, including the valid
    // one set just before.
    EXPECT_FALSE(PdfSetQuadList(quads, 2, &array, &stored, rect));
    EXPECT_EQ(stored, 0u);
    EXPECT_EQ(array, nullptr);
    // An empty list is a valid way to store no quads, so it reports success.
    EXPECT_TRUE(PdfSetQuadList(nullptr, 0, &array, &stored, rect));
}

}  // namespace

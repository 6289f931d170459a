/*
 * Checks how PDF streams decode and how they are read: predictors, filter chains, bit and line
 * reads, seeks and the end of inline image data. The decoding tests wrap their data in object 3 of
 * a minimal PDF, open it from memory and fetch the stream by number, so the dictionary is parsed
 * as in a real file. The reading tests put streams directly over byte buffers. ReadAll serves
 * both, and rewinds before it reads.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "hul/PdfBodies.h"

namespace {

std::string ReadAll(CPDFStream* stream)
{
    std::string out;
    stream->Rewind();
    // The character stays an int until it is tested, so a byte of 0xFF is kept apart from the
    // negative end value.
    for (int c; (c = stream->GetChar()) >= 0;)
        out += static_cast<char>(c);
    return out;
}

// The decoded data of a stream object with the given dictionary entries.
std::string Decode(const std::string& entries, const std::string& data)
{
    MemoryDoc file(BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                             {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                             {3, "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                                     "\nendstream"}},
                            "/Root 1 0 R"));
    // An EXPECT, because GoogleTest's ASSERT macros return without a value and cannot be used in a
    // function that returns a string.
    EXPECT_TRUE(file.opened);
    CPdfStreamRef stream(file.doc.GetXRef()->Fetch(3, 0).GetStream(), false);
    return stream ? ReadAll(stream.Get()) : "<none>";
}

struct PredictorCase {
    const char* label;
    std::string parms;
    std::string encoded;
    std::string decoded;
};

TEST(CPdfPredictor, RowsOfEachKind)
{
    // PNG rows start with a tag byte, TIFF rows do not. Up adds the byte above: 1 2 3, then 1 1 1,
    // gives 2 3 4. Average adds half of left plus above: 4, then 4 + 4 / 2 = 6. Paeth picks left
    // here: 5, then 1 + 5 = 6. TIFF adds the sample to the left in its own width: four nibbles of
    // 1 become 1 2 3 4, and 0x0100 + 0x00FF is 0x01FF. Explicit lengths keep the zero bytes in the
    // strings.
    const PredictorCase cases[] = {
        {"png up", "/Predictor 12 /Columns 3", std::string("\x02\x01\x02\x03\x02\x01\x01\x01", 8),
         std::string("\x01\x02\x03\x02\x03\x04", 6)},
        {"png sub", "/Predictor 11 /Columns 3", std::string("\x01\x01\x01\x01", 4), std::string("\x01\x02\x03", 3)},
        {"png average", "/Predictor 13 /Columns 2", std::string("\x03\x04\x04", 3), std::string("\x04\x06", 2)},
        {"png paeth prefers left", "/Predictor 14 /Columns 2", std::string("\x04\x05\x01", 3),
         std::string("\x05\x06", 2)},
        {"row tag 7 copies", "/Predictor 15 /Columns 2", std::string("\x07\x05\x01", 3), std::string("\x05\x01", 2)},
        {"tiff 8 bits rgb", "/Predictor 2 /Columns 2 /Colors 3", std::string("\x10\x20\x30\x01\x01\x01", 6),
         std::string("\x11\x21\x31", 3).insert(0, "\x10\x20\x30")},
        {"tiff 4 bits", "/Predictor 2 /Columns 4 /BitsPerComponent 4", std::string("\x11\x11", 2),
         std::string("\x12\x34", 2)},
        {"tiff 16 bits", "/Predictor 2 /Columns 2 /BitsPerComponent 16", std::string("\x01\x00\x00\xFF", 4),
         std::string("\x01\x00\x01\xFF", 4)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decode("/Filter /FlateDecode /DecodeParms << " + c.parms + " >>", Deflate(c.encoded)), c.decoded)
            << c.label;
}

TEST(CPdfPredictor, OverflowingRowsAndWidePixelsAreRefused)
{
    // The arguments are predictor, columns, colours and bits. 2147483647 * 4 * 16 bits does not
    // fit in 32 bits; 33 colours are refused where 32 are accepted, and 3 is not a valid sample
    // size.
    EXPECT_EQ(CPdfPredictor::Create(12, 2147483647, 4, 16), nullptr);
    EXPECT_EQ(CPdfPredictor::Create(12, 1, 33, 8), nullptr);
    EXPECT_EQ(CPdfPredictor::Create(12, 1, 4, 3), nullptr);
    EXPECT_NE(CPdfPredictor::Create(12, 1, 32, 8), nullptr);
    EXPECT_EQ(Decode("/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 2000000000 /Colors 32 >>",
                     Deflate("abc")),
              "");
}

TEST(CPDFFilterStream, RawCharBypassesThePredictor)
{
    // Two rows of one column, each with tag 2 (up): 5, then 5 + 1 = 6. Raw reads see the tags,
    // decoded reads do not.
    const std::string data = Deflate(std::string("\x02\x05\x02\x01", 4));
    MemoryDoc file(BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                             {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                             {3, "<< /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 1 >> /Length " +
                                     std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream"}},
                            "/Root 1 0 R"));
    ASSERT_TRUE(file.opened);
    CPdfStreamRef stream(file.doc.GetXRef()->Fetch(3, 0).GetStream(), false);
    auto* filter = dynamic_cast<CPDFFilterStream*>(stream.Get());
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->GetKind(), PDFSTREAM_FLATE);
    filter->Rewind();
    EXPECT_EQ(filter->GetRawChar(), 2);
    EXPECT_EQ(filter->GetRawChar(), 5);
    filter->Rewind();
    EXPECT_EQ(filter->GetChar(), 5);
    EXPECT_EQ(filter->GetChar(), 6);
    EXPECT_EQ(filter->GetChar(), -1);
}

TEST(PdfBuildDecodeChain, FilterNamesAndChains)
{
    const std::string data = Deflate("hello");
    EXPECT_EQ(Decode("/Filter /FlateDecode", data), "hello");
    EXPECT_EQ(Decode("/Filter /Fl", data), "hello");
    EXPECT_EQ(Decode("/Filter /flatedecode", data), "");
    EXPECT_EQ(Decode("/Filter [/FlateDecode]", data), "hello");
    // The data is deflated twice, so both filters of the array have to run.
    EXPECT_EQ(Decode("/Filter [/FlateDecode /FlateDecode]", Deflate(data)), "hello");
    EXPECT_EQ(Decode("/Filter [/Crypt /FlateDecode]", data), "hello");
    EXPECT_EQ(Decode("/Filter /Crypt /DecodeParms << /Name /StdCF >>", data), "");
    EXPECT_EQ(Decode("", "plain"), "plain");
    EXPECT_EQ(Decode("/Filter /FlateDecode", "not deflated"), "");
    // Zlib data ends in a 4-byte checksum; losing 3 bytes damages only that, and the text still
    // comes out whole.
    EXPECT_EQ(Decode("/Filter /FlateDecode", data.substr(0, data.size() - 3)), "hello");
    // A filter that is neither a name nor an array leaves no stream at all, unlike an unknown
    // name, which gives an empty one.
    EXPECT_EQ(Decode("/Filter 5", data), "<none>");
    EXPECT_EQ(PdfGetFilterKind(nullptr, "AHx"), PDFFILTER_ASCIIHEX);
    EXPECT_EQ(PdfGetFilterKind(nullptr, "DCT"), PDFFILTER_DCT);
    EXPECT_EQ(PdfGetFilterKind(nullptr, "Nope"), PDFFILTER_UNKNOWN);
}

TEST(CPDFStream, ReadBitsAndLines)
{
    CPdfStreamRef bits(new CPDFBufferStream("\xAB\xCD", 2));
    bits->Rewind();
    // Bits come highest first: AB CD is 101 01011 11001101, so 5, 11 and 205.
    EXPECT_EQ(bits->ReadBits(3), 5);
    EXPECT_EQ(bits->ReadBits(5), 11);
    EXPECT_EQ(bits->ReadBits(8), 205);
    EXPECT_EQ(bits->ReadBits(1), -1);

    CPdfStreamRef lines(new CPDFBufferStream("ab\r\ncd\rx", 8));
    lines->Rewind();
    char buffer[16];
    // CR LF counts as one line end and so does a lone CR. The last line needs no ending, and null
    // comes only after it.
    EXPECT_STREQ(lines->ReadLine(buffer, sizeof(buffer)), "ab");
    EXPECT_STREQ(lines->ReadLine(buffer, sizeof(buffer)), "cd");
    EXPECT_STREQ(lines->ReadLine(buffer, sizeof(buffer)), "x");
    EXPECT_EQ(lines->ReadLine(buffer, sizeof(buffer)), nullptr);
}

TEST(CPDFFileDataStream, LinesSpanningRefillsReadWhole)
{
    // A 4-byte window: lines, CR LF pairs and a long line cut by the caller's
    // size all cross refills.
    const std::string text = "abcdef\r\nhi\n\njk\rlmnopqrstu\r";
    CHULMemoryFileOP file(text.data(), static_cast<int32_t>(text.size()));
    CPdfStreamRef stream(new CPDFFileDataStream(&file, 0, -1, static_cast<int64_t>(text.size()), CHULObjectHandle(), 4));
    stream->Rewind();
    char buffer[8];
    std::vector<std::string> lines;
    while (stream->ReadLine(buffer, sizeof(buffer)) != nullptr)
        lines.emplace_back(buffer);
    // The 8-byte buffer holds 7 characters and the terminator, so the long line is split after
    // lmnopqr and the next call goes on with stu.
    const std::vector<std::string> expected = {"abcdef", "hi", "", "jk", "lmnopqr", "stu"};
    EXPECT_EQ(lines, expected);
}

TEST(CPDFFileDataStream, SeekBeforeTheStartStopsAtIt)
{
    CHULMemoryFileOP file("12345", 5);
    CPdfStreamRef stream(new CPDFFileDataStream(&file, 0, -1, 5, CHULObjectHandle(), 1024));
    // A negative offset counts from the end: 5 - 10 falls before the start and stops at 0, while 5
    // - 2 below lands on the fourth byte.
    stream->Seek(-10);
    EXPECT_EQ(stream->GetChar(), '1');
    stream->Seek(-2);
    EXPECT_EQ(stream->GetChar(), '4');
}

// A length of -1 means unknown, so the end has to be found by scanning; filterEnd is the filter's
// own end mark, or null.
struct InlineCase {
    const char* label;
    std::string content;
    int64_t length;
    const char* filterEnd;
    std::string data;
};

TEST(CPDFSubStream, InlineImageDataEnds)
{
    // EI ends the data only as a word of its own, so the one in EEI and the one in EIb are passed
    // over, and the space before the real one stays in the data. A known length wins over any EI
    // inside it, a filter's end mark is kept, and without an end the data runs to the end of the
    // content.
    const InlineCase cases[] = {
        {"plain", "abc EI Q", -1, nullptr, "abc "},
        {"EI inside the data", "xEIy\nEEI EI Q", -1, nullptr, "xEIy\nEEI "},
        {"EI without delimiter after", "a EIb EI\n", -1, nullptr, "a EIb "},
        {"known length", "12 EI 345 EI", 6, nullptr, "12 EI "},
        {"ascii85 end", "87cURD]i,\"Ebo80~> EI", -1, "~>", "87cURD]i,\"Ebo80~>"},
        {"no end", "abc", -1, nullptr, "abc"},
    };
    for (const auto& c : cases) {
        CPdfStreamRef content(new CPDFBufferStream(c.content.data(), static_cast<int64_t>(c.content.size())));
        CPdfStreamRef data(new CPDFSubStream(content.Get(), true, c.length, c.filterEnd));
        EXPECT_EQ(ReadAll(data.Get()), c.data) << c.label;
    }
}

}  // namespace

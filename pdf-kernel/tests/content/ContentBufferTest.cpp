// Content-stream text: value text, operator lines, show-text encoders, the
// GB code splitter and the content buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "writer/ContentBuffer.h"

namespace {

// The text of the first value parsed from source.
std::string ValueText(const std::string& source)
{
    // The lexer is declared first so that it outlives the parser, which reads through it. Only one
    // GetObject call is made, so anything after the first value in source is ignored.
    TextLexer lexer(source);
    CPDFParser parser(nullptr, lexer.Lexer());
    CHULObjectHandle value;
    parser.GetObject(&value, nullptr, false, 0, 0);
    std::string out;
    PdfWriteValueText(value, &out);
    return out;
}

// Takes numbers instead of a string literal so that zero bytes and bytes above 127 can sit
// anywhere in the text. Bytes({0, 7, 8, 255}) has size 4, where a string built from a C literal
// would stop at the leading zero.
std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

CPdfCurrentFont Font(int32_t embedded, int32_t trueType, const std::string& encoding)
{
    CPdfCurrentFont font;
    font.embedded = embedded;
    font.trueTypeBased = trueType;
    font.encoding = encoding;
    return font;
}

}  // namespace

TEST(PdfValueText, EveryKindReadsBackAsItWas)
{
    // The text is equivalent to the source, not identical: 1.0 loses its fraction, and hex digits
    // in name escapes come out in lower case. The separators matter as well. A top-level value
    // ends in a space, but a string inside an array or dictionary does not, hence (x)3. A filled
    // dictionary puts a carriage return before and after its closing brackets, while an empty one
    // ends in a space.
    const struct {
        const char* source;
        const char* text;
    } cases[] = {
        {"12", "12 "},
        {"-3", "-3 "},
        {"0.5", "0.5 "},
        {"10.5", "10.5 "},
        {"-0.001", "-0.001 "},
        {"1.0", "1 "},
        {"true", "true "},
        {"false", "false "},
        {"null", "null "},
        {"/GS0", "/GS0 "},
        {"/A#20B", "/A#20B "},
        {"/a#2Fb#28", "/a#2fb#28 "},
        {"/\xc4\xe3", "/#c4#e3 "},
        {"()", "() "},
        {"(a\\)b\\\\)", "(a\\)b\\\\) "},
        {"(\\000\\007\\b\\377)", "(\\000\\007\\b\\377) "},
        {"(line\\r\\nend)", "(line\\r\\nend) "},
        {"<4142>", "<4142> "},
        {"[0.5 0.5]", "[ 0.5 0.5 ] "},
        {"[1 2.6 /N (x) 3]", "[ 1 2.6 /N (x)3 ] "},
        {"[true null /A#20]", "[ true null /A#20 ] "},
        {"<< /Open true >>", "<</Open true \r>>\r"},
        {"<< /Alt null >>", "<</Alt null \r>>\r"},
        {"<< /P 7 0 R >>", "<</P 7 0 R \r>>\r"},
        {"<< >>", "<<>> "},
        {"[[1 [2]] << /K [0.25] >>]", "[ [ 1 [ 2 ] ] <</K [ 0.25 ] \r>>\r] "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValueText(c.source), c.text) << c.source;
}

TEST(PdfValueText, LongArraysAndHugeRealsAreWhole)
{
    std::string source = "[";
    for (int i = 0; i < 200; ++i)
        source += "123.25 ";
    source += "]";
    const std::string text = ValueText(source);
    // The opening bracket and its space take 2 characters, each "123.25 " takes 7 and the closing
    // bracket with its space takes 2, so the total is 1404. A shorter result means that elements
    // were cut off.
    EXPECT_EQ(text.size(), 2 + 200 * 7 + 2);
    EXPECT_EQ(text.substr(text.size() - 9), "123.25 ] ");
    // Read back, the digits give the same value again.
    const std::string huge = ValueText("123456789012345678901234567890.5");
    EXPECT_EQ(ValueText(huge), huge);
    // The first character that is not a digit must be the trailing space, which rules out a sign,
    // a decimal point and an exponent. PDF has no exponent notation for reals, so a huge value has
    // to be written out in digits.
    EXPECT_EQ(huge.find_first_not_of("0123456789"), huge.size() - 1);
}

TEST(PdfValueText, DictionaryEntryIsKeyAndValue)
{
    std::string out;
    CHULObjectHandle value;
    value.InitReal(0.75);
    EXPECT_TRUE(PdfWriteDictEntryText("Key Name", value, &out));
    // The key is passed without its slash and unescaped. The writer adds the slash and turns the
    // space into #20.
    EXPECT_EQ(out, "/Key#20Name 0.75 ");
}

TEST(PdfContentBuffer, OperatorLinesKeepEveryOperand)
{
    // Each line ends in a carriage return, and the operator is set off by whatever its last
    // operand ends with: a space after 0, but the dictionary's own carriage return before BDC.
    // Unknown operators such as xyz pass through unchanged, and endstreamish must be read as one
    // operator, not as a keyword with a tail.
    const struct {
        const char* source;
        const char* line;
    } cases[] = {
        {"/GS0 gs", "/GS0 gs\r"},
        {"[3 2] 0 d", "[ 3 2 ] 0 d\r"},
        {"[0.5 0.5] 0 d", "[ 0.5 0.5 ] 0 d\r"},
        {"/Span << /ActualText (x) >> BDC", "/Span <</ActualText (x)\r>>\rBDC\r"},
        {"1 0 0 1 72 700 Tm", "1 0 0 1 72 700 Tm\r"},
        {"0.1 0.2 0.3 rg", "0.1 0.2 0.3 rg\r"},
        {"1 2 xyz", "1 2 xyz\r"},
        {"endstreamish", "endstreamish\r"},
    };
    for (const auto& c : cases) {
        TextLexer lexer(c.source);
        CPDFParser parser(nullptr, lexer.Lexer());
        std::vector<CHULObjectHandle> operands;
        CHULObjectHandle value;
        parser.GetObject(&value, nullptr, false, 0, 0);
        // Operands precede their operator in a content stream, so values are collected until the
        // operator turns up, and value then holds it. The end-of-input test keeps a source without
        // an operator from looping on.
        while (value.GetType() != PDFOBJ_OPERATOR && value.GetType() != PDFOBJ_ENDOFINPUT) {
            operands.push_back(value);
            value = CHULObjectHandle();
            parser.GetObject(&value, nullptr, false, 0, 0);
        }
        CPdfContentBuffer buffer;
        ASSERT_EQ(buffer.AppendOperator(value, operands.data(), static_cast<int32_t>(operands.size())), 0)
            << c.source;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.GetLength()), c.line);
    }
    CPdfContentBuffer buffer;
    CHULObjectHandle empty;
    // Two refusals follow: a handle that holds no operator, and a null operand array with a count
    // of 2. Both must return -1 and leave the buffer empty, with no partial line.
    EXPECT_EQ(buffer.AppendOperator(empty, nullptr, 0), -1);
    CHULObjectHandle op;
    op.InitOperator("f");
    EXPECT_EQ(buffer.AppendOperator(op, nullptr, 2), -1);
    EXPECT_EQ(buffer.GetLength(), 0u);
}

TEST(PdfContentBuffer, GrowsKeepsAndResets)
{
    CPdfContentBuffer buffer;
    EXPECT_EQ(buffer.GetCapacity(), 40960u);
    // One byte more than the initial capacity, so the first append has to grow the buffer. It
    // grows beyond the need: 61473 leaves 20512 bytes spare.
    const std::string first(40961, 'a');
    EXPECT_EQ(buffer.Append(first.data(), first.size()), first.size());
    EXPECT_EQ(buffer.GetCapacity(), 61473u);
    const std::string second(100000, 'b');
    buffer.Append(second.data(), second.size());
    EXPECT_EQ(buffer.GetLength(), first.size() + second.size());
    std::vector<char> copy(buffer.GetLength());
    size_t length = 0;
    // With a null destination GetData only reports the length, which lets a caller size its array
    // before the copying call.
    EXPECT_EQ(buffer.GetData(nullptr, nullptr), copy.size());
    EXPECT_EQ(buffer.GetData(copy.data(), &length), copy.size());
    EXPECT_EQ(length, copy.size());
    EXPECT_EQ(std::string(copy.begin(), copy.end()), first + second);
    const size_t capacity = buffer.GetCapacity();
    buffer.Reset();
    EXPECT_EQ(buffer.GetLength(), 0u);
    EXPECT_EQ(buffer.GetCapacity(), capacity);
    buffer.Append("x", 1);
    // Reset keeps the allocation but rewinds the length, so the new byte lands at index 0 and none
    // of the earlier text is returned.
    EXPECT_EQ(buffer.GetData(copy.data(), &length), 1u);
    EXPECT_EQ(copy[0], 'x');
}

TEST(PdfShowText, LiteralAndHexForms)
{
    // In literal form, parentheses and backslashes get a backslash, and the control bytes, 127 and
    // 128 become three-digit octal, while 129, 0xe9 and 255 stay raw. This differs from
    // PdfWriteValueText, which writes 8 as \b and 255 as \377. In hex form every two bytes get
    // their own brackets, and empty text yields nothing at all, not an empty pair.
    const struct {
        CPdfCurrentFont font;
        std::string text;
        std::string out;
    } cases[] = {
        {Font(0, 0, "Ansi"), "abc", "(abc)"},
        {Font(0, 0, "Ansi"), "", "()"},
        {Font(0, 0, "Ansi"), "a(b)\\", "(a\\(b\\)\\\\)"},
        {Font(0, 0, "Ansi"), Bytes({0, 7, 8, 255}), "(\\000\\007\\010\xff)"},
        {Font(0, 0, "Ansi"), Bytes({9, 10, 13, 127, 128, 129, 0xe9}), "(\\011\\012\\015\\177\\200\x81\xe9)"},
        // Literal form unless embedded, TrueType-based and not "Ansi".
        {Font(1, 1, "Ansi"), "AB", "(AB)"},
        {Font(1, 0, "GBK-EUC-H"), "AB", "(AB)"},
        {Font(0, 1, "Identity-H"), "AB", "(AB)"},
        {Font(1, 1, "Identity-H"), "AB", "<4142>"},
        {Font(1, 1, "Identity-H"), Bytes({0xb0, 0xa1, 0x00, 0x41}), "<b0a1><0041>"},
        // A lone last byte keeps its one byte.
        {Font(1, 1, "GBK-EUC-H"), Bytes({0xb0, 0xa1, 0x41}), "<b0a1><41>"},
        {Font(1, 1, "GBK-EUC-H"), "", ""},
    };
    for (const auto& c : cases) {
        std::string out;
        EncodePdfShowText(c.font, c.text, &out);
        EXPECT_EQ(out, c.out) << c.text;
    }
}

TEST(PdfShowText, SplitGbCode)
{
    // Four bytes are taken only when all are present: 81 30 81 30 is one code, but with the last
    // byte missing it falls back to 0x8130 and width 2. A lead byte at the end of the text stands
    // alone, and 0x80 is a single byte even with another after it.
    const struct {
        std::string bytes;
        size_t pos;
        uint32_t code;
        int32_t width;
    } cases[] = {
        {Bytes({0x81, 0x30, 0x81, 0x30}), 0, 0x81308130u, 4},
        {Bytes({0x81, 0x30}), 0, 0x8130u, 2},
        {Bytes({0x81, 0x30, 0x81}), 0, 0x8130u, 2},
        {Bytes({0xb0, 0xa1, 0x41}), 0, 0xb0a1u, 2},
        {Bytes({0x41, 0xb0}), 1, 0xb0u, 1},
        {Bytes({0x80, 0x41}), 0, 0x80u, 1},
        {Bytes({0x41}), 0, 0x41u, 1},
        {Bytes({0xff, 0xff}), 0, 0xffffu, 2},
    };
    for (const auto& c : cases) {
        uint32_t code = 0;
        int32_t width = 0;
        // The third argument is the size of the whole text, not what remains after pos. In the
        // case with pos 1 and size 2, one byte is left and the width is 1.
        PdfSplitGbCode(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.pos, c.bytes.size(), &code, &width);
        EXPECT_EQ(code, c.code) << std::hex << c.code;
        EXPECT_EQ(width, c.width) << std::hex << c.code;
    }
}

TEST(PdfShowText, MappedCodes)
{
    // Maps the codes of tag F1 to code + 0x10000 (one code has no substitute).
    std::vector<uint32_t> asked;
    const PdfCharCodeMapper mapper = [&](const std::string& tag, const std::string& base, uint32_t code,
                                         uint32_t* mapped) {
        // Recorded before any refusal, so asked also lists the codes that got no substitute.
        asked.push_back(code);
        if (tag != "F1" || base != "SimSun" || code == 0x42)
            return false;
        *mapped = code < 0x100 ? code : code + 0x10000;
        return true;
    };
    // A mapped code is written with four hex digits if it fits in 16 bits and with eight
    // otherwise: <0041> but <0001b0a1>. An unmapped one keeps its source bytes, as in <42>. The
    // result is 1 only if every code was mapped, and a single miss makes it 0 without stopping the
    // rest.
    const struct {
        std::string tag;
        std::string text;
        std::string encoding;
        std::string out;
        int32_t result;
        std::vector<uint32_t> codes;
    } cases[] = {
        {"F1", Bytes({0xb0, 0xa1, 0x41}), "GBK-EUC-H", "<0001b0a1><0041>", 1, {0xb0a1, 0x41}},
        {"F1", Bytes({0x81, 0x30, 0x81, 0x30}), "GBK-EUC-H", "<81318130>", 1, {0x81308130}},
        // Simple fonts: one byte a code, an accented letter stays one code.
        {"F1", Bytes({0xe9, 0x74}), "Ansi", "<00e9><0074>", 1, {0xe9, 0x74}},
        // No answer: the character keeps its bytes.
        {"F1", Bytes({0x41, 0x42}), "Ansi", "<0041><42>", 0, {0x41, 0x42}},
        {"F9", Bytes({0xb0, 0xa1}), "GBK-EUC-H", "<b0a1>", 0, {0xb0a1}},
    };
    for (const auto& c : cases) {
        asked.clear();
        std::string out;
        EXPECT_EQ(EncodeMappedText(mapper, "SimSun", c.tag, c.text, c.encoding, &out), c.result);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(asked, c.codes);
    }
    std::string line;
    WriteMappedTj(mapper, "SimSun", "F1", Bytes({0xb0, 0xa1}), "GBpc-EUC-V", &line);
    EXPECT_EQ(line, "[<0001b0a1>]TJ\r");
    line.clear();
    // The previous call recorded 0xb0a1 here, which would make the emptiness check below fail.
    asked.clear();
    // For this encoding the mapper is not consulted at all. The text goes out as an escaped
    // literal string inside the TJ array, and the result is 0.
    EXPECT_EQ(WriteMappedTj(mapper, "SimSun", "F1", "a(\r", "UniGB-UCS2-H", &line), 0);
    EXPECT_EQ(line, "[(a\\(\\015)]TJ\r");
    EXPECT_TRUE(asked.empty());
}

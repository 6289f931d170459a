// Tokens read the same wherever the source's buffer ends: the lexer reads
// its source's buffer in place and numbers straight from it, so a token cut
// by the end of a buffer must read as the same token whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "PdfTestSupport.h"

namespace {

// Hands its bytes out `window` at a time, each window a buffer of its own
// (a decoder's buffer, refilled when read to its end).
class CWindowedStream : public CPDFStream {
public:
    CWindowedStream(const std::string& text, size_t window) : m_text(text), m_window(std::max<size_t>(window, 1)) {}
    bool Rewind() override
    {
        m_next = 0;
        EmptyBuffer();
        return true;
    }
    int64_t GetPos() const override { return static_cast<int64_t>(m_next) - (m_end - m_cursor); }
    int32_t GetKind() const override { return PDFSTREAM_READER; }
    bool Fill() override
    {
        if (m_next >= m_text.size())
            return false;
        // A fresh copy per window: bytes of a window read before are gone.
        const size_t n = std::min(m_window, m_text.size() - m_next);
        m_buffer.assign(m_text.begin() + static_cast<std::ptrdiff_t>(m_next),
                        m_text.begin() + static_cast<std::ptrdiff_t>(m_next + n));
        m_next += n;
        const auto* bytes = reinterpret_cast<const uint8_t*>(m_buffer.data());
        SetBuffer(bytes, bytes + m_buffer.size());
        return true;
    }

private:
    std::string m_text;
    std::string m_buffer;
    size_t m_window;
    size_t m_next = 0;
};

// Every token of the text, each as kind and value (reals by their bits).
std::string Tokens(CPDFStream* source)
{
    CPdfNameTable* names = new CPdfNameTable();
    names->AddRef();
    CPDFLexer* lexer = new CPDFLexer(source, names);
    lexer->AddRef();
    std::ostringstream out;
    for (int i = 0; i < 10000; ++i) {
        CHULObjectHandle token;
        lexer->GetToken(&token);
        const int32_t type = token.GetType();
        if (type == PDFOBJ_ENDOFINPUT)
            break;
        out << type << ":";
        switch (type) {
        case PDFOBJ_INTEGER:
            out << token.GetInteger();
            break;
        case PDFOBJ_REAL: {
            const double value = token.GetReal();
            uint64_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            out << std::hex << bits << std::dec;
            break;
        }
        case PDFOBJ_NAME:
            out << token.GetName();
            break;
        case PDFOBJ_STRING:
            out << token.GetStringBytes();
            break;
        case PDFOBJ_OPERATOR:
            out << token.GetOperator();
            break;
        case PDFOBJ_MARKER:
            out << token.GetMarker();
            break;
        default:
            break;
        }
        out << " @" << lexer->GetPos() << "\n";
    }
    lexer->Release();
    names->Release();
    return out.str();
}

std::string WholeTokens(const std::string& text)
{
    return Tokens(new CPDFBufferStream(text.data(), static_cast<int64_t>(text.size())));
}

std::string WindowedTokens(const std::string& text, size_t window)
{
    return Tokens(new CWindowedStream(text, window));
}

// A real's bits.
uint64_t Bits(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

struct LimitCase {
    const char* text;
    int32_t kind;
    double value;
};

// Numbers at their limits read as the rule gives them, the same at the end
// of the input, before a delimiter and cut by a buffer's end at every byte.
TEST(CPDFLexerWindows, NumbersAtTheirLimitsReadTheSameWhereverABufferEnds)
{
    const LimitCase cases[] = {
        {"0", PDFOBJ_INTEGER, 0},
        {"-0", PDFOBJ_INTEGER, 0},
        {"-0.0", PDFOBJ_REAL, -0.0},
        {"007", PDFOBJ_INTEGER, 7},
        {"2147483647", PDFOBJ_INTEGER, 2147483647},
        {"-2147483647", PDFOBJ_INTEGER, -2147483647},
        // Past 32 bits: reals, never a wrapped integer.
        {"2147483648", PDFOBJ_REAL, 2147483648.0},
        {"-2147483648", PDFOBJ_REAL, -2147483648.0},
        {"18446744073709551617", PDFOBJ_REAL, 18446744073709551617.0},
        {"1.", PDFOBJ_REAL, 1},
        {".5", PDFOBJ_REAL, 0.5},
        {"-.", PDFOBJ_REAL, -0.0},
        {"-", PDFOBJ_INTEGER, 0},
        // Seven digits of a fraction count, the others are read and dropped.
        {"0.1234567", PDFOBJ_REAL, 0.1234567},
        {"3.14159265358979", PDFOBJ_REAL, 3 + 1415926.0 / 10000000.0},
        {"-12.00000009", PDFOBJ_REAL, -12.0},
        {"2147483647.5", PDFOBJ_REAL, 2147483647.5},
        {"4294967296.25", PDFOBJ_REAL, 4294967296.25},
    };
    for (const LimitCase& c : cases) {
        const std::string alone = c.text;
        const std::string spaced = alone + " ";
        const std::string followed = alone + "/N";
        const std::string whole = WholeTokens(alone);
        {
            TextLexer lexer(spaced);
            const CHULObjectHandle token = lexer.Next();
            EXPECT_EQ(token.GetType(), c.kind) << c.text;
            if (c.kind == PDFOBJ_REAL)
                EXPECT_EQ(Bits(token.GetReal()), Bits(c.value)) << c.text;
            else
                EXPECT_EQ(token.GetInteger(), static_cast<int32_t>(c.value)) << c.text;
        }
        for (size_t window = 1; window <= alone.size() + 1; ++window) {
            EXPECT_EQ(WindowedTokens(alone, window), whole) << c.text << " window " << window;
            EXPECT_EQ(WindowedTokens(spaced, window), WholeTokens(spaced)) << c.text << " window " << window;
            EXPECT_EQ(WindowedTokens(followed, window), WholeTokens(followed)) << c.text << " window " << window;
        }
    }
}

// Huge numbers stay bounded: hundreds of digits make one real (infinite
// past the doubles), read to their end, whichever path reads them.
TEST(CPDFLexerWindows, HugeNumbersAreOneRealReadToTheirEnd)
{
    const std::string digits(400, '9');
    for (const std::string& text : {digits, "-" + digits, digits + "." + digits, "." + digits}) {
        TextLexer lexer(text + " 1");
        const CHULObjectHandle token = lexer.Next();
        EXPECT_EQ(token.GetType(), PDFOBJ_REAL);
        EXPECT_TRUE(lexer.Next().GetInteger() == 1) << text.size();
        EXPECT_EQ(WindowedTokens(text + " 1", 7), WholeTokens(text + " 1"));
        EXPECT_EQ(WindowedTokens(text, 64), WholeTokens(text));
    }
    TextLexer first(digits + " ");
    EXPECT_TRUE(std::isinf(first.Next().GetReal()));
    TextLexer fraction("." + digits + " ");
    EXPECT_EQ(Bits(fraction.Next().GetReal()), Bits(9999999.0 / 10000000.0));
}

// Every kind of token, and tokens cut short by the end of the input,
// read the same from windows of every small size as from one buffer.
TEST(CPDFLexerWindows, TokensAndTruncatedTokensReadTheSameFromEveryWindowSize)
{
    const std::string content =
        "q 1 0 0 -1.5 .25 -.75 cm BT /F1#20x 12 Tf [(a\\(b\\)c\\101)-250.5(\\\r\nd)] TJ <48 65 6c6C 6> Tj ET "
        "% a comment\r\n<< /Key [1 2.5 -3 true false null] /S (x) >> 1.2.3 --4 5-6 Q " +
        std::string(200, 'w') + " 0.0000001 1e5 +7 {";
    const std::string truncated[] = {"12.3", "-", "(open (nested", "<4142", "/Name", "% comment", "BT", "<<"};
    std::vector<std::string> texts = {content};
    for (const std::string& cut : truncated)
        texts.push_back("1 2 " + cut);
    for (const std::string& text : texts) {
        const std::string whole = WholeTokens(text);
        for (size_t window : {1, 2, 3, 5, 7, 11, 64, 127, 128, 129, 16384})
            EXPECT_EQ(WindowedTokens(text, window), whole) << text.substr(0, 20) << " window " << window;
    }
}

// A page's contents split over several streams (an empty one among them)
// read as one text: a number at the end of one stream ends where the next
// stream's bytes are not of it.
TEST(CPDFLexerWindows, StreamsOfAnArrayReadAsOneText)
{
    const std::string bytes = BuildPdf(
        {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
         {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
         {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents [4 0 R 5 0 R 6 0 R 7 0 R] >>"},
         {4, "<< /Length 5 >>\nstream\n1 0 0\nendstream"},
         {5, "<< /Length 7 >>\nstream\n 1 2.5 \nendstream"},
         {6, "<< /Length 0 >>\nstream\n\nendstream"},
         {7, "<< /Length 2 >>\nstream\ncm\nendstream"}},
        "/Root 1 0 R");
    MemoryDoc file(bytes);
    ASSERT_TRUE(file.opened);
    const CHULObjectHandle contents = file.doc.GetPage(1)->GetDict().DictGetByName("Contents");
    ASSERT_EQ(contents.GetType(), PDFOBJ_ARRAY);
    CPdfNameTable* names = new CPdfNameTable();
    names->AddRef();
    CPDFLexer* lexer = new CPDFLexer(contents, names);
    lexer->AddRef();
    std::vector<std::string> seen;
    for (int i = 0; i < 16; ++i) {
        CHULObjectHandle token;
        lexer->GetToken(&token);
        if (token.GetType() == PDFOBJ_ENDOFINPUT)
            break;
        std::ostringstream text;
        if (token.IsNumber())
            text << token.GetNumber();
        else
            text << token.GetOperator();
        seen.push_back(text.str());
    }
    lexer->Release();
    names->Release();
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "0", "0", "1", "2.5", "cm"}));
}

// A token as its kind's letter and its value: I integer, R real, N name,
// S string (its bytes), O operator, B boolean, Z null, M marker, E error.
std::string Describe(const CHULObjectHandle& token)
{
    std::ostringstream out;
    switch (token.GetType()) {
    case PDFOBJ_INTEGER:
        out << "I:" << token.GetInteger();
        break;
    case PDFOBJ_REAL:
        out << "R:" << token.GetReal();
        break;
    case PDFOBJ_NAME:
        out << "N:" << token.GetName();
        break;
    case PDFOBJ_STRING:
        out << "S:" << token.GetStringBytes();
        break;
    case PDFOBJ_OPERATOR:
        out << "O:" << token.GetOperator();
        break;
    case PDFOBJ_BOOLEAN:
        out << "B:" << (token.GetBool() ? 1 : 0);
        break;
    case PDFOBJ_NULL:
        out << "Z";
        break;
    case PDFOBJ_MARKER:
        out << "M:" << token.GetMarker();
        break;
    default:
        out << "E";
        break;
    }
    return out.str();
}

std::vector<std::string> Described(const std::string& text)
{
    TextLexer lexer(text);
    std::vector<std::string> tokens;
    for (int i = 0; i < 64; ++i) {
        const CHULObjectHandle token = lexer.Next();
        if (token.GetType() == PDFOBJ_ENDOFINPUT)
            break;
        tokens.push_back(Describe(token));
    }
    return tokens;
}

struct TokenCase {
    std::string text;
    std::vector<std::string> tokens;
};

// Words, names and strings as they read: their bytes are taken from the
// buffer a run at a time, so each case reads as listed from one buffer, and
// the same from windows of every size (a run cut by every buffer's end).
TEST(CPDFLexerWindows, WordsNamesAndStringsReadAsListedWhereverABufferEnds)
{
    const std::string a126(126, 'a');
    const std::string a127(127, 'a');
    const std::string x127(127, 'x');
    const std::string z200(200, 'z');
    const TokenCase cases[] = {
        {"BT/F1 12 Tf", {"O:BT", "N:F1", "I:12", "O:Tf"}},
        // #xx escapes: two digits make a byte, one digit its value, none the #.
        {"/A#20B /A#2 /A#G /#41#42 /a#", {"N:A B", "N:A\x02", "N:A#G", "N:AB", "N:a#"}},
        {"/Type/Font[/N]", {"N:Type", "N:Font", "M:" + std::to_string(PDFMARK_ARRAY_BEGIN), "N:N",
                            "M:" + std::to_string(PDFMARK_ARRAY_END)}},
        // The cut at 127 bytes: the byte past it is dropped, a # too.
        {"/" + a127 + "bcdef", {"N:" + a127, "O:cdef"}},
        {"/" + a126 + "#41b c", {"N:" + a126 + "A", "O:c"}},
        {"/" + a127 + "#41x", {"N:" + a127, "I:41", "O:x"}},
        {a127 + "bc d", {"O:" + a127, "O:c", "O:d"}},
        // Form feed and vertical tab part tokens but not a word's bytes.
        {"q\fQ\vcm \f\v BT", {"O:q\fQ\vcm", "O:BT"}},
        {"x%comment\ny%c", {"O:x", "O:y"}},
        {"true false null trueX obj", {"B:1", "B:0", "Z", "O:trueX", "M:" + std::to_string(PDFMARK_OBJ)}},
        {"+3 1.5.5 --4", {"O:+3", "R:1.5", "R:0.5", "I:0", "I:-4"}},
        // Strings: nesting, escapes, line continuations, octal codes.
        {"(a(b)c)(a\\(b\\)c)", {"S:a(b)c", "S:a(b)c"}},
        {"(\\101\\1012\\7x)", {"S:AA2\x07x"}},
        {"(\\n\\r\\t\\b\\f\\q\\\\)", {"S:\n\r\t\b\fq\\"}},
        {"(a\\\r\nb\\\nc\\\rd)", {"S:abcd"}},
        {"(" + x127 + "(yyyyy)" + z200 + ")", {"S:" + x127 + "(yyyyy)" + z200}},
        {"(" + x127 + "\\101" + z200 + ")", {"S:" + x127 + "A" + z200}},
        {"(abc", {"S:abc"}},
        {"(abc\\", {"S:abc"}},
        {"((a)", {"S:(a)"}},
        {"<48 65 6c6C 6><4G><41", {"S:Hell`", "S:@", "S:A"}},
    };
    for (const TokenCase& c : cases) {
        EXPECT_EQ(Described(c.text), c.tokens) << c.text.substr(0, 40);
        const std::string whole = WholeTokens(c.text);
        for (size_t window = 1; window <= c.text.size() + 1; ++window)
            EXPECT_EQ(WindowedTokens(c.text, window), whole) << c.text.substr(0, 40) << " window " << window;
    }
}

// Every prefix of a content reads, from one buffer, as it reads byte by
// byte: a token cut by the end of the input at any byte.
TEST(CPDFLexerWindows, ContentCutAtEveryByteReadsAsByteByByte)
{
    const std::string content = "BT /F#31 9.5 Tf [(W\\(o\\)rd)-250.5(s\\101)] TJ <4142> Tj % c\r\n" +
                                std::string(130, 'k') + " (" + std::string(140, 's') + ") ET";
    for (size_t length = 0; length <= content.size(); ++length) {
        const std::string cut = content.substr(0, length);
        EXPECT_EQ(WholeTokens(cut), WindowedTokens(cut, 1)) << length;
    }
}

}  // namespace

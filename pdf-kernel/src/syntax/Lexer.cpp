// The PDF lexer.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "hul/PdfLexer.h"
#include "hul/PdfPlatform.h"

#include "base/NumberParse.h"

namespace {

// Turns the bytes of one stream, or of an array of streams read in turn, into PDF tokens. GetToken
// skips white space and comments, chooses a reader by the first byte and leaves the token in the
// caller's handle. Words and strings are gathered in the shared m_token, so its content lasts only
// until the next token. Bytes are read in place between m_cursor and m_end; Fill fetches the next
// piece or moves on to the next stream. Whatever moves the source must also empty that buffer, or
// GetPos and later reads go wrong.
constexpr int32_t kTokenMax = 127;

// Byte classes by table: white space between tokens, and the bytes that end
// a word (a name or a keyword) unread. Form feed and vertical tab are white
// between tokens but belong to a word; NUL is neither.
enum : uint8_t { kWhite = 1, kWordEnd = 2 };

constexpr std::array<uint8_t, 256> MakeByteClasses()
{
    std::array<uint8_t, 256> classes{};
    for (const char c : std::string_view("\t\n\v\f\r "))
        classes[static_cast<uint8_t>(c)] |= kWhite;
    for (const char c : std::string_view("\t\n\r %()/<>[]{}"))
        classes[static_cast<uint8_t>(c)] |= kWordEnd;
    return classes;
}

constexpr std::array<uint8_t, 256> kByteClasses = MakeByteClasses();

bool IsLexerWhite(int c)
{
    return (kByteClasses[static_cast<uint8_t>(c)] & kWhite) != 0;
}

bool IsTokenEnd(int c)
{
    return (kByteClasses[static_cast<uint8_t>(c)] & kWordEnd) != 0;
}

// One table serves values and markers: the negative numbers work only while no PDFMARK_ constant
// equals -1, -2 or -3.
struct Keyword {
    const char* text;
    int32_t marker;  // -1 true, -2 false, -3 null
};

constexpr Keyword kKeywords[] = {
    {"true", -1},     {"false", -2},      {"null", -3},
    {"obj", PDFMARK_OBJ}, {"endobj", PDFMARK_ENDOBJ}, {"stream", PDFMARK_STREAM},
    {"endstream", PDFMARK_ENDSTREAM}, {"trailer", PDFMARK_TRAILER}, {"startxref", PDFMARK_STARTXREF},
    {"xref", PDFMARK_XREF},
};

}  // namespace

CPDFLexer::CPDFLexer(CPDFStream* source, CPdfNameTable* names) : m_source(source), m_names(names)
{
    if (m_source) {
        m_source->AddRef();
        m_source->Rewind();
    }
    if (m_names)
        m_names->AddRef();
}

CPDFLexer::CPDFLexer(const CHULObjectHandle& streams, CPdfNameTable* names) : m_streams(streams), m_names(names)
{
    if (m_names)
        m_names->AddRef();
    m_index = -1;
    NextSource();
}

CPDFLexer::~CPDFLexer()
{
    if (m_source)
        m_source->Release();
    if (m_names)
        m_names->Release();
}

// Gives up the current stream and opens the next element that has one; elements without a stream
// are passed over. After the last one m_source stays null, which makes Fill fail and GetPos answer
// -1.
bool CPDFLexer::NextSource()
{
    if (m_source) {
        m_source->Close();
        m_source->Release();
        m_source = nullptr;
    }
    while (++m_index < m_streams.ArrayGetCount()) {
        CHULObjectHandle element = m_streams.ArrayGetAt(m_index);
        m_source = element.GetStream();
        if (m_source) {
            m_source->Rewind();
            return true;
        }
    }
    return false;
}

bool CPDFLexer::Rewind()
{
    EmptyBuffer();
    if (m_source)
        m_source->Rewind();
    return m_source != nullptr;
}

// The source stands behind the bytes it has handed out, so the unread ones are subtracted: a
// source at 4096 with 96 bytes unread gives 4000.
int64_t CPDFLexer::GetPos() const
{
    return m_source ? m_source->GetPos() - (m_end - m_cursor) : -1;
}

bool CPDFLexer::Seek(int64_t position)
{
    EmptyBuffer();
    return m_source && m_source->Seek(position);
}

bool CPDFLexer::AtEnd()
{
    return m_cursor >= m_end && !Fill();
}

// Loops because the next stream of an array may itself be empty; a lexer on a single stream stops
// at that stream's end.
bool CPDFLexer::Fill()
{
    EmptyBuffer();
    while (m_source) {
        // The source's buffer, read in place: only this lexer moves the
        // source, so the bytes stay until the next fill.
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        if (m_source->TakeBuffered(&begin, &end)) {
            SetBuffer(begin, end);
            return true;
        }
        if (m_streams.IsNone() || !NextSource())
            return false;
    }
    return false;
}

// Hands the base stream over at the first unread byte. The source has read ahead by a buffer, so
// it is moved back; GetPos needs the buffer and must run before EmptyBuffer.
CPDFStream* CPDFLexer::DetachSource()
{
    if (!m_source)
        return nullptr;
    if (m_cursor < m_end)
        m_source->Seek(GetPos());
    EmptyBuffer();
    return m_source->GetBase();
}

// CR, LF and CR LF each count as one line end. The LF after a CR must go too, or a stream's data
// would begin one byte early.
void CPDFLexer::SkipLine()
{
    for (;;) {
        const int c = GetChar();
        if (c < 0 || c == '\n')
            return;
        if (c == '\r') {
            if (PeekChar() == '\n')
                Skip();
            return;
        }
    }
}

// The byte that starts a token is consumed before the choice is made, so even an illegal one moves
// the lexer on and a caller that repeats the call cannot hang on it.
void CPDFLexer::GetToken(CHULObjectHandle* out)
{
    int c;
    for (;;) {
        c = GetChar();
        if (c < 0) {
            out->InitEndOfInput();
            return;
        }
        if (IsLexerWhite(c))
            continue;
        // A comment counts as white space and takes its CR or LF with it. At the end of input the
        // outer loop asks for a byte again and reports the end there.
        if (c == '%') {
            do
                c = GetChar();
            while (c >= 0 && c != '\r' && c != '\n');
            continue;
        }
        break;
    }
    if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
        ReadNumber(c, out);
        return;
    }
    switch (c) {
    case '(':
        ReadLiteralString(out);
        return;
    case '<':
        if (PeekChar() == '<') {
            Skip();
            out->InitParserMarker(PDFMARK_DICT_BEGIN);
        } else {
            ReadHexString(out);
        }
        return;
    case '>':
        if (PeekChar() == '>') {
            Skip();
            out->InitParserMarker(PDFMARK_DICT_END);
        } else {
            PdfLexTrace("%d, Illegal character '>'", GetPos());
            out->InitLexError();
        }
        return;
    case '[':
        out->InitParserMarker(PDFMARK_ARRAY_BEGIN);
        return;
    case ']':
        out->InitParserMarker(PDFMARK_ARRAY_END);
        return;
    case ')':
    case '{':
    case '}':
        PdfLexTrace("%d, Illegal character", GetPos());
        out->InitLexError();
        return;
    case '/': {
        // A lone / gives a name of length 0. Intern gets the length because #00 can put a NUL
        // inside the name.
        const int32_t n = ReadWord(-1, true);
        out->InitName(m_names ? m_names->Intern(m_token, n) : PdfEmptyName);
        return;
    }
    default:
        break;
    }
    const int32_t length = ReadWord(c, false);
    // Keywords have three bytes at least; the first byte rules most words out.
    for (const Keyword& keyword : kKeywords) {
        if (length < 3 || m_token[0] != keyword.text[0] || std::strcmp(m_token, keyword.text) != 0)
            continue;
        if (keyword.marker == -1)
            out->InitBool(true);
        else if (keyword.marker == -2)
            out->InitBool(false);
        else if (keyword.marker == -3)
            out->InitNull();
        else
            out->InitParserMarker(keyword.marker);
        return;
    }
    out->InitOperator(m_token);
}

namespace {

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

// The number after its first byte c through peek (the next byte, -1 at the
// end) and skip (consumes it). Digits accumulate as an integer while they fit
// 32 bits, as a real beyond; a fraction keeps its first seven digits.
template <class Peek, class Skip>
void ParseNumber(int c, Peek peek, Skip skip, CHULObjectHandle* out)
{
    bool negative = false;
    // A '-' with no digit or dot behind it skips the loops below and reads as integer 0, with the
    // next byte left unread.
    if (c == '-') {
        negative = true;
        c = peek();
        if (c >= 0 && (IsDigit(c) || c == '.'))
            skip();
        else
            c = -1;
    }
    int64_t integer = 0;
    double big = 0.0;
    bool overflow = false;
    while (IsDigit(c)) {
        if (!overflow) {
            integer = integer * 10 + (c - '0');
            // Checked before the sign is applied, so -2147483648 becomes a real as well. One step
            // from 2147483647 cannot overflow 64 bits.
            if (integer > 2147483647) {
                overflow = true;
                big = static_cast<double>(integer);
            }
        } else {
            big = big * 10 + (c - '0');
        }
        const int next = peek();
        if (IsDigit(next)) {
            skip();
            c = next;
        } else {
            // -2 stands for a dot seen but not yet consumed; '.' means it already was, as in ".5"
            // or "-.5".
            c = next == '.' ? -2 : -1;
            break;
        }
    }
    if (c == '.' || c == -2) {
        if (c == -2)
            skip();
        double fraction = 0.0;
        double scale = 1.0;
        int counted = 0;
        for (int next = peek(); IsDigit(next); next = peek()) {
            skip();
            // Further digits are still consumed, or they would be read as a new number.
            if (counted < 7) {
                fraction = fraction * 10 + (next - '0');
                scale *= 10;
                ++counted;
            }
        }
        // 12.5 gives 12 + 5 / 10; a dot without digits adds 0 / 1, so "4." is the real 4.
        double value = (overflow ? big : static_cast<double>(integer)) + fraction / scale;
        out->InitReal(negative ? -value : value);
        return;
    }
    if (overflow) {
        out->InitReal(negative ? -big : big);
        return;
    }
    out->InitInteger(static_cast<int32_t>(negative ? -integer : integer));
}

}  // namespace

// Fast path that answers false, with m_cursor untouched, when digits or dots run up to the
// buffer's end; ReadNumber then starts over through PeekChar. Otherwise a stop byte lies inside
// the buffer, so reading *p without a bounds test stays within it.
bool CPDFLexer::ReadBufferedNumber(int c, CHULObjectHandle* out)
{
    // A number reads digits and dots only: one that ends before the
    // buffer's end never asks for a fill.
    const uint8_t* end = m_end;
    const uint8_t* stop = m_cursor;
    while (stop < end && (IsDigit(*stop) || *stop == '.'))
        ++stop;
    if (stop == end)
        return false;
    const uint8_t* p = m_cursor;
    ParseNumber(
        c, [&p] { return static_cast<int>(*p); }, [&p] { ++p; }, out);
    m_cursor = p;
    return true;
}

void CPDFLexer::ReadNumber(int c, CHULObjectHandle* out)
{
    if (ReadBufferedNumber(c, out))
        return;
    ParseNumber(
        c, [this] { return PeekChar(); }, [this] { Skip(); }, out);
}

// Reads behind the opening parenthesis up to the one that matches it. Bytes gather in m_token and
// go to the string in pieces of 128, so the length of a string is not bound by that buffer.
void CPDFLexer::ReadLiteralString(CHULObjectHandle* out)
{
    // The string is made with its first bytes (most strings are shorter than the token buffer).
    bool made = false;
    int32_t n = 0;
    int depth = 1;
    auto put = [&](int byte) {
        m_token[n++] = static_cast<char>(byte);
        if (n == kTokenMax + 1) {
            StoreStringBytes(out, &made, n);
            n = 0;
        }
    };
    for (;;) {
        // Bytes that are neither parentheses nor a backslash are taken from
        // the buffer a run at a time, as put takes them one by one.
        const uint8_t* plain = m_cursor;
        while (plain < m_end && *plain != '(' && *plain != ')' && *plain != '\\') {
            const auto room = static_cast<std::ptrdiff_t>(kTokenMax + 1 - n);
            const uint8_t* stop = plain + std::min(m_end - plain, room);
            const uint8_t* run = plain;
            while (run < stop && *run != '(' && *run != ')' && *run != '\\')
                ++run;
            std::memcpy(m_token + n, plain, static_cast<size_t>(run - plain));
            n += static_cast<int32_t>(run - plain);
            plain = run;
            if (n == kTokenMax + 1) {
                StoreStringBytes(out, &made, n);
                n = 0;
            }
        }
        m_cursor = plain;
        // After a refill this can be an ordinary byte; it then falls through to put, and the next
        // round takes the rest as a run.
        int c = GetChar();
        if (c < 0) {
            PdfLexTrace("%d, Unterminated string", GetPos());
            break;
        }
        // Inner parentheses belong to the string: "(a(b)c)" gives a(b)c.
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0)
                break;
        } else if (c == '\\') {
            // An escaped parenthesis reaches put without touching depth. For an unknown escape the
            // backslash is dropped and the byte kept.
            c = GetChar();
            switch (c) {
            case 'n': c = 10; break;
            case 'r': c = 13; break;
            case 't': c = 9; break;
            case 'b': c = 8; break;
            case 'f': c = 12; break;
            case '\r':
                if (PeekChar() == '\n')
                    Skip();
                continue;
            case '\n':
                continue;
            case -1:
                continue;
            default:
                // One to three octal digits: \053 gives 5 * 8 + 3 = 43, and \777 gives 511, cut to
                // 255.
                if (c >= '0' && c <= '7') {
                    int value = c - '0';
                    for (int i = 0; i < 2; ++i) {
                        const int d = PeekChar();
                        if (d < '0' || d > '7')
                            break;
                        Skip();
                        value = value * 8 + (d - '0');
                    }
                    c = value & 0xFF;
                }
            }
        }
        put(c);
    }
    StoreStringBytes(out, &made, n);
}

// The first call makes the string even with count 0, so "()" yields an empty string and not an
// unset handle; later calls append.
void CPDFLexer::StoreStringBytes(CHULObjectHandle* out, bool* made, int32_t count)
{
    if (!*made) {
        out->InitString(nullptr, false, -1, 0, m_token, count);
        *made = true;
    } else if (count > 0) {
        out->StringAppend(m_token, count);
    }
}

// Pairs digits into bytes across white space. An illegal character counts as digit 0, so it keeps
// its place in the pairing: <4G> gives 0x40.
void CPDFLexer::ReadHexString(CHULObjectHandle* out)
{
    bool made = false;
    int32_t n = 0;
    int high = -1;
    for (;;) {
        const int c = GetChar();
        if (c < 0) {
            PdfLexTrace("%d, Unterminated hex string", GetPos());
            break;
        }
        if (c == '>')
            break;
        if (IsLexerWhite(c))
            continue;
        int digit = HexDigitValue(static_cast<char16_t>(c));
        if (digit < 0) {
            PdfLexTrace("%d, Illegal character in hex string", GetPos());
            digit = 0;
        }
        if (high < 0) {
            high = digit;
            continue;
        }
        m_token[n++] = static_cast<char>(high * 16 + digit);
        high = -1;
        if (n == kTokenMax + 1) {
            StoreStringBytes(out, &made, n);
            n = 0;
        }
    }
    // An odd last digit is the high half, the low one being 0: <ABC> gives AB C0. A full buffer
    // was already flushed, so there is room.
    if (high >= 0)
        m_token[n++] = static_cast<char>(high * 16);
    StoreStringBytes(out, &made, n);
    out->SetStringHex(true);
}

// Reads a name or keyword into m_token and returns its length, at most kTokenMax. c is a first
// byte already consumed, or -1 for none. A byte that ends the word stays unread, since it may
// start the next token.
int32_t CPDFLexer::ReadWord(int c, bool name)
{
    int32_t n = 0;
    if (c >= 0)
        m_token[n++] = static_cast<char>(c);
    // The word's plain bytes in the buffer are taken at once; the loop below
    // reads the rest byte by byte (a buffer's end, a # of a name, the cut
    // at the token's length).
    const uint8_t* plain = m_cursor;
    const uint8_t* stop = m_cursor + std::min<std::ptrdiff_t>(m_end - m_cursor, kTokenMax - n);
    while (plain < stop && !IsTokenEnd(*plain) && !(name && *plain == '#'))
        ++plain;
    if (plain > m_cursor) {
        std::memcpy(m_token + n, m_cursor, static_cast<size_t>(plain - m_cursor));
        n += static_cast<int32_t>(plain - m_cursor);
        m_cursor = plain;
    }
    for (;;) {
        c = PeekChar();
        if (c < 0 || IsTokenEnd(c))
            break;
        Skip();
        if (n == kTokenMax) {
            PdfLexTrace(name ? "%d, Name token too long" : "%d, Command token too long", GetPos());
            break;
        }
        if (name && c == '#') {
            // A#20B reads as "A B"; a # without a hex digit behind it stays a plain #, and one
            // digit alone gives its own value.
            const int h1 = HexDigitValue(static_cast<char16_t>(PeekChar()));
            if (h1 >= 0) {
                Skip();
                const int h2 = HexDigitValue(static_cast<char16_t>(PeekChar()));
                if (h2 >= 0) {
                    Skip();
                    c = h1 * 16 + h2;
                } else {
                    PdfLexTrace("%d, Illegal digit in hex char in name", GetPos());
                    c = h1;
                }
            }
        }
        m_token[n++] = static_cast<char>(c);
    }
    // GetToken compares the word and hands it to InitOperator as a C string.
    m_token[n] = '\0';
    return n;
}

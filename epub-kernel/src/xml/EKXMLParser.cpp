/*
 * Feeds a stream to Expat in blocks and passes Expat's callbacks on to the virtual handlers of the
 * parser object, which Expat carries as user data. ParseStream runs the first pass; a code page
 * recorded during it, by the encoding callback or by a subclass, leads to a second pass that
 * rereads the whole stream, converts it to UTF-8 and parses it in one call. SetUpExpat has to run
 * before either pass, because a finished or stopped Expat parser takes no new document until it is
 * reset. m_stop carries a stop request from a handler to the next callback.
 */
#include "xml/EKXMLParser.h"

#include "kernel/KernelCodes.h"
#include "xml/ExpatW.h"

#include "platform/CodePage.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace {

constexpr int kReadBlock = 1024;

bool IsControl(unsigned value)
{
    return value >= 1 && value <= 31 && value != 9 && value != 10 && value != 13;
}

char16_t FoldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// The code page of an encoding name that Expat does not know and the second
// pass reads: the Chinese ones (GB2312 and GBK as 936, GB18030, Big5).
int ChineseCodePage(const char16_t* name)
{
    std::string ascii;
    for (const char16_t* p = name; *p; ++p) {
        if (*p > 0x7F || ascii.size() > 32)
            return 0;
        ascii += static_cast<char>(*p);
    }
    const unsigned codePage = platform::CodePageOfCharset(ascii);
    return codePage == 936 || codePage == 54936 || codePage == 950 ? static_cast<int>(codePage) : 0;
}

}  // namespace

// Expat's callbacks: each one first honours a pending stop.
struct EKXMLCallbacks {
    // RequestStop only sets m_stop; the next callback lands here, suspends Expat and is itself
    // dropped. XML_TRUE makes Parse return XML_STATUS_SUSPENDED instead of an error, which both
    // passes take as a regular end.
    static bool Stopping(CEKXMLParser* parser)
    {
        if (!parser->m_stop)
            return false;
        GetExpatW()->StopParser(parser->m_parser, XML_TRUE);
        return true;
    }
    static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        auto* parser = static_cast<CEKXMLParser*>(data);
        if (!Stopping(parser))
            parser->StartElement(AsUtf16(name), reinterpret_cast<const char16_t**>(attributes));
    }
    static void XMLCALL End(void* data, const XML_Char* name)
    {
        auto* parser = static_cast<CEKXMLParser*>(data);
        if (!Stopping(parser))
            parser->EndElement(AsUtf16(name));
    }
    static void XMLCALL Text(void* data, const XML_Char* text, int length)
    {
        auto* parser = static_cast<CEKXMLParser*>(data);
        if (!Stopping(parser))
            parser->CharacterData(AsUtf16(text), length);
    }
    // Returning XML_STATUS_ERROR makes Parse fail. The code page stored beforehand lets FirstPass
    // tell this failure from a syntax error and go on to SecondPass; a name that gives 0 ends in
    // EK_E_XML_SYNTAX.
    static int XMLCALL UnknownEncoding(void* data, const XML_Char* name, XML_Encoding*)
    {
        auto* parser = static_cast<CEKXMLParser*>(data);
        parser->m_codePage = ChineseCodePage(AsUtf16(name));
        if (parser->m_codePage != 0) {
            parser->m_stop = true;
            GetExpatW()->StopParser(parser->m_parser, XML_TRUE);
        }
        return XML_STATUS_ERROR;
    }
};

CEKXMLParser::CEKXMLParser() = default;

CEKXMLParser::~CEKXMLParser()
{
    if (m_parser)
        GetExpatW()->ParserFree(m_parser);
}

// Creates the parser once and resets it on later calls. A reset drops the user data and the
// element handlers, so they are set again here.
bool CEKXMLParser::SetUpExpat()
{
    const ExpatW* expat = GetExpatW();
    if (!expat)
        return false;
    m_stop = false;
    if (!m_parser) {
        m_parser = expat->ParserCreate(nullptr);
        if (!m_parser)
            return false;
    } else if (!expat->ParserReset(m_parser, nullptr)) {
        return false;
    }
    expat->SetUserData(m_parser, this);
    expat->SetElementHandler(m_parser, EKXMLCallbacks::Start, EKXMLCallbacks::End);
    expat->SetCharacterDataHandler(m_parser, EKXMLCallbacks::Text);
    expat->SetUnknownEncodingHandler(m_parser, EKXMLCallbacks::UnknownEncoding, this);
    return true;
}

// Close follows whatever the first pass returns, a failed Open included. m_codePage is cleared on
// both sides so that one document's encoding cannot send the next one into a second pass.
int32_t CEKXMLParser::ParseStream(IEosStream* stream)
{
    m_codePage = 0;
    int32_t result = EK_E_ARGUMENT;
    if (stream) {
        result = FirstPass(stream);
        stream->Close();
    }
    m_stop = false;
    m_codePage = 0;
    return result;
}

int32_t CEKXMLParser::FirstPass(IEosStream* stream)
{
    if (stream->Open(EOS_MODE_READ) != EOS_OK)
        return EK_E_XML_OPEN;
    if (!m_buffer) {
        m_buffer.reset(new (std::nothrow) uint8_t[kReadBlock]);
        if (!m_buffer)
            return EK_E_NO_MEMORY;
    }
    // A library that cannot be loaded gives the same code as a failed allocation.
    if (!SetUpExpat())
        return EK_E_NO_MEMORY;
    const ExpatW* expat = GetExpatW();
    m_unitLayout = 0;
    int64_t offset = 0;
    for (;;) {
        int64_t got = 0;
        if (stream->Read(m_buffer.get(), kReadBlock, got) != EOS_OK)
            return EK_E_XML_READ;
        if (got <= 0) {
            // The end: Expat parses what it held back (it defers reparsing a
            // token that spans many blocks, a long comment for instance, and
            // without this call what follows it is never seen). A document
            // that ends early keeps what was read, as before.
            expat->Parse(m_parser, "", 0, XML_TRUE);
            break;
        }
        // The layout is settled once, from the first two bytes: a byte order mark, or '<' with a
        // zero byte beside it. 3C 00 means UTF-16LE and 00 3C UTF-16BE.
        if (offset == 0 && got >= 2) {
            const uint8_t b0 = m_buffer[0], b1 = m_buffer[1];
            if ((b0 == 0xFF && b1 == 0xFE) || (b0 == '<' && b1 == 0))
                m_unitLayout = 1;
            else if ((b0 == 0xFE && b1 == 0xFF) || (b0 == 0 && b1 == '<'))
                m_unitLayout = 2;
        }
        ReplaceControls(m_buffer.get(), got, offset);
        offset += got;
        const XML_Status status =
            expat->Parse(m_parser, reinterpret_cast<const char*>(m_buffer.get()), static_cast<int>(got), XML_FALSE);
        if (status == XML_STATUS_OK)
            continue;
        if (status == XML_STATUS_SUSPENDED)
            break;
        if (m_codePage == 0)
            return EK_E_XML_SYNTAX;
        break;
    }
    // A subclass that records a code page gets the document again from its start, so its handlers
    // see the same elements twice.
    return m_codePage != 0 ? SecondPass(stream) : EK_OK;
}

int32_t CEKXMLParser::SecondPass(IEosStream* stream)
{
    if (!SetUpExpat())
        return EK_E_NO_MEMORY;
    int32_t code = stream->Rewind();
    if (code != EOS_OK)
        return code;
    const int64_t size = stream->GetSize();
    if (size <= 0)
        return EK_E_BROKEN;
    if (size > kMaxItemBytes)
        return EK_E_NO_MEMORY;
    // One byte more than the size, for the zero that strlen relies on below.
    std::unique_ptr<char[]> bytes(new (std::nothrow) char[static_cast<std::size_t>(size) + 1]);
    if (!bytes)
        return EK_E_NO_MEMORY;
    int64_t total = 0;
    while (total < size) {
        int64_t got = 0;
        code = stream->Read(bytes.get() + total, size - total, got);
        if (code != EOS_OK)
            return code;
        if (got <= 0)
            break;
        total += got;
    }
    bytes[total] = 0;
    const std::string_view text(bytes.get(), std::strlen(bytes.get()));
    std::optional<std::u16string> wide = platform::CodePageToUtf16(static_cast<unsigned>(m_codePage), text);
    std::optional<std::string> utf8 = wide ? platform::Utf16ToUtf8(*wide) : std::nullopt;
    if (!utf8)
        return EK_E_NO_MEMORY;
    // text points into this buffer and must not be used from here on.
    bytes.reset();
    // The converted text is UTF-8 whatever layout the first pass found. The bytes of its
    // multi-byte characters are 0x80 or higher, so replacing byte by byte cannot damage them.
    m_unitLayout = 0;
    ReplaceControls(reinterpret_cast<uint8_t*>(utf8->data()), static_cast<int64_t>(utf8->size()), 0);
    const ExpatW* expat = GetExpatW();
    // Overrides the XML declaration, which still names the old encoding and would bring
    // UnknownEncoding back. It has to follow the reset in SetUpExpat and precede Parse.
    expat->SetEncoding(m_parser, reinterpret_cast<const XML_Char*>(u"utf-8"));
    m_stop = false;
    if (utf8->size() > static_cast<std::size_t>(INT32_MAX))
        return EK_E_NO_MEMORY;
    const XML_Status status = expat->Parse(m_parser, utf8->data(), static_cast<int>(utf8->size()), XML_FALSE);
    if (status == XML_STATUS_ERROR)
        return EK_E_XML_SYNTAX;
    if (status == XML_STATUS_OK)
        expat->Parse(m_parser, "", 0, XML_TRUE);  // what Expat held back, as in the first pass
    return EK_OK;
}

// Control characters become spaces before Expat sees them (it refuses them).
// Bytes of ASCII-compatible encodings below 0x20 are always characters of
// their own; UTF-16 input is replaced unit by unit, so no character loses a byte.
void CEKXMLParser::ReplaceControls(uint8_t* bytes, int64_t count, int64_t offset)
{
    if (m_unitLayout == 0) {
        for (int64_t i = 0; i < count; ++i)
            if (IsControl(bytes[i]))
                bytes[i] = ' ';
        return;
    }
    const int low = m_unitLayout == 1 ? 0 : 1;  // index of the low byte within a unit
    // An odd offset means the block opens with the second half of a unit, so whole units start at
    // index 1.
    for (int64_t i = (offset & 1) ? 1 : 0; i + 1 < count; i += 2) {
        // In UTF-16LE the bytes 0B 00 become 20 00, while 0B 4E is the character U+4E0B and stays,
        // because its high byte is not zero.
        if (bytes[i + 1 - low] == 0 && IsControl(bytes[i + low]))
            bytes[i + low] = ' ';
    }
}

// Both texts must hold at least count units; callers check the lengths first.
int CEKXMLParser::CompareNames(const char16_t* a, const char16_t* b, std::size_t count)
{
    const bool fold = IgnoreCase();
    for (std::size_t i = 0; i < count; ++i) {
        const char16_t x = fold ? FoldAscii(a[i]) : a[i];
        const char16_t y = fold ? FoldAscii(b[i]) : b[i];
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// The result points at Expat's own string, not at a copy, and is valid only until the callback
// returns.
const char16_t* CEKXMLParser::FindAttribute(const char16_t** attributes, const char16_t* name)
{
    if (!attributes || !name)
        return nullptr;
    for (; attributes[0]; attributes += 2)
        if (NameIs(attributes[0], name))
            return attributes[1];
    return nullptr;
}

// Two nulls count as equal, a single null does not.
bool CEKXMLParser::NameIs(const char16_t* name, const char16_t* literal)
{
    if (!name || !literal)
        return name == literal;
    const std::size_t length = std::char_traits<char16_t>::length(literal);
    return std::char_traits<char16_t>::length(name) == length && CompareNames(name, literal, length) == 0;
}

// For "opf:package" and "package" the tail starts at index 4 behind a colon, so they match;
// "mypackage" has 'y' before the tail and does not.
bool CEKXMLParser::NameEndsWith(const char16_t* name, const char16_t* local)
{
    if (name == local)
        return true;
    if (!name || !local)
        return false;
    const std::size_t nameLength = std::char_traits<char16_t>::length(name);
    const std::size_t localLength = std::char_traits<char16_t>::length(local);
    if (nameLength < localLength)
        return false;
    const char16_t* tail = name + (nameLength - localLength);
    if (CompareNames(tail, local, localLength) != 0)
        return false;
    return tail == name || tail[-1] == u':';
}

// With prefix "opf" the name "opf:item" has its colon at index 3 and *rest becomes "item". On a
// mismatch *rest is the whole name, so callers may use it without testing the result.
bool CEKXMLParser::StripPrefix(const char16_t* prefix, const char16_t* name, const char16_t** rest)
{
    if (rest)
        *rest = name;
    if (!prefix || !name || prefix == name)
        return false;
    const std::size_t length = std::char_traits<char16_t>::length(prefix);
    if (std::char_traits<char16_t>::length(name) <= length || CompareNames(name, prefix, length) != 0 ||
        name[length] != u':')
        return false;
    if (rest)
        *rest = name + length + 1;
    return true;
}

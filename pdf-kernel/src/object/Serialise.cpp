// Writing values in PDF syntax.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "hul/FileOP.h"
#include "hul/PdfBodies.h"
#include "hul/PdfStream.h"

namespace {

// Returns what Write reports, so callers can add up the size of what they emit. Empty text never
// reaches the output and counts as 0.
int64_t Put(IPdfOutput* output, std::string_view text)
{
    return text.empty() ? 0 : output->Write(text.data(), static_cast<int64_t>(text.size()));
}

// The format must take exactly two int values. Each needs at most 11 characters, so the short
// formats used here stay well inside the buffer.
int64_t PutNumbers(IPdfOutput* output, const char* format, int32_t a, int32_t b)
{
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof(buffer), format, a, b);
    return Put(output, std::string_view(buffer, n > 0 ? n : 0));
}

// True for bytes outside printable ASCII, for the space, and for the PDF delimiters, the percent
// sign and # itself. A zero byte is caught by the first test; strchr would otherwise match the
// terminator of its list.
bool NameByteNeedsEscape(uint8_t c)
{
    return c < 0x21 || c > 0x7E || std::strchr("%()<>[]{}/#", c) != nullptr;
}

// The numbers an indirect object is written under.
void Renumber(IPdfRenumberMap* map, int32_t* number, int32_t* generation)
{
    int32_t n = 0;
    int32_t g = 0;
    // Both numbers change together, and only when the lookup succeeds. Without a map or an entry
    // the object keeps its own.
    if (map && map->Lookup(*number, *generation, &n, &g)) {
        *number = n;
        *generation = g;
    }
}

// A member of a dictionary or array: an indirect body as a reference.
int64_t WriteMember(IPdfOutput* output, IPdfRenumberMap* map, const CHULObjectHandle& value, const char* refFormat)
{
    // An indirect body must not write itself here, since its WriteTo would put a whole obj and
    // endobj frame inside the container.
    if (value.IsIndirect()) {
        int32_t number = value.GetObjNum();
        int32_t generation = value.GetGenNum();
        Renumber(map, &number, &generation);
        return PutNumbers(output, refFormat, number, generation);
    }
    return value.WriteTo(output, map);
}

}  // namespace

// Without a precision, to_chars gives the fewest digits that read back as the same double. The
// fixed format avoids exponents, which PDF numbers cannot have: 1e-7 becomes 0.0000001.
// Infinities, NaN and negative zero all become 0.
std::string PdfFormatShortestReal(double value)
{
    if (!std::isfinite(value) || value == 0.0)
        return "0";
    // Fixed notation can run past 300 characters at either end of the double range, hence the
    // size.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return "0";
    return std::string(buffer, result.ptr);
}

// An escaped byte becomes # and two hex digits, so the name "A B" is written /A#20B. The closing
// space parts it from the next token. A null name is written as a bare slash.
int64_t PdfWriteName(IPdfOutput* output, PdfNameAtom name)
{
    static const char kHex[] = "0123456789abcdef";
    std::string text = "/";
    for (const char* p = name ? name : ""; *p; ++p) {
        const auto c = static_cast<uint8_t>(*p);
        if (NameByteNeedsEscape(c)) {
            text += '#';
            text += kHex[c >> 4];
            text += kHex[c & 15];
        } else {
            text += static_cast<char>(c);
        }
    }
    text += ' ';
    return Put(output, text);
}

int64_t CHULObjectHandle::WriteTo(IPdfOutput* output, IPdfRenumberMap* map) const
{
    // A shared body writes itself, framed by obj and endobj if it is indirect. Inline values have
    // no object number and are written below.
    if (IsShared())
        return m_payload.body->WriteTo(output, map);
    char buffer[32];
    switch (GetType()) {
    case PDFOBJ_NULL:
        return Put(output, "null ");
    case PDFOBJ_INTEGER: {
        const int n = std::snprintf(buffer, sizeof(buffer), "%d ", m_payload.integer);
        return Put(output, std::string_view(buffer, n));
    }
    case PDFOBJ_REAL:
        return Put(output, PdfFormatShortestReal(m_payload.real) + " ");
    case PDFOBJ_BOOLEAN:
        return Put(output, m_payload.boolean ? "true " : "false ");
    case PDFOBJ_NAME:
        return PdfWriteName(output, m_payload.atom);
    case PDFOBJ_OPERATOR:
        if (m_payload.op[0] == '\0')
            return 0;
        return Put(output, std::string(m_payload.op) + " ");
    default:
        return 0;  // empty values and lexer tokens are never stored
    }
}

int64_t CHULObjectBody::WriteTo(IPdfOutput* output, IPdfRenumberMap* map)
{
    int64_t count = 0;
    // The numbers are mapped in local copies, so the body keeps its own. References go through the
    // same map: if 12 0 maps to 3 0, the frame says "3 0 obj" and members that point to it say "3
    // 0 R".
    if (m_indirect) {
        int32_t number = m_objNum;
        int32_t generation = m_genNum;
        Renumber(map, &number, &generation);
        count += PutNumbers(output, "%d %d obj\r", number, generation);
    }
    count += WriteBody(output, map);
    if (m_indirect)
        count += Put(output, "endobj\r");
    return count;
}

int64_t CHULIntegerBody::WriteBody(IPdfOutput* output, IPdfRenumberMap*)
{
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof(buffer), m_indirect ? "%d\r" : "%d ", m_value);
    return Put(output, std::string_view(buffer, n));
}

int64_t CHULRealBody::WriteBody(IPdfOutput* output, IPdfRenumberMap*)
{
    return Put(output, PdfFormatShortestReal(m_value) + " ");
}

int64_t CHULBoolBody::WriteBody(IPdfOutput* output, IPdfRenumberMap*)
{
    return Put(output, m_value ? "true " : "false ");
}

int64_t CHULNameBody::WriteBody(IPdfOutput* output, IPdfRenumberMap*)
{
    return PdfWriteName(output, m_value);
}

int64_t CHULOperatorBody::WriteBody(IPdfOutput* output, IPdfRenumberMap*)
{
    return Put(output, m_text + " ");
}

int64_t CHULStringBody::WriteBody(IPdfOutput* output, IPdfRenumberMap*)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    if (m_hex) {
        text = "<";
        for (unsigned char c : m_bytes) {
            text += kHex[c >> 4];
            text += kHex[c & 15];
        }
        text += '>';
        return Put(output, text);
    }
    // A leading FE FF marks UTF-16BE text, whose bytes outside printable ASCII go out raw instead
    // of in octal. The switch still escapes parentheses, backslashes and the named control
    // characters, as a reader undoes escapes before it decodes the text.
    const bool utf16 = m_bytes.size() >= 2 && static_cast<uint8_t>(m_bytes[0]) == 0xFE &&
                       static_cast<uint8_t>(m_bytes[1]) == 0xFF;
    text = "(";
    for (unsigned char c : m_bytes) {
        switch (c) {
        case '\b': text += "\\b"; break;
        case '\t': text += "\\t"; break;
        case '\n': text += "\\n"; break;
        case '\f': text += "\\f"; break;
        case '\r': text += "\\r"; break;
        case '(': text += "\\("; break;
        case ')': text += "\\)"; break;
        case '\\': text += "\\\\"; break;
        default:
            if ((c < 0x20 || c > 0x7E) && !utf16) {
                // Three octal digits are written even for small values, so that a digit following
                // in the text is not read as part of the escape. Byte 0xE9 splits into 3, 5 and 1
                // and gives \351.
                text += '\\';
                text += static_cast<char>('0' + (c >> 6));
                text += static_cast<char>('0' + ((c >> 3) & 7));
                text += static_cast<char>('0' + (c & 7));
            } else {
                text += static_cast<char>(c);
            }
        }
    }
    text += ')';
    return Put(output, text);
}

int64_t CHULStreamBody::WriteBody(IPdfOutput* output, IPdfRenumberMap* map)
{
    int64_t count = 0;
    if (m_memory) {
        CHULObjectHandle filter = m_dict.DictGetRaw(PdfNames::Filter);
        if (filter.GetType() == PDFOBJ_NAME && filter.IsNameEqual(PdfNames::FlateDecode)) {
            // Compressing changes the size, so Length is set after it and before the dictionary is
            // written. This needs Filter to be the single name FlateDecode; with an array of
            // filters, data and Length go out as they stand.
            m_memory->Compress();
            CHULObjectHandle length;
            length.InitInteger(static_cast<int32_t>(m_memory->GetData().size()));
            m_dict.DictSet(PdfNames::Length, length);
        }
        if (!m_dict.IsNone())
            count += m_dict.WriteTo(output, map);
        count += Put(output, "stream\n");
        const auto& data = m_memory->GetData();
        if (!data.empty())
            count += output->Write(data.data(), static_cast<int64_t>(data.size()));
        count += Put(output, "\nendstream\r");
        return count;
    }
    if (!m_dict.IsNone())
        count += m_dict.WriteTo(output, map);
    CPdfStreamRef decoded(GetStream(), false);
    CPDFStream* raw = decoded ? decoded->GetBase() : nullptr;
    // With no base stream to copy from, just the dictionary is written, without the stream
    // keyword.
    if (!raw)
        return count;
    count += Put(output, "stream\n");
    output->BeginData();
    raw->Rewind();
    const int64_t length = raw->GetLength();
    uint8_t buffer[10240];
    int64_t copied = 0;
    // Copies in pieces of up to 10240 bytes, and stops early if a read fails or yields nothing.
    while (copied < length) {
        int64_t got = 0;
        const int64_t want = std::min<int64_t>(sizeof(buffer), length - copied);
        if (!raw->Read(buffer, want, &got) || got <= 0)
            break;
        count += output->WriteData(buffer, got);
        copied += got;
    }
    raw->Close();
    output->EndData();
    count += Put(output, "\nendstream\r");
    return count;
}

int64_t CHULDictBody::WriteBody(IPdfOutput* output, IPdfRenumberMap* map)
{
    if (m_entries.empty())
        return Put(output, "<<>>");
    int64_t count = Put(output, "<<");
    for (const auto& [key, value] : m_entries) {
        count += PdfWriteName(output, key);
        // No space is needed after R, because what follows is the slash of the next key or the
        // return before the closing brackets.
        count += WriteMember(output, map, value, "%d %d R");
    }
    return count + Put(output, "\r>>\r");
}

int64_t CHULArrayBody::WriteBody(IPdfOutput* output, IPdfRenumberMap* map)
{
    int64_t count = Put(output, "[ ");
    // Here the space after R matters, since the next item may be a number, as in "3 0 R 7".
    for (const auto& value : m_items)
        count += WriteMember(output, map, value, "%d %d R ");
    return count + Put(output, "] ");
}

int64_t CHULRefBody::WriteBody(IPdfOutput* output, IPdfRenumberMap* map)
{
    int32_t number = m_refNum;
    int32_t generation = m_refGen;
    int32_t n = 0;
    int32_t g = 0;
    // Once the new numbers are stored, the flag keeps a second write from mapping them again:
    // after 12 becomes 3, looking up 3 would find the entry of another object. A map that keeps
    // numbers leaves the reference unchanged, so it is looked up at each write.
    if (!m_renumbered && map && map->Lookup(number, generation, &n, &g)) {
        number = n;
        generation = g;
        if (!map->KeepNumbers()) {
            m_refNum = n;
            m_refGen = g;
            m_renumbered = true;
        }
    }
    return PutNumbers(output, "%d %d R ", number, generation);
}

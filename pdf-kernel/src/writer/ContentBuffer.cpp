// Content-stream text and the content buffer.
#include "writer/ContentBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "hul/FileOP.h"

namespace {

// The serialiser's output, appending to a string.
class StringOutput : public IHULCBFileOP {
public:
    explicit StringOutput(std::string* out) : m_out(out) {}
    // References are not counted: PdfWriteValueText keeps the object on its stack, so a release
    // must not delete it.
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    int64_t GetSize() override { return static_cast<int64_t>(m_out->size()); }
    // Stays at the end whatever position is asked for, as the output can only grow.
    int64_t Seek(int64_t, int32_t) override { return GetSize(); }
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* bytes, int64_t count) override
    {
        m_out->append(static_cast<const char*>(bytes), static_cast<size_t>(count));
        return count;
    }
    void Close() override {}
    bool SetMode(int32_t) override { return true; }
    int64_t Tell() override { return GetSize(); }
    void GetFilePath(char16_t* out) override { out[0] = 0; }
    void SetFilePath(const char16_t*) override {}

private:
    std::string* m_out;
};

const char kLowerHex[] = "0123456789abcdef";

void AppendHexCode(uint32_t code, int32_t digits, std::string* out)
{
    *out += '<';
    // Highest digit first; with 4 digits the shift runs 12, 8, 4, 0, so 0x4e2d gives <4e2d>. Bits
    // above the digits asked for are lost.
    for (int32_t shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        *out += kLowerHex[(code >> shift) & 15];
    *out += '>';
}

void AppendHexBytes(const uint8_t* bytes, size_t count, std::string* out)
{
    *out += '<';
    for (size_t i = 0; i < count; ++i) {
        *out += kLowerHex[bytes[i] >> 4];
        *out += kLowerHex[bytes[i] & 15];
    }
    *out += '>';
}

// A literal string; control bytes, 127 and 128 as three octal digits, so
// that no line end inside the string is read back as another.
void AppendLiteral(const uint8_t* bytes, size_t length, std::string* out)
{
    *out += '(';
    for (size_t i = 0; i < length; ++i) {
        const uint8_t c = bytes[i];
        // Three digits in full, so that a digit behind the escape is not read as part of it: byte
        // 13 gives \015.
        if (c < 32 || c == 127 || c == 128) {
            *out += '\\';
            *out += static_cast<char>('0' + (c >> 6));
            *out += static_cast<char>('0' + ((c >> 3) & 7));
            *out += static_cast<char>('0' + (c & 7));
        } else {
            if (c == '(' || c == ')' || c == '\\')
                *out += '\\';
            *out += static_cast<char>(c);
        }
    }
    *out += ')';
}

bool IsGbEncoding(const std::string& encoding)
{
    return encoding == "GBK-EUC-H" || encoding == "GBpc-EUC-H" || encoding == "GBK-EUC-V" ||
           encoding == "GBpc-EUC-V";
}

}  // namespace

void PdfWriteValueText(const CHULObjectHandle& value, std::string* out)
{
    if (value.GetType() == PDFOBJ_OPERATOR)
        return;
    StringOutput output(out);
    // Kept so that a value that wrote nothing is not given a blank because of earlier text.
    const size_t before = out->size();
    value.WriteTo(&output, nullptr);
    // Dictionaries and strings end without a separator of their own.
    if (out->size() > before && out->back() != ' ' && out->back() != '\r')
        *out += ' ';
}

// Both parts go through PdfWriteValueText, so key and value are set apart by its separator.
bool PdfWriteDictEntryText(PdfNameAtom key, const CHULObjectHandle& value, std::string* accumulator)
{
    CHULObjectHandle name;
    name.InitName(key);
    PdfWriteValueText(name, accumulator);
    PdfWriteValueText(value, accumulator);
    return true;
}

CPdfContentBuffer::CPdfContentBuffer()
    : m_data(static_cast<uint8_t*>(std::calloc(kInitialCapacity, 1))), m_capacity(kInitialCapacity)
{
    if (m_data == nullptr)
        throw std::bad_alloc();
}

CPdfContentBuffer::~CPdfContentBuffer()
{
    std::free(m_data);
}

// bytes must not point into this buffer, since growing frees the old block before the copy. If
// memory runs out, the throw comes before anything is changed.
size_t CPdfContentBuffer::Append(const void* bytes, size_t count)
{
    if (count == 0)
        return 0;
    if (m_length + count > m_capacity) {
        const size_t needed = m_length + count;
        // Half as much again keeps repeated appends from copying each time: 100 bytes needed give
        // 100 + 50 + 32 = 182.
        const size_t capacity = needed + needed / 2 + 32;
        auto* grown = static_cast<uint8_t*>(std::calloc(capacity, 1));
        if (grown == nullptr)
            throw std::bad_alloc();
        std::memcpy(grown, m_data, m_length);
        std::free(m_data);
        m_data = grown;
        m_capacity = capacity;
    }
    std::memcpy(m_data + m_length, bytes, count);
    m_length += count;
    return count;
}

void CPdfContentBuffer::Reset()
{
    std::memset(m_data, 0, m_capacity);
    m_length = 0;
}

// Copies only if both pointers are given; a call without them tells the size that dest needs.
size_t CPdfContentBuffer::GetData(void* dest, size_t* outLength) const
{
    if (dest != nullptr && outLength != nullptr) {
        if (m_length > 0)
            std::memcpy(dest, m_data, m_length);
        *outLength = m_length;
    }
    return m_length;
}

int32_t CPdfContentBuffer::AppendOperator(const CHULObjectHandle& op, const CHULObjectHandle* operands,
                                          int32_t count)
{
    // Checked before any output, so a refusal leaves the buffer as it was.
    if (op.GetType() != PDFOBJ_OPERATOR || op.GetOperator()[0] == '\0' || (operands == nullptr && count > 0))
        return -1;
    std::string line;
    for (int32_t i = 0; i < count; ++i)
        PdfWriteValueText(operands[i], &line);
    line += op.GetOperator();
    line += '\r';
    Append(line.data(), line.size());
    return 0;
}

// Text goes out as a literal string unless the font is embedded, TrueType based and has an
// encoding other than "Ansi"; then byte pairs become hex strings, high byte first. The bytes 4E 2D
// 00 41 give <4e2d><0041>. Empty text gives () in the first form and nothing in the second.
void EncodePdfShowText(const CPdfCurrentFont& font, const std::string& text, std::string* out)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const size_t length = text.size();
    if (font.embedded == 0 || font.trueTypeBased == 0 || font.encoding == "Ansi") {
        AppendLiteral(bytes, length, out);
        return;
    }
    size_t i = 0;
    for (; i + 1 < length; i += 2)
        AppendHexCode(static_cast<uint32_t>(bytes[i]) << 8 | bytes[i + 1], 4, out);
    if (i < length)
        AppendHexBytes(bytes + i, 1, out);
}

// pos must be below length. A byte above 0x80 starts a code of two bytes, or of four if the second
// is an ASCII digit: D6 D0 gives 0xD6D0, and 81 30 89 38 gives 0x81308938. With too few bytes left
// it falls back to two or one, so nothing is read past the end.
void PdfSplitGbCode(const uint8_t* bytes, size_t pos, size_t length, uint32_t* outCode, int32_t* outWidth)
{
    const uint8_t b0 = bytes[pos];
    if (b0 > 0x80 && pos + 1 < length) {
        const uint8_t b1 = bytes[pos + 1];
        if (b1 >= '0' && b1 <= '9' && pos + 3 < length) {
            *outCode = static_cast<uint32_t>(b0) << 24 | static_cast<uint32_t>(b1) << 16 |
                       static_cast<uint32_t>(bytes[pos + 2]) << 8 | bytes[pos + 3];
            *outWidth = 4;
            return;
        }
        *outCode = static_cast<uint32_t>(b0) << 8 | b1;
        *outWidth = 2;
        return;
    }
    *outCode = b0;
    *outWidth = 1;
}

// Returns 1 only if no code failed to map, so also for empty text. A code without a mapping is
// written as its own bytes in hex and the loop goes on, so no text is dropped.
int32_t EncodeMappedText(const PdfCharCodeMapper& mapper, const std::string& baseName, const std::string& tag,
                         const std::string& text, const std::string& encoding, std::string* out)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const size_t length = text.size();
    const bool simple = encoding == "Ansi";
    int32_t result = 1;
    for (size_t pos = 0; pos < length;) {
        uint32_t code = bytes[pos];
        int32_t width = 1;
        if (!simple)
            PdfSplitGbCode(bytes, pos, length, &code, &width);
        uint32_t mapped = 0;
        if (mapper && mapper(tag, baseName, code, &mapped)) {
            // Codes above 0xFFFF need eight digits: 0x20000 gives <00020000>.
            AppendHexCode(mapped, mapped < 0x10000 ? 4 : 8, out);
        } else {
            AppendHexBytes(bytes + pos, static_cast<size_t>(width), out);
            result = 0;
        }
        pos += static_cast<size_t>(width);
    }
    return result;
}

int32_t WriteMappedTj(const PdfCharCodeMapper& mapper, const std::string& baseName, const std::string& tag,
                      const std::string& text, const std::string& encoding, std::string* out)
{
    // Only these encodings are split into codes here; other text goes out unmapped as one literal
    // string, with the answer 0.
    if (IsGbEncoding(encoding) || encoding == "Ansi") {
        *out += '[';
        const int32_t result = EncodeMappedText(mapper, baseName, tag, text, encoding, out);
        *out += "]TJ\r";
        return result;
    }
    *out += '[';
    AppendLiteral(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out);
    *out += "]TJ\r";
    return 0;
}

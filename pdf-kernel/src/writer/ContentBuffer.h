#pragma once
// Content-stream text: values and operator lines in PDF syntax, show-text
// strings encoded for the current font, and the growable buffer a rewritten
// page content is assembled in. Lines end with a carriage return.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "hul/PdfValue.h"

// Appends the content-stream text of one value (every kind; names escaped,
// reals exact, strings escaped), followed by a space.
void PdfWriteValueText(const CHULObjectHandle& value, std::string* out);
// One dictionary entry: "/" + key + " " + the value's text; always true.
bool PdfWriteDictEntryText(PdfNameAtom key, const CHULObjectHandle& value, std::string* accumulator);

class CPdfContentBuffer {
public:
    static constexpr size_t kInitialCapacity = 40960;

    CPdfContentBuffer();
    ~CPdfContentBuffer();
    CPdfContentBuffer(const CPdfContentBuffer&) = delete;
    CPdfContentBuffer& operator=(const CPdfContentBuffer&) = delete;

    size_t Append(const void* bytes, size_t count);
    void Reset();
    // Copies the bytes into dest (when dest and outLength are given); answers
    // the length.
    size_t GetData(void* dest, size_t* outLength) const;
    // The operands' text, the operator's name and "\r"; -1 (nothing written)
    // for an empty operator or missing operands.
    int32_t AppendOperator(const CHULObjectHandle& op, const CHULObjectHandle* operands, int32_t count);

    size_t GetCapacity() const { return m_capacity; }
    size_t GetLength() const { return m_length; }
    const uint8_t* Data() const { return m_data; }

private:
    uint8_t* m_data;
    size_t m_capacity;
    size_t m_length = 0;
};

// The font that is current while a content is rewritten.
struct CPdfCurrentFont {
    int32_t vertical = 0;
    int32_t trueTypeBased = 0;
    int32_t embedded = 0;
    std::string encoding;
};

// One show-text string for the current font: a literal string for simple,
// not embedded or not TrueType-based fonts, else two-byte hex codes (a
// lone last byte as a one-byte hex string).
void EncodePdfShowText(const CPdfCurrentFont& font, const std::string& text, std::string* out);

// Reads one character code of a GB18030-style string at pos.
void PdfSplitGbCode(const uint8_t* bytes, size_t pos, size_t length, uint32_t* outCode, int32_t* outWidth);

// Maps a code of the source font (resource tag, base name) to the code of
// its substitute; false when no substitute is registered.
using PdfCharCodeMapper =
    std::function<bool(const std::string& tag, const std::string& baseName, uint32_t code, uint32_t* mapped)>;

// Hex strings of the mapped codes, one per character; the original bytes
// where the mapper gives no answer. Simple fonts ("Ansi") have one byte per
// code. Answers 1 when every code was mapped, else 0.
int32_t EncodeMappedText(const PdfCharCodeMapper& mapper, const std::string& baseName, const std::string& tag,
                         const std::string& text, const std::string& encoding, std::string* out);
// A whole TJ line for one Tj string through the mapper (GB and "Ansi"
// encodings), or the string unmapped.
int32_t WriteMappedTj(const PdfCharCodeMapper& mapper, const std::string& baseName, const std::string& tag,
                      const std::string& text, const std::string& encoding, std::string* out);

// Run mode 7: the content goes to a re-emitter. Tf, Tj and TJ are written
// anew for the re-emitter's fonts; everything else, and whatever these
// handlers cannot rewrite, is passed through as it was read (inline images
// with their dictionary and raw data).
#include <cstring>
#include <string>
#include <vector>

#include "content/ContentContext.h"
#include "content/ContentReEmitter.h"
#include "content/ContentStream.h"
#include "content/GraphicsState.h"
#include "hul/PdfFont.h"
#include "hul/PdfLexer.h"
#include "hul/PdfParser.h"
#include "writer/ContentBuffer.h"

namespace {

bool IsVerticalGbEncoding(const std::string& encoding)
{
    return encoding == "GBK-EUC-V" || encoding == "GBpc-EUC-V";
}

bool IsTrueTypeBased(const CPDFFont* font)
{
    return font->GetType() == PDFFONT_TRUETYPE || font->GetType() == PDFFONT_CIDTRUETYPE;
}

// Strings keep the plain encoding unless the font is TrueType-based and its
// program is not kept as a reference.
bool UsesPlainEncoding(const CPDFFont* font)
{
    return font->IsFontFileReference() || !IsTrueTypeBased(font);
}

bool IsPdfWhite(int c)
{
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

bool EndsInlineData(int c)
{
    return c < 0 || IsPdfWhite(c) || (c < 128 && std::strchr("()<>[]{}/%", c) != nullptr);
}

// The data length of an unfiltered inline image whose size and colour space
// are plain; 0 when it cannot be told (the data then ends at white space, EI
// and a delimiter).
int64_t InlineDataLength(const std::vector<CHULObjectHandle>& values)
{
    int64_t width = 0, height = 0, bits = 0, components = 0;
    bool mask = false;
    for (size_t i = 0; i + 1 < values.size(); i += 2) {
        if (values[i].GetType() != PDFOBJ_NAME)
            return 0;
        const std::string key = values[i].GetName();
        const CHULObjectHandle& value = values[i + 1];
        if (key == "W" || key == "Width") {
            width = value.GetType() == PDFOBJ_INTEGER ? value.GetInteger() : 0;
        } else if (key == "H" || key == "Height") {
            height = value.GetType() == PDFOBJ_INTEGER ? value.GetInteger() : 0;
        } else if (key == "BPC" || key == "BitsPerComponent") {
            bits = value.GetType() == PDFOBJ_INTEGER ? value.GetInteger() : 0;
        } else if (key == "IM" || key == "ImageMask") {
            mask = value.GetType() == PDFOBJ_BOOLEAN && value.GetBool();
        } else if (key == "F" || key == "Filter") {
            if (!(value.GetType() == PDFOBJ_ARRAY && value.ArrayGetCount() == 0))
                return 0;
        } else if (key == "CS" || key == "ColorSpace") {
            const std::string space = value.GetType() == PDFOBJ_NAME ? value.GetName() : "";
            if (space == "G" || space == "DeviceGray" || space == "I" || space == "Indexed")
                components = 1;
            else if (space == "RGB" || space == "DeviceRGB")
                components = 3;
            else if (space == "CMYK" || space == "DeviceCMYK")
                components = 4;
            else
                return 0;
        }
    }
    if (mask) {
        components = 1;
        bits = 1;
    }
    constexpr int64_t kMaxSide = 1 << 20;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || components == 0 ||
        (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16))
        return 0;
    return (width * components * bits + 7) / 8 * height;
}

}  // namespace

void CSLContentStream::ReEmitAsRead(const char* name, const CHULObjectHandle* operands, int32_t count)
{
    CHULObjectHandle op;
    op.InitOperator(name);
    m_pReEmitter->PassThrough(op, operands, count);
}

void CSLContentStream::ReEmitString(CPDFFont* font, const std::string& bytes, bool element, std::string* out)
{
    if (UsesPlainEncoding(font))
        m_pReEmitter->EncodeShowText(bytes, out);
    else if (element)
        m_pReEmitter->EncodeElement(font->GetBaseName(), font->GetTag(), bytes, font->GetEncodingName(), out);
    else
        m_pReEmitter->EncodeShowTextOperator(font->GetBaseName(), font->GetTag(), bytes, font->GetEncodingName(),
                                             out);
}

void CSLContentStream::OP_ReEmitFont(CHULObjectHandle* operands, int32_t count)
{
    if (m_pReEmitter == nullptr)
        return;
    CPDFFont* font = m_pFontResource != nullptr ? m_pFontResource->GetFontByName(operands[0].GetName(), 0) : nullptr;
    if (m_pState != nullptr) {
        m_pState->SetFont(font);
        m_pState->SetFontSize(operands[1].GetNumber());
    }
    if (font == nullptr) {
        // A font this run cannot read keeps its operator as it was.
        ReEmitAsRead("Tf", operands, count);
        return;
    }
    CPdfCurrentFont record;
    record.encoding = font->GetEncodingName();
    record.vertical = IsVerticalGbEncoding(record.encoding) ? 1 : 0;
    record.trueTypeBased = IsTrueTypeBased(font) ? 1 : 0;
    record.embedded = font->IsFontFileReference() ? 1 : 0;
    m_pReEmitter->SetCurrentFont(record);
    std::string line;
    if (UsesPlainEncoding(font)) {
        PdfWriteValueText(operands[0], &line);
    } else {
        std::string mapped;
        const std::string& name = font->GetFontName().empty() ? font->GetBaseName() : font->GetFontName();
        m_pReEmitter->MapFont(name, font->GetTag(), font->GetEncodingName(), &mapped);
        CHULObjectHandle value;
        value.InitName(mapped.c_str());
        PdfWriteValueText(value, &line);
    }
    PdfWriteValueText(operands[1], &line);
    line += "Tf\r";
    m_pReEmitter->Write(line.data(), line.size());
    font->Release();
}

void CSLContentStream::OP_ReEmitShowText(CHULObjectHandle* operands, int32_t count)
{
    if (m_pReEmitter == nullptr)
        return;
    CPDFFont* font = m_pState != nullptr ? m_pState->GetFont() : nullptr;
    if (font == nullptr) {
        ReEmitAsRead("Tj", operands, count);
        return;
    }
    const std::string bytes = operands[0].GetStringBytes();
    if (bytes.empty())
        return;
    std::string line;
    if (UsesPlainEncoding(font)) {
        line = "[";
        ReEmitString(font, bytes, true, &line);
        line += "]TJ\r";
    } else {
        ReEmitString(font, bytes, false, &line);
    }
    m_pReEmitter->Write(line.data(), line.size());
}

void CSLContentStream::OP_ReEmitShowArray(CHULObjectHandle* operands, int32_t count)
{
    if (m_pReEmitter == nullptr)
        return;
    CPDFFont* font = m_pState != nullptr ? m_pState->GetFont() : nullptr;
    if (font == nullptr) {
        ReEmitAsRead("TJ", operands, count);
        return;
    }
    const CHULObjectHandle& array = operands[0];
    const int32_t n = array.ArrayGetCount();
    if (n == 1 && array.ArrayGetAt(0).GetType() == PDFOBJ_STRING) {
        CHULObjectHandle only[1] = {array.ArrayGetAt(0)};
        OP_ReEmitShowText(only, 1);
        return;
    }
    if (n == 0)
        return;
    // Adjustments are written exactly: a lone number still moves the text.
    std::string line = "[";
    for (int32_t i = 0; i < n; ++i) {
        const CHULObjectHandle element = array.ArrayGetAt(i);
        const int32_t type = element.GetType();
        if (type == PDFOBJ_INTEGER || type == PDFOBJ_REAL) {
            PdfWriteValueText(element, &line);
        } else if (type == PDFOBJ_STRING) {
            const std::string bytes = element.GetStringBytes();
            if (!bytes.empty())
                ReEmitString(font, bytes, true, &line);
        }
    }
    line += "]TJ\r";
    m_pReEmitter->Write(line.data(), line.size());
}

void CSLContentStream::OP_ReEmitInlineImage(CHULObjectHandle*, int32_t)
{
    if (m_pReEmitter == nullptr || m_pParser == nullptr)
        return;
    // The dictionary up to ID, value by value.
    std::string text;
    std::vector<CHULObjectHandle> values;
    for (;;) {
        CHULObjectHandle value;
        m_pParser->GetObject(&value, nullptr, false, 0, 0);
        const int32_t type = value.GetType();
        if (value.IsNone() || type == PDFOBJ_ENDOFINPUT) {
            m_pReEmitter->Write(text.data(), text.size());
            return;
        }
        if (type == PDFOBJ_OPERATOR) {
            text += value.GetOperator();
            if (value.IsOperator("ID"))
                break;
            // No image data follows: what was read goes out as it came.
            text += '\r';
            m_pReEmitter->Write(text.data(), text.size());
            return;
        }
        PdfWriteValueText(value, &text);
        values.push_back(value);
    }
    // The parser stands on the first data byte: the data (of its known
    // length, when it has one) up to white space, EI and a delimiter (or the
    // end) is copied as it is.
    text += ' ';
    CPDFLexer* lexer = m_pParser->GetLexer();
    const size_t start = text.size();
    const int64_t known = InlineDataLength(values);
    for (int64_t left = known; left > 0; --left) {
        const int c = lexer->GetChar();
        if (c < 0)
            break;
        text += static_cast<char>(c);
    }
    // Where the white space before EI may stand: after the known data, or
    // (data of no length) the space after ID.
    const size_t firstWhite = known > 0 ? text.size() : start - 1;
    for (;;) {
        const int c = lexer->GetChar();
        if (c < 0)
            break;
        text += static_cast<char>(c);
        const size_t size = text.size();
        if (size >= firstWhite + 3 && text[size - 1] == 'I' && text[size - 2] == 'E' &&
            IsPdfWhite(static_cast<unsigned char>(text[size - 3])) && EndsInlineData(lexer->PeekChar()))
            break;
    }
    text += '\r';
    m_pReEmitter->Write(text.data(), text.size());
}

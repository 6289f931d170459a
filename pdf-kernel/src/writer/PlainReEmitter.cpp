// The re-emitter without substitute fonts.
#include "writer/PlainReEmitter.h"

// A stray delimiter or keyword the parser reads as a marker.
const char* PdfMarkerText(int32_t code)
{
    switch (code) {
    case PDFMARK_DICT_BEGIN: return "<<";
    case PDFMARK_DICT_END: return ">>";
    case PDFMARK_ARRAY_BEGIN: return "[";
    case PDFMARK_ARRAY_END: return "]";
    case PDFMARK_STREAM: return "stream";
    case PDFMARK_ENDSTREAM: return "endstream";
    case PDFMARK_TRAILER: return "trailer";
    case PDFMARK_STARTXREF: return "startxref";
    case PDFMARK_XREF: return "xref";
    case PDFMARK_OBJ: return "obj";
    case PDFMARK_ENDOBJ: return "endobj";
    default: return nullptr;
    }
}

void CPdfPlainReEmitter::Write(const void* bytes, size_t length)
{
    m_buffer.Append(bytes, length);
}

void CPdfPlainReEmitter::PassThrough(const CHULObjectHandle& op, const CHULObjectHandle* operands, int32_t count)
{
    // Markers are not operators, so their line is built here: operands first, then the keyword and
    // a carriage return that keeps it apart from what follows.
    if (op.GetType() == PDFOBJ_MARKER) {
        const char* text = PdfMarkerText(op.GetMarker());
        // A marker code without a text is dropped together with its operands.
        if (text == nullptr)
            return;
        std::string line;
        for (int32_t i = 0; i < count; ++i)
            PdfWriteValueText(operands[i], &line);
        line += text;
        line += '\r';
        m_buffer.Append(line.data(), line.size());
        return;
    }
    m_buffer.AppendOperator(op, operands, count);
}

// Encodes with the font last given to SetCurrentFont, so the font has to be set before the string
// that uses it.
void CPdfPlainReEmitter::EncodeShowText(const std::string& bytes, std::string* out)
{
    EncodePdfShowText(m_font, bytes, out);
}

void CPdfPlainReEmitter::EncodeElement(const std::string& fontName, const std::string& resourceName,
                                       const std::string& bytes, const std::string& encoding, std::string* out)
{
    // No substitute font: every code keeps its bytes.
    EncodeMappedText(nullptr, fontName, resourceName, bytes, encoding, out);
}

void CPdfPlainReEmitter::EncodeShowTextOperator(const std::string& fontName, const std::string& resourceName,
                                                const std::string& bytes, const std::string& encoding,
                                                std::string* out)
{
    // Null again stands for no substitute font, as in EncodeElement, so both ways of showing text
    // treat the codes alike.
    WriteMappedTj(nullptr, fontName, resourceName, bytes, encoding, out);
}

// The resource name comes back unchanged, so font operators still match the page's existing font
// resources; the font name and encoding play no part.
void CPdfPlainReEmitter::MapFont(const std::string&, const std::string& resourceName, const std::string&,
                                 std::string* outResourceName)
{
    *outResourceName = resourceName;
}

std::string CPdfPlainReEmitter::Text() const
{
    // The explicit length keeps zero bytes inside strings, which would otherwise end the text
    // early. The result is a copy, and the buffer keeps its content.
    return std::string(reinterpret_cast<const char*>(m_buffer.Data()), m_buffer.GetLength());
}

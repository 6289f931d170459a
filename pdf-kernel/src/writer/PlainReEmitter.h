#pragma once
// A content re-emitter without substitute fonts: fonts keep their resource
// names and strings their bytes; the new content collects in a content buffer.
#include "content/ContentReEmitter.h"
#include "writer/ContentBuffer.h"

// The text of a stray delimiter or keyword the parser reads as a marker
// ("<<", "]", "endobj", ...); null for other codes.
const char* PdfMarkerText(int32_t code);

class CPdfPlainReEmitter : public CSLContentReEmitter {
public:
    void Write(const void* bytes, size_t length) override;
    void PassThrough(const CHULObjectHandle& op, const CHULObjectHandle* operands, int32_t count) override;
    void SetCurrentFont(const CPdfCurrentFont& font) override { m_font = font; }
    void EncodeShowText(const std::string& bytes, std::string* out) override;
    void EncodeElement(const std::string& fontName, const std::string& resourceName, const std::string& bytes,
                       const std::string& encoding, std::string* out) override;
    void EncodeShowTextOperator(const std::string& fontName, const std::string& resourceName,
                                const std::string& bytes, const std::string& encoding, std::string* out) override;
    void MapFont(const std::string& fontName, const std::string& resourceName, const std::string& encoding,
                 std::string* outResourceName) override;

    CPdfContentBuffer& Buffer() { return m_buffer; }
    std::string Text() const;

private:
    CPdfContentBuffer m_buffer;
    CPdfCurrentFont m_font;
};

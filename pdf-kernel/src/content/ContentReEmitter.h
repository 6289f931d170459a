#pragma once
// CSLContentReEmitter: where a page's content goes while it is rewritten
// (run mode 7). The interpreter hands it every operator it does not rewrite
// and the new text of Tf, Tj and TJ; lines end with "\r".
#include <cstdint>
#include <string>

#include "hul/PdfValue.h"

struct CPdfCurrentFont;

class CSLContentReEmitter {
public:
    virtual ~CSLContentReEmitter() = default;

    // Appends bytes to the new content.
    virtual void Write(const void* bytes, size_t length) = 0;
    // Each operand in PDF syntax, the operator's name and "\r"; nothing for
    // an empty operator.
    virtual void PassThrough(const CHULObjectHandle& op, const CHULObjectHandle* operands, int32_t count) = 0;
    // The font Tf made current.
    virtual void SetCurrentFont(const CPdfCurrentFont& font) = 0;
    // One show-text string, plain encoding (a string object or hex strings).
    virtual void EncodeShowText(const std::string& bytes, std::string* out) = 0;
    // One TJ element for a font that needs the writer's own encoding.
    virtual void EncodeElement(const std::string& fontName, const std::string& resourceName,
                               const std::string& bytes, const std::string& encoding, std::string* out) = 0;
    // A whole show-text operator for such a font.
    virtual void EncodeShowTextOperator(const std::string& fontName, const std::string& resourceName,
                                        const std::string& bytes, const std::string& encoding,
                                        std::string* out) = 0;
    // The resource name a font is written under.
    virtual void MapFont(const std::string& fontName, const std::string& resourceName, const std::string& encoding,
                         std::string* outResourceName) = 0;
};

#pragma once
// IQOBText: a text resource (kind 12): runs of characters (text codes) in
// one font and size, each placed at a position, with optional glyph data
// and kerning. Written as a "Text" element of the group "Texts"; a text that
// never got a code is not written at all.
//
// A text can hand its codes to the document's swap store while the book is
// built (IQOBResource::SwapOut); it takes them back when it is written.
// While swapped out its setters do nothing and AddTextCode returns 1.
//
// Made and owned by the document's object factory. Setters store what they
// get; a save checks the values.
#include <cstdint>

#include "qob/objects/GraphicUnit.h"

// Records handed to AddTextCode. The text copies them with all their arrays
// into one block; the caller's records and arrays stay the caller's. An
// array with a count not above 0 or a null pointer counts as absent.
struct KerningRecord {
    int32_t position;  // index of a character (UTF-16 unit) of the run
    int32_t value;
};

struct AdvancedPositionRecord {
    int32_t index;
    double values[3];
};

struct CGTransformRecord {
    int32_t codePosition;  // "CodePosition"
    int32_t codeCount;     // "CodeCount", written when above 1
    int32_t glyphCount;    // "GlyphCount", written when above 1; count of glyphs
    const uint32_t* glyphs;
    int32_t advancedPositionCount;
    const AdvancedPositionRecord* advancedPositions;
};

struct TextCodeRecord {
    const char16_t* text;  // zero-terminated, not empty
    double x;
    double y;
    bool underline;
    bool deleteLine;
    double charDistance;
    double charSpace;
    double wordSpace;
    int32_t transformCount;
    const CGTransformRecord* transforms;
    int32_t kerningCount;
    const KerningRecord* kernings;  // version 1.2 only
};

class IQOBText : public IQOBGraphicUnit
{
public:
    // Keeps the font's ID and its Unicode-text flag; null clears both.
    virtual void SetFont(IQOBFont* font) = 0;
    virtual void SetFill(bool fill) = 0;
    virtual void SetStroke(bool stroke) = 0;
    virtual void SetFontSize(double size) = 0;
    virtual void SetHScale(double scale) = 0;
    virtual void SetReadDirection(int32_t direction) = 0;
    virtual void SetCharDirection(int32_t direction) = 0;
    // Copies the code. 0; 4216 for a null or empty text; 8 when memory runs
    // out or the record's arrays are too large; 1 while swapped out.
    virtual int32_t AddTextCode(const TextCodeRecord& code) = 0;
    // Group "Texts", element "Text".
    virtual void GetElementNames(CWideString& group, CWideString& element) = 0;
    virtual void SetDocumentKey(QOBDocumentKey key) = 0;
    virtual void SetID(int32_t id) = 0;
    virtual QOBDocumentKey GetDocumentKey() = 0;
    virtual int32_t GetReferenceCount() = 0;
};

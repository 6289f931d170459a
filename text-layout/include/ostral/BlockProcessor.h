#pragma once
// Interfaces of the block processors and their layout enumerators. A processor
// and its enumerator are used by one thread at a time; the enumerator and its
// records belong to the processor and live until it is destroyed.
#include "ostral/FontEngine.h"
#include "ostral/LayoutRecords.h"

namespace ostral {

class ILayoutEnumerator {
public:
    // Positions before the first glyph.
    virtual void Reset() = 0;
    // Removes every glyph and line record.
    virtual void Clear() = 0;
    virtual BlockTransform* GetBlockSummary(BlockTransform* out) = 0;
    // Characters laid out so far (added hyphens do not count).
    virtual int Count() = 0;
    virtual bool NextGlyph() = 0;
protected:
    ~ILayoutEnumerator() = default;
};

class ISimpleBlockLayoutEnumerator : public ILayoutEnumerator {
public:
    virtual void GetGlyph(SimpleLayoutGlyph* out) = 0;
    virtual bool NextLine() = 0;
    // The line that holds the current character; untouched without lines.
    virtual void GetLine(LayoutLine* out) = 0;
    virtual ~ISimpleBlockLayoutEnumerator() = default;
};

// Common base of the block processors. Setters answer true when the value was taken.
class IOstralPart {
public:
    // Keeps the size of the rectangle {x0, y0, x1, y1}: the block is
    // (0, 0, |x1 - x0|, |y1 - y0|).
    virtual bool SetBlockRect(const double rect[4]) = 0;
    virtual ILayoutEnumerator* GetLayoutEnumerator() = 0;
    virtual bool SetLineFeedMode(int mode) = 0;
    // 0 none, 1 by each paragraph's guessed language, 2 English, 3 German,
    // 4 German in traditional spelling.
    virtual bool SetHyphenation(int mode) = 0;
    virtual bool SetPunctuationStyle(int style) = 0;
    // 0 horizontal, 1 vertical.
    virtual bool SetWritingMode(int mode) = 0;
    // Bits 0-3: CJK/Latin spacing, hanging punctuation, punctuation squeezing,
    // squeezing of an opening bracket that starts a line.
    virtual bool SetFlags(int bits) = 0;
    virtual bool SetBlankMode(int mode) = 0;
    virtual ~IOstralPart() = default;
};

// Lays one UTF-16 string out with two fonts: `which` 1 is the font of wide
// (East Asian) characters, 0 the font of all others. Layout calls append to the
// enumerator; callers Clear it between blocks. Results are LayoutResult codes.
class ISimpleBlockProcessor : public IOstralPart {
public:
    // Null before the first layout call.
    ISimpleBlockLayoutEnumerator* GetLayoutEnumerator() override = 0;
    virtual bool SetFont(int which, const char16_t* faceName, double size) = 0;
    // A negative size keeps the size last given.
    virtual bool SetFontFile(int which, const char16_t* path, double size) = 0;
    virtual bool SetFontSize(double size) = 0;
    virtual bool SetTabWidth(double ems) = 0;
    virtual bool SetFirstLineIndent(double ems) = 0;
    // 0 start, 1 end, 2 centre, 3 justify.
    virtual bool SetAlignment(int alignment) = 0;
    virtual bool SetLineSpacing(double factor) = 0;
    virtual bool SetParagraphSpacing(double lines) = 0;
    virtual bool SetHyphenationThreshold(double ratio) = 0;
    // measureOnly != 0 writes placeholder glyphs and no line records.
    virtual int LayoutString(const char16_t* text, int measureOnly) = 0;
    virtual int LayoutStringEx(const char16_t* text, const bool* indentFirst, int measureOnly) = 0;
};

} // namespace ostral

#pragma once
// The content items of the complex, stream and HTML block processors. These
// records hold pointers and never leave the process: they keep their field
// order in the native layout. Text is UTF-16; lengths are in the block's unit.
#include <cstdint>

namespace ostral {

// Content kinds; every other value is a box (only kBox raises a line's
// extent while the line is filled).
enum ContentKind : int {
    kContentText = 0,
    kContentLineBreak = 1,
    kContentBox = 4,
    kContentRubyGroup = 6,
    kContentHorizontalInVertical = 7,
    kContentCombinedLines = 8,
};

// One run of a ruby group, horizontal-in-vertical run or combined-lines group.
// kind 0 is text (zero-terminated, copied on intake); any other kind is a box
// that counts as one character.
struct LayoutRun {
    int32_t kind = 0;
    const char16_t* text = nullptr;
    int32_t fontSource = 0;          // 0 face name, 1 file path, 2 font data in memory
    const void* fontName = nullptr;  // UTF-16 name or path (copied), or the data (kept)
    double fontSize = 0.0;
    int32_t fontParam1 = 1;
    int32_t fontParam2 = 1;
    uint8_t subscript = 0;
    uint8_t superscript = 0;
    double scriptFontSize = 0.0;
    double boxRect[4] = {};          // left, top, right, bottom
    double boxMargins[4] = {};       // before, after, over, under
    int32_t baselineFree = 0;
    int32_t baselineRatio = 1000;    // per mille of the height above the baseline
    uint8_t rotateWithLine = 0;      // a box of kind 4 turns with vertical text
};

// runGroup of a ruby group (kind 6).
struct RubyRunLists {
    LayoutRun* firstRuns = nullptr;
    int32_t firstCount = 0;
    LayoutRun* secondRuns = nullptr;
    int32_t secondCount = 0;
    int32_t firstSetting = 0;
    int32_t secondSetting = 0;       // nonzero: the second list is set first
};

// runGroup of a horizontal-in-vertical run (kind 7) or combined lines (kind 8).
struct InlineRunList {
    LayoutRun* runs = nullptr;
    int32_t count = 0;
    union {
        uint8_t fitLine;             // kind 7
        int32_t lineCount;           // kind 8
    };
    int32_t firstGlyph = 0;          // kind 8: first glyph still to set
    InlineRunList() : lineCount(0) {}
};

// The item that the stream and HTML processors pull from their caller.
struct BlockContentItem {
    int32_t itemNumber = 0;
    int32_t kind = 0;
    int32_t boxAlignment = 0;        // not read by the complex layout
    const char16_t* text = nullptr;
    int32_t textLength = 0;          // <= 0 or past the text: up to the terminator
    int32_t fontSource = 0;
    const void* fontName = nullptr;
    double fontSize = 0.0;
    int32_t fontParam1 = 0;
    int32_t fontParam2 = 0;
    uint8_t subscript = 0;
    uint8_t superscript = 0;
    double scriptFontSize = 0.0;
    double styleData1 = 0.0;         // the caller's; not read by the layout
    double tabWidth = 0.0;           // in units of fontSize; negative: the font's TAB
    int32_t styleData2 = 0;          // the caller's; not read by the layout
    double lineHeight = 1.0;
    double spaceBefore = 0.0;
    double letterSpacing = 0.0;
    double wordSpacing = 0.0;
    int32_t alignment = 0;           // 0 start, 1 end, 2 centre, 3 justify
    double firstLineIndent = 0.0;    // in units of fontSize
    int32_t lineSpacingMode = 0;     // 1 exact pitch, else proportional
    double lineSpacing = 0.0;
    double paragraphSpacing = 0.0;
    double boxRect[4] = {};
    int32_t boxPlacement = 0;        // not read by the complex layout
    double boxMargins[4] = {};
    int32_t baselineFree = 0;
    int32_t baselineRatio = 0;
    uint8_t rotateWithLine = 0;
    void* runGroup = nullptr;        // kinds 6, 7, 8: RubyRunLists or InlineRunList
};

// The item of LayoutItems, and the complex processor's prepared copy of every
// item whichever road it came by.
struct ComplexLayoutItem {
    int32_t kind = 0;
    int32_t alignment = 0;
    int32_t lineSpacingMode = 0;
    double lineSpacing = 1.0;
    double paragraphSpacing = 0.0;
    double firstLineIndent = 0.0;
    const char16_t* text = nullptr;  // zero-terminated
    int32_t fontSource = 0;
    const void* fontName = nullptr;
    double fontSize = 0.0;
    int32_t fontParam1 = 1;
    int32_t fontParam2 = 1;
    uint8_t subscript = 0;
    uint8_t superscript = 0;
    double scriptFontSize = 0.0;
    double tabWidth = 0.0;
    double letterSpacing = 0.0;
    double wordSpacing = 0.0;
    double boxRect[4] = {};
    double boxMargins[4] = {};
    int32_t baselineFree = 0;
    int32_t baselineRatio = 1000;
    uint8_t rotateWithLine = 1;
    LayoutRun* firstRuns = nullptr;  // ruby group
    int32_t firstRunCount = 0;
    LayoutRun* secondRuns = nullptr;
    int32_t secondRunCount = 0;
    int32_t firstGroupSetting = 0;
    int32_t secondGroupSetting = 0;
    LayoutRun* runs = nullptr;       // kinds 7 and 8
    int32_t runCount = 0;
    uint8_t fitLine = 1;             // kind 7
    int32_t lineCount = 2;           // kind 8
    int32_t firstGlyph = 0;          // kind 8: first glyph still to set
    int32_t totalCharacters = 0;     // of the item's runs, worked out on intake
};

// The argument of LayoutItems: a null pointer or a count <= 0 is empty content.
struct ComplexItemArray {
    ComplexLayoutItem* items = nullptr;
    int32_t count = 0;
};

} // namespace ostral

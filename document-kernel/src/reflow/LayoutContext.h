#pragma once
// CQuirLayoutContext: the state of one reflowed story's layout run: the text
// style in force, the device resolution and zoom, the story's items with the
// place the item source has reached, and the room of the layout block.
#include <cstdint>

#include "base/WideString.h"
#include "reflow/ReflowItems.h"

class CQuirFileContext;
class CQuirPageContext;
struct CQuirStyleTable;

// The text style of reflowed text: italic and bold 2 when requested, 1 not.
struct QuirReflowTextStyle {
    int32_t fontId = 0;
    CWideString faceName;
    double size = 10.0;
    int32_t italic = 1;
    int32_t bold = 1;
    uint8_t flags[2] = {0, 0};
    double secondSize = 0.0;
};

class CQuirLayoutContext {
public:
    // The current style starts as the process-wide default style.
    explicit CQuirLayoutContext(CQuirFileContext* context);

    CQuirFileContext* FileContext = nullptr;
    QuirReflowTextStyle CurrentStyle;
    int32_t Resolution = 96;  // dots per inch
    double Zoom = 1.0;
    CQuirReflowItemList* Items = nullptr;  // not owned
    int32_t NextItem = 0;
    int32_t SkipCharacters = 0;
    int32_t Position = 0;
    bool FirstOfParagraph = true;
    double AvailableWidth = 0.0;
    double AvailableHeight = 0.0;
    // Pages and resources that layout and drawing reach for fonts and
    // objects (not owned); null: objects are not drawn and text is set in
    // the faces its styles name.
    CQuirPageContext* Pages = nullptr;
    // The reflow options and text flags in force (not owned); null: all
    // flags set.
    const CQuirStyleTable* Styles = nullptr;
};

// The default style of every new layout context: font ID 0, size 10 and the
// default face of the GB2312 character set (134), set again as each context
// is made (a copy).
QuirReflowTextStyle DefaultReflowTextStyle();

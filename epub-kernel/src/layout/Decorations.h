#pragma once
// Borders and backgrounds collected per spine item and handed to the book when
// the item is done, and the text of list markers. Border segments are filed
// under a copy of their border side, so that equal sides share one key; maps
// [0] and [2] hold the normal flow, [1] and [3] floats, floated phrases,
// inline elements and text decorations.
#include "jov/IJOVPage.h"
#include "style/StyleValues.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct EKLayoutContext;
struct EKStyleRecord;

// A box's rectangle on one page, in page pixels, with the edges drawn under
// one key: left, top, right, bottom; lineThrough for text decorations.
struct BorderSegment {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    uint8_t left = 0, top = 0, right = 0, bottom = 0;
    uint8_t lineThrough = 0;
};

struct BackgroundRect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    EKColor color;
};

struct BorderKeyLess {
    bool operator()(const EKBorderSide& a, const EKBorderSide& b) const { return BorderSideLess(&a, &b); }
};

using BorderMap = std::map<EKBorderSide, std::map<int32_t, std::vector<BorderSegment>>, BorderKeyLess>;
using BackgroundMap = std::map<int32_t, std::vector<BackgroundRect>>;

struct DecorationMaps {
    BorderMap borders[2];          // normal flow, float layer
    BackgroundMap backgrounds[2];

    void Clear();
};

// A box to decorate: x0, x1, the pages it spans, its top on the first page and
// bottom on the last (page pixels). Pages between take the page's content area.
struct DecorationBox {
    double x0 = 0, x1 = 0;
    int32_t firstPage = 0, lastPage = 0;
    double top = 0, bottom = 0;
};

// The page's content area that inner pages of a box fill.
struct DecorationPage {
    double topMargin = 0;
    double contentHeight = 0;
};

// Files the borders and background of `style` for `box` on `layer` (0 normal
// flow, 1 float layer).
void EmitBoxDecorations(DecorationMaps* maps, const DecorationBox& box, const DecorationPage& page,
                        const EKStyleRecord* style, int32_t layer);

struct BorderLine {
    int32_t code = 0;  // 0 none, 1 solid, 2 dotted, 3 dashed, 4 double
    double width = 0;  // pixels
};
BorderLine BorderSideStyle(const EKLayoutContext& context, const EKBorderSide& side);

// The five-character marker of item `number` for a list-style type.
std::u16string MarkerText(int32_t number, int32_t listStyleType);

// The figures of one segment's drawn edges, walked clockwise from the side
// that cuts them into the fewest pieces, inset by `offset` pixels, appended
// in millimetres (`mm` per pixel). A figure of all four edges closes with x 1.
void AppendSegmentPath(std::vector<EKPathPoint>* points, const BorderSegment& segment, double offset, double mm);

// Bits of what an inline element draws: 1 background, 2 borders, 4 text decoration lines.
int32_t DecorationFlags(const EKStyleRecord* style);
// Files an inline span's decorations on the float layer: text decoration lines
// under a thin solid key of the font colour, then borders and background of the
// rectangle widened by negative paddings (resolved against `referenceWidth`).
void EmitInlineDecoration(DecorationMaps* maps, const EKLayoutContext& context, const EKStyleRecord* style,
                          int32_t bits, const double rect[4], int32_t page, double referenceWidth);

#pragma once
// IJOVPage: one laid-out page, an ordered list of page items, owned by its book.
// Read it as First(), then Next() and Current() until Next() returns false.
// Items and their payloads stay valid until the book is deleted.
#include "jov/JOVRecords.h"

#include <cstdint>

enum EKPageItemKind : int32_t { EK_ITEM_TEXT = 0, EK_ITEM_IMAGE = 1, EK_ITEM_PATH = 2 };

struct EKPageItem {
    int32_t kind;                    // EKPageItemKind
    void* payload;                   // owned: EKTextRun, EKImageBox or EKPathShape by kind
    EKLinkTarget* internalLink;      // borrowed from the book, or null
    const char16_t* externalLink;    // borrowed href, or null
    uint32_t structureId;            // __EKPIECE id, 0 for none
};

struct EKTextRun {
    int32_t id;
    uint32_t fontId;
    float fontSize;     // points
    uint32_t charset;   // 0, or 134 for text set with a Chinese font
    uint32_t colorKind; // 2 when color is set
    int32_t color[4];   // alpha, red, green, blue
    const char16_t* characters;  // borrowed; one unit per glyph
    double (*origins)[2];        // owned, new[]; (x, y) in millimetres per glyph
    int32_t glyphCount;
    int32_t capacity;            // pairs the origin array holds
};

struct EKImageBox {
    int32_t id;
    double x, y, width, height;  // millimetres, top-left corner
    uint32_t imageId;            // 0 when the image is not in the book's table
};

// Operators of EKPathPoint.
enum EKPathOperator : int32_t {
    EK_PATH_NONE = 0,       // second or third record of a multi-record operator
    EK_PATH_MOVE = 1,
    EK_PATH_LINE = 3,
    EK_PATH_QUADRATIC = 4,  // control point; next record the end point
    EK_PATH_CUBIC = 5,      // two control points, then the end point
    EK_PATH_CLOSE = 7,
    EK_PATH_RECT = 8,       // top-left; next record width and height
    EK_PATH_ELLIPSE = 9,    // centre; next (major radius, eccentricity); then (rotation, 0)
};

struct EKPathPoint {
    int32_t op;  // EKPathOperator
    double x, y; // millimetres
};

struct EKPathShape {
    int32_t id;               // 0 for border and background paths
    uint8_t stroke;
    int32_t strokeColor[5];   // kind (2 = set), alpha, red, green, blue
    uint8_t fill;
    int32_t fillColor[5];
    int32_t fillRule;
    EKPathPoint* points;      // owned, new[]
    int32_t pointCount;
    int32_t dashStyle;        // 2 dotted, 3 dashed, else solid
    double lineWidth;         // millimetres
};

// A structure record: the element a run of page items belongs to.
struct __EKPIECE {
    int32_t id;
    int32_t styleId;
    int32_t elementFlags;
    int32_t page;
    uint8_t newElement;
    int32_t* itemIds;   // owned, new[]
    int32_t itemIdCount;
    int32_t breakMark;
};

class IJOVPage {
public:
    virtual void First() = 0;
    virtual bool Next() = 0;
    virtual EKPageItem* Current() = 0;
    // The first item whose payload id is `id`; null when none.
    virtual EKPageItem* Find(int32_t id) = 0;
    virtual ~IJOVPage() = default;
};

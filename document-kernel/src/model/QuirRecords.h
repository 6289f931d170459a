#pragma once
// The plain records of the document model: no virtual operations, members
// named after the attributes and child elements that fill them, initial
// values as a new element gives them.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/FloatMatrix.h"
#include "base/GeoRect.h"
#include "base/GeoVector.h"
#include "base/TextFormat.h"
#include "base/ValueArray.h"
#include "base/WideString.h"
#include "storage/BracketList.h"
#include "storage/ValueText.h"

// Two texts: custom information items, list items, custom-object properties.
struct CQuirNameValue {
    CWideString First;
    CWideString Second;
};

// The counted array of 8-byte values with a leading double.
struct CQuirPointArray {
    double First = 0.0;
    std::unique_ptr<double[]> Values;
    int32_t Count = 0;

    CQuirPointArray() = default;
    CQuirPointArray(const CQuirPointArray& other) { *this = other; }
    CQuirPointArray& operator=(const CQuirPointArray& other);
};

// A colour value made for an element or attribute: RGB without components.
inline CQuirValueArray* NewColorValue()
{
    auto* color = new CQuirValueArray();
    color->SetRGB(0, 0, 0);
    return color;
}

inline CQuirValueArray PackedColor(int32_t a, int32_t r, int32_t g, int32_t b)
{
    CQuirValueArray color;
    color.SetARGB(a, r, g, b);
    return color;
}

// A colour element: an owned colour value and a palette index (-1 none).
struct CQuirColorRef {
    std::unique_ptr<CQuirValueArray> Value;
    int32_t Index = -1;
};

struct CQuirIdPair {
    int32_t PhysicalSeqNumber = 0;
    int32_t RevisionNumber = 0;
};

struct CQuirCustomObject {
    CWideString AppName;
    CWideString AppVersion;
    std::vector<std::unique_ptr<CQuirNameValue>> Property;
};

// Background of a control: colour reference, image and shading IDs.
struct CQuirBackground {
    CQuirColorRef Color;
    int32_t Shading = 0;
    int32_t Image = 0;
};

// One side of a control border.
struct CQuirBorderSide {
    double LineWidth = 0.0;
    CQuirValueArray Color = PackedColor(255, 0, 0, 0);
    int32_t Type = 1;
};

struct CQuirTextStyle {
    int32_t HAlign = 0;
    int32_t VAlign = 1;
    CWideString Font;
    float Size = 10.0f;
    CQuirValueArray Color = PackedColor(255, 0, 0, 0);
};

struct CQuirItems {
    double ItemHeight = 0.0;
    std::vector<std::unique_ptr<CQuirNameValue>> Item;
};

// The narrow text of a path's abbreviated data.
struct CQuirNarrowText {
    char* Text = nullptr;
    CQuirNarrowText() = default;
    CQuirNarrowText(const CQuirNarrowText&) = delete;
    CQuirNarrowText& operator=(const CQuirNarrowText&) = delete;
    ~CQuirNarrowText() { delete[] Text; }
};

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

// An opaque RGB colour (type 2, packed with alpha 255).
inline CQuirValueArray OpaqueColor(int32_t r, int32_t g, int32_t b)
{
    CQuirValueArray color;
    color.SetRGB(r, g, b);
    return color;
}

// A colour element: an owned colour value and a palette index (-1 none).
struct CQuirColorRef {
    std::unique_ptr<CQuirValueArray> Value;
    int32_t Index = -1;

    // The packed value as alpha, red, green and blue (from the high byte
    // down); opaque black without a value.
    void GetARGB(int32_t& alpha, int32_t& red, int32_t& green, int32_t& blue) const;
};

struct CQuirIdPair {
    int32_t PhysicalSeqNumber = 0;
    int32_t RevisionNumber = 0;
};

class IXmlWriter;

// Application data of another program on a graphic unit: its name and
// version and (type, data) properties. Types compare exactly.
struct CQuirCustomObject {
    CWideString AppName;
    CWideString AppVersion;
    std::vector<std::unique_ptr<CQuirNameValue>> Property;

    CQuirCustomObject() = default;
    CQuirCustomObject(const char16_t* appName, const char16_t* appVersion);
    void Clear();
    int32_t GetPropertyCount() const { return static_cast<int32_t>(Property.size()); }
    // 1 when the index is out of range; the texts stay the record's.
    int32_t GetProperty(int32_t index, const CWideString*& type, const CWideString*& data) const;
    // The data of the first property of the type; 1 (data null) for none.
    int32_t FindProperty(const char16_t* type, const CWideString*& data) const;
    // Replaces the data of the first property of the type or appends one; 8 without memory.
    int32_t SetProperty(const char16_t* type, const char16_t* data);
    // Deletes every property of the type: 0 when one was deleted, else 1.
    int32_t RemoveProperty(const char16_t* type);
    // AppName, AppVersion and a Property element per property inside the
    // element the caller started: 5 for a null writer, 1 without
    // properties (nothing written) or when the writer fails.
    int32_t Write(IXmlWriter* writer) const;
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
    CQuirValueArray Color = OpaqueColor(0, 0, 0);
    int32_t Type = 1;
};

struct CQuirTextStyle {
    int32_t HAlign = 0;
    int32_t VAlign = 1;
    CWideString Font;
    float Size = 10.0f;
    CQuirValueArray Color = OpaqueColor(0, 0, 0);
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

// The grid of a table: column and row positions from weights.
struct CQuirTableGrid {
    std::vector<float> Columns;
    std::vector<float> Rows;
    double Width = 0.0;

    // Cumulative positions from 0; a missing weight counts 1; weights that
    // sum to about 0 divide the extent evenly.
    void Build(int32_t columns, int32_t rows, const std::vector<double>& columnWeights,
               const std::vector<double>& rowWeights, double width, double height);
    // The identity moved to the cell's corner: 5 for a column or row not below its count.
    int32_t CellTransform(CFloatMatrix& transform, int32_t column, int32_t row) const;
};

// A span of a text line: its start and its extent.
struct CQuirSpan {
    double start = 0.0;
    double extent = 0.0;
};

// True when the starts differ by less than half the smaller extent, or the
// spans overlap by more than that (both strict).
bool SpansClose(const CQuirSpan& a, const CQuirSpan& b);

// A position in a text: the item and the offset inside it.
struct CQuirTextPosition {
    uint32_t index = 0;
    uint32_t offset = 0;
};

// The strict order of text positions.
bool PositionLess(const CQuirTextPosition& a, const CQuirTextPosition& b);

// Scales the horizontal values (first, third, fifth, sixth) by sx and the
// vertical ones (second, fourth, seventh, eighth) by sy.
void ScaleMetrics(double metrics[8], double sx, double sy);

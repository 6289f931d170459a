#pragma once
// Text forms of attribute and element values: the readers of points, boxes,
// booleans, integer lists, dash patterns, time values and escapes, and the
// writers only the document kernel has. Numbers are separated by U+0020 only.
// Colours (CQuirValueArray::ParseColor), matrices (CFloatMatrix::Parse and
// Format) and the plain number readers (ParseIntW, ParseDoubleW) are base's.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/GeoRect.h"
#include "base/GeoVector.h"
#include "base/TextFormat.h"
#include "base/WideString.h"

// A dash pattern: the phase and the lengths (count 0 for a solid line).
struct DashPattern {
    double phase = 0.0;
    std::unique_ptr<double[]> lengths;
    int32_t count = 0;

    void Empty()
    {
        phase = 0.0;
        lengths.reset();
        count = 0;
    }
};

// True when the first non-blank character is 'T' or 't'.
bool ParseBoolW(const char16_t* text);
// Two numbers; null when fewer (x may already have been stored).
CGeoPoint* ParsePointW(const char16_t* text, CGeoPoint& out);
// "x y w h" as (x, y, x + w, y + h); null (box unchanged) when fewer than four.
CGeoRect* ParseBoxW(const char16_t* text, CGeoRect& out);
// Replaces the list with the numbers of "[1 2 3]" (brackets optional).
void ParseIntArray(const char16_t* text, std::vector<int32_t>& out);
// "[l1 l2 ...]" or "[phase [l1 l2 ...]]"; null (pattern empty) on failure.
DashPattern* ParseDashPattern(DashPattern& out, const char16_t* text);
// Milliseconds: "250ms" 250, "2s" and "2" 2000; "indefinite" sets the flag.
TimeValue* ParseTimeValue(const char16_t* text, TimeValue& out);
// A number, or "indefinite".
TimeValue* ParseNumberOrIndefinite(const char16_t* text, TimeValue& out);
// Undoes the writer's "\XXXX" escape of control characters and "\\".
void UnescapeText(CWideString& text);
void SetBoolString(CWideString& text, bool flag);
// "%.3f %.3f".
CWideString FormatPoint(const CGeoPoint& point);
// "left top width height", each number with at most three fraction digits.
void FormatBox(const CGeoRect& box, CWideString& out);
// 32 upper-case hexadecimal digits; empty for null.
void FormatHex16(const uint8_t* bytes, CWideString& out);
// The bytes of the first 32 hexadecimal digits (fewer for a shorter text);
// the rest of the 16 bytes zero.
void ParseHex16(const CWideString& text, uint8_t out[16]);

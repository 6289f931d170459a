#pragma once
// Plain records the document interfaces pass: rectangles (left, top, right,
// bottom) and points in document units unless an operation says otherwise,
// and the item data record of covers and extension parts.
#include <cstdint>

struct QuirRect {
    double left;
    double top;
    double right;
    double bottom;
};

struct QuirPoint {
    double x;
    double y;
};

// The bytes of a package item with its format ("jpg", ...). Data is new[]
// and freed by the Free operation of the interface that filled it.
struct QuirItemData {
    char16_t format[32];
    int32_t size;
    uint8_t* data;
};

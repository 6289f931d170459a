#pragma once
// Value records of the style layer: CSS lengths, colours and border sides.
#include <cstdint>

// A CSS length or number: unit 0 unset, 1 keyword default, 2 number, 3 em,
// 4 px, 5 ex, 6 percent, 7 pt, 8 in, 9 cm, 10 mm, 11 pc, 12 base-size multiple.
struct EKLength {
    int32_t unit = 0;
    double value = 0;
};

// kind 0 unset, 2 explicit, 3 transparent, 4 invert.
struct EKColor {
    int32_t kind = 0;
    int32_t alpha = 255;
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
};
static_assert(sizeof(EKColor) == 20);

struct EKBorderSide {
    int32_t widthWord = 0;  // thin 2, medium 3, thick 4
    EKLength width;
    int32_t style = 0;      // none 1 ... outset 10
    EKColor color;
};

// The strict order that keys maps of borders: null first, then style code,
// width word, colour bytes, and, for width word 1, the width (unit, then value
// beyond 0.0001).
bool BorderSideLess(const EKBorderSide* a, const EKBorderSide* b);

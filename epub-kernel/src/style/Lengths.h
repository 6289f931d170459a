#pragma once
// CSS lengths to device pixels at the book's resolution and font scale, the
// font size of a computed style, and pixels, millimetres and points.
#include "style/StyleValues.h"

struct EKLayoutContext;
struct EKStyleRecord;

// False (out untouched) for null or a relative unit (em, ex, percent); unset
// and keyword lengths give 0 pixels.
bool AbsoluteLengthToPixels(const EKLayoutContext& context, const EKLength* length, double* pixels);
// Absolute units, em and ex of the style's font size, percent of `reference`.
double ResolveLength(const EKLayoutContext& context, const EKStyleRecord* style, double reference,
                     const EKLength& length);
double LengthToMillimetres(const EKLayoutContext& context, const EKStyleRecord* style, double reference,
                           const EKLength& length);
// em and ex: the value; percent: value / 100; otherwise false, out untouched.
bool RelativeFactor(const EKLength& length, double* factor);
// The font size of a computed style in pixels, at most the maximum font size.
double FontSizePixels(const EKLayoutContext& context, const EKStyleRecord* style);

double PixelsToMillimetres(const EKLayoutContext& context, double pixels);
double MillimetresToPixels(const EKLayoutContext& context, double millimetres);
double PointsToPixels(const EKLayoutContext& context, double points);

#pragma once
// Colour references turned into colour values: an inline value (its packed
// colour recomputed for the colour space's bits per component), or a colour
// of the colour space's palette.
#include <cstdint>

class CQuirColorSpace;
class CQuirValueArray;
struct CQuirColorRef;

// True with `out` set from the reference; false without a reference, for a
// palette index without a colour space, or for an index outside the palette
// (`out` then keeps the value it had).
bool ResolveColorValue(const CQuirColorSpace* space, CQuirValueArray& out, const CQuirColorRef* reference);
// 1 for an index outside the palette (out untouched), else 0.
int32_t GetPaletteColor(const CQuirColorSpace* space, int32_t index, CQuirValueArray& out);

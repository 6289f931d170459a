#pragma once
// Arithmetic both render devices share: pixel snapping of axis-aligned
// rectangles, the glyph coverage gamma table and colour helpers.
#include <cstdint>

// Snaps x0/x1, then y0/y1, to whole pixels: each edge rounded (0.5001 away
// from zero), and an axis whose edges meet widened to the pixel under their
// middle (a reversed span stays reversed).
void SnapRectToPixels(double rect[4]);

class CFloatMatrix;
// The rectangle of an image drawn without rotation or flip: its two corners
// mapped by the matrix (when given), then snapped to pixels.
void MapAndSnapImageRect(const double rect[4], const CFloatMatrix* matrix, double out[4]);

// Gamma below 0.1 or above 10 counts as 1.
double NormalizeGamma(double gamma);
// entry i = trunc(clamp(255 (i / 255)^(1 / gamma), 0, 255)).
void BuildCoverageTable(double gamma, uint8_t table[256]);

// Nearest integer, halves away from zero, saturated to int32.
int32_t RoundToPixel(double value);

// ARGB word to premultiplied bytes B, G, R, A in a little-endian word.
uint32_t PremultiplyArgb(uint32_t argb);
// Four bytes B, G, R, A as an ARGB word.
inline uint32_t BgraToArgb(const uint8_t bgra[4])
{
    return uint32_t(bgra[0]) | uint32_t(bgra[1]) << 8 | uint32_t(bgra[2]) << 16 | uint32_t(bgra[3]) << 24;
}
// Per channel c0 + (c1 - c0) t, clamped to 0..255 and truncated.
uint32_t InterpolateArgb(uint32_t c0, uint32_t c1, double t);

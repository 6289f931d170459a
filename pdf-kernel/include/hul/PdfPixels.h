#pragma once
// CMYK to RGB through the 17^4 table (with a cache of the last three colours)
// or by interpolation between sixteen corner colours, luminance into alpha,
// and bilinear scaling of a bitmap region.
#include <cstdint>

#include "hul/PdfDib.h"

// The table converter over the bytes of CPdfCmykTable (not owned).
class CPdfCmykTableConverter {
public:
    explicit CPdfCmykTableConverter(const uint8_t* table);
    // Converts count pixels in place: red, green, blue over cyan, magenta, yellow.
    int ConvertRow8(uint8_t* c, uint8_t* m, uint8_t* y, uint8_t* k, int32_t count) const;
    // Values 0..1; the first three become red, green, blue.
    void ConvertFloat(float* c, float* m, float* y, float* k) const;
    bool IsReady() const { return m_table != nullptr; }

private:
    const uint8_t* m_table;
    int32_t m_offset[4][256];
};

// The last three conversions, matched within 2 per channel.
class CmykCache {
public:
    explicit CmykCache(const CPdfCmykTableConverter* converter) : m_converter(converter) {}
    bool Convert(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t rgb[3]);

private:
    const CPdfCmykTableConverter* m_converter;
    uint8_t m_entries[3][7] = {};
    int32_t m_misses = 0;
};

// Byte 3 of each destination pixel: the luminance of the source pixel.
void LuminanceToAlpha(uint8_t* destination, const uint8_t* source, int32_t count);
// CMYK (0..1) to RGB between the sixteen corner colours.
void CmykToRgbCorners(float c, float m, float y, float k, float rgb[3]);
// Bilinear scaling into a 24-bit destination: the region left, top of at most
// widthLimit x heightLimit pixels; palette indices beyond the palette take its
// last entry. Weights are in 1/256; results are within 1 of exact blending
// truncated. Goes through the routine table's variant.
bool ScaleImageBilinear(const PdfDibHeader* source, const uint8_t* sourceBits, const PdfDibHeader* destination,
                        uint8_t* destinationBits, double factorX, double factorY, int32_t left, int32_t top,
                        int32_t widthLimit, int32_t heightLimit);
using PdfScaleImageBilinear = bool (*)(const PdfDibHeader*, const uint8_t*, const PdfDibHeader*, uint8_t*, double,
                                       double, int32_t, int32_t, int32_t, int32_t);
// The plain variant, and the vector one (SSSE3; the plain one where the
// processor lacks it): the same bytes.
bool ScaleImageBilinearPlain(const PdfDibHeader* source, const uint8_t* sourceBits, const PdfDibHeader* destination,
                             uint8_t* destinationBits, double factorX, double factorY, int32_t left, int32_t top,
                             int32_t widthLimit, int32_t heightLimit);
bool ScaleImageBilinearVector(const PdfDibHeader* source, const uint8_t* sourceBits, const PdfDibHeader* destination,
                              uint8_t* destinationBits, double factorX, double factorY, int32_t left, int32_t top,
                              int32_t widthLimit, int32_t heightLimit);

// The process's pixel routines, chosen once by the processor's features:
// the vector variants with SSE3 (and SSSE3, which the vector scaler needs),
// otherwise the plain ones. Luminance and corner interpolation are plain only.
struct PdfPixelRoutines {
    bool mmx = false;
    bool sse = false;
    bool sse2 = false;
    bool sse3 = false;
    void (*luminanceToAlpha)(uint8_t*, const uint8_t*, int32_t) = LuminanceToAlpha;
    void (*cmykToRgbCorners)(float, float, float, float, float*) = CmykToRgbCorners;
    PdfScaleImageBilinear scaleImageBilinear = ScaleImageBilinearPlain;
};
// Made on first use (thread-safe); it lives in static storage, so releasing it frees nothing.
const PdfPixelRoutines* GetPixelRoutines();
void ReleasePixelRoutines();

using CPdfCmykConverter = CPdfCmykTableConverter;

#pragma once
// The PDF engine's image pixels: the kernel's decoded images (1 bit with two
// palette entries or 24 bits, bottom row first) as RGBA rows, alpha from a
// mask's grey values, and the PNG of such rows.
#include <cstdint>
#include <vector>

struct PdfDibHeader;

struct PdfRgbaImage {
    int64_t width = 0, height = 0;
    std::vector<uint8_t> pixels;  // red, green, blue, alpha; top row first
};

// False for another bit count, an empty image, or more than maxPixels pixels.
bool PdfPixelsToRgba(const PdfDibHeader* header, const uint8_t* bits, int64_t maxPixels, PdfRgbaImage* out);
// Sets the alpha of each pixel from the mask's red value (white opaque); a
// mask of another size is stretched over the image. An unusable mask changes nothing.
void PdfApplyMask(const PdfDibHeader* header, const uint8_t* bits, int64_t maxPixels, PdfRgbaImage* image);
// A decoded stencil mask: the colour where a pixel is black, alpha from its darkness.
void PdfStencilToAlpha(uint8_t red, uint8_t green, uint8_t blue, PdfRgbaImage* image);
bool PdfRgbaToPng(const PdfRgbaImage& image, std::vector<uint8_t>* png);

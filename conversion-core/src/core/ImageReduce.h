#pragma once
// Reduction of page images to the template's target resolution, and the
// choice of the encoding an image is stored in.
#include <cstdint>
#include <memory>

#include "qob/objects/Image.h"

struct ConvertOptions;

// Choice of ChooseImageEncoding: kind 0 BMP, 1 JPEG, 2 PNG, 3 TIFF; format
// the image library's number; flags its save flags.
struct ImageEncoding {
    int32_t kind;
    int32_t format;
    int32_t flags;
};

// By bit depth and the options' MonoImageType (1 bit), GrayImageType (8 bits)
// or ColorImageType (others). Values outside the table leave `out`
// unchanged. False only for a null bitmap or null options.
bool ChooseImageEncoding(const void* bitmap, int32_t bitDepth, const ConvertOptions* options, ImageEncoding& out);

// The reduction factor of an image whose physical size is widthUnits x
// heightUnits tenths of a millimetre, against the options' target
// resolution for its bit depth; 1 when no reduction applies.
double ReductionFactor(const QOBBitmapInfoHeader& info, double widthUnits, double heightUnits,
                       const ConvertOptions* options);

// Reduces the bitmap (rows bottom-up, 4-byte aligned) when the options ask
// for a lower resolution. Returns the byte count of the new pixels (0: no
// reduction) with their header in outInfo.
int64_t ReduceImageToTargetDpi(const QOBBitmapInfoHeader& info, const uint8_t* pixels, double widthUnits,
                               double heightUnits, const ConvertOptions* options, QOBBitmapInfoHeader& outInfo,
                               std::unique_ptr<uint8_t[]>& outPixels);

// Shrinks the bitmap by the factor (above 1): 1-bit images keep the first
// pixel of each n x n cell (n = factor rounded); 8, 24 and 32-bit images are
// averaged over power-of-two blocks, then resampled bilinearly by what
// remains. Returns the byte count (0: nothing done).
int64_t DownsampleImage(double factor, const QOBBitmapInfoHeader& info, const uint8_t* pixels,
                        std::unique_ptr<uint8_t[]>& outPixels, QOBBitmapInfoHeader& outInfo);

// A 24-bit image with rows bottom-up, 4-byte aligned.
struct Image24 {
    int32_t width;
    int32_t height;
    uint8_t* bits;
};

// Resamples src to dst's size: output sample (i, j) reads the source at
// ((i + 0.4999999) x srcSize / dstSize - 0.5) in each axis, mixing the four
// clamped neighbours; channels rounded down.
void ResampleBilinear24(const Image24& dst, const Image24& src);

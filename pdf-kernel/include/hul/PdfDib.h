#pragma once
// Device-independent bitmaps: a 40-byte header and its palette in one C-heap
// block, and rows (bottom-up, each padded to 4 bytes) in another. Every step
// answers a new header and new rows, filled with 0xFF first, that the caller
// frees with free(); the input stays the caller's. Sizes and strides are
// computed in 64 bits; images above kMaxDibBytes of rows are refused.
#include <cstdint>

#include "hul/PdfGeometry.h"

#pragma pack(push, 1)
struct PdfDibHeader {
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0;  // negative: top-down rows
    uint16_t planes = 1;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t colorsUsed = 0;
    uint32_t colorsImportant = 0;
};
#pragma pack(pop)
static_assert(sizeof(PdfDibHeader) == 40);

constexpr int64_t kMaxDibBytes = int64_t{1} << 30;

// Palette entries after the header (blue, green, red, 0 each).
int64_t DibPaletteCount(const PdfDibHeader* header);
inline uint8_t* DibPalette(PdfDibHeader* header) { return reinterpret_cast<uint8_t*>(header + 1); }
inline const uint8_t* DibPalette(const PdfDibHeader* header) { return reinterpret_cast<const uint8_t*>(header + 1); }
// ((bits x width + 31) / 32) x 4, or -1 when the image cannot be held.
int64_t DibStride(int64_t width, int32_t bits);
// A new header (with room for palette entries) and rows of 0xFF; false when
// the size is refused or memory runs out.
bool DibCreate(int64_t width, int64_t height, int32_t bits, int64_t paletteCount, PdfDibHeader** header,
               uint8_t** rows);
// The same with rows left as allocated, for a caller that writes every byte.
bool DibCreateUnfilled(int64_t width, int64_t height, int32_t bits, int64_t paletteCount, PdfDibHeader** header,
                       uint8_t** rows);

double NormalizeAngle(double angle);
// The palette index (1, 4, 8 bits) at x, y; 0 without a palette; the first
// byte of the rows for a point outside.
uint32_t DibGetPixel(const PdfDibHeader* header, const uint8_t* rows, int32_t x, int32_t y);

bool DibMirror(const PdfDibHeader* header, const uint8_t* rows, bool mirrorX, bool flipY, PdfDibHeader** outHeader,
               uint8_t** outRows);
bool DibFlipVertical(const PdfDibHeader* header, const uint8_t* rows, PdfDibHeader** outHeader, uint8_t** outRows);
// The same into a header (with room for DibPaletteCount(header) entries)
// and rows (DibStride x height bytes) the caller holds.
bool DibFlipVerticalInto(const PdfDibHeader* header, const uint8_t* rows, PdfDibHeader* outHeader, uint8_t* outRows);
bool DibShear(const PdfDibHeader* header, const uint8_t* rows, double angle, PdfDibHeader** outHeader,
              uint8_t** outRows);
// Counter-clockwise in degrees, with rows running upwards.
bool DibRotate(const PdfDibHeader* header, const uint8_t* rows, double angle, PdfDibHeader** outHeader,
               uint8_t** outRows);
// A palette image (1, 4 or 8 bits) as 24-bit rows, bottom row first like its
// own rows; an index past the palette takes its last colour.
bool DibExpandToRGB(const PdfDibHeader* header, const uint8_t* rows, PdfDibHeader** outHeader, uint8_t** outRows);
// The same into rows the caller holds: DibStride(width, 24) x height bytes.
bool DibExpandRowsToRGB(const PdfDibHeader* header, const uint8_t* rows, uint8_t* outRows);
// target: left, top, right, bottom (inclusive) of the full scaled image; part:
// x, y, width, height within it (width 0: all of it).
bool DibScale(const PdfDibHeader* header, const uint8_t* rows, const int32_t target[4], const int32_t part[4],
              PdfDibHeader** outHeader, uint8_t** outRows);
// 1-bit images: a bit is set when half its source bits are; gray: 8-bit gray
// from palette entry 0 to entry 1, 255 x set bits / all bits.
bool DibScaleMono(const PdfDibHeader* header, const uint8_t* rows, const int32_t target[4], const int32_t part[4],
                  bool gray, PdfDibHeader** outHeader, uint8_t** outRows);
bool DibTransformGeneral(const PdfDibHeader* header, const uint8_t* rows, const PdfMatrix& matrix,
                         PdfDibHeader** outHeader, uint8_t** outRows);

// Which steps PdfTransformDib takes for a matrix (flags 1 mirror, 2 flip,
// 4 shear, 8 rotate, 16 scale) and whether it maps inversely instead.
struct PdfDibPlan {
    int32_t flags = 16;
    bool general = false;
    double scaleX = 1, scaleY = 1, shear = 0, rotation = 0;  // degrees
};
PdfDibPlan PdfPlanTransform(const PdfMatrix& matrix, int32_t precision);

bool PdfTransformDib(const PdfDibHeader* header, const uint8_t* rows, PdfDibHeader** outHeader, uint8_t** outRows,
                     const PdfMatrix& matrix, const int32_t target[4], const int32_t part[4], bool* general,
                     bool gray, int32_t precision);

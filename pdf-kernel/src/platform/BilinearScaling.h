#pragma once
// The shared frame of the bilinear scalers: the checks, the column steps and
// the row loop. The plain and vector variants differ only in their two row
// kernels, which must give the same bytes:
// - across: one source row of three bytes a pixel scaled to the destination's
//   columns, each channel (a x (256 - w) + b x w + 128) >> 8 with a the pixel
//   of the column's step and b the next one (the same at the right edge);
// - blend: two such rows into one, (h0 x (256 - w) + h1 x w) >> 8.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "hul/PdfDib.h"

namespace bilinear {

// Weights are in 1/256.
constexpr uint32_t kWeightOne = 256;
// Bytes that the vector kernels may read or write past a row's end.
constexpr size_t kRowSlack = 16;

// A destination column: its first source column and the weight of the second.
struct ColumnStep {
    uint32_t column;
    uint32_t weight;
};

inline uint32_t FixedWeight(double fraction)
{
    return static_cast<uint32_t>(std::clamp(std::lround(fraction * kWeightOne), 0L, long{kWeightOne}));
}

// What a scaling asks for, checked.
struct Plan {
    int32_t bits = 0;
    int64_t sourceWidth = 0;
    int64_t sourceHeight = 0;
    int64_t sourceStride = 0;
    int64_t destinationStride = 0;
    int64_t left = 0;
    int64_t top = 0;
    int64_t rows = 0;
    int64_t cols = 0;
    double factorY = 1;
    const uint8_t* sourceBits = nullptr;
    uint8_t* destinationBits = nullptr;
    // Palette images: the colours of every index (those beyond the palette its last entry).
    uint8_t colours[256][3] = {};
    std::vector<ColumnStep> steps;
    // The source columns the steps reach.
    int64_t lowest = 0;
    int64_t highest = 0;
};

// False when the scaling is refused; a plan of no rows or columns has nothing to do.
bool MakePlan(const PdfDibHeader* source, const uint8_t* sourceBits, const PdfDibHeader* destination,
              uint8_t* destinationBits, double factorX, double factorY, int32_t left, int32_t top,
              int32_t widthLimit, int32_t heightLimit, Plan* plan);

// Plans the scaling and hands the plan to body when there is something to do;
// false when the scaling is refused.
template <typename Body>
bool WithPlan(const PdfDibHeader* source, const uint8_t* sourceBits, const PdfDibHeader* destination,
              uint8_t* destinationBits, double factorX, double factorY, int32_t left, int32_t top,
              int32_t widthLimit, int32_t heightLimit, Body body)
{
    Plan plan;
    if (!MakePlan(source, sourceBits, destination, destinationBits, factorX, factorY, left, top, widthLimit,
                  heightLimit, &plan))
        return false;
    if (plan.rows > 0 && plan.cols > 0)
        body(plan);
    return true;
}

// Source row y as three bytes a pixel: the row itself for 24-bit sources,
// otherwise its columns lowest..highest expanded through the palette into out.
const uint8_t* SourceRow(const Plan& plan, int64_t y, uint8_t* out);

// Runs the row loop: across(row, out) scales a source row, blend(h0, h1, w,
// count, out) blends two scaled rows. Each source row is scaled once while the
// destination rows that need it follow one another.
template <typename Across, typename Blend>
void Run(const Plan& plan, Across across, Blend blend)
{
    const size_t scaledBytes = static_cast<size_t>(3 * plan.cols) + kRowSlack;
    std::vector<uint8_t> expanded(plan.bits == 24 ? 0 : static_cast<size_t>(3 * plan.sourceWidth) + kRowSlack);
    std::vector<uint8_t> scaled0(scaledBytes);
    std::vector<uint8_t> scaled1(scaledBytes);
    int64_t row0 = -1;
    int64_t row1 = -1;
    const int64_t last = plan.sourceHeight - 1;
    for (int64_t y = plan.top; y < plan.top + plan.rows; ++y) {
        const double sy = y / plan.factorY;
        const int64_t y0 = std::clamp<int64_t>(static_cast<int64_t>(sy), 0, last);
        const int64_t y1 = std::min<int64_t>(y0 + 1, last);
        if (y0 != row0) {
            if (y0 == row1) {
                scaled0.swap(scaled1);
                std::swap(row0, row1);
            } else {
                across(SourceRow(plan, y0, expanded.data()), scaled0.data());
                row0 = y0;
            }
        }
        if (y1 != row1) {
            if (y1 == row0)
                std::copy(scaled0.begin(), scaled0.end(), scaled1.begin());
            else
                across(SourceRow(plan, y1, expanded.data()), scaled1.data());
            row1 = y1;
        }
        blend(scaled0.data(), scaled1.data(), static_cast<uint16_t>(FixedWeight(sy - std::floor(sy))),
              3 * plan.cols, plan.destinationBits + y * plan.destinationStride + 3 * plan.left);
    }
}

// One destination column of a source row, as the kernels define it.
inline void AcrossOne(const Plan& plan, const uint8_t* row, const ColumnStep& step, uint8_t* out)
{
    const int64_t x0 = step.column;
    const int64_t x1 = std::min<int64_t>(x0 + 1, plan.sourceWidth - 1);
    const uint32_t w1 = step.weight;
    for (int ch = 0; ch < 3; ++ch)
        out[ch] = static_cast<uint8_t>((row[3 * x0 + ch] * (kWeightOne - w1) + row[3 * x1 + ch] * w1 + 128) >> 8);
}

}  // namespace bilinear

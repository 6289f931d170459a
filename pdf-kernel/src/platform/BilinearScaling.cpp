// Bilinear scaling: the checks and column steps shared by the variants, and
// the plain variant, the reference the vector one must match byte for byte.
#include "BilinearScaling.h"

#include <cstdlib>

#include "hul/PdfPixels.h"

namespace bilinear {

bool MakePlan(const PdfDibHeader* source, const uint8_t* sourceBits, const PdfDibHeader* destination,
              uint8_t* destinationBits, double factorX, double factorY, int32_t left, int32_t top,
              int32_t widthLimit, int32_t heightLimit, Plan* plan)
{
    // A zero factor would divide by zero in the column steps, and one that is not finite gives no
    // usable position.
    if (!source || !sourceBits || !destination || !destinationBits || factorX == 0 || factorY == 0 ||
        !std::isfinite(factorX) || !std::isfinite(factorY))
        return false;
    const int32_t bits = source->bitCount;
    // Shrinking a 24-bit image in both directions is refused; shrinking in just one is accepted.
    if ((factorX < 1 && factorY < 1 && bits == 24) || (bits != 1 && bits != 4 && bits != 8 && bits != 24))
        return false;
    const int64_t sw = source->width;
    const int64_t sh = std::llabs(static_cast<long long>(source->height));
    const int64_t sStride = DibStride(sw, bits);
    const int64_t dStride = DibStride(destination->width, 24);
    const int64_t dh = std::llabs(static_cast<long long>(destination->height));
    if (sStride < 0 || dStride < 0 || sh <= 0 || sw <= 0 || left < 0 || top < 0)
        return false;
    // The area is cut to what lies inside the destination. An offset past the edge makes the
    // difference negative, which counts as 0.
    plan->rows = std::max<int64_t>(0, std::min<int64_t>(dh - top, heightLimit));
    plan->cols = std::max<int64_t>(0, std::min<int64_t>(destination->width - int64_t{left}, widthLimit));
    // Nothing to draw is a success, but the plan is then incomplete: just rows and cols are set,
    // so check them before using the rest.
    if (plan->rows == 0 || plan->cols == 0)
        return true;
    if (3 * sw > int64_t{UINT32_MAX})
        return false;
    plan->bits = bits;
    plan->sourceWidth = sw;
    plan->sourceHeight = sh;
    plan->sourceStride = sStride;
    plan->destinationStride = dStride;
    plan->left = left;
    plan->top = top;
    plan->factorY = factorY;
    plan->sourceBits = sourceBits;
    plan->destinationBits = destinationBits;
    if (bits != 24) {
        const int64_t palette = DibPaletteCount(source);
        const uint8_t* entries = DibPalette(source);
        // Every index the bit depth allows gets a colour, so SourceRow needs no range check.
        // Indices past a short palette repeat its last entry: with 16 entries, index 200 takes
        // entry 15.
        for (int64_t index = 0; palette > 0 && index < (int64_t{1} << bits); ++index)
            std::memcpy(plan->colours[index], entries + 4 * std::min<int64_t>(index, palette - 1), 3);
    }
    plan->steps.resize(static_cast<size_t>(plan->cols));
    plan->lowest = sw - 1;
    plan->highest = 0;
    for (int64_t i = 0; i < plan->cols; ++i) {
        // Maps a destination column back to the source. With factorX 2 and left 0, column 3 lands
        // at 1.5: x0 is 1, x1 is 2 and the weight stands for one half.
        const double sx = (left + i) / factorX;
        const int64_t x0 = std::clamp<int64_t>(static_cast<int64_t>(sx), 0, sw - 1);
        const int64_t x1 = std::min<int64_t>(x0 + 1, sw - 1);
        plan->steps[i] = {static_cast<uint32_t>(x0), FixedWeight(sx - std::floor(sx))};
        // Tracks the range of source columns in use, so that rows are unpacked just between lowest
        // and highest.
        plan->lowest = std::min(plan->lowest, x0);
        plan->highest = std::max(plan->highest, x1);
    }
    return true;
}

// A 24-bit row is returned directly and out stays untouched, so use the returned pointer. Other
// depths are expanded into out at 3 bytes per pixel, and just the columns from lowest to highest
// are filled.
const uint8_t* SourceRow(const Plan& plan, int64_t y, uint8_t* out)
{
    const uint8_t* row = plan.sourceBits + y * plan.sourceStride;
    if (plan.bits == 24)
        return row;
    for (int64_t x = plan.lowest; x <= plan.highest; ++x) {
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 5 reads the low half of byte
        // 2; at 1 bit, x = 10 reads byte 1 shifted right by 5.
        const uint32_t index = plan.bits == 8 ? row[x]
                               : plan.bits == 4 ? (x & 1 ? row[x >> 1] & 15 : row[x >> 1] >> 4)
                                                : (row[x >> 3] >> (7 - (x & 7))) & 1;
        std::memcpy(out + 3 * x, plan.colours[index], 3);
    }
    return out;
}

}  // namespace bilinear

namespace {

// The plain across kernel: each pixel spread into 16-bit fields of one word
// so that its three channels blend in one product; the word after the last
// repeats it.
void PlainAcross(const bilinear::Plan& plan, const uint8_t* __restrict row, uint64_t* __restrict spread,
                 uint8_t* __restrict out)
{
    using bilinear::kWeightOne;
    for (int64_t x = plan.lowest; x <= plan.highest; ++x)
        spread[x] = row[3 * x] | uint64_t{row[3 * x + 1]} << 16 | uint64_t{row[3 * x + 2]} << 32;
    // The last source column still reads a right neighbour. The repeated pixel makes that blend
    // give the edge colour, and it is why the buffer has one word more than the source width.
    spread[plan.highest + 1] = spread[plan.highest];
    // Adds 128 to each of the three fields, so the shift by 8 rounds to nearest.
    constexpr uint64_t kHalf = 0x0000008000800080;
    const bilinear::ColumnStep* steps = plan.steps.data();
    for (int64_t i = 0; i < plan.cols; ++i) {
        const uint64_t* pair = spread + steps[i].column;
        const uint64_t w1 = steps[i].weight;
        // Channels 10 and 13 at equal weights of 128 give 1280 + 1664 + 128 = 3072, which shifts
        // down to 12. The casts below drop the bits that come in from the field above.
        const uint64_t v = (pair[0] * (kWeightOne - w1) + pair[1] * w1 + kHalf) >> 8;
        out[3 * i] = static_cast<uint8_t>(v);
        out[3 * i + 1] = static_cast<uint8_t>(v >> 16);
        out[3 * i + 2] = static_cast<uint8_t>(v >> 32);
    }
}

void PlainBlend(const uint8_t* __restrict h0, const uint8_t* __restrict h1, uint16_t w, int64_t count,
                uint8_t* __restrict out)
{
    const uint16_t w0 = static_cast<uint16_t>(bilinear::kWeightOne - w);
    // Blends two finished rows byte by byte. No half is added here, so the fraction is cut off: 10
    // and 13 at equal weights of 128 give 2944 >> 8 = 11.
    for (int64_t j = 0; j < count; ++j)
        out[j] = static_cast<uint8_t>(static_cast<uint16_t>(h0[j] * w0 + h1[j] * w) >> 8);
}

}  // namespace

bool ScaleImageBilinearPlain(const PdfDibHeader* source, const uint8_t* sourceBits, const PdfDibHeader* destination,
                             uint8_t* destinationBits, double factorX, double factorY, int32_t left, int32_t top,
                             int32_t widthLimit, int32_t heightLimit)
{
    return bilinear::WithPlan(source, sourceBits, destination, destinationBits, factorX, factorY, left, top,
                              widthLimit, heightLimit, [](const bilinear::Plan& plan) {
                                  // Allocated once per image and reused for every row; PlainAcross
                                  // refills the part it reads each time.
                                  std::vector<uint64_t> spread(static_cast<size_t>(plan.sourceWidth) + 1);
                                  bilinear::Run(
                                      plan,
                                      [&](const uint8_t* row, uint8_t* out) {
                                          PlainAcross(plan, row, spread.data(), out);
                                      },
                                      PlainBlend);
                              });
}

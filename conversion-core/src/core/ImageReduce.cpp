/*
 * Shrinks page bitmaps to the options' target resolution and resamples 24-bit images to a given
 * size. ReduceImageToTargetDpi gets the factor from ReductionFactor and hands the work to
 * DownsampleImage, which picks single pixels for 1-bit images and otherwise averages blocks before
 * a bilinear step. Intermediate results live in a Plane, whose rows are padded to 4 bytes like
 * those of the source. ResampleBilinear24 stands apart and writes into a buffer the caller
 * provides.
 */
#include "core/ImageReduce.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/BmpFile.h"
#include "quircore/ConvertOptions.h"

namespace {

// Limit of 2 GiB, applied to the source bitmap and to each reduced plane before it is allocated.
constexpr int64_t kMaxReducedBytes = int64_t(1) << 31;

int32_t CeilDiv(int64_t value, double divisor)
{
    // The small deduction keeps a rounding error from adding a pixel: a quotient of
    // 2.0000000000000004 gives 2, while 5 / 2 still gives 3. The result is at least 1.
    double result = std::ceil(static_cast<double>(value) / divisor - 1e-9);
    return result < 1.0 ? 1 : static_cast<int32_t>(result);
}

struct Plane {
    int32_t width = 0;
    int32_t rows = 0;
    int32_t channels = 0;
    int64_t stride = 0;
    std::vector<uint8_t> bits;

    // Sets the geometry and zeroes the pixels, padding included. A width of 5 with 3 channels
    // needs 15 bytes, so the stride becomes 16. False means the plane is too large; a failed
    // allocation throws and is caught in DownsampleImage.
    bool Make(int32_t w, int32_t h, int32_t c)
    {
        width = w;
        rows = h;
        channels = c;
        stride = (static_cast<int64_t>(w) * c + 3) / 4 * 4;
        if (stride * h > kMaxReducedBytes)
            return false;
        bits.assign(static_cast<size_t>(stride * h), 0);
        return true;
    }
    uint8_t* At(int32_t x, int32_t y) { return bits.data() + y * stride + static_cast<int64_t>(x) * channels; }
};

// Averages each p x p block (partial blocks at the edges over the pixels they have).
bool AverageBlocks(const uint8_t* src, int32_t width, int32_t rows, int32_t channels, int64_t srcStride, int32_t p,
                   Plane& out)
{
    if (!out.Make(CeilDiv(width, p), CeilDiv(rows, p), channels))
        return false;
    // One output row of sums is held at a time, cleared before each row of blocks.
    std::vector<uint64_t> sums(static_cast<size_t>(out.width) * channels);
    std::vector<uint32_t> counts(static_cast<size_t>(out.width));
    for (int32_t oy = 0; oy < out.rows; ++oy) {
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(counts.begin(), counts.end(), 0);
        int32_t yEnd = std::min(rows, (oy + 1) * p);
        for (int32_t y = oy * p; y < yEnd; ++y) {
            const uint8_t* line = src + y * srcStride;
            for (int32_t x = 0; x < width; ++x) {
                int32_t ox = x / p;
                for (int32_t c = 0; c < channels; ++c)
                    sums[static_cast<size_t>(ox) * channels + c] += line[static_cast<int64_t>(x) * channels + c];
                // Counting the pixels gives edge blocks their own divisor: width 5 with p = 2
                // makes 3 columns, and the last one averages a single pixel per source row.
                ++counts[static_cast<size_t>(ox)];
            }
        }
        for (int32_t ox = 0; ox < out.width; ++ox) {
            uint8_t* to = out.At(ox, oy);
            uint32_t n = counts[static_cast<size_t>(ox)];
            // Adding n / 2 rounds to the nearest value: samples 10, 11, 11 and 11 sum to 43, and
            // (43 + 2) / 4 gives 11.
            for (int32_t c = 0; c < channels; ++c)
                to[c] = static_cast<uint8_t>((sums[static_cast<size_t>(ox) * channels + c] + n / 2) / n);
        }
    }
    return true;
}

// Shrinks by r (between 1 and 2): each output sample mixes the four source
// samples around (x r, y r); neighbours outside the image count with fraction 0.
bool ShrinkBilinear(const uint8_t* src, int32_t width, int32_t rows, int32_t channels, int64_t srcStride, double r,
                    Plane& out)
{
    if (!out.Make(CeilDiv(width, r), CeilDiv(rows, r), channels))
        return false;
    for (int32_t oy = 0; oy < out.rows; ++oy) {
        // Positions count from the top-left sample of the buffer, not from pixel centres: with r =
        // 1.5, output row 1 reads at 1.5 and mixes source rows 1 and 2 equally.
        double sy = oy * r;
        int32_t y0 = std::min(rows - 1, static_cast<int32_t>(sy));
        double fy = sy - y0;
        int32_t y1 = y0 + 1;
        if (y1 >= rows) {
            y1 = y0;
            fy = 0.0;
        }
        for (int32_t ox = 0; ox < out.width; ++ox) {
            double sx = ox * r;
            int32_t x0 = std::min(width - 1, static_cast<int32_t>(sx));
            double fx = sx - x0;
            int32_t x1 = x0 + 1;
            // At the last column the right neighbour would lie outside the row, so the sample is
            // repeated with weight 0.
            if (x1 >= width) {
                x1 = x0;
                fx = 0.0;
            }
            const uint8_t* a = src + y0 * srcStride + static_cast<int64_t>(x0) * channels;
            const uint8_t* b = src + y0 * srcStride + static_cast<int64_t>(x1) * channels;
            const uint8_t* c = src + y1 * srcStride + static_cast<int64_t>(x0) * channels;
            const uint8_t* d = src + y1 * srcStride + static_cast<int64_t>(x1) * channels;
            uint8_t* to = out.At(ox, oy);
            for (int32_t k = 0; k < channels; ++k) {
                double v = (1 - fx) * (1 - fy) * a[k] + fx * (1 - fy) * b[k] + (1 - fx) * fy * c[k] + fx * fy * d[k];
                to[k] = static_cast<uint8_t>(std::min(255.0, v + 0.5));
            }
        }
    }
    return true;
}

// Keeps one pixel per cell because a mean could not be stored in one bit. The plane's channels are
// set to 0, so its pixels are reached by bit position and not through At.
bool DownsampleBilevel(const uint8_t* src, int32_t width, int32_t rows, int64_t srcStride, int32_t n, Plane& out,
                       int32_t& outWidth)
{
    outWidth = CeilDiv(width, n);
    int32_t outRows = CeilDiv(rows, n);
    // Rows of 1-bit pixels are padded to 32 bits: 33 pixels take 8 bytes.
    int64_t stride = (static_cast<int64_t>(outWidth) + 31) / 32 * 4;
    if (stride * outRows > kMaxReducedBytes)
        return false;
    out.width = outWidth;
    out.rows = outRows;
    out.channels = 0;
    out.stride = stride;
    out.bits.assign(static_cast<size_t>(stride * outRows), 0);
    for (int32_t oy = 0; oy < outRows; ++oy) {
        const uint8_t* line = src + static_cast<int64_t>(oy) * n * srcStride;
        uint8_t* to = out.bits.data() + oy * stride;
        for (int32_t ox = 0; ox < outWidth; ++ox) {
            int64_t x = static_cast<int64_t>(ox) * n;
            // The leftmost pixel is the highest bit. With n = 3, output pixel 3 reads source pixel
            // 9, mask 0x40 of byte 1, and sets mask 0x10 of byte 0.
            if (line[x / 8] & (0x80 >> (x % 8)))
                to[ox / 8] |= static_cast<uint8_t>(0x80 >> (ox % 8));
        }
    }
    return true;
}

int32_t TargetResolution(int32_t bitCount, const ConvertOptions& options)
{
    switch (bitCount) {
    case 1: return options.MonoImageResolution;
    case 8: return options.GrayImageResolution;
    case 24:
    case 32: return options.ColorImageResolution;
    // Other depths have no target; ReductionFactor turns the 0 into a factor of 1.
    default: return 0;
    }
}

}  // namespace

// The resolution is taken from the width alone; the height only takes part in the test for an
// empty size. The factor can be below 1 when the image is already coarser than the target.
double ReductionFactor(const QOBBitmapInfoHeader& info, double widthUnits, double heightUnits,
                       const ConvertOptions* options)
{
    double widthInches = widthUnits / 254.0;
    double heightInches = heightUnits / 254.0;
    if (options == nullptr || std::hypot(widthInches, heightInches) == 0.0 || widthInches <= 0.0)
        return 1.0;
    int32_t target = TargetResolution(info.bitCount, *options);
    if (target <= 0)
        return 1.0;
    // The resolution is cut to a whole number: 2480 pixels over 2100 units (8.27 inches) give 299,
    // and a target of 150 makes the factor about 1.993.
    double dpi = std::trunc(info.width / widthInches);
    return dpi / target;
}

int64_t ReduceImageToTargetDpi(const QOBBitmapInfoHeader& info, const uint8_t* pixels, double widthUnits,
                               double heightUnits, const ConvertOptions* options, QOBBitmapInfoHeader& outInfo,
                               std::unique_ptr<uint8_t[]>& outPixels)
{
    if (pixels == nullptr || options == nullptr)
        return 0;
    double factor = ReductionFactor(info, widthUnits, heightUnits, options);
    // A 1-bit image can only shrink by whole steps, so a factor of 1.4 leaves it alone while an
    // 8-bit image is reduced.
    if (info.bitCount == 1 ? std::lround(factor) <= 1 : factor <= 1.0)
        return 0;
    return DownsampleImage(factor, info, pixels, outPixels, outInfo);
}

int64_t DownsampleImage(double factor, const QOBBitmapInfoHeader& info, const uint8_t* pixels,
                        std::unique_ptr<uint8_t[]>& outPixels, QOBBitmapInfoHeader& outInfo)
{
    int32_t bits = info.bitCount;
    // Written as !(factor > 1.0) so that a NaN factor is refused too. INT32_MIN is excluded
    // because its negation below would overflow.
    if (pixels == nullptr || !(bits == 1 || bits == 8 || bits == 24 || bits == 32) || !(factor > 1.0) ||
        info.height == 0 || info.height == INT32_MIN)
        return 0;
    int64_t stride = BmpRowBytes(info.width, bits);
    int32_t rows = info.height < 0 ? -info.height : info.height;
    if (stride < 0 || rows <= 1 || stride * rows > kMaxReducedBytes)
        return 0;
    // Caps the factor at the row count, so a very large one still leaves a row.
    if (factor > rows)
        factor = rows;
    Plane result;
    try {
        if (bits == 1) {
            int32_t n = static_cast<int32_t>(std::lround(factor));
            int32_t outWidth = 0;
            if (n <= 1 || !DownsampleBilevel(pixels, info.width, rows, stride, n, result, outWidth))
                return 0;
        } else {
            int32_t channels = bits / 8;
            // p becomes the largest power of two not above the factor, and r is the rest, from 1
            // to below 2. Factor 5 gives p = 4 and r = 1.25: a width of 1000 becomes 250, then
            // 200.
            int32_t p = 1;
            while (p * 2 <= factor)
                p *= 2;
            double r = factor / p;
            Plane blocks;
            const uint8_t* src = pixels;
            int32_t width = info.width;
            int32_t height = rows;
            int64_t srcStride = stride;
            if (p > 1) {
                if (!AverageBlocks(pixels, info.width, rows, channels, stride, p, blocks))
                    return 0;
                src = blocks.bits.data();
                width = blocks.width;
                height = blocks.rows;
                srcStride = blocks.stride;
            }
            // After a factor such as 2 or 4 nothing remains to be resampled, and the averaged
            // plane is moved into the result instead of being copied.
            if (r > 1.0 + 1e-9) {
                if (!ShrinkBilinear(src, width, height, channels, srcStride, r, result))
                    return 0;
            } else {
                result = std::move(blocks);
            }
        }
        // Allocated inside the try block, so running out of memory here also ends in 0 instead of
        // an exception.
        outPixels.reset(new uint8_t[result.bits.size()]);
    } catch (const std::bad_alloc&) {
        outPixels.reset();
        return 0;
    }
    std::memcpy(outPixels.get(), result.bits.data(), result.bits.size());
    outInfo = info;
    outInfo.width = result.width;
    // The sign of the height gives the row order. The rows were reduced in the order they were
    // stored, so the sign is carried over.
    outInfo.height = info.height < 0 ? -result.rows : result.rows;
    outInfo.sizeImage = static_cast<uint32_t>(result.bits.size());
    outInfo.xPelsPerMeter = static_cast<int32_t>(info.xPelsPerMeter / factor);
    outInfo.yPelsPerMeter = static_cast<int32_t>(info.yPelsPerMeter / factor);
    return static_cast<int64_t>(result.bits.size());
}

void ResampleBilinear24(const Image24& dst, const Image24& src)
{
    // Negative heights are refused here, unlike in DownsampleImage. The two buffers must not
    // overlap, because src is still read while dst is being written.
    if (dst.bits == nullptr || src.bits == nullptr || dst.width <= 0 || dst.height <= 0 || src.width <= 0 ||
        src.height <= 0)
        return;
    const int64_t dstStride = (static_cast<int64_t>(dst.width) * 3 + 3) / 4 * 4;
    const int64_t srcStride = (static_cast<int64_t>(src.width) * 3 + 3) / 4 * 4;
    auto clamp = [](int32_t v, int32_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
    for (int32_t j = 0; j < dst.height; ++j) {
        double sy = (j + 0.4999999) * src.height / dst.height - 0.5;
        // The position can be negative at the edge, so floor is needed: enlarging 2 rows to 4 puts
        // output row 0 at about -0.25, which gives y0 = -1 and fy = 0.75. Both neighbours then
        // clamp to row 0, and the edge row is repeated.
        int32_t y0 = static_cast<int32_t>(std::floor(sy));
        double fy = sy - y0;
        int32_t ya = clamp(y0, src.height - 1);
        int32_t yb = clamp(y0 + 1, src.height - 1);
        for (int32_t i = 0; i < dst.width; ++i) {
            double sx = (i + 0.4999999) * src.width / dst.width - 0.5;
            int32_t x0 = static_cast<int32_t>(std::floor(sx));
            double fx = sx - x0;
            int32_t xa = clamp(x0, src.width - 1);
            int32_t xb = clamp(x0 + 1, src.width - 1);
            const uint8_t* a = src.bits + ya * srcStride + xa * 3;
            const uint8_t* b = src.bits + ya * srcStride + xb * 3;
            const uint8_t* c = src.bits + yb * srcStride + xa * 3;
            const uint8_t* d = src.bits + yb * srcStride + xb * 3;
            uint8_t* to = dst.bits + j * dstStride + i * 3;
            for (int k = 0; k < 3; ++k) {
                double v = (1 - fx) * (1 - fy) * a[k] + fx * (1 - fy) * b[k] + (1 - fx) * fy * c[k] + fx * fy * d[k];
                // Rounded down; the small allowance keeps 255 x (1 - f) + 255 x f at 255.
                v += 1e-6;
                to[k] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
        }
    }
}

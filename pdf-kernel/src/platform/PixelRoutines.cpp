// CMYK conversion through the table or the corner colours, luminance into
// alpha and bilinear scaling.
#include "hul/PdfPixels.h"

#include "CpuFeatures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Converts CMYK to RGB by walking a four-dimensional grid of colours or by blending sixteen fixed
// corner colours, and picks the image scaler for the processor. CmykCache sits in front of the
// table converter and reuses recent results for nearly equal inputs. The grid has 17 nodes per
// axis and 3 bytes per node, so the strides are 3, 51, 867 and 14739, with black varying fastest.
// Scaling goes through a routine table that is built once, on first use.
constexpr int32_t kStrides[4] = {14739, 867, 51, 3};

// W(d, w) = (d x w + 8) / 15 toward zero, for d from -256 to 255 and w from 0 to 15,
// made while compiling (no work and no written pages when the library loads).
struct WeightTable {
    int16_t values[512 * 16] = {};
    constexpr WeightTable()
    {
        for (int32_t d = -256; d < 256; ++d)
            for (int32_t w = 0; w < 16; ++w)
                values[(d + 256) * 16 + w] = static_cast<int16_t>((d * w + 8) / 15);
    }
};

constexpr WeightTable kWeights;

// d must lie within -256 to 255 and w within 0 to 15, as nothing is checked. Dividing by 15 lets
// weight 15 cover a whole falling step: W(10, 15) = 158 / 15 = 10.
int32_t Weighted(int32_t d, int32_t w)
{
    return kWeights.values[(d + 256) * 16 + w];
}

// The index is a bit pattern: 8 for cyan, 4 for magenta, 2 for yellow and 1 for black.
constexpr float kCorners[16][3] = {
    {1, 1, 1},                {0.1373f, 0.1216f, 0.1255f}, {1, 0.9490f, 0},           {0.1098f, 0.1020f, 0},
    {0.9255f, 0, 0.5490f},    {0.1412f, 0, 0},             {0.9294f, 0.1098f, 0.1412f}, {0.1333f, 0, 0},
    {0, 0.6784f, 0.9373f},    {0, 0.0588f, 0.1412f},       {0, 0.6510f, 0.3137f},     {0, 0.0745f, 0},
    {0.1804f, 0.1922f, 0.5725f}, {0, 0, 0.0078f},          {0.2118f, 0.2119f, 0.2235f}, {0, 0, 0},
};

}  // namespace

// Keeps the pointer only, so the table must outlive the converter; lookups reach up to 17^4 * 3 =
// 250563 bytes.
CPdfCmykTableConverter::CPdfCmykTableConverter(const uint8_t* table) : m_table(table)
{
    for (int32_t input = 0; input < 4; ++input)
        for (int32_t v = 0; v < 256; ++v)
            m_offset[input][v] = ((v * 16) >> 8) * kStrides[input];
}

// Works in place: c, m and y receive red, green and blue, while k is only read. Without a table it
// returns -1 and leaves the rows alone.
int CPdfCmykTableConverter::ConvertRow8(uint8_t* c, uint8_t* m, uint8_t* y, uint8_t* k, int32_t count) const
{
    if (!m_table)
        return -1;
    uint8_t* channels[4] = {c, m, y, k};
    for (int32_t p = 0; p < count; ++p) {
        int32_t origin = 0;
        int32_t order[4] = {0, 1, 2, 3};
        int32_t weight[4];
        for (int32_t i = 0; i < 4; ++i) {
            origin += m_offset[i][channels[i][p]];
            weight[i] = channels[i][p] & 15;
        }
        // Largest weight first; equal weights keep cyan, magenta, yellow, black.
        for (int32_t i = 1; i < 4; ++i) {
            const int32_t moving = order[i];
            int32_t at = i;
            // The strict comparison keeps the sort stable, which fixes the path through the grid
            // when weights tie.
            while (at > 0 && weight[order[at - 1]] < weight[moving]) {
                order[at] = order[at - 1];
                --at;
            }
            order[at] = moving;
        }
        uint8_t out[3];
        for (int32_t ch = 0; ch < 3; ++ch) {
            int32_t vertex = origin;
            int32_t u = m_table[vertex + ch];
            // Walks from the cell's origin one axis at a time, reading at most five nodes instead
            // of sixteen. Each step moves the running value u towards the next node: from 200 to a
            // node of 180 with weight 8, W(20, 8) = 11 gives 189.
            for (int32_t i : order) {
                // A weight of 0 never steps beyond the grid: the last cell has weight 0.
                if (weight[i] == 0)
                    continue;
                vertex += kStrides[i];
                u -= Weighted(u - m_table[vertex + ch], weight[i]);
            }
            out[ch] = static_cast<uint8_t>(std::clamp(u, 0, 255));
        }
        c[p] = out[0];
        m[p] = out[1];
        y[p] = out[2];
    }
    return 0;
}

void CPdfCmykTableConverter::ConvertFloat(float* c, float* m, float* y, float* k) const
{
    // Clamps and then truncates, so 0.5 becomes 127.
    auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255); };
    uint8_t bc = byte(*c), bm = byte(*m), by = byte(*y), bk = byte(*k);
    ConvertRow8(&bc, &bm, &by, &bk, 1);
    *c = bc / 255.0f;
    *m = bm / 255.0f;
    *y = by / 255.0f;
    *k = bk;
}

bool CmykCache::Convert(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t rgb[3])
{
    if (!m_converter || !m_converter->IsReady())
        return false;
    const uint8_t key[4] = {c, m, y, k};
    for (int32_t e = 0; e < std::min(m_misses, 3); ++e) {
        bool near = true;
        // A hit needs every channel to differ by less than 3: 12 matches a stored 10, 13 doesn't.
        // The returned colour is that of the stored neighbour, so results can depend on the order
        // of calls.
        for (int32_t i = 0; i < 4 && near; ++i)
            near = std::abs(m_entries[e][i] - key[i]) < 3;
        if (near) {
            std::memcpy(rgb, m_entries[e] + 4, 3);
            return true;
        }
    }
    uint8_t channels[4] = {c, m, y, k};
    m_converter->ConvertRow8(&channels[0], &channels[1], &channels[2], &channels[3], 1);
    std::memcpy(rgb, channels, 3);
    // Up to three misses the counter is also the number of filled entries. Later it cycles through
    // 3, 4 and 5, so the oldest slot is replaced while all three stay searchable.
    uint8_t* slot = m_entries[m_misses % 3];
    std::memcpy(slot, key, 4);
    std::memcpy(slot + 4, rgb, 3);
    ++m_misses;
    if (m_misses > 3)
        m_misses = 3 + m_misses % 3;  // keeps the ring position without overflow
    return true;
}

void LuminanceToAlpha(uint8_t* destination, const uint8_t* source, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* s = source + 4 * i;
        // Only the fourth byte of each pixel is written, and the fraction is cut off: (100, 150,
        // 200) gives 140.75, stored as 140.
        destination[4 * i + 3] = static_cast<uint8_t>((299 * s[0] + 587 * s[1] + 114 * s[2]) * 0.001);
    }
}

void CmykToRgbCorners(float c, float m, float y, float k, float rgb[3])
{
    const float v[4] = {c, m, y, k};
    float sum[3] = {};
    for (int32_t corner = 0; corner < 16; ++corner) {
        float weight = 1;
        // A corner's weight multiplies v for each ink it contains and 1 - v for each it lacks, and
        // the sixteen weights sum to 1. Pure cyan selects corner 8 alone; half cyan mixes corners
        // 0 and 8 equally.
        for (int32_t i = 0; i < 4; ++i)
            weight *= (corner >> (3 - i)) & 1 ? v[i] : 1 - v[i];
        for (int32_t ch = 0; ch < 3; ++ch)
            sum[ch] += weight * kCorners[corner][ch];
    }
    for (int32_t ch = 0; ch < 3; ++ch)
        rgb[ch] = std::clamp(sum[ch], 0.0f, 1.0f);
}

namespace {

bool HasVectorVariants()
{
#if defined(__x86_64__) || defined(__i386__)
    // The vector scaler's byte shuffle needs SSSE3 besides SSE3.
    return GetCpuFeatures().sse3 && GetCpuFeatures().ssse3;
#else
    return false;
#endif
}

PdfPixelRoutines MakePixelRoutines()
{
    PdfPixelRoutines routines;
#if defined(__x86_64__) || defined(__i386__)
    routines.mmx = GetCpuFeatures().mmx;
    routines.sse = GetCpuFeatures().sse;
    routines.sse2 = GetCpuFeatures().sse2;
    routines.sse3 = GetCpuFeatures().sse3;
#endif
    // Otherwise the pointer keeps the structure's default, which must be callable because
    // ScaleImageBilinear doesn't test it.
    if (HasVectorVariants())
        routines.scaleImageBilinear = ScaleImageBilinearVector;
    return routines;
}

}  // namespace

const PdfPixelRoutines* GetPixelRoutines()
{
    // Initialised once even if several threads arrive together, and valid until the process ends.
    static const PdfPixelRoutines routines = MakePixelRoutines();
    return &routines;
}

// Nothing to free, since the routine table has static storage.
void ReleasePixelRoutines() {}

bool ScaleImageBilinear(const PdfDibHeader* source, const uint8_t* sourceBits, const PdfDibHeader* destination,
                        uint8_t* destinationBits, double factorX, double factorY, int32_t left, int32_t top,
                        int32_t widthLimit, int32_t heightLimit)
{
    return GetPixelRoutines()->scaleImageBilinear(source, sourceBits, destination, destinationBits, factorX, factorY,
                                                   left, top, widthLimit, heightLimit);
}

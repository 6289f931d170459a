// The vector variant of bilinear scaling (SSSE3), the same bytes as the plain
// one: across, a column's two source pixels are interleaved by one byte
// shuffle and blended by one multiply-add against the column's weight pair;
// rows are blended sixteen bytes at a time.
#include "BilinearScaling.h"
#include "CpuFeatures.h"

#include "hul/PdfPixels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

#define DRAVO_SSSE3 __attribute__((target("ssse3")))

// A column of the vector across kernel: the byte offset of its first source
// pixel and the weights (256 - w, w) three times, then 0, 0.
struct alignas(16) VectorColumn {
    int16_t weights[8];
};

DRAVO_SSSE3 __m128i AcrossColumn(const uint8_t* pixels, __m128i weights)
{
    // a.r b.r a.g b.g a.b b.b as 16-bit values, then zeros.
    const __m128i interleave = _mm_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1);
    const __m128i pair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels));
    const __m128i sums = _mm_madd_epi16(_mm_shuffle_epi8(pair, interleave), weights);
    return _mm_srli_epi32(_mm_add_epi32(sums, _mm_set1_epi32(128)), 8);
}

// Columns whose eight bytes from their first pixel lie within the row go four
// at a time through the vector path; the others one at a time.
DRAVO_SSSE3 void VectorAcross(const bilinear::Plan& plan, const VectorColumn* columns, const uint32_t* offsets,
                              const uint8_t* wide, const uint8_t* row, uint8_t* out)
{
    const __m128i compact = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const int64_t cols = plan.cols;
    int64_t i = 0;
    for (; i + 4 <= cols; i += 4) {
        if (!wide[i >> 2]) {
            for (int64_t k = i; k < i + 4; ++k)
                bilinear::AcrossOne(plan, row, plan.steps[k], out + 3 * k);
            continue;
        }
        const auto weights = reinterpret_cast<const __m128i*>(columns + i);
        const __m128i v0 = AcrossColumn(row + offsets[i], _mm_load_si128(weights));
        const __m128i v1 = AcrossColumn(row + offsets[i + 1], _mm_load_si128(weights + 1));
        const __m128i v2 = AcrossColumn(row + offsets[i + 2], _mm_load_si128(weights + 2));
        const __m128i v3 = AcrossColumn(row + offsets[i + 3], _mm_load_si128(weights + 3));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(v0, v1), _mm_packs_epi32(v2, v3));
        // Twelve bytes of output; the four after them are overwritten by the next group or lie in the slack.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * i), _mm_shuffle_epi8(bytes, compact));
    }
    for (; i < cols; ++i)
        bilinear::AcrossOne(plan, row, plan.steps[i], out + 3 * i);
}

DRAVO_SSSE3 void VectorBlend(const uint8_t* h0, const uint8_t* h1, uint16_t w, int64_t count, uint8_t* out)
{
    const uint16_t w0 = static_cast<uint16_t>(bilinear::kWeightOne - w);
    const __m128i weight0 = _mm_set1_epi16(static_cast<int16_t>(w0));
    const __m128i weight1 = _mm_set1_epi16(static_cast<int16_t>(w));
    const __m128i zero = _mm_setzero_si128();
    int64_t j = 0;
    for (; j + 16 <= count; j += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h0 + j));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h1 + j));
        const __m128i low = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), weight0),
                                                         _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), weight1)),
                                           8);
        const __m128i high = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), weight0),
                                                          _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), weight1)),
                                            8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_packus_epi16(low, high));
    }
    for (; j < count; ++j)
        out[j] = static_cast<uint8_t>(static_cast<uint16_t>(h0[j] * w0 + h1[j] * w) >> 8);
}

void ScaleVector(const bilinear::Plan& plan)
{
    const size_t cols = static_cast<size_t>(plan.cols);
    std::vector<VectorColumn> columns(cols);
    std::vector<uint32_t> offsets(cols);
    // A group of four columns goes the vector way when each reads eight bytes
    // within the row (x0 + 2 < width; the row of a palette image is expanded
    // into a buffer of the same rule).
    std::vector<uint8_t> wide(cols / 4, 1);
    for (size_t i = 0; i < cols; ++i) {
        const bilinear::ColumnStep& step = plan.steps[i];
        const auto w1 = static_cast<int16_t>(step.weight);
        const auto w0 = static_cast<int16_t>(bilinear::kWeightOne - step.weight);
        columns[i] = {{w0, w1, w0, w1, w0, w1, 0, 0}};
        offsets[i] = 3 * step.column;
        if (int64_t{step.column} + 2 >= plan.sourceWidth && i / 4 < wide.size())
            wide[i / 4] = 0;
    }
    bilinear::Run(
        plan,
        [&](const uint8_t* row, uint8_t* out) {
            VectorAcross(plan, columns.data(), offsets.data(), wide.data(), row, out);
        },
        VectorBlend);
}

#undef DRAVO_SSSE3

}  // namespace

#endif

bool ScaleImageBilinearVector(const PdfDibHeader* source, const uint8_t* sourceBits, const PdfDibHeader* destination,
                              uint8_t* destinationBits, double factorX, double factorY, int32_t left, int32_t top,
                              int32_t widthLimit, int32_t heightLimit)
{
#if defined(__x86_64__) || defined(__i386__)
    if (GetCpuFeatures().ssse3)
        return bilinear::WithPlan(source, sourceBits, destination, destinationBits, factorX, factorY, left, top,
                                  widthLimit, heightLimit, ScaleVector);
#endif
    return ScaleImageBilinearPlain(source, sourceBits, destination, destinationBits, factorX, factorY, left, top,
                                   widthLimit, heightLimit);
}

// The conversions of the colour-space families.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "hul/PdfColorSpace.h"
#include "hul/PdfPixels.h"
#include "hul/PdfPlatform.h"

namespace {

// The three weights add up to 1, so equal components keep their value, while pure red (1, 0, 0)
// gives 0.299.
double Gray(double r, double g, double b)
{
    return PdfClip01(0.299 * r + 0.587 * g + 0.114 * b);
}

// Moves the part common to all three inks into black, so at least one of the first three results
// is 0. RGB (0.2, 0.5, 0.9) gives inks 0.8, 0.5 and 0.1, then k = 0.1 and the result (0.7, 0.4, 0,
// 0.1).
void CmykOf(double r, double g, double b, double cmyk[4])
{
    const double c = PdfClip01(1 - r);
    const double m = PdfClip01(1 - g);
    const double y = PdfClip01(1 - b);
    const double k = std::min({c, m, y});
    cmyk[0] = c - k;
    cmyk[1] = m - k;
    cmyk[2] = y - k;
    cmyk[3] = k;
}

// The table converter and its cache of recent colours, under one lock.
bool TableRGB(const double* in, double rgb[3])
{
    static std::mutex lock;
    const CPdfCmykTable& table = CPdfCmykTable::Get();
    // False is no error here: the CMYK caller falls back to interpolating between the corner
    // colours.
    if (!table.IsLoaded() || !table.GetUse() || table.Data() == nullptr)
        return false;
    std::lock_guard guard(lock);
    static const uint8_t* bound = nullptr;
    static std::unique_ptr<CPdfCmykTableConverter> converter;
    static std::unique_ptr<CmykCache> cache;
    // The cache works through the converter's raw pointer and holds colours of one table, so both
    // are made again as soon as the table's data has another address.
    if (bound != table.Data()) {
        bound = table.Data();
        converter = std::make_unique<CPdfCmykTableConverter>(bound);
        cache = std::make_unique<CmykCache>(converter.get());
    }
    uint8_t bytes[4];
    // The product is truncated, not rounded: 0.5 becomes 127. Colours that fall on the same four
    // bytes share one cache entry.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(PdfClip01(in[i]) * 255);
    uint8_t out[3];
    if (!cache->Convert(bytes[0], bytes[1], bytes[2], bytes[3], out))
        return false;
    for (int i = 0; i < 3; ++i)
        rgb[i] = out[i] / 255.0;
    return true;
}

// Lab to XYZ to RGB.
constexpr double kLabMatrix[3][3] = {{3.240449, -1.537136, -0.498531},
                                     {-0.969265, 1.876011, 0.041556},
                                     {0.055643, -0.204026, 1.057229}};

// The cube and the straight line meet at 6/29, where both give about 0.008856, so the curve has no
// jump. Below 4/29 the line turns negative, which the caller clips only after the matrix step.
double LabF(double u)
{
    return u >= 0.20689655172413793 ? u * u * u : (u - 0.13793103448275862) * 0.12841854934601665;
}

}  // namespace

double PdfClip01(double x)
{
    return x < 0 ? 0 : x > 1 ? 1 : x;
}

// Writes blue first and an opaque alpha last. Each channel is clipped before the cast so that it
// fits a byte, and then truncated: 0.999 gives 254, and only 1 or more gives 255.
void PdfPackBGRA(double r, double g, double b, uint8_t out[4])
{
    out[0] = static_cast<uint8_t>(PdfClip01(b) * 255);
    out[1] = static_cast<uint8_t>(PdfClip01(g) * 255);
    out[2] = static_cast<uint8_t>(PdfClip01(r) * 255);
    out[3] = 255;
}

int32_t CPdfColorSpace::Release()
{
    const int32_t count = --m_refCount;
    if (count <= 0)
        delete this;
    return count;
}

// Gray by way of the family's own GetRGB, for the families that have no direct formula. The fast
// flag is false, so a CMYK colour underneath may use the table.
void CPdfColorSpace::GetGray(const double* in, double* gray) const
{
    double rgb[3];
    GetRGB(in, rgb, false);
    *gray = Gray(rgb[0], rgb[1], rgb[2]);
}

void CPdfColorSpace::GetCMYK(const double* in, double cmyk[4]) const
{
    double rgb[3];
    GetRGB(in, rgb, false);
    CmykOf(rgb[0], rgb[1], rgb[2], cmyk);
}

// The second array holds widths, not upper bounds: a sample is later mapped as low + sample *
// width / maxSample. The sample maximum does not matter for components that run from 0 to 1.
void CPdfColorSpace::GetDefaultRanges(double* low, double* width, int32_t) const
{
    for (int32_t i = 0; i < GetComponentCount() && i < kPdfMaxColorComponents; ++i) {
        low[i] = 0;
        width[i] = 1;
    }
}

void CPdfDeviceGrayColorSpace::GetGray(const double* in, double* gray) const
{
    *gray = PdfClip01(in[0]);
}

void CPdfDeviceGrayColorSpace::GetRGB(const double* in, double rgb[3], bool) const
{
    rgb[0] = rgb[1] = rgb[2] = PdfClip01(in[0]);
}

// Gray is carried by black alone: 0.25 gives k = 0.75 and no coloured ink.
void CPdfDeviceGrayColorSpace::GetCMYK(const double* in, double cmyk[4]) const
{
    cmyk[0] = cmyk[1] = cmyk[2] = 0;
    cmyk[3] = PdfClip01(1 - in[0]);
}

void CPdfDeviceRGBColorSpace::GetRGB(const double* in, double rgb[3], bool) const
{
    for (int i = 0; i < 3; ++i)
        rgb[i] = PdfClip01(in[i]);
}

// Weighs the inks like the RGB channels they absorb and subtracts black in full. Inks (1, 0, 0,
// 0.2) give 1 - 0.2 - 0.299 = 0.501; heavy inks that add up to more than 1 are clipped to black.
void CPdfDeviceCMYKColorSpace::GetGray(const double* in, double* gray) const
{
    *gray = PdfClip01(1 - in[3] - 0.299 * in[0] - 0.587 * in[1] - 0.114 * in[2]);
}

void CPdfDeviceCMYKColorSpace::GetRGB(const double* in, double rgb[3], bool fast) const
{
    bool blank = true;
    // Four inks within 0.0001 of zero count as bare paper and give exact white, whatever the table
    // or the interpolation would return for them.
    for (int i = 0; i < 4; ++i)
        blank = blank && in[i] > -0.0001 && in[i] < 0.0001;
    if (blank) {
        rgb[0] = rgb[1] = rgb[2] = 1;
        return;
    }
    // The fast flag skips the table altogether. Without it, a table that is not loaded, not in use
    // or fails to convert also ends in the corner interpolation below.
    if (!fast && TableRGB(in, rgb))
        return;
    float out[3];
    CmykToRgbCorners(static_cast<float>(PdfClip01(in[0])), static_cast<float>(PdfClip01(in[1])),
                     static_cast<float>(PdfClip01(in[2])), static_cast<float>(PdfClip01(in[3])), out);
    for (int i = 0; i < 3; ++i)
        rgb[i] = out[i];
}

void CPdfDeviceCMYKColorSpace::GetCMYK(const double* in, double cmyk[4]) const
{
    for (int i = 0; i < 4; ++i)
        cmyk[i] = PdfClip01(in[i]);
}

// Only the calibration values are carried over; the reference count is the new object's own.
CPdfColorSpace* CPdfCalGrayColorSpace::Copy() const
{
    auto* copy = new CPdfCalGrayColorSpace();
    std::copy(whitePoint, whitePoint + 3, copy->whitePoint);
    std::copy(blackPoint, blackPoint + 3, copy->blackPoint);
    copy->gamma = gamma;
    return copy;
}

CPdfColorSpace* CPdfCalRGBColorSpace::Copy() const
{
    auto* copy = new CPdfCalRGBColorSpace();
    std::copy(whitePoint, whitePoint + 3, copy->whitePoint);
    std::copy(blackPoint, blackPoint + 3, copy->blackPoint);
    std::copy(gamma, gamma + 3, copy->gamma);
    std::copy(matrix, matrix + 9, copy->matrix);
    return copy;
}

CPdfColorSpace* CPdfLabColorSpace::Copy() const
{
    auto* copy = new CPdfLabColorSpace();
    std::copy(whitePoint, whitePoint + 3, copy->whitePoint);
    std::copy(blackPoint, blackPoint + 3, copy->blackPoint);
    std::copy(range, range + 4, copy->range);
    std::copy(scale, scale + 3, copy->scale);
    return copy;
}

// Finds the factor that brings the white point to exactly 1 in each RGB channel. It has to run
// again whenever whitePoint changes, since GetRGB relies on the stored factors. A zero product
// keeps the factor 1 instead of dividing by zero.
void CPdfLabColorSpace::ComputeScales()
{
    for (int i = 0; i < 3; ++i) {
        const double dot = kLabMatrix[i][0] * whitePoint[0] + kLabMatrix[i][1] * whitePoint[1] +
                           kLabMatrix[i][2] * whitePoint[2];
        scale[i] = dot != 0 ? 1 / dot : 1;
    }
}

void CPdfLabColorSpace::GetRGB(const double* in, double rgb[3], bool) const
{
    // L = 100 with a = b = 0 gives t = 1, so xyz is the white point and the scales turn it into
    // RGB (1, 1, 1). L = 0 gives t = 16/116, where LabF is 0, hence black.
    const double t = (in[0] + 16) / 116;
    const double xyz[3] = {whitePoint[0] * LabF(t + in[1] / 500), whitePoint[1] * LabF(t),
                           whitePoint[2] * LabF(t - in[2] / 200)};
    for (int i = 0; i < 3; ++i) {
        const double v = kLabMatrix[i][0] * xyz[0] + kLabMatrix[i][1] * xyz[1] + kLabMatrix[i][2] * xyz[2];
        // The clip must come before the power: colours outside the RGB gamut make the product
        // negative, and the root of a negative number is NaN.
        rgb[i] = std::pow(PdfClip01(scale[i] * v), 0.5);
    }
}

void CPdfLabColorSpace::GetGray(const double* in, double* gray) const
{
    CPdfColorSpace::GetGray(in, gray);
}

void CPdfLabColorSpace::GetCMYK(const double* in, double cmyk[4]) const
{
    CPdfColorSpace::GetCMYK(in, cmyk);
}

// Lightness runs from 0 to 100, and the other two take the bounds stored in pairs: a range of -100
// to 100 becomes low -100 and width 200.
void CPdfLabColorSpace::GetDefaultRanges(double* low, double* width, int32_t) const
{
    low[0] = 0;
    width[0] = 100;
    low[1] = range[0];
    width[1] = range[1] - range[0];
    low[2] = range[2];
    width[2] = range[3] - range[2];
}

// The alternate is copied as well, so the two spaces do not share it, while the profile handle is
// simply assigned.
CPdfColorSpace* CPdfICCBasedColorSpace::Copy() const
{
    auto* copy = new CPdfICCBasedColorSpace(m_n, m_alternate->Copy());
    std::copy(rangeMin, rangeMin + kPdfMaxColorComponents, copy->rangeMin);
    std::copy(rangeMax, rangeMax + kPdfMaxColorComponents, copy->rangeMax);
    copy->profile = profile;
    return copy;
}

void CPdfICCBasedColorSpace::GetDefaultRanges(double* low, double* width, int32_t) const
{
    for (int32_t i = 0; i < m_n && i < kPdfMaxColorComponents; ++i) {
        low[i] = rangeMin[i];
        width[i] = rangeMax[i] - rangeMin[i];
    }
}

CPdfColorSpace* CPdfIndexedColorSpace::Copy() const
{
    return new CPdfIndexedColorSpace(m_base->Copy(), m_hival, m_lookup);
}

// The palette is a run of rows of n bytes, one row per index: with a three-component base, index 2
// reads bytes 6 to 8. Clamping the index to hival keeps the read inside the table, which must hold
// (hival + 1) * n bytes.
void CPdfIndexedColorSpace::BaseComponents(int64_t index, double* out) const
{
    const int32_t n = m_base->GetComponentCount();
    index = std::clamp<int64_t>(index, 0, m_hival);
    for (int32_t j = 0; j < n && j < kPdfMaxColorComponents; ++j)
        out[j] = m_lookup[static_cast<size_t>(index * n + j)] / 255.0;
}

void CPdfIndexedColorSpace::Base(const double* in, double* out) const
{
    // The value is bounded before the cast because converting a double that does not fit an
    // integer is undefined; NaN and infinities take entry 0. Adding 0.5 rounds, so 2.5 selects
    // entry 3, and BaseComponents clamps what is still out of range.
    const double x = std::isfinite(in[0]) ? std::clamp(in[0], -1.0, m_hival + 1.0) : 0;
    BaseComponents(static_cast<int64_t>(std::trunc(x + 0.5)), out);
}

void CPdfIndexedColorSpace::GetGray(const double* in, double* gray) const
{
    double base[kPdfMaxColorComponents] = {};
    Base(in, base);
    m_base->GetGray(base, gray);
}

void CPdfIndexedColorSpace::GetRGB(const double* in, double rgb[3], bool) const
{
    double base[kPdfMaxColorComponents] = {};
    Base(in, base);
    m_base->GetRGB(base, rgb, false);
}

void CPdfIndexedColorSpace::GetCMYK(const double* in, double cmyk[4]) const
{
    double base[kPdfMaxColorComponents] = {};
    Base(in, base);
    m_base->GetCMYK(base, cmyk);
}

// A width equal to the largest sample makes the default mapping the identity: for 4 bits, sample 7
// gives 7 * 15 / 15 = 7, the palette index itself.
void CPdfIndexedColorSpace::GetDefaultRanges(double* low, double* width, int32_t maxSample) const
{
    low[0] = 0;
    width[0] = maxSample;
}

CPdfColorSpace* CPdfTintColorSpace::Copy() const
{
    return new CPdfTintColorSpace(m_family, m_names, m_alternate->Copy(), m_transform->Copy());
}

// Runs the tint function on zero-padded local buffers. The result buffer has the function's own
// maximum size, and out must have room for kPdfMaxColorComponents values, because that many are
// written whatever the alternate needs.
void CPdfTintColorSpace::Tint(const double* in, double* out) const
{
    double tints[kPdfMaxColorComponents] = {};
    std::copy(in, in + std::min<int32_t>(GetComponentCount(), kPdfMaxColorComponents), tints);
    double result[CPdfFunction::kMaxInOut] = {};
    m_transform->Transform(tints, result);
    std::copy(result, result + kPdfMaxColorComponents, out);
}

void CPdfTintColorSpace::GetGray(const double* in, double* gray) const
{
    double alt[kPdfMaxColorComponents] = {};
    Tint(in, alt);
    m_alternate->GetGray(alt, gray);
}

void CPdfTintColorSpace::GetRGB(const double* in, double rgb[3], bool fast) const
{
    double alt[kPdfMaxColorComponents] = {};
    Tint(in, alt);
    // DeviceN hands the caller's fast flag on; Separation never.
    m_alternate->GetRGB(alt, rgb, m_family == PDFCS_DEVICEN ? fast : false);
}

void CPdfTintColorSpace::GetCMYK(const double* in, double cmyk[4]) const
{
    double alt[kPdfMaxColorComponents] = {};
    Tint(in, alt);
    m_alternate->GetCMYK(alt, cmyk);
}

// A pattern space without an underlying space stays that way in the copy.
CPdfColorSpace* CPdfPatternColorSpace::Copy() const
{
    return new CPdfPatternColorSpace(m_under ? m_under->Copy() : nullptr);
}

// Without an underlying space there are no components to convert, so in is not read and the colour
// is black; GetRGB and GetCMYK agree with this.
void CPdfPatternColorSpace::GetGray(const double* in, double* gray) const
{
    if (m_under)
        m_under->GetGray(in, gray);
    else
        *gray = 0;
}

void CPdfPatternColorSpace::GetRGB(const double* in, double rgb[3], bool) const
{
    if (m_under)
        m_under->GetRGB(in, rgb, false);
    else
        rgb[0] = rgb[1] = rgb[2] = 0;
}

void CPdfPatternColorSpace::GetCMYK(const double* in, double cmyk[4]) const
{
    if (m_under) {
        m_under->GetCMYK(in, cmyk);
    } else {
        cmyk[0] = cmyk[1] = cmyk[2] = 0;
        cmyk[3] = 1;
    }
}

// Transformation of device-independent bitmaps: mirror, flip, shear, rotate,
// scale and inverse mapping on packed rows of 1, 4, 8, 24 and 32 bits.
#include "hul/PdfDib.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hul/PdfHelpers.h"

namespace {

// Builds changed copies of packed bitmaps and leaves the source pixels as they are.
// PdfTransformDib is the main path: PdfPlanTransform splits the matrix into mirror, flip, shear
// and rotation, which run as separate steps before a final scaling, or else asks for one inverse
// mapping by DibTransformGeneral. The public operations check their input with UsableDib and then
// read and write pixels through DibView, which checks nothing itself. New bitmaps are a header
// block with the palette behind it and a separate block of rows, both from the C allocator and
// owned by the caller.
constexpr double kPi = 3.1415926;
// Bounds either side of a bitmap, so that strides and stride times height stay far inside 64 bits.
constexpr int64_t kMaxDibSide = int64_t{1} << 24;

// A view of one bitmap's rows with pixel access (y counts rows in memory).
struct DibView {
    int64_t width;
    int64_t height;
    int32_t bits;
    int64_t stride;
    uint8_t* rows;

    // Nothing is validated here, so the header must have passed UsableDib or come from DibCreate.
    // The const is cast away to let one type serve both sides; a view of a source must not be
    // given to Set.
    DibView(const PdfDibHeader* h, const uint8_t* r)
        : width(h->width), height(std::llabs(static_cast<long long>(h->height))), bits(h->bitCount),
          stride(DibStride(h->width, h->bitCount)), rows(const_cast<uint8_t*>(r))
    {
    }
    uint8_t* Row(int64_t y) const { return rows + y * stride; }
    // Gives the palette index for 1, 4 and 8 bits and the packed colour for 24 and 32, with the
    // first stored byte in the lowest bits. The leftmost pixel sits in the highest bits of its
    // byte: for 4 bits, x = 0 is the upper half and x = 1 the lower. The caller keeps x and y in
    // range.
    uint32_t Get(int64_t x, int64_t y) const
    {
        const uint8_t* row = Row(y);
        switch (bits) {
        case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case 4: return x & 1 ? row[x >> 1] & 15 : row[x >> 1] >> 4;
        case 8: return row[x];
        case 24: return row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
        default: return row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16 | static_cast<uint32_t>(row[4 * x + 3]) << 24;
        }
    }
    // The inverse of Get. For 1 and 4 bits it reads the byte back and changes just the pixel's own
    // bits, so the byte must already hold something defined.
    void Set(int64_t x, int64_t y, uint32_t v) const
    {
        uint8_t* row = Row(y);
        switch (bits) {
        case 1: {
            const auto mask = static_cast<uint8_t>(0x80 >> (x & 7));
            row[x >> 3] = static_cast<uint8_t>(v ? row[x >> 3] | mask : row[x >> 3] & ~mask);
            break;
        }
        case 4:
            row[x >> 1] = static_cast<uint8_t>(x & 1 ? (row[x >> 1] & 0xF0) | (v & 15)
                                                     : (row[x >> 1] & 0x0F) | (v & 15) << 4);
            break;
        case 8: row[x] = static_cast<uint8_t>(v); break;
        case 24:
            row[3 * x] = static_cast<uint8_t>(v);
            row[3 * x + 1] = static_cast<uint8_t>(v >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(v >> 16);
            break;
        default:
            for (int k = 0; k < 4; ++k)
                row[4 * x + k] = static_cast<uint8_t>(v >> (8 * k));
        }
    }
};

bool UsableDib(const PdfDibHeader* h, const uint8_t* rows)
{
    // INT32_MIN is refused because its absolute value does not fit the int32_t height of a result.
    if (!h || !rows || h->width <= 0 || h->height == 0 || h->height == INT32_MIN)
        return false;
    const int32_t b = h->bitCount;
    // A positive stride also means that the width is at most kMaxDibSide, since DibStride gives -1
    // beyond it.
    return (b == 1 || b == 4 || b == 8 || b == 24 || b == 32) && DibStride(h->width, b) > 0 &&
           DibStride(h->width, b) * std::llabs(static_cast<long long>(h->height)) <= kMaxDibBytes;
}

// The rows of src into dst (of its size and depth), in their order or
// flipped: the bytes that hold only pixels are copied, the rest of the row
// set white, then the pixels of a last partial byte copied one by one.
void MoveRows(const DibView& src, const DibView& dst, bool flipY)
{
    // For a 1-bit row of 10 pixels this is 1: one byte is copied, the rest is set to 0xFF, and
    // pixels 8 and 9 follow through Set. The fill has to come before those Set calls, which keep
    // the neighbouring bits.
    const int64_t whole = src.width * src.bits / 8;
    for (int64_t y = 0; y < src.height; ++y) {
        const int64_t to = flipY ? src.height - 1 - y : y;
        std::memcpy(dst.Row(to), src.Row(y), static_cast<size_t>(whole));
        std::memset(dst.Row(to) + whole, 0xFF, static_cast<size_t>(dst.stride - whole));
        // At 8, 24 and 32 bits the whole bytes already cover the row, so this loop does not run.
        for (int64_t x = whole * 8 / src.bits; x < src.width; ++x)
            dst.Set(x, to, src.Get(x, y));
    }
}

// A new bitmap of the same depth and palette as h; its rows white (all bits
// set) unless the caller writes every byte of them.
bool CreateLike(const PdfDibHeader* h, int64_t width, int64_t height, PdfDibHeader** out, uint8_t** rows,
                bool filled = true)
{
    // The count decides both the size of the new header block and the bytes copied below. The
    // source's colorsUsed is then put back, because 0 there means a full palette while DibCreate
    // stores the explicit count.
    const int64_t palette = DibPaletteCount(h);
    if (!(filled ? DibCreate : DibCreateUnfilled)(width, height, h->bitCount, palette, out, rows))
        return false;
    (*out)->colorsUsed = h->colorsUsed;
    std::memcpy(DibPalette(*out), DibPalette(h), static_cast<size_t>(palette * 4));
    return true;
}

// For each target index the source run [first, end): runs that partition the
// source when shrinking, one repeated index when enlarging.
void AxisRuns(int64_t source, int64_t target, std::vector<int64_t>* first, std::vector<int64_t>* end)
{
    // Every index starts with the run [0, 1), so no run is empty.
    first->assign(static_cast<size_t>(target), 0);
    end->assign(static_cast<size_t>(target), 1);
    if (target < source) {
        // Works like a line-drawing accumulator: each source index adds target, and a run closes
        // when the sum reaches source. For 5 to 2 the sums are 2, 4, 6, which closes [0, 3) and
        // leaves 1, then 3, 5, which closes [3, 5).
        int64_t sum = 0;
        int64_t t = 0;
        int64_t start = 0;
        for (int64_t s = 0; s < source && t < target; ++s) {
            sum += target;
            if (sum >= source) {
                sum -= source;
                (*first)[t] = start;
                (*end)[t] = s + 1;
                ++t;
                start = s + 1;
            }
        }
    } else {
        // For 2 to 5 the source indexes are 0, 0, 0, 1, 1.
        for (int64_t t = 0; t < target; ++t) {
            (*first)[t] = t * source / target;
            (*end)[t] = (*first)[t] + 1;
        }
    }
}

// Finds the first pure white entry (three times 255 is 765), or else the first of the brightest by
// the plain sum of its channels. An empty palette gives 0.
uint32_t WhiteIndex(const PdfDibHeader* h)
{
    const int64_t count = DibPaletteCount(h);
    const uint8_t* p = DibPalette(h);
    int64_t best = 0;
    int32_t bestSum = -1;
    for (int64_t i = 0; i < count; ++i) {
        const int32_t sum = p[4 * i] + p[4 * i + 1] + p[4 * i + 2];
        if (sum == 765)
            return static_cast<uint32_t>(i);
        if (sum > bestSum) {
            bestSum = sum;
            best = i;
        }
    }
    return static_cast<uint32_t>(best);
}

// Matches the allocation in DibCreateUnfilled. Clearing both pointers makes a second call
// harmless.
void FreeDib(PdfDibHeader** h, uint8_t** rows)
{
    std::free(*h);
    std::free(*rows);
    *h = nullptr;
    *rows = nullptr;
}

}  // namespace

int64_t DibPaletteCount(const PdfDibHeader* header)
{
    if (header->bitCount >= 24)
        return 0;
    // A count larger than the depth can address is cut down: 300 colours at 4 bits become 16. Zero
    // stands for the full palette.
    if (header->colorsUsed)
        return std::min<int64_t>(header->colorsUsed, int64_t{1} << header->bitCount);
    return int64_t{1} << header->bitCount;
}

// Bytes in a row rounded up to a multiple of four: 5 pixels of 24 bits are 120 bits, so (120 + 31)
// / 32 * 4 = 16. Unusable sizes give -1, which callers have to test before multiplying.
int64_t DibStride(int64_t width, int32_t bits)
{
    if (width <= 0 || width > kMaxDibSide || bits <= 0 || bits > 32)
        return -1;
    return (bits * width + 31) / 32 * 4;
}

bool DibCreate(int64_t width, int64_t height, int32_t bits, int64_t paletteCount, PdfDibHeader** header,
               uint8_t** rows)
{
    // The fill covers padding and unused bits as well, so the operations that write pixel by pixel
    // need not care about them.
    if (!DibCreateUnfilled(width, height, bits, paletteCount, header, rows))
        return false;
    std::memset(*rows, 0xFF, (*header)->sizeImage);  // stride x height, at most kMaxDibBytes
    return true;
}

// Leaves the rows uninitialised, so it suits callers that go on to write each byte, padding
// included. Both outputs are null after any failure.
bool DibCreateUnfilled(int64_t width, int64_t height, int32_t bits, int64_t paletteCount, PdfDibHeader** header,
                       uint8_t** rows)
{
    *header = nullptr;
    *rows = nullptr;
    const int64_t stride = DibStride(width, bits);
    // The stride is tested first, since -1 times the height would pass the size limit.
    if (stride < 0 || height <= 0 || height > kMaxDibSide || stride * height > kMaxDibBytes || paletteCount < 0 ||
        paletteCount > 256)
        return false;
    // The palette lies directly behind the header in the same block and starts zeroed.
    auto* h = static_cast<PdfDibHeader*>(std::calloc(1, sizeof(PdfDibHeader) + static_cast<size_t>(paletteCount) * 4));
    auto* r = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(stride * height)));
    if (!h || !r) {
        // One of the two allocations may have succeeded; free accepts the null one.
        std::free(h);
        std::free(r);
        return false;
    }
    *h = PdfDibHeader{};
    h->width = static_cast<int32_t>(width);
    h->height = static_cast<int32_t>(height);
    h->bitCount = static_cast<uint16_t>(bits);
    h->sizeImage = static_cast<uint32_t>(stride * height);
    h->colorsUsed = bits < 24 ? static_cast<uint32_t>(paletteCount) : 0;
    *header = h;
    *rows = r;
    return true;
}

// Brings an angle into the range above 0 up to 360, where 360 means no turn: -90 becomes 270, and
// 0, 0.00005 and non-finite values become 360. DibRotate relies on this when it compares with 360
// and not with 0.
double NormalizeAngle(double angle)
{
    if (!std::isfinite(angle))
        return 360;
    angle = std::fmod(angle, 360.0);
    if (angle <= 0)
        angle += 360;
    return std::fabs(angle) < 0.0001 || std::fabs(angle - 360) < 0.0001 ? 360 : angle;
}

// Serves palette depths only. The y here counts rows in memory, and an unusable or deeper bitmap
// gives 0.
uint32_t DibGetPixel(const PdfDibHeader* header, const uint8_t* rows, int32_t x, int32_t y)
{
    if (!UsableDib(header, rows) || header->bitCount > 8 || DibPaletteCount(header) == 0)
        return 0;
    const DibView v(header, rows);
    if (x < 0 || y < 0 || x >= v.width || y >= v.height)
        return rows[0];
    return v.Get(x, y);
}

bool DibMirror(const PdfDibHeader* header, const uint8_t* rows, bool mirrorX, bool flipY, PdfDibHeader** outHeader,
               uint8_t** outRows)
{
    if (!UsableDib(header, rows))
        return false;
    const DibView src(header, rows);
    // mirrorX doubles as the request for a filled bitmap: Set leaves the padding alone and so
    // needs the fill, while MoveRows writes each byte of the row.
    if (!CreateLike(header, src.width, src.height, outHeader, outRows, mirrorX))
        return false;
    const DibView dst(*outHeader, *outRows);
    if (!mirrorX) {
        MoveRows(src, dst, flipY);
        return true;
    }
    // Mirroring goes by pixels and not by bytes, as several pixels share a byte at 1 and 4 bits.
    for (int64_t y = 0; y < src.height; ++y)
        for (int64_t x = 0; x < src.width; ++x)
            dst.Set(src.width - 1 - x, flipY ? src.height - 1 - y : y, src.Get(x, y));
    return true;
}

bool DibFlipVertical(const PdfDibHeader* header, const uint8_t* rows, PdfDibHeader** outHeader, uint8_t** outRows)
{
    return DibMirror(header, rows, false, true, outHeader, outRows);
}

// Writes into the caller's memory and allocates nothing. outHeader needs room for the header and
// the palette behind it, outRows for stride times height bytes, whose earlier content does not
// matter because MoveRows overwrites all of it.
bool DibFlipVerticalInto(const PdfDibHeader* header, const uint8_t* rows, PdfDibHeader* outHeader, uint8_t* outRows)
{
    if (!UsableDib(header, rows) || outHeader == nullptr || outRows == nullptr)
        return false;
    const DibView src(header, rows);
    // Keeps to the height limit that DibCreateUnfilled sets, so this refuses what DibFlipVertical
    // would.
    if (src.height > kMaxDibSide)
        return false;
    // The header DibFlipVertical's new bitmap has: the source's depth,
    // palette and used colours, rows bottom-up.
    const int64_t palette = DibPaletteCount(header);
    *outHeader = PdfDibHeader{};
    outHeader->width = header->width;
    outHeader->height = static_cast<int32_t>(src.height);
    outHeader->bitCount = header->bitCount;
    outHeader->sizeImage = static_cast<uint32_t>(src.stride * src.height);
    outHeader->colorsUsed = header->colorsUsed;
    std::memcpy(DibPalette(outHeader), DibPalette(header), static_cast<size_t>(palette * 4));
    MoveRows(src, DibView(outHeader, outRows), true);
    return true;
}

bool DibShear(const PdfDibHeader* header, const uint8_t* rows, double angle, PdfDibHeader** outHeader,
              uint8_t** outRows)
{
    if (!UsableDib(header, rows))
        return false;
    const DibView src(header, rows);
    const double t = std::tan(angle * kPi / 180);
    // The sideways travel over the full height. The test below stops results that llround or the
    // new width could not hold, such as angles close to 90 degrees.
    const double total = src.height * t;
    if (!std::isfinite(total) || std::fabs(total) > kMaxDibSide)
        return false;
    const int64_t width = src.width + std::llround(std::fabs(total));
    if (!CreateLike(header, width, src.height, outHeader, outRows))
        return false;
    const DibView dst(*outHeader, *outRows);
    for (int64_t i = 0; i < src.height; ++i) {
        // Keeps the shifts from going negative whichever way the shear leans. With height 4, t =
        // 0.5 gives 2, 2, 1, 1 and t = -0.5 gives 0, 1, 1, 2; both fit the width enlarged by 2.
        const int64_t shift = std::llround(total >= 0 ? total - i * t : -i * t);
        for (int64_t x = 0; x < src.width; ++x)
            if (x + shift >= 0 && x + shift < width)
                dst.Set(x + shift, i, src.Get(x, i));
        // At 1 bit the area beside the row just stays filled. Deeper images get the edge pixel
        // there, one pixel wide, and the fill beyond it.
        if (src.bits > 1) {
            // The first and last pixel repeated once beside the row.
            if (shift - 1 >= 0 && shift - 1 < width)
                dst.Set(shift - 1, i, src.Get(0, i));
            if (shift + src.width >= 0 && shift + src.width < width)
                dst.Set(shift + src.width, i, src.Get(src.width - 1, i));
        }
    }
    return true;
}

bool DibRotate(const PdfDibHeader* header, const uint8_t* rows, double angle, PdfDibHeader** outHeader,
               uint8_t** outRows)
{
    if (!UsableDib(header, rows))
        return false;
    const DibView src(header, rows);
    const double a = NormalizeAngle(angle);
    const double radians = a * kPi / 180;
    const double s = std::sin(radians);
    const double c = std::cos(radians);
    // Uses the same tolerance as NormalizeAngle, so a turn treated as a quarter turn here also
    // gets the exact sizes below.
    auto near = [a](double right) { return std::fabs(a - right) < 0.0001; };
    int64_t width = std::llround(src.height * std::fabs(s) + src.width * std::fabs(c));
    int64_t height = std::llround(src.height * std::fabs(c) + src.width * std::fabs(s));
    // Quarter turns take their sizes straight from the source, so that rounded sines and cosines
    // cannot shift them and the direct copy below fills the target exactly.
    if (near(90) || near(270)) {
        width = src.height;
        height = src.width;
    } else if (near(180) || near(360)) {
        width = src.width;
        height = src.height;
    }
    // A thin image turned by some angles can round to a side of 0, which DibCreate would refuse.
    if (!CreateLike(header, std::max<int64_t>(width, 1), std::max<int64_t>(height, 1), outHeader, outRows))
        return false;
    const DibView dst(*outHeader, *outRows);
    // Each source pixel has exactly one target here. In a source 3 wide and 2 high, pixel (0, 0)
    // goes to (1, 0) for 90 and to (0, 2) for 270.
    if (near(90) || near(180) || near(270) || near(360)) {
        for (int64_t y = 0; y < src.height; ++y) {
            for (int64_t x = 0; x < src.width; ++x) {
                const uint32_t v = src.Get(x, y);
                if (near(90))
                    dst.Set(src.height - 1 - y, x, v);
                else if (near(180))
                    dst.Set(src.width - 1 - x, src.height - 1 - y, v);
                else if (near(270))
                    dst.Set(y, src.width - 1 - x, v);
                else
                    dst.Set(x, y, v);
            }
        }
        return true;
    }
    // Other angles: each target pixel takes the source pixel nearest to its
    // centre turned back.
    for (int64_t j = 0; j < dst.height; ++j) {
        // Half a pixel is added to measure from pixel centres, and half the size is taken off to
        // turn about the middle of the image.
        const double ty = j + 0.5 - dst.height / 2.0;
        for (int64_t i = 0; i < dst.width; ++i) {
            const double tx = i + 0.5 - dst.width / 2.0;
            const double sx = c * tx + s * ty + src.width / 2.0;
            const double sy = -s * tx + c * ty + src.height / 2.0;
            // Floor and not a plain cast: -0.3 would be cast to 0 and wrongly count as inside the
            // source.
            const auto x = static_cast<int64_t>(std::floor(sx));
            const auto y = static_cast<int64_t>(std::floor(sy));
            // Target pixels that fall outside the source keep the fill from CreateLike.
            if (x >= 0 && y >= 0 && x < src.width && y < src.height)
                dst.Set(i, j, src.Get(x, y));
        }
    }
    return true;
}

// outRows must hold the 24-bit stride times the height. Rows keep their order in memory, and the
// padding is written too, which is why DibExpandToRGB can start from an unfilled bitmap.
bool DibExpandRowsToRGB(const PdfDibHeader* header, const uint8_t* rows, uint8_t* outRows)
{
    if (!UsableDib(header, rows) || header->bitCount > 8 || outRows == nullptr)
        return false;
    const DibView src(header, rows);
    const int64_t stride = DibStride(src.width, 24);
    // The palette's colours as stored (blue, green, red) by index: an index
    // beyond the palette takes its last entry, no palette gives black.
    uint8_t colours[256][3] = {};
    const int64_t count = DibPaletteCount(header);
    const uint8_t* palette = DibPalette(header);
    // Filling all 256 places up front means that the loops below need no range check on an index
    // read from the pixels.
    for (int64_t index = 0; index < 256 && count > 0; ++index)
        std::memcpy(colours[index], palette + 4 * std::min(index, count - 1), 3);
    for (int64_t y = 0; y < src.height; ++y) {
        const uint8_t* in = src.Row(y);
        uint8_t* out = outRows + y * stride;
        if (src.bits == 8) {
            for (int64_t x = 0; x < src.width; ++x, out += 3)
                std::memcpy(out, colours[in[x]], 3);
        } else if (src.bits == 4) {
            for (int64_t x = 0; x < src.width; ++x, out += 3)
                std::memcpy(out, colours[x & 1 ? in[x >> 1] & 15 : in[x >> 1] >> 4], 3);
        } else {
            for (int64_t x = 0; x < src.width; ++x, out += 3)
                std::memcpy(out, colours[(in[x >> 3] >> (7 - (x & 7))) & 1], 3);
        }
        // The row's padding stays as a new bitmap has it: all bits set.
        std::memset(out, 0xFF, static_cast<size_t>(stride - 3 * src.width));
    }
    return true;
}

bool DibExpandToRGB(const PdfDibHeader* header, const uint8_t* rows, PdfDibHeader** outHeader, uint8_t** outRows)
{
    if (!UsableDib(header, rows) || header->bitCount > 8)
        return false;
    if (!DibCreateUnfilled(header->width, std::llabs(static_cast<long long>(header->height)), 24, 0, outHeader,
                           outRows))
        return false;
    return DibExpandRowsToRGB(header, rows, *outRows);
}

namespace {

// Scales src (1, 24 or 32 bits) into the part of the target; mono: 1-bit
// majority or, with gray, 8-bit coverage.
bool ScaleInto(const PdfDibHeader* header, const uint8_t* rows, const int32_t target[4], const int32_t part[4],
               bool gray, PdfDibHeader** outHeader, uint8_t** outRows)
{
    const DibView src(header, rows);
    // The target holds its last column and row inclusively, so 0 to 9 is 10 pixels. Widening
    // before the subtraction keeps extreme coordinates from overflowing.
    const int64_t tw = int64_t{target[2]} - target[0] + 1;
    const int64_t th = int64_t{target[3]} - target[1] + 1;
    if (tw <= 0 || th <= 0 || tw > kMaxDibSide || th > kMaxDibSide)
        return false;
    int64_t px = 0;
    int64_t py = 0;
    int64_t pw = tw;
    int64_t ph = th;
    // The part is x, y, width and height within the scaled image. One without a positive width and
    // height is ignored and the whole target is made.
    if (part && part[2] > 0 && part[3] > 0) {
        px = part[0];
        py = part[1];
        pw = part[2];
        ph = part[3];
        if (px < 0 || py < 0 || px + pw > tw || py + ph > th)
            return false;
    }
    const bool mono = src.bits == 1;
    const int32_t bits = mono ? (gray ? 8 : 1) : src.bits;
    // A refusal above this line leaves the outputs untouched, so a caller that frees them on
    // failure has to set them to null beforehand.
    if (!DibCreate(pw, ph, bits, mono ? (gray ? 256 : DibPaletteCount(header)) : 0, outHeader, outRows))
        return false;
    if (mono && !gray) {
        std::memcpy(DibPalette(*outHeader), DibPalette(header), static_cast<size_t>(DibPaletteCount(header) * 4));
    } else if (mono) {
        const uint8_t* p = DibPalette(header);
        uint8_t* q = DibPalette(*outHeader);
        // The 256 entries run from palette entry 0 to entry 1 in step with the coverage: from 255
        // to 0, entry 51 is 255 - 255 * 51 / 255 = 204. With fewer than two entries it is a plain
        // ramp of greys.
        const bool two = DibPaletteCount(header) >= 2;
        for (int k = 0; k < 256; ++k)
            for (int ch = 0; ch < 3; ++ch)
                q[4 * k + ch] = static_cast<uint8_t>(two ? p[ch] + (p[4 + ch] - p[ch]) * k / 255 : k);
    }
    if (gray)
        (*outHeader)->colorsUsed = 256;
    std::vector<int64_t> xFirst, xEnd, yFirst, yEnd;
    // The runs are worked out for the whole target and not for the part, so a part has the same
    // pixels as that area of the full scaling.
    AxisRuns(src.width, tw, &xFirst, &xEnd);
    AxisRuns(src.height, th, &yFirst, &yEnd);
    const DibView dst(*outHeader, *outRows);
    const int32_t channels = src.bits / 8;
    for (int64_t r = 0; r < ph; ++r) {
        // The part's y counts from the top while row 0 in memory is the bottom. With th 10, py 2
        // and ph 3, the first pass has ty 7 and dy 2, the last ty 5 and dy 0.
        const int64_t ty = th - 1 - (py + r);  // rows run upwards
        const int64_t dy = ph - 1 - r;
        // When enlarging, neighbouring rows often share one source row. The row above was written
        // in the previous pass as dy + 1, so r must be above 0.
        if (r > 0 && yFirst[ty] == yFirst[ty + 1] && yEnd[ty] == yEnd[ty + 1]) {
            std::memcpy(dst.Row(dy), dst.Row(dy + 1), static_cast<size_t>(dst.stride));
            continue;  // the same source rows as the row above
        }
        for (int64_t col = 0; col < pw; ++col) {
            const int64_t tx = px + col;
            int64_t count = 0;
            int64_t set = 0;
            int64_t sum[4] = {};
            for (int64_t y = yFirst[ty]; y < yEnd[ty]; ++y) {
                for (int64_t x = xFirst[tx]; x < xEnd[tx]; ++x) {
                    const uint32_t v = src.Get(x, y);
                    ++count;
                    if (mono)
                        set += v;
                    else
                        for (int32_t ch = 0; ch < channels; ++ch)
                            sum[ch] += (v >> (8 * ch)) & 0xFF;
                }
            }
            // Guards the divisions below.
            if (count == 0)
                continue;
            if (mono && gray) {
                // The coverage is rounded down: 3 set pixels of 4 give 765 / 4 = 191.
                dst.Set(col, dy, static_cast<uint32_t>(255 * set / count));
            } else if (mono) {
                // A tie counts as set, so 1 of 2 gives 1.
                dst.Set(col, dy, 2 * set >= count ? 1 : 0);
            } else {
                uint32_t v = 0;
                // Each channel is averaged on its own and rounded down.
                for (int32_t ch = 0; ch < channels; ++ch)
                    v |= static_cast<uint32_t>(sum[ch] / count) << (8 * ch);
                dst.Set(col, dy, v);
            }
        }
    }
    return true;
}

}  // namespace

bool DibScale(const PdfDibHeader* header, const uint8_t* rows, const int32_t target[4], const int32_t part[4],
              PdfDibHeader** outHeader, uint8_t** outRows)
{
    if (!UsableDib(header, rows) || target == nullptr)
        return false;
    // Palette indexes cannot be averaged, so these depths are expanded first and the result is a
    // 24-bit image. A 1-bit source stays at 1 bit and is decided by majority.
    if (header->bitCount == 4 || header->bitCount == 8) {
        PdfDibHeader* rgbHeader = nullptr;
        uint8_t* rgbRows = nullptr;
        if (!DibExpandToRGB(header, rows, &rgbHeader, &rgbRows))
            return false;
        const bool ok = ScaleInto(rgbHeader, rgbRows, target, part, false, outHeader, outRows);
        // The expanded copy is temporary and goes whether or not the scaling worked.
        FreeDib(&rgbHeader, &rgbRows);
        return ok;
    }
    return ScaleInto(header, rows, target, part, false, outHeader, outRows);
}

bool DibScaleMono(const PdfDibHeader* header, const uint8_t* rows, const int32_t target[4], const int32_t part[4],
                  bool gray, PdfDibHeader** outHeader, uint8_t** outRows)
{
    if (!UsableDib(header, rows) || header->bitCount != 1 || target == nullptr)
        return false;
    return ScaleInto(header, rows, target, part, gray, outHeader, outRows);
}

bool DibTransformGeneral(const PdfDibHeader* header, const uint8_t* rows, const PdfMatrix& matrix,
                         PdfDibHeader** outHeader, uint8_t** outRows)
{
    if (!UsableDib(header, rows))
        return false;
    PdfMatrix linear = matrix;
    // The translation has no bearing on the size or the content of the new bitmap, so it is
    // dropped.
    linear.e = linear.f = 0;
    PdfMatrix inverse;
    if (!PdfMatrixInvert(linear, &inverse))
        return false;
    double xs[4];
    double ys[4];
    const double corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // The image is taken as the unit square; its transformed corners give the box that the new
    // bitmap covers.
    for (int k = 0; k < 4; ++k)
        PdfMatrixTransformPoint(corners[k][0], corners[k][1], &xs[k], &ys[k], linear);
    const double minX = std::round(*std::min_element(xs, xs + 4));
    const double maxX = std::round(*std::max_element(xs, xs + 4));
    const double minY = std::round(*std::min_element(ys, ys + 4));
    const double maxY = std::round(*std::max_element(ys, ys + 4));
    const double w = maxX - minX;
    const double h = maxY - minY;
    // Written as a negated condition so that NaN sizes are refused too, before the casts below.
    if (!(w >= 1 && h >= 1 && w <= kMaxDibSide && h <= kMaxDibSide))
        return false;
    const DibView src(header, rows);
    if (!CreateLike(header, static_cast<int64_t>(w), static_cast<int64_t>(h), outHeader, outRows))
        return false;
    const DibView dst(*outHeader, *outRows);
    // At 4 bits the fill stands for index 15, which need not be white or even in the palette, so a
    // real entry is looked up. The other depths do not use this value.
    const uint32_t white = src.bits == 4 ? WhiteIndex(header) : 0;
    for (int64_t j = 0; j < dst.height; ++j) {
        for (int64_t i = 0; i < dst.width; ++i) {
            double u = 0;
            double v = 0;
            // Goes from the target back to the source, so the result has no holes. For a 2 x 2
            // image scaled to 4 x 4, i = 3 and j = 0 give u = 0.75 and v = 1, hence source column
            // 1 and the top row, which is row 1 in memory; it lands in target row 3.
            PdfMatrixTransformPoint(minX + i, maxY - j, &u, &v, inverse);
            const double fx = std::floor(u * src.width);
            const double fy = std::floor((1 - v) * src.height);
            const int64_t dy = dst.height - 1 - j;
            // The comparison is made on doubles, so values too large for an int64_t never reach
            // the casts.
            if (fx >= 0 && fy >= 0 && fx < src.width && fy < src.height)
                dst.Set(i, dy, src.Get(static_cast<int64_t>(fx), src.height - 1 - static_cast<int64_t>(fy)));
            else if (src.bits == 4)
                dst.Set(i, dy, white);
        }
    }
    return true;
}

PdfDibPlan PdfPlanTransform(const PdfMatrix& matrix, int32_t precision)
{
    PdfDibPlan plan;
    PdfMatrix linear = matrix;
    linear.e = linear.f = 0;
    double e = 0;
    double f = 0;
    PdfMatrixDecompose(&linear, &plan.scaleX, &plan.rotation, &plan.shear, &plan.scaleY, &e, &f);
    // The decomposed angles are in radians; from here on they are degrees, as DibShear and
    // DibRotate expect.
    plan.rotation *= 180 / kPi;
    plan.shear *= 180 / kPi;
    if (plan.scaleX < 0)
        plan.flags |= 1;
    if (plan.scaleY < 0)
        plan.flags |= 2;
    // Angles below one part in precision of a degree count as none: with precision 100, a shear of
    // 0.005 is cut to 0. Full turns are removed from the rotation in the same way.
    const bool shear = static_cast<int64_t>(precision * plan.shear) != 0;
    const bool rotation = static_cast<int64_t>(precision * plan.rotation) % (int64_t{precision} * 360) != 0;
    if (shear)
        plan.flags |= 4;
    if (rotation)
        plan.flags |= 8;
    // Measures the distance to the nearest quarter turn in sixtieths of a degree, 5400 being 90
    // degrees. At 91.5 degrees the distance is 90, below the limit of 120 (2 degrees), so the
    // steps may be used; at 45 degrees it is 2700 and the inverse mapping is chosen.
    const int64_t sixtieths = std::llabs(static_cast<long long>(60 * plan.rotation)) % 5400;
    const int64_t distance = std::min<int64_t>(sixtieths, 5400 - sixtieths);
    plan.general = (shear && rotation) || distance >= 120 ||
                   (rotation && std::fabs(plan.scaleX) > 1 && std::fabs(plan.scaleY) > 1);
    return plan;
}

bool PdfTransformDib(const PdfDibHeader* header, const uint8_t* rows, PdfDibHeader** outHeader, uint8_t** outRows,
                     const PdfMatrix& matrix, const int32_t target[4], const int32_t part[4], bool* general,
                     bool gray, int32_t precision)
{
    *outHeader = nullptr;
    *outRows = nullptr;
    if (general)
        *general = false;
    if (!UsableDib(header, rows) || target == nullptr || precision <= 0)
        return false;
    const PdfDibPlan plan = PdfPlanTransform(matrix, precision);
    if (plan.general) {
        if (general)
            *general = true;
        // On this path the matrix sets the size; target, part and gray have no effect, and the
        // caller can tell by the general flag.
        return DibTransformGeneral(header, rows, matrix, outHeader, outRows);
    }
    PdfDibHeader* h = nullptr;
    uint8_t* r = nullptr;
    // Runs one operation on the latest image, or on the caller's while h is still null, then frees
    // the old intermediate and keeps the new one. After a failure h is normally null.
    auto step = [&](auto&& make) {
        PdfDibHeader* nh = nullptr;
        uint8_t* nr = nullptr;
        const bool ok = h ? make(h, r, &nh, &nr) : make(header, rows, &nh, &nr);
        FreeDib(&h, &r);  // an intermediate image, never the caller's
        h = nh;
        r = nr;
        return ok;
    };
    bool ok = true;
    if (plan.flags & 1)
        ok = step([&](auto* sh, auto* sr, auto** nh, auto** nr) { return DibMirror(sh, sr, true, false, nh, nr); });
    // Testing ok matters beyond saving work: with h null again, a further step would start afresh
    // from the caller's image and lose the earlier ones.
    if (ok && (plan.flags & 2))
        ok = step([&](auto* sh, auto* sr, auto** nh, auto** nr) { return DibFlipVertical(sh, sr, nh, nr); });
    if (ok && (plan.flags & 4))
        ok = step([&](auto* sh, auto* sr, auto** nh, auto** nr) { return DibShear(sh, sr, plan.shear, nh, nr); });
    if (ok && (plan.flags & 8))
        ok = step([&](auto* sh, auto* sr, auto** nh, auto** nr) { return DibRotate(sh, sr, plan.rotation, nh, nr); });
    // Scaling runs for each plan without the general flag, so a successful result is a new bitmap
    // and not the caller's, even if no other step was needed.
    if (ok)
        ok = step([&](auto* sh, auto* sr, auto** nh, auto** nr) {
            // The earlier steps keep the depth, so this tests the depth of the original source;
            // gray matters for 1-bit images alone.
            return sh->bitCount == 1 ? DibScaleMono(sh, sr, target, part, gray, nh, nr)
                                     : DibScale(sh, sr, target, part, nh, nr);
        });
    if (!ok) {
        FreeDib(&h, &r);
        return false;
    }
    *outHeader = h;
    *outRows = r;
    return true;
}

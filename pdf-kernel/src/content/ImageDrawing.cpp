// Drawing an image on a render device: placement, device-aligned bitmaps,
// masks, colour keys, soft masks and stencils filled with a colour or a
// tiling pattern; the flipped copies of the page data export.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "content/GraphicsState.h"
#include "content/Image.h"
#include "hul/PdfColorSpace.h"
#include "hul/PdfGeometry.h"
#include "render/HULRenderDevice.h"
#include "writer/TilingPattern.h"

namespace {

// The Windows SRCCOPY raster operation: Draw starts from it and switches to HUL_ROP_STENCIL for
// stencils outside pattern cells.
constexpr uint32_t kSourceCopy = 0xCC0020;

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. The clamp to 1e9 either way keeps
// the cast inside the int32_t range for very large coordinates.
int32_t RoundAway(double value)
{
    const double r = value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
    return static_cast<int32_t>(std::clamp(r, -1e9, 1e9));
}

// The corners come out in order around the square, so they can serve directly as a clip polygon.
// The box is smallest x, smallest y, largest x, largest y, whatever mirroring or rotation the
// matrix holds.
void TransformUnitSquare(const double m[6], double corners[8], double box[4])
{
    const double unit[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        corners[2 * i] = m[0] * unit[i][0] + m[2] * unit[i][1] + m[4];
        corners[2 * i + 1] = m[1] * unit[i][0] + m[3] * unit[i][1] + m[5];
    }
    box[0] = std::min({corners[0], corners[2], corners[4], corners[6]});
    box[1] = std::min({corners[1], corners[3], corners[5], corners[7]});
    box[2] = std::max({corners[0], corners[2], corners[4], corners[6]});
    box[3] = std::max({corners[1], corners[3], corners[5], corners[7]});
}

// The whole pixels an upright image covers: from the one its low edge lies
// in through the one its high edge lies in.
void UprightSpan(const double box[4], double* left, double* top, double* right, double* bottom)
{
    *left = std::floor(box[0]);
    *top = std::floor(box[1]);
    *right = std::floor(box[2]) + 1;
    *bottom = std::floor(box[3]) + 1;
}

// Bytes in a row, rounded up to a multiple of 4. Ten pixels of 1 bit give (10 + 31) / 32 * 4 = 4
// bytes, and three pixels of 24 bits give (72 + 31) / 32 * 4 = 12. The 64-bit width keeps the
// product from overflowing.
int64_t RowStride(int64_t width, int32_t bits)
{
    return (width * bits + 31) / 32 * 4;
}

// The raw value of a pixel: a palette index up to 8 bits, or the three stored bytes with the first
// one lowest. Below 8 bits the leftmost pixel sits in the high bits: at 4 bits, x = 3 starts at
// bit 12, which is byte 1 with shift 0, the low half. x must lie inside the row, as nothing is
// checked here.
uint32_t GetPixel(const uint8_t* row, int64_t x, int32_t bits)
{
    switch (bits) {
    case 24:
        return uint32_t(row[3 * x]) | uint32_t(row[3 * x + 1]) << 8 | uint32_t(row[3 * x + 2]) << 16;
    case 8:
        return row[x];
    default: {
        const int64_t bit = x * bits;
        return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
    }
    }
}

// The counterpart of GetPixel, using the same bit order. Below 8 bits the neighbours in the byte
// are kept: at 2 bits, x = 1 gives shift 4 and mask 0x30, so only those two bits change.
void SetPixel(uint8_t* row, int64_t x, int32_t bits, uint32_t value)
{
    switch (bits) {
    case 24:
        row[3 * x] = uint8_t(value);
        row[3 * x + 1] = uint8_t(value >> 8);
        row[3 * x + 2] = uint8_t(value >> 16);
        break;
    case 8:
        row[x] = uint8_t(value);
        break;
    default: {
        const int64_t bit = x * bits;
        const int32_t shift = 8 - bits - int32_t(bit % 8);
        const uint8_t mask = uint8_t(((1u << bits) - 1) << shift);
        row[bit / 8] = uint8_t((row[bit / 8] & ~mask) | ((value << shift) & mask));
    }
    }
}

// Works because the colour table follows the header in the same block, so the device can read both
// through one pointer.
const HULBitmapInfo* AsInfo(const PdfDibHeader* header)
{
    return reinterpret_cast<const HULBitmapInfo*>(header);
}

// Truncates rather than rounds: 0.5 gives 127.
uint8_t FillColorByte(double value)
{
    return static_cast<uint8_t>(PdfClip01(value) * 255);
}

// Modes 0 and 1 both count as normal; higher values are passed to the device as they are.
int32_t BlendOf(const CSLState* state)
{
    return state->blendMode <= 1 ? HUL_BLEND_NORMAL : state->blendMode;
}

}  // namespace

// Upright images are sampled with whole-number runs, so neighbouring samples meet without gaps;
// rotated or skewed ones map each device pixel centre back through the inverse matrix. On success
// the caller owns both blocks of out and must call Free on it.
bool CFPPImage::TransformToDevice(IHULRenderDevice* device, void* context, const PdfDibHeader* header,
                                  const uint8_t* bits, const double matrix[6], int32_t* x, int32_t* y,
                                  CSLBitmap* out) const
{
    *x = *y = 0;
    // Whatever out held is released first, and it is filled again only at the very end, so a false
    // return leaves nothing for the caller to free.
    out->Free();
    // A negative height is accepted, because only its absolute value is used below; zero is not.
    if (header == nullptr || bits == nullptr || header->width <= 0 || header->height == 0)
        return false;
    // These are the depths GetPixel and SetPixel can address.
    const int32_t depth = header->bitCount;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 24)
        return false;
    // The wide preset stands if the device writes no bounds. The minimum and maximum below accept
    // edges in either order, and the extra pixel on each side keeps partly covered edge pixels.
    double clip[4] = {-1e9, -1e9, 1e9, 1e9};
    device->GetClipBounds(context, clip, false, nullptr);
    const double clipLeft = std::min(clip[0], clip[2]) - 1, clipRight = std::max(clip[0], clip[2]) + 1;
    const double clipTop = std::min(clip[1], clip[3]) - 1, clipBottom = std::max(clip[1], clip[3]) + 1;
    double corners[8], box[4];
    TransformUnitSquare(matrix, corners, box);
    // An upright image covers whole pixels, each sample a run of pixels
    // whose ends are floor(k x span / samples).
    const bool upright = std::fabs(matrix[1]) < 1e-9 && std::fabs(matrix[2]) < 1e-9;
    // A slanted image keeps its exact box; the whole-pixel span replaces it only when upright.
    double imageLeft = box[0], imageTop = box[1], imageRight = box[2], imageBottom = box[3];
    if (upright)
        UprightSpan(box, &imageLeft, &imageTop, &imageRight, &imageBottom);
    // The output covers just the overlap of image and clip, so a huge enlargement costs no more
    // than its visible part.
    const double left = std::max(std::floor(imageLeft), std::floor(clipLeft));
    const double top = std::max(std::floor(imageTop), std::floor(clipTop));
    const double right = std::min(std::ceil(imageRight), std::ceil(clipRight));
    const double bottom = std::min(std::ceil(imageBottom), std::ceil(clipBottom));
    // Written as a negated test so that a NaN edge also ends here. Past it, width and height are
    // at least 1, which the division below relies on.
    if (!(right - left >= 1 && bottom - top >= 1))
        return false;
    const int64_t width = static_cast<int64_t>(right - left), height = static_cast<int64_t>(bottom - top);
    // Devices make 32-bit bitmaps of it.
    if (width > kMaxDibBytes / 4 / height)
        return false;
    // The image's own spans are counted in whole pixels; one past 2^62 pixels
    // (or not a number) is no drawable image, only a hostile matrix.
    constexpr double kMostSpan = 4.6e18;
    if (!(imageRight - imageLeft < kMostSpan && imageBottom - imageTop < kMostSpan))
        return false;
    // Only the slanted path uses the inverse, but a matrix that cannot be inverted stops upright
    // images here too.
    PdfMatrix inverse;
    if (!PdfMatrixInvert(PdfMatrix{matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]}, &inverse))
        return false;
    // A 24-bit bitmap carries no colour table, so the copy below then moves zero bytes.
    const int64_t palette = depth <= 8 ? DibPaletteCount(header) : 0;
    const int64_t stride = RowStride(width, depth);
    // Header and colour table share one block and the rows take another, which is the layout
    // CSLBitmap expects.
    auto* outHeader = static_cast<PdfDibHeader*>(std::calloc(1, sizeof(PdfDibHeader) + 4 * size_t(palette)));
    auto* outBits = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(stride * height)));
    if (outHeader == nullptr || outBits == nullptr) {
        std::free(outHeader);
        std::free(outBits);
        return false;
    }
    *outHeader = *header;
    outHeader->width = static_cast<int32_t>(width);
    // The negative height means callers have to negate it to get the row count, as Draw does.
    outHeader->height = -static_cast<int32_t>(height);  // top row first
    // The size copied from the source header no longer fits these rows; zero is allowed for
    // uncompressed bitmaps.
    outHeader->sizeImage = 0;
    std::memcpy(DibPalette(outHeader), DibPalette(header), static_cast<size_t>(4 * palette));
    // Pixels that no sample reaches keep all bits set: white at 24 bits, the highest index at
    // lower depths.
    std::memset(outBits, 0xFF, static_cast<size_t>(stride * height));
    const int64_t sourceWidth = header->width, sourceHeight = std::llabs(header->height);
    const int64_t sourceStride = RowStride(sourceWidth, depth);
    const int64_t spanX = static_cast<int64_t>(imageRight - imageLeft);
    const int64_t spanY = static_cast<int64_t>(imageBottom - imageTop);
    // The sample of a pixel i of a run of span pixels over count samples.
    // (Counted in 128 bits: a span of up to 2^62 pixels times the samples.)
    auto runSample = [](int64_t i, int64_t span, int64_t count) {
        // This is ceil((i + 1) * count / span) - 1, the last sample whose run starts at or before
        // pixel i. With 3 samples over 10 pixels, pixels 0 to 2 take sample 0, 3 to 5 take sample
        // 1 and 6 to 9 take sample 2. With 10 samples over 3 pixels, the pixels take samples 3, 6
        // and 9.
        const __int128 sample = ((__int128(i) + 1) * count + span - 1) / span - 1;
        return static_cast<int64_t>(std::clamp<__int128>(sample, 0, count - 1));
    };
    if (upright) {
        // The sample column of every pixel, once; rows that repeat a sample
        // row copy the row above, and a run of whole bytes is copied at once.
        std::vector<int64_t> columns(static_cast<size_t>(width), -1);
        // dx counts from the image's own left edge, not from the clipped one, so the choice of
        // samples does not shift when the clip changes. A negative matrix[0] mirrors the columns:
        // of 3 samples, column 0 becomes 2.
        for (int64_t i = 0; i < width; ++i) {
            const int64_t dx = static_cast<int64_t>(left - imageLeft) + i;
            if (dx < 0 || dx >= spanX)
                continue;
            const int64_t column = runSample(dx, spanX, sourceWidth);
            columns[static_cast<size_t>(i)] = matrix[0] < 0 ? sourceWidth - 1 - column : column;
        }
        // True when the visible pixels take consecutive source columns, that is, at actual size
        // and not mirrored.
        bool identity = columns[0] >= 0;
        for (int64_t i = 1; identity && i < width; ++i)
            identity = columns[static_cast<size_t>(i)] == columns[0] + i;
        // A byte copy also needs the first column to start on a byte boundary: at 1 bit, column 8
        // does and column 3 does not.
        const bool wholeBytes = identity && (columns[0] * depth) % 8 == 0;
        // Zero for depths below 8 bits, which sends those rows to the bit-by-bit loop.
        const int64_t pixelBytes = depth / 8;
        // No sample row is -1, so the first row drawn is built from the source and previousRow is
        // set before it is read.
        int64_t previousLine = -1;
        const uint8_t* previousRow = nullptr;
        for (int64_t j = 0; j < height; ++j) {
            uint8_t* row = outBits + j * stride;
            const int64_t dy = static_cast<int64_t>(top - imageTop) + j;
            if (dy < 0 || dy >= spanY)
                continue;
            // Device y grows downward and the first stored row belongs to the top of the unit
            // square. A negative matrix[3] therefore puts that row on top, and a positive one
            // needs the rows counted from the other end.
            int64_t line = runSample(dy, spanY, sourceHeight);
            if (matrix[3] > 0)
                line = sourceHeight - 1 - line;
            if (line == previousLine) {
                std::memcpy(row, previousRow, static_cast<size_t>(stride));
                continue;
            }
            // Stored rows run in the order of the image data (first row first).
            const uint8_t* source = bits + line * sourceStride;
            if (wholeBytes) {
                // The byte count is rounded up so that the last partial byte is included; the bits
                // past the width are padding.
                std::memcpy(row, source + columns[0] * depth / 8, static_cast<size_t>((width * depth + 7) / 8));
            } else if (pixelBytes > 0) {
                for (int64_t i = 0; i < width; ++i)
                    if (columns[static_cast<size_t>(i)] >= 0)
                        std::memcpy(row + i * pixelBytes, source + columns[static_cast<size_t>(i)] * pixelBytes,
                                    static_cast<size_t>(pixelBytes));
            } else {
                for (int64_t i = 0; i < width; ++i)
                    if (columns[static_cast<size_t>(i)] >= 0)
                        SetPixel(row, i, depth, GetPixel(source, columns[static_cast<size_t>(i)], depth));
            }
            previousLine = line;
            previousRow = row;
        }
    } else {
        for (int64_t j = 0; j < height; ++j) {
            uint8_t* row = outBits + j * stride;
            for (int64_t i = 0; i < width; ++i) {
                double u = 0, v = 0;
                // Sampling at the pixel centre, hence the 0.5, avoids a bias of half a pixel
                // towards one corner.
                PdfMatrixTransformPoint(left + i + 0.5, top + j + 0.5, &u, &v, inverse);
                // The first stored row lies at v = 1, so the row comes from 1 - v. Pixels of the
                // bounding box outside the slanted image fail the range test, as NaN does, and
                // keep their filled value.
                const double fx = std::floor(u * sourceWidth), fy = std::floor((1 - v) * sourceHeight);
                if (!(fx >= 0 && fx < sourceWidth && fy >= 0 && fy < sourceHeight))
                    continue;
                SetPixel(row, i, depth,
                         GetPixel(bits + static_cast<int64_t>(fy) * sourceStride, static_cast<int64_t>(fx), depth));
            }
        }
    }
    // Ownership of both blocks passes to the caller here.
    out->header = outHeader;
    out->bits = outBits;
    *x = static_cast<int32_t>(left);
    *y = static_cast<int32_t>(top);
    return true;
}

// Pending samples and pixels are made first. Then one route runs: a stencil filled with a tiling
// pattern, an explicit mask, a colour key, a soft mask or the plain bitmap. All but the pattern
// route share one saved device state, clipped to the image outline, and restore it at the end.
void CFPPImage::Draw(IHULRenderDevice* device, void* context, const double matrix[6], const CSLState* state,
                     bool drawFlag)
{
    if (device == nullptr || state == nullptr)
        return;
    double corners[8], box[4];
    TransformUnitSquare(matrix, corners, box);
    if (m_pBmpInfo == nullptr)
        return;
    if (!m_encodedData) {
        // The target size only steers the sample conversion: held to int range.
        const auto target = [](double span) {
            // The margin of one half asks for somewhat more samples than pixels: a span of 100
            // gives 151. A span that is not finite becomes 1e9.
            const double pixels = std::fabs(span + 1) * 1.5;
            return static_cast<int32_t>(std::isfinite(pixels) ? std::min(pixels, 1e9) : 1e9);
        };
        DoColorMap(target(box[2] - box[0]), target(box[3] - box[1]));
    }
    // Pending pixels are made before m_pData is tested, so the order of the two conditions
    // matters.
    if (!LoadPendingPixels() || m_pData == nullptr)
        return;
    uint32_t rop = kSourceCopy;
    bool transform = true;
    if (m_hasSoftMask && m_stencil && !m_patternCell) {
        rop = HUL_ROP_STENCIL;
        if (drawFlag)
            transform = false;
    }
    (void)transform;  // the transform flag: this bitmap transform has no untransformed mode
    // m_fillColor is stored blue, green, red, and ink keeps that order.
    const uint8_t ink[3] = {m_fillColor[0], m_fillColor[1], m_fillColor[2]};
    // The bitmap the device works from: the decoded copy of encoded data.
    auto sourceBitmap = [this](const PdfDibHeader** header, const uint8_t** bits) {
        // Encoded data are decoded on first need and the copy stays in m_decoded for later draws.
        // If decoding fails, the pointers remain null and the lambda answers false.
        if (m_encodedData) {
            if (m_decoded.header == nullptr)
                DecodeToBitmap();
            *header = m_decoded.header;
            *bits = m_decoded.bits;
        } else {
            *header = m_pBmpInfo;
            *bits = m_pData;
        }
        return *header != nullptr && *bits != nullptr;
    };
    const PdfDibHeader* header = nullptr;
    const uint8_t* bits = nullptr;
    CSLBitmap image, mask;
    int32_t x = 0, y = 0, maskX = 0, maskY = 0;

    // The kind is checked before the cast to CPdfTilingPattern below. Other fill patterns take the
    // ordinary routes.
    if (m_stencil && state->fillPattern != nullptr && state->fillPattern->GetKind() == GRAPHIC_TILING_PATTERN) {
        if (!sourceBitmap(&header, &bits) || !TransformToDevice(device, context, header, bits, matrix, &x, &y, &image))
            return;
        auto* pattern = static_cast<CPdfTilingPattern*>(state->fillPattern);
        const double* placement = pattern->placement;
        // The tile is made with the page's matrix rather than the image's draw matrix, so its
        // scale does not depend on the size of the stencil. Unlike the layer and the brush, it is
        // not deleted here.
        IHULRenderBitmap* tile = pattern->GetPatternImage(device, context, m_deviceMatrix, const_cast<CSLState*>(state));
        const int32_t width = image.header->width, height = -image.header->height;
        if (tile != nullptr) {
            const int32_t saved = device->SaveState(context);
            std::unique_ptr<IHULRenderBitmap> layer(device->BeginLayer(width, height));
            if (layer) {
                // Moves device position (x, y) to the layer's corner: with x = 40 and y = 25 the
                // origin becomes (-40, -25). The pattern can then be painted in device coordinates
                // and keeps its alignment with the page.
                device->SetLayerOrigin(context, -x, -y);
                const CFloatMatrix place{float(placement[0]), float(placement[1]), float(placement[2]),
                                         float(placement[3]), float(placement[4]), float(placement[5])};
                std::unique_ptr<IHULRenderBrush> brush(device->CreateTextureBrush(tile, pattern->paintType, &place));
                const double rect[4] = {double(x), double(y), double(x + width), double(y + height)};
                if (brush)
                    device->FillRectangle(context, brush.get(), rect, 0, 0, false, nullptr);
                // The layer must be closed and the device state restored before the layer itself
                // is drawn onto the device.
                device->EndLayer();
                device->RestoreState(context, saved, false, nullptr);
                // Pixels the stencil does not paint become transparent.
                const uint32_t painted = m_invert ? 1 : 0;
                const uint8_t clear[4] = {0, 0, 0, 0};
                const int64_t stride = RowStride(width, 1);
                // Layer and stencil have the same size, so the pixels correspond one to one. The
                // painted value agrees with SetStencilPalette: 1 when m_invert is set, otherwise
                // 0.
                for (int32_t j = 0; j < height; ++j)
                    for (int32_t i = 0; i < width; ++i)
                        if (GetPixel(image.bits + j * stride, i, 1) != painted)
                            layer->SetPixel(i, j, clear);
                // The blend mode applies only when the finished layer meets the page, and is reset
                // by hand because the saved state has already been restored.
                device->SetBlendMode(context, BlendOf(state));
                device->DrawBitmap(context, x, y, 1.0, layer.get(), false, nullptr);
                device->SetBlendMode(context, HUL_BLEND_NORMAL);
            } else {
                device->RestoreState(context, saved, false, nullptr);
            }
        }
        // The local bitmaps are released by explicit Free calls, so a new exit after
        // TransformToDevice succeeds needs one too.
        image.Free();
        return;
    }

    const bool twoBitmaps = m_hasSoftMask || m_maskKind == IMAGE_MASK_EXPLICIT;
    // Must come before the mask is transformed, as it may set m_pMaskHeader and m_pMaskBits.
    if (m_hasSoftMask)
        PrepareMask();
    // This return comes before SaveState, so it leaves no state to restore.
    if (twoBitmaps && !TransformToDevice(device, context, m_pMaskHeader, m_pMaskBits, matrix, &maskX, &maskY, &mask))
        return;
    const int32_t saved = device->SaveState(context);
    int32_t points[8] = {RoundAway(corners[0]), RoundAway(corners[1]), RoundAway(corners[2]), RoundAway(corners[3]),
                         RoundAway(corners[4]), RoundAway(corners[5]), RoundAway(corners[6]), RoundAway(corners[7])};
    // The clip has to match the pixels TransformToDevice fills. For edges at 10.2 and 12.3, plain
    // rounding gives 10 to 12 and would cut off the last column; UprightSpan gives 10 to 13.
    if (std::fabs(matrix[1]) < 1e-9 && std::fabs(matrix[2]) < 1e-9) {
        double l = 0, t = 0, r = 0, b = 0;
        UprightSpan(box, &l, &t, &r, &b);
        const int32_t rect[8] = {RoundAway(l), RoundAway(t), RoundAway(r), RoundAway(t),
                                 RoundAway(r), RoundAway(b), RoundAway(l), RoundAway(b)};
        std::copy(rect, rect + 8, points);
    }
    const int32_t count = 4;
    device->ClipPolygons(context, points, &count, 1, 1, false, nullptr);
    const int32_t blend = BlendOf(state);
    // The order of the tests decides between overlapping settings: m_hasSoftMask overrides an
    // explicit mask, while a colour key is tested before the soft mask.
    if (m_maskKind == IMAGE_MASK_EXPLICIT && !m_hasSoftMask) {
        if (sourceBitmap(&header, &bits) && TransformToDevice(device, context, header, bits, matrix, &x, &y, &image)) {
            device->SetBlendMode(context, blend);
            // Blue ends up in the low byte and red in the third: a pure red fill gives 0xFF0000.
            const uint32_t color = uint32_t(ink[0]) | uint32_t(ink[1]) << 8 | uint32_t(ink[2]) << 16;
            device->DrawDibMasked(context, x, y, AsInfo(image.header), image.bits, maskX, maskY, AsInfo(mask.header),
                                  mask.bits, color, false, nullptr);
            device->SetBlendMode(context, HUL_BLEND_NORMAL);
        }
    } else if (m_maskKind == IMAGE_MASK_COLOR_KEY) {
        if (sourceBitmap(&header, &bits) && TransformToDevice(device, context, header, bits, matrix, &x, &y, &image)) {
            const double w = image.header->width, h = -image.header->height;
            // Target and source rectangles have the same size because the bitmap is already at
            // device resolution, so the keyed drawing does no scaling.
            const double rect[4] = {double(x), double(y), x + w, y + h};
            const double source[4] = {0, 0, w, h};
            device->SetBlendMode(context, blend);
            device->DrawDibKeyed(context, m_keyLow, m_keyHigh, rect, source, AsInfo(image.header), image.bits, false,
                                 nullptr);
            device->SetBlendMode(context, HUL_BLEND_NORMAL);
        }
    } else if (m_hasSoftMask) {
        if (sourceBitmap(&header, &bits) && TransformToDevice(device, context, header, bits, matrix, &x, &y, &image)) {
            std::unique_ptr<IHULRenderBitmap> picture(device->CreateBitmapFromDib(AsInfo(image.header), image.bits));
            std::unique_ptr<IHULRenderBitmap> alpha(device->CreateBitmapFromDib(AsInfo(mask.header), mask.bits));
            // Both cover the same device pixels: the mask's gray becomes alpha.
            std::unique_ptr<IHULRenderBitmap> masked(
                picture && alpha ? picture->MaskByLuminosity(alpha.get(), nullptr, nullptr, nullptr) : nullptr);
            // Null when either bitmap or the masking itself failed; the image is then left out
            // rather than drawn without its mask.
            if (masked) {
                device->SetBlendMode(context, blend);
                device->DrawBitmap(context, x, y, state->fillAlpha, masked.get(), false, nullptr);
                device->SetBlendMode(context, HUL_BLEND_NORMAL);
            }
        }
    } else {
        // A stencil in a pattern cell keeps the plain copy, since SetStencilPalette has already
        // put the fill colour into its colour table.
        if (m_stencil && !m_patternCell)
            rop = HUL_ROP_STENCIL;
        device->SetBlendMode(context, blend);
        const bool raster = device->GetKind() == HUL_DEVICE_RASTER;
        // Enlarged images keep their samples sharp (the matrix drawing of the
        // raster device smooths them); reduced ones go through the matrix.
        const bool reduced = std::fabs(box[2] - box[0]) < m_pBmpInfo->width &&
                             std::fabs(box[3] - box[1]) < std::fabs(double(m_pBmpInfo->height));
        // The matrix route is left for a raster device, an image reduced in both directions, and
        // data that are encoded or deeper than 8 bits. A 600 x 400 image of 24 bits drawn at 300 x
        // 200 takes it; drawn at 300 x 500 it is resampled here instead.
        if (!raster || (!m_encodedData && m_pBmpInfo->bitCount <= 8) || !reduced) {
            if (sourceBitmap(&header, &bits) &&
                TransformToDevice(device, context, header, bits, matrix, &x, &y, &image))
                device->DrawDibAt(context, x, y, AsInfo(image.header), image.bits, ink, rop, false, nullptr);
        } else if (m_pBmpInfo->width > 0 && m_pBmpInfo->height != 0) {
            // Bitmap pixels to the device: the unit square scaled by the size.
            const double w = m_pBmpInfo->width, h = std::fabs(double(m_pBmpInfo->height));
            double a = matrix[0], d = matrix[3];
            // Upright images get whole-pixel extents: a = 300.4 becomes 300, which over 600
            // columns is a step of 0.5. Slanted ones keep their exact factors.
            if (std::fabs(matrix[1]) <= 0.0001 && std::fabs(matrix[2]) <= 0.0001) {
                a = RoundAway(a);
                d = RoundAway(d);
            }
            const CFloatMatrix m{float(a / w), float(matrix[1] / w), float(matrix[2] / h), float(d / h),
                                 float(matrix[4]), float(matrix[5])};
            // m_pData goes to the device directly, without the decoded copy; the last argument
            // tells whether it holds encoded bytes or rows.
            device->DrawDibTransformed(context, &m, AsInfo(m_pBmpInfo), m_pData, ink, rop, false, nullptr,
                                       m_encodedData);
        }
        device->SetBlendMode(context, HUL_BLEND_NORMAL);
    }
    // Also takes back the clip to the image outline.
    device->RestoreState(context, saved, false, nullptr);
    image.Free();
    mask.Free();
}

// The painted colour goes to entry 1 when m_invert is set, otherwise to entry 0, and the other
// entry becomes white. Pattern cells and glyphs carry the real fill colour; other stencils get
// black, as their colour reaches the device as ink. The table is rewritten at each draw because
// the fill may have changed.
void CSLImage::SetStencilPalette(const uint8_t color[4])
{
    if (!m_stencil || m_pBmpInfo == nullptr || m_pBmpInfo->bitCount != 1)
        return;
    const bool flagged = m_patternCell || m_glyph;
    const uint8_t black[4] = {0, 0, 0, 0}, white[4] = {255, 255, 255, 0};
    uint8_t* palette = DibPalette(m_pBmpInfo);
    const uint8_t* painted = flagged ? color : black;
    std::memcpy(palette + (m_invert ? 4 : 0), painted, 4);
    std::memcpy(palette + (m_invert ? 0 : 4), white, 4);
    // The fourth byte of a colour table entry is reserved and kept at zero, whatever the given
    // colour holds there.
    palette[3] = palette[7] = 0;
}

// Gathers what the base class needs from the state, namely matrices, flags and fill colour, and
// then hands over to CFPPImage::Draw. These members are overwritten by each draw, so they describe
// the latest one only.
void CSLImage::Draw(IHULRenderDevice* device, void* context, const double matrix[6], const double[4], void*,
                    CSLState* state, bool drawFlag, bool)
{
    if (state == nullptr || device == nullptr)
        return;
    // Tried before Parse; when the device takes the coded rows, none of the steps below run,
    // including the update of the placement and the bounding box.
    if (device->GetKind() == HUL_DEVICE_GDI && DrawFaxStencil(device, context, matrix, state))
        return;
    if (!Parse(2))
        return;
    // Divides the clip bounds by the matrix scale: an edge at 600 under a scale of 2 is stored as
    // 300. The offset is not removed. If either scale is zero, as in a quarter turn, the division
    // is skipped and state->rect keeps its values.
    if (std::fabs(matrix[0]) > 0 && std::fabs(matrix[3]) > 0) {
        double clip[4] = {0, 0, 0, 0};
        device->GetClipBounds(context, clip, false, nullptr);
        state->rect[0] = clip[0] / std::fabs(matrix[0]);
        state->rect[1] = clip[1] / std::fabs(matrix[3]);
        state->rect[2] = clip[2] / std::fabs(matrix[0]);
        state->rect[3] = clip[3] / std::fabs(matrix[3]);
    }
    // The placement is stored before UpdateBoundingBox, which derives the box from it.
    std::copy(state->ctm, state->ctm + 6, m_placement);
    UpdateBoundingBox();
    PdfMatrix draw;
    // The state's matrix places the unit square on the page, then the caller's matrix takes the
    // page to the device.
    PdfMatrixConcat(PdfMatrix{state->ctm[0], state->ctm[1], state->ctm[2], state->ctm[3], state->ctm[4], state->ctm[5]},
                    PdfMatrix{matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]}, &draw);
    m_drawMatrix[0] = draw.a;
    m_drawMatrix[1] = draw.b;
    m_drawMatrix[2] = draw.c;
    m_drawMatrix[3] = draw.d;
    m_drawMatrix[4] = draw.e;
    m_drawMatrix[5] = draw.f;
    // Both flags must be set before SetStencilPalette, which reads them to choose the painted
    // colour.
    m_patternCell = state->patternCellFlag != 0;
    m_glyph = state->glyphFlag != 0;
    double rgb[3] = {};
    state->GetFillColorRGB(rgb);
    // The components are reversed into blue, green, red, the byte order of bitmap pixels and
    // colour tables.
    m_fillColor[0] = FillColorByte(rgb[2]);
    m_fillColor[1] = FillColorByte(rgb[1]);
    m_fillColor[2] = FillColorByte(rgb[0]);
    m_fillColor[3] = 0;
    SetStencilPalette(m_fillColor);
    std::copy(matrix, matrix + 6, m_deviceMatrix);
    CFPPImage::Draw(device, context, m_drawMatrix, state, drawFlag);
}

void CSLImage::PrepareMask()
{
    // An existing mask header means the key mask was built earlier, so the samples are not scanned
    // again.
    if (m_maskKind == IMAGE_MASK_COLOR_KEY) {
        if (m_pMaskHeader == nullptr)
            BuildColorKeyMask();
        return;
    }
    if (m_softMask == nullptr || m_softMask->m_pSourceHeader == nullptr)
        return;
    // Asks for the soft mask's own full size, whatever size the image is drawn at.
    m_softMask->DoColorMap(m_softMask->m_pSourceHeader->width, m_softMask->m_pSourceHeader->height);
    // These pointers are borrowed: the buffers remain the soft-mask image's and must not be freed
    // through this object. They are read after DoColorMap so that they refer to the converted
    // bitmap.
    m_pMaskHeader = m_softMask->m_pBmpInfo;
    m_pMaskBits = m_softMask->m_pData;
}

// False does not have to mean failure: it is also the answer when the flipped copy already exists.
// PrepareMask is not called here, so a mask not yet prepared gives false as well.
bool CSLImage::FlipMask()
{
    if (m_flippedMask.header != nullptr || m_pMaskHeader == nullptr || m_pMaskBits == nullptr)
        return false;
    return DibFlipVertical(m_pMaskHeader, m_pMaskBits, &m_flippedMask.header, &m_flippedMask.bits);
}

bool CSLImage::FlipImage()
{
    // Converts at the full source size, so the export does not inherit a reduced bitmap made for a
    // small drawing.
    if (m_pSourceHeader != nullptr)
        DoColorMap(m_pSourceHeader->width, m_pSourceHeader->height);
    // As in FlipMask, an existing copy is kept and answered with false.
    if (m_flippedImage.header != nullptr)
        return false;
    if (m_encodedData) {
        if (!DecodeToBitmap())
            return false;
        const bool ok = DibFlipVertical(m_decoded.header, m_decoded.bits, &m_flippedImage.header, &m_flippedImage.bits);
        // The decoded copy was needed only as the source of the flip; releasing it avoids holding
        // two full bitmaps.
        m_decoded.Free();
        return ok;
    }
    // As in Draw, pixels left for later have to be made before m_pData can be judged.
    if (m_pBmpInfo == nullptr || !LoadPendingPixels() || m_pData == nullptr)
        return false;
    return DibFlipVertical(m_pBmpInfo, m_pData, &m_flippedImage.header, &m_flippedImage.bits);
}

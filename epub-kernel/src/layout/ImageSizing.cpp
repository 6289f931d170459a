/*
 * Works out how many whole pixels an image or SVG block takes. An image's CSS lengths, completed
 * from the size the host reports, and an SVG block's own lengths, completed from its viewBox, both
 * end in FitWithin, which limits them to the available space. A side of 0 means it is missing, and
 * a size that stays unusable becomes 1 x 1. FitViewBox and AttachLink stand apart from this path.
 */
#include "layout/ImageSizing.h"

#include "kernel/JOVCallBack.h"
#include "kernel/LayoutContext.h"
#include "layout/ContentFeed.h"
#include "package/PackageRecords.h"
#include "package/PageDocument.h"
#include "page/SvgContent.h"
#include "style/Lengths.h"
#include "style/StyleRecord.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

int32_t WholePixels(double value)
{
    // Negated so that NaN, for which value > 0 is false, gives 0 instead of reaching the cast.
    if (!(value > 0))
        return 0;
    // A cast from beyond the int32 range would be undefined.
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

namespace {

int32_t Clamp32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}

// An SVG length in pixels: em and ex of the style's font size, percent of `reference`.
double SvgLength(const EKLayoutContext& context, const EKStyleRecord* style, double reference, const EKLength& length)
{
    switch (length.unit) {
    case 3:
    case 5:
        return FontSizePixels(context, style) * length.value;
    case 6:
        return reference * length.value / 100;
    default: {
        double pixels = 0;
        // A failed conversion gives 0, which ResolveImageBox reads as a missing side.
        return AbsoluteLengthToPixels(context, &length, &pixels) ? pixels : 0;
    }
    }
}

}  // namespace

EKImageSize ImageSize(const EKLayoutContext& context, CJOVBookCallBack* callback, const EKImageRef* image,
                      const EKStyleRecord* style, int32_t availableWidth, int32_t availableHeight)
{
    EKImageSize size;
    const EKBoxGroup* box = style ? style->box : nullptr;
    if (box) {
        size.height = WholePixels(ResolveLength(context, style, availableHeight, box->height));
        size.width = WholePixels(ResolveLength(context, style, availableWidth, box->width));
        size.known = true;
    }
    if (size.width >= 1 && size.height >= 1)
        return size;
    // Set before the host is asked, so it holds even without an answer; ImageSizeFromHost passes
    // it on as keepAspect.
    size.intrinsic = true;
    int32_t wI = 0, hI = 0;
    if (!callback || !image || !callback->GetImageSize(image->imageId, &wI, &hI) || wI <= 0 || hI <= 0)
        return size;
    const int64_t w = WholePixels(wI * context.fontScale);
    const int64_t h = WholePixels(hI * context.fontScale);
    size.known = true;
    // An image scaled below one pixel drops even a given CSS side, and the divisions below never
    // see a 0.
    if (w <= 0 || h <= 0) {
        size.width = size.height = 0;
        return size;
    }
    // The missing side follows the image's proportions: 400 x 300 with a CSS width of 200 gets the
    // height 300 * 200 / 400 = 150.
    if (size.width >= 1)
        size.height = Clamp32(h * size.width / w);
    else if (size.height >= 1)
        size.width = Clamp32(w * size.height / h);
    else {
        size.width = static_cast<int32_t>(w);
        size.height = static_cast<int32_t>(h);
    }
    return size;
}

EKPixelSize ImageSizeFromHost(const EKLayoutContext& context, CJOVBookCallBack* callback, const EKImageRef* image,
                              const EKStyleRecord* style, int32_t availableWidth, int32_t availableHeight)
{
    const EKImageSize size = ImageSize(context, callback, image, style, availableWidth, availableHeight);
    if (size.width < 1)
        return {1, 1};
    return FitWithin(availableHeight, availableWidth, size.width, size.height, size.intrinsic);
}

EKPixelSize FitWithin(int64_t maxHeight, int64_t maxWidth, int64_t width, int64_t height, bool keepAspect)
{
    if (height <= 0 || maxWidth <= 0 || maxHeight <= 0)
        return {1, 1};
    int64_t w = width, h = height;
    if (w > maxWidth || h > maxHeight) {
        if (!keepAspect) {
            w = std::min(w, maxWidth);
            h = std::min(h, maxHeight);
        } else if (h <= maxHeight || (w > maxWidth && maxWidth * h < maxHeight * w)) {
            // Width is the tighter limit: 1000 x 800 in a space 500 wide and 600 high has 500 *
            // 800 < 600 * 1000 and becomes 500 x 400. The height comes first because it needs the
            // old width.
            h = maxWidth * h / w;
            w = maxWidth;
        } else {
            w = maxHeight * w / h;
            h = maxHeight;
        }
    }
    return {Clamp32(std::min(w, std::max<int64_t>(maxWidth, 1))), Clamp32(std::min(h, std::max<int64_t>(maxHeight, 1)))};
}

EKPixelSize ResolveImageBox(const EKLayoutContext& context, const EKSvgContext* block, const EKStyleRecord* style,
                            int32_t availableWidth, int32_t availableHeight)
{
    if (!block)
        return {1, 1};
    int64_t width = WholePixels(SvgLength(context, style, availableWidth, block->width));
    int64_t height = WholePixels(SvgLength(context, style, availableHeight, block->height));
    // Without a viewBox the available space supplies the missing sides.
    double box[4] = {0, 0, static_cast<double>(availableWidth), static_cast<double>(availableHeight)};
    if (block->viewBox) {
        box[0] = block->viewBox->left;
        box[1] = block->viewBox->top;
        box[2] = block->viewBox->right;
        box[3] = block->viewBox->bottom;
    }
    bool keepAspect = false;
    if (width == 0 || height == 0) {
        // Set only for a missing side; when both are given, FitWithin limits each by itself.
        keepAspect = true;
        const int64_t bw = WholePixels(box[2] - box[0]), bh = WholePixels(box[3] - box[1]);
        if (bw > 0 && bh > 0) {
            if (width > 0)
                height = width * bh / bw;
            else if (height > 0)
                width = bw * height / bh;
            else {
                width = bw;
                height = bh;
            }
        }
    }
    if (width == 0)
        return {1, 1};
    return FitWithin(availableHeight, availableWidth, width, height, keepAspect);
}

EKViewBoxFit FitViewBox(const EKSvgContext* block, const double target[4])
{
    EKViewBoxFit fit;
    // Stands in for a missing viewBox: a box of the target's own size gives scale 1.
    EKSvgViewBox view{0, 0, target[2] - target[0], target[3] - target[1], 2, 2, 0};
    if (block && block->viewBox)
        view = *block->viewBox;
    const double bw = std::fabs(view.right - view.left), bh = std::fabs(view.bottom - view.top);
    // An empty or NaN box keeps the default scale 1 and offsets 0, and the divisions below are
    // never by 0.
    if (!(bw > 0) || !(bh > 0))
        return fit;
    const double rx = std::fabs(target[2] - target[0]) / bw, ry = std::fabs(target[3] - target[1]) / bh;
    // A 100 x 50 viewBox in a 200 x 200 target has the ratios 2 and 4: slice takes 4 and covers
    // the target, otherwise 2 shows the whole box.
    fit.scale = view.slice ? std::max(rx, ry) : std::min(rx, ry);
    const auto offset = [&](int32_t align, double t0, double t1, double b0, double b1) {
        if (align == 1)
            return t0 - fit.scale * b0;
        if (align == 3)
            return t1 - fit.scale * b1;
        // Other values centre the box: 0 to 50 at scale 2 in a target from 0 to 200 gets the
        // offset 50.
        return (t0 + t1 - fit.scale * b0 - fit.scale * b1) / 2;
    };
    fit.offsetX = offset(view.alignX, target[0], target[2], view.left, view.right);
    fit.offsetY = offset(view.alignY, target[1], target[3], view.top, view.bottom);
    return fit;
}

void AttachLink(CJOVBookCallBack* callback, ContentRun* run, const EKLinkRecord* link)
{
    if (!run)
        return;
    run->internalLink = nullptr;
    run->externalLink = nullptr;
    if (!link)
        return;
    // A link whose item has no positive spine position falls through to the href.
    if (link->targetItem && link->targetItem->spinePosition > 0 && callback) {
        auto* target = new (std::nothrow) EKLinkTarget{};
        // Out of memory leaves the run with no link at all; the href is not used as a substitute.
        if (!target)
            return;
        target->spinePosition = link->targetItem->spinePosition;
        target->fragment = link->fragment.IsEmpty() ? nullptr : link->fragment.GetText();
        run->internalLink = callback->AddLinkRecord(const_cast<EKLinkRecord*>(link), target);
        return;
    }
    if (!link->href.IsEmpty())
        run->externalLink = link->href.GetText();
}

#pragma once
// Sizes of images and SVG blocks in whole pixels, fitted into the space
// available, the mapping of an SVG's viewBox into its box, and the links of
// content items. Products are taken in 64 bits and clamped to the space, so
// that a header claiming 2^31 pixels cannot overflow.
#include <cstdint>

struct EKImageRef;
struct EKLayoutContext;
struct EKLinkRecord;
struct EKStyleRecord;
struct EKSvgContext;
struct ContentRun;
class CJOVBookCallBack;

struct EKImageSize {
    bool known = false;
    int32_t width = 0;
    int32_t height = 0;
    bool intrinsic = false;
};

struct EKPixelSize {
    int32_t width = 0;
    int32_t height = 0;
};

// A pixel length truncated to an int32, NaN and negatives as 0.
int32_t WholePixels(double value);

// The CSS size completed from the image's own size (asked through `callback`).
EKImageSize ImageSize(const EKLayoutContext& context, CJOVBookCallBack* callback, const EKImageRef* image,
                      const EKStyleRecord* style, int32_t availableWidth, int32_t availableHeight);
// ImageSize fitted into the available space; 1 x 1 when nothing is known.
EKPixelSize ImageSizeFromHost(const EKLayoutContext& context, CJOVBookCallBack* callback, const EKImageRef* image,
                              const EKStyleRecord* style, int32_t availableWidth, int32_t availableHeight);
// The size of an SVG block.
EKPixelSize ResolveImageBox(const EKLayoutContext& context, const EKSvgContext* block, const EKStyleRecord* style,
                            int32_t availableWidth, int32_t availableHeight);
// (w, h) within mw x mh: scaled when keepAspect, else each side limited.
EKPixelSize FitWithin(int64_t maxHeight, int64_t maxWidth, int64_t width, int64_t height, bool keepAspect);

struct EKViewBoxFit {
    double offsetX = 0;
    double offsetY = 0;
    double scale = 1;
};
// The viewBox of `block` (or its box when it has none) mapped into target x0, y0, x1, y1.
EKViewBoxFit FitViewBox(const EKSvgContext* block, const double target[4]);

// Clears the run's links, then sets an internal target (registered through
// `callback`) for a link into the book, else the external href.
void AttachLink(CJOVBookCallBack* callback, ContentRun* run, const EKLinkRecord* link);

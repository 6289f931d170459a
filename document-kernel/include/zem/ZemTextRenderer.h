#pragma once
// IZemTextRenderer: draws characters with the kernel's fonts onto a caller's
// render target, with a file context of its own or a document's
// (ZEM_CreateTextRenderer, ZEM_CreateTextRendererFromDoc).
#include <cstdint>

namespace ostral {
class ISimpleBlockProcessor;
}
class CZemFontEngine;
struct RenderTarget;

class IZemTextRenderer {
public:
    virtual ostral::ISimpleBlockProcessor* GetBlockProcessor() = 0;
    virtual CZemFontEngine* GetFontEngine() = 0;
    // A device of `kind` on the target; 1 while one is attached.
    virtual int32_t BeginDraw(int32_t kind, RenderTarget* target, const float transform[6], int32_t renderFlags) = 0;
    virtual int32_t EndDraw() = 0;
    virtual int32_t SetClip(double left, double top, double right, double bottom) = 0;
    // Components clamped to 0-255.
    virtual int32_t SetColor(int32_t alpha, int32_t red, int32_t green, int32_t blue) = 0;
    virtual int32_t DrawChar(char16_t character, double x, double y) = 0;
    // One point (x, y) per character; count below 0 or past the text: the whole text.
    virtual int32_t DrawString(const char16_t* text, const double* positions, int32_t count) = 0;
    // Sets 0, 134 and 136 have process-wide defaults; others the font manager's.
    virtual const char16_t* GetDefaultFaceName(int32_t charset) = 0;
    virtual int32_t SetDefaultFace(const char16_t* faceName, int32_t charset) = 0;
    virtual ~IZemTextRenderer() = default;
};

#pragma once
// CZemTextRenderer: IZemTextRenderer over a file context of its own or a
// document's, drawing through a render device on the caller's target.
#include <memory>

#include "zem/ZemTextRenderer.h"

class CGlyphPainter;
class CQuirFileContext;
class IQuirDocument;
class IZemRenderDevice;
class IZemRenderPath;
struct TextDrawState;

class CZemTextRenderer final : public IZemTextRenderer {
public:
    // A file context of its own with the kernel folder, or the document's.
    CZemTextRenderer();
    explicit CZemTextRenderer(IQuirDocument* document);
    ~CZemTextRenderer() override;
    CZemTextRenderer(const CZemTextRenderer&) = delete;
    CZemTextRenderer& operator=(const CZemTextRenderer&) = delete;

    ostral::ISimpleBlockProcessor* GetBlockProcessor() override;
    CZemFontEngine* GetFontEngine() override;
    int32_t BeginDraw(int32_t kind, RenderTarget* target, const float transform[6], int32_t renderFlags) override;
    int32_t EndDraw() override;
    int32_t SetClip(double left, double top, double right, double bottom) override;
    int32_t SetColor(int32_t alpha, int32_t red, int32_t green, int32_t blue) override;
    int32_t DrawChar(char16_t character, double x, double y) override;
    int32_t DrawString(const char16_t* text, const double* positions, int32_t count) override;
    const char16_t* GetDefaultFaceName(int32_t charset) override;
    int32_t SetDefaultFace(const char16_t* faceName, int32_t charset) override;

private:
    void MakeLayout();

    ostral::ISimpleBlockProcessor* m_processor = nullptr;
    IZemRenderDevice* m_device = nullptr;
    IZemRenderPath* m_path = nullptr;
    std::unique_ptr<TextDrawState> m_state;
    std::unique_ptr<CGlyphPainter> m_painter;
    CZemFontEngine* m_engine = nullptr;
    CQuirFileContext* m_context = nullptr;
    bool m_ownsContext = false;
};

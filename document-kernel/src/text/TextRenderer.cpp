/*
 * Draws characters and strings on a caller's target, and offers a font engine and block processor
 * for laying text out. A constructor obtains a file context with a font cache, and MakeLayout
 * builds the engine and processor over it. BeginDraw then creates the device, the drawing state
 * and a glyph painter; the clip, color and draw calls work on these until EndDraw releases them,
 * and fail outside such a session. The default face calls need only the font cache.
 */
#include "text/TextRenderer.h"

#include <algorithm>
#include <new>

#include "api/KernelObjects.h"
#include "api/KernelState.h"
#include "fonts/FontEngine.h"
#include "fonts/FontManager.h"
#include "ostral/OstralProcessor.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "render/RenderDevice.h"
#include "render/RenderObjects.h"
#include "text/TextLayout.h"
#include "zem/ZemResult.h"

CZemTextRenderer::CZemTextRenderer()
{
    m_context = new (std::nothrow) CQuirFileContext(zem::KernelFolder().c_str());
    m_ownsContext = m_context != nullptr;
    if (m_context)
        CZemFontCache::EnsureCreated(m_context);
    MakeLayout();
    // Without a processor the private context has no use. Clearing m_context as well makes the
    // later calls that need a cache fail cleanly.
    if (!m_processor && m_ownsContext) {
        delete m_context;
        m_context = nullptr;
        m_ownsContext = false;
    }
}

CZemTextRenderer::CZemTextRenderer(IQuirDocument* document)
{
    auto* owner = static_cast<CQuirDocument*>(document);
    // The context is borrowed: m_ownsContext stays false, so the destructor leaves it to the
    // document.
    m_context = owner ? owner->GetFileContext() : nullptr;
    if (m_context && !m_context->GetFontCache())
        CZemFontCache::EnsureCreated(m_context);
    MakeLayout();
}

// Leaves the engine and the processor either both set or both null, which is why BeginDraw can
// test the engine alone.
void CZemTextRenderer::MakeLayout()
{
    CZemFontCache* cache = m_context ? m_context->GetFontCache() : nullptr;
    if (!cache)
        return;
    m_engine = new (std::nothrow) CZemFontEngine(cache);
    if (!m_engine)
        return;
    const double rect[4] = {0.0, 0.0, 0.0, 0.0};
    m_processor = CreateSimpleBlockProcessor(rect, 0, 0, m_engine);
    if (!m_processor) {
        delete m_engine;
        m_engine = nullptr;
    }
}

CZemTextRenderer::~CZemTextRenderer()
{
    // Teardown runs against the order of creation: the drawing session first, then the processor
    // made with the engine, then the engine built over the cache, and last the context, if it is
    // owned.
    EndDraw();
    if (m_processor)
        DestroySimpleBlockProcessor(m_processor);
    delete m_engine;
    if (m_ownsContext)
        delete m_context;
}

ostral::ISimpleBlockProcessor* CZemTextRenderer::GetBlockProcessor() { return m_processor; }

CZemFontEngine* CZemTextRenderer::GetFontEngine() { return m_engine; }

int32_t CZemTextRenderer::BeginDraw(int32_t kind, RenderTarget* target, const float transform[6], int32_t renderFlags)
{
    // Sessions don't nest; a second BeginDraw fails until EndDraw has run.
    if (m_device || !m_engine)
        return ZEM_E_FAIL;
    if (!target)
        return ZEM_E_INVALID_ARG;
    IZemRenderDevice* device = nullptr;
    if (const int32_t rc = CreateRenderDevice(kind, target, &device))
        return rc;
    // The device stays in a local until it is attached, so this failure deletes it without a
    // Detach. From the assignment to m_device on, failures are undone through EndDraw.
    if (!device->Attach(kind, target, false, 0)) {
        delete device;
        return ZEM_E_FAIL;
    }
    m_device = device;
    m_device->SetRenderFlags(renderFlags);
    m_state.reset(new (std::nothrow) TextDrawState());
    if (!m_state) {
        EndDraw();
        return ZEM_E_NO_MEMORY;
    }
    m_state->owner = m_context;
    // The engine's current font is taken over here once, so a font selected during the session is
    // used from the next BeginDraw.
    if (const ZemFontRequest* current = m_engine->GetCurrentFont())
        m_state->request = *current;
    const CFloatMatrix matrix = transform ? CFloatMatrix(transform[0], transform[1], transform[2], transform[3],
                                                         transform[4], transform[5])
                                          : CFloatMatrix();
    // Large glyphs are drawn as outlines even on a device that doesn't ask for them. With an
    // identity transform, size 128 covers exactly 16384 and stays with bitmaps, while 200 covers
    // 40000 and uses a path.
    if (m_device->WantsOutlineText() || IsLargeGlyph(m_state->request.size, matrix)) {
        m_path = m_device->CreatePath(nullptr);
        if (m_path)
            m_painter.reset(new (std::nothrow) COutlineGlyphPainter(matrix, m_state.get(), m_device, m_path, true));
    } else {
        m_painter.reset(new (std::nothrow) CBitmapGlyphPainter(matrix, m_state.get(), m_device));
    }
    if (!m_painter) {
        EndDraw();
        return ZEM_E_NO_MEMORY;
    }
    return ZEM_OK;
}

int32_t CZemTextRenderer::EndDraw()
{
    // The painter holds raw pointers to the state, device and path, so it goes first. The path is
    // destroyed by its device, hence before the device. Each step tolerates a missing object, so
    // this also cleans up a BeginDraw that failed midway.
    m_painter.reset();
    m_state.reset();
    if (m_device) {
        if (m_path)
            m_device->DestroyObject(m_path);
        m_path = nullptr;
        m_device->Detach();
        delete m_device;
        m_device = nullptr;
    }
    return ZEM_OK;
}

int32_t CZemTextRenderer::SetClip(double left, double top, double right, double bottom)
{
    if (!m_device)
        return ZEM_E_FAIL;
    m_device->ClipRect(left, top, right, bottom, 0);
    return ZEM_OK;
}

int32_t CZemTextRenderer::SetColor(int32_t alpha, int32_t red, int32_t green, int32_t blue)
{
    if (!m_device || !m_painter)
        return ZEM_E_FAIL;
    // Clamping keeps a value from spilling into the neighbouring channel. Alpha 300, red 255,
    // green -5 and blue 16 pack to 0xFFFF0010.
    auto byte = [](int32_t value) { return static_cast<uint32_t>(std::clamp(value, 0, 255)); };
    const uint32_t color = byte(alpha) << 24 | byte(red) << 16 | byte(green) << 8 | byte(blue);
    if (IZemRenderBrush* brush = m_device->GetBrush())
        brush->SetColor(color);
    return ZEM_OK;
}

int32_t CZemTextRenderer::DrawChar(char16_t character, double x, double y)
{
    if (!m_device || !m_painter)
        return ZEM_E_FAIL;
    FontCacheWriteLock lock(m_context ? m_context->GetFontCache() : nullptr);
    // Glyph index 0 makes the painter go by the character code.
    return m_painter->Draw(0, character, nullptr, false, x, y);
}

int32_t CZemTextRenderer::DrawString(const char16_t* text, const double* positions, int32_t count)
{
    if (!m_device || !m_painter)
        return ZEM_E_FAIL;
    if (!text || !positions)
        return ZEM_E_INVALID_ARG;
    int32_t length = 0;
    while (text[length] && length < INT32_MAX)
        ++length;
    // A negative count means the whole string, and a larger one is cut at the terminator: "abc"
    // with count 5 draws three characters and reads six doubles from positions. The scan above
    // needs the terminator even when a count is given.
    if (count >= 0 && count < length)
        length = count;
    FontCacheWriteLock lock(m_context ? m_context->GetFontCache() : nullptr);
    for (int32_t i = 0; i < length; ++i)
        m_painter->Draw(0, text[i], nullptr, false, positions[2 * i], positions[2 * i + 1]);
    return ZEM_OK;
}

const char16_t* CZemTextRenderer::GetDefaultFaceName(int32_t charset)
{
    if (!m_context || !m_context->GetFontCache())
        return nullptr;
    // These are the charsets SetDefaultFace can change; the rest are answered by the font manager.
    if (charset == 0 || charset == 134 || charset == 136)
        return DefaultFaceForCharset(charset);
    CZemFontManager* manager = ZemFontManager();
    return manager ? manager->GetDefaultFaceName(charset) : nullptr;
}

int32_t CZemTextRenderer::SetDefaultFace(const char16_t* faceName, int32_t charset)
{
    CZemFontCache* cache = m_context ? m_context->GetFontCache() : nullptr;
    if (!cache)
        return ZEM_E_FAIL;
    // An empty name or another charset changes nothing and still returns ZEM_OK.
    if (faceName && *faceName && (charset == 0 || charset == 134 || charset == 136))
        SetDefaultFaceForCharset(faceName, cache, charset);
    return ZEM_OK;
}

namespace zem {

int32_t CreateTextRenderer(IQuirDocument* document, IZemTextRenderer** renderer)
{
    if (!renderer)
        return ZEM_E_INVALID_ARG;
    *renderer = document ? new (std::nothrow) CZemTextRenderer(document) : new (std::nothrow) CZemTextRenderer();
    // ZEM_OK says only that the object exists; its engine and processor can still be null.
    return *renderer ? ZEM_OK : ZEM_E_NO_MEMORY;
}

int32_t DestroyTextRenderer(IZemTextRenderer* renderer)
{
    delete renderer;
    return ZEM_OK;
}

}  // namespace zem

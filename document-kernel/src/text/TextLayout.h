#pragma once
// Placing and painting the glyphs of a text unit's runs. LayoutRun serves
// measuring (advances and boxes of the runs), painting on a device, glyph
// outlines into a path and glyph positions. Painting goes through a glyph
// painter: bitmaps rendered by the font cache, or outlines filled and
// stroked. Every call here runs under the font cache's lock held for
// writing (FontCacheWriteLock), since selecting a face changes the cache.
#include <cstdint>

#include "base/FloatMatrix.h"
#include "base/RWLock.h"
#include "fonts/FontCache.h"
#include "text/TextUnit.h"

class CQuirDrawParam;
class CQuirFileContext;
class CQuirTextUnit;
class IZemRenderBitmap;
class IZemRenderDevice;
class IZemRenderPath;

// The font cache's lock held for writing for one scope; nothing without a
// cache or lock.
class FontCacheWriteLock {
public:
    explicit FontCacheWriteLock(CZemFontCache* cache);
    ~FontCacheWriteLock();
    FontCacheWriteLock(const FontCacheWriteLock&) = delete;
    FontCacheWriteLock& operator=(const FontCacheWriteLock&) = delete;

private:
    RWLockHolder m_holder;
};

// What a drawing selects and how it turns glyphs; the request's size is in
// document units.
struct TextDrawState {
    CQuirFileContext* owner = nullptr;
    ZemFontRequest request;
    bool rotate = false;
    const CFloatMatrix* rotation = nullptr;
    double hScale = 1.0;
    uint8_t fill = 1;
    uint8_t stroke = 0;
    // The unit's character rotation, which `rotation` points at when built
    // from a unit.
    CFloatMatrix unitRotation;
};

// The state of a unit: its font request at its size in document units, its
// rotation, scale, fill and stroke.
void BuildDrawState(TextDrawState& state, CQuirTextUnit& unit);

// The file context's font cache, made on first use; null when none can be made.
CZemFontCache* TextFontCache(CQuirFileContext* context);

// Draws one glyph (glyph index, else the character code) at a pen position.
class CGlyphPainter {
public:
    CGlyphPainter(const CFloatMatrix& transform, TextDrawState* state, IZemRenderDevice* device);
    virtual ~CGlyphPainter() = default;
    CGlyphPainter(const CGlyphPainter&) = delete;
    CGlyphPainter& operator=(const CGlyphPainter&) = delete;
    virtual int32_t Draw(uint32_t glyph, uint32_t code, const GlyphEntry* entry, bool vertical, double x,
                         double y) = 0;
    virtual void Prepare() = 0;
    TextDrawState* State() const { return m_state; }
    void SetHScale(double scale);
    void SetRotation(int32_t degrees);

protected:
    // The request a glyph drawn by code uses: the traditional face and form
    // when traditional drawing is on and the code converts.
    const ZemFontRequest& RequestFor(uint32_t glyph, uint32_t& code);
    // The font cache of the state's file context.
    CZemFontCache* Cache() const;
    // Points of a glyph: scaled by HScale, turned by the rotation.
    CFloatMatrix GlyphShape() const;

    IZemRenderDevice* m_device;
    TextDrawState* m_state;
    CFloatMatrix m_transform;
    CFloatMatrix m_ownRotation;
    int32_t m_rotationAngle = 0;
    ZemFontRequest m_traditional;
};

class CBitmapGlyphPainter final : public CGlyphPainter {
public:
    CBitmapGlyphPainter(const CFloatMatrix& transform, TextDrawState* state, IZemRenderDevice* device);
    int32_t Draw(uint32_t glyph, uint32_t code, const GlyphEntry* entry, bool vertical, double x, double y) override;
    void Prepare() override;

private:
    CFloatMatrix m_glyphMatrix;
};

class COutlineGlyphPainter final : public CGlyphPainter {
public:
    COutlineGlyphPainter(const CFloatMatrix& transform, TextDrawState* state, IZemRenderDevice* device,
                         IZemRenderPath* path, bool reset);
    int32_t Draw(uint32_t glyph, uint32_t code, const GlyphEntry* entry, bool vertical, double x, double y) override;
    void Prepare() override {}

private:
    IZemRenderPath* m_path;
    bool m_reset;
};

// Whether a square of `size` (document units) mapped through the transform
// covers more than 16384 square device units.
bool IsLargeGlyph(double size, const CFloatMatrix& transform);

// Lays one run out: measures it when it has no advances yet, paints through
// the painter unless measureOnly, and appends draw positions (two doubles a
// glyph) while *positionCount allows, setting it to the number written.
void LayoutRun(const CFloatMatrix& transform, double* positions, CQuirTextUnit& unit, CGlyphPainter* painter,
               TextRun* run, bool measureOnly, bool vertical, int32_t* positionCount);
// Drops the advances of the run (of every run) and measures it again.
void MeasureRun(CQuirTextUnit& unit, TextRun* run);
void MeasureAll(CQuirTextUnit& unit);
// Whether the unit lays its glyphs out with vertical metrics.
bool IsVerticalLayout(const CQuirTextUnit& unit);
// Measures the runs that have no advances yet (under the cache's lock).
void EnsureMeasured(CQuirTextUnit& unit);

// Draws the unit on a device (measuring only without one).
void RenderTextUnit(CQuirTextUnit& unit, IZemRenderDevice* device, const CFloatMatrix& transform,
                    const CQuirDrawParam* drawParam);
// The glyph outlines of every run into the path: 1 for a null path or no runs.
int32_t OutlineTextUnit(CQuirTextUnit& unit, const CFloatMatrix& transform, IZemRenderPath* path);
// The draw positions of every glyph of a run (new[]; freed by the caller):
// 5 no such run, 1 empty text or no glyph, 8 memory.
int32_t GetGlyphPositions(int32_t runIndex, int32_t* count, CQuirTextUnit& unit, const CFloatMatrix& transform,
                          double** positions);

// The unit's bounding box: the union of its runs' boxes (measured first);
// false for a unit without runs.
bool GetTextUnitBounds(CQuirTextUnit& unit, double box[4]);
// The run at an index, or null.
TextRun* TextRunAt(CQuirTextUnit& unit, int32_t index);
// Document units of thousandths of the unit's size.
double TextScaledSize(const CQuirTextUnit& unit, double thousandths);

// A group drawn with an alpha below 1 goes through an offscreen layer.
struct TransparencyLayer {
    IZemRenderDevice* device = nullptr;
    IZemRenderBitmap* layer = nullptr;
    CFloatMatrix transform;
    double rect[4] = {0.0, 0.0, 0.0, 0.0};
    float alpha = 1.0f;
};
void BeginTransparencyLayer(CFloatMatrix& transform, IZemRenderDevice* device, TransparencyLayer& layer, float alpha,
                            double width, double height);
void EndTransparencyLayer(TransparencyLayer& layer);

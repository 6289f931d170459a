#include "text/TextLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <new>

#include "fonts/FontResources.h"
#include "model/QuirGraphics.h"
#include "parts/FileContext.h"
#include "parts/GraphicUnit.h"
#include "render/RenderDevice.h"
#include "render/RenderObjects.h"
#include "text/TextRuns.h"

namespace {

constexpr double kTiny = 0.0001;

bool IsTurned(int32_t degrees) { return degrees == 90 || degrees == 270; }

// Glyph metrics at device size brought back to document units.
void UnscaleMetrics(ostral::GlyphMetrics& m, double scaleX, double scaleY)
{
    m.width /= scaleX;
    m.horzBearingX /= scaleX;
    m.horzAdvance /= scaleX;
    m.vertBearingX /= scaleX;
    m.height /= scaleY;
    m.horzBearingY /= scaleY;
    m.vertBearingY /= scaleY;
    m.vertAdvance /= scaleY;
}

void GrowBox(double box[4], const double part[4], bool first)
{
    if (first) {
        box[0] = std::min(part[0], part[2]);
        box[1] = std::min(part[1], part[3]);
        box[2] = std::max(part[0], part[2]);
        box[3] = std::max(part[1], part[3]);
        return;
    }
    box[0] = std::min({box[0], part[0], part[2]});
    box[1] = std::min({box[1], part[1], part[3]});
    box[2] = std::max({box[2], part[0], part[2]});
    box[3] = std::max({box[3], part[1], part[3]});
}

}  // namespace

FontCacheWriteLock::FontCacheWriteLock(CZemFontCache* cache)
{
    RWLock_AcquireHeld(RWLockExclusive, cache ? cache->GetLock() : nullptr, &m_holder);
}

FontCacheWriteLock::~FontCacheWriteLock() { RWLock_ReleaseHeld(&m_holder); }

CZemFontCache* TextFontCache(CQuirFileContext* context)
{
    if (!context)
        return nullptr;
    if (!context->GetFontCache())
        CZemFontCache::EnsureCreated(context);
    return context->GetFontCache();
}

double TextScaledSize(const CQuirTextUnit& unit, double thousandths)
{
    const double points = unit.Size * thousandths * 0.001;
    CQuirFileContext* context = unit.GetFileContext();
    return context ? context->PointsToUnits(points) : points * 0.35277777777777775 / 0.1;
}

void BuildDrawState(TextDrawState& state, CQuirTextUnit& unit)
{
    state.owner = unit.GetFileContext();
    state.request = ZemFontRequest();
    state.request.fontId = unit.Font;
    // The unit's Font resource names the face (embedded or by name) to select.
    CZemFontCache* cache = state.owner ? state.owner->GetFontCache() : nullptr;
    if (CQuirFont* font = cache ? cache->FindFontResource(unit.Font) : nullptr)
        MakeFontRequest(state.request, font);
    state.request.size = TextScaledSize(unit, 1000.0);
    state.rotate = unit.CharDirection != 0;
    CFloatMatrix::SetRightAngleRotation(state.unitRotation, unit.CharDirection);
    state.rotation = &state.unitRotation;
    state.hScale = unit.HScale;
    state.fill = unit.Fill;
    state.stroke = unit.Stroke;
}

bool IsVerticalLayout(const CQuirTextUnit& unit)
{
    return IsTurned(unit.ReadDirection) != IsTurned(unit.CharDirection);
}

bool IsLargeGlyph(double size, const CFloatMatrix& transform)
{
    CFloatMatrix linear = transform;
    linear.e = linear.f = 0.0f;
    CGeoRect square(0.0, 0.0, size, size), mapped;
    CFloatMatrix::TransformRectBounds(mapped, square, linear);
    return std::fabs(mapped.right - mapped.left) * std::fabs(mapped.bottom - mapped.top) > 16384.0;
}

void LayoutRun(const CFloatMatrix& transform, double* positions, CQuirTextUnit& unit, CGlyphPainter* painter,
               TextRun* run, bool measureOnly, bool vertical, int32_t* positionCount)
{
    const int32_t capacity = positionCount && positions ? *positionCount : 0;
    int32_t written = 0;
    struct CountOut {
        int32_t* out;
        int32_t& value;
        ~CountOut()
        {
            if (out)
                *out = value;
        }
    } countOut{positionCount, written};
    CZemFontCache* cache = unit.GetFileContext() ? unit.GetFileContext()->GetFontCache() : nullptr;
    if (!run || !cache || (!measureOnly && !painter))
        return;
    const bool measuring = run->advances.empty();
    const size_t length = run->text.size();
    if (measuring) {
        run->advances.assign(std::max<size_t>(length, 1), 0.0);
        if (length == 0) {
            run->advances[0] = run->x;
            run->box[0] = run->box[2] = run->x;
            run->box[1] = run->box[3] = run->y;
            return;
        }
    }
    if (length == 0)
        return;
    TextDrawState ownState;
    if (!painter)
        BuildDrawState(ownState, unit);
    ZemFontRequest& request = painter ? painter->State()->request : ownState.request;
    const double size = request.size;

    double x = run->x, y = run->y;
    // The font's stored metrics table is not kept: advances come from the
    // cache unless the run gives a fixed distance on a horizontal line.
    const bool cacheMetrics = vertical || !run->hasCharDistance;
    double scaleX = 1.0, scaleY = 1.0;
    CFloatMatrix::GetScale(scaleX, transform, scaleY);
    scaleX = std::fabs(scaleX) > 1e-9 ? std::fabs(scaleX) : 1.0;
    scaleY = std::fabs(scaleY) > 1e-9 ? std::fabs(scaleY) : 1.0;
    CFloatMatrix metricsMatrix = transform;
    metricsMatrix.e = metricsMatrix.f = 0.0f;

    std::vector<KerningMark>& marks = run->kernings;
    size_t mark = 0;
    double markExtra = marks.empty() ? 0.0 : TextScaledSize(unit, marks[0].value);
    const int32_t readDirection = unit.ReadDirection, charDirection = unit.CharDirection;
    const int32_t rel = (readDirection - charDirection + 360) % 360;
    const double ascent = 0.95 * size, descent = 0.3 * size;
    bool boxStarted = false;

    for (size_t i = 0; i < length; ++i) {
        uint32_t code = run->text[i];
        bool pair = false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (i + 1 >= length)
                break;
            const char16_t low = run->text[i + 1];
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code = (code - 0xD800) * 0x400 + (low - 0xDC00) + 0x10000;
                pair = true;
            }
        }
        const size_t next = i + (pair ? 2 : 1);
        const int32_t count = run->ClusterCount(i);
        if (count < 1) {
            if (i == 0)
                break;
            if (measuring)
                run->advances[i] = run->advances[i - 1];
            continue;
        }
        while (mark < marks.size() && static_cast<size_t>(marks[mark].position) < next &&
               static_cast<size_t>(marks[mark].position) <= i) {
            ++mark;
            markExtra = mark < marks.size() ? TextScaledSize(unit, marks[mark].value) : 0.0;
        }
        const bool fromCache = cacheMetrics || (next < length && run->ClusterCount(next) == 0);
        for (int32_t u = 0; u < count; ++u) {
            const GlyphEntry* entry = run->ClusterEntry(i, u);
            const uint32_t glyph = entry && entry->glyph > 0 ? static_cast<uint32_t>(entry->glyph) : 0;
            ostral::GlyphMetrics metrics;
            bool measured = false;
            if (fromCache) {
                cache->SelectFont(request);
                const int32_t rc = glyph ? cache->GetGlyphMetrics(glyph, request, metricsMatrix, metrics)
                                         : cache->GetCharMetrics(request, code, metricsMatrix, vertical, metrics);
                measured = rc == 0;
                if (measured)
                    UnscaleMetrics(metrics, scaleX, scaleY);
                else
                    metrics = ostral::GlyphMetrics();
            }
            double h = 0.0, v = 0.0;
            if (run->hasCharDistance && !fromCache) {
                h = v = run->charDistance;
            } else if (measured) {
                h = metrics.horzAdvance;
                v = metrics.vertAdvance;
            }
            if (!run->hasCharDistance) {
                h += run->charSpace;
                v += run->charSpace;
                if (u == 0 && mark < marks.size() && static_cast<size_t>(marks[mark].position) == next) {
                    h += markExtra;
                    v += markExtra;
                    if (measuring)
                        marks[mark].extraWidth = markExtra;
                }
                if (code == 32) {
                    h += run->wordSpace;
                    v += run->wordSpace;
                }
            }
            if (entry && std::fabs(entry->advanceDelta) >= kTiny) {
                const double delta = TextScaledSize(unit, entry->advanceDelta);
                h += delta;
                v += delta;
            }
            // Draw position: the pen shifted by the bearings of the glyph's turn.
            const double bx = metrics.horzBearingX, by = metrics.horzBearingY;
            const double vx = metrics.vertBearingX, vy = metrics.vertBearingY;
            double s1 = 0.0, s2 = 0.0;
            switch (rel) {
            case 90: s1 = bx - vx, s2 = -vy - by; break;
            case 180: s1 = h, s2 = 0.0; break;
            case 270: s1 = bx - vx, s2 = v - (vy + by); break;
            default: break;
            }
            double px = x, py = y;
            switch (charDirection) {
            case 90: px = x + s2, py = y - s1; break;
            case 180: px = x + s1, py = y + s2; break;
            case 270: px = x - s2, py = y + s1; break;
            default: px = x - s1, py = y - s2; break;
            }
            if (entry) {
                const double along =
                    std::fabs(entry->offsetAlong) >= kTiny ? TextScaledSize(unit, entry->offsetAlong) : 0.0;
                const double across =
                    std::fabs(entry->offsetAcross) >= kTiny ? -TextScaledSize(unit, entry->offsetAcross) : 0.0;
                switch (readDirection) {
                case 90: px += -across, py += along; break;
                case 180: px += -along, py += -across; break;
                case 270: px += across, py += -along; break;
                default: px += along, py += across; break;
                }
            }
            if (!measureOnly && painter)
                painter->Draw(glyph, code, entry, vertical, px, py);
            if (written < capacity) {
                positions[2 * written] = px;
                positions[2 * written + 1] = py;
                ++written;
            }
            if (u == 0 && measuring) {
                double box[4];
                switch (charDirection) {
                case 90: box[0] = px - descent, box[1] = py, box[2] = px + ascent, box[3] = py + h; break;
                case 180: box[0] = px - h, box[1] = py - descent, box[2] = px, box[3] = py + ascent; break;
                case 270: box[0] = px - ascent, box[1] = py + h, box[2] = px + descent, box[3] = py; break;
                default: box[0] = px, box[1] = py - ascent, box[2] = px + h, box[3] = py + descent; break;
                }
                double advance = box[2];
                switch (readDirection) {
                case 90: advance = box[3]; break;
                case 180: advance = box[0]; break;
                case 270: advance = box[1]; break;
                default: break;
                }
                run->advances[i] = advance;
                if (pair)
                    run->advances[i + 1] = advance;
                GrowBox(run->box, box, !boxStarted);
                boxStarted = true;
            }
            const bool readsAcross = readDirection == 0 || readDirection == 180;
            const double step = readsAcross ? (IsTurned(charDirection) ? v : h) : (IsTurned(charDirection) ? h : v);
            switch (readDirection) {
            case 90: y += step; break;
            case 180: x -= step; break;
            case 270: y -= step; break;
            default: x += step; break;
            }
        }
        if (pair)
            ++i;
    }
    if (measuring) {
        if (!boxStarted)
            run->box[0] = run->box[2] = run->x, run->box[1] = run->box[3] = run->y;
        if (run->box[0] > run->box[2])
            std::swap(run->box[0], run->box[2]);
        if (run->box[1] > run->box[3])
            std::swap(run->box[1], run->box[3]);
        const bool across = readDirection == 0 || readDirection == 180;
        const double extent = across ? run->box[2] - run->box[0] : run->box[3] - run->box[1];
        const double mean = extent / static_cast<double>(length);
        for (KerningMark& k : marks)
            k.isSpace = k.extraWidth > 0.35 * mean;
    }
}

void MeasureRun(CQuirTextUnit& unit, TextRun* run)
{
    CZemFontCache* cache = TextFontCache(unit.GetFileContext());
    if (!cache || !run)
        return;
    FontCacheWriteLock lock(cache);
    run->advances.clear();
    LayoutRun(CFloatMatrix(), nullptr, unit, nullptr, run, true, IsVerticalLayout(unit), nullptr);
}

void MeasureAll(CQuirTextUnit& unit)
{
    EnsureTextRuns(unit, nullptr);
    CZemFontCache* cache = TextFontCache(unit.GetFileContext());
    if (!cache)
        return;
    FontCacheWriteLock lock(cache);
    for (TextRun* run = unit.FirstRun.get(); run; run = run->next.get()) {
        run->advances.clear();
        LayoutRun(CFloatMatrix(), nullptr, unit, nullptr, run, true, IsVerticalLayout(unit), nullptr);
    }
}

void EnsureMeasured(CQuirTextUnit& unit)
{
    CQuirFileContext* context = unit.GetFileContext();
    EnsureTextRuns(unit, context ? context->GetDiagnostics() : nullptr);
    bool pending = false;
    for (TextRun* run = unit.FirstRun.get(); run && !pending; run = run->next.get())
        pending = run->advances.empty();
    if (!pending)
        return;
    CZemFontCache* cache = TextFontCache(context);
    if (!cache)
        return;
    FontCacheWriteLock lock(cache);
    for (TextRun* run = unit.FirstRun.get(); run; run = run->next.get())
        if (run->advances.empty())
            LayoutRun(CFloatMatrix(), nullptr, unit, nullptr, run, true, IsVerticalLayout(unit), nullptr);
}

TextRun* TextRunAt(CQuirTextUnit& unit, int32_t index)
{
    if (index < 0)
        return nullptr;
    TextRun* run = unit.FirstRun.get();
    for (; run && index > 0; --index)
        run = run->next.get();
    return run;
}

bool GetTextUnitBounds(CQuirTextUnit& unit, double box[4])
{
    EnsureMeasured(unit);
    bool any = false;
    for (TextRun* run = unit.FirstRun.get(); run; run = run->next.get()) {
        if (run->advances.empty())
            continue;
        GrowBox(box, run->box, !any);
        any = true;
    }
    if (!any)
        std::fill(box, box + 4, 0.0);
    return any;
}

void RenderTextUnit(CQuirTextUnit& unit, IZemRenderDevice* device, const CFloatMatrix& transform,
                    const CQuirDrawParam* drawParam)
{
    CQuirFileContext* context = unit.GetFileContext();
    EnsureTextRuns(unit, context ? context->GetDiagnostics() : nullptr);
    CZemFontCache* cache = TextFontCache(context);
    if (!cache)
        return;
    FontCacheWriteLock lock(cache);
    const bool measureOnly = !device || unit.Invisible || (!unit.Fill && !unit.Stroke);
    if (!measureOnly) {
        const double scale = std::sqrt(double(transform.a) * transform.a + double(transform.b) * transform.b);
        if (drawParam) {
            ApplyDrawParamOf(drawParam, device->GetPen(), device->GetBrush(), unit.Alpha, scale);
        } else {
            if (IZemRenderBrush* brush = device->GetBrush())
                brush->SetColor(0xFF000000u);
            if (IZemRenderPen* pen = device->GetPen())
                pen->SetColor(0xFF000000u);
        }
    }
    TextDrawState state;
    BuildDrawState(state, unit);
    cache->SelectFont(state.request);
    std::unique_ptr<CGlyphPainter> painter;
    IZemRenderPath* path = nullptr;
    if (!measureOnly) {
        if (unit.Stroke || device->WantsOutlineText() || IsLargeGlyph(state.request.size, transform)) {
            path = device->CreatePath(nullptr);
            if (path)
                painter.reset(new (std::nothrow) COutlineGlyphPainter(transform, &state, device, path, true));
        } else {
            painter.reset(new (std::nothrow) CBitmapGlyphPainter(transform, &state, device));
        }
        if (painter)
            painter->Prepare();
    }
    double clip[4] = {0.0, 0.0, 0.0, 0.0};
    if (device)
        device->GetClipBounds(clip);
    const bool vertical = IsVerticalLayout(unit);
    for (TextRun* run = unit.FirstRun.get(); run; run = run->next.get()) {
        bool lay = measureOnly || run->advances.empty();
        if (!lay) {
            CGeoRect box(run->box[0], run->box[1], run->box[2], run->box[3]), mapped;
            CFloatMatrix::TransformRectBounds(mapped, box, transform);
            lay = mapped.left <= clip[2] && mapped.right >= clip[0] && mapped.top <= clip[3] &&
                  mapped.bottom >= clip[1];
        }
        if (lay)
            LayoutRun(transform, nullptr, unit, measureOnly ? nullptr : painter.get(), run,
                      measureOnly || !painter, vertical, nullptr);
    }
    painter.reset();
    if (path)
        device->DestroyObject(path);
}

int32_t OutlineTextUnit(CQuirTextUnit& unit, const CFloatMatrix& transform, IZemRenderPath* path)
{
    CQuirFileContext* context = unit.GetFileContext();
    EnsureTextRuns(unit, context ? context->GetDiagnostics() : nullptr);
    if (!path || !unit.FirstRun)
        return 1;
    CZemFontCache* cache = TextFontCache(context);
    if (!cache)
        return 1;
    FontCacheWriteLock lock(cache);
    TextDrawState state;
    BuildDrawState(state, unit);
    cache->SelectFont(state.request);
    COutlineGlyphPainter painter(transform, &state, nullptr, path, false);
    path->StartFigure();
    const bool vertical = IsVerticalLayout(unit);
    for (TextRun* run = unit.FirstRun.get(); run; run = run->next.get())
        LayoutRun(transform, nullptr, unit, &painter, run, false, vertical, nullptr);
    return 0;
}

int32_t GetGlyphPositions(int32_t runIndex, int32_t* count, CQuirTextUnit& unit, const CFloatMatrix& transform,
                          double** positions)
{
    (void)transform;
    if (positions)
        *positions = nullptr;
    if (count)
        *count = 0;
    CQuirFileContext* context = unit.GetFileContext();
    EnsureTextRuns(unit, context ? context->GetDiagnostics() : nullptr);
    TextRun* run = TextRunAt(unit, runIndex);
    if (!run || !count || !positions)
        return 5;
    if (run->text.empty())
        return 1;
    int64_t total = 0;
    for (size_t i = 0; i < run->text.size(); ++i)
        total += run->ClusterCount(i);
    if (total <= 0 || total > INT32_MAX / 2)
        return 1;
    std::unique_ptr<double[]> array(new (std::nothrow) double[static_cast<size_t>(total) * 2]());
    if (!array)
        return 8;
    int32_t written = static_cast<int32_t>(total);
    CZemFontCache* cache = TextFontCache(context);
    {
        FontCacheWriteLock lock(cache);
        LayoutRun(CFloatMatrix(), array.get(), unit, nullptr, run, true, IsVerticalLayout(unit), &written);
    }
    *count = static_cast<int32_t>(total);
    *positions = array.release();
    return 0;
}

void BeginTransparencyLayer(CFloatMatrix& transform, IZemRenderDevice* device, TransparencyLayer& layer, float alpha,
                            double width, double height)
{
    layer = TransparencyLayer();
    layer.device = device;
    layer.transform = transform;
    layer.alpha = alpha;
    if (!device || std::fabs(alpha - 1.0f) <= kTiny)
        return;
    CGeoRect area(0.0, 0.0, width, height), mapped;
    CFloatMatrix::TransformRectBounds(mapped, area, transform);
    double clip[4];
    device->GetClipBounds(clip);
    if (mapped.right < clip[0] || mapped.left > clip[2] || mapped.bottom < clip[1] || mapped.top > clip[3])
        return;
    const double left = std::floor(std::max(mapped.left, clip[0])), top = std::floor(std::max(mapped.top, clip[1]));
    const double right = std::ceil(std::min(mapped.right, clip[2]));
    const double bottom = std::ceil(std::min(mapped.bottom, clip[3]));
    if (right - left <= 0.0 || bottom - top <= 0.0 || right - left > INT32_MAX || bottom - top > INT32_MAX)
        return;
    layer.rect[0] = left, layer.rect[1] = top, layer.rect[2] = right, layer.rect[3] = bottom;
    layer.layer = device->BeginLayer(static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top));
    if (!layer.layer)
        return;
    transform.e = static_cast<float>(transform.e - left);
    transform.f = static_cast<float>(transform.f - top);
    layer.transform = transform;
}

void EndTransparencyLayer(TransparencyLayer& layer)
{
    if (!layer.layer || !layer.device)
        return;
    layer.device->EndLayer();
    const double origin[2] = {0.0, 0.0};
    const CFloatMatrix shift(1.0f, 0.0f, 0.0f, 1.0f, static_cast<float>(layer.rect[0]),
                             static_cast<float>(layer.rect[1]));
    layer.device->DrawImageAt(layer.layer, origin, layer.alpha, &shift);
    layer.device->DestroyObject(layer.layer);
    layer.layer = nullptr;
}

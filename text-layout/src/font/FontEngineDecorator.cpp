/*
 * Adapts a font engine's metrics to vertical writing. In vertical mode upright characters are
 * measured down the column by their height and the others as if lying on their side, while ascent
 * and descent are split evenly around the column's middle. In horizontal mode the queries go
 * straight to the engine. The functions at the end select a font by source and create or stop the
 * engine behind a decorator.
 */
#include "font/FontEngineDecorator.h"

#include <algorithm>

#include "font/FontEngine.h"
#include "text/CharClass.h"

namespace ostral {

COPFontEngineDecorator::~COPFontEngineDecorator() {
    if (!borrowed_)
        delete engine_;
}

bool COPFontEngineDecorator::IsUpright(char16_t ch) {
    // cacheValid_ tells an unfilled cache from a cached character 0.
    if (!cacheValid_ || cachedChar_ != ch) {
        cachedChar_ = ch;
        cachedUpright_ = IsUprightChar(ch);
        cacheValid_ = true;
    }
    return cachedUpright_;
}

double COPFontEngineDecorator::InkExtent(char16_t ch) {
    GlyphMetrics m;
    if (!vertical_) {
        engine_->GetGlyphMetrics(ch, &m);
        return m.width;
    }
    m = VerticalMetrics(ch);
    return IsUpright(ch) ? m.height : m.width;
}

GlyphMetrics COPFontEngineDecorator::VerticalMetrics(char16_t ch) {
    GlyphMetrics m;
    bool found = false;
    // found is not needed here: COPFontEngine returns the ordinary glyph when no vertical form
    // exists.
    engine_->GetGlyphMetricsById(engine_->GetVerticalGlyph(ch, &found), &m);
    return m;
}

double COPFontEngineDecorator::GetGlyphTop(char16_t ch) {
    if (!vertical_)
        return engine_->GetGlyphTop(ch);
    GlyphMetrics m = VerticalMetrics(ch);
    // Ink is centred on the column's axis, so an upright glyph 10 wide has its top at 5 and its
    // bottom at -5. A sideways glyph crosses the column with its height instead.
    return IsUpright(ch) ? m.width / 2 : m.height / 2;
}

double COPFontEngineDecorator::GetGlyphBottom(char16_t ch) {
    if (!vertical_)
        return engine_->GetGlyphBottom(ch);
    GlyphMetrics m = VerticalMetrics(ch);
    return IsUpright(ch) ? -m.width / 2 : -m.height / 2;
}

double COPFontEngineDecorator::GetAscent() {
    return vertical_ ? GetLineHeight() / 2 : engine_->GetAscent();
}

double COPFontEngineDecorator::GetDescent() {
    return vertical_ ? -GetLineHeight() / 2 : engine_->GetDescent();
}

double COPFontEngineDecorator::GetLineHeight() {
    // The column must also hold the widest advance, so the larger value wins.
    if (vertical_ && engine_->HasVerticalMetrics())
        return std::max(engine_->GetLineHeight(), engine_->GetMaxAdvance());
    return engine_->GetLineHeight();
}

double COPFontEngineDecorator::GetAdvance(char16_t ch) {
    // A sideways character moves down the column by its horizontal advance. An upright one uses
    // its vertical advance, or the engine's line height when the font gives none above 0.
    if (!vertical_ || !IsUpright(ch))
        return engine_->GetAdvance(ch);
    if (engine_->HasVerticalMetrics()) {
        GlyphMetrics m = VerticalMetrics(ch);
        if (m.vertAdvance > 0)
            return m.vertAdvance;
    }
    return engine_->GetLineHeight();
}

bool COPFontEngineDecorator::HasKerning() {
    if (vertical_ && engine_->HasVerticalMetrics())
        return false;
    return engine_->HasKerning();
}

bool SelectFontBySource(IOPFontEngine& engine, int source, const void* name, double size, int param1, int param2) {
    switch (source) {
    case 0: return engine.SelectFontByName(static_cast<const char16_t*>(name), size, param1, param2);
    case 1: return engine.SelectFontFile(static_cast<const char16_t*>(name), size, param1, param2);
    case 2: return engine.SelectFontMemory(name, size, param1, param2);
    default: return false;
    }
}

COPFontEngineDecorator* CreateFontDecorator(IOPFontEngine* engine, int unit, int dpi) {
    if (engine) {
        auto* decorator = new COPFontEngineDecorator(engine, true);
        // A borrowed engine is started here too, but StopOwnFontEngine leaves it running, so
        // stopping it is up to the caller.
        decorator->Init();
        return decorator;
    }
    auto* own = new COPFontEngine(dpi > 0 ? dpi : 72, unit);
    own->Init();
    return new COPFontEngineDecorator(own, false);
}

void StopOwnFontEngine(COPFontEngineDecorator* decorator) {
    if (decorator && !decorator->Borrowed())
        decorator->Done();
}

} // namespace ostral

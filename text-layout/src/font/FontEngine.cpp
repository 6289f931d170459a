/*
 * Answers font metric queries through FreeType. Init opens the library, SelectFontFile opens a
 * face or takes it from the cache and makes it current, and the queries then read that face. Glyph
 * values are loaded in font units and ToUnit scales them by the exact pixel size, so they do not
 * suffer from FreeType's rounding to whole pixels. While no face is selected the queries give 0 or
 * false, or leave the output record alone.
 */
#include "font/FontEngine.h"

#include <vector>

#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include "platform/CodePage.h"
#include "text/TextHelpers.h"

namespace ostral {

COPFontEngine::COPFontEngine(int dpi, int unit) : unit_(unit), dpi_(dpi > 0 ? dpi : 72) {}

COPFontEngine::~COPFontEngine() { Done(); }

int COPFontEngine::Init() {
    // A repeated call keeps the open library and reports 0, FreeType's success code.
    if (library_)
        return 0;
    return FT_Init_FreeType(&library_);
}

// Faces are closed before the library, because FT_Done_FreeType destroys the faces it still owns
// and the cached handles would then be stale. Everything is reset afterwards, so the destructor
// can call this again after an explicit Done.
int COPFontEngine::Done() {
    for (auto& [path, face] : faces_)
        FT_Done_Face(face.face);
    faces_.clear();
    current_ = nullptr;
    currentPath_.clear();
    int rc = 0;
    if (library_)
        rc = FT_Done_FreeType(library_);
    library_ = nullptr;
    return rc;
}

bool COPFontEngine::SelectFontFile(const char16_t* path, double size, int, int) {
    if (!path || !library_)
        return false;
    std::u16string key(path);
    auto it = faces_.find(key);
    if (it == faces_.end()) {
        // File names go to the system as UTF-8.
        auto name = platform::Utf16ToUtf8(key, platform::OnInvalid::Fail);
        // A path that cannot be converted or opened returns before current_ changes, so the font
        // selected earlier stays in use.
        if (!name)
            return false;
        FT_Face face = nullptr;
        if (FT_New_Face(library_, name->c_str(), 0, &face) != 0)
            return false;
        ++facesOpened_;
        it = faces_.emplace(key, Face{face, nullptr}).first;
    }
    // A std::map does not move its elements on insertion, so this pointer holds while more faces
    // are added, until Done empties the cache.
    current_ = &it->second;
    currentPath_ = key;
    return SetSize(size);
}

bool COPFontEngine::SetSize(double size) {
    if (!current_)
        return false;
    pixelSize_ = UnitToPixels(unit_, dpi_, size);
    // FreeType takes whole pixels, so the value is held within 0 to 65535 and its fraction
    // dropped. pixelSize_ keeps the uncut size for ToUnit.
    double cut = pixelSize_ < 0 ? 0 : pixelSize_ > 0xFFFF ? 0xFFFF : pixelSize_;
    return FT_Set_Pixel_Sizes(current_->face, 0, static_cast<FT_UInt>(cut)) == 0;
}

// With 2048 units per em and a pixel size of 20, 1024 font units become 10 pixels, which are then
// converted to the engine's unit. The zero test prevents a division by zero.
double COPFontEngine::ToUnit(double fontUnits) const {
    if (!current_ || current_->face->units_per_EM == 0)
        return 0.0;
    return PixelsToUnit(unit_, dpi_, fontUnits * pixelSize_ / current_->face->units_per_EM);
}

// The result lands in the face's single glyph slot, so callers must read it before the next load.
bool COPFontEngine::LoadUnscaled(int glyph) const {
    return current_ && FT_Load_Glyph(current_->face, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE) == 0;
}

double COPFontEngine::GetGlyphTop(char16_t ch) {
    // A character the font lacks has index 0, so the metrics of the missing-glyph shape are
    // returned.
    if (!current_ || !LoadUnscaled(FT_Get_Char_Index(current_->face, ch)))
        return 0.0;
    return ToUnit(current_->face->glyph->metrics.horiBearingY);
}

double COPFontEngine::GetGlyphBottom(char16_t ch) {
    if (!current_ || !LoadUnscaled(FT_Get_Char_Index(current_->face, ch)))
        return 0.0;
    const auto& m = current_->face->glyph->metrics;
    // The bearing runs from the baseline up to the top of the ink, so a height of 700 with a
    // bearing of 500 leaves 200 below the baseline, as a positive number.
    return ToUnit(static_cast<double>(m.height) - m.horiBearingY);
}

double COPFontEngine::GetAscent() { return current_ ? ToUnit(current_->face->ascender) : 0.0; }
double COPFontEngine::GetDescent() { return current_ ? ToUnit(current_->face->descender) : 0.0; }
double COPFontEngine::GetLineHeight() { return current_ ? ToUnit(current_->face->height) : 0.0; }
double COPFontEngine::GetMaxAdvance() { return current_ ? ToUnit(current_->face->max_advance_width) : 0.0; }

double COPFontEngine::GetAdvance(char16_t ch) {
    if (!current_)
        return 0.0;
    FT_Fixed advance = 0;
    if (FT_Get_Advance(current_->face, FT_Get_Char_Index(current_->face, ch), FT_LOAD_NO_SCALE, &advance) != 0)
        return 0.0;
    return ToUnit(static_cast<double>(advance));
}

bool COPFontEngine::HasKerning() { return current_ && FT_HAS_KERNING(current_->face); }

bool COPFontEngine::GetKerning(char16_t left, char16_t right, double* dx, double* dy) {
    if (!current_)
        return false;
    FT_UInt l = FT_Get_Char_Index(current_->face, left);
    FT_UInt r = FT_Get_Char_Index(current_->face, right);
    FT_Vector v{};
    // Here a missing character counts as failure, and dx and dy stay untouched.
    if (l == 0 || r == 0 || FT_Get_Kerning(current_->face, l, r, FT_KERNING_UNSCALED, &v) != 0)
        return false;
    if (dx)
        *dx = ToUnit(static_cast<double>(v.x));
    if (dy)
        *dy = ToUnit(static_cast<double>(v.y));
    return true;
}

bool COPFontEngine::HasVerticalMetrics() { return current_ && FT_HAS_VERTICAL(current_->face); }

void COPFontEngine::GetGlyphMetrics(char16_t ch, GlyphMetrics* out) {
    if (!current_)
        return;
    GetGlyphMetricsById(static_cast<int>(FT_Get_Char_Index(current_->face, ch)), out);
}

void COPFontEngine::GetGlyphMetricsById(int glyph, GlyphMetrics* out) {
    // A failed load leaves the record as the caller filled it.
    if (!out || glyph < 0 || !LoadUnscaled(glyph))
        return;
    const auto& m = current_->face->glyph->metrics;
    out->width = ToUnit(static_cast<double>(m.width));
    out->height = ToUnit(static_cast<double>(m.height));
    out->horzBearingX = ToUnit(static_cast<double>(m.horiBearingX));
    out->horzBearingY = ToUnit(static_cast<double>(m.horiBearingY));
    out->horzAdvance = ToUnit(static_cast<double>(m.horiAdvance));
    out->vertBearingX = ToUnit(static_cast<double>(m.vertBearingX));
    out->vertBearingY = ToUnit(static_cast<double>(m.vertBearingY));
    out->vertAdvance = ToUnit(static_cast<double>(m.vertAdvance));
}

int COPFontEngine::GetVerticalGlyph(char16_t ch, bool* found) {
    if (found)
        *found = false;
    if (!current_)
        return 0;
    int glyph = static_cast<int>(FT_Get_Char_Index(current_->face, ch));
    // The table is parsed on the first query for each face. A font without a readable GSUB table
    // stores an empty result, so the attempt is not repeated and Lookup returns the glyph
    // unchanged.
    if (!current_->vertical) {
        auto data = std::make_unique<VerticalSubstitution>();
        FT_ULong length = 0;
        // A null buffer with length 0 makes FreeType report just the table size.
        if (FT_Load_Sfnt_Table(current_->face, TTAG_GSUB, 0, nullptr, &length) == 0 && length > 0) {
            std::vector<uint8_t> table(length);
            if (FT_Load_Sfnt_Table(current_->face, TTAG_GSUB, 0, table.data(), &length) == 0)
                *data = ParseVerticalSubstitution(table.data(), table.size());
        }
        current_->vertical = std::move(data);
    }
    return current_->vertical->Lookup(glyph, found);
}

} // namespace ostral

/*
 * Works out glyph measures as fixed fractions of the current size, so positions can be checked by
 * hand: at size 10 a wide character that is not compressible punctuation advances 10, with ink 8
 * wide starting 1 in.
 */
#include "FakeFontEngine.h"

#include "simple/OstralEnviroment.h"
#include "text/CharClass.h"

namespace ostral::test {

double FakeFontEngine::GetAdvance(char16_t ch) { return IsWideChar(ch) ? size : size / 2; }

void FakeFontEngine::GetGlyphMetrics(char16_t ch, GlyphMetrics* out) {
    if (!out)
        return;
    double advance = GetAdvance(ch);
    bool punctuation = COstralEnviroment::IsCompressiblePunctuation(ch);
    out->width = punctuation ? 0.4 * size : 0.8 * advance;
    out->height = 0.7 * size;
    out->horzBearingX = punctuation ? 0.05 * size : 0.1 * advance;
    out->horzBearingY = 0.7 * size;
    out->horzAdvance = advance;
    out->vertBearingX = -advance / 2;
    out->vertBearingY = 0.1 * size;
    out->vertAdvance = size;
}

} // namespace ostral::test

// The font request of a Font resource, and the reader of embedded faces.
#include <algorithm>
#include <atomic>

#include "fonts/FontResources.h"
#include "model/QuirGraphics.h"

namespace {
std::atomic<ZemEmbeddedFaceReader> g_embeddedFaceReader{nullptr};
}

void MakeFontRequest(ZemFontRequest& request, const CQuirFont* font)
{
    if (!font)
        return;
    request.fontId = font->ID;
    request.hasResource = font->EmbeddedFont != nullptr;
    request.resourceHasFileData = font->EmbeddedFont && !font->EmbeddedFont->FontFile.IsEmpty();
    request.style = 0;
    const int32_t italic = font->Italic;
    // -1 asks for plain italic with the fixed angle 12. A positive value is an angle of its own
    // and sets 0x20: 375 becomes 15.
    if (italic == -1) {
        request.style |= 2;
        request.italicAngle = 12;
    } else if (italic < 1) {
        request.italicAngle = 0;
    } else {
        request.style |= 0x20;
        request.italicAngle = italic % 360;
    }
    const int32_t weight = font->Weight;
    if (weight == -1) {
        request.style |= 1;
        request.weight = 700;
    } else if (weight == -2) {
        request.style |= 0x10;
        request.weight = 900;
    } else if (weight < 1) {
        request.weight = 400;
    } else {
        request.style |= 0x20;
        // Rounds down to a whole hundred from 100 to 900: 650 gives 600, 50 gives 100 and 1200
        // gives 900.
        request.weight = std::clamp(weight / 100, 1, 9) * 100;
    }
    // One explicit value drops the named bits. Italic -1 with weight 650 leaves style 0x20 alone,
    // while angle 12 and weight 600 still carry both wishes.
    if (request.style & 0x20)
        request.style = 0x20;
    request.name = font->FontName;
    request.altName = font->FamilyName;
    request.charmapType = font->Encoding;
}

void SetEmbeddedFaceReader(ZemEmbeddedFaceReader reader) { g_embeddedFaceReader.store(reader); }

int32_t LoadEmbeddedFace(const CQuirFont* font, ZemEmbeddedFace& face)
{
    // Loaded once, so the null test and the call use the same reader even if another thread
    // installs a new one.
    ZemEmbeddedFaceReader reader = g_embeddedFaceReader.load();
    return font && reader ? reader(font, face) : 1;
}

#pragma once
// The font request of a document's Font resource, and the face bytes of a
// Font that embeds its face.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "fonts/FontCache.h"

class CQuirFont;

void MakeFontRequest(ZemFontRequest& request, const CQuirFont* font);

// The face of a Font resource: its own font file item, or an entry of an
// embedded font cluster with the entry's code map (character code, glyph).
struct ZemEmbeddedFace {
    std::shared_ptr<const void> keepAlive;  // owns the bytes
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool hasCodeMap = false;
    std::vector<std::pair<int32_t, int32_t>> codeMap;
};
// The document parts read embedded faces (they own the file context and the
// clusters) and install the reader; without one no face is embedded.
using ZemEmbeddedFaceReader = int32_t (*)(const CQuirFont* font, ZemEmbeddedFace& face);
void SetEmbeddedFaceReader(ZemEmbeddedFaceReader reader);
// 0 with the face; 1 when the font embeds none or it cannot be read.
int32_t LoadEmbeddedFace(const CQuirFont* font, ZemEmbeddedFace& face);

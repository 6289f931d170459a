#pragma once
// The records of a document save's per-font step: per Font resource of the
// document (CQuirKind24, made once per save) the font request of its face
// and the faces it uses with the glyphs and codes the written text used;
// and the glyph usage of one face as it goes into an embedded font cluster.
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "base/WideString.h"
#include "fonts/FontCache.h"
#include "model/ModelNode.h"

// One face a Font resource uses: its file, its index in a collection, its
// number in the record's list, and what the text used of it.
struct QuirFaceUsage {
    int32_t fontId = 0;
    int32_t faceIndex = 0;
    CWideString path;
    int32_t number = 0;
    int32_t flags = 0;
    std::set<uint32_t> usedGlyphs;
    std::set<uint32_t> usedCodes;
    int32_t embeddedIndex = 0;
};

struct QuirFontSaveEntry {
    ZemFontRequest request;
    QuirFaceUsage usage;
};

class CQuirKind24 final : public CQuirModelNode {
    QUIR_MODEL_CLASS("Kind24")
    // By the Font resource's ID.
    std::map<int32_t, QuirFontSaveEntry> Fonts;
};

// The codes of one face going into a cluster, in ascending order: a
// growable array with its count and room. Release frees the array and the
// path and sets both counters to 0.
struct QuirGlyphUsage {
    CWideString path;
    int32_t faceIndex = 0;
    std::unique_ptr<uint32_t[]> codes;
    int32_t count = 0;
    int32_t capacity = 0;

    void Release();
};

#pragma once
// The font embedding of a document saved into QUIR_A: every Font resource of
// the document's own resource parts that has no embedded font gets an
// embedded font cluster of its own, holding the subset of the installed face
// it draws with, cut to the characters the document's text units show in it.
// The open document carries the clusters and the fonts' embedded-font
// records only while its parts are written: the pass takes them out again
// when it ends.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CQuirDocument;
class CQuirEmbeddedFontCluster;
class CQuirFileContext;
class CQuirFont;
class CQuirResourceGroup;
class IEosStream;

class CQuirFontEmbeddingPass {
public:
    CQuirFontEmbeddingPass() = default;
    ~CQuirFontEmbeddingPass();
    CQuirFontEmbeddingPass(const CQuirFontEmbeddingPass&) = delete;
    CQuirFontEmbeddingPass& operator=(const CQuirFontEmbeddingPass&) = delete;

    // One cluster per font, in ascending order of font IDs. Text drawing
    // by glyph index in a font embedded is written with the subset's
    // numbering: the file context holds the renumbering until the pass
    // ends. 0 (also with nothing to embed); 1 without a font cache or when
    // a face cannot be found or subset; 7 (`missing` names it) where a font,
    // or text drawing by glyph index in one, lies in a part the writers
    // carry as stored; 8.
    int32_t Run(CQuirDocument& document, std::u16string& missing);

    // The parts holding text renumbered to a subset: a save that would
    // carry one of them as stored must fail.
    const std::set<std::u16string>& GlyphTextParts() const { return m_glyphParts; }

    // The cluster items the target package takes (item path, "!EFC" stream).
    struct ClusterItem {
        std::u16string path;
        std::unique_ptr<IEosStream> stream;
    };
    std::vector<ClusterItem>& Items() { return m_items; }

private:
    void Restore();

    struct Added {
        CQuirResourceGroup* group;
        CQuirEmbeddedFontCluster* cluster;
        CQuirFont* font;
    };
    std::vector<Added> m_added;
    std::vector<ClusterItem> m_items;
    CQuirFileContext* m_context = nullptr;
    std::map<int32_t, std::map<uint32_t, uint32_t>> m_renumbering;
    std::set<std::u16string> m_glyphParts;
};

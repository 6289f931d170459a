#pragma once
// The font embedding of a document saved into QUIR_A: every Font resource of
// the document's own resource parts that has no embedded font gets an
// embedded font cluster of its own, holding the subset of the installed face
// it draws with, cut to the characters the document's text units show in it.
// The open document carries the clusters and the fonts' embedded-font
// records only while its parts are written: the pass takes them out again
// when it ends.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CQuirDocument;
class CQuirEmbeddedFontCluster;
class CQuirFont;
class CQuirResourceGroup;
class IEosStream;

class CQuirFontEmbeddingPass {
public:
    CQuirFontEmbeddingPass() = default;
    ~CQuirFontEmbeddingPass();
    CQuirFontEmbeddingPass(const CQuirFontEmbeddingPass&) = delete;
    CQuirFontEmbeddingPass& operator=(const CQuirFontEmbeddingPass&) = delete;

    // One cluster per font, in ascending order of font IDs. 0 (also with
    // nothing to embed); 1 without a font cache or when a face cannot be
    // found or subset; 7 (`missing` names it) where a font lies in a part
    // the writers carry as stored, or text draws in it by glyph index; 8.
    int32_t Run(CQuirDocument& document, std::u16string& missing);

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
};

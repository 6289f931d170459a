#pragma once
// FontSubsetEmbedder: collects the characters an engine sets in one face
// and embeds a subset of the face's font file holding only them.
//
//   FontSubsetEmbedder embedder;       // empty
//   embedder.Open(u"宋体", options);   // resolves the face to its font file
//   embedder.AddCode(0x4E2D, 0);       // every character used
//   embedder.WriteEmbedded(package, font, workFolder);
//
// WriteEmbedded stores the subset in the embedded font cluster `package`
// with a character map of (code, glyph) pairs, the glyphs numbered from 3
// in ascending code order, and points the font's font file at that entry.
// The subset passes through a temporary file in the given folder, deleted
// before the call returns. The builder objects stay the document's.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class IQOBFont;
class IQOBFontPackage;
struct ConvertOptions;

namespace ttf {
class CTTFReader;
}

class FontSubsetEmbedder
{
public:
    FontSubsetEmbedder();
    ~FontSubsetEmbedder();
    FontSubsetEmbedder(const FontSubsetEmbedder&) = delete;
    FontSubsetEmbedder& operator=(const FontSubsetEmbedder&) = delete;

    // Resolves the face (ResolveFontFile) and opens its font file. Returns
    // the resolution's used-default flag (1: the face was not found and a
    // default font stands in). A file that cannot be read leaves nothing open.
    uint8_t Open(const char16_t* face, const ConvertOptions* options);
    // The same through ResolveFontFileByCharset.
    uint8_t Open(const char16_t* face, const ConvertOptions* options, int32_t charset);

    // Inserts the code; an existing code keeps its value.
    void AddCode(int32_t code, int32_t value);
    size_t CodeCount() const { return m_codes.size(); }
    bool IsOpen() const { return m_subsetter != nullptr; }

    // False when an argument is missing, nothing was opened, no code was
    // added or the subset or the cluster entry cannot be made.
    bool WriteEmbedded(IQOBFontPackage* package, IQOBFont* font, const char16_t* folder);

    // Stores a finished TrueType subset and its (code, glyph) pairs in the
    // cluster and points the font's font file at that entry; false when an
    // argument is missing or the cluster entry cannot be made.
    static bool EmbedSubset(IQOBFontPackage* package, IQOBFont* font, const std::vector<uint8_t>& subset,
                            const std::vector<std::pair<int32_t, int32_t>>& codeToGlyph);

private:
    uint8_t OpenFile(const std::u16string& path, bool usedDefault);

    std::unique_ptr<ttf::CTTFReader> m_subsetter;
    std::map<int32_t, int32_t> m_codes;
};

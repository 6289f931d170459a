/*
 * Records the characters and glyph indices that text uses, cuts each face down to them and stores
 * the results as a font cluster. BuildFontCluster takes one face after another through
 * SubsetFontToBuffer, which runs the TrueType reader over a temporary file and returns the
 * subset's bytes with two maps. Both maps rest on a glyph numbering worked out here, not read back
 * from the written font, so codes and glyphs must reach the reader in the same order in which the
 * maps are filled.
 */
#include "fonts/FontEmbedding.h"

#include <new>
#include <optional>
#include <string>

#include "fonts/FontTempFile.h"
#include "fonts/truetype/TrueTypeReader.h"
#include "package/ResCluster.h"
#include "platform/CodePage.h"
#include "zem/ZemResult.h"

namespace {

// On failure `out` may be left partly filled; SubsetFontToBuffer clears it.
int32_t SubsetIntoFile(const QuirFaceUsage& usage, QuirFaceSubset& out, QuirFontTempFile& temp)
{
    const std::vector<uint32_t> codes(usage.usedCodes.begin(), usage.usedCodes.end());
    ttf::CTTFReader reader;
    // Checked before the cast below, which would turn -1 into a huge index.
    if (usage.faceIndex < 0)
        return ZEM_E_FAIL;
    reader.faceIndex = uint32_t(usage.faceIndex);
    const std::u16string path(usage.path.GetText() ? usage.path.GetText() : u"");
    if (path.empty() || reader.OpenFont(path) != 0 || !temp.Make())
        return ZEM_E_FAIL;
    const std::optional<std::u16string> outputPath = platform::Utf8ToUtf16(temp.path, platform::OnInvalid::Fail);
    if (!outputPath)
        return ZEM_E_FAIL;
    reader.SetOutputPath(*outputPath);
    reader.AddCharCodes(codes.data(), codes.size());
    // The loop below reads Glyphs() by code position, so it needs exactly one glyph per code.
    if (reader.Glyphs().size() != codes.size())
        return ZEM_E_FAIL;  // no character map
    // The codes' glyphs are 3, 4, ... in code order; a recorded glyph index
    // they already reach keeps that number, the others follow.
    std::vector<uint32_t> extra;
    // Codes 0x41 and 0x42 with source glyphs 36 and 37 give the code pairs (0x41, 3) and (0x42, 4)
    // and the glyph pairs 36 to 3 and 37 to 4. When two codes share a source glyph, emplace keeps
    // the first number for it.
    for (size_t i = 0; i < codes.size(); ++i) {
        out.codeMap.emplace_back(int32_t(codes[i]), int32_t(3 + i));
        out.glyphMap.emplace(reader.Glyphs()[i], uint32_t(3 + i));
    }
    for (const uint32_t glyph : usage.usedGlyphs) {
        if (out.glyphMap.count(glyph))
            continue;
        // With those two codes and recorded glyphs 37 and 50, 37 is skipped and 50 becomes 3 + 2 +
        // 0 = 5.
        out.glyphMap.emplace(glyph, uint32_t(3 + codes.size() + extra.size()));
        extra.push_back(glyph);
    }
    reader.AddGlyphIds(extra.data(), extra.size());
    if (reader.WriteSubset() != 0 || !ReadFontTempFile(temp.path, out.bytes) || out.bytes.empty())
        return ZEM_E_FAIL;
    return 0;
}

}  // namespace

void AddUsedChars(QuirFaceUsage& usage, const char16_t* text, size_t length)
{
    for (size_t i = 0; text && i < length; ++i) {
        uint32_t code = text[i];
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the ++i consumes the second unit.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (uint32_t(text[++i]) - 0xDC00);
        usage.usedCodes.insert(code);
    }
}

void AddUsedGlyph(QuirFaceUsage& usage, uint32_t glyph) { usage.usedGlyphs.insert(glyph); }

int32_t SubsetFontToBuffer(const QuirFaceUsage& usage, QuirFaceSubset& out)
{
    out = QuirFaceSubset();
    if (usage.usedCodes.empty() && usage.usedGlyphs.empty())
        return 0;
    int32_t code;
    {
        // The inner block ends the temporary file's life before the result is handled, also after
        // an exception.
        QuirFontTempFile temp;
        try {
            code = SubsetIntoFile(usage, out, temp);
        } catch (const std::bad_alloc&) {
            code = ZEM_E_NO_MEMORY;
        }
    }
    if (code != 0)
        out = QuirFaceSubset();
    return code;
}

int32_t BuildFontCluster(const std::vector<const QuirFaceUsage*>& faces, CFontClusterStore& store,
                         std::vector<std::map<uint32_t, uint32_t>>* glyphMaps)
{
    for (const QuirFaceUsage* usage : faces) {
        if (!usage)
            return ZEM_E_INVALID_ARG;
        QuirFaceSubset subset;
        int32_t code = SubsetFontToBuffer(*usage, subset);
        if (code != 0)
            return code;
        // A face without recorded use comes back as success with no bytes, and is refused here.
        // The upper limit keeps the int32_t cast below exact.
        if (subset.bytes.empty() || subset.bytes.size() > size_t(INT32_MAX))
            return ZEM_E_FAIL;
        int32_t table = 0, font = 0, count = 0;
        // The directory entry joins the two indices that the calls before it hand out, so it comes
        // last. Faces stored before a failure are not taken out again.
        if ((code = store.AddMapTable(subset.codeMap.data(), int32_t(subset.codeMap.size()), 0, 4, &table)) != 0 ||
            (code = store.AddFontData(subset.bytes.data(), int32_t(subset.bytes.size()), &font)) != 0 ||
            (code = store.AddDirEntry(font, table, &count)) != 0)
            return code;
        if (glyphMaps) {
            try {
                glyphMaps->push_back(std::move(subset.glyphMap));
            } catch (const std::bad_alloc&) {
                return ZEM_E_NO_MEMORY;
            }
        }
    }
    return 0;
}

/*
 * Makes a subset of one font file for the codes a document uses and attaches it to a font object.
 * Opening resolves a face name to a path and loads the file, codes are then gathered, and
 * WriteEmbedded writes the subset through a temporary file. Its bytes go to EmbedSubset, which can
 * also be called with a ready subset. Without an opened font or any code, WriteEmbedded returns
 * false.
 */
#include "fonts/FontSubsetEmbedder.h"

#include <string>
#include <vector>

#include "core/CoreStreams.h"
#include "base/FileHelpers.h"
#include "core/FontResolve.h"
#include "TrueTypeReader.h"
#include "qob/objects/Font.h"

namespace {

// Ids 0 to 2 of a subset are .notdef, null and space.
constexpr uint32_t kFirstSubsetGlyph = 3;

}  // namespace

FontSubsetEmbedder::FontSubsetEmbedder() = default;
FontSubsetEmbedder::~FontSubsetEmbedder() = default;

uint8_t FontSubsetEmbedder::OpenFile(const std::u16string& path, bool usedDefault)
{
    auto subsetter = std::make_unique<ttf::CTTFReader>();
    if (subsetter->OpenFont(path) == 0)
        m_subsetter = std::move(subsetter);
    else
        m_subsetter.reset();
    // Tells whether a default font was used, not whether the file opened; a failed open leaves no
    // subsetter.
    return usedDefault ? 1 : 0;
}

uint8_t FontSubsetEmbedder::Open(const char16_t* face, const ConvertOptions* options)
{
    FontResolution resolution;
    ResolveFontFile(options, face, resolution);
    return OpenFile(resolution.path, resolution.usedDefault);
}

uint8_t FontSubsetEmbedder::Open(const char16_t* face, const ConvertOptions* options, int32_t charset)
{
    FontResolution resolution;
    ResolveFontFileByCharset(options, face, charset, resolution);
    return OpenFile(resolution.path, resolution.usedDefault);
}

void FontSubsetEmbedder::AddCode(int32_t code, int32_t value)
{
    // A code added again keeps its first value.
    m_codes.emplace(code, value);
}

bool FontSubsetEmbedder::WriteEmbedded(IQOBFontPackage* package, IQOBFont* font, const char16_t* folder)
{
    if (!package || !font || !folder || !m_subsetter || m_codes.empty())
        return false;

    std::vector<uint32_t> codes;
    std::vector<FontMapEntry> entries;
    for (const auto& [code, value] : m_codes) {
        // The id is taken before the code is appended, so ids follow the order given to the
        // subsetter: codes walked as 65, 66, 70 get 3, 4, 5.
        entries.push_back({code, int32_t(kFirstSubsetGlyph + codes.size())});
        codes.push_back(uint32_t(code));
    }
    m_subsetter->AddCharCodes(codes.data(), codes.size());
    char16_t tempPath[kCorePathUnits] = {};
    if (MakeTempFileName(kCorePathUnits, tempPath, folder, u"") == 0)
        return false;
    std::vector<uint8_t> bytes;
    m_subsetter->SetOutputPath(tempPath);
    bool written = m_subsetter->WriteSubset() == 0 && ReadWholeFile(tempPath, bytes) && !bytes.empty();
    // The bytes are in memory by now, so the file goes whether or not writing succeeded.
    DeleteFileSafe(tempPath);
    if (!written)
        return false;
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (const FontMapEntry& entry : entries)
        pairs.emplace_back(entry.key, entry.value);
    return EmbedSubset(package, font, bytes, pairs);
}

bool FontSubsetEmbedder::EmbedSubset(IQOBFontPackage* package, IQOBFont* font, const std::vector<uint8_t>& subset,
                                     const std::vector<std::pair<int32_t, int32_t>>& codeToGlyph)
{
    if (!package || !font || subset.empty() || codeToGlyph.empty())
        return false;
    std::vector<FontMapEntry> entries;
    for (const auto& [code, glyph] : codeToGlyph)
        entries.push_back({code, glyph});
    FontMapTableRecord table{int32_t(entries.size()), 0, 4, entries.data()};
    int32_t tableIndex = -1;
    // Table and font data come first, because AddFont joins them by their indices.
    if (package->AddMapTable(&table, &tableIndex) != 0)
        return false;
    QOBNamedBuffer data{};
    std::u16string_view format = u"efs";
    format.copy(data.name, format.size());
    data.count = uint32_t(subset.size());
    data.data = const_cast<uint8_t*>(subset.data());
    int32_t fontIndex = -1, entry = 0;
    if (package->AddFontData(&data, &fontIndex) != 0 || package->AddFont(fontIndex, tableIndex, &entry) != 0)
        return false;
    IQOBFontFile* file = font->AddFontFile();
    if (!file)
        return false;
    file->SetClusterFont(package, entry);
    return true;
}

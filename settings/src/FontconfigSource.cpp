// The installed fonts as an IFontSource: fontconfig lists them; the 'name'
// table of a plain sfnt file (or collection) is read straight from the file,
// FreeType reads it from any other kind.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/CodePage.h"
#include "settings/FontNameTable.h"

namespace {

constexpr FT_ULong kMaxNameTable = 1u << 20;

std::string PatternString(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value)
        return {};
    return reinterpret_cast<const char*>(value);
}

std::u16string ToU16(const std::string& utf8) { return platform::Utf8ToUtf16(utf8).value_or(std::u16string()); }

std::uint32_t Be32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The 'name' table of face `index` of a TrueType/OpenType file or collection,
// read with a few small reads. nullopt when the file is not such a file or is
// cut short (FreeType then reads it); empty when it has no usable table.
std::optional<std::vector<std::uint8_t>> ReadSfntNameTable(const std::string& path, int index)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { ::close(*f); });
    auto readAt = [fd](long offset, std::uint8_t* out, std::size_t size) {
        std::size_t done = 0;
        while (offset >= 0 && done < size) {
            ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return done == size;
    };
    std::uint8_t header[12];
    if (!readAt(0, header, sizeof header))
        return std::nullopt;
    long start = 0;
    if (Be32(header) == 0x74746366) {  // 'ttcf'
        std::uint32_t fonts = Be32(header + 8);
        std::uint8_t at[4];
        int face = index & 0xFFFF;
        if (face < 0 || static_cast<std::uint32_t>(face) >= fonts || !readAt(12 + 4L * face, at, 4))
            return std::nullopt;
        start = static_cast<long>(Be32(at));
        if (!readAt(start, header, sizeof header))
            return std::nullopt;
    }
    std::uint32_t version = Be32(header);
    if (version != 0x00010000 && version != 0x4F54544F && version != 0x74727565)  // 1.0, 'OTTO', 'true'
        return std::nullopt;
    std::size_t tables = std::size_t{header[4]} << 8 | header[5];
    std::vector<std::uint8_t> records(tables * 16);
    if (!readAt(start + 12, records.data(), records.size()))
        return std::nullopt;
    for (std::size_t i = 0; i < tables; ++i) {
        const std::uint8_t* r = records.data() + i * 16;
        if (Be32(r) != 0x6E616D65)  // 'name'
            continue;
        std::uint32_t offset = Be32(r + 8), length = Be32(r + 12);
        std::vector<std::uint8_t> table;
        if (length == 0 || length > kMaxNameTable)
            return table;
        table.resize(length);
        if (!readAt(static_cast<long>(offset), table.data(), length))
            return std::nullopt;
        return table;
    }
    return std::vector<std::uint8_t>();
}

bool IsRegularStyle(const std::string& style)
{
    return style == "Regular" || style == "Book" || style == "Normal" || style == "Roman";
}

class FontconfigSource : public IFontSource
{
public:
    FontconfigSource() { FT_Init_FreeType(&m_library); }
    ~FontconfigSource() override
    {
        if (m_library)
            FT_Done_FreeType(m_library);
    }

    void Enumerate(std::u16string_view family, const std::function<void(const EnumeratedFont&)>& onFont) override
    {
        using PatternPtr = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;
        using SetPtr = std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)>;
        using ListPtr = std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)>;
        if (!FcInit())
            return;
        PatternPtr pattern(FcPatternCreate(), FcPatternDestroy);
        SetPtr objects(FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, FC_STYLE, FC_FILE, FC_INDEX, FC_FONTFORMAT, nullptr),
                       FcObjectSetDestroy);
        if (!pattern || !objects)
            return;
        if (!family.empty()) {
            std::string name = platform::Utf16ToUtf8(family).value_or("");
            FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
        }
        ListPtr fonts(FcFontList(nullptr, pattern.get(), objects.get()), FcFontSetDestroy);
        if (!fonts)
            return;
        std::vector<FcPattern*> chosen;
        if (family.empty()) {
            // One entry per face: its regular style when it has one.
            std::vector<std::string> families;
            for (int i = 0; i < fonts->nfont; ++i) {
                std::string name = PatternString(fonts->fonts[i], FC_FAMILY);
                auto at = std::find(families.begin(), families.end(), name);
                if (at == families.end()) {
                    families.push_back(name);
                    chosen.push_back(fonts->fonts[i]);
                } else if (IsRegularStyle(PatternString(fonts->fonts[i], FC_STYLE)) &&
                           !IsRegularStyle(PatternString(chosen[at - families.begin()], FC_STYLE))) {
                    chosen[at - families.begin()] = fonts->fonts[i];
                }
            }
        } else {
            // The styles of a family, the regular one first.
            chosen.assign(fonts->fonts, fonts->fonts + fonts->nfont);
            std::stable_sort(chosen.begin(), chosen.end(), [](FcPattern* a, FcPattern* b) {
                return IsRegularStyle(PatternString(a, FC_STYLE)) > IsRegularStyle(PatternString(b, FC_STYLE));
            });
        }
        for (FcPattern* font : chosen) {
            EnumeratedFont entry;
            if (!Describe(font, entry))
                continue;
            onFont(entry);
        }
    }

private:
    bool Describe(FcPattern* font, EnumeratedFont& entry)
    {
        std::string family = PatternString(font, FC_FAMILY);
        std::string full = PatternString(font, FC_FULLNAME);
        if (full.empty())
            full = family + " " + PatternString(font, FC_STYLE);
        std::string format = PatternString(font, FC_FONTFORMAT);
        entry.faceName = ToU16(family);
        entry.fullName = ToU16(full);
        entry.charSet = 1;
        entry.trueType = format == "TrueType" || format == "CFF";
        std::string file = PatternString(font, FC_FILE);
        int index = 0;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        if (file.empty() || !entry.trueType)
            return true;  // no name table: the face name stands in (or the font is not used)
        if (auto table = ReadSfntNameTable(file, index)) {
            entry.nameTable = std::move(*table);
            return true;
        }
        FT_Face face = nullptr;
        if (!m_library || FT_New_Face(m_library, file.c_str(), index, &face) != 0)
            return true;  // no name table: the face name stands in
        if (!FT_IS_SFNT(face))
            entry.trueType = false;
        FT_ULong length = 0;
        if (FT_Load_Sfnt_Table(face, TTAG_name, 0, nullptr, &length) == 0 && length > 0 && length <= kMaxNameTable) {
            entry.nameTable.resize(length);
            if (FT_Load_Sfnt_Table(face, TTAG_name, 0, entry.nameTable.data(), &length) != 0)
                entry.nameTable.clear();
        }
        FT_Done_Face(face);
        return true;
    }

    FT_Library m_library = nullptr;
};

}  // namespace

IFontSource& GetInstalledFontSource()
{
    static FontconfigSource source;
    return source;
}

// The installed fonts as an IFontSource: fontconfig lists them, FreeType reads
// their 'name' tables.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <memory>
#include <string>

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
        FT_Face face = nullptr;
        if (!m_library || file.empty() || FT_New_Face(m_library, file.c_str(), index, &face) != 0)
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

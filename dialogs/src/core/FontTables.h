#pragma once
// The font tables behind the font pages: installed TrueType names, the
// installation's font-name files, the fonts of the 748 typesetting system and
// the default substitute of a document font. Built once per page window.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace dravoui {

// Which substitute and vendor name files the system language takes.
enum class FontRegion { None, GB, BIG5 };
// From the locale (LC_ALL, then LC_CTYPE, then LANG: the first one set):
// zh_CN GB, zh_TW and zh_HK BIG5, anything else neither.
FontRegion SystemFontRegion();

using NameMap = std::map<std::u16string, std::u16string>;

// The text from the last "(" on; empty without one.
std::u16string GetTypeSuffix(std::u16string_view name);
// Base before the last "(" and the suffix from it.
std::pair<std::u16string, std::u16string> SplitTypeSuffix(std::u16string_view name);
std::u16string GetBaseName(std::u16string_view name);
// "...-PK748(CID)" becomes "...(CID)"; any other name is kept.
std::u16string ToCidName(std::u16string_view name);
// The first key (in the map's order) whose value equals name.
std::optional<std::u16string> FindKeyByValue(const NameMap& map, std::u16string_view name);

class FontTables
{
public:
    // Folders holding Sysdata/ (the installed data folder and the user's).
    struct Folders {
        std::u16string data, user;
    };
    // Folders from the landed helpers (GetUserDataFolder, GetAppDataDir).
    static Folders DefaultFolders();

    // mergeVendorNames (the older font page): the vendor name file's faces join
    // the PostScript-name tables too (not the installed fonts).
    void LoadFontTables(const Folders& folders, FontRegion region, bool mergeVendorNames = false);
    bool Is748Font(std::u16string_view name) const;
    std::u16string GetDefaultSubstitute(std::u16string_view key) const;
    std::u16string LookupSubstitute(std::u16string_view name) const;

    // The default substitutes of QUIRMapFont.ini (or MapFont.ini, the older
    // page's) for entries without a map font: key -> substitute (the key
    // carries "(CID)" for listed CID fonts). A substitute list that has the
    // key already keeps it.
    struct MapDefault {
        std::u16string key, fontName, substitute;
    };
    std::vector<MapDefault> MapFontDefaults(const Folders& folders, const char16_t* file = u"QUIRMapFont.ini") const;

    std::vector<std::u16string> m_astrInstalledFonts;
    NameMap m_mapPsToFullName, m_mapPsToFaceName;
    std::vector<std::u16string> m_astrCidFonts;
    std::set<std::u16string> m_setSymbolFonts;
    NameMap m_map748Exceptions, m_mapOtherFonts;
    NameMap m_mapSubstitute1, m_mapSubstitute2, m_mapSubstitute3;
    NameMap m_mapVendorNames;
    NameMap m_mapCallerFullNames, m_mapCallerFaceNames;
    // True when AdmFont.ini was read: only then do its "(CID)" rules apply.
    bool m_admFontsRead = false;

private:
    void LoadInstalledFonts();
};

}  // namespace dravoui

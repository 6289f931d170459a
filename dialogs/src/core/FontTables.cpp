/*
 * Builds the lookup tables that tell the font pages which installed face stands in for a document
 * font. LoadFontTables reads INI files from the Sysdata folders, and its order matters: symbol
 * names first, then CID fonts filtered by them, then installed fonts, then the vendor and
 * substitute files of the region. GetDefaultSubstitute and MapFontDefaults only read those tables,
 * so they depend on a load having run. A file that cannot be read counts as having no sections, so
 * its tables simply gain nothing from it.
 */
#include "FontTables.h"

#include <cstdlib>
#include <memory>

#include "Helpers.h"
#include "Strings.h"
#include "platform/CodePage.h"
#include "settings/FontNameTable.h"
#include "settings/IniFile.h"
#include "settings/NameOrder.h"
#include "settings_env/DataFolders.h"
#include "settings_env/FileIO.h"

namespace dravoui {

namespace {

constexpr int kStrDefaultSubstitute = 11;
constexpr int kMaxSubFonts = 300;

// INI keys match ignoring ASCII case.
std::string LowerKey(std::string key)
{
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// One INI file's sections, values whole (no value buffer in between).
class FontFile
{
public:
    explicit FontFile(const std::u16string& path)
    {
        // The INI reader takes a narrow path, so a path that does not convert is treated like a
        // missing file. In both cases m_file stays null, Section gives nullopt, and callers need
        // no check of their own.
        auto ansi = UnicodeToAnsi(path);
        if (!ansi || !PathExists(path))
            return;
        m_file = std::make_unique<COptimizeIniFile>(ansi->c_str(), 1, 0, 0);
        if (!m_file->HasValidPath() || m_file->LoadFailed())
            m_file.reset();
    }
    bool Read() const { return m_file != nullptr; }
    // The section's keys, nullopt when it is missing or empty.
    std::optional<std::map<std::string, std::u16string>> Section(const std::string& name) const
    {
        if (!m_file)
            return std::nullopt;
        IniStringList lines;
        m_file->ReadSectionValues(name.c_str(), &lines);
        if (lines.empty())
            return std::nullopt;
        std::map<std::string, std::u16string> keys;
        for (const std::string& line : lines) {
            // Only the first '=' splits the line: "a=b=c" gives key "a" and value "b=c". Lines
            // without one are skipped.
            std::size_t eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            // emplace keeps the first of two equal keys, and keys differing only in ASCII case are
            // equal here. A value that cannot be converted is stored as empty, so the key still
            // counts as present.
            keys.emplace(LowerKey(line.substr(0, eq)), platform::AnsiToUtf16(line.substr(eq + 1)).value_or(u""));
        }
        return keys;
    }

private:
    std::unique_ptr<COptimizeIniFile> m_file;
};

// A missing key and an empty value look the same to the caller; CountOf has to tell them apart and
// therefore searches the section itself.
std::u16string Value(const std::map<std::string, std::u16string>& keys, const char* key)
{
    auto it = keys.find(LowerKey(key));
    return it == keys.end() ? std::u16string() : it->second;
}

// Reads decimal digits after leading blanks and stops at the first other character: " 12x" gives
// 12, "x12" gives 0. The bound on n stops the loop at nine significant digits, at most 999999999,
// so a 32-bit long cannot overflow.
long LeadingCount(std::u16string_view text)
{
    long n = 0;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && n < 100000000; ++i)
        n = n * 10 + (text[i] - u'0');
    return n;
}

std::u16string SysdataPath(const std::u16string& folder, const char16_t* file)
{
    std::u16string path = folder;
    if (!path.empty() && path.back() != u'/')
        path += u'/';
    return path + u"Sysdata/" + file;
}

// A user-folder file, copied there from the data folder when missing.
std::u16string UserFile(const FontTables::Folders& folders, const char16_t* file)
{
    std::u16string path = SysdataPath(folders.user, file);
    if (!PathExists(path)) {
        std::u16string copied;
        CopyDataFileToUserFolder(std::u16string(u"Sysdata/") + file, copied);
    }
    // The path is returned whether or not the copy worked; if the file is still absent, FontFile
    // yields no sections.
    return path;
}

// Numbered sections prefix0, prefix1, ... up to `limit`, stopping at the first missing one.
template <class Fn>
void ForEachNumbered(const FontFile& file, const char* prefix, long limit, Fn fn)
{
    // The limit comes from a count in the file and may be far too large; the stop at the first gap
    // keeps the work tied to the sections that exist. With sections 0, 1 and 3, only 0 and 1 are
    // visited.
    for (long i = 0; i < limit; ++i) {
        auto section = file.Section(prefix + std::to_string(i));
        if (!section)
            return;
        fn(*section);
    }
}

// The fallback applies only when the section or key is absent. A key that is present but holds no
// number gives 0, so nothing is read.
long CountOf(const FontFile& file, const char* section, const char* key, long fallback)
{
    auto s = file.Section(section);
    if (!s || s->find(LowerKey(key)) == s->end())
        return fallback;
    return LeadingCount(s->at(LowerKey(key)));
}

// The vendor family's PostScript names with the 748 code each stands for.
const NameMap& VendorExceptions()
{
    static const NameMap map = {
        {u"KVSONGW--GB1-0", u"SS"}, {u"KVHEIW--GB1-0", u"HT"}, {u"KVKAIW--GB1-0", u"KT"},
        {u"KVFANGSONGW--GB1-0", u"FS"}, {u"KVXIHEIW--GB1-0", u"XH"}, {u"KVBIAOSONGW--GB1-0", u"BS"},
    };
    return map;
}

}  // namespace

FontRegion SystemFontRegion()
{
    const char* locale = nullptr;
    // The first variable that is set and not empty decides alone, in the POSIX order of
    // precedence: LC_ALL=C gives None even when LANG is zh_CN. Comparing five characters ignores
    // an encoding suffix such as ".UTF-8".
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) {
            locale = v;
            break;
        }
    }
    std::string_view l = locale ? locale : "";
    if (l.substr(0, 5) == "zh_CN")
        return FontRegion::GB;
    if (l.substr(0, 5) == "zh_TW" || l.substr(0, 5) == "zh_HK")
        return FontRegion::BIG5;
    return FontRegion::None;
}

std::u16string GetTypeSuffix(std::u16string_view name) { return SplitTypeSuffix(name).second; }

// Splits at the last '(', so "A(B)(CID)" gives "A(B)" and "(CID)". The suffix keeps its bracket,
// and joining the two parts restores the name.
std::pair<std::u16string, std::u16string> SplitTypeSuffix(std::u16string_view name)
{
    std::size_t at = name.rfind(u'(');
    if (at == std::u16string_view::npos)
        return {std::u16string(name), std::u16string()};
    return {std::u16string(name.substr(0, at)), std::u16string(name.substr(at))};
}

std::u16string GetBaseName(std::u16string_view name) { return SplitTypeSuffix(name).first; }

std::u16string ToCidName(std::u16string_view name)
{
    constexpr std::u16string_view kPk748 = u"-PK748(CID)";
    if (name.find(kPk748) == std::u16string_view::npos)
        return std::u16string(name);
    return std::u16string(name.substr(0, name.size() - kPk748.size())) + u"(CID)";
}

// A linear search, since the map is indexed the other way round. When several keys share the
// value, the first in map order is returned.
std::optional<std::u16string> FindKeyByValue(const NameMap& map, std::u16string_view name)
{
    for (const auto& [key, value] : map)
        if (value == name)
            return key;
    return std::nullopt;
}

FontTables::Folders FontTables::DefaultFolders() { return {GetUserDataFolder(), GetAppDataDir()}; }

void FontTables::LoadFontTables(const Folders& folders, FontRegion region, bool mergeVendorNames)
{
    // Symbol fonts.
    FontFile fuhao(SysdataPath(folders.data, u"Fuhao.ini"));
    if (auto s = fuhao.Section("FuhaoFontName")) {
        std::u16string list = Value(*s, "FuhaoFontName");
        // Takes names off the end of the list: "a,b,c" inserts "c", then "b". The loop ends when
        // no comma is left, and the text before the first comma is not inserted.
        for (std::size_t comma = list.rfind(u','); comma != std::u16string::npos; comma = list.rfind(u',')) {
            m_setSymbolFonts.insert(list.substr(comma + 1));
            list.resize(comma);
        }
    }
    // Is748Font compares whole names, so each spelling of these fonts needs its own entry.
    for (const char16_t* base : {u"O", u"O7", u"OTHER", u"FH6YX", u"T0", u"T1", u"O3", u"O9"}) {
        std::u16string b = base;
        m_setSymbolFonts.insert(b);
        m_setSymbolFonts.insert(b + u"-PK748");
        m_setSymbolFonts.insert(b + u"-PK748(CID)");
    }
    if (auto s = fuhao.Section("FuhaoFontMap")) {
        long n = LeadingCount(Value(*s, "MapFuhaoFontCount"));
        for (long i = 1; i <= n; ++i) {
            auto it = s->find(LowerKey("FuhaoFont" + std::to_string(i)));
            if (it == s->end())
                break;
            m_setSymbolFonts.insert(it->second);
        }
    }
    m_map748Exceptions = VendorExceptions();

    FontFile other(SysdataPath(folders.data, u"OtherFontMap.ini"));
    ForEachNumbered(other, "FontItem", CountOf(other, "OTHER_FONT_MAP", "ItemCount", 0),
                    [&](const auto& s) { m_mapOtherFonts[Value(s, "PSFontName")] = Value(s, "TTFFontName"); });

    FontFile adm(UserFile(folders, u"AdmFont.ini"));
    m_admFontsRead = adm.Read();
    ForEachNumbered(adm, "FONT", CountOf(adm, "FONT", "SysFontNumber", 0), [&](const auto& s) {
        if (LeadingCount(Value(s, "FontType")) == 9)
            InsertSortedName(m_astrCidFonts, Value(s, "FontName") + u"(CID)");
    });
    // Needs the complete m_setSymbolFonts, which is why the symbol fonts are loaded first. The
    // names already end in "(CID)" here, and the "-PK748(CID)" entries match that form.
    std::erase_if(m_astrCidFonts, [&](const std::u16string& name) { return Is748Font(name); });

    LoadInstalledFonts();

    m_mapVendorNames.clear();
    if (region != FontRegion::None) {
        FontFile vendor(SysdataPath(folders.data, region == FontRegion::GB ? u"KVPS2TTFNameGB.ini"
                                                                           : u"KVPS2TTFNameBIG5.ini"));
        long items = CountOf(vendor, "TTFACE_PS_GB2312_CHINESEBIG5", "ItemCount", 0);
        // Runs after LoadInstalledFonts so that the vendor's face replaces an installed font's
        // entry under the same PostScript name. Faces starting with '@' are left out.
        // m_astrInstalledFonts is not touched, so a merged name does not count as installed.
        if (mergeVendorNames)
            ForEachNumbered(vendor, "FontItem", items, [&](const auto& s) {
                std::u16string tt = Value(s, "TTFFontName"), ps = Value(s, "PSFontName");
                if (!tt.empty() && tt[0] == u'@')
                    return;
                m_mapPsToFullName[ps] = tt;
                m_mapPsToFaceName[ps] = tt;
            });
        ForEachNumbered(vendor, "FontItem", items,
                        [&](const auto& s) {
                            std::u16string tt = Value(s, "TTFFontName"), ps = Value(s, "PSFontName");
                            // An '@' face is kept only while the name has no other entry; a later
                            // plain face still replaces it. Otherwise the last item for a name
                            // wins.
                            if (!tt.empty() && tt[0] == u'@' && m_mapVendorNames.count(ps))
                                return;
                            m_mapVendorNames[ps] = tt;
                        });
        FontFile subs(SysdataPath(folders.data, region == FontRegion::GB ? u"SubFontListGB.ini"
                                                                         : u"SubFontListBIG5.ini"));
        // Without a count in the file, up to 300 sections are tried; a larger count is cut to 300.
        long n = std::min<long>(CountOf(subs, "SUBFONT", "SubFontNumber", kMaxSubFonts), kMaxSubFonts);
        ForEachNumbered(subs, "SUBFONT", n, [&](const auto& s) {
            std::u16string f = Value(s, "FONTNAME");
            m_mapSubstitute1[f] = Value(s, "FirstSubFontName");
            m_mapSubstitute2[f] = Value(s, "SecondSubFontName");
            m_mapSubstitute3[f] = Value(s, "ThirdSubFontName");
        });
    }
}

void FontTables::LoadInstalledFonts()
{
    // The caller's lists are used only when both are filled; with just one of them, both maps come
    // from the system's fonts instead.
    if (!m_mapCallerFaceNames.empty() && !m_mapCallerFullNames.empty()) {
        for (const auto& [ps, full] : m_mapCallerFullNames) {
            m_mapPsToFullName[ps] = full;
            InsertSortedName(m_astrInstalledFonts, full);
        }
        for (const auto& [ps, face] : m_mapCallerFaceNames)
            m_mapPsToFaceName[ps] = face;
        return;
    }
    for (const auto& [ps, full] : GetPSToFullNameMap()) {
        m_mapPsToFullName[ps] = full;
        InsertSortedName(m_astrInstalledFonts, full);
    }
    for (const auto& [ps, face] : GetPSToFaceNameMap())
        m_mapPsToFaceName[ps] = face;
    ResetFontNameMaps();
}

bool FontTables::Is748Font(std::u16string_view name) const
{
    // One lower-case ASCII letter rules the name out before the symbol set is consulted, so set
    // entries containing such letters never match.
    for (char16_t c : name)
        if (c >= u'a' && c <= u'z')
            return false;
    if (m_setSymbolFonts.count(std::u16string(name)))
        return true;
    for (std::u16string_view prefix : {u"E-", u"F-", u"FN-", u"CW-", u"MWH-", u"WW-", u"ZW-", u"XZW-", u"XMW-", u"H-"})
        if (name.substr(0, prefix.size()) == prefix)
            return true;
    return false;
}

std::u16string FontTables::GetDefaultSubstitute(std::u16string_view key) const
{
    std::u16string base = ToCidName(GetBaseName(key));
    // An entry in this table wins outright, without a check that the face is installed.
    if (auto it = m_mapOtherFonts.find(base); it != m_mapOtherFonts.end())
        return it->second;
    std::u16string lookup = base;
    constexpr std::u16string_view kTail = u"W--GB1-0";
    // Vendor names have the form prefix, core, "W--GB1-0". The size test leaves at least one
    // character between the two-letter prefix and the eight-letter tail. "KVSONGW--GB1-0" is
    // listed as an exception and is looked up as "SS"; an unlisted "KVABCW--GB1-0" is looked up as
    // "ABC".
    if (base.size() > 10 && (base.rfind(u"KV", 0) == 0 || base.rfind(u"WJ", 0) == 0) &&
        base.find(kTail) == base.size() - kTail.size()) {
        if (auto it = m_map748Exceptions.find(base); it != m_map748Exceptions.end())
            lookup = it->second;
        else
            lookup = GetBaseName(std::u16string_view(base).substr(2, base.size() - 2 - kTail.size()));
    }
    return LookupSubstitute(lookup);
}

std::u16string FontTables::LookupSubstitute(std::u16string_view name) const
{
    std::u16string l(name);
    // The three tables are tried in order of preference, and a choice counts only if its face is
    // installed. With region None they receive no entries, and the search goes on to the
    // PostScript names.
    for (const NameMap* table : {&m_mapSubstitute1, &m_mapSubstitute2, &m_mapSubstitute3})
        if (auto it = table->find(l); it != table->end() && FindSortedName(m_astrInstalledFonts, it->second) >= 0)
            return it->second;
    if (auto it = m_mapPsToFullName.find(l); it != m_mapPsToFullName.end()) {
        // Cuts the full name at its first bracket, "Foo(X)" to "Foo"; without a bracket the whole
        // name stays. "Foo" is tried first, then "Foo Regular", because the installed list holds
        // full names.
        std::u16string v = it->second.substr(0, it->second.find(u'('));
        if (FindSortedName(m_astrInstalledFonts, v) >= 0)
            return v;
        if (FindSortedName(m_astrInstalledFonts, v + u" Regular") >= 0)
            return v + u" Regular";
    }
    return Str(kStrDefaultSubstitute);
}

std::vector<FontTables::MapDefault> FontTables::MapFontDefaults(const Folders& folders, const char16_t* file) const
{
    std::vector<MapDefault> out;
    FontFile map(UserFile(folders, file));
    ForEachNumbered(map, "MAPFONT", CountOf(map, "MAPFONT", "MapFontNumber", 0), [&](const auto& s) {
        // Entries that already name a substitute are passed over; only those with an empty
        // MapFontName get a computed default.
        if (!Value(s, "MapFontName").empty())
            return;
        std::u16string font = Value(s, "FONTNAME");
        // The key takes the "(CID)" form only if the loaded CID list has it. 748 fonts were
        // removed from that list, so they keep the plain name.
        std::u16string key = FindSortedName(m_astrCidFonts, font + u"(CID)") >= 0 ? font + u"(CID)" : font;
        out.push_back({key, font, GetDefaultSubstitute(key)});
    });
    return out;
}

}  // namespace dravoui

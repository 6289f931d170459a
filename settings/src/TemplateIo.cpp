/*
 * Supplies the shared steps for loading and saving templates: typed access to an INI file, path
 * building, rules for older values, and the font lists. Text is UTF-16 in memory and ANSI in the
 * file, so reads and writes convert on the way. Cut-off text does not stop the work; it sets a
 * flag on the TemplateIni that these functions never clear. The path functions give a status code
 * and fill the ANSI path only on success.
 */
#include "TemplateIo.h"

#include <cfloat>
#include <cmath>

#include "IniValueText.h"
#include "platform/CodePage.h"
#include "platform/PathMap.h"
#include "settings/NameOrder.h"
#include "settings_env/DataFolders.h"
#include "settings_env/MessageBox.h"
#include "settings_env/ResourceStrings.h"

namespace settings_detail {

namespace {

constexpr char16_t kTemplateFolder[] = u"ParamTPL/";
constexpr char kEmbeddedSection[] = "EmbeddedTTFFontList";
constexpr char kSubstituteSection[] = "SubstituteFontList";
constexpr char kTrueTypeSection[] = "TrueTypeMapList";

std::string Numbered(const char* prefix, int n) { return prefix + std::to_string(n); }

std::string ToAnsi(std::u16string_view text) { return platform::Utf16ToAnsi(text).value_or(std::string()); }

// Looks for a whole path part equal to "..": "a/../b" is caught, while "..b" is an ordinary name.
bool EscapesFolder(std::u16string_view name)
{
    std::size_t pos = 0;
    while (pos <= name.size()) {
        std::size_t slash = name.find(u'/', pos);
        std::u16string_view part = name.substr(pos, slash == std::u16string_view::npos ? name.npos : slash - pos);
        if (part == u"..")
            return true;
        if (slash == std::u16string_view::npos)
            break;
        pos = slash + 1;
    }
    return false;
}

// The text before `marker` when it is found at a position above 0.
std::u16string CutBefore(std::u16string text, std::u16string_view marker)
{
    // "Arial(Absent)" becomes "Arial". Text that starts with the marker is kept whole, so the cut
    // never produces an empty name.
    std::size_t p = text.find(marker);
    if (p != std::u16string::npos && p > 0)
        text.resize(p);
    return text;
}

}  // namespace

// ---- TemplateIni ----

std::u16string TemplateIni::ReadText(const char* section, const char* key, std::u16string_view defaultValue)
{
    // The default takes the same route through ANSI as stored text, so a character the code page
    // lacks does not come back unchanged from a default either.
    std::string def = ToAnsi(defaultValue);
    const char* text = m_ini.ReadString(section, key, def.c_str(), 1);
    if (m_ini.LastReadTruncated())
        m_truncated = true;
    return platform::AnsiToUtf16(text).value_or(std::u16string());
}

void TemplateIni::ReadField(char16_t* field, std::size_t units, const char* section, const char* key,
                            std::u16string_view defaultValue)
{
    if (!CopyText(field, units, ReadText(section, key, defaultValue)))
        m_truncated = true;
}

float TemplateIni::ReadReal(const char* section, const char* key, double defaultValue)
{
    // NaN becomes 0 and values beyond the float range, infinities included, become the nearest
    // limit. Converting an out-of-range double straight to float would be undefined.
    double value = m_ini.ReadFloat(section, key, defaultValue);
    if (std::isnan(value))
        return 0.0f;
    if (value > FLT_MAX)
        return FLT_MAX;
    if (value < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(value);
}

int TemplateIni::ReadCount(const char* section, const char* key)
{
    int n = m_ini.ReadInteger(section, key, 0);
    // Keeps a damaged or huge count in the file from driving long loops in the list readers.
    return n < 0 ? 0 : std::min(n, kMaxTemplateListCount);
}

void TemplateIni::WriteText(const char* section, const char* key, std::u16string_view value)
{
    if (m_ini.WriteString(section, key, ToAnsi(value).c_str(), 1) == kIniTruncated)
        m_truncated = true;
}

// ---- rules ----

double VersionNumber(std::u16string_view version)
{
    // The first character is skipped whatever it is, so "V2.5" is parsed as "2.5". The empty case
    // must leave early because substr(1) would throw.
    if (version.empty())
        return 0.0;
    std::string ascii;
    for (char16_t c : version.substr(1))
        ascii += c < 0x80 ? static_cast<char>(c) : '?';
    return ParseIniFloat(ascii);
}

// Returns false for other methods and leaves the three outputs as they were, so the caller's
// values stand.
bool OldColorDjVuParameters(int method, int32_t& p0, int32_t& p1, int32_t& p2)
{
    switch (method) {
    case 8: p0 = 20; p1 = 25; p2 = 28; return true;
    case 9: p0 = 25; p1 = 30; p2 = 34; return true;
    case 10: p0 = 29; p1 = 34; p2 = 38; return true;
    default: return false;
    }
}

bool OldMonoDjVuParameter(int method, int32_t& p)
{
    switch (method) {
    case 5: p = 0; return true;
    case 6: p = 15; return true;
    case 7: p = 100; return true;
    default: return false;
    }
}

bool SameNameNoCase(std::u16string_view a, std::u16string_view b)
{
    auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

// ---- paths ----

int ToAnsiPath(std::u16string_view path, std::string& ansiPath)
{
    // An embedded zero would end the path early once it is used as a C string, so such a path is
    // refused.
    if (path.empty() || path.size() >= kSettingsMaxPath || path.find(u'\0') != std::u16string_view::npos)
        return kTemplateBadName;
    // Uses strict conversion, unlike ToAnsi: a replaced character would name a different file. The
    // byte length is checked separately because one character can take several ANSI bytes.
    auto ansi = platform::Utf16ToAnsi(path, platform::OnInvalid::Fail);
    if (!ansi || ansi->size() > kIniMaxPathBytes)
        return kTemplateBadName;
    ansiPath = *ansi;
    return kTemplateOk;
}

int ResolveTemplateFile(std::u16string_view fileName, std::u16string_view builtInExt, std::u16string_view userExt,
                        std::string& ansiPath)
{
    // Mapping comes first, so the ".." test sees the name in the form that is joined to the
    // folder.
    std::u16string name = platform::MapStoredPath(fileName);
    if (name.empty() || EscapesFolder(name))
        return kTemplateBadName;
    std::u16string folder;
    // The built-in extension is tried first. A name with neither extension leaves folder empty and
    // gives a path relative to the current directory.
    if (HasExtension(name, builtInExt))
        folder = GetUserDataFolder();
    else if (HasExtension(name, userExt))
        folder = GetAppDataDir();
    return ToAnsiPath(folder + kTemplateFolder + name, ansiPath);
}

// Takes the name as given, without mapping or an extension test, and always uses the application
// data folder.
int UserTemplatePath(std::u16string_view fileName, std::string& ansiPath)
{
    if (fileName.empty() || EscapesFolder(fileName))
        return kTemplateBadName;
    return ToAnsiPath(GetAppDataDir() + kTemplateFolder + std::u16string(fileName), ansiPath);
}

// ---- font lists ----

void ReadFontLists(TemplateIni& ini, TemplateFontSettings& fonts, int substituteCount, int trueTypeCount,
                   bool listsWanted)
{
    // SubstituteFonts is not cleared: its entries stay unless the file names the same face. The
    // embedded list is left empty when all TrueType fonts are embedded.
    fonts.EmbeddedFonts.clear();
    fonts.TrueTypeMap.clear();
    if (!fonts.EmbeddedAllTruetype) {
        // This count comes from the settings and is limited here, while the two count parameters
        // are used as passed.
        int count = std::min(std::max(fonts.EmbeddedTTFFontCount, 0), kMaxTemplateListCount);
        for (int i = 1; i <= count; ++i)
            InsertSortedName(fonts.EmbeddedFonts, ini.ReadText(kEmbeddedSection, Numbered("Font", i).c_str(), u""));
    }
    if (!listsWanted)
        return;
    for (int k = 1; k <= substituteCount; ++k) {
        std::u16string face = CutBefore(ini.ReadText(kSubstituteSection, Numbered("Font", k).c_str(), u""), u"(Absent)");
        std::u16string sub = CutBefore(ini.ReadText(kSubstituteSection, Numbered("SubFont", k).c_str(), u""), u"(TrueType)");
        if (!face.empty())
            fonts.SubstituteFonts[face] = sub;
    }
    for (int k = 1; k <= trueTypeCount; ++k)
        fonts.TrueTypeMap[ini.ReadText(kTrueTypeSection, Numbered("TrueType", k).c_str(), u"")] =
            ini.ReadText(kTrueTypeSection, Numbered("TrueTypeMap", k).c_str(), u"");
}

// Takes the smaller of the stated count and the real list length, so a count of 5 with 3 names
// writes 3 and never indexes past the end.
int EmbeddedCountToWrite(const TemplateFontSettings& fonts)
{
    int count = std::max(fonts.EmbeddedTTFFontCount, 0);
    return std::min(count, static_cast<int>(fonts.EmbeddedFonts.size()));
}

void WriteFontLists(TemplateIni& ini, const TemplateFontSettings& fonts)
{
    ini.WriteFlag(kEmbeddedSection, "EmbeddedAllTruetype", fonts.EmbeddedAllTruetype);
    int count = EmbeddedCountToWrite(fonts);
    for (int i = 1; i <= count; ++i)
        ini.WriteText(kEmbeddedSection, Numbered("Font", i).c_str(), fonts.EmbeddedFonts[static_cast<std::size_t>(i - 1)]);
    // Remove the keys of a longer earlier list; the section exists, so a
    // missing key ends the walk.
    for (int i = count + 1; i <= count + kMaxTemplateListCount; ++i)
        if (ini.Ini().DeleteKey(kEmbeddedSection, Numbered("Font", i).c_str()) == 0)
            break;
    int k = 1;
    // A face and its substitute share one number, which is how ReadFontLists pairs them again.
    for (const auto& [face, sub] : fonts.SubstituteFonts) {
        ini.WriteText(kSubstituteSection, Numbered("Font", k).c_str(), face);
        ini.WriteText(kSubstituteSection, Numbered("SubFont", k).c_str(), sub);
        ++k;
    }
}

void ShowTemplateWriteWarning(void* owner)
{
    ShowTPMMessageBox(owner, LoadResourceString(kResTemplateWriteFailed), MessageBoxIcon::Warning);
}

}  // namespace settings_detail

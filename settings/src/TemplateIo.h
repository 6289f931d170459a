#pragma once
// Shared steps of the two template kinds: UTF-16 values over the ANSI INI
// class, template paths, the version rule, the DjVu parameter table and the
// font lists.
#include <string>
#include <string_view>

#include "settings/IniFile.h"
#include "settings/TemplateRecords.h"

namespace settings_detail {

// Sections and defaults both kinds of template share.
inline constexpr char kGeneral[] = "GeneralInformation";
inline constexpr char kJobGeneral[] = "JobOptionGeneral";
inline constexpr char kJobImage[] = "JobOptionImage";
inline constexpr char kAdvanced[] = "AdvancedInfo";
inline constexpr int kDefaultFontSizeIndex = 11;
inline constexpr int kDefaultTabSize = 4;

// Counts read from a file are bounded: a list never has more entries.
inline constexpr int kMaxTemplateListCount = 10000;

class TemplateIni
{
public:
    explicit TemplateIni(COptimizeIniFile& ini) : m_ini(ini) {}

    COptimizeIniFile& Ini() { return m_ini; }
    std::u16string ReadText(const char* section, const char* key, std::u16string_view defaultValue);
    void ReadField(char16_t* field, std::size_t units, const char* section, const char* key,
                   std::u16string_view defaultValue);
    template <std::size_t N>
    void ReadField(char16_t (&field)[N], const char* section, const char* key, std::u16string_view def = {})
    {
        ReadField(field, N, section, key, def);
    }
    float ReadReal(const char* section, const char* key, double defaultValue);
    int ReadInt(const char* section, const char* key, int defaultValue) { return m_ini.ReadInteger(section, key, defaultValue); }
    int ReadFlag(const char* section, const char* key, int defaultValue = 0) { return m_ini.ReadBool(section, key, defaultValue); }
    // A count from the file, bounded to 0 .. kMaxTemplateListCount.
    int ReadCount(const char* section, const char* key);

    void WriteText(const char* section, const char* key, std::u16string_view value);
    void WriteInt(const char* section, const char* key, int value) { m_ini.WriteInteger(section, key, value); }
    void WriteFlag(const char* section, const char* key, int value) { m_ini.WriteBool(section, key, value); }
    void WriteReal(const char* section, const char* key, float value) { m_ini.WriteFloat(section, key, value); }

    // True when some text was cut to its field or to the INI value limit.
    bool Truncated() const { return m_truncated; }

private:
    COptimizeIniFile& m_ini;
    bool m_truncated = false;
};

// The number after the first character of a version text ("V3.1" gives 3.1); 0 when none.
double VersionNumber(std::u16string_view version);

// DjVu parameters that a version 3.0 file implies by its method; false for
// other methods (the parameters then stay).
bool OldColorDjVuParameters(int method, int32_t& p0, int32_t& p1, int32_t& p2);
bool OldMonoDjVuParameter(int method, int32_t& p);

// Resolves a template file name to an ANSI path: names ending in .<builtInExt>
// lie in ParamTPL/ of the installation data folder, in .<userExt> in ParamTPL/
// of the per-user folder, others in ParamTPL/ below the current folder.
// kTemplateOk, or kTemplateBadName for a name that is empty, leaves its folder,
// does not convert, or makes a path too long.
int ResolveTemplateFile(std::u16string_view fileName, std::u16string_view builtInExt,
                        std::u16string_view userExt, std::string& ansiPath);
// An absolute or relative path to its ANSI form; kTemplateBadName when too long.
int ToAnsiPath(std::u16string_view path, std::string& ansiPath);
// <per-user>/ParamTPL/<fileName> as an ANSI path.
int UserTemplatePath(std::u16string_view fileName, std::string& ansiPath);

// Reads the embedded font list (unless all are embedded) and, when wanted,
// the substitute and TrueType maps, after emptying them.
void ReadFontLists(TemplateIni& ini, TemplateFontSettings& fonts, int substituteCount, int trueTypeCount,
                   bool listsWanted);
// Writes EmbeddedAllTruetype, the embedded fonts (removing surplus Font<i>
// keys) and the substitute pairs.
void WriteFontLists(TemplateIni& ini, const TemplateFontSettings& fonts);
// The number of embedded fonts a save writes: the count, within the list.
int EmbeddedCountToWrite(const TemplateFontSettings& fonts);

// Case-insensitive (ASCII letters) equality of two names.
bool SameNameNoCase(std::u16string_view a, std::u16string_view b);

void ShowTemplateWriteWarning(void* owner);

}  // namespace settings_detail

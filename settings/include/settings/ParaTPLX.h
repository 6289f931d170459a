#pragma once
// A parameter template of the current kind, kept in .tplx files (user
// templates, ParamTPL/ of the per-user data folder) and .tpdx files (built-in
// templates, ParamTPL/ of the installation data folder).
//
// The caller owns the object; it belongs to one thread at a time. Loading
// replaces the fields it reads (missing keys take their read defaults) and the
// font lists; saving changes nothing but a ParameterVersion of 3.0 or lower,
// which becomes "V3.1". Texts are UTF-16 in memory and ANSI in the file.
#include <string>
#include <string_view>

#include "settings/TemplateRecords.h"

class COptimizeIniFile;

class CParaTPLX
{
public:
    CParaTPLX();
    virtual ~CParaTPLX();

    // Reads ParamTPL/<fileName>: a .tpdx name from the installation data
    // folder, a .tplx name from the per-user one, any other name relative to
    // the current folder. A TemplateResult; a missing file leaves read defaults.
    int LoadFromFile(std::u16string_view fileName);
    // Reads a template file by its path (no folder rule); lists are read when
    // the path ends in .tplx.
    int LoadFromPath(std::u16string_view path);

    // Writes <per-user>/ParamTPL/<name without '/'>.tplx. kTemplateOk (or
    // kTemplateTruncated when a text was cut to the INI value limit), or
    // kTemplateFailed after a warning box owned by `owner` (null allowed).
    int SaveToFile(void* owner);
    // Writes the whole template, as a new file, to another place (an ANSI
    // path): a file beside it renamed over it, no template folder touched, no
    // box. kTemplateOk (kTemplateTruncated when a text was cut) or kTemplateFailed.
    int SaveToPath(const char* ansiPath);

    // <name without '/'> + ".tpdx" for a built-in name, else ".tplx"; stored too.
    std::u16string GetFileName();
    static bool IsBuiltInTemplate(std::u16string_view name);

    void SetName(std::u16string_view name) { m_name = name; }
    void SetTemplateName(std::u16string_view name) { SetName(name); }
    const std::u16string& GetName() const { return m_name; }
    const std::u16string& GetStoredFileName() const { return m_fileName; }
    const std::u16string& GetInstallDir() const { return m_installDir; }

    TemplateGeneralOptions* GetGeneralOptions() { return &m_general; }
    QuirImageOptions* GetImageOptions() { return &m_image; }
    TemplateFontSettings* GetFontOptions() { return &m_font; }
    QuirAdvancedOptions* GetPlugInOptions() { return &m_plugIn; }
    NormalOptions* GetNormalOptions() { return &m_normal; }
    TemplateGeneralInfo* GetGeneralInfo() { return &m_info; }

    // Section steps of SaveToFile and LoadFromFile.
    void WriteTxt2PSSection(COptimizeIniFile& ini);
    void WriteTiff2PSSection(COptimizeIniFile& ini);
    void WriteBook2PSSection(COptimizeIniFile& ini);
    bool ReadTxt2PSSection(COptimizeIniFile& ini, const char* section);
    bool ReadTiff2PSSection(COptimizeIniFile& ini, const char* section);
    bool ReadBook2PSSection(COptimizeIniFile& ini, const char* section);

private:
    int ReadTemplate(const std::string& ansiPath, bool listsWanted);
    void WriteTemplate(COptimizeIniFile& ini);

    TemplateGeneralOptions m_general;
    QuirImageOptions m_image;
    TemplateFontSettings m_font;
    QuirAdvancedOptions m_plugIn;
    NormalOptions m_normal;
    TemplateGeneralInfo m_info;
    std::u16string m_installDir;
    std::u16string m_name;
    std::u16string m_fileName;
    bool m_seenTxt = false, m_seenTiff = false, m_seenBook = false;
    bool m_english = false;    // interface language of the running load or save
    bool m_truncated = false;  // some text of the running load or save was cut
};

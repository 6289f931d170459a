#pragma once
// A parameter template of the older kind, version "V3.1", kept in .tpl files
// (user templates) and .tpd files (built-in templates). Same ownership and
// loading rules as CParaTPLX; each class reads and writes only its own keys.
#include <string>
#include <string_view>

#include "settings/TemplateRecords.h"

class COptimizeIniFile;

class CParaTPL
{
public:
    CParaTPL();
    virtual ~CParaTPL();

    // Reads ParamTPL/<fileName> (.tpd: installation data folder, .tpl: per-user
    // folder, otherwise relative to the current folder). A TemplateResult.
    int LoadFromFile(std::u16string_view fileName);
    int LoadFromPath(std::u16string_view path);

    // Writes <per-user>/ParamTPL/<name>.tpl; a '/' in the name names a
    // subfolder, which must exist. kTemplateOk, or kTemplateFailed after a
    // warning box owned by `owner`.
    int SaveToFile(void* owner);
    // Writes the whole template, as a new file, to another place (an ANSI
    // path): a file beside it renamed over it, no template folder touched, no
    // box. kTemplateOk (kTemplateTruncated when a text was cut) or kTemplateFailed.
    int SaveToPath(const char* ansiPath);

    // <name> + ".tpd" for a built-in name, else ".tpl"; stored too.
    std::u16string GetFileName();
    static bool IsBuiltInTemplate(std::u16string_view name);

    void SetName(std::u16string_view name) { m_name = name; }
    void SetTemplateName(std::u16string_view name) { SetName(name); }
    const std::u16string& GetName() const { return m_name; }
    const std::u16string& GetStoredFileName() const { return m_fileName; }
    const std::u16string& GetInstallDir() const { return m_installDir; }

    TplGeneralOptions* GetGeneralOptions() { return &m_general; }
    TplImageOptions* GetImageOptions() { return &m_image; }
    TplFontSettings* GetFontOptions() { return &m_font; }
    TplAdvancedOptions* GetPlugInOptions() { return &m_plugIn; }
    TemplateGeneralInfo* GetGeneralInfo() { return &m_info; }

    void WriteTiff2PSSection(COptimizeIniFile& ini);
    void WriteS72Section(COptimizeIniFile& ini);
    void WriteS2Section(COptimizeIniFile& ini);
    void WritePS2Section(COptimizeIniFile& ini);
    void WriteTxt2PSSection(COptimizeIniFile& ini);
    void WriteDjVu2PSSection(COptimizeIniFile& ini);
    bool ReadTiff2PSSection(COptimizeIniFile& ini, const char* section);
    bool ReadDjVu2PSSection(COptimizeIniFile& ini, const char* section);
    bool ReadTxt2PSSection(COptimizeIniFile& ini, const char* section);
    bool ReadPrintFormatSection(COptimizeIniFile& ini, const char* section);

private:
    int ReadTemplate(const std::string& ansiPath, bool listsWanted);
    void WriteTemplate(COptimizeIniFile& ini);
    void WritePrintFormatSection(COptimizeIniFile& ini, const char* section, const char* name);

    TplGeneralOptions m_general;
    TplImageOptions m_image;
    TplFontSettings m_font;
    TplAdvancedOptions m_plugIn;
    TemplateGeneralInfo m_info;
    std::u16string m_installDir;
    std::u16string m_name;
    std::u16string m_fileName;
    bool m_seenTiff = false, m_seenDjVu = false, m_seenTxt = false, m_seenPrint = false;
    bool m_truncated = false;  // some text of the running load or save was cut
};

// Free forms of the built-in name tests: nonzero for a built-in name of the
// older kind (CParaTPL::IsBuiltInTemplate) or of the current kind.
int IsBuiltInTPLName(std::u16string_view name);
int IsBuiltInQUIRName(std::u16string_view name);

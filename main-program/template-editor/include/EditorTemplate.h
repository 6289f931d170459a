#pragma once
// The template editor's record of one parameter template and the reading and
// writing of its file. The settings library and JobDeck keep records of their
// own under the same class name; this one lives in `tpleditor`.
//
// A record is reset to its initial values before every load, so a key missing
// from a file never shows the previous template's value. Keys the editor does
// not edit (OutputMode, the pattern and colour keys, ...) are read and written
// back as read. A save edits the existing file's text key by key, so keys the
// editor does not know stay, and replaces the file in one step.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace tpleditor {

struct TemplatePageSettings {
    float PageSizeWidth = 210.0f;
    float PageSizeHeight = 297.0f;
    int PageSizeUnitIndex = 0;
    int PageSizeIndex = 0;
    float PageMarginTop = 0.0f;
    float PageMarginBottom = 0.0f;
    float PageMarginLeft = 0.0f;
    float PageMarginRight = 0.0f;
    int QUIRFileType = 1;  // 1 QUIR, 2 QUIR_A, 3 QUIR_M
};

struct TemplateImageSettings {
    int ColorImageResolution = 150;
    int ColorImageType = 1;
    bool ColorImageCompression = false;
    int ColorImageCompressionMathod = 101;
    int GrayImageResolution = 150;
    int GrayImageType = 1;
    bool GrayImageCompression = false;
    int GrayImageCompressionMathod = 101;
    int MonoImageResolution = 300;
    int MonoImageType = 1;
    bool MonoImageCompression = false;
    int MonoImageCompressionMathod = 201;
    bool NoReCompressLossyImage = false;
    bool UnchangeImage = false;
};

// Names ordered by UTF-16 code unit; embedded names are held without spaces.
struct TemplateFontSettings {
    std::map<std::u16string, std::u16string> Substitutes;
    std::set<std::u16string> Embedded;
    bool EmbeddedAllTruetype = false;
    int SubstituteFontCount = 0;
    int EmbeddedTTFFontCount = 0;

    // Adds a name to the embedded set (its spaces removed); false when it was there.
    bool AddEmbedded(std::u16string_view name);
    bool IsEmbedded(std::u16string_view name) const;
    bool RemoveEmbedded(std::u16string_view name);
};

struct TemplateTextSettings {
    bool FILTER = false;
    bool LYINGDOWN = false;
    std::u16string FONTNAME;
    std::u16string ENGLISHFONTNAME;
    int FontSizeIndex = 0;  // -1: FONTSIZE is not in the size list
    float FONTSIZE = 10.5f;
    int TABSIZE = 0;
    std::u16string HEADER;
    bool OCRTiff = false;
    bool AutoJust = false;
    bool OCRDJVU = false;
    bool OCREMBFONT = false;
    bool OutlineAnalyse = false;
    float IndentCharSize = 2.0f;
    int ParaDistance = 3;
    float LineValue = 0.5f;
    bool FontWinPrior = false;
    std::u16string FontScanPath;
    std::u16string ImageScanPath;
};

struct TemplateNormalSettings {
    int QUIRVersion = 1;
    bool PDFSac = false;
    bool PDFPara = false;
    bool PDFTypePage = false;
    bool PDFTable = false;
    bool TXTSac = true;
    bool WORDSac = false;
    int ReadModePhone = 0;
    int ReadModePad = 1;
    int ReadModePC = 1;
    int CSConversionIndex = 0;
    int DeleteBlankPage = 0;
    bool PDFOutline = false;
    bool PDFVertical = false;
};

// Keys no page edits, carried from the file read to the file written.
struct TemplateCarriedKeys {
    int OutputMode = 0;
    bool PreProcessIsSet = false;
    bool AdjustFuHaoXY = false;
    int Compatibility = 0;
    int PatternType = 0;
    int PatternGray = 0;
    std::uint8_t R = 0, G = 0, B = 0;
    bool SupportSearch = false;
    bool FileFormat = false;
};

// Template names become file names by TemplateFileStem and are checked by
// IsTemplateFileName (TemplateLists.h), the one rule of the program.
// The folder that holds a template file by its extension (without case):
// ".tpd"/".tpdx" the installation's ParamTPL/, ".tpl"/".tplx" the user's,
// others "ParamTPL/" of the current folder.
std::u16string TemplateFolderFor(std::u16string_view fileName);

class CParaTPLX
{
public:
    CParaTPLX() = default;

    void CopyFrom(const CParaTPLX& other);
    // fileName: a template's file name with its extension and no folder.
    // The record is reset first; an unreadable or refused file leaves it at
    // the values a file without any key gives.
    void LoadFromFile(std::u16string_view fileName);
    // The same from a file text already read; tplx tells whether the
    // substitution list is read, english (GetUILanguage() == 1) how the font
    // size is indexed. LoadFromFile and the saves ask GetUILanguage afresh.
    void LoadFromText(std::string_view text, bool tplx, bool english);
    // Writes <user ParamTPL/><name without "/">.tplx; false when the name is
    // refused, the folder is missing or the file cannot be replaced.
    bool SaveToFile() const;
    // Writes <folder><fileName without "/">.tplx without the InputPlugIn2 keys.
    bool SaveToFolder(std::u16string_view fileName, std::u16string_view folder) const;
    // The text a save writes over `old` (the file's present text).
    std::string SaveText(std::string_view old, bool withScanPaths, bool english) const;

    void SetTemplateName(std::u16string_view name) { m_name = name; }
    const std::u16string& GetTemplateName() const { return m_name; }
    int GetFileType() const { return m_page.QUIRFileType; }

    TemplatePageSettings& GetPageSettings() { return m_page; }
    TemplateImageSettings& GetImageSettings() { return m_image; }
    TemplateFontSettings& GetFontSettings() { return m_font; }
    TemplateTextSettings& GetTextSettings() { return m_text; }
    TemplateNormalSettings& GetNormalSettings() { return m_normal; }
    const TemplatePageSettings& GetPageSettings() const { return m_page; }
    const TemplateImageSettings& GetImageSettings() const { return m_image; }
    const TemplateFontSettings& GetFontSettings() const { return m_font; }
    const TemplateTextSettings& GetTextSettings() const { return m_text; }
    const TemplateNormalSettings& GetNormalSettings() const { return m_normal; }
    const TemplateCarriedKeys& GetCarriedKeys() const { return m_carried; }

private:
    bool WriteTo(const std::u16string& path, bool withScanPaths) const;

    std::u16string m_name;
    TemplateCarriedKeys m_carried;
    TemplatePageSettings m_page;
    TemplateImageSettings m_image;
    TemplateFontSettings m_font;
    TemplateTextSettings m_text;
    TemplateNormalSettings m_normal;
};

}  // namespace tpleditor

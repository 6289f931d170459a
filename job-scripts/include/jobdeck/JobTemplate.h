#pragma once
// jobdeck::CParaTPLX: the parameter template of one job source, as the
// workflow layer reads it. The run-form reader makes one per source that names
// a template and stores it in JobSourceItem::Template; PARAMS_DeleteJobParam_Ex
// destroys it. The object reads the keys a conversion needs from a .tplx/.tpdx
// file (never writes one); its fields are plain members in a fixed order.
// Strings and maps hold UTF-16; maps order by code unit, case counts.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <map>
#include <set>
#include <string>

#include "settings/TemplateCheck.h"

class COptimizeIniFile;

namespace jobdeck {

using TemplateTextMap = std::map<std::u16string, std::u16string>;

// A lister for CParaTPLX::ListInstalledFontFiles: list runs on the first
// call only (on one thread, the others waiting); every call adds its faces
// to the map given, keeping the entries already there. Copies share the list.
inline std::function<void(TemplateTextMap&)> ListedOnce(std::function<void(TemplateTextMap&)> list)
{
    struct Listed {
        std::once_flag once;
        TemplateTextMap files;
    };
    auto listed = std::make_shared<Listed>();
    return [listed, list = std::move(list)](TemplateTextMap& out) {
        std::call_once(listed->once, [&] {
            if (list)
                list(listed->files);
        });
        for (const auto& [face, file] : listed->files)
            out.emplace(face, file);
    };
}

// Images of one kind (colour, gray, monochrome).
struct TemplateImageKind
{
    int32_t Resolution;
    int32_t SecondType;  // <Kind>ImageType as well
    bool Compression;
    int32_t CompressionMathod;
    int32_t Type;
};

class CParaTPLX
{
public:
    // A template path (an existing file or folder) is read from there; any
    // other text is a template's display or file name, resolved and read by
    // LoadByName. A template found nowhere keeps the read defaults.
    explicit CParaTPLX(const std::u16string& pathOrName);
    // The construction defaults alone (Reset), nothing looked up or read:
    // for objects that set their own values next.
    struct DefaultsOnly {};
    explicit CParaTPLX(DefaultsOnly);
    virtual ~CParaTPLX();
    CParaTPLX(const CParaTPLX&) = delete;
    CParaTPLX& operator=(const CParaTPLX&) = delete;

    // The construction defaults, the containers emptied.
    void Reset();
    // Resolves a display name (or a .tpdx/.tplx file name) to its file and reads it.
    void LoadByName(const std::u16string& name);
    // Reads the file at path and stores the name as CreatedFor.
    void ReadFile(const std::u16string& name, const std::u16string& path);
    // The text plug-in keys of one section.
    void ReadTxt2PSSection(COptimizeIniFile& ini, const char* section);

    char TextBlocks[1024];  // not read, zero
    float PageSizeWidth;
    float PageSizeHeight;
    int32_t PageSizeUnitIndex;
    int32_t PageSizeIndex;
    float PageMarginTop;
    float PageMarginBottom;
    float PageMarginLeft;
    float PageMarginRight;
    int32_t Unused0;
    char TextBlock2[512];  // not read, zero
    int32_t QUIRFileType;
    TemplateImageKind Color;
    TemplateImageKind Gray;
    TemplateImageKind Mono;
    bool NoReCompressLossyImage;
    bool UnchangeImage;
    TemplateTextMap SubstituteFonts;       // face name -> substitute name (.tplx only)
    std::set<std::u16string> EmbeddedFonts;  // face names without spaces
    bool EmbeddedAllTruetype;
    int32_t EmbeddedTTFFontCount;
    bool FILTER;
    bool LYINGDOWN;
    char16_t FONTNAME[32];
    char16_t ENGLISHFONTNAME[32];
    int32_t FontSizeIndex;  // into the font size table; -1 for CustomFontSize
    float CustomFontSize;
    int32_t TABSIZE;
    char16_t HEADER[260];
    bool OCRTiff;
    bool AutoJust;
    bool OCRDJVU;
    bool OCREMBFONT;
    int32_t CSConversionIndex;
    bool OutlineAnalyse;
    float IndentCharSize;
    int32_t ParaDistance;
    float LineValue;
    bool FontWinPrior;
    char16_t FontScanPath[260];
    char16_t ImageScanPath[260];  // of the book plug-in
    int32_t QUIRVersion;
    bool PDFSac;
    bool PDFPara;
    bool PDFTypePage;
    bool PDFTable;
    bool TXTSac;
    bool WORDSac;
    bool EPUBSac;
    int32_t ReadModePhone;
    int32_t ReadModePad;
    int32_t ReadModePC;
    int32_t Unused1;
    int32_t DeleteBlankPage;
    bool PDFOutline;
    bool PDFVertical;
    std::u16string InstallDir;             // installation root
    std::u16string ParameterTemplateName;  // as the file names it
    std::u16string Unfilled;               // not filled here
    std::u16string CreatedFor;             // the name the object was read for
    TemplateTextMap FontFiles;  // upper-case face name without spaces -> font file
    // Lists the installed fonts' files in FontFiles' form, for the first
    // conversion that looks a font up: reading a template lists none (the
    // system's fonts cost more than converting a small file). Null: none.
    std::function<void(TemplateTextMap&)> ListInstalledFontFiles;
    TemplateTextMap FontNames;  // full name without blanks -> PostScript name
    char16_t Text[260];         // not filled here
    uint8_t Reserved[36];       // zero
    char16_t ReservedText[260];  // zero

    // The file last read (empty when no file was found) and why it could not
    // be used; the workflow layer refuses a source whose template has a problem.
    std::u16string FilePath;
    TemplateProblem Problem = TemplateProblem::None;
};

}  // namespace jobdeck

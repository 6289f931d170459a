// The job-script library's own reading of parameter templates: only the keys
// a conversion needs, with the text plug-in sections read by number.
#include "jobdeck/JobTemplate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "platform/CodePage.h"
#include "script/ScriptPath.h"
#include "template/TemplateLookup.h"
#include "settings/FontSizeTable.h"
#include "settings/IniFile.h"
#include "template/FontFileScan.h"
#include "template/TemplateLookup.h"
#include "xml/XmlText.h"

namespace jobdeck {

namespace {


// Hostile counts in a file cannot make a reader loop for long: no template
// lists more fonts than this.
constexpr int kMaxListedFonts = 10000;

// FONTSIZE is parsed from text and narrowed to float, so sizes are compared within this distance
// and not for equality.
constexpr float kFontSizeTolerance = 0.0001f;

// A failed conversion gives an empty string, so callers need no error path.
std::string ToAnsi(std::u16string_view text)
{
    return platform::Utf16ToAnsi(text).value_or(std::string());
}

std::u16string FromAnsi(const char* text)
{
    // The null test comes first because the conversion needs a real string.
    return text != nullptr ? platform::AnsiToUtf16(text).value_or(std::u16string()) : std::u16string();
}

// Copies at most N - 1 units and a terminator, never splitting a surrogate pair.
template <size_t N>
void StoreText(char16_t (&field)[N], const std::u16string& text)
{
    size_t length = std::min(text.size(), N - 1);
    // Applies only when the text was cut: five units into a field of four leave room for three,
    // and if the third is a high surrogate, two are kept.
    if (length < text.size() && length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF)
        --length;
    std::copy_n(text.data(), length, field);
    field[length] = 0;
}

template <size_t N>
void ClearText(char16_t (&field)[N])
{
    // Clears the whole array and not just the first unit, so no old text remains behind the
    // terminator.
    std::fill(field, field + N, u'\0');
}

// The text before `marker` when it occurs at a position above 0.
std::u16string CutBefore(const std::u16string& text, std::u16string_view marker)
{
    const size_t at = text.find(marker);
    // With the marker "(Absent)", "Arial(Absent)" gives "Arial", while a text that is nothing but
    // "(Absent)" stays whole and does not become empty.
    return at != std::u16string::npos && at > 0 ? text.substr(0, at) : text;
}

// Typed reads through the INI object, texts converted from the ANSI code page.
class TemplateIni
{
public:
    // Keeps a reference, so the INI object must outlive this reader.
    explicit TemplateIni(COptimizeIniFile& ini) : m_ini(ini) {}

    std::u16string Text(const char* section, const char* key, const std::u16string& fallback = {})
    {
        // The fallback takes the same ANSI route as a stored value. The named string keeps the
        // pointer passed to ReadString valid during the call.
        const std::string ansi = ToAnsi(fallback);
        return FromAnsi(m_ini.ReadString(section, key, ansi.c_str(), 1));
    }
    int Int(const char* section, const char* key, int fallback) { return m_ini.ReadInteger(section, key, fallback); }
    bool Bool(const char* section, const char* key, bool fallback) { return m_ini.ReadBool(section, key, fallback) != 0; }
    float Real(const char* section, const char* key, float fallback)
    {
        return ToFloat(m_ini.ReadFloat(section, key, fallback));
    }

private:
    COptimizeIniFile& m_ini;
};

// Reads one group of image settings by prefixing the key names: kind "Color" reads
// ColorImageResolution, ColorImageType and so on, all from the same section.
void ReadImageKind(TemplateIni& ini, const std::string& kind, TemplateImageKind& image)
{
    const char* section = "JobOptionImage";
    image.Resolution = ini.Int(section, (kind + "ImageResolution").c_str(), 0);
    // One key feeds both members, so they are equal after a read.
    image.SecondType = image.Type = ini.Int(section, (kind + "ImageType").c_str(), 0);
    image.Compression = ini.Bool(section, (kind + "ImageCompression").c_str(), false);
    image.CompressionMathod = ini.Int(section, (kind + "ImageCompressionMathod").c_str(), 0);
}

}  // namespace

// Resets first, so that members no read touches have a defined value. An existing file is then
// read directly and leaves CreatedFor empty; anything else is treated as a template name, passed
// on in its unmapped form.
CParaTPLX::CParaTPLX(const std::u16string& pathOrName)
{
    Reset();
    const CWideString mapped = MapScriptPath(CWideString(pathOrName.c_str()));
    const std::u16string path(mapped.GetText(), static_cast<size_t>(mapped.GetLength()));
    if (!path.empty() && PathExists(path))
        ReadFile(u"", path);
    else
        LoadByName(pathOrName);
}

// Stops after Reset: no file is looked for, Problem stays None and no font lister is installed.
CParaTPLX::CParaTPLX(DefaultsOnly)
{
    Reset();
}

CParaTPLX::~CParaTPLX() = default;

// Gives every member its value for an object without a file. These are not the fallbacks for
// missing keys: PageSizeWidth is 210 here, but ReadFile sets it to 0 when the file lacks the key.
// A change of default may therefore be needed in both places.
void CParaTPLX::Reset()
{
    std::memset(TextBlocks, 0, sizeof TextBlocks);
    PageSizeWidth = 210.0f;
    PageSizeHeight = 297.0f;
    PageSizeUnitIndex = 0;
    PageSizeIndex = 0;
    PageMarginTop = PageMarginBottom = PageMarginLeft = PageMarginRight = 0.0f;
    Unused0 = 0;
    std::memset(TextBlock2, 0, sizeof TextBlock2);
    QUIRFileType = 1;
    Color = {150, 3, false, 101, 1};
    Gray = {150, 3, false, 101, 1};
    Mono = {300, 3, false, 201, 1};
    NoReCompressLossyImage = false;
    UnchangeImage = false;
    SubstituteFonts.clear();
    EmbeddedFonts.clear();
    EmbeddedAllTruetype = false;
    EmbeddedTTFFontCount = 0;
    FILTER = false;
    LYINGDOWN = false;
    ClearText(FONTNAME);
    ClearText(ENGLISHFONTNAME);
    FontSizeIndex = 0;
    CustomFontSize = 10.5f;
    TABSIZE = 0;
    ClearText(HEADER);
    OCRTiff = AutoJust = OCRDJVU = OCREMBFONT = false;
    CSConversionIndex = 0;
    OutlineAnalyse = false;
    IndentCharSize = 2.0f;
    ParaDistance = 3;
    LineValue = 0.5f;
    FontWinPrior = false;
    ClearText(FontScanPath);
    ClearText(ImageScanPath);
    QUIRVersion = 1;
    PDFSac = PDFPara = PDFTypePage = PDFTable = false;
    TXTSac = true;
    WORDSac = false;
    EPUBSac = true;
    ReadModePhone = 0;
    ReadModePad = 1;
    ReadModePC = 1;
    Unused1 = 0;
    DeleteBlankPage = 0;
    PDFOutline = PDFVertical = false;
    GetInstallRoot(InstallDir);
    ParameterTemplateName.clear();
    Unfilled.clear();
    CreatedFor.clear();
    FontFiles.clear();
    // ReadFile installs the lister, so code holding a defaults-only object must expect null here.
    ListInstalledFontFiles = nullptr;
    FontNames.clear();
    ClearText(Text);
    std::memset(Reserved, 0, sizeof Reserved);
    ClearText(ReservedText);
    FilePath.clear();
    Problem = TemplateProblem::None;
}

// Finds the file for a name and reads it. A name that already ends in tpdx or tplx skips the
// search: "Book.tplx" is looked for directly in the template folder under the application data
// folder. The extension of the resulting file, not of the name, decides which base folder is used.
void CParaTPLX::LoadByName(const std::u16string& name)
{
    std::u16string file = name;
    // No template carries an empty name (an unnamed file goes by its file
    // name): the default object of a job is looked up in no folder.
    if (!name.empty() && !HasExtension(name, u"tpdx") && !HasExtension(name, u"tplx"))
        FindTemplateFile(name, file);
    std::u16string folder;
    if (HasExtension(file, u"tpdx"))
        folder = GetUserDataFolder();
    else if (HasExtension(file, u"tplx"))
        folder = GetAppDataDir();
    // Without a folder there is no file to read: the defaults are read from
    // no path at all (never "ParamTPL/" of the working folder).
    ReadFile(name, folder.empty() ? std::u16string() : folder + kTemplateFolder + file);
    if (folder.empty()) {
        // No file carries the name: the object holds the read defaults, and
        // says that it is no template.
        FilePath.clear();
        // Must follow ReadFile, which sets FilePath and Problem itself and would overwrite both.
        Problem = TemplateProblem::NotFound;
    }
}

// Fills the object from one INI file, with a fallback for each missing key, so a missing or
// partial file still gives a complete object. FontNames is not filled here; MakeInstalledTemplate
// does that after construction.
void CParaTPLX::ReadFile(const std::u16string& name, const std::u16string& path)
{
    CreatedFor = name;
    // A path the ANSI code page cannot name is not opened: every key then
    // takes its read default.
    const std::optional<std::string> ansiPath = platform::Utf16ToAnsi(path, platform::OnInvalid::Fail);
    FilePath = path;
    Problem = ansiPath ? CheckTemplateFileAnsi(*ansiPath) : TemplateProblem::Unreadable;
    COptimizeIniFile file(ansiPath ? ansiPath->c_str() : "");
    TemplateIni ini(file);
    // The substitute list is read for this extension alone; for other files SubstituteFonts stays
    // empty.
    const bool listsWanted = HasExtension(path, u"TPLX");

    SubstituteFonts.clear();
    const char* general = "GeneralInformation";
    ParameterTemplateName = ini.Text(general, "ParameterTemplateName");
    // Keeps the count as the file states it; just the loop below is capped, so the member can be
    // larger than the list that was read.
    EmbeddedTTFFontCount = ini.Int(general, "EmbeddedTTFFontCount", 0);
    const int substituteCount = ini.Int(general, "SubstituteFontCount", 0);
    ini.Int(general, "TrueTypeMapCount", 0);
    QUIRFileType = ini.Int(general, "QUIRFileType", 0);

    const char* page = "JobOptionGeneral";
    PageSizeWidth = ini.Real(page, "PageSizeWidth", 0.0f);
    PageSizeHeight = ini.Real(page, "PageSizeHeight", 0.0f);
    PageSizeUnitIndex = ini.Int(page, "PageSizeUnitIndex", 0);
    PageSizeIndex = ini.Int(page, "PageSizeIndex", 0);
    PageMarginTop = ini.Real(page, "PageMarginTop", 0.0f);
    PageMarginBottom = ini.Real(page, "PageMarginBottom", 0.0f);
    PageMarginLeft = ini.Real(page, "PageMarginLeft", 0.0f);
    PageMarginRight = ini.Real(page, "PageMarginRight", 0.0f);

    ReadImageKind(ini, "Color", Color);
    ReadImageKind(ini, "Gray", Gray);
    ReadImageKind(ini, "Mono", Mono);
    NoReCompressLossyImage = ini.Bool("JobOptionImage", "NoReCompressLossyImage", false);
    UnchangeImage = ini.Bool("JobOptionImage", "UnchangeImage", false);
    const char* embedded = "EmbeddedTTFFontList";
    EmbeddedAllTruetype = ini.Bool(embedded, "EmbeddedAllTruetype", false);

    EmbeddedFonts.clear();
    // When all TrueType fonts are embedded, the single names are not read and the set stays empty.
    if (!EmbeddedAllTruetype) {
        // Entries are numbered from 1: a count of 2 reads Font1 and Font2, and a zero or negative
        // count reads none.
        for (int i = 1; i <= std::min(EmbeddedTTFFontCount, kMaxListedFonts); ++i) {
            std::u16string face = ini.Text(embedded, ("Font" + std::to_string(i)).c_str());
            // "Times New Roman" becomes "TimesNewRoman", the same blank-free form that the keys of
            // FontNames have.
            face.erase(std::remove(face.begin(), face.end(), u' '), face.end());
            EmbeddedFonts.insert(std::move(face));
        }
    }
    if (listsWanted) {
        const char* substitutes = "SubstituteFontList";
        for (int k = 1; k <= std::min(substituteCount, kMaxListedFonts); ++k) {
            const std::string number = std::to_string(k);
            const std::u16string face = CutBefore(ini.Text(substitutes, ("Font" + number).c_str()), u"(Absent)");
            const std::u16string sub = CutBefore(ini.Text(substitutes, ("SubFont" + number).c_str()), u"(TrueType)");
            // A missing or empty entry is skipped without ending the loop, so gaps in the
            // numbering do no harm.
            if (!face.empty())
                SubstituteFonts.emplace(face, sub);
        }
    }

    CSConversionIndex = ini.Int("AdvancedInfo", "CSConversionIndex", 0);
    DeleteBlankPage = ini.Int("AdvancedInfo", "DeleteBlankPage", 0);
    const char* book = "InputPlugIn2";
    FontWinPrior = ini.Bool(book, "FontWinPrior", false);
    StoreText(FontScanPath, ini.Text(book, "FontScanPath"));
    StoreText(ImageScanPath, ini.Text(book, "ImageScanPath"));

    FILTER = false;
    LYINGDOWN = false;
    ClearText(FONTNAME);
    FontSizeIndex = 11;
    ClearText(HEADER);
    TABSIZE = 4;
    OCRTiff = AutoJust = false;
    ReadTxt2PSSection(file, "InputPlugIn0");
    const char* image = "InputPlugIn1";
    OCRTiff = ini.Bool(image, "OCRTiff", false);
    AutoJust = ini.Bool(image, "AutoJust", false);
    OCRDJVU = ini.Bool(image, "OCRDJVU", false);
    OCREMBFONT = ini.Bool(image, "OCREMBFONT", false);

    const char* normal = "NormalInformation";
    // A file without this key gets 2, whereas Reset leaves 1 in an object that read nothing.
    QUIRVersion = ini.Int(normal, "QUIRVersion", 2);
    PDFSac = ini.Bool(normal, "PDFSac", false);
    TXTSac = ini.Bool(normal, "TXTSac", false);
    PDFTypePage = ini.Bool(normal, "PDFTypePage", false);
    WORDSac = ini.Bool(normal, "WORDSac", false);
    PDFTable = ini.Bool(normal, "PDFTable", false);
    PDFOutline = ini.Bool(normal, "PDFOutline", false);
    PDFVertical = ini.Bool(normal, "PDFVertical", false);
    PDFPara = ini.Bool(normal, "PDFPara", false);
    EPUBSac = ini.Bool(normal, "EPUBSac", true);
    ReadModePhone = ini.Int(normal, "ReadModePhone", 0);
    ReadModePad = ini.Int(normal, "ReadModePad", 1);
    ReadModePC = ini.Int(normal, "ReadModePC", 1);
    // PDFSac needs at least one of the three kinds. A file that sets just PDFSac gets PDFPara and
    // PDFTypePage, while PDFTable stays off. The test has to come after all four reads.
    if (PDFSac && !PDFTypePage && !PDFTable && !PDFPara)
        PDFPara = PDFTypePage = true;

    // The scan's return code is dropped, so a font list that cannot be had looks the same as one
    // that adds no entries.
    ListInstalledFontFiles = ListedOnce([](TemplateTextMap& files) { ScanInstalledFontFiles(files); });
}

// Reads the text settings from the given section and turns FONTSIZE and FONTLAYER into an index
// for the font size list.
void CParaTPLX::ReadTxt2PSSection(COptimizeIniFile& file, const char* section)
{
    TemplateIni ini(file);
    FILTER = ini.Bool(section, "FILTER", false);
    LYINGDOWN = ini.Bool(section, "LYINGDOWN", false);
    StoreText(FONTNAME, ini.Text(section, "FONTNAME", u"宋体"));
    StoreText(ENGLISHFONTNAME, ini.Text(section, "ENGLISHFONTNAME", u"Calibri"));
    // Kept even when the size is also found in the table, so the exact value remains available
    // beside FontSizeIndex.
    CustomFontSize = ini.Real(section, "FONTSIZE", 0.0f);
    StoreText(HEADER, ini.Text(section, "HEADER"));
    TABSIZE = ini.Int(section, "TABSIZE", 0);
    IndentCharSize = ini.Real(section, "IndentCharSize", 2.0f);
    ParaDistance = ini.Int(section, "ParaDistance", 0);
    LineValue = ini.Real(section, "LineValue", 0.0f);
    OutlineAnalyse = ini.Bool(section, "OutlineAnalyse", false);

    // FONTLAYER n picks the n-th entry of the table that equals FONTSIZE; a
    // walk that reaches the end of the table leaves a custom size.
    const float size = ini.Real(section, "FONTSIZE", 0.0f);
    int layer = ini.Int(section, "FONTLAYER", 1);
    const bool english = GetUILanguage() == 1;
    // In English the walk starts at the first point size, so the entries before it can never
    // match.
    int index = english ? kFontSizeFirstPoint : 0;
    for (; index < static_cast<int>(FontSizeTable.size()); ++index) {
        if (std::fabs(FontSizeTable[static_cast<size_t>(index)] - size) <= kFontSizeTolerance) {
            // With FONTLAYER 2 the first match lowers layer to 1 and the walk goes on; the second
            // match stops it. Values of 1 or less take the first match.
            if (layer < 2)
                break;
            --layer;
        }
    }
    // Reached when no entry matches, or when fewer entries match than FONTLAYER asks for.
    if (index >= static_cast<int>(FontSizeTable.size()))
        FontSizeIndex = kFontSizeCustom;
    else
        FontSizeIndex = english ? index - kFontSizeFirstPoint : index;
}

}  // namespace jobdeck

/*
 * Fills a template object from an INI-style template file that is given by path or by template
 * name. The constructor that takes a text sets the defaults first, then goes to LoadTemplateFile
 * for an existing path and otherwise to LoadTemplateByName, which settles folder and file name and
 * ends in LoadTemplateFile too. There a TemplateReader turns keys into typed values, each with its
 * own fallback, so a plain field whose key is missing gets the fallback and loses the
 * constructor's default. SetTemplateFontMap writes into the same substitute map as the load, so
 * where both name a font the later call wins.
 */
#include "template/RunnerTemplate.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "platform/CodePage.h"
#include "settings/FontSizeTable.h"
#include "settings/IniFile.h"
#include "settings_env/DataFolders.h"
#include "template/InstalledFonts.h"
#include "template/TemplateFolders.h"

namespace jobrunner {

namespace {

// Hostile counts in a file cannot make the reader loop for long.
constexpr int kMaxListedFonts = 10000;
// A size passes from text through double to float before it is compared, so equality is tested
// within this distance and not exactly.
constexpr float kFontSizeTolerance = 0.0001f;
constexpr int kDefaultFontSizeIndex = 11;

// Copies text into a fixed field, cut to N - 1 units so that a terminating zero always remains.
// With N = 4, "abcd" is stored as "abc"; the whole field is zeroed first, so nothing of a longer
// earlier text stays behind the new one.
template <size_t N>
void StoreText(char16_t (&field)[N], const std::u16string& text)
{
    size_t length = std::min(text.size(), N - 1);
    // If the cut falls between the two halves of a surrogate pair, the leading half is dropped
    // too, because half a pair is not a character. Text that fits whole is not examined.
    if (length > 0 && length < text.size() && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF)
        --length;
    std::fill(field, field + N, u'\0');
    std::copy_n(text.data(), length, field);
}

// Removes U+0020 only; tabs and full-width spaces stay.
std::u16string WithoutSpaces(std::u16string text)
{
    text.erase(std::remove(text.begin(), text.end(), u' '), text.end());
    return text;
}

// The text before `marker` when the marker stands after the first character.
std::u16string CutBefore(const std::u16string& text, std::u16string_view marker)
{
    // "Foo(Absent)" gives "Foo". A marker at position 0 leaves the text unchanged, so the cut
    // itself never produces an empty name, and a blank before the marker is kept.
    const size_t at = text.find(marker);
    return at != std::u16string::npos && at > 0 ? text.substr(0, at) : text;
}

// Typed reads of one template file; texts converted from the ANSI code page.
class TemplateReader
{
public:
    explicit TemplateReader(const char* ansiPath) : m_ini(ansiPath) {}

    std::u16string Text(const char* section, const char* key, std::u16string_view fallback = {})
    {
        // The fallback takes the same way through the ANSI code page as a stored value. The local
        // string lives until the conversion below is done, so a returned pointer to the fallback
        // would still be valid there.
        const std::string ansi = platform::Utf16ToAnsi(fallback).value_or(std::string());
        const char* value = m_ini.ReadString(section, key, ansi.c_str(), 0);
        return platform::AnsiToUtf16(value != nullptr ? value : "").value_or(std::u16string());
    }
    int Int(const char* section, const char* key, int fallback) { return m_ini.ReadInteger(section, key, fallback); }
    bool Bool(const char* section, const char* key, bool fallback)
    {
        return m_ini.ReadBool(section, key, fallback ? 1 : 0) != 0;
    }
    float Real(const char* section, const char* key, float fallback)
    {
        const double value = m_ini.ReadFloat(section, key, fallback);
        // An infinite or not-a-number value is replaced by the fallback, so neither reaches the
        // sizes and margins.
        return std::isfinite(value) ? static_cast<float>(value) : fallback;
    }

private:
    COptimizeIniFile m_ini;
};

// Builds its key names from the kind: "Color" reads ColorImageResolution, ColorImageType and so
// on. The spelling "Mathod" is part of the key and has to stay as it is.
void ReadImageKind(TemplateReader& ini, const std::string& kind, jobdeck::TemplateImageKind& image)
{
    const char* section = "JobOptionImage";
    image.Resolution = ini.Int(section, (kind + "ImageResolution").c_str(), 0);
    // Both type fields come from one key. If the key is missing they become 0, not the 3 that the
    // constructor gives them.
    image.Type = image.SecondType = ini.Int(section, (kind + "ImageType").c_str(), 0);
    image.CompressionMathod = ini.Int(section, (kind + "ImageCompressionMathod").c_str(), 0);
    image.Compression = ini.Bool(section, (kind + "ImageCompression").c_str(), false);
}

void ReadTextInput(TemplateReader& ini, jobdeck::CParaTPLX& tpl)
{
    const char* section = "InputPlugIn0";
    tpl.FontSizeIndex = kDefaultFontSizeIndex;
    std::fill(std::begin(tpl.HEADER), std::end(tpl.HEADER), u'\0');
    tpl.TABSIZE = 4;
    tpl.FILTER = ini.Bool(section, "FILTER", false);
    tpl.LYINGDOWN = ini.Bool(section, "LYINGDOWN", false);
    StoreText(tpl.FONTNAME, ini.Text(section, "FONTNAME", u"宋体"));
    StoreText(tpl.ENGLISHFONTNAME, ini.Text(section, "ENGLISHFONTNAME", u"Calibri"));
    tpl.CustomFontSize = ini.Real(section, "FONTSIZE", 0.0f);
    StoreText(tpl.HEADER, ini.Text(section, "HEADER"));
    tpl.TABSIZE = ini.Int(section, "TABSIZE", 0);
    tpl.IndentCharSize = ini.Real(section, "IndentCharSize", 2.0f);
    tpl.ParaDistance = ini.Int(section, "ParaDistance", 0);
    tpl.LineValue = ini.Real(section, "LineValue", 0.0f);
    tpl.OutlineAnalyse = ini.Bool(section, "OutlineAnalyse", false);
    const int layer = ini.Int(section, "FONTLAYER", 1);
    // Has to come after CustomFontSize is read, since the index is looked up from that size.
    // FONTLAYER picks among table entries of equal size, and interface language 1 selects the
    // English part of the table.
    tpl.FontSizeIndex = FontSizeIndexFor(tpl.CustomFontSize, layer, GetUILanguage() == 1);
}

}  // namespace

// The base's construction defaults, as Reset gives them: the read defaults
// of a template found nowhere would all be reset here again.
CParaTPLX::CParaTPLX(const std::u16string& appFolder)
    : jobdeck::CParaTPLX(jobdeck::CParaTPLX::DefaultsOnly{}), AppFolder(appFolder)
{
    // Every image kind starts with type 3, in both of its type fields.
    Color.Type = Gray.Type = Mono.Type = 3;
}

// Delegates to the other constructor first, so a template that is not found still leaves a fully
// defaulted object. An empty text skips the path test and goes to the name lookup, which reports
// it as not found.
CParaTPLX::CParaTPLX(const std::u16string& text, const std::u16string& appFolder) : CParaTPLX(appFolder)
{
    if (!text.empty() && PathExists(text))
        LoadTemplateFile(*this, text, appFolder);
    else
        LoadTemplateByName(*this, text, appFolder);
}

CParaTPLX::~CParaTPLX() = default;

int FontSizeIndexFor(float size, int layer, bool english)
{
    int found = kDefaultFontSizeIndex;
    int matches = 0;
    // The English interface starts further into the table, so the same size can give another index
    // than in the Chinese one.
    for (int index = english ? kFontSizeFirstPoint : 0; index < static_cast<int>(FontSizeTable.size()); ++index) {
        if (std::fabs(FontSizeTable[static_cast<size_t>(index)] - size) > kFontSizeTolerance)
            continue;
        found = index;
        // With two equal entries, layer 1 stops at the first and layer 2 at the second, while
        // layer 3 runs to the end of the table and keeps the second. A layer of 0 or less behaves
        // like 1.
        if (++matches >= layer)
            break;
    }
    return found;
}

void LoadTemplateByName(jobdeck::CParaTPLX& tpl, const std::u16string& text, const std::u16string& appFolder)
{
    std::u16string file = text;
    // A text with one of the two extensions is taken as the file name itself; anything else is
    // looked up as a template name.
    if (!HasExtension(text, u"tpdx") && !HasExtension(text, u"tplx"))
        file = FindTemplateFile(text);
    const std::u16string folder = TemplateFolderFor(file);
    // The folder is also empty for a name with a path separator: "sub/a.tplx" ends here as not
    // found, although it has a valid extension. The fields read from a file are left untouched,
    // and the requested text is kept in CreatedFor.
    if (file.empty() || folder.empty()) {
        tpl.CreatedFor = text;
        tpl.FilePath.clear();
        tpl.Problem = TemplateProblem::NotFound;
        return;
    }
    // Plain joining is enough because the folder ends with a slash.
    LoadTemplateFile(tpl, folder + file, appFolder);
}

void LoadTemplateFile(jobdeck::CParaTPLX& tpl, const std::u16string& path, const std::u16string& appFolder)
{
    // Only the runner's own class has AppFolder. For other template objects the cast gives null
    // and appFolder is not used. The cast also works when called from the constructor body, where
    // the object already has this type.
    if (auto* own = dynamic_cast<CParaTPLX*>(&tpl))
        own->AppFolder = appFolder;
    tpl.FilePath = path;
    // A path the ANSI code page cannot name is not opened.
    const std::optional<std::string> ansiPath = platform::Utf16ToAnsi(path, platform::OnInvalid::Fail);
    // A problem found here does not end the load: the reads below still run and assign their
    // fields, so callers must look at Problem before they use the values.
    tpl.Problem = ansiPath ? CheckTemplateFileAnsi(*ansiPath) : TemplateProblem::Unreadable;
    TemplateReader ini(ansiPath ? ansiPath->c_str() : "");
    tpl.EmbeddedFonts.clear();

    const char* general = "GeneralInformation";
    tpl.ParameterTemplateName = ini.Text(general, "ParameterTemplateName");
    tpl.EmbeddedTTFFontCount = ini.Int(general, "EmbeddedTTFFontCount", 0);
    const int substituteCount = ini.Int(general, "SubstituteFontCount", 0);
    tpl.QUIRFileType = ini.Int(general, "QUIRFileType", 0);

    const char* page = "JobOptionGeneral";
    tpl.PageMarginTop = ini.Real(page, "PageMarginTop", 0.0f);
    tpl.PageMarginBottom = ini.Real(page, "PageMarginBottom", 0.0f);
    tpl.PageMarginLeft = ini.Real(page, "PageMarginLeft", 0.0f);
    tpl.PageMarginRight = ini.Real(page, "PageMarginRight", 0.0f);
    tpl.PageSizeWidth = ini.Real(page, "PageSizeWidth", 0.0f);
    tpl.PageSizeHeight = ini.Real(page, "PageSizeHeight", 0.0f);
    tpl.PageSizeIndex = ini.Int(page, "PageSizeIndex", 0);
    tpl.PageSizeUnitIndex = ini.Int(page, "PageSizeUnitIndex", 0);

    ReadImageKind(ini, "Color", tpl.Color);
    ReadImageKind(ini, "Gray", tpl.Gray);
    ReadImageKind(ini, "Mono", tpl.Mono);
    tpl.NoReCompressLossyImage = ini.Bool("JobOptionImage", "NoReCompressLossyImage", false);
    tpl.UnchangeImage = ini.Bool("JobOptionImage", "UnchangeImage", false);

    const char* embedded = "EmbeddedTTFFontList";
    tpl.EmbeddedAllTruetype = ini.Bool(embedded, "EmbeddedAllTruetype", false);
    // When all TrueType fonts are embedded, the list is not read and EmbeddedFonts stays empty.
    if (!tpl.EmbeddedAllTruetype) {
        // Keys count from 1, so a count of 3 reads Font1, Font2 and Font3. A zero or negative
        // count reads none; the cap limits the loop but leaves EmbeddedTTFFontCount as it was
        // read.
        for (int i = 1; i <= std::min(tpl.EmbeddedTTFFontCount, kMaxListedFonts); ++i)
            tpl.EmbeddedFonts.insert(WithoutSpaces(ini.Text(embedded, ("Font" + std::to_string(i)).c_str())));
    }
    // Substitutes are taken from user templates only; the extension decides, not the content.
    if (HasExtension(path, u"tplx")) {
        const char* substitutes = "SubstituteFontList";
        for (int n = 1; n <= std::min(substituteCount, kMaxListedFonts); ++n) {
            const std::string number = std::to_string(n);
            const std::u16string font = CutBefore(ini.Text(substitutes, ("Font" + number).c_str()), u"(Absent)");
            const std::u16string sub = CutBefore(ini.Text(substitutes, ("SubFont" + number).c_str()), u"(TrueType)");
            // A pair without a font name is skipped, but an empty substitute is stored. Unlike in
            // SetTemplateFontMap, spaces within the names are kept.
            if (!font.empty())
                tpl.SubstituteFonts[font] = sub;
        }
    }

    tpl.CSConversionIndex = ini.Int("AdvancedInfo", "CSConversionIndex", 0);
    tpl.DeleteBlankPage = ini.Int("AdvancedInfo", "DeleteBlankPage", 0);
    const char* book = "InputPlugIn2";
    tpl.FontWinPrior = ini.Bool(book, "FontWinPrior", false);
    StoreText(tpl.FontScanPath, ini.Text(book, "FontScanPath"));
    StoreText(tpl.ImageScanPath, ini.Text(book, "ImageScanPath"));
    ReadTextInput(ini, tpl);
    const char* image = "InputPlugIn1";
    tpl.AutoJust = ini.Bool(image, "AutoJust", false);
    tpl.OCRTiff = ini.Bool(image, "OCRTiff", false);
    tpl.OCRDJVU = ini.Bool(image, "OCRDJVU", false);
    tpl.OCREMBFONT = ini.Bool(image, "OCREMBFONT", false);

    const char* normal = "NormalInformation";
    tpl.QUIRVersion = ini.Int(normal, "QUIRVersion", 2);
    tpl.PDFSac = ini.Bool(normal, "PDFSac", false);
    tpl.TXTSac = ini.Bool(normal, "TXTSac", false);
    tpl.PDFTypePage = ini.Bool(normal, "PDFTypePage", false);
    tpl.WORDSac = ini.Bool(normal, "WORDSac", false);
    tpl.PDFTable = ini.Bool(normal, "PDFTable", false);
    tpl.PDFOutline = ini.Bool(normal, "PDFOutline", false);
    tpl.PDFVertical = ini.Bool(normal, "PDFVertical", false);
    tpl.PDFPara = ini.Bool(normal, "PDFPara", false);
    // Unlike the switches around it, this one is on when the key is missing.
    tpl.EPUBSac = ini.Bool(normal, "EPUBSac", true);
    tpl.ReadModePhone = ini.Int(normal, "ReadModePhone", 0);
    tpl.ReadModePad = ini.Int(normal, "ReadModePad", 1);
    tpl.ReadModePC = ini.Int(normal, "ReadModePC", 1);
    // PDFSac needs at least one of these three ways of working. If none is set, page type and
    // paragraphs are both switched on; PDFOutline and PDFVertical do not count as a choice.
    if (tpl.PDFSac && !tpl.PDFTypePage && !tpl.PDFTable && !tpl.PDFPara)
        tpl.PDFTypePage = tpl.PDFPara = true;

    // The installed fonts are handed over as a callback, not listed by a direct call here; the
    // builder empties the table it is given before filling it.
    tpl.FontFiles.clear();
    tpl.ListInstalledFontFiles =
        jobdeck::ListedOnce([](jobdeck::TemplateTextMap& files) { BuildInstalledFontTable(files); });
}

// Adds to the substitutes already in the object: a font with an existing entry gets the new
// substitute, others keep theirs. Spaces are removed from the substitute only, so the font name
// has to be given exactly as it will be looked up.
void SetTemplateFontMap(jobdeck::CParaTPLX& tpl, const FontPairs& pairs)
{
    for (const auto& [font, substitute] : pairs) {
        if (!font.empty() && !substitute.empty())
            tpl.SubstituteFonts[font] = WithoutSpaces(substitute);
    }
}

}  // namespace jobrunner

/*
 * Holds the settings of the templates stored as .tpdx and .tplx and converts them to and from ini
 * sections. Saving gathers the members through WriteTemplate and its three section writers and
 * then writes the file; loading runs ReadTemplate, which hands the plug-in sections to their
 * readers by Name. Two members carry state between these steps. m_english must be set from the UI
 * language before the Txt2PS section is read or written, because it shifts FontSizeIndex, and
 * m_truncated gathers the truncation marks of the separate TemplateIni objects.
 */
#include "settings/ParaTPLX.h"

#include <algorithm>

#include "TemplateIo.h"
#include "settings/FontSizeTable.h"
#include "settings/IniFile.h"
#include "settings_env/DataFolders.h"
#include "settings_env/FileIO.h"
#include "settings_env/ResourceStrings.h"

using namespace settings_detail;

namespace {

constexpr char kNormal[] = "NormalInformation";
// Each number must be below kPlugInCountX, since ReadTemplate goes from InputPlugIn0 up to the
// stored count minus one. They differ from the numbers in ParaTPL.cpp, where Tiff2PS has 0 and
// Txt2PS has 2; the Name key tells the plug-ins apart.
constexpr char kTxtSectionX[] = "InputPlugIn0";
constexpr char kTiffSectionX[] = "InputPlugIn1";
constexpr char kBookSection[] = "InputPlugIn2";
constexpr int kPlugInCountX = 3;
constexpr char16_t kDefaultFontName[] = u"宋体";
constexpr char16_t kDefaultEnglishFontName[] = u"Calibri";

// Gives the four key names for one class of image, so that a single reader and a single writer
// serve colour, gray and mono. The fields are filled by position and have the same type, so a
// swapped pair in the constants below would compile and use the wrong key.
struct ImageKind
{
    const char* resolution;
    const char* compression;
    const char* method;
    const char* type;
};
constexpr ImageKind kColor = {"ColorImageResolution", "ColorImageCompression", "ColorImageCompressionMathod", "ColorImageType"};
constexpr ImageKind kGray = {"GrayImageResolution", "GrayImageCompression", "GrayImageCompressionMathod", "GrayImageType"};
constexpr ImageKind kMono = {"MonoImageResolution", "MonoImageCompression", "MonoImageCompressionMathod", "MonoImageType"};

// Takes its values in the order compression, type, method, resolution, which is not the order of
// the ImageKind fields; as int32_t arguments they can be swapped without a compile error. The
// second type that ReadImageKind fills is not stored.
void WriteImageKind(TemplateIni& ini, const ImageKind& k, int32_t compression, int32_t type, int32_t method, int32_t resolution)
{
    ini.WriteFlag(kJobImage, k.compression, compression);
    ini.WriteInt(kJobImage, k.type, type);
    ini.WriteInt(kJobImage, k.method, method);
    ini.WriteInt(kJobImage, k.resolution, resolution);
}

void ReadImageKind(TemplateIni& ini, const ImageKind& k, int32_t& compression, int32_t& type, int32_t& secondType,
                   int32_t& method, int32_t& resolution)
{
    compression = ini.ReadFlag(kJobImage, k.compression);
    // One stored key feeds both members, so after a load the second type equals the first, even if
    // they differed when the template was saved.
    type = secondType = ini.ReadInt(kJobImage, k.type, 0);
    method = ini.ReadInt(kJobImage, k.method, 0);
    resolution = ini.ReadInt(kJobImage, k.resolution, 0);
}

}  // namespace

CParaTPLX::CParaTPLX()
{
    GetInstallRoot(m_installDir);
}

CParaTPLX::~CParaTPLX() = default;

// Whole names are compared, case included, and no file is looked up, unlike the test for the extra
// names in CParaTPL.
bool CParaTPLX::IsBuiltInTemplate(std::u16string_view name)
{
    for (int id : {kResQuirFull, kResQuirA, kResQuirM, kResQuirOcr})
        if (name == LoadResourceString(id))
            return true;
    return false;
}

std::u16string CParaTPLX::GetFileName()
{
    // Slashes are taken out so that a name can't split into folders: "A/B", if not built in, gives
    // "AB.tplx". remove moves the kept characters forward and erase cuts off the rest. The
    // built-in test still uses m_name with its slashes.
    std::u16string base = m_name;
    base.erase(std::remove(base.begin(), base.end(), u'/'), base.end());
    m_fileName = base + (IsBuiltInTemplate(m_name) ? u".tpdx" : u".tplx");
    return m_fileName;
}

// ---- saving ----

int CParaTPLX::SaveToFile(void* owner)
{
    // Repeats the slash rule of GetFileName but appends .tplx in every case, so a built-in name is
    // saved under the user extension. m_name itself keeps its slashes and is stored that way in
    // ParameterTemplateName.
    std::u16string base = m_name;
    base.erase(std::remove(base.begin(), base.end(), u'/'), base.end());
    std::string ansiPath;
    std::optional<std::string> systemPath;
    if (UserTemplatePath(base + u".tplx", ansiPath) == kTemplateOk)
        systemPath = AnsiToSystemPath(ansiPath);
    if (!systemPath || !CanWriteFile(*systemPath)) {
        ShowTemplateWriteWarning(owner);
        return kTemplateFailed;
    }
    COptimizeIniFile file(ansiPath.c_str(), 1, 0, 0);
    // Both members are set before WriteTemplate: the section writers only add to m_truncated, and
    // WriteTxt2PSSection picks its table entry by m_english.
    m_truncated = false;
    m_english = GetUILanguage() == 1;
    WriteTemplate(file);
    if (file.UpdateFile() != kIniOk) {
        ShowTemplateWriteWarning(owner);
        return kTemplateFailed;
    }
    return m_truncated ? kTemplateTruncated : kTemplateOk;
}

// Writes to the given path without testing it through CanWriteFile or warning the user; the
// returned code is the only sign of failure. The language is looked up here too, so the call does
// not depend on an earlier load or save.
int CParaTPLX::SaveToPath(const char* ansiPath)
{
    if (!ansiPath || !*ansiPath)
        return kTemplateFailed;
    COptimizeIniFile file(ansiPath, 0, 0, 0);
    if (!file.HasValidPath())
        return kTemplateFailed;
    m_truncated = false;
    m_english = GetUILanguage() == 1;
    WriteTemplate(file);
    if (file.SaveToFile(ansiPath) != kIniOk)
        return kTemplateFailed;
    return m_truncated ? kTemplateTruncated : kTemplateOk;
}

// Leaves writing the file to the caller. The section writers get the same file object, so their
// keys join the ones written here.
void CParaTPLX::WriteTemplate(COptimizeIniFile& file)
{
    TemplateIni ini(file);
    ini.WriteInt(kGeneral, "QUIRFileType", m_general.QUIRFileType);
    ini.WriteInt(kGeneral, "EmbeddedTTFFontCount", EmbeddedCountToWrite(m_font));
    ini.WriteInt(kGeneral, "OutputMode", m_info.OutputMode);
    ini.WriteText(kGeneral, "ParameterTemplateName", m_name);
    // Raises an old version in the member and so in the file. ReadTemplate reads the DjVu
    // parameters written below just when the version is above 3.0; an old text left here would
    // make it derive them from the method instead.
    if (VersionNumber(FieldText(m_info.ParameterVersion)) <= 3.0)
        CopyText(m_info.ParameterVersion, u"V3.1");
    ini.WriteText(kGeneral, "ParameterVersion", FieldText(m_info.ParameterVersion));
    ini.WriteFlag(kGeneral, "PreProcessIsSet", m_info.PreProcessIsSet);
    ini.WriteInt(kGeneral, "SubstituteFontCount", static_cast<int>(m_font.SubstituteFonts.size()));
    ini.WriteInt(kGeneral, "TrueTypeMapCount", static_cast<int>(m_font.TrueTypeMap.size()));
    ini.WriteInt(kGeneral, "UsedInputPlugInCount", static_cast<int>(m_info.PlugInIds.size()));

    ini.WriteFlag(kJobGeneral, "AdjustFuHaoXY", m_info.AdjustFuHaoXY);
    ini.WriteInt(kJobGeneral, "DeviceResolution", m_general.DeviceResolution);
    ini.WriteReal(kJobGeneral, "PageMarginBottom", m_general.PageMarginBottom);
    ini.WriteReal(kJobGeneral, "PageMarginLeft", m_general.PageMarginLeft);
    ini.WriteReal(kJobGeneral, "PageMarginRight", m_general.PageMarginRight);
    ini.WriteReal(kJobGeneral, "PageMarginTop", m_general.PageMarginTop);
    ini.WriteReal(kJobGeneral, "PageSizeHeight", m_general.PageSizeHeight);
    ini.WriteInt(kJobGeneral, "PageSizeIndex", m_general.PageSizeIndex);
    ini.WriteReal(kJobGeneral, "PageSizeWidth", m_general.PageSizeWidth);
    ini.WriteInt(kJobGeneral, "PageSizeUnitIndex", m_general.PageSizeUnitIndex);
    ini.WriteInt(kJobGeneral, "PatternGray", m_info.PatternGray);
    ini.WriteInt(kJobGeneral, "PatternType", m_info.PatternType);
    ini.WriteInt(kJobGeneral, "R", m_info.R);
    ini.WriteInt(kJobGeneral, "G", m_info.G);
    ini.WriteInt(kJobGeneral, "B", m_info.B);
    ini.WriteInt(kJobGeneral, "Compatibility", m_info.Compatibility);
    ini.WriteFlag(kJobGeneral, "SupportSearch", m_info.SupportSearch);
    ini.WriteFlag(kJobGeneral, "FileFormat", m_info.FileFormat);
    ini.WriteFlag(kJobGeneral, "TextCompression", m_general.TextCompression);
    ini.WriteInt(kJobGeneral, "TextCompressionMethod", m_general.TextCompressionMethod);

    const QuirImageOptions& im = m_image;
    WriteImageKind(ini, kColor, im.ColorImageCompression, im.ColorImageType, im.ColorImageCompressionMathod, im.ColorImageResolution);
    WriteImageKind(ini, kGray, im.GrayImageCompression, im.GrayImageType, im.GrayImageCompressionMathod, im.GrayImageResolution);
    WriteImageKind(ini, kMono, im.MonoImageCompression, im.MonoImageType, im.MonoImageCompressionMathod, im.MonoImageResolution);
    ini.WriteFlag(kJobImage, "IndexImage", im.IndexImage);
    ini.WriteText(kJobImage, "CoverScanPath", FieldText(im.CoverScanPath));
    // Not the same field as the ImageScanPath of the Book2PS section: this one belongs to m_image,
    // the other to m_plugIn, and each is stored under its own section.
    ini.WriteText(kJobImage, "ImageScanPath", FieldText(im.ImageScanPath));
    // The seven DjVu parameters are written whatever the methods are, while ReadTemplate reads
    // them back just for method 8, or 5 for mono.
    ini.WriteInt(kJobImage, "DjVuColorPara0", im.DjVuColorPara0);
    ini.WriteInt(kJobImage, "DjVuColorPara1", im.DjVuColorPara1);
    ini.WriteInt(kJobImage, "DjVuColorPara2", im.DjVuColorPara2);
    ini.WriteInt(kJobImage, "DjVuGrayPara0", im.DjVuGrayPara0);
    ini.WriteInt(kJobImage, "DjVuGrayPara1", im.DjVuGrayPara1);
    ini.WriteInt(kJobImage, "DjVuGrayPara2", im.DjVuGrayPara2);
    ini.WriteInt(kJobImage, "DjVuMonoPara", im.DjVuMonoPara);
    ini.WriteFlag(kJobImage, "NoReCompressLossyImage", im.NoReCompressLossyImage);
    ini.WriteFlag(kJobImage, "UnchangeImage", im.UnchangeImage);

    WriteFontLists(ini, m_font);

    // Replaces the count taken from m_info.PlugInIds with that of the three sections written next;
    // a lower number would leave the last of them unread.
    ini.WriteInt(kGeneral, "UsedInputPlugInCount", kPlugInCountX);
    WriteTxt2PSSection(file);
    WriteTiff2PSSection(file);
    WriteBook2PSSection(file);

    ini.WriteInt(kAdvanced, "CSConversionIndex", m_normal.CSConversionIndex);
    ini.WriteInt(kAdvanced, "DeleteBlankPage", m_normal.DeleteBlankPage);
    ini.WriteInt(kNormal, "QUIRVersion", m_normal.QUIRVersion);
    ini.WriteFlag(kNormal, "PDFSac", m_normal.PDFSac);
    ini.WriteFlag(kNormal, "PDFPara", m_normal.PDFPara);
    ini.WriteFlag(kNormal, "PDFTable", m_normal.PDFTable);
    ini.WriteFlag(kNormal, "PDFOutline", m_normal.PDFOutline);
    ini.WriteFlag(kNormal, "PDFVertical", m_normal.PDFVertical);
    ini.WriteFlag(kNormal, "PDFTypePage", m_normal.PDFTypePage);
    // TXTSac and EPUBSac are fixed at 1 in the file, and ReadTemplate sets the members to 1
    // without reading these keys, so editing them in a file has no effect on a load.
    ini.WriteFlag(kNormal, "TXTSac", 1);
    ini.WriteFlag(kNormal, "WORDSac", m_normal.WORDSac);
    ini.WriteFlag(kNormal, "EPUBSac", 1);
    ini.WriteInt(kNormal, "ReadModePhone", m_normal.ReadModePhone);
    ini.WriteInt(kNormal, "ReadModePad", m_normal.ReadModePad);
    ini.WriteInt(kNormal, "ReadModePC", m_normal.ReadModePC);
    m_truncated = m_truncated || ini.Truncated();
}

void CParaTPLX::WriteTxt2PSSection(COptimizeIniFile& file)
{
    TemplateIni ini(file);
    const QuirAdvancedOptions& p = m_plugIn;
    ini.WriteText(kTxtSectionX, "Name", u"Txt2PS");
    ini.WriteFlag(kTxtSectionX, "FILTER", p.FILTER);
    ini.WriteText(kTxtSectionX, "FONTNAME", FieldText(p.FONTNAME));
    ini.WriteText(kTxtSectionX, "ENGLISHFONTNAME", FieldText(p.ENGLISHFONTNAME));
    // FontSizeIndex counts from kFontSizeFirstPoint when m_english is set and from the start of
    // the table otherwise, so index 3 means entry kFontSizeFirstPoint + 3 in the first case and
    // entry 3 in the second.
    int index = p.FontSizeIndex;
    int entry = m_english ? index + kFontSizeFirstPoint : index;
    // An index outside the table is written as the custom size.
    if (index < 0 || entry >= static_cast<int>(FontSizeTable.size())) {
        // The sign is tested on index, not on entry: with the shift, -1 would become
        // kFontSizeFirstPoint - 1 and could pass for a table entry.
        ini.WriteReal(kTxtSectionX, "FONTSIZE", p.FontSizeValue);
    } else {
        ini.WriteReal(kTxtSectionX, "FONTSIZE", FontSizeTable[static_cast<std::size_t>(entry)]);
        ini.WriteInt(kTxtSectionX, "FONTLAYER", entry < kFontSizeFirstPoint ? 1 : 2);
    }
    ini.WriteText(kTxtSectionX, "HEADER", FieldText(p.HEADER));
    ini.WriteInt(kTxtSectionX, "TABSIZE", p.TABSIZE);
    ini.WriteReal(kTxtSectionX, "IndentCharSize", p.IndentCharSize);
    ini.WriteInt(kTxtSectionX, "ParaDistance", p.ParaDistance);
    ini.WriteReal(kTxtSectionX, "LineValue", p.LineValue);
    ini.WriteFlag(kTxtSectionX, "OutlineAnalyse", p.OutlineAnalyse);
    m_truncated = m_truncated || ini.Truncated();
}

void CParaTPLX::WriteTiff2PSSection(COptimizeIniFile& file)
{
    TemplateIni ini(file);
    ini.WriteFlag(kTiffSectionX, "AutoJust", m_plugIn.AutoJust);
    ini.WriteText(kTiffSectionX, "Name", u"Tiff2PS");
    ini.WriteFlag(kTiffSectionX, "NewTiff", 1);
    ini.WriteFlag(kTiffSectionX, "OCRTiff", m_plugIn.OCRTiff);
    ini.WriteFlag(kTiffSectionX, "OCRDJVU", m_plugIn.OCRDJVU);
    ini.WriteFlag(kTiffSectionX, "OCREMBFONT", m_plugIn.OCREMBFONT);
}

void CParaTPLX::WriteBook2PSSection(COptimizeIniFile& file)
{
    TemplateIni ini(file);
    ini.WriteText(kBookSection, "Name", u"Book2PS");
    ini.WriteText(kBookSection, "ImageScanPath", FieldText(m_plugIn.ImageScanPath));
    ini.WriteText(kBookSection, "FontScanPath", FieldText(m_plugIn.FontScanPath));
    ini.WriteFlag(kBookSection, "FontWinPrior", m_plugIn.FontWinPrior);
    m_truncated = m_truncated || ini.Truncated();
}

// ---- reading ----

int CParaTPLX::LoadFromFile(std::u16string_view fileName)
{
    std::string ansiPath;
    int rc = ResolveTemplateFile(fileName, u"tpdx", u"tplx", ansiPath);
    if (rc != kTemplateOk)
        ansiPath.clear();  // read defaults all the same
    int read = ReadTemplate(ansiPath, HasExtension(fileName, u"TPLX"));
    return rc == kTemplateOk ? read : rc;
}

int CParaTPLX::LoadFromPath(std::u16string_view path)
{
    // Converts the caller's path instead of resolving a template name; from there on the steps
    // match LoadFromFile, including the defaults after a failed conversion.
    std::string ansiPath;
    int rc = ToAnsiPath(path, ansiPath);
    if (rc != kTemplateOk)
        ansiPath.clear();
    int read = ReadTemplate(ansiPath, HasExtension(path, u"TPLX"));
    return rc == kTemplateOk ? read : rc;
}

// listsWanted is true for a TPLX extension and goes straight to ReadFontLists. An empty path skips
// loading, but the code runs on to the end so that the members receive defaults before
// kTemplateFailed is returned.
int CParaTPLX::ReadTemplate(const std::string& ansiPath, bool listsWanted)
{
    COptimizeIniFile file(ansiPath.empty() ? nullptr : ansiPath.c_str(), 0, 0, 0);
    int loaded = ansiPath.empty() ? 0 : file.LoadFromFile(ansiPath.c_str());
    TemplateIni ini(file);
    // Needed before the plug-in loop, where ReadTxt2PSSection turns a table entry into an index
    // that fits this language.
    m_english = GetUILanguage() == 1;
    m_truncated = false;

    m_font.SubstituteFonts.clear();
    m_general.QUIRFileType = ini.ReadInt(kGeneral, "QUIRFileType", 0);
    m_font.EmbeddedTTFFontCount = ini.ReadInt(kGeneral, "EmbeddedTTFFontCount", 0);
    m_info.OutputMode = ini.ReadInt(kGeneral, "OutputMode", 0);
    m_name = ini.ReadText(kGeneral, "ParameterTemplateName", u"");
    ini.ReadField(m_info.ParameterVersion, kGeneral, "ParameterVersion");
    m_info.PreProcessIsSet = ini.ReadFlag(kGeneral, "PreProcessIsSet");
    int substituteCount = ini.ReadCount(kGeneral, "SubstituteFontCount");
    int trueTypeCount = ini.ReadCount(kGeneral, "TrueTypeMapCount");
    int plugInCount = ini.ReadCount(kGeneral, "UsedInputPlugInCount");

    m_info.AdjustFuHaoXY = ini.ReadFlag(kJobGeneral, "AdjustFuHaoXY");
    m_general.DeviceResolution = ini.ReadInt(kJobGeneral, "DeviceResolution", 0);
    m_general.PageMarginBottom = ini.ReadReal(kJobGeneral, "PageMarginBottom", 0.0);
    m_general.PageMarginLeft = ini.ReadReal(kJobGeneral, "PageMarginLeft", 0.0);
    m_general.PageMarginRight = ini.ReadReal(kJobGeneral, "PageMarginRight", 0.0);
    m_general.PageMarginTop = ini.ReadReal(kJobGeneral, "PageMarginTop", 0.0);
    m_general.PageSizeHeight = ini.ReadReal(kJobGeneral, "PageSizeHeight", 0.0);
    m_general.PageSizeIndex = ini.ReadInt(kJobGeneral, "PageSizeIndex", 0);
    m_general.PageSizeWidth = ini.ReadReal(kJobGeneral, "PageSizeWidth", 0.0);
    m_general.PageSizeUnitIndex = ini.ReadInt(kJobGeneral, "PageSizeUnitIndex", 0);
    m_info.PatternGray = ini.ReadInt(kJobGeneral, "PatternGray", 0);
    m_info.PatternType = ini.ReadInt(kJobGeneral, "PatternType", 0);
    m_info.R = static_cast<uint8_t>(ini.ReadInt(kJobGeneral, "R", 0) & 0xFF);
    m_info.G = static_cast<uint8_t>(ini.ReadInt(kJobGeneral, "G", 0) & 0xFF);
    m_info.B = static_cast<uint8_t>(ini.ReadInt(kJobGeneral, "B", 0) & 0xFF);
    m_info.Compatibility = ini.ReadInt(kJobGeneral, "Compatibility", 0);
    m_info.SupportSearch = ini.ReadFlag(kJobGeneral, "SupportSearch");
    m_info.FileFormat = ini.ReadFlag(kJobGeneral, "FileFormat");
    m_general.TextCompression = ini.ReadFlag(kJobGeneral, "TextCompression");
    m_general.TextCompressionMethod = ini.ReadInt(kJobGeneral, "TextCompressionMethod", 0);

    QuirImageOptions& im = m_image;
    ReadImageKind(ini, kColor, im.ColorImageCompression, im.ColorImageType, im.ColorImageSecondType,
                  im.ColorImageCompressionMathod, im.ColorImageResolution);
    ReadImageKind(ini, kGray, im.GrayImageCompression, im.GrayImageType, im.GrayImageSecondType,
                  im.GrayImageCompressionMathod, im.GrayImageResolution);
    ReadImageKind(ini, kMono, im.MonoImageCompression, im.MonoImageType, im.MonoImageSecondType,
                  im.MonoImageCompressionMathod, im.MonoImageResolution);
    im.IndexImage = ini.ReadFlag(kJobImage, "IndexImage");
    ini.ReadField(im.CoverScanPath, kJobImage, "CoverScanPath");
    ini.ReadField(im.ImageScanPath, kJobImage, "ImageScanPath");
    im.NoReCompressLossyImage = ini.ReadFlag(kJobImage, "NoReCompressLossyImage");
    im.UnchangeImage = ini.ReadFlag(kJobImage, "UnchangeImage");
    m_font.EmbeddedAllTruetype = ini.ReadFlag("EmbeddedTTFFontList", "EmbeddedAllTruetype");
    m_normal.CSConversionIndex = ini.ReadInt(kAdvanced, "CSConversionIndex", 0);
    m_normal.DeleteBlankPage = ini.ReadInt(kAdvanced, "DeleteBlankPage", 0);

    // Relies on the version and the methods read above. In a newer file with another method the
    // parameters keep their former values; for version 3.0 or older the helpers work from the
    // method number and the stored parameter keys are not read.
    if (VersionNumber(FieldText(m_info.ParameterVersion)) > 3.0) {
        if (im.ColorImageCompressionMathod == 8) {
            im.DjVuColorPara0 = ini.ReadInt(kJobImage, "DjVuColorPara0", 0);
            im.DjVuColorPara1 = ini.ReadInt(kJobImage, "DjVuColorPara1", 0);
            im.DjVuColorPara2 = ini.ReadInt(kJobImage, "DjVuColorPara2", 0);
        }
        if (im.GrayImageCompressionMathod == 8) {
            im.DjVuGrayPara0 = ini.ReadInt(kJobImage, "DjVuGrayPara0", 0);
            im.DjVuGrayPara1 = ini.ReadInt(kJobImage, "DjVuGrayPara1", 0);
            im.DjVuGrayPara2 = ini.ReadInt(kJobImage, "DjVuGrayPara2", 0);
        }
        if (im.MonoImageCompressionMathod == 5)
            im.DjVuMonoPara = ini.ReadInt(kJobImage, "DjVuMonoPara", 0);
    } else {
        OldColorDjVuParameters(im.ColorImageCompressionMathod, im.DjVuColorPara0, im.DjVuColorPara1, im.DjVuColorPara2);
        OldColorDjVuParameters(im.GrayImageCompressionMathod, im.DjVuGrayPara0, im.DjVuGrayPara1, im.DjVuGrayPara2);
        OldMonoDjVuParameter(im.MonoImageCompressionMathod, im.DjVuMonoPara);
    }

    ReadFontLists(ini, m_font, substituteCount, trueTypeCount, listsWanted);

    m_seenTxt = m_seenTiff = m_seenBook = false;
    // A count larger than the number of sections just adds passes that match no Name. When a Name
    // is repeated, the later section overwrites the members set by the earlier one.
    for (int i = 0; i < plugInCount; ++i) {
        std::string section = "InputPlugIn" + std::to_string(i);
        std::u16string name = ini.ReadText(section.c_str(), "Name", u"");
        if (name == u"Txt2PS")
            m_seenTxt = ReadTxt2PSSection(file, section.c_str());
        else if (name == u"Tiff2PS")
            m_seenTiff = ReadTiff2PSSection(file, section.c_str());
        else if (name == u"Book2PS")
            m_seenBook = ReadBook2PSSection(file, section.c_str());
    }
    // Replaces values that an earlier load may have left, since the section reader has not run in
    // this case. TABSIZE gets kDefaultTabSize just for a missing section; with the section present
    // and the key absent it is 0.
    if (!m_seenTxt) {
        m_plugIn.FILTER = 0;
        CopyText(m_plugIn.FONTNAME, u"");
        m_plugIn.FontSizeIndex = kDefaultFontSizeIndex;
        CopyText(m_plugIn.HEADER, u"");
        m_plugIn.TABSIZE = kDefaultTabSize;
    }
    if (!m_seenTiff)
        m_plugIn.AutoJust = m_plugIn.OCRTiff = 0;
    m_seenTxt = m_seenTiff = m_seenBook = false;

    m_normal.QUIRVersion = ini.ReadInt(kNormal, "QUIRVersion", 0);
    m_normal.PDFSac = ini.ReadFlag(kNormal, "PDFSac");
    m_normal.PDFPara = ini.ReadFlag(kNormal, "PDFPara");
    m_normal.PDFTable = ini.ReadFlag(kNormal, "PDFTable");
    m_normal.PDFOutline = ini.ReadFlag(kNormal, "PDFOutline");
    m_normal.PDFVertical = ini.ReadFlag(kNormal, "PDFVertical");
    m_normal.PDFTypePage = ini.ReadFlag(kNormal, "PDFTypePage");
    m_normal.WORDSac = ini.ReadFlag(kNormal, "WORDSac");
    m_normal.ReadModePhone = ini.ReadInt(kNormal, "ReadModePhone", 0);
    // The fallback for a missing key is 1 here and for ReadModePC, but 0 for ReadModePhone.
    m_normal.ReadModePad = ini.ReadInt(kNormal, "ReadModePad", 1);
    m_normal.ReadModePC = ini.ReadInt(kNormal, "ReadModePC", 1);
    m_normal.TXTSac = 1;
    m_normal.EPUBSac = 1;

    if (!loaded)
        return kTemplateFailed;
    return ini.Truncated() || m_truncated ? kTemplateTruncated : kTemplateOk;
}

bool CParaTPLX::ReadTxt2PSSection(COptimizeIniFile& file, const char* section)
{
    TemplateIni ini(file);
    QuirAdvancedOptions& p = m_plugIn;
    p.FILTER = ini.ReadFlag(section, "FILTER");
    ini.ReadField(p.FONTNAME, section, "FONTNAME", kDefaultFontName);
    ini.ReadField(p.ENGLISHFONTNAME, section, "ENGLISHFONTNAME", kDefaultEnglishFontName);
    double size = ini.ReadReal(section, "FONTSIZE", 0.0);
    int layer = ini.ReadInt(section, "FONTLAYER", 1);
    // With m_english set, the lookup starts at kFontSizeFirstPoint whatever the stored layer is;
    // otherwise just layer 2 does so, and other numbers start at 0.
    int index = FindFontSizeIndex(size, m_english || layer == 2 ? kFontSizeFirstPoint : 0);
    if (index >= 0) {
        // Undoes the shift applied in WriteTxt2PSSection: entry kFontSizeFirstPoint + 3 becomes
        // index 3 again.
        p.FontSizeIndex = m_english ? index - kFontSizeFirstPoint : index;
    } else {
        // The lookup found nothing, so the size itself is kept and the index marked as custom.
        // FONTSIZE is read as 0.0 when its key is missing, and that value takes the same route
        // through the lookup.
        p.FontSizeValue = static_cast<float>(size);
        p.FontSizeIndex = kFontSizeCustom;
    }
    ini.ReadField(p.HEADER, section, "HEADER");
    p.TABSIZE = ini.ReadInt(section, "TABSIZE", 0);
    // Files without this key get an indent of 2.0, while the two values after it fall back to 0.
    p.IndentCharSize = ini.ReadReal(section, "IndentCharSize", 2.0);
    p.ParaDistance = ini.ReadInt(section, "ParaDistance", 0);
    p.LineValue = ini.ReadReal(section, "LineValue", 0.0);
    p.OutlineAnalyse = ini.ReadFlag(section, "OutlineAnalyse");
    m_truncated = m_truncated || ini.Truncated();
    return true;
}

// Returns true for a section that was found even when its keys are missing, which keeps
// ReadTemplate from putting in its own defaults.
bool CParaTPLX::ReadTiff2PSSection(COptimizeIniFile& file, const char* section)
{
    TemplateIni ini(file);
    m_plugIn.AutoJust = ini.ReadFlag(section, "AutoJust");
    m_plugIn.OCRTiff = ini.ReadFlag(section, "OCRTiff");
    m_plugIn.OCRDJVU = ini.ReadFlag(section, "OCRDJVU");
    m_plugIn.OCREMBFONT = ini.ReadFlag(section, "OCREMBFONT");
    return true;
}

bool CParaTPLX::ReadBook2PSSection(COptimizeIniFile& file, const char* section)
{
    TemplateIni ini(file);
    ini.ReadField(m_plugIn.ImageScanPath, section, "ImageScanPath");
    ini.ReadField(m_plugIn.FontScanPath, section, "FontScanPath");
    m_plugIn.FontWinPrior = ini.ReadFlag(section, "FontWinPrior");
    // Carries a cut in either path over to ReadTemplate, whose own ini is a separate object and
    // would not show it.
    m_truncated = m_truncated || ini.Truncated();
    return true;
}

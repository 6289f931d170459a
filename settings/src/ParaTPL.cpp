/*
 * Moves a set of page, image, font and plug-in settings between the object and an ini-style
 * template file. Both save calls run WriteTemplate, which fills a COptimizeIniFile with the help
 * of the section writers, and then have that object write the file. Both load calls run
 * ReadTemplate, which sets the members from the file or from defaults and picks a reader for each
 * plug-in section by its Name. The steps share m_truncated: it is cleared before each pass, the
 * helpers add to it, and it decides between kTemplateOk and kTemplateTruncated.
 */
#include "settings/ParaTPL.h"

#include "TemplateIo.h"
#include "settings/FontSizeTable.h"
#include "settings/IniFile.h"
#include "settings/ParaTPLX.h"
#include "settings_env/DataFolders.h"
#include "settings_env/FileIO.h"
#include "settings_env/ResourceStrings.h"

using namespace settings_detail;

namespace {

constexpr char kTiffSection[] = "InputPlugIn0";
constexpr char kDjVuSection[] = "InputPlugIn1";
constexpr char kTxtSection[] = "InputPlugIn2";
constexpr char kPS2Section[] = "InputPlugIn3";
constexpr char kS2Section[] = "InputPlugIn4";
constexpr char kS72Section[] = "InputPlugIn5";
// Must equal the number of InputPlugIn sections that WriteTemplate writes, 0 to 5. ReadTemplate
// stops at the stored count, so with 5 it would not reach the S72 section.
constexpr int kPlugInCount = 6;
constexpr float kPictureValueOn = 98.0f;
constexpr float kPictureValueOff = 92.5f;
constexpr int kDefaultPicResolution = 742;

}  // namespace

CParaTPL::CParaTPL()
{
    GetInstallRoot(m_installDir);
}

CParaTPL::~CParaTPL() = default;

// The first five names match without regard to case. The three extra ones must match exactly and
// count as built in just while no .tpd file of that name exists in ParamTPL under the user data
// folder.
bool CParaTPL::IsBuiltInTemplate(std::u16string_view name)
{
    for (int id : {kResTplStandard, kResTplMinimize, kResTplBest, kResTplOcr, kResTplPod})
        if (SameNameNoCase(name, LoadResourceString(id)))
            return true;
    for (int id : {kResTplExtra2, kResTplExtra1, kResTplExtra3}) {
        if (name != LoadResourceString(id))
            continue;
        // Looked up in the installed template folder, never relative to the
        // process's working folder (which a host may change).
        return !PathExists(GetUserDataFolder() + u"ParamTPL/" + std::u16string(name) + u".tpd");
    }
    return false;
}

int IsBuiltInTPLName(std::u16string_view name) { return CParaTPL::IsBuiltInTemplate(name) ? 1 : 0; }
int IsBuiltInQUIRName(std::u16string_view name) { return CParaTPLX::IsBuiltInTemplate(name) ? 1 : 0; }

// Works out the extension anew on each call, so the result follows a changed m_name: a built-in
// name gets .tpd, another gets .tpl. The same text stays in m_fileName.
std::u16string CParaTPL::GetFileName()
{
    m_fileName = m_name + (IsBuiltInTemplate(m_name) ? u".tpd" : u".tpl");
    return m_fileName;
}

// ---- saving ----

int CParaTPL::SaveToFile(void* owner)
{
    // The target takes .tpl even for a built-in name, unlike GetFileName. The ini object is given
    // the ANSI path while the write test needs the system form, and a failure to get either one
    // ends in the same warning as a file that can't be written.
    std::string ansiPath;
    std::optional<std::string> systemPath;
    if (UserTemplatePath(m_name + u".tpl", ansiPath) == kTemplateOk)
        systemPath = AnsiToSystemPath(ansiPath);
    if (!systemPath || !CanWriteFile(*systemPath)) {
        ShowTemplateWriteWarning(owner);
        return kTemplateFailed;
    }
    COptimizeIniFile file(ansiPath.c_str(), 1, 0, 0);
    m_truncated = false;
    WriteTemplate(file);
    if (file.UpdateFile() != kIniOk) {
        ShowTemplateWriteWarning(owner);
        return kTemplateFailed;
    }
    // A truncated result still means that the file was written; it tells the caller that some text
    // was cut.
    return m_truncated ? kTemplateTruncated : kTemplateOk;
}

// Saves to a path the caller chooses, without ShowTemplateWriteWarning, so the return code is the
// only sign of failure. A null or empty path is turned away before the ini object is built, and
// one that the object finds invalid before any settings are gathered.
int CParaTPL::SaveToPath(const char* ansiPath)
{
    if (!ansiPath || !*ansiPath)
        return kTemplateFailed;
    COptimizeIniFile file(ansiPath, 0, 0, 0);
    if (!file.HasValidPath())
        return kTemplateFailed;
    m_truncated = false;
    WriteTemplate(file);
    if (file.SaveToFile(ansiPath) != kIniOk)
        return kTemplateFailed;
    return m_truncated ? kTemplateTruncated : kTemplateOk;
}

// Fills the ini object only; the caller must still call UpdateFile or SaveToFile on it. The key
// names, odd spellings such as CompressionMathod included, are the file format and have to match
// those in ReadTemplate, or the value comes back as its default.
void CParaTPL::WriteTemplate(COptimizeIniFile& file)
{
    TemplateIni ini(file);
    ini.WriteInt(kGeneral, "EmbeddedTTFFontCount", EmbeddedCountToWrite(m_font));
    ini.WriteInt(kGeneral, "OutputMode", m_info.OutputMode);
    ini.WriteText(kGeneral, "ParameterTemplateName", m_name);
    // Changes the member as well as the file. ReadTemplate takes stored DjVu parameters just from
    // versions above 3.0 and otherwise derives them from the method, so a file written with an old
    // version text would have its DjVu values ignored on the next load.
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

    const TplImageOptions& im = m_image;
    ini.WriteFlag(kJobImage, "ColorImageCompression", im.ColorImageCompression);
    ini.WriteInt(kJobImage, "ColorImageCompressionMathod", im.ColorImageCompressionMathod);
    ini.WriteInt(kJobImage, "ColorImageResolution", im.ColorImageResolution);
    ini.WriteFlag(kJobImage, "GrayImageCompression", im.GrayImageCompression);
    ini.WriteInt(kJobImage, "GrayImageCompressionMathod", im.GrayImageCompressionMathod);
    ini.WriteInt(kJobImage, "GrayImageResolution", im.GrayImageResolution);
    ini.WriteFlag(kJobImage, "MonoImageCompression", im.MonoImageCompression);
    ini.WriteInt(kJobImage, "MonoImageCompressionMathod", im.MonoImageCompressionMathod);
    ini.WriteInt(kJobImage, "MonoImageResolution", im.MonoImageResolution);
    ini.WriteFlag(kJobImage, "IndexImage", im.IndexImage);
    ini.WriteText(kJobImage, "CoverScanPath", FieldText(im.CoverScanPath));
    ini.WriteText(kJobImage, "ImageScanPath", FieldText(im.ImageScanPath));
    ini.WriteText(kJobImage, "FontScanPath", FieldText(m_font.FontScanPath));
    ini.WriteFlag(kJobImage, "FontWinPrior", m_font.FontWinPrior);
    // The parameters go out just for the DjVu methods, 8 for colour and gray and 5 for mono, the
    // same condition under which ReadTemplate asks for them. With another method the values held
    // in the object are not saved.
    if (im.ColorImageCompressionMathod == 8) {
        ini.WriteInt(kJobImage, "DjVuColorPara0", im.DjVuColorPara0);
        ini.WriteInt(kJobImage, "DjVuColorPara1", im.DjVuColorPara1);
        ini.WriteInt(kJobImage, "DjVuColorPara2", im.DjVuColorPara2);
    }
    if (im.GrayImageCompressionMathod == 8) {
        ini.WriteInt(kJobImage, "DjVuGrayPara0", im.DjVuGrayPara0);
        ini.WriteInt(kJobImage, "DjVuGrayPara1", im.DjVuGrayPara1);
        ini.WriteInt(kJobImage, "DjVuGrayPara2", im.DjVuGrayPara2);
    }
    if (im.MonoImageCompressionMathod == 5)
        ini.WriteInt(kJobImage, "DjVuMonoPara", im.DjVuMonoPara);
    ini.WriteFlag(kJobImage, "NoReCompressLossyImage", im.NoReCompressLossyImage);

    WriteFontLists(ini, m_font);

    // Written a second time so that the count matches the six sections that follow rather than the
    // size of m_info.PlugInIds; ReadTemplate uses it as its loop limit.
    ini.WriteInt(kGeneral, "UsedInputPlugInCount", kPlugInCount);
    WriteTiff2PSSection(file);
    WriteS72Section(file);
    WriteS2Section(file);
    WritePS2Section(file);
    WriteTxt2PSSection(file);
    WriteDjVu2PSSection(file);
    ini.WriteInt(kAdvanced, "CSConversionIndex", m_plugIn.CSConversionIndex);
    ini.WriteInt(kAdvanced, "DeleteBlankPage", m_plugIn.DeleteBlankPage);
    // The section writers have their own TemplateIni objects, so this ini knows nothing of text
    // cut there; the OR keeps what WriteTxt2PSSection has already recorded.
    m_truncated = m_truncated || ini.Truncated();
}

void CParaTPL::WriteTiff2PSSection(COptimizeIniFile& file)
{
    TemplateIni ini(file);
    ini.WriteFlag(kTiffSection, "AutoJust", m_plugIn.AutoJust);
    ini.WriteText(kTiffSection, "Name", u"Tiff2PS");
    ini.WriteFlag(kTiffSection, "NewTiff", 1);
    ini.WriteFlag(kTiffSection, "OCRTiff", m_plugIn.OCRTiff);
}

void CParaTPL::WritePrintFormatSection(COptimizeIniFile& file, const char* section, const char* name)
{
    TemplateIni ini(file);
    ini.Ini().WriteString(section, "Name", name, 1);
    ini.WriteInt(section, "DefaultPicResolution", m_plugIn.DefaultPicResolution);
    ini.WriteFlag(section, "IgnoreAbsentPic", m_plugIn.IgnoreAbsentPic);
    // The comparison is exact: 98.0 is stored as 1, while another value, 95.0 for example, is
    // stored as 0 and comes back as 92.5.
    ini.WriteFlag(section, "ZXZSB", m_plugIn.ZXZSB == kPictureValueOn);
}

void CParaTPL::WriteS72Section(COptimizeIniFile& file) { WritePrintFormatSection(file, kS72Section, "S72"); }
void CParaTPL::WriteS2Section(COptimizeIniFile& file) { WritePrintFormatSection(file, kS2Section, "S2"); }
void CParaTPL::WritePS2Section(COptimizeIniFile& file) { WritePrintFormatSection(file, kPS2Section, "PS2"); }

void CParaTPL::WriteTxt2PSSection(COptimizeIniFile& file)
{
    TemplateIni ini(file);
    const TplAdvancedOptions& p = m_plugIn;
    ini.WriteText(kTxtSection, "Name", u"Txt2PS");
    ini.WriteFlag(kTxtSection, "FILTER", p.FILTER);
    // A font code index outside the table writes the first code.
    int code = p.FontCodeIndex >= 0 && p.FontCodeIndex < static_cast<int>(FontCodeTable.size()) ? p.FontCodeIndex : 0;
    ini.WriteText(kTxtSection, "FONTNAME", FontCodeTable[static_cast<std::size_t>(code)]);
    // An index outside the table stands for a custom size: FontSizeValue is written without a
    // FONTLAYER, and for a missing layer the reader assumes 1.
    int index = p.FontSizeIndex;
    if (index < 0 || index >= static_cast<int>(FontSizeTable.size())) {
        ini.WriteReal(kTxtSection, "FONTSIZE", p.FontSizeValue);
    } else {
        // The layer tells which part of the table the size came from: 1 for entries before
        // kFontSizeFirstPoint, 2 from there on. ReadTxt2PSSection turns it back into the place
        // where its lookup begins.
        ini.WriteInt(kTxtSection, "FONTLAYER", index < kFontSizeFirstPoint ? 1 : 2);
        ini.WriteReal(kTxtSection, "FONTSIZE", FontSizeTable[static_cast<std::size_t>(index)]);
    }
    ini.WriteText(kTxtSection, "HEADER", FieldText(p.HEADER));
    ini.WriteInt(kTxtSection, "TABSIZE", p.TABSIZE);
    ini.WriteFlag(kTxtSection, "LYINGDOWN", p.LYINGDOWN);
    m_truncated = m_truncated || ini.Truncated();
}

void CParaTPL::WriteDjVu2PSSection(COptimizeIniFile& file)
{
    TemplateIni ini(file);
    ini.WriteText(kDjVuSection, "Name", u"DjVu2PS");
    ini.WriteFlag(kDjVuSection, "HOLDTXT", m_plugIn.HOLDTXT);
    ini.WriteFlag(kDjVuSection, "DJVURECOMPRESS", m_plugIn.DJVURECOMPRESS);
}

// ---- reading ----

int CParaTPL::LoadFromFile(std::u16string_view fileName)
{
    // A name that can't be resolved still goes through ReadTemplate, with an empty path, so that
    // the members set there take defaults instead of keeping the values of an earlier template.
    // The resolver's error code then takes precedence over the result of the read.
    std::string ansiPath;
    int rc = ResolveTemplateFile(fileName, u"tpd", u"tpl", ansiPath);
    if (rc != kTemplateOk)
        ansiPath.clear();
    // Font lists are asked for when the extension is TPL; for another one, such as tpd, false is
    // passed on to ReadFontLists.
    int read = ReadTemplate(ansiPath, HasExtension(fileName, u"TPL"));
    return rc == kTemplateOk ? read : rc;
}

int CParaTPL::LoadFromPath(std::u16string_view path)
{
    std::string ansiPath;
    int rc = ToAnsiPath(path, ansiPath);
    if (rc != kTemplateOk)
        ansiPath.clear();
    int read = ReadTemplate(ansiPath, HasExtension(path, u"TPL"));
    return rc == kTemplateOk ? read : rc;
}

// An empty path is allowed: nothing is loaded, the reads yield their defaults, and the result is
// kTemplateFailed. m_name is overwritten with the name stored in the file, which may differ from
// the name of the file itself.
int CParaTPL::ReadTemplate(const std::string& ansiPath, bool listsWanted)
{
    COptimizeIniFile file(ansiPath.empty() ? nullptr : ansiPath.c_str(), 0, 0, 0);
    int loaded = ansiPath.empty() ? 0 : file.LoadFromFile(ansiPath.c_str());
    TemplateIni ini(file);
    m_truncated = false;

    m_font.SubstituteFonts.clear();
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
    // The mask keeps the low eight bits, so an out-of-range value wraps instead of being rejected:
    // 300 gives 44 and -1 gives 255.
    m_info.R = static_cast<uint8_t>(ini.ReadInt(kJobGeneral, "R", 0) & 0xFF);
    m_info.G = static_cast<uint8_t>(ini.ReadInt(kJobGeneral, "G", 0) & 0xFF);
    m_info.B = static_cast<uint8_t>(ini.ReadInt(kJobGeneral, "B", 0) & 0xFF);
    m_info.Compatibility = ini.ReadInt(kJobGeneral, "Compatibility", 0);
    m_info.SupportSearch = ini.ReadFlag(kJobGeneral, "SupportSearch");
    m_info.FileFormat = ini.ReadFlag(kJobGeneral, "FileFormat");
    m_general.TextCompression = ini.ReadFlag(kJobGeneral, "TextCompression");
    m_general.TextCompressionMethod = ini.ReadInt(kJobGeneral, "TextCompressionMethod", 0);

    TplImageOptions& im = m_image;
    im.ColorImageCompression = ini.ReadFlag(kJobImage, "ColorImageCompression");
    im.ColorImageCompressionMathod = ini.ReadInt(kJobImage, "ColorImageCompressionMathod", 0);
    im.ColorImageResolution = ini.ReadInt(kJobImage, "ColorImageResolution", 0);
    im.GrayImageCompression = ini.ReadFlag(kJobImage, "GrayImageCompression");
    im.GrayImageCompressionMathod = ini.ReadInt(kJobImage, "GrayImageCompressionMathod", 0);
    im.GrayImageResolution = ini.ReadInt(kJobImage, "GrayImageResolution", 0);
    im.MonoImageCompression = ini.ReadFlag(kJobImage, "MonoImageCompression");
    im.MonoImageCompressionMathod = ini.ReadInt(kJobImage, "MonoImageCompressionMathod", 0);
    im.MonoImageResolution = ini.ReadInt(kJobImage, "MonoImageResolution", 0);
    im.IndexImage = ini.ReadFlag(kJobImage, "IndexImage");
    ini.ReadField(im.CoverScanPath, kJobImage, "CoverScanPath");
    ini.ReadField(im.ImageScanPath, kJobImage, "ImageScanPath");
    ini.ReadField(m_font.FontScanPath, kJobImage, "FontScanPath");
    m_font.FontWinPrior = ini.ReadFlag(kJobImage, "FontWinPrior");
    im.NoReCompressLossyImage = ini.ReadFlag(kJobImage, "NoReCompressLossyImage");
    m_font.EmbeddedAllTruetype = ini.ReadFlag("EmbeddedTTFFontList", "EmbeddedAllTruetype");
    m_plugIn.CSConversionIndex = ini.ReadInt(kAdvanced, "CSConversionIndex", 0);
    m_plugIn.DeleteBlankPage = ini.ReadInt(kAdvanced, "DeleteBlankPage", 0);

    // The version decides where the DjVu parameters come from, so ParameterVersion and the three
    // methods have to be read before this test. In a newer file whose method is not 8, or 5 for
    // mono, the parameters keep the values they had.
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
        // Older files: the parameters follow from the method, which moves to its DjVu base.
        if (OldColorDjVuParameters(im.ColorImageCompressionMathod, im.DjVuColorPara0, im.DjVuColorPara1, im.DjVuColorPara2))
            im.ColorImageCompressionMathod = 8;
        if (OldColorDjVuParameters(im.GrayImageCompressionMathod, im.DjVuGrayPara0, im.DjVuGrayPara1, im.DjVuGrayPara2))
            im.GrayImageCompressionMathod = 8;
        if (OldMonoDjVuParameter(im.MonoImageCompressionMathod, im.DjVuMonoPara))
            im.MonoImageCompressionMathod = 5;
    }

    ReadFontLists(ini, m_font, substituteCount, trueTypeCount, listsWanted);

    m_seenTiff = m_seenDjVu = m_seenTxt = m_seenPrint = false;
    // Name selects the reader, not the number, and a section with an unknown or missing Name is
    // passed over. If a name occurs twice, the later section overwrites what the earlier one set;
    // this holds for S72, S2 and PS2 together, as they share one reader and the same members.
    for (int i = 0; i < plugInCount; ++i) {
        std::string section = "InputPlugIn" + std::to_string(i);
        std::u16string name = ini.ReadText(section.c_str(), "Name", u"");
        if (name == u"Tiff2PS")
            m_seenTiff = ReadTiff2PSSection(file, section.c_str());
        else if (name == u"DjVu2PS")
            m_seenDjVu = ReadDjVu2PSSection(file, section.c_str());
        else if (name == u"Txt2PS")
            m_seenTxt = ReadTxt2PSSection(file, section.c_str());
        else if (name == u"S72" || name == u"S2" || name == u"PS2")
            m_seenPrint = ReadPrintFormatSection(file, section.c_str());
    }
    // A plug-in without a section gets fixed defaults, since its members could otherwise still
    // hold values from an earlier load. These can differ from the default for a missing key:
    // TABSIZE becomes kDefaultTabSize here, but 0 when the Txt2PS section exists without that key.
    TplAdvancedOptions& p = m_plugIn;
    if (!m_seenTiff)
        p.AutoJust = p.OCRTiff = 0;
    if (!m_seenDjVu) {
        p.HOLDTXT = 0;
        p.DJVURECOMPRESS = 1;
    }
    if (!m_seenTxt) {
        p.FILTER = p.LYINGDOWN = 0;
        p.FontCodeIndex = 0;
        p.FontSizeIndex = kDefaultFontSizeIndex;
        CopyText(p.HEADER, u"");
        p.TABSIZE = kDefaultTabSize;
    }
    if (!m_seenPrint) {
        p.DefaultPicResolution = kDefaultPicResolution;
        p.ZXZSB = kPictureValueOff;
        p.IgnoreAbsentPic = 1;
    }
    m_seenTiff = m_seenDjVu = m_seenTxt = m_seenPrint = false;

    // Checked last so that a failed load also leaves the defaults in place, and ahead of the
    // truncation test because failure outranks it.
    if (!loaded)
        return kTemplateFailed;
    return ini.Truncated() || m_truncated ? kTemplateTruncated : kTemplateOk;
}

bool CParaTPL::ReadTiff2PSSection(COptimizeIniFile& file, const char* section)
{
    TemplateIni ini(file);
    m_plugIn.AutoJust = ini.ReadFlag(section, "AutoJust");
    m_plugIn.OCRTiff = ini.ReadFlag(section, "OCRTiff");
    return true;
}

bool CParaTPL::ReadDjVu2PSSection(COptimizeIniFile& file, const char* section)
{
    TemplateIni ini(file);
    m_plugIn.HOLDTXT = ini.ReadFlag(section, "HOLDTXT");
    m_plugIn.DJVURECOMPRESS = ini.ReadFlag(section, "DJVURECOMPRESS");
    return true;
}

bool CParaTPL::ReadTxt2PSSection(COptimizeIniFile& file, const char* section)
{
    TemplateIni ini(file);
    TplAdvancedOptions& p = m_plugIn;
    p.FILTER = ini.ReadFlag(section, "FILTER");
    p.LYINGDOWN = ini.ReadFlag(section, "LYINGDOWN");
    // FontCodeIndex changes just when the text equals a table entry. The scan does not stop at a
    // match, so for a repeated code the last index would win.
    std::u16string code = ini.ReadText(section, "FONTNAME", u"");
    for (std::size_t i = 0; i < FontCodeTable.size(); ++i)
        if (code == FontCodeTable[i])
            p.FontCodeIndex = static_cast<int32_t>(i);
    // A missing layer counts as 1. A value below 2 begins the lookup at the start of the table; 2
    // or more begins it at kFontSizeFirstPoint.
    int layer = ini.ReadInt(section, "FONTLAYER", 1);
    double size = ini.ReadReal(section, "FONTSIZE", 0.0);
    int index = FindFontSizeIndex(size, layer < 2 ? 0 : kFontSizeFirstPoint);
    // A size the lookup does not find is kept as a number and the index becomes kFontSizeCustom;
    // for a size that is found, FontSizeValue is left alone.
    if (index >= 0) {
        p.FontSizeIndex = index;
    } else {
        p.FontSizeValue = static_cast<float>(size);
        p.FontSizeIndex = kFontSizeCustom;
    }
    ini.ReadField(p.HEADER, section, "HEADER");
    p.TABSIZE = ini.ReadInt(section, "TABSIZE", 0);
    m_truncated = m_truncated || ini.Truncated();
    return true;
}

bool CParaTPL::ReadPrintFormatSection(COptimizeIniFile& file, const char* section)
{
    TemplateIni ini(file);
    m_plugIn.DefaultPicResolution = ini.ReadInt(section, "DefaultPicResolution", 0);
    m_plugIn.IgnoreAbsentPic = ini.ReadFlag(section, "IgnoreAbsentPic");
    m_plugIn.ZXZSB = ini.ReadFlag(section, "ZXZSB") ? kPictureValueOn : kPictureValueOff;
    return true;
}

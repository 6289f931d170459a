#pragma once
// Option groups of the parameter templates, as the option pages copy them.
// Integers are 32-bit, booleans 32-bit flags (0 or 1), reals 32-bit floats;
// fixed text fields are zero-terminated UTF-16 arrays (see CopyText).
// Construction defaults are those of the current kind (CParaTPLX); CParaTPL
// sets its own in its constructor.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kTemplateVersionUnits = 10;
inline constexpr std::size_t kTemplateFontNameUnits = 32;
inline constexpr std::size_t kTemplateTextUnits = 260;

// Copies text into a fixed field of N units, cut at N - 1 units (never inside a
// surrogate pair) and zero-terminated. False when the text had to be cut.
bool CopyText(char16_t* field, std::size_t units, std::u16string_view text);
template <std::size_t N>
bool CopyText(char16_t (&field)[N], std::u16string_view text) { return CopyText(field, N, text); }
// The text of a fixed field, up to its terminator (or its end).
std::u16string_view FieldText(const char16_t* field, std::size_t units);
template <std::size_t N>
std::u16string_view FieldText(const char16_t (&field)[N]) { return FieldText(field, N); }

// General and page group of the current kind.
struct TemplateGeneralOptions
{
    float PageSizeWidth = 0.0f;
    float PageSizeHeight = 0.0f;
    int32_t PageSizeUnitIndex = 0;
    int32_t PageSizeIndex = 0;
    float PageMarginTop = 0.0f;
    float PageMarginBottom = 0.0f;
    float PageMarginLeft = 0.0f;
    float PageMarginRight = 0.0f;
    int32_t DeviceResolution = 0;
    int32_t TextCompression = 1;
    int32_t TextCompressionMethod = 0;
    int32_t QUIRFileType = 1;  // 1 full, 2 A subset, 3 M subset
};

// General and page group of the older kind (no QUIRFileType).
struct TplGeneralOptions
{
    int32_t DeviceResolution = 0;
    float PageSizeWidth = 0.0f;
    float PageSizeHeight = 0.0f;
    int32_t PageSizeUnitIndex = 0;
    int32_t PageSizeIndex = 0;
    float PageMarginTop = 0.0f;
    float PageMarginBottom = 0.0f;
    float PageMarginLeft = 0.0f;
    float PageMarginRight = 0.0f;
    int32_t TextCompression = 1;
    int32_t TextCompressionMethod = 0;
};

// Image group of the current kind. The "second type" fields take <Kind>ImageType
// whenever a file is read and are never written.
struct QuirImageOptions
{
    int32_t ColorImageResolution = 0;
    int32_t ColorImageSecondType = 3;
    int32_t ColorImageCompression = 0;
    int32_t ColorImageCompressionMathod = 101;
    int32_t ColorImageType = 1;
    int32_t GrayImageResolution = 0;
    int32_t GrayImageSecondType = 3;
    int32_t GrayImageCompression = 0;
    int32_t GrayImageCompressionMathod = 101;
    int32_t GrayImageType = 1;
    int32_t MonoImageResolution = 0;
    int32_t MonoImageSecondType = 3;
    int32_t MonoImageCompression = 0;
    int32_t MonoImageCompressionMathod = 201;
    int32_t MonoImageType = 1;
    char16_t ImageScanPath[kTemplateTextUnits] = {};
    char16_t CoverScanPath[kTemplateTextUnits] = {};
    int32_t IndexImage = 0;
    int32_t DjVuColorPara0 = 0, DjVuColorPara1 = 0, DjVuColorPara2 = 0;
    int32_t DjVuGrayPara0 = 0, DjVuGrayPara1 = 0, DjVuGrayPara2 = 0;
    int32_t DjVuMonoPara = 0;
    int32_t NoReCompressLossyImage = 0;
    int32_t UnchangeImage = 0;
};

// Image group of the older kind.
struct TplImageOptions
{
    int32_t ColorImageResolution = 0;
    int32_t ColorImageCompression = 0;
    int32_t ColorImageCompressionMathod = 0;
    int32_t GrayImageResolution = 0;
    int32_t GrayImageCompression = 0;
    int32_t GrayImageCompressionMathod = 0;
    int32_t MonoImageResolution = 0;
    int32_t MonoImageCompression = 0;
    int32_t MonoImageCompressionMathod = 0;
    char16_t ImageScanPath[kTemplateTextUnits] = {};
    char16_t CoverScanPath[kTemplateTextUnits] = {};
    int32_t IndexImage = 0;
    int32_t DjVuColorPara0 = 0, DjVuColorPara1 = 0, DjVuColorPara2 = 0;
    int32_t DjVuGrayPara0 = 0, DjVuGrayPara1 = 0, DjVuGrayPara2 = 0;
    int32_t DjVuMonoPara = 0;
    int32_t NoReCompressLossyImage = 0;
};

using FontNameMap = std::map<std::u16string, std::u16string>;

// Font group of the current kind. EmbeddedFonts is kept in CompareNames order
// without duplicates (InsertSortedName); EmbeddedTTFFontCount is the number of
// its entries that a save writes.
struct TemplateFontSettings
{
    FontNameMap SubstituteFonts;                  // face name -> substitute face
    std::vector<std::u16string> EmbeddedFonts;
    int32_t EmbeddedAllTruetype = 0;
    int32_t EmbeddedTTFFontCount = 0;
    std::vector<std::u16string> InstalledTrueTypeNames;  // not saved
    FontNameMap TrueTypeMap;                      // font name -> TrueType name
};

// Font group of the older kind: the search path and preference first.
struct TplFontSettings : TemplateFontSettings
{
    char16_t FontScanPath[kTemplateTextUnits] = {};
    int32_t FontWinPrior = 0;
};

// Plug-in group of the current kind (text "Txt2PS", image "Tiff2PS", book "Book2PS").
struct QuirAdvancedOptions
{
    int32_t FILTER = 0;
    char16_t FONTNAME[kTemplateFontNameUnits] = {};
    char16_t ENGLISHFONTNAME[kTemplateFontNameUnits] = {};
    int32_t FontSizeIndex = 0;  // FontSizeTable index, kFontSizeCustom for FontSizeValue
    float FontSizeValue = 0.0f;
    int32_t TABSIZE = 0;
    char16_t HEADER[kTemplateTextUnits] = {};
    int32_t OCRTiff = 0;
    int32_t AutoJust = 0;
    int32_t OCRDJVU = 0;
    int32_t OCREMBFONT = 0;
    int32_t OutlineAnalyse = 0;
    float IndentCharSize = 2.0f;
    int32_t ParaDistance = 3;
    float LineValue = 0.5f;
    int32_t FontWinPrior = 0;
    char16_t FontScanPath[kTemplateTextUnits] = {};
    char16_t ImageScanPath[kTemplateTextUnits] = {};
};

// Plug-in group of the older kind (Tiff2PS, DjVu2PS, Txt2PS, and the print
// formats S72, S2 and PS2 sharing one set of fields).
struct TplAdvancedOptions
{
    int32_t FILTER = 0;
    int32_t LYINGDOWN = 0;
    int32_t FontCodeIndex = 0;  // index into FontCodeTable
    int32_t FontSizeIndex = 0;
    float FontSizeValue = 0.0f;
    int32_t TABSIZE = 0;
    char16_t HEADER[kTemplateTextUnits] = {};
    int32_t IgnoreAbsentPic = 0;
    int32_t DefaultPicResolution = 0;
    float ZXZSB = 98.0f;  // picture value: 98.0 or 92.5
    int32_t HOLDTXT = 0;
    int32_t DJVURECOMPRESS = 0;
    int32_t OCRTiff = 0;
    int32_t AutoJust = 0;
    int32_t Unused = 0;
    int32_t CSConversionIndex = 0;
    int32_t DeleteBlankPage = 0;
};

// Normal group (current kind only).
struct NormalOptions
{
    int32_t QUIRVersion = 2;
    int32_t PDFSac = 0;
    int32_t PDFPara = 0;
    int32_t PDFTypePage = 0;
    int32_t PDFTable = 0;
    int32_t TXTSac = 1;
    int32_t WORDSac = 0;
    int32_t EPUBSac = 1;
    int32_t ReadModePhone = 0;
    int32_t ReadModePad = 1;
    int32_t ReadModePC = 1;
    int32_t CSConversionIndex = 0;
    int32_t DeleteBlankPage = 0;
    int32_t PDFOutline = 0;
    int32_t PDFVertical = 0;
};

// Fields of a template outside the option groups.
struct TemplateGeneralInfo
{
    char16_t ParameterVersion[kTemplateVersionUnits] = {};  // "V3.1"
    int32_t OutputMode = 0;
    int32_t PreProcessIsSet = 0;
    int32_t AdjustFuHaoXY = 0;
    std::vector<uint32_t> PlugInIds;  // not loaded or saved
    int32_t Compatibility = 0;
    int32_t PatternType = 0;
    int32_t PatternGray = 0;
    uint8_t R = 0, G = 0, B = 0;
    int32_t SupportSearch = 0;
    int32_t FileFormat = 0;
};

// Results of the template file operations.
enum TemplateResult : int
{
    kTemplateFailed = 0,     // not written / no file read (the object has read defaults)
    kTemplateOk = 1,
    kTemplateTruncated = 2,  // read, but some text did not fit its field
    kTemplateBadName = -1,   // name empty, escaping its folder, or path too long
};

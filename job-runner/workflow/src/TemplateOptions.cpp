/*
 * Translates a job source's template object into the option block of the conversion core, field by
 * field. FillConvertOptions is the entry: a null template goes to FillDefaults and ends there,
 * while a template object supplies the values itself, with a fallback for the font size alone.
 * Both paths write into a block the caller owns and put fixed-size texts in place through
 * CopyText, which cuts them to fit. Values are not range-checked on the way.
 */
#include "TemplateOptions.h"

#include <algorithm>
#include <string_view>

namespace workflow {

namespace {

// Serves both paths: the block without a template, and a template whose CustomFontSize is not
// above zero.
constexpr float kDefaultFontSize = 10.5f;

// The search for the terminator stops at M, so a source array filled to its last character is not
// read past its end. At most N - 1 characters are copied over a zeroed field: with N = 4, a text
// of five characters leaves three and a terminator.
template <size_t N, size_t M>
void CopyText(char16_t (&to)[N], const char16_t (&from)[M])
{
    const char16_t* end = std::find(from, from + M, u'\0');
    const size_t length = std::min(static_cast<size_t>(end - from), N - 1);
    std::fill(to, to + N, u'\0');
    std::copy_n(from, length, to);
}

// Takes the length from the view instead of searching for a terminator, with the same cut at N -
// 1.
template <size_t N>
void CopyText(char16_t (&to)[N], std::u16string_view from)
{
    const size_t length = std::min(from.size(), N - 1);
    std::fill(to, to + N, u'\0');
    std::copy_n(from.data(), length, to);
}

// Sets only the fields listed. The margins, HEADER, the font lists and the PDF switches keep what
// the block held on entry, so a block reused from another source would carry its values over.
void FillDefaults(ConvertOptions& options)
{
    options.PageSizeWidth = 210.0f;
    options.PageSizeHeight = 297.0f;
    options.QUIRFileType = 1;
    options.ColorImageResolution = 150;
    options.ColorImageType = 3;
    options.GrayImageResolution = 150;
    options.GrayImageType = 3;
    options.MonoImageResolution = 300;
    options.MonoImageType = 3;
    CopyText(options.FONTNAME, u"宋体");
    CopyText(options.ENGLISHFONTNAME, u"Calibri");
    options.FONTSIZE = kDefaultFontSize;
    options.TABSIZE = 4;
    options.IndentCharSize = 2.0f;
    options.ParaDistance = 3;
    options.LineValue = 0.5f;
    options.QUIRVersion = 1;
    options.TXTSegmenta = 1;
    options.EPUBSegmenta = 1;
    options.ReadModePhone = 0;
    options.ReadModePad = 1;
    options.ReadModePC = 1;
}

}  // namespace

void FillConvertOptions(const jobdeck::CParaTPLX* tpl, ConvertOptions& options)
{
    if (tpl == nullptr) {
        FillDefaults(options);
        return;
    }
    options.PageSizeWidth = tpl->PageSizeWidth;
    options.PageSizeHeight = tpl->PageSizeHeight;
    options.PageMarginTop = tpl->PageMarginTop;
    options.PageMarginBottom = tpl->PageMarginBottom;
    options.PageMarginLeft = tpl->PageMarginLeft;
    options.PageMarginRight = tpl->PageMarginRight;
    options.QUIRFileType = tpl->QUIRFileType;
    options.ColorImageResolution = tpl->Color.Resolution;
    options.ColorImageType = tpl->Color.Type;
    options.GrayImageResolution = tpl->Gray.Resolution;
    options.GrayImageType = tpl->Gray.Type;
    options.MonoImageResolution = tpl->Mono.Resolution;
    options.MonoImageType = tpl->Mono.Type;
    options.NoReCompressLossyImage = tpl->NoReCompressLossyImage;
    options.UnchangeImage = tpl->UnchangeImage;
    options.SubstituteFontList = tpl->SubstituteFonts;
    options.EmbeddedTTFFontList = tpl->EmbeddedFonts;
    options.EmbeddedAllTruetype = tpl->EmbeddedAllTruetype;
    options.FILTER = tpl->FILTER;
    CopyText(options.FONTNAME, tpl->FONTNAME);
    CopyText(options.ENGLISHFONTNAME, tpl->ENGLISHFONTNAME);
    // A size of 12 is taken as it is; 0 or a negative size gives 10.5.
    options.FONTSIZE = tpl->CustomFontSize > 0.0f ? tpl->CustomFontSize : kDefaultFontSize;
    options.TABSIZE = tpl->TABSIZE;
    CopyText(options.HEADER, tpl->HEADER);
    options.OCRTiff = tpl->OCRTiff;
    options.AutoJust = tpl->AutoJust;
    options.OCRDJVU = tpl->OCRDJVU;
    options.OutlineAnalyse = tpl->OutlineAnalyse;
    options.IndentCharSize = tpl->IndentCharSize;
    options.ParaDistance = tpl->ParaDistance;
    options.LineValue = tpl->LineValue;
    options.QUIRVersion = tpl->QUIRVersion;
    // The Sac fields of the template feed the Segmenta options here and for TXT and EPUB below.
    options.PDFSegmenta = tpl->PDFSac;
    options.PDFPara = tpl->PDFPara;
    options.PDFTypePage = tpl->PDFTypePage;
    options.PDFTable = tpl->PDFTable;
    options.TXTSegmenta = tpl->TXTSac;
    options.EPUBSegmenta = tpl->EPUBSac;
    options.ReadModePhone = tpl->ReadModePhone;
    options.ReadModePad = tpl->ReadModePad;
    options.ReadModePC = tpl->ReadModePC;
    options.PDFOutline = tpl->PDFOutline;
    options.PDFVertical = tpl->PDFVertical;
    options.TrueTypeFileMap = tpl->FontFiles;
    // The listing function is handed to the map, not called here. A template without one leaves a
    // null pointer, which readers of the option have to expect.
    options.InstalledTrueTypeFiles =
        tpl->ListInstalledFontFiles ? std::make_shared<LazyFontFaceMap>(tpl->ListInstalledFontFiles) : nullptr;
    options.FaceAliasMap = tpl->FontNames;
}

}  // namespace workflow

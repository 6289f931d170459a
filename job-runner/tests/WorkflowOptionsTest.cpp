// The conversion core's option block as the workflow layer fills it from a
// job source's template object, or without one.
#include <memory>

#include "RunnerTestSupport.h"
#include "TemplateOptions.h"
#include "template/RunnerTemplate.h"

namespace {

// Filling the options hands over a way to list the installed fonts, not the list; the counter in
// the lister shows when it really runs.
TEST(WorkflowOptions, TheTemplatesFontListIsLeftToTheFirstLookUp)
{
    jobrunner::CParaTPLX tpl(u"/app/");
    auto options = std::make_unique<ConvertOptions>();
    workflow::FillConvertOptions(&tpl, *options);
    EXPECT_EQ(options->InstalledTrueTypeFiles, nullptr);  // nothing to list

    int lists = 0;
    tpl.FontFiles = {{u"ARIAL", u"/fonts/arial.ttf"}};
    // The lister captures the counter by reference, so lists must outlive every Get() made below.
    tpl.ListInstalledFontFiles = jobdeck::ListedOnce([&lists](jobdeck::TemplateTextMap& files) {
        ++lists;
        files.emplace(u"SIMSUN", u"/fonts/simsun.ttc");
    });
    // The same block is filled a second time, so the null pointer from the first fill must be
    // replaced now that the template has a lister.
    workflow::FillConvertOptions(&tpl, *options);
    EXPECT_EQ(lists, 0);
    EXPECT_EQ(options->TrueTypeFileMap, (FontFaceMap{{u"ARIAL", u"/fonts/arial.ttf"}}));
    ASSERT_NE(options->InstalledTrueTypeFiles, nullptr);
    // This first Get() runs the lister. Its result holds SIMSUN alone: the template's own ARIAL
    // stays in TrueTypeFileMap and the two maps are not merged.
    EXPECT_EQ(options->InstalledTrueTypeFiles->Get(), (FontFaceMap{{u"SIMSUN", u"/fonts/simsun.ttc"}}));
    // Another conversion of the same template shares the list.
    auto second = std::make_unique<ConvertOptions>();
    workflow::FillConvertOptions(&tpl, *second);
    EXPECT_EQ(second->InstalledTrueTypeFiles->Get().size(), 1u);
    // Two option blocks have asked for the list by now, and the lister still ran once.
    EXPECT_EQ(lists, 1);
}

TEST(WorkflowOptions, TemplateFieldsReachTheirOptions)
{
    jobrunner::CParaTPLX tpl(u"/app/");
    tpl.PageSizeWidth = 148.0f;
    tpl.PageMarginLeft = 12.5f;
    tpl.QUIRFileType = 3;
    tpl.Color = {96, 2, true, 7, 2};
    // The second and last values differ here (1 and 5), so the MonoImageType of 5 expected below
    // proves that the type comes from the last one. Color has 2 in both places and could not tell
    // them apart.
    tpl.Mono = {600, 1, false, 9, 5};
    tpl.NoReCompressLossyImage = true;
    tpl.SubstituteFonts = {{u"Song Ti", u"SimHei"}};
    tpl.EmbeddedFonts = {u"TimesNewRoman"};
    tpl.FontFiles = {{u"ARIAL", u"/fonts/arial.ttf"}};
    tpl.FontNames = {{u"ArialBold", u"Arial-BoldMT"}};
    // u16string::copy writes no terminator, so the array is cleared first; otherwise the tail of a
    // longer default name could follow the two characters.
    std::fill(std::begin(tpl.FONTNAME), std::end(tpl.FONTNAME), u'\0');
    std::u16string(u"黑体").copy(tpl.FONTNAME, 2);
    tpl.CustomFontSize = 12.0f;
    tpl.TABSIZE = 8;
    tpl.ParaDistance = 4;
    tpl.QUIRVersion = 2;
    tpl.PDFSac = true;
    tpl.TXTSac = false;
    tpl.EPUBSac = true;
    tpl.ReadModePad = 0;

    auto options = std::make_unique<ConvertOptions>();
    workflow::FillConvertOptions(&tpl, *options);
    EXPECT_FLOAT_EQ(options->PageSizeWidth, 148.0f);
    // The height was not set above, so this is the template's own default coming through; the gray
    // resolution of 150 below is another.
    EXPECT_FLOAT_EQ(options->PageSizeHeight, 297.0f);
    EXPECT_FLOAT_EQ(options->PageMarginLeft, 12.5f);
    EXPECT_EQ(options->QUIRFileType, 3);
    EXPECT_EQ(options->ColorImageResolution, 96);
    EXPECT_EQ(options->ColorImageType, 2);
    EXPECT_EQ(options->MonoImageResolution, 600);
    EXPECT_EQ(options->MonoImageType, 5);
    EXPECT_EQ(options->GrayImageResolution, 150);
    EXPECT_EQ(options->NoReCompressLossyImage, 1);
    EXPECT_EQ(options->SubstituteFontList.at(u"Song Ti"), u"SimHei");
    EXPECT_EQ(options->EmbeddedTTFFontList.count(u"TimesNewRoman"), 1u);
    EXPECT_EQ(options->TrueTypeFileMap.at(u"ARIAL"), u"/fonts/arial.ttf");
    EXPECT_EQ(options->FaceAliasMap.at(u"ArialBold"), u"Arial-BoldMT");
    EXPECT_EQ(std::u16string(options->FONTNAME), u"黑体");
    EXPECT_FLOAT_EQ(options->FONTSIZE, 12.0f);
    EXPECT_EQ(options->TABSIZE, 8);
    EXPECT_EQ(options->ParaDistance, 4);
    EXPECT_EQ(options->QUIRVersion, 2);
    // The three Sac flags arrive as the integers 1, 0 and 1.
    EXPECT_EQ(options->PDFSegmenta, 1);
    EXPECT_EQ(options->TXTSegmenta, 0);
    EXPECT_EQ(options->EPUBSegmenta, 1);
    EXPECT_EQ(options->ReadModePad, 0);
    // Nothing above sets these two; a filled block must start with both at 0.
    EXPECT_EQ(options->SourceKindWord, 0);
    EXPECT_EQ(options->LayoutAnalysisFailed, 0);
}

TEST(WorkflowOptions, WithoutATemplateTheDefaultsApply)
{
    auto options = std::make_unique<ConvertOptions>();
    // A null template is a valid argument and selects the built-in defaults.
    workflow::FillConvertOptions(nullptr, *options);
    EXPECT_FLOAT_EQ(options->PageSizeWidth, 210.0f);
    EXPECT_FLOAT_EQ(options->PageSizeHeight, 297.0f);
    EXPECT_EQ(options->ColorImageResolution, 150);
    EXPECT_EQ(options->MonoImageResolution, 300);
    EXPECT_EQ(options->QUIRVersion, 1);
    EXPECT_FLOAT_EQ(options->FONTSIZE, 10.5f);
    EXPECT_EQ(std::u16string(options->ENGLISHFONTNAME), u"Calibri");
    EXPECT_EQ(options->TABSIZE, 4);
}

TEST(WorkflowOptions, AnUnsetFontSizeFallsBackToTheDefault)
{
    jobrunner::CParaTPLX tpl(u"/app/");
    // Zero stands for "not set", and CheckTemplate lets it pass, so the fill has to replace it
    // with 10.5 rather than hand on a size of 0.
    tpl.CustomFontSize = 0.0f;
    auto options = std::make_unique<ConvertOptions>();
    workflow::FillConvertOptions(&tpl, *options);
    EXPECT_FLOAT_EQ(options->FONTSIZE, 10.5f);
}

}  // namespace

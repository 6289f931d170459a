/*
 * Google Test cases for CParaTPLX, which keeps its settings in .tplx files and its built-in
 * templates in .tpdx files. The round trip fills an object with FillEverything, saves it, loads it
 * into a second object and compares the two with ExpectSameTemplate; ReadWithPython then checks
 * the stored text itself. Other tests load small hand-written files to fix the rules for versions,
 * counts, plug-in sections, font sizes and out-of-range values. Failure tests install CountWarning
 * as the message box handler and read g_warnings, a counter shared across tests that each of them
 * sets to zero before use.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "TemplateFixture.h"
#include "settings/FontSizeTable.h"
#include "settings/ParaTPLX.h"
#include "settings_env/MessageBox.h"

namespace {

using ParaTPLXTest = TemplateFixture;

// Shared by the tests that install CountWarning; it is never reset by the handler, so a test must
// set it to 0 before the calls it wants to count.
int g_warnings = 0;
// Counts boxes with the warning icon and ignores others. The text and title are not looked at, so
// the tests fix how many warnings appear but not their wording.
void CountWarning(void*, const std::u16string&, const std::u16string&, MessageBoxIcon icon)
{
    g_warnings += icon == MessageBoxIcon::Warning ? 1 : 0;
}

// The expected values are the defaults as stored text, for instance 0.5 for LineValue and TRUE for
// a flag held as 1. Unlike CParaTPL, which lists six input plug-ins, this class writes three, with
// Txt2PS first.
TEST_F(ParaTPLXTest, FreshObjectWritesItsDefaults)
{
    CParaTPLX tpl;
    tpl.SetName(u"Fresh");
    ASSERT_EQ(tpl.SaveToFile(nullptr), kTemplateOk);
    auto v = ReadWithPython(UserTemplate("Fresh.tplx"));
    std::map<std::string, std::string> expected = {
        {"GeneralInformation|QUIRFileType", "1"}, {"GeneralInformation|ParameterVersion", "V3.1"},
        {"GeneralInformation|UsedInputPlugInCount", "3"}, {"GeneralInformation|ParameterTemplateName", "Fresh"},
        {"NormalInformation|QUIRVersion", "2"}, {"NormalInformation|TXTSac", "TRUE"},
        {"NormalInformation|EPUBSac", "TRUE"}, {"NormalInformation|ReadModePad", "1"},
        {"NormalInformation|ReadModePC", "1"}, {"JobOptionImage|ColorImageCompressionMathod", "101"},
        {"JobOptionImage|GrayImageCompressionMathod", "101"}, {"JobOptionImage|MonoImageCompressionMathod", "201"},
        {"InputPlugIn0|IndentCharSize", "2"}, {"InputPlugIn0|ParaDistance", "3"}, {"InputPlugIn0|LineValue", "0.5"},
        {"InputPlugIn0|Name", "Txt2PS"}, {"InputPlugIn0|FONTSIZE", "42"}, {"InputPlugIn0|FONTLAYER", "1"},
        {"InputPlugIn1|Name", "Tiff2PS"}, {"InputPlugIn1|NewTiff", "TRUE"}, {"InputPlugIn2|Name", "Book2PS"},
        {"JobOptionGeneral|TextCompression", "TRUE"}, {"EmbeddedTTFFontList|EmbeddedAllTruetype", "FALSE"}};
    for (const auto& [key, value] : expected)
        EXPECT_EQ(v[key], value) << key;
    // The save also fills the version in the object. SaveFailuresWarnAndReturnZero relies on the
    // counterpart: the field is still empty when the save could open no file.
    EXPECT_EQ(FieldText(tpl.GetGeneralInfo()->ParameterVersion), u"V3.1");
}

// Here a slash is dropped from the file name instead of naming a subfolder, so "a/b" and "ab"
// share the file ab.tplx. The built-in names get the .tpdx extension, and the match is
// case-sensitive: "quir" is an ordinary user template.
TEST_F(ParaTPLXTest, FileNamesDropSlashesAndMarkBuiltIns)
{
    struct Case { const char16_t* name; const char16_t* file; } cases[] = {
        {u"QUIR/A", u"QUIRA.tpdx"}, {u"QUIR", u"QUIR.tpdx"}, {u"QUIR(OCR)", u"QUIR(OCR).tpdx"},
        {u"quir", u"quir.tplx"}, {u"a/b", u"ab.tplx"}};
    for (const auto& c : cases) {
        CParaTPLX tpl;
        tpl.SetName(c.name);
        EXPECT_EQ(tpl.GetFileName(), c.file);
        EXPECT_EQ(tpl.GetStoredFileName(), c.file);
    }
    CParaTPLX tpl;
    tpl.SetName(u"a/b");
    ASSERT_EQ(tpl.SaveToFile(nullptr), kTemplateOk);
    // The slash is lost only in the file name; the full name is stored inside the file, and that
    // is where a later load can find it.
    EXPECT_EQ(ReadWithPython(UserTemplate("ab.tplx"))["GeneralInformation|ParameterTemplateName"], "a/b");
}

// Fills every field with a value other than its default.
void FillEverything(CParaTPLX& t)
{
    t.SetName(u"全部 Fields");
    TemplateGeneralInfo& info = *t.GetGeneralInfo();
    CopyText(info.ParameterVersion, u"V3.5");
    info.OutputMode = 2; info.PreProcessIsSet = 1; info.AdjustFuHaoXY = 1; info.Compatibility = 3;
    // The colour parts stay within 0 to 255 because a load keeps only the low eight bits; a larger
    // value would not come back equal.
    info.PatternType = 4; info.PatternGray = 128; info.R = 10; info.G = 200; info.B = 255;
    info.SupportSearch = 1; info.FileFormat = 1;
    TemplateGeneralOptions& g = *t.GetGeneralOptions();
    g.PageSizeWidth = 148.5f; g.PageSizeHeight = 210.25f; g.PageSizeUnitIndex = 2; g.PageSizeIndex = 7;
    g.PageMarginTop = 1.5f; g.PageMarginBottom = -2.5f; g.PageMarginLeft = 3.0f; g.PageMarginRight = 4.75f;
    g.DeviceResolution = 1200; g.TextCompression = 0; g.TextCompressionMethod = 2; g.QUIRFileType = 3;
    QuirImageOptions& im = *t.GetImageOptions();
    // The methods are chosen with care. DjVu parameters are read back only for certain methods, as
    // the hand-made template shows for gray method 9, so 8, 8 and 5 are used to let all seven
    // parameters return.
    im.ColorImageResolution = 151; im.ColorImageCompression = 1; im.ColorImageCompressionMathod = 8; im.ColorImageType = 5;
    im.GrayImageResolution = 152; im.GrayImageCompression = 1; im.GrayImageCompressionMathod = 8; im.GrayImageType = 6;
    im.MonoImageResolution = 601; im.MonoImageCompression = 1; im.MonoImageCompressionMathod = 5; im.MonoImageType = 7;
    CopyText(im.ImageScanPath, u"/img/扫描"); CopyText(im.CoverScanPath, u"/cover");
    im.IndexImage = 1;
    im.DjVuColorPara0 = 1; im.DjVuColorPara1 = 2; im.DjVuColorPara2 = 3;
    im.DjVuGrayPara0 = 4; im.DjVuGrayPara1 = 5; im.DjVuGrayPara2 = 6; im.DjVuMonoPara = 7;
    im.NoReCompressLossyImage = 1; im.UnchangeImage = 1;
    TemplateFontSettings& f = *t.GetFontOptions();
    f.SubstituteFonts = {{u"Arial", u"SimSun"}, {u"黑体", u"SimHei"}};
    // Loading returns the embedded fonts in sorted order, so the list is sorted here as well; in
    // another order the round trip would compare unequal. The count below has to match the number
    // of entries.
    f.EmbeddedFonts = {u"Arial", u"Times New Roman"};
    f.EmbeddedTTFFontCount = 2;
    QuirAdvancedOptions& p = *t.GetPlugInOptions();
    p.FILTER = 1; CopyText(p.FONTNAME, u"楷体"); CopyText(p.ENGLISHFONTNAME, u"Georgia");
    // Index 25 stands for size 12 in layer 2, and the file stores that pair, not the index. The
    // line break in the header is stored as "%d".
    p.FontSizeIndex = 25; p.TABSIZE = 8; CopyText(p.HEADER, u"line one\r\nline two");
    p.OCRTiff = 1; p.AutoJust = 1; p.OCRDJVU = 1; p.OCREMBFONT = 1; p.OutlineAnalyse = 1;
    p.IndentCharSize = 4.0f; p.ParaDistance = 9; p.LineValue = 1.25f; p.FontWinPrior = 1;
    CopyText(p.FontScanPath, u"/fonts"); CopyText(p.ImageScanPath, u"/book/images");
    // TXTSac and EPUBSac are not touched and keep their default of 1.
    // HandMadeTemplateLoadsEveryField expects 1 for both even where the file says FALSE, so a 0
    // set here would not survive the round trip.
    NormalOptions& n = *t.GetNormalOptions();
    n.QUIRVersion = 3; n.PDFSac = 1; n.PDFPara = 1; n.PDFTypePage = 1; n.PDFTable = 1; n.WORDSac = 1;
    n.ReadModePhone = 2; n.ReadModePad = 0; n.ReadModePC = 2; n.CSConversionIndex = 1; n.DeleteBlankPage = 1;
    n.PDFOutline = 1; n.PDFVertical = 1;
}

// Compares two templates group by group with non-fatal checks, so one run reports each group that
// differs. std::tie builds tuples of references, which compares many fields at once without
// copying them. A new field has to be added both to FillEverything and here, otherwise the round
// trip passes without looking at it. TrueTypeMap and the second image types are not compared; the
// hand-made template covers them.
void ExpectSameTemplate(CParaTPLX& a, CParaTPLX& b)
{
    EXPECT_EQ(a.GetName(), b.GetName());
    const auto& ia = *a.GetGeneralInfo();
    const auto& ib = *b.GetGeneralInfo();
    EXPECT_EQ(FieldText(ia.ParameterVersion), FieldText(ib.ParameterVersion));
    EXPECT_EQ(std::tie(ia.OutputMode, ia.PreProcessIsSet, ia.AdjustFuHaoXY, ia.Compatibility, ia.PatternType,
                       ia.PatternGray, ia.R, ia.G, ia.B, ia.SupportSearch, ia.FileFormat),
              std::tie(ib.OutputMode, ib.PreProcessIsSet, ib.AdjustFuHaoXY, ib.Compatibility, ib.PatternType,
                       ib.PatternGray, ib.R, ib.G, ib.B, ib.SupportSearch, ib.FileFormat));
    const auto& ga = *a.GetGeneralOptions();
    const auto& gb = *b.GetGeneralOptions();
    // The floats are compared exactly. That works because the sizes and margins used, such as
    // 148.5, 210.25 and -2.5, have exact binary forms and short decimal ones, so writing them as
    // text loses nothing.
    EXPECT_EQ(std::tie(ga.PageSizeWidth, ga.PageSizeHeight, ga.PageSizeUnitIndex, ga.PageSizeIndex, ga.PageMarginTop,
                       ga.PageMarginBottom, ga.PageMarginLeft, ga.PageMarginRight, ga.DeviceResolution,
                       ga.TextCompression, ga.TextCompressionMethod, ga.QUIRFileType),
              std::tie(gb.PageSizeWidth, gb.PageSizeHeight, gb.PageSizeUnitIndex, gb.PageSizeIndex, gb.PageMarginTop,
                       gb.PageMarginBottom, gb.PageMarginLeft, gb.PageMarginRight, gb.DeviceResolution,
                       gb.TextCompression, gb.TextCompressionMethod, gb.QUIRFileType));
    const auto& ma = *a.GetImageOptions();
    const auto& mb = *b.GetImageOptions();
    EXPECT_EQ(std::tie(ma.ColorImageResolution, ma.ColorImageCompression, ma.ColorImageCompressionMathod, ma.ColorImageType,
                       ma.GrayImageResolution, ma.GrayImageCompression, ma.GrayImageCompressionMathod, ma.GrayImageType,
                       ma.MonoImageResolution, ma.MonoImageCompression, ma.MonoImageCompressionMathod, ma.MonoImageType,
                       ma.IndexImage, ma.DjVuColorPara0, ma.DjVuColorPara1, ma.DjVuColorPara2, ma.DjVuGrayPara0,
                       ma.DjVuGrayPara1, ma.DjVuGrayPara2, ma.DjVuMonoPara, ma.NoReCompressLossyImage, ma.UnchangeImage),
              std::tie(mb.ColorImageResolution, mb.ColorImageCompression, mb.ColorImageCompressionMathod, mb.ColorImageType,
                       mb.GrayImageResolution, mb.GrayImageCompression, mb.GrayImageCompressionMathod, mb.GrayImageType,
                       mb.MonoImageResolution, mb.MonoImageCompression, mb.MonoImageCompressionMathod, mb.MonoImageType,
                       mb.IndexImage, mb.DjVuColorPara0, mb.DjVuColorPara1, mb.DjVuColorPara2, mb.DjVuGrayPara0,
                       mb.DjVuGrayPara1, mb.DjVuGrayPara2, mb.DjVuMonoPara, mb.NoReCompressLossyImage, mb.UnchangeImage));
    EXPECT_EQ(FieldText(ma.ImageScanPath), FieldText(mb.ImageScanPath));
    EXPECT_EQ(FieldText(ma.CoverScanPath), FieldText(mb.CoverScanPath));
    const auto& fa = *a.GetFontOptions();
    const auto& fb = *b.GetFontOptions();
    EXPECT_EQ(fa.SubstituteFonts, fb.SubstituteFonts);
    EXPECT_EQ(fa.EmbeddedFonts, fb.EmbeddedFonts);
    EXPECT_EQ(fa.EmbeddedAllTruetype, fb.EmbeddedAllTruetype);
    EXPECT_EQ(fa.EmbeddedTTFFontCount, fb.EmbeddedTTFFontCount);
    const auto& pa = *a.GetPlugInOptions();
    const auto& pb = *b.GetPlugInOptions();
    EXPECT_EQ(std::tie(pa.FILTER, pa.FontSizeIndex, pa.TABSIZE, pa.OCRTiff, pa.AutoJust, pa.OCRDJVU, pa.OCREMBFONT,
                       pa.OutlineAnalyse, pa.IndentCharSize, pa.ParaDistance, pa.LineValue, pa.FontWinPrior),
              std::tie(pb.FILTER, pb.FontSizeIndex, pb.TABSIZE, pb.OCRTiff, pb.AutoJust, pb.OCRDJVU, pb.OCREMBFONT,
                       pb.OutlineAnalyse, pb.IndentCharSize, pb.ParaDistance, pb.LineValue, pb.FontWinPrior));
    // std::pair deduces pointers from the array members, which loses their length, so FieldText
    // needs the capacity passed in. Font names and the longer texts have different capacities,
    // hence the two loops.
    for (auto [x, y] : {std::pair{pa.FONTNAME, pb.FONTNAME}, std::pair{pa.ENGLISHFONTNAME, pb.ENGLISHFONTNAME}})
        EXPECT_EQ(FieldText(x, kTemplateFontNameUnits), FieldText(y, kTemplateFontNameUnits));
    for (auto [x, y] : {std::pair{pa.HEADER, pb.HEADER}, std::pair{pa.FontScanPath, pb.FontScanPath},
                        std::pair{pa.ImageScanPath, pb.ImageScanPath}})
        EXPECT_EQ(FieldText(x, kTemplateTextUnits), FieldText(y, kTemplateTextUnits));
    const auto& na = *a.GetNormalOptions();
    const auto& nb = *b.GetNormalOptions();
    EXPECT_EQ(std::tie(na.QUIRVersion, na.PDFSac, na.PDFPara, na.PDFTypePage, na.PDFTable, na.TXTSac, na.WORDSac,
                       na.EPUBSac, na.ReadModePhone, na.ReadModePad, na.ReadModePC, na.CSConversionIndex,
                       na.DeleteBlankPage, na.PDFOutline, na.PDFVertical),
              std::tie(nb.QUIRVersion, nb.PDFSac, nb.PDFPara, nb.PDFTypePage, nb.PDFTable, nb.TXTSac, nb.WORDSac,
                       nb.EPUBSac, nb.ReadModePhone, nb.ReadModePad, nb.ReadModePC, nb.CSConversionIndex,
                       nb.DeleteBlankPage, nb.PDFOutline, nb.PDFVertical));
}

// Two objects that agree could still share a mistake made the same way in saving and loading, so
// after the comparison the file is also checked as text, independently of CParaTPLX.
TEST_F(ParaTPLXTest, EveryFieldReadsBackEqual)
{
    CParaTPLX written;
    FillEverything(written);
    ASSERT_EQ(written.SaveToFile(nullptr), kTemplateOk);
    CParaTPLX read;
    EXPECT_EQ(read.LoadFromFile(written.GetFileName()), kTemplateOk);
    ExpectSameTemplate(written, read);
    auto v = ReadWithPython(UserTemplate("全部 Fields.tplx"));
    EXPECT_EQ(v["GeneralInformation|ParameterTemplateName"], "全部 Fields");
    EXPECT_EQ(v["InputPlugIn0|FONTNAME"], "楷体");
    EXPECT_EQ(v["InputPlugIn0|HEADER"], "line one%dline two");
    // The index 25 set in FillEverything is split into FONTSIZE=12 and FONTLAYER=2; both keys are
    // needed to get back to the same index.
    EXPECT_EQ(v["InputPlugIn0|FONTSIZE"], "12");
    EXPECT_EQ(v["InputPlugIn0|FONTLAYER"], "2");
    EXPECT_EQ(v["JobOptionGeneral|PageSizeHeight"], "210.25");
    EXPECT_EQ(v["SubstituteFontList|Font2"], "黑体");
    EXPECT_EQ(v["EmbeddedTTFFontList|Font2"], "Times New Roman");
}

TEST_F(ParaTPLXTest, HandMadeTemplateLoadsEveryField)
{
    // The plug-in sections stand in an order other than the one a save uses: Book2PS, Txt2PS,
    // Tiff2PS instead of Txt2PS, Tiff2PS, Book2PS. They can only be told apart by their Name key,
    // which in the last section is not even the first key. AdjustFuHaoXY is given in lower case to
    // show that "true" counts as well.
    std::string text =
        "[GeneralInformation]\nQUIRFileType=2\nEmbeddedTTFFontCount=2\nOutputMode=5\n"
        "ParameterTemplateName=手工模板\nParameterVersion=V3.2\nPreProcessIsSet=TRUE\nSubstituteFontCount=1\n"
        "TrueTypeMapCount=1\nUsedInputPlugInCount=3\n"
        "[JobOptionGeneral]\nAdjustFuHaoXY=true\nDeviceResolution=300\nPageMarginBottom=1\nPageMarginLeft=2\n"
        "PageMarginRight=3\nPageMarginTop=4\nPageSizeHeight=297\nPageSizeIndex=9\nPageSizeWidth=210\n"
        "PageSizeUnitIndex=1\nPatternGray=50\nPatternType=2\nR=300\nG=7\nB=8\nCompatibility=6\n"
        "SupportSearch=TRUE\nFileFormat=TRUE\nTextCompression=TRUE\nTextCompressionMethod=3\n"
        "[JobOptionImage]\nColorImageCompression=TRUE\nColorImageType=2\nColorImageCompressionMathod=8\n"
        "ColorImageResolution=200\nGrayImageCompression=TRUE\nGrayImageType=3\nGrayImageCompressionMathod=9\n"
        "GrayImageResolution=201\nMonoImageCompression=TRUE\nMonoImageType=4\nMonoImageCompressionMathod=5\n"
        "MonoImageResolution=400\nIndexImage=TRUE\nCoverScanPath=/c\nImageScanPath=/i\nDjVuColorPara0=11\n"
        "DjVuColorPara1=12\nDjVuColorPara2=13\nDjVuGrayPara0=14\nDjVuGrayPara1=15\nDjVuGrayPara2=16\n"
        "DjVuMonoPara=17\nNoReCompressLossyImage=TRUE\nUnchangeImage=TRUE\n"
        "[EmbeddedTTFFontList]\nEmbeddedAllTruetype=FALSE\nFont1=Zeta\nFont2=Alpha\n"
        "[SubstituteFontList]\nFont1=Arial(Absent)\nSubFont1=SimSun(TrueType)\n"
        "[TrueTypeMapList]\nTrueType1=Courier\nTrueTypeMap1=Courier New\n"
        "[InputPlugIn0]\nName=Book2PS\nImageScanPath=/b\nFontScanPath=/f\nFontWinPrior=TRUE\n"
        "[InputPlugIn1]\nName=Txt2PS\nFILTER=TRUE\nFONTNAME=黑体\nENGLISHFONTNAME=Arial\nFONTSIZE=14\n"
        "FONTLAYER=2\nHEADER=head%dtail\nTABSIZE=6\nIndentCharSize=3\nParaDistance=5\nLineValue=1.5\n"
        "OutlineAnalyse=TRUE\n"
        "[InputPlugIn2]\nAutoJust=TRUE\nName=Tiff2PS\nNewTiff=TRUE\nOCRTiff=TRUE\nOCRDJVU=TRUE\nOCREMBFONT=TRUE\n"
        "[AdvancedInfo]\nCSConversionIndex=2\nDeleteBlankPage=1\n"
        "[NormalInformation]\nQUIRVersion=1\nPDFSac=TRUE\nPDFPara=TRUE\nPDFTable=TRUE\nPDFOutline=TRUE\n"
        "PDFVertical=TRUE\nPDFTypePage=TRUE\nTXTSac=FALSE\nWORDSac=TRUE\nEPUBSac=FALSE\nReadModePhone=1\n"
        "ReadModePad=0\nReadModePC=0\n";
    // The text holds Chinese names and therefore goes through Gbk(); the other hand-written files
    // in these tests are plain ASCII and are written as they stand.
    WriteFile(UserTemplate("hand.tplx"), Gbk(text.c_str()));
    CParaTPLX t;
    ASSERT_EQ(t.LoadFromFile(u"hand.tplx"), kTemplateOk);
    EXPECT_EQ(t.GetName(), u"手工模板");
    const auto& info = *t.GetGeneralInfo();
    EXPECT_EQ(FieldText(info.ParameterVersion), u"V3.2");
    // Sections and structs do not line up one to one: AdjustFuHaoXY, the pattern values and
    // SupportSearch come from [JobOptionGeneral] but land in the general info.
    EXPECT_EQ(std::tie(info.OutputMode, info.PreProcessIsSet, info.AdjustFuHaoXY, info.PatternGray, info.PatternType,
                       info.Compatibility, info.SupportSearch, info.FileFormat),
              std::make_tuple(5, 1, 1, 50, 2, 6, 1, 1));
    // R=300 does not fit in eight bits, so 256 is lost and 44 remains. The casts to int make a
    // failure print numbers instead of characters.
    EXPECT_EQ(std::make_tuple(int(info.R), int(info.G), int(info.B)), std::make_tuple(300 & 0xFF, 7, 8));
    const auto& g = *t.GetGeneralOptions();
    // The reverse crossing applies to QUIRFileType: it stands in [GeneralInformation] but belongs
    // to the general options.
    EXPECT_EQ(std::make_tuple(g.QUIRFileType, g.DeviceResolution, g.PageMarginBottom, g.PageMarginLeft, g.PageMarginRight,
                              g.PageMarginTop, g.PageSizeHeight, g.PageSizeIndex, g.PageSizeWidth, g.PageSizeUnitIndex,
                              g.TextCompression, g.TextCompressionMethod),
              std::make_tuple(2, 300, 1.0f, 2.0f, 3.0f, 4.0f, 297.0f, 9, 210.0f, 1, 1, 3));
    const auto& im = *t.GetImageOptions();
    // The file has no key for the second types. They take the value of the matching type key, so
    // ColorImageType=2 gives 2 and 2, and GrayImageType=3 gives 3 and 3.
    EXPECT_EQ(std::make_tuple(im.ColorImageCompression, im.ColorImageType, im.ColorImageSecondType,
                              im.ColorImageCompressionMathod, im.ColorImageResolution, im.GrayImageType,
                              im.GrayImageSecondType, im.GrayImageCompressionMathod, im.GrayImageResolution,
                              im.MonoImageType, im.MonoImageCompressionMathod, im.MonoImageResolution),
              std::make_tuple(1, 2, 2, 8, 200, 3, 3, 9, 201, 4, 5, 400));
    // The file does give DjVuGrayPara0=14, yet 0 is expected, because whether the gray parameters
    // are read depends on the gray method. Colour method 8 and mono method 5 do read theirs,
    // giving 11, 12, 13 and 17.
    EXPECT_EQ(std::make_tuple(im.IndexImage, im.DjVuColorPara0, im.DjVuColorPara1, im.DjVuColorPara2, im.DjVuGrayPara0,
                              im.DjVuMonoPara, im.NoReCompressLossyImage, im.UnchangeImage),
              std::make_tuple(1, 11, 12, 13, 0, 17, 1, 1))
        << "gray method 9 of a 3.2 file reads no gray parameters";
    EXPECT_EQ(FieldText(im.CoverScanPath), u"/c");
    EXPECT_EQ(FieldText(im.ImageScanPath), u"/i");
    const auto& f = *t.GetFontOptions();
    // Zeta comes first in the file, so this order shows that the load sorts the names.
    EXPECT_EQ(f.EmbeddedFonts, (std::vector<std::u16string>{u"Alpha", u"Zeta"}));
    // The endings "(Absent)" and "(TrueType)" are cut from the names on loading.
    // OnlyUserTemplatesContributeLists checks the limit of this rule, a marker at the start of a
    // name.
    EXPECT_EQ(f.SubstituteFonts, (FontNameMap{{u"Arial", u"SimSun"}}));
    EXPECT_EQ(f.TrueTypeMap, (FontNameMap{{u"Courier", u"Courier New"}}));
    const auto& p = *t.GetPlugInOptions();
    EXPECT_EQ(FieldText(p.FONTNAME), u"黑体");
    EXPECT_EQ(FieldText(p.ENGLISHFONTNAME), u"Arial");
    EXPECT_EQ(FieldText(p.HEADER), u"head\r\ntail");
    // ImageScanPath appears twice in the file: /b in the Book2PS section belongs to the plug-in
    // options and /i in [JobOptionImage] to the image options, so a mix-up would show.
    EXPECT_EQ(FieldText(p.ImageScanPath), u"/b");
    EXPECT_EQ(FieldText(p.FontScanPath), u"/f");
    // FONTSIZE=14 with FONTLAYER=2 is index 26, the entry after size 12 at 25. The fields come
    // from three different plug-in sections but share one options struct.
    EXPECT_EQ(std::make_tuple(p.FILTER, p.FontSizeIndex, p.TABSIZE, p.IndentCharSize, p.ParaDistance, p.LineValue,
                              p.OutlineAnalyse, p.FontWinPrior, p.AutoJust, p.OCRTiff, p.OCRDJVU, p.OCREMBFONT),
              std::make_tuple(1, 26, 6, 3.0f, 5, 1.5f, 1, 1, 1, 1, 1, 1));
    const auto& n = *t.GetNormalOptions();
    // TXTSac and EPUBSac are FALSE in the file and 1 in the object, whereas ReadModePad and
    // ReadModePC do take the 0 they are given. The last two values come from [AdvancedInfo], not
    // from [NormalInformation].
    EXPECT_EQ(std::make_tuple(n.QUIRVersion, n.PDFSac, n.PDFPara, n.PDFTable, n.PDFOutline, n.PDFVertical, n.PDFTypePage,
                              n.TXTSac, n.WORDSac, n.EPUBSac, n.ReadModePhone, n.ReadModePad, n.ReadModePC,
                              n.CSConversionIndex, n.DeleteBlankPage),
              std::make_tuple(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 2, 1));
}

// Saves twice to the same file, the second time with shorter lists. The two lists are treated
// differently: surplus embedded font keys are removed, while surplus substitution pairs stay in
// the file and only the smaller count keeps a load from seeing them.
TEST_F(ParaTPLXTest, ShrunkenListsOnSave)
{
    CParaTPLX t;
    t.SetName(u"lists");
    auto& f = *t.GetFontOptions();
    f.EmbeddedFonts = {u"A", u"B", u"C", u"D", u"E"};
    f.EmbeddedTTFFontCount = 5;
    f.SubstituteFonts = {{u"a", u"1"}, {u"b", u"2"}, {u"c", u"3"}};
    ASSERT_EQ(t.SaveToFile(nullptr), kTemplateOk);
    f.EmbeddedFonts = {u"A", u"B"};
    f.EmbeddedTTFFontCount = 2;
    f.SubstituteFonts = {{u"z", u"9"}};
    ASSERT_EQ(t.SaveToFile(nullptr), kTemplateOk);
    auto v = ReadWithPython(UserTemplate("lists.tplx"));
    EXPECT_EQ(v.count("EmbeddedTTFFontList|Font2"), 1u);
    EXPECT_EQ(v.count("EmbeddedTTFFontList|Font3"), 0u);
    EXPECT_EQ(v.count("EmbeddedTTFFontList|Font5"), 0u);
    // The pair z, 9 overwrites the first slot, which held a, 1 after the first save. Slots two and
    // three still hold b and c.
    EXPECT_EQ(v["SubstituteFontList|Font1"], "z");
    EXPECT_EQ(v["SubstituteFontList|Font3"], "c") << "surplus pairs stay, hidden by the count";
    EXPECT_EQ(v["GeneralInformation|SubstituteFontCount"], "1");
    CParaTPLX back;
    // With a count of 1 the load stops after the first pair, so the leftovers do not come back.
    back.LoadFromFile(u"lists.tplx");
    EXPECT_EQ(back.GetFontOptions()->SubstituteFonts, (FontNameMap{{u"z", u"9"}}));
}

// EmbeddedTTFFontCount may be larger than the vector. The save then limits the stored count to the
// entries that exist, so 4 with one font becomes 1 and no empty Font2 to Font4 keys appear.
TEST_F(ParaTPLXTest, CountAboveTheListWritesOnlyTheList)
{
    CParaTPLX t;
    t.SetName(u"count");
    t.GetFontOptions()->EmbeddedFonts = {u"A"};
    t.GetFontOptions()->EmbeddedTTFFontCount = 4;
    ASSERT_EQ(t.SaveToFile(nullptr), kTemplateOk);
    auto v = ReadWithPython(UserTemplate("count.tplx"));
    EXPECT_EQ(v["GeneralInformation|EmbeddedTTFFontCount"], "1");
    EXPECT_EQ(v.count("EmbeddedTTFFontList|Font2"), 0u);
}

struct ListCase
{
    const char* file;
    bool inUserFolder;
    bool listsRead;
};

TEST_F(ParaTPLXTest, OnlyUserTemplatesContributeLists)
{
    // One body is used for three files, so differing results can only come from the extension and
    // the folder. The marker at the start of Font1 and the empty TrueType1 are edge cases for the
    // name handling.
    const char* body = "[GeneralInformation]\nSubstituteFontCount=1\nTrueTypeMapCount=1\n"
                       "[SubstituteFontList]\nFont1=(Absent)x\nSubFont1=y\n[TrueTypeMapList]\nTrueType1=\nTrueTypeMap1=z\n";
    WriteFile(UserTemplate("u.tplx"), body);
    WriteFile(UserTemplate("u.tpl"), body);
    std::filesystem::create_directories(temp.Path() + "/inst/ParamTPL");
    WriteFile(temp.Path() + "/inst/ParamTPL/b.tpdx", body);
    CParaTPLX t;
    t.LoadFromFile(u"u.tplx");
    // "(Absent)" at the start of a name is part of the name and is kept; it is cut only as an
    // ending. An empty font name is a valid key too.
    EXPECT_EQ(t.GetFontOptions()->SubstituteFonts, (FontNameMap{{u"(Absent)x", u"y"}}));
    EXPECT_EQ(t.GetFontOptions()->TrueTypeMap, (FontNameMap{{u"", u"z"}}));
    // The same object is used again, still holding the lists of u.tplx. The empty maps therefore
    // show two things: a .tpl file contributes no lists, and a load clears what an earlier one
    // left.
    t.LoadFromPath(U16(UserTemplate("u.tpl").c_str()));
    EXPECT_TRUE(t.GetFontOptions()->SubstituteFonts.empty());
    EXPECT_TRUE(t.GetFontOptions()->TrueTypeMap.empty());
    t.LoadFromPath(U16((temp.Path() + "/inst/ParamTPL/b.tpdx").c_str()));
    EXPECT_TRUE(t.GetFontOptions()->SubstituteFonts.empty());
}

TEST_F(ParaTPLXTest, OlderVersionsDeriveDjVuParameters)
{
    // p0 to p2 and mono are the expected parameters, with -1 meaning that the load must not touch
    // them. In V3.0, colour method 9 gives 25, 30, 34 and method 10 gives 29, 34, 38; mono method
    // 6 gives 15 and method 7 gives 100. V2 follows the same path with method 8. The last two rows
    // derive nothing: V3.1 is not an older version, and methods 3 and 2 have no parameters to
    // derive.
    struct Case { const char* version; int method; int p0, p1, p2; int monoMethod; int mono; } cases[] = {
        {"V3.0", 9, 25, 30, 34, 6, 15}, {"V3.0", 10, 29, 34, 38, 7, 100}, {"V2", 8, 20, 25, 28, 5, 0},
        {"V3.1", 9, -1, -1, -1, 6, -1}, {"V3.0", 3, -1, -1, -1, 2, -1}};
    for (const auto& c : cases) {
        // DjVuColorPara0=99 is a decoy: none of the rows expects it, so a parameter that is stored
        // but should be ignored would be noticed.
        WriteFile(UserTemplate("v.tplx"), std::string("[GeneralInformation]\nParameterVersion=") + c.version +
                                              "\n[JobOptionImage]\nColorImageCompressionMathod=" + std::to_string(c.method) +
                                              "\nMonoImageCompressionMathod=" + std::to_string(c.monoMethod) +
                                              "\nDjVuColorPara0=99\n");
        CParaTPLX t;
        // The reference is taken before the load and read after it, so the load has to fill the
        // existing options struct and not replace it.
        auto& im = *t.GetImageOptions();
        // The value -1 is needed because 0 is a real result, for mono method 5 in V2; starting
        // from 0 would hide whether the load wrote the field.
        im.DjVuColorPara0 = im.DjVuColorPara1 = im.DjVuColorPara2 = im.DjVuMonoPara = -1;
        t.LoadFromFile(u"v.tplx");
        EXPECT_EQ(std::make_tuple(im.DjVuColorPara0, im.DjVuColorPara1, im.DjVuColorPara2, im.DjVuMonoPara),
                  std::make_tuple(c.p0, c.p1, c.p2, c.mono)) << c.version << " method " << c.method;
        EXPECT_EQ(im.ColorImageCompressionMathod, c.method) << "the method stays as read";
    }
}

TEST_F(ParaTPLXTest, PlugInSectionsFoundByExactName)
{
    // In the first row the count of 0 hides a section that exists, and in the second the name
    // differs in case, so both give the defaults 11, 4 and 0. In the third the sections are out of
    // order and number 1 is missing, yet a count of 3 covers 0 to 2 and both are found. Size 13
    // has no entry and gives -1.
    struct Case { const char* body; int sizeIndex; int tab; int autoJust; } cases[] = {
        {"[GeneralInformation]\nUsedInputPlugInCount=0\n[InputPlugIn0]\nName=Txt2PS\nTABSIZE=9\n", 11, 4, 0},
        {"[GeneralInformation]\nUsedInputPlugInCount=1\n[InputPlugIn0]\nName=txt2ps\nTABSIZE=9\n", 11, 4, 0},
        {"[GeneralInformation]\nUsedInputPlugInCount=3\n[InputPlugIn2]\nName=Txt2PS\nTABSIZE=9\nFONTSIZE=13\n"
         "[InputPlugIn0]\nName=Tiff2PS\nAutoJust=TRUE\n", -1, 9, 1},
    };
    for (const auto& c : cases) {
        WriteFile(UserTemplate("p.tplx"), c.body);
        CParaTPLX t;
        // Starts at 1 so that the 0 expected in the first two rows proves a reset when there is no
        // Tiff2PS section to read.
        t.GetPlugInOptions()->AutoJust = 1;
        t.LoadFromFile(u"p.tplx");
        const auto& p = *t.GetPlugInOptions();
        EXPECT_EQ(std::make_tuple(p.FontSizeIndex, p.TABSIZE, p.AutoJust), std::make_tuple(c.sizeIndex, c.tab, c.autoJust))
            << c.body;
    }
}

// A font size index has meaning only together with the interface language: the same file gives
// index 10 before the switch and 7 after it. An index must therefore not be carried from one
// language to the other; the size in the file is the stable value.
TEST_F(ParaTPLXTest, InterfaceLanguageShiftsFontSizes)
{
    WriteFile(UserTemplate("s.tplx"), "[GeneralInformation]\nUsedInputPlugInCount=1\n"
                                      "[InputPlugIn0]\nName=Txt2PS\nFONTSIZE=10.5\nFONTLAYER=1\n");
    CParaTPLX t;
    t.LoadFromFile(u"s.tplx");
    EXPECT_EQ(t.GetPlugInOptions()->FontSizeIndex, 10);
    SetLanguage(true);
    t.LoadFromFile(u"s.tplx");
    EXPECT_EQ(t.GetPlugInOptions()->FontSizeIndex, 7);
    t.SetName(u"english");
    ASSERT_EQ(t.SaveToFile(nullptr), kTemplateOk);
    auto v = ReadWithPython(UserTemplate("english.tplx"));
    // The size survives the change of language, but the layer does not: the file that was loaded
    // said 1, and the new one says 2.
    EXPECT_EQ(v["InputPlugIn0|FONTSIZE"], "10.5");
    EXPECT_EQ(v["InputPlugIn0|FONTLAYER"], "2");
}

// A failed load still overwrites the object. The 77 set here becomes 0, so a caller can't count on
// keeping its old settings after kTemplateFailed. These values also differ from those of a fresh
// object: QUIRFileType is 0 instead of 1 and TextCompression is off instead of on, while TXTSac
// and ReadModePad are 1 in both cases.
TEST_F(ParaTPLXTest, MissingFileGivesReadDefaults)
{
    CParaTPLX t;
    t.GetImageOptions()->ColorImageResolution = 77;
    EXPECT_EQ(t.LoadFromFile(u"absent.tplx"), kTemplateFailed);
    const auto& p = *t.GetPlugInOptions();
    EXPECT_EQ(t.GetImageOptions()->ColorImageResolution, 0);
    EXPECT_EQ(t.GetGeneralOptions()->QUIRFileType, 0);
    EXPECT_EQ(t.GetGeneralOptions()->TextCompression, 0);
    EXPECT_EQ(std::make_tuple(p.FontSizeIndex, p.TABSIZE, p.AutoJust, p.OCRTiff), std::make_tuple(11, 4, 0, 0));
    EXPECT_EQ(std::make_tuple(t.GetNormalOptions()->TXTSac, t.GetNormalOptions()->ReadModePad), std::make_tuple(1, 1));
}

// Loads the built-in templates by file name. The name can't be had by cutting off the extension,
// since QUIRA.tpdx has to report "QUIR/A" with the slash that its file name lacks. The files
// differ in QUIRFileType, from 1 to 3, and only the OCR template switches OCRTiff on.
TEST_F(ParaTPLXTest, BuiltInTemplatesOfTheInstallationLoad)
{
    struct Case { const char16_t* file; const char16_t* name; int type; int ocr; } cases[] = {
        {u"QUIR.tpdx", u"QUIR", 1, 0}, {u"QUIRA.tpdx", u"QUIR/A", 2, 0},
        {u"QUIRM.tpdx", u"QUIR/M", 3, 0}, {u"QUIR(OCR).tpdx", u"QUIR(OCR)", 1, 1}};
    for (const auto& c : cases) {
        CParaTPLX t;
        ASSERT_EQ(t.LoadFromFile(c.file), kTemplateOk) << Utf8(c.file);
        EXPECT_EQ(t.GetName(), c.name);
        EXPECT_EQ(t.GetGeneralOptions()->QUIRFileType, c.type);
        EXPECT_EQ(t.GetPlugInOptions()->OCRTiff, c.ocr);
        EXPECT_EQ(FieldText(t.GetPlugInOptions()->FONTNAME), u"宋体");
        EXPECT_EQ(t.GetPlugInOptions()->FontSizeIndex, 10);
    }
}

TEST_F(ParaTPLXTest, SaveFailuresWarnAndReturnZero)
{
    SetMessageBoxHandler(CountWarning);
    g_warnings = 0;
    CParaTPLX t;
    t.SetName(u"ro");
    ASSERT_EQ(t.SaveToFile(nullptr), kTemplateOk);
    // Makes the existing file read-only, so the next save has to fail and leave the old bytes as
    // they were.
    chmod(UserTemplate("ro.tplx").c_str(), 0444);
    std::string before = ReadFile(UserTemplate("ro.tplx"));
    // Without a changed setting, a save that did go through would write the same bytes, and the
    // comparison below could not notice it.
    t.GetGeneralOptions()->DeviceResolution = 5;
    EXPECT_EQ(t.SaveToFile(nullptr), kTemplateFailed);
    EXPECT_EQ(ReadFile(UserTemplate("ro.tplx")), before);
    // With the template folder gone the save fails, as it does not create the folder itself.
    std::filesystem::remove_all(UserFolder() + "ParamTPL");
    CParaTPLX fresh;
    fresh.SetName(u"nofolder");
    EXPECT_EQ(fresh.SaveToFile(nullptr), kTemplateFailed);
    EXPECT_EQ(FieldText(fresh.GetGeneralInfo()->ParameterVersion), u"") << "unchanged when nothing was opened";
    CParaTPLX longName;
    longName.SetName(std::u16string(300, u'n'));
    EXPECT_EQ(longName.SaveToFile(nullptr), kTemplateFailed);
    // One warning for each of the three failed saves: the read-only file, the missing folder and
    // the name of 300 characters. The first save succeeded and adds none.
    EXPECT_EQ(g_warnings, 3);
}

// Oversized or malformed values must neither stop the load nor run past a field. Texts are cut to
// fit and the rest is still read, with kTemplateTruncated telling the caller that something was
// shortened. The counts cover the largest 32-bit value, a negative one and one beyond 32 bits.
TEST_F(ParaTPLXTest, HostileValuesAreBoundedAndReported)
{
    std::string text = "[GeneralInformation]\nParameterVersion=V3.1234567890123\nEmbeddedTTFFontCount=2147483647\n"
                       "SubstituteFontCount=-5\nTrueTypeMapCount=99999999999\nUsedInputPlugInCount=2147483647\n"
                       "[InputPlugIn0]\nName=Txt2PS\nFONTNAME=" + std::string(40, 'F') +
                       "\nHEADER=" + std::string(600, 'H') + "\nFONTSIZE=1e400\n"
                       "[JobOptionGeneral]\nPageSizeWidth=-1e300\nPageSizeHeight=nan\n";
    WriteFile(UserTemplate("hostile.tplx"), text);
    CParaTPLX t;
    EXPECT_EQ(t.LoadFromFile(u"hostile.tplx"), kTemplateTruncated);
    // Nine characters are kept of the version, 31 of the 40 in the font name and 254 of the 600 in
    // the header.
    EXPECT_EQ(FieldText(t.GetGeneralInfo()->ParameterVersion), u"V3.123456");
    EXPECT_EQ(FieldText(t.GetPlugInOptions()->FONTNAME), std::u16string(31, u'F'));
    EXPECT_EQ(FieldText(t.GetPlugInOptions()->HEADER).size(), 254u);
    // The file claims 2147483647 embedded fonts but has no list section. The load must not loop
    // that often or reserve that much; a single empty name is what remains.
    EXPECT_EQ(t.GetFontOptions()->EmbeddedFonts, (std::vector<std::u16string>{u""}));
    // 1e400 is beyond the range of a double, so no size entry can match it and the index becomes
    // the custom one.
    EXPECT_EQ(t.GetPlugInOptions()->FontSizeIndex, kFontSizeCustom);
    // -1e300 doesn't fit in a float, so only the sign is checked, not a particular value.
    EXPECT_LT(t.GetGeneralOptions()->PageSizeWidth, 0.0f);

    // These names are refused before any file is looked for, with a code of their own that differs
    // from the one for a missing file. The second goes into "a" and then up twice, so it ends one
    // level above the template folder just like the first.
    for (const char16_t* bad : {u"../escape.tplx", u"a/../../b.tpdx", u""})
        EXPECT_EQ(t.LoadFromFile(bad), kTemplateBadName) << Utf8(bad);
    EXPECT_EQ(t.LoadFromFile(std::u16string(400, u'x') + u".tplx"), kTemplateBadName);
}

}  // namespace

namespace {

// Reads a file unchanged, without newline translation. A file that can't be opened gives an empty
// string, so two missing files would compare equal; callers have to check first that the saves
// succeeded.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// SaveToPath must produce byte for byte what SaveToFile would put in the template folder, without
// touching that folder. It also has to replace a file already at the target and leave nothing else
// beside it.
TEST_F(ParaTPLXTest, SaveToPathWritesElsewhereWhatTheFolderWouldHold)
{
    namespace fs = std::filesystem;
    std::string elsewhere = UserFolder() + "../export";
    fs::create_directories(elsewhere);
    CParaTPLX tpl;
    tpl.SetName(u"Exported");
    tpl.GetGeneralOptions()->PageMarginTop = 12.5f;
    std::string target = elsewhere + "/Exported.tplx";
    // The temporary stream is closed at the end of this statement, so the old content is on disk
    // before the save replaces it.
    std::ofstream(target) << "old";
    ASSERT_EQ(tpl.SaveToPath(target.c_str()), kTemplateOk);
    // Has to be checked before the SaveToFile call below creates this file.
    EXPECT_FALSE(fs::exists(UserTemplate("Exported.tplx"))) << "nothing in the template folder";
    ASSERT_EQ(tpl.SaveToFile(nullptr), kTemplateOk);
    EXPECT_EQ(FileBytes(target), FileBytes(UserTemplate("Exported.tplx")));
    // Counts the entries in the export folder; a working file left over from the save would make
    // it two.
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(elsewhere)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u) << "no file left beside the target";
    // Failures of SaveToPath are reported only through the return value, unlike those of
    // SaveToFile, which also show a warning. The handler is installed to prove that a missing
    // folder, a null path and an empty path raise no box.
    SetMessageBoxHandler(CountWarning);
    g_warnings = 0;
    EXPECT_EQ(tpl.SaveToPath((elsewhere + "/missing/x.tplx").c_str()), kTemplateFailed);
    EXPECT_EQ(tpl.SaveToPath(nullptr), kTemplateFailed);
    EXPECT_EQ(tpl.SaveToPath(""), kTemplateFailed);
    EXPECT_EQ(g_warnings, 0) << "no box";
    // Takes CountWarning out again so that boxes raised by later tests don't reach the counter.
    SetMessageBoxHandler(nullptr);
    fs::remove_all(elsewhere);
}

// The tests the core makes on ConvertOptions and the font resolution
// through its maps.
#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "CoreTestSupport.h"
#include "core/FontResolve.h"
#include "core/OptionTests.h"
#include "platform/SystemFonts.h"

namespace {

// One block of options set up by `set`, and the switches it should give.
struct SwitchCase {
    // Printed when an expectation of the row fails. All rows run through the same lines, so this
    // label is what tells them apart.
    const char* what;
    // Gets a newly constructed ConvertOptions, so a row has to state its whole setup and can't
    // lean on the row before it.
    std::function<void(ConvertOptions&)> set;
    // Rows fill these by position, in the order in which the test loop asks the eight switches. A
    // new switch has to take the same place here, in each row and in the loop.
    bool analysis, paragraphs, pageType, tables, outline, vertical, text, epub;
};

// The array is cleared before the copy because rows call this twice. "/in/book.ZID" is one
// character shorter than the "/in/paper.pdf" that AllOn wrote, and without the fill the old last
// letter would stay, giving "/in/book.ZIDf". The path has to be shorter than the array, so that a
// zero remains to end it.
void Source(ConvertOptions& o, const char16_t* path)
{
    std::u16string text(path);
    std::fill(std::begin(o.SourcePathCopy), std::end(o.SourcePathCopy), u'\0');
    std::copy(text.begin(), text.end(), o.SourcePathCopy);
}

// The baseline in which all eight switches are expected true. A row that then changes one field
// shows the effect of that field alone.
void AllOn(ConvertOptions& o)
{
    Source(o, u"/in/paper.pdf");
    o.PDFSegmenta = o.PDFPara = o.PDFTypePage = o.PDFTable = o.PDFOutline = o.PDFVertical = 1;
    o.TXTSegmenta = o.EPUBSegmenta = 1;
    // The subset guards all the switches: the rows expect 2 to turn all eight off, while 1 and 3
    // leave them on.
    o.QUIRFileType = 1;
}

TEST(OptionSwitches, FollowTheFieldsAndTheirGuards)
{
    // Each setter calls AllOn first and overrides afterwards, since AllOn would overwrite the path
    // and the fields. The rows show how the switches depend on each other: without PDFSegmenta the
    // six layout switches fall; without PDFPara, analysis and page type stay but tables, outline
    // and vertical fall with the paragraphs; without PDFTable only the tables fall. The text and
    // EPUB switches ignore all of these, yet still follow the subset and source kind 1.
    const SwitchCase cases[] = {
        {"all on, PDF source", AllOn, true, true, true, true, true, true, true, true},
        {"ZID source", [](ConvertOptions& o) { AllOn(o); Source(o, u"/in/book.ZID"); },
         true, true, true, true, true, true, true, true},
        {"text source", [](ConvertOptions& o) { AllOn(o); Source(o, u"/in/notes.txt"); },
         false, false, false, false, false, false, true, true},
        {"subset A", [](ConvertOptions& o) { AllOn(o); o.QUIRFileType = 2; },
         false, false, false, false, false, false, false, false},
        {"subset M", [](ConvertOptions& o) { AllOn(o); o.QUIRFileType = 3; },
         true, true, true, true, true, true, true, true},
        {"analysis failed", [](ConvertOptions& o) { AllOn(o); o.LayoutAnalysisFailed = 1; },
         false, false, false, false, false, false, true, true},
        {"source kind 1", [](ConvertOptions& o) { AllOn(o); o.SourceKindWord = 1; },
         false, false, false, false, false, false, false, false},
        {"source kind 2", [](ConvertOptions& o) { AllOn(o); o.SourceKindWord = 2; },
         false, false, false, false, false, false, true, true},
        {"no segmentation", [](ConvertOptions& o) { AllOn(o); o.PDFSegmenta = 0; },
         false, false, false, false, false, false, true, true},
        {"no paragraphs", [](ConvertOptions& o) { AllOn(o); o.PDFPara = 0; },
         true, false, true, false, false, false, true, true},
        {"only tables off", [](ConvertOptions& o) { AllOn(o); o.PDFTable = 0; },
         true, true, true, false, true, true, true, true},
        {"text and EPUB structure off", [](ConvertOptions& o) { AllOn(o); o.TXTSegmenta = o.EPUBSegmenta = 0; },
         true, true, true, true, true, true, false, false},
    };
    for (const SwitchCase& c : cases) {
        ConvertOptions options;
        c.set(options);
        EXPECT_EQ(UseLayoutAnalysis(&options), c.analysis) << c.what;
        EXPECT_EQ(UseLayoutParagraphs(&options), c.paragraphs) << c.what;
        EXPECT_EQ(UseLayoutPageType(&options), c.pageType) << c.what;
        EXPECT_EQ(UseLayoutTables(&options), c.tables) << c.what;
        EXPECT_EQ(UseLayoutOutline(&options), c.outline) << c.what;
        EXPECT_EQ(UseLayoutVertical(&options), c.vertical) << c.what;
        EXPECT_EQ(UseTextStructure(&options), c.text) << c.what;
        EXPECT_EQ(UseEpubStructure(&options), c.epub) << c.what;
    }
    // Null options must answer false instead of being read. The three calls cover the base layout
    // switch, the text switch and a layout switch that also depends on paragraphs.
    EXPECT_FALSE(UseLayoutAnalysis(nullptr));
    EXPECT_FALSE(UseTextStructure(nullptr));
    EXPECT_FALSE(UseLayoutVertical(nullptr));
}

TEST(OptionValues, AreReadAsTheirFieldsSay)
{
    ConvertOptions options;
    options.ParaDistance = 3;
    options.IndentCharSize = 2.9f;
    options.LineValue = 0.75f;
    options.PageSizeWidth = 148.0f;
    options.PageSizeHeight = 210.0f;
    options.QUIRVersion = 1;
    options.NoReCompressLossyImage = 1;
    // The distance comes back as half the stored field, 3 giving 1.5. Exact comparison works
    // because 1.5, 0.75 and the page sizes have exact binary forms.
    EXPECT_EQ(GetParaDistance(&options), 1.5);
    EXPECT_EQ(GetIndentCharSize(&options), 2);
    EXPECT_EQ(GetLineValue(&options), 0.75f);
    EXPECT_EQ(GetPageSizeWidth(&options), 148.0f);
    EXPECT_EQ(GetPageSizeHeight(&options), 210.0f);
    EXPECT_EQ(GetQUIRVersion(&options), 1);
    EXPECT_TRUE(GetNoReCompressLossyImage(&options));
    // The next two fields were not set above, so these lines check what a newly constructed
    // ConvertOptions answers.
    EXPECT_FALSE(GetUnchangeImage(&options));
    EXPECT_FALSE(GetOutlineAnalyse(&options));
    EXPECT_FALSE(HasHeader(&options));
    // One character in the first place is enough to count as a header. The false answer has to be
    // checked before this write.
    options.HEADER[0] = u'H';
    EXPECT_TRUE(HasHeader(&options));
    EXPECT_EQ(GetQUIRVersion(nullptr), 0);
    EXPECT_EQ(GetParaDistance(nullptr), 0.0);
    EXPECT_FALSE(HasHeader(nullptr));
}

// The indent is truncated to an integer; reals no integer holds, and no
// number at all, are bounded rather than cast.
TEST(OptionValues, TheIndentIsTruncatedWithinTheIntegersRange)
{
    // The bound 2147483520 is 2^31 - 128, the largest float below 2^31, as floats of that size lie
    // 128 apart. 2147483648.0f is one step too far for int32_t and comes back as the bound. The
    // negative side mirrors it: -2147483648 would fit the integer, but -2147483520 is expected.
    // Infinities and NaN give 0, unlike the largest finite floats, which give the bound.
    const struct {
        float value;
        int32_t indent;
    } cases[] = {{2.9f, 2},
                 {-2.9f, -2},
                 {0.0f, 0},
                 {2147483520.0f, 2147483520},
                 {2147483648.0f, 2147483520},
                 {-2147483648.0f, -2147483520},
                 {1e30f, 2147483520},
                 {-1e30f, -2147483520},
                 {std::numeric_limits<float>::max(), 2147483520},
                 {std::numeric_limits<float>::lowest(), -2147483520},
                 {std::numeric_limits<float>::infinity(), 0},
                 {-std::numeric_limits<float>::infinity(), 0},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases) {
        ConvertOptions options;
        options.IndentCharSize = c.value;
        EXPECT_EQ(GetIndentCharSize(&options), c.indent) << c.value;
    }
    EXPECT_EQ(GetIndentCharSize(nullptr), 0);
}

TEST(EmbeddedFaces, AreLookedUpWithoutSpacesKeepingCase)
{
    ConvertOptions options;
    // The list holds names without spaces, and the face asked for loses its spaces before the
    // comparison: "Times New Roman" becomes "TimesNewRoman" and matches, while "TIMES NEW ROMAN"
    // becomes "TIMESNEWROMAN" and does not.
    options.EmbeddedTTFFontList = {u"TimesNewRoman", u"宋体"};
    EXPECT_TRUE(IsFaceEmbedded(&options, u"Times New Roman"));
    EXPECT_FALSE(IsFaceEmbedded(&options, u"TIMES NEW ROMAN"));
    EXPECT_TRUE(IsFaceEmbedded(&options, u"宋 体"));
    EXPECT_FALSE(IsFaceEmbedded(&options, u"Arial"));
    EXPECT_FALSE(IsFaceEmbedded(&options, nullptr));
    // Set only after Arial was refused, so that the change to true can come from this flag alone.
    options.EmbeddedAllTruetype = 1;
    EXPECT_TRUE(IsFaceEmbedded(&options, u"Arial"));
    EXPECT_FALSE(IsFaceEmbedded(nullptr, u"Arial"));
}

TEST(FaceSubstitutes, NeedAnAliasFirst)
{
    ConvertOptions options;
    // "My Face" loses its space, its alias is "Other", and the substitute of "Other" is "Chosen".
    // "Lonely" has the alias "Nobody", which has no substitute, so the search goes on with
    // "Lonely" itself and finds "Direct".
    options.FaceAliasMap = {{u"MyFace", u"Other"}, {u"Lonely", u"Nobody"}};
    options.SubstituteFontList = {{u"Other", u"Chosen"}, {u"Lonely", u"Direct"}, {u"Plain", u"Never"}};
    std::u16string substitute;
    EXPECT_TRUE(ResolveFaceSubstitute(&options, u"My Face", substitute));
    EXPECT_EQ(substitute, u"Chosen");
    EXPECT_TRUE(ResolveFaceSubstitute(&options, u"Lonely", substitute));
    EXPECT_EQ(substitute, u"Direct") << "the face itself after its alias";
    // A marker that shows a failed search leaves the caller's string as it was. "Plain" has a
    // substitute in the list, but without an alias that entry is not reached.
    substitute = u"unchanged";
    EXPECT_FALSE(ResolveFaceSubstitute(&options, u"Plain", substitute)) << "no alias: nothing searched";
    EXPECT_EQ(substitute, u"unchanged");
    EXPECT_FALSE(ResolveFaceSubstitute(nullptr, u"My Face", substitute));
}

class FontFiles : public CoreTest
{
protected:
    // A test may call this again between two resolutions and expects the second to follow the new
    // language, so a value kept from before the rewrite would fail it.
    void Language(const char* value)
    {
        WriteSysParam(std::string("[LanguageVersion]\r\nLanguage=") + value + "\r\n");
    }
};

TEST_F(FontFiles, AFaceMissingFromTheMapsFallsBackByLanguage)
{
    ConvertOptions options;
    FontResolution out;
    Language("CHS");
    // The result -1 reports that the face was not found, but the output is still filled with a
    // default font whose file exists.
    EXPECT_EQ(ResolveFontFile(&options, u"Some Face", out), -1);
    EXPECT_TRUE(out.usedDefault);
    EXPECT_EQ(out.resolvedFace, u"宋体");
    EXPECT_FALSE(out.path.empty());
    EXPECT_TRUE(FileExists(U8(out.path))) << U8(out.path);

    Language("ENU");
    EXPECT_EQ(ResolveFontFile(&options, u"Some Face", out), -1);
    EXPECT_EQ(out.resolvedFace, u"Arial");
    EXPECT_TRUE(out.usedDefault);
}

TEST_F(FontFiles, TheMapsGiveTheFileDirectlyOrThroughAnAlias)
{
    std::u16string installed = platform::MatchSystemFont(u"DejaVu Sans");
    if (installed.empty())
        GTEST_SKIP() << "no installed font";
    // The maps hold bare file names while the resolver returns full paths. Without a slash, rfind
    // gives npos, and adding 1 wraps to 0, which keeps the whole string.
    std::u16string fileName = installed.substr(installed.rfind(u'/') + 1);
    ConvertOptions options;
    // The keys are in upper case. The face asked for is looked up without spaces, "DejaVu Sans" as
    // "DEJAVUSANS", while the alias value keeps its space, "other name" as "OTHER NAME".
    options.TrueTypeFileMap = {{u"DEJAVUSANS", fileName}, {u"OTHER NAME", fileName}};
    options.FaceAliasMap = {{u"ALIASED", u"other name"}};
    FontResolution out;
    EXPECT_EQ(ResolveFontFile(&options, u"DejaVu Sans", out), 0);
    EXPECT_EQ(out.path, installed);
    EXPECT_EQ(out.resolvedFace, u"DejaVu Sans");
    EXPECT_FALSE(out.usedDefault);
    EXPECT_EQ(ResolveFontFile(&options, u"Aliased", out), 0);
    EXPECT_EQ(out.path, installed);
    EXPECT_EQ(ResolveFontFileByCharset(&options, u"dejavu sans", 0, out), 0);
    EXPECT_EQ(out.path, installed);
}

TEST_F(FontFiles, InstalledFilesAreListedOnlyWhenTheOwnMapHasNoAnswer)
{
    std::u16string installed = platform::MatchSystemFont(u"DejaVu Sans");
    if (installed.empty())
        GTEST_SKIP() << "no installed font";
    const std::u16string fileName = installed.substr(installed.rfind(u'/') + 1);
    ConvertOptions options;
    options.TrueTypeFileMap = {{u"DEJAVUSANS", fileName}};
    options.FaceAliasMap = {{u"ALIASED", u"listed face"}};
    // Atomic because the lister may run on whichever of the threads looks first.
    std::atomic<int> lists{0};
    options.InstalledTrueTypeFiles = std::make_shared<LazyFontFaceMap>([&](FontFaceMap& files) {
        ++lists;
        // The entry "elsewhere.ttf" is a trap: it would show up in the path if the installed files
        // were preferred to the own map. The other face is listed twice, without a space for the
        // direct lookup and with one for the lookup through the alias.
        files = {{u"DEJAVUSANS", u"elsewhere.ttf"}, {u"LISTEDFACE", fileName}, {u"LISTED FACE", fileName}};
    });
    FontResolution out;
    EXPECT_EQ(ResolveFontFile(&options, u"DejaVu Sans", out), 0);
    EXPECT_EQ(out.path, installed);  // the own map comes first
    EXPECT_EQ(lists.load(), 0);

    // A miss lists the installed files, once, however many threads look.
    std::vector<std::thread> threads;
    // The preset -2 is neither a hit (0) nor a fallback (-1), so a slot that was not written
    // stands out.
    std::vector<int> results(6, -2);
    std::vector<std::u16string> paths(6);
    // Even indexes ask for the face directly, odd ones through the alias, three threads each. The
    // index is captured by value because the loop goes on changing it. Each thread writes only its
    // own elements of vectors that no longer grow, so no lock is needed.
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] {
            FontResolution found;
            results[i] = ResolveFontFile(&options, i % 2 == 0 ? u"Listed Face" : u"Aliased", found);
            paths[i] = found.path;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(lists.load(), 1);
    for (size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i], 0) << i;
        EXPECT_EQ(paths[i], installed) << i;
    }
}

TEST_F(FontFiles, TheSuitesOwnFacesLieInTheInstallation)
{
    ConvertOptions options;
    FontResolution out;
    ResolveFontFile(&options, u"kvxh1k", out);
    EXPECT_FALSE(out.usedDefault);
    // The suffix has 16 characters: 6 for "/Font/", 6 for the face and 4 for ".ttf". The number
    // has to change with the name.
    EXPECT_EQ(out.path.substr(out.path.size() - 16), u"/Font/kvxh1k.ttf");
    // Case does not matter here, but the whole name has to match: its first five letters alone are
    // refused.
    EXPECT_TRUE(IsSuiteFontFace(u"KVSS1K"));
    EXPECT_FALSE(IsSuiteFontFace(u"KVSS1"));
}

struct CharsetCase {
    int32_t charset;
    const char* language;
    std::u16string face;
};

TEST_F(FontFiles, TheCharacterSetChoosesTheDefault)
{
    // Character sets 134 and 136 appear under both languages because the name of their default
    // face depends on the language.
    const CharsetCase cases[] = {
        {128, "CHS", u"MS Mincho"}, {130, "CHS", u"Batang"},          {134, "CHS", u"宋体"},
        {134, "ENU", u"simsun"},    {136, "CHS", u"细明体"},          {136, "ENU", u"Mingliu"},
        {0, "CHS", u"Times New Roman"},
    };
    ConvertOptions options;
    for (const CharsetCase& c : cases) {
        Language(c.language);
        // Made anew for each row, so that the check for a path can't pass on what an earlier row
        // left.
        FontResolution out;
        EXPECT_EQ(ResolveFontFileByCharset(&options, u"Unknown", c.charset, out), -1);
        EXPECT_TRUE(out.usedDefault);
        EXPECT_EQ(out.resolvedFace, c.face) << c.charset << " " << c.language;
        EXPECT_FALSE(out.path.empty());
    }
}

TEST_F(FontFiles, StyleRequests)
{
    ConvertOptions options;
    FontResolution out;
    EXPECT_EQ(ResolveFontFileByStyle(&options, nullptr, 0, out), 0);

    // With the last member 1, the text is taken as a path and handed back as given, and the result
    // is the request's first member, here 7.
    FontStyleRequest explicitPath{7, u"/fonts/given.ttf", 1, 1};
    EXPECT_EQ(ResolveFontFileByStyle(&options, &explicitPath, 0, out), 7);
    EXPECT_EQ(out.path, u"/fonts/given.ttf");

    FontStyleRequest unknownPlain{9, u"Unknown", 0, 0};
    EXPECT_EQ(ResolveFontFileByStyle(&options, &unknownPlain, 0, out), 0);
    // The output still held the path of the call before, so this also shows that an unanswered
    // request clears it.
    EXPECT_TRUE(out.path.empty());

    struct Case {
        int32_t charset, style;
        std::u16string face;  // empty: no file
    };
    // A style without a font, such as 3 in character set 0, still returns the request's number and
    // reports the default, but with empty face and path. These rows follow rows that found a file,
    // so a path left over would be noticed.
    const Case cases[] = {
        {0, 1, u"Times New Roman"}, {0, 2, u"Verdana"}, {0, 5, u"Courier New"}, {0, 3, u""},
        {134, 1, u"宋体"},          {134, 5, u"宋体"},  {134, 2, u"楷体"},        {134, 4, u""},
    };
    for (const Case& c : cases) {
        FontStyleRequest request{3, u"Unknown", c.style, 0};
        EXPECT_EQ(ResolveFontFileByStyle(&options, &request, c.charset, out), 3);
        EXPECT_TRUE(out.usedDefault);
        EXPECT_EQ(out.resolvedFace, c.face) << c.charset << "/" << c.style;
        EXPECT_EQ(out.path.empty(), c.face.empty()) << c.charset << "/" << c.style;
    }
}

}  // namespace

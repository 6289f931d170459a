// Fonts for embedding: the file of a face and its fallbacks, the embedding
// and substitution tables, and subsets in books checked with fontTools.
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <thread>

#include "FontEmbed.h"
#include "PrintEnv.h"
#include "PrintTestSupport.h"
#include "platform/CodePage.h"
#include "platform/MessageChannel.h"
#include "platform/SystemFonts.h"
#include "settings/ParaTPLX.h"
#include "dravo_test/Shell.h"

namespace {

// Text that does not convert becomes an empty string, so a comparison with it fails in the test
// instead of throwing.
std::u16string Wide(const std::string& text)
{
    return platform::Utf8ToUtf16(text).value_or(u"");
}

// print_fonts.py over a book.
std::string ReadFonts(const std::string& book, const std::string& options, int* status)
{
    const std::string source = DRAVO_SOURCE_DIR;
    // The options go into the command unquoted, so that a caller can pass several at once. Callers
    // put their own single quotes around file paths in them.
    return dravo_test::Shell("python3 '" DRAVO_TEST_DATA "/print_fonts.py' --reader '" + source +
                   "/builder-kernel/package/tests/xda_reader.py' " + options + " '" + book + "'",
               status);
}

// The installed face of a family, or nullopt.
std::optional<platform::SystemFaceEntry> InstalledFace(const std::string& fullName)
{
    // Full names are compared exactly, case and blanks included, and the first match wins. Tests
    // use nullopt to skip on machines without the font.
    for (const platform::SystemFaceEntry& face : platform::ListSystemFaces())
        for (const std::string& name : face.fullNames)
            if (name == fullName)
                return face;
    return std::nullopt;
}

// Tables of the font lookups with no font installed in them.
printcap::PrintFontTables EmptyTables()
{
    // The installed, PostScript name and substitute tables stay empty, so a lookup finds only what
    // the test adds. The folder keeps its closing slash because the expected paths are made by
    // plain concatenation.
    printcap::PrintFontTables tables;
    tables.shippedFaces = {u"KVXH1K", u"KVSS1K"};
    tables.shippedFolder = u"/opt/dravo/bin/Resource/Font/";
    return tables;
}

}  // namespace

TEST(PrintFontTables, EmbeddedFaceTestIgnoresBlanksAndKeepsCase)
{
    CParaTPLX tpl;
    // Without blanks the first two entries are both "TimesNewRoman", so four entries leave three:
    // ZapfDingbats, TimesNewRoman, Arial.
    tpl.GetFontOptions()->EmbeddedFonts = {u"Times New Roman", u"TimesNew Roman", u" Arial", u"Zapf Dingbats"};
    printcap::PrintFontTables tables;
    printcap::ReadTemplateFontLists(&tpl, tables);
    // Entries equal but for spaces count once; the list descends.
    ASSERT_EQ(tables.embedded.size(), 3u);
    EXPECT_EQ(tables.embedded.front(), u"ZapfDingbats");
    EXPECT_EQ(tables.embedded.back(), u"Arial");
    struct Case {
        const char16_t* face;
        bool embedded;
    } cases[] = {
        {u"Times New Roman", true}, {u"TimesNewRoman", true}, {u" Times  New Roman ", true},
        {u"times new roman", false}, {u"Arial", true}, {u"ARIAL", false},
        {u"Zapf Dingbats", true}, {u"Courier", false}, {u"", false},
    };
    // Blanks are dropped from the asked face too: " Times  New Roman " becomes "TimesNewRoman" and
    // matches, while "ARIAL" differs from "Arial" in case and does not.
    for (const Case& c : cases)
        EXPECT_EQ(printcap::IsEmbeddedFont(tables, c.face), c.embedded) << platform::Utf16ToUtf8(c.face).value_or("");
    // The flag overrides the list: Courier was refused just above with the same entries.
    tables.embedAll = true;
    EXPECT_TRUE(printcap::IsEmbeddedFont(tables, u"Courier"));
}

TEST(PrintFontTables, ShippedFacesComeFromTheInstallationInAnyCase)
{
    printcap::PrintFontTables tables = EmptyTables();
    // This entry points to a different file on purpose. Were the installed table asked first,
    // KVXH1K would get this path and the check of the shipped folder would fail.
    tables.installed[u"KVXH1K"] = u"/usr/share/fonts/other/kvxh1k.ttf";
    for (const char16_t* face : {u"KVXH1K", u"kvxh1k", u"KvSs1k"}) {
        printcap::FontFileChoice choice;
        printcap::FindFontFile(tables, face, 134, choice);
        // The file name keeps the spelling of the request: "kvxh1k" gives
        // "/opt/dravo/bin/Resource/Font/kvxh1k.ttf", not the upper-case name of the shipped list.
        EXPECT_EQ(choice.path, tables.shippedFolder + face + u".ttf");
        EXPECT_EQ(choice.realFace, face);
        EXPECT_FALSE(choice.substituted);
    }
    // Listed in the installed table: result 0, else -1, the shipped file either way.
    printcap::FontFileChoice listed, unlisted;
    // The result tells only whether the installed table lists the face, here KVXH1K found through
    // its lower-case spelling. A result of -1 therefore does not mean that the choice has no path.
    EXPECT_EQ(printcap::FindFontFile(tables, u"kvxh1k", 0, listed), 0);
    EXPECT_EQ(printcap::FindFontFile(tables, u"KVSS1K", 0, unlisted), -1);
    EXPECT_FALSE(unlisted.substituted);
    // The build's setting names six faces.
    EXPECT_EQ(printcap::ShippedFontFaces().size(), 6u);
}

TEST(PrintFontTables, InstalledFilesByKeyAndByPostScriptName)
{
    printcap::PrintFontTables tables = EmptyTables();
    // Keys of the installed table are upper case without blanks, so a request for "My Face" is
    // looked up as "MYFACE".
    tables.installed[u"MYFACE"] = u"/fonts/my.ttf";
    tables.installed[u"OTHER-BOLD"] = u"/fonts/otherbold.ttf";
    // "OtherHeavy" has no installed key of its own. It is found in two steps: its PostScript name
    // "Other-Bold", then the key "OTHER-BOLD".
    tables.postScriptNames[u"OtherHeavy"] = u"Other-Bold";
    // The face index is stored under the file path together with the installed key, since one
    // collection file can hold several faces.
    tables.faceIndexes[{u"/fonts/my.ttf", u"MYFACE"}] = 2;
    printcap::FontFileChoice byKey, byPostScript;
    EXPECT_EQ(printcap::FindFontFile(tables, u"My Face", 0, byKey), 0);
    EXPECT_EQ(byKey.path, u"/fonts/my.ttf");
    EXPECT_EQ(byKey.faceIndex, 2);
    // The real face stays as it was asked for, blank included; only the lookup uses the folded
    // key.
    EXPECT_EQ(byKey.realFace, u"My Face");
    EXPECT_EQ(printcap::FindFontFile(tables, u"OtherHeavy", 0, byPostScript), 0);
    EXPECT_EQ(byPostScript.path, u"/fonts/otherbold.ttf");
    EXPECT_FALSE(byPostScript.substituted);
}

TEST(PrintFontTables, MissingFacesFallBackByCharset)
{
    printcap::PrintFontTables tables = EmptyTables();
    // Stands in for the language strings. Only id 57646 gives the first name, so the names
    // expected below also show that charsets 134 and 136 ask for different strings.
    tables.uiString = [](int32_t id) { return id == 57646 ? std::u16string(u"宋体") : std::u16string(u"细明体"); };
    printcap::FontFileChoice gb;
    // A fallback still returns -1. Callers learn from the substituted flag and the path that a
    // file was chosen.
    EXPECT_EQ(printcap::FindFontFile(tables, u"No Such Face", 134, gb), -1);
    EXPECT_TRUE(gb.substituted);
    EXPECT_EQ(gb.realFace, u"宋体");
    // The checks of names come before this lookup, so they run even where the rest of the test is
    // skipped.
    const auto simsun = platform::MatchSystemFace("SimSun", false, false, false);
    if (!simsun)
        GTEST_SKIP() << "no font for SimSun";
    // The collection fontconfig gives for SimSun, among the zh-cn fonts.
    EXPECT_EQ(gb.path, Wide(simsun->file));
    EXPECT_EQ(gb.faceIndex, simsun->index);

    printcap::FontFileChoice big5;
    printcap::FindFontFile(tables, u"No Such Face", 136, big5);
    EXPECT_EQ(big5.realFace, u"细明体");
    EXPECT_TRUE(big5.substituted);

    // The last fallback names the face of its own file, not "Arial".
    printcap::LoadPostScriptNameTable(tables);
    // Charset 0 takes neither of the two named fallbacks. It ends at the file the system matches
    // for Times New Roman, and the real face must be that file's own family, whatever font the
    // system gives.
    printcap::FontFileChoice other;
    printcap::FindFontFile(tables, u"No Such Face", 0, other);
    EXPECT_TRUE(other.substituted);
    const auto times = platform::MatchSystemFace("Times New Roman", false, false, false);
    ASSERT_TRUE(times);
    EXPECT_EQ(other.path, Wide(times->file));
    EXPECT_EQ(other.realFace, Wide(times->family));
    EXPECT_NE(other.realFace, u"Arial");
}

TEST(PrintFontTables, SubstitutesReplaceTheFaceOnlyWhenTheyFit)
{
    printcap::PrintFontTables tables = EmptyTables();
    // A substitute is found in two steps: "Old Face" without its blank gives the PostScript name
    // "OldFace-Regular", and that name is the key of the substitute table. A face missing from the
    // first table, such as "Unknown", has no substitute.
    tables.postScriptNames[u"OldFace"] = u"OldFace-Regular";
    tables.postScriptNames[u"LongFace"] = u"LongFace-PS";
    tables.postScriptNames[u"EdgeFace"] = u"EdgeFace-PS";
    tables.substitutes[u"OldFace-Regular"] = u"DejaVu Sans";
    // The two lengths lie on either side of the limit: a field of 128 units holds 127 and a
    // terminator, so 127 is accepted and 128 refused.
    tables.substitutes[u"LongFace-PS"] = std::u16string(128, u'x');
    tables.substitutes[u"EdgeFace-PS"] = std::u16string(127, u'y');
    std::u16string sub;
    EXPECT_TRUE(printcap::FindSubstituteFont(tables, u"Old Face", sub));
    EXPECT_EQ(sub, u"DejaVu Sans");
    EXPECT_FALSE(printcap::FindSubstituteFont(tables, u"Unknown", sub));

    FontRecord font = MakeFont(u"Old Face");
    EXPECT_TRUE(printcap::ApplyFontSubstitution(font.faceName, 128, tables));
    EXPECT_EQ(printcap::FieldText(font.faceName, 128), u"DejaVu Sans");
    // 128 units do not fit the field with its terminator: refused, unchanged.
    FontRecord longer = MakeFont(u"LongFace");
    // The whole field is compared with this copy, so a name written in part before the refusal
    // would show as well.
    const FontRecord before = longer;
    EXPECT_FALSE(printcap::ApplyFontSubstitution(longer.faceName, 128, tables));
    EXPECT_EQ(std::memcmp(longer.faceName, before.faceName, sizeof longer.faceName), 0);
    FontRecord edge = MakeFont(u"EdgeFace");
    EXPECT_TRUE(printcap::ApplyFontSubstitution(edge.faceName, 128, tables));
    EXPECT_EQ(printcap::FieldText(edge.faceName, 128), std::u16string(127, u'y'));
}

TEST(PrintFontCollector, CodesKeepTheirFirstKindAndLongPathsOpenNothing)
{
    printcap::FontEmbedCollector collector;
    // Code 65 is added under both kinds but counts once; with 36 that makes two codes.
    collector.AddCode(65, true);
    collector.AddCode(65, false);
    collector.AddCode(36, false);
    EXPECT_EQ(collector.CodeCount(), 2u);
    // A path past 259 units is never opened, so nothing is embedded.
    EXPECT_EQ(collector.CreateSubsetter(u"/" + std::u16string(300, u'a') + u".ttf", 0), 1);
    // The path above has 1 + 300 + 4 = 305 units, so it is refused for its length before any file
    // is looked for. With no font open, embedding returns 0 and the null arguments do not matter.
    EXPECT_FALSE(collector.IsOpen());
    EXPECT_EQ(collector.EmbedSubset(u"/tmp", nullptr, nullptr), 0);
}

// A job of one page whose runs use the given fonts; the book's path.
class PrintFontJob : public PrintTest {
protected:
    // One font of the job and what is drawn with it. Both lists may be empty: the font is then
    // registered on the page but no text uses it.
    struct Use {
        FontRecord font;
        std::vector<std::u16string> runs;
        std::vector<uint16_t> glyphs;  // one run of glyph indices
    };
    // Prints one page and returns the book's path even if saving failed, so each test checks
    // m_saved before it reads the book. Under the default template, fonts that are drawn with are
    // embedded without being listed; a test of the template's list passes its own.
    std::string Print(const std::string& name, std::vector<Use>& uses, const std::u16string& tpl = u"QUIR/A")
    {
        const std::string book = Path("out/" + name + ".quir");
        auto settings = Settings(book, tpl);
        CPrnQUIRDoc* doc = Begin(*settings);
        m_doc = doc;
        CPrnPage* page = doc->NewPage(0, 0, 2100, 2970);
        page->StartPage();
        double y = 200;
        for (Use& use : uses) {
            // Registered before its runs are looked at, so a font without runs reaches the
            // document too. The test of the unused font relies on this.
            const int32_t id = page->UseFont(&use.font);
            for (const std::u16string& text : use.runs) {
                // The position moves before each run is made, so the first run stands at 260, the
                // next at 320, and no two runs share a line.
                TextRecord run = MakeRun(text, id, 12, 100, y += 60);
                page->AddText(&run, nullptr);
            }
            if (!use.glyphs.empty()) {
                // The glyph indices are copied unit for unit into the run's text, without
                // conversion. The code kind 0 set below marks them as indices and not characters.
                TextRecord run = MakeRun(std::u16string(use.glyphs.begin(), use.glyphs.end()), id, 12, 100, y += 60);
                run.codeKind = 0;
                page->AddText(&run, nullptr);
            }
        }
        page->EndPage();
        m_saved = doc->FinalSave();
        return book;
    }
    CPrnQUIRDoc* m_doc = nullptr;
    // Starts at a value other than 0, so a job that never reached its save cannot pass for a saved
    // one.
    int32_t m_saved = -2;
};

TEST_F(PrintFontJob, SubsetsHoldTheUsedCodesAndTheirOutlines)
{
    const auto face = InstalledFace("DejaVu Sans");
    if (!face)
        GTEST_SKIP() << "DejaVu Sans is not installed";
    std::vector<Use> uses(1);
    uses[0].font = MakeFont(u"DejaVu Sans");
    uses[0].runs = {u"Hello", u"World!"};
    // These indices mean something only in this font's own numbering, so the reader is told
    // through --glyph-keys which keys are not characters.
    uses[0].glyphs = {600, 601};
    const std::string book = Print("dejavu", uses);
    ASSERT_EQ(m_saved, 0);
    int status = 0;
    const std::string out = ReadFonts(book, "--source '" + face->file + "' --glyph-keys 600,601", &status);
    ASSERT_EQ(status, 0) << out;
    // H e l o W r d ! and the two glyph indices, ascending: 10 codes, 13 glyphs.
    EXPECT_NE(out.find("ENTRIES 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ENTRY 1 GLYPHS 13 PAIRS 10 KEYS 33,72,87,100,101,108,111,114,600,601"), std::string::npos)
        << out;
    // All 10 codes of entry 1 must agree with the installed font, not just be present.
    EXPECT_NE(out.find("SAME 1 10 10"), std::string::npos) << out;
}

TEST_F(PrintFontJob, ACollectionFaceKeepsItsFaceIndex)
{
    // Index 0 is skipped as well: the comparison with the first face at the end would then be with
    // the same face and could not differ.
    const auto mono = InstalledFace("WenQuanYi Zen Hei Mono");
    if (!mono || mono->index == 0)
        GTEST_SKIP() << "no WenQuanYi Zen Hei Mono in a collection";
    std::vector<Use> uses(1);
    uses[0].font = MakeFont(u"WenQuanYi Zen Hei Mono");
    // W, i, d, e, the blank and two Chinese characters make the 7 codes compared below.
    uses[0].runs = {u"Wide 中文"};
    const std::string book = Print("mono", uses);
    ASSERT_EQ(m_saved, 0);
    int status = 0;
    const std::string own = ReadFonts(book, "--source '" + mono->file + "' --index " + std::to_string(mono->index), &status);
    ASSERT_EQ(status, 0) << own;
    EXPECT_NE(own.find("SAME 1 7 7"), std::string::npos) << own;
    // The first face's advances differ for the Latin letters.
    const std::string first = ReadFonts(book, "--source '" + mono->file + "' --index 0", &status);
    EXPECT_EQ(first.find("SAME 1 7 7"), std::string::npos) << first;
}

TEST_F(PrintFontJob, VerticalFontsTakeTheirVerticalForms)
{
    // AR PL UMing has vertical forms of the comma, stop and ellipsis ("vert", script "hani").
    const auto zenhei = InstalledFace("AR PL UMing CN");
    if (!zenhei)
        GTEST_SKIP() << "AR PL UMing CN is not installed";
    std::vector<Use> uses(1);
    uses[0].font = MakeFont(u"AR PL UMing CN");
    uses[0].font.vertical = 1;
    // Four characters, three of them with vertical forms. Against the vertical forms all 4 agree;
    // against the horizontal ones only the first does, which gives "1 4" in the second reading.
    uses[0].runs = {u"中、。…"};
    const std::string book = Print("vertical", uses);
    ASSERT_EQ(m_saved, 0);
    int status = 0;
    const std::string source = "--source '" + zenhei->file + "' --index " + std::to_string(zenhei->index);
    const std::string vertical = ReadFonts(book, source + " --vertical", &status);
    ASSERT_EQ(status, 0) << vertical;
    EXPECT_NE(vertical.find("SAME 1 4 4"), std::string::npos) << vertical;
    // The horizontal forms of the three marks are not what was kept.
    const std::string horizontal = ReadFonts(book, source, &status);
    EXPECT_NE(horizontal.find("SAME 1 1 4"), std::string::npos) << horizontal;
}

TEST_F(PrintFontJob, AFontWithoutCodesIsNotEmbeddedAndGetsNoOtherMap)
{
    if (!InstalledFace("DejaVu Sans") || !InstalledFace("DejaVu Serif"))
        GTEST_SKIP() << "DejaVu fonts are not installed";
    std::vector<Use> uses(2);
    uses[0].font = MakeFont(u"DejaVu Serif");  // used, never drawn with
    uses[1].font = MakeFont(u"DejaVu Sans");
    uses[1].runs = {u"ab"};
    const std::string book = Print("unused", uses);
    ASSERT_EQ(m_saved, 0);
    int status = 0;
    const std::string out = ReadFonts(book, "", &status);
    ASSERT_EQ(status, 0) << out;
    // DejaVu Sans is the second font used, yet it is the only entry. The line break after 98
    // closes the key list, so a further code would fail the match.
    EXPECT_NE(out.find("ENTRIES 1\nENTRY 1 GLYPHS 5 PAIRS 2 KEYS 97,98\n"), std::string::npos) << out;
}

TEST_F(PrintFontJob, TheTemplatesListDecidesOutsideSubsetA)
{
    if (!InstalledFace("DejaVu Sans") || !InstalledFace("DejaVu Serif"))
        GTEST_SKIP() << "DejaVu fonts are not installed";
    const std::string tpl = Path("config/embed.tplx");
    // The blanks stand in odd places on purpose: the listed name must still match "DejaVu Serif"
    // once blanks are ignored.
    WriteFile(tpl, "[GeneralInformation]\r\nQUIRFileType=1\r\nEmbeddedTTFFontCount=1\r\n"
                   "[EmbeddedTTFFontList]\r\nFont1=De jaVu Se rif\r\n");
    std::system(("mkdir -p '" + Path("config/Korrind/Vemra Dravo/5.0/ParamTPL") + "'").c_str());
    // The map ties the name "Embed", passed to Print below, to the template file. Both files must
    // exist before the job begins.
    WriteFile(Path("config/Korrind/Vemra Dravo/5.0/ParamTPL/dirtpl.map"), "[TPLFileMap]\r\nEmbed=" + tpl + "\r\n");
    std::vector<Use> uses(2);
    uses[0].font = MakeFont(u"DejaVu Serif");
    uses[0].runs = {u"xyz"};
    uses[1].font = MakeFont(u"DejaVu Sans");
    uses[1].runs = {u"ab"};
    const std::string book = Print("listed", uses, u"Embed");
    ASSERT_EQ(m_saved, 0);
    int status = 0;
    const std::string out = ReadFonts(book, "", &status);
    ASSERT_EQ(status, 0) << out;
    // Only x, y and z of the listed font are there; DejaVu Sans is drawn with too but is not in
    // the list.
    EXPECT_NE(out.find("ENTRIES 1\nENTRY 1 GLYPHS 6 PAIRS 3 KEYS 120,121,122\n"), std::string::npos) << out;
}

TEST_F(PrintFontJob, ASubstitutedFaceIsReportedToTheTray)
{
    std::error_code ec;
    // Opened before the job starts, so that the receiver already exists when the substitution is
    // reported.
    auto tray = platform::MessageChannelReceiver::Open(platform::ChannelKind::WindowTitle, u"VemDravoTray", ec);
    ASSERT_TRUE(tray) << ec.message();
    std::vector<uint8_t> received;
    // Print keeps this thread busy until the book is saved, so another one must take the message
    // and answer it. If none comes, the received bytes stay empty and the last check fails.
    std::thread listener([&] {
        if (auto message = tray->Receive(20000)) {
            received = message->Data();
            message->Reply(1);
        }
    });
    std::vector<Use> uses(1);
    uses[0].font = MakeFont(u"No Such Song");
    uses[0].font.charset = 134;
    uses[0].font.embedAlways = 1;
    uses[0].runs = {u"中文"};
    Print("substituted", uses, u"QUIR");
    // Joined before the first ASSERT: a failed one returns from the test, and destroying a thread
    // still joinable would end the program. It also makes the received bytes complete before they
    // are read.
    listener.join();
    ASSERT_EQ(m_saved, 0);
    ASSERT_EQ(m_doc->Substitutions().size(), 1u);
    EXPECT_EQ(m_doc->Substitutions()[0].first, u"No Such Song");
    EXPECT_EQ(m_doc->Substitutions()[0].second, m_builder->LanguageString(57646));
    // The text of string 367 with the face, as UTF-16 in the record.
    std::u16string expected = m_builder->LanguageString(367);
    ASSERT_NE(expected.find(u"%s"), std::u16string::npos);
    expected.replace(expected.find(u"%s"), 2, u"No Such Song");
    // Only the first 40 units, at most 80 bytes, are looked for; the text after them is not
    // checked.
    const std::u16string prefix = expected.substr(0, 40);
    const auto* bytes = reinterpret_cast<const char*>(prefix.data());
    // Built from a pointer range because UTF-16 text can hold zero bytes, at which a plain C
    // string would end.
    const std::string needle(bytes, bytes + prefix.size() * 2);
    const std::string payload(received.begin(), received.end());
    EXPECT_NE(payload.find(needle), std::string::npos);
}

/*
 * Drives the two font pages, CDlgQUIRFont and CDlgFont, and the font tables behind them through a
 * fake host. The fixture writes small font-name files into a private folder, and Prepare gives a
 * page its font lists, folders and callbacks; the test then sets the record with SetFontBlock and
 * calls Init. Edits on a page go straight into that record, while GetData writes the state to a
 * record the caller names. The fixture's members also script the two dialogs a page can open and
 * record what it passed to them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "FontPages.h"
#include "dravoui/DravoUITypes.h"

using namespace dravoui;
namespace fs = std::filesystem;

namespace {

// A caller's font list made of ASCII pairs.
struct CallerList {
    // The nodes point into texts and at one another, so neither vector may change afterwards, and
    // a copied CallerList would still point into its source.
    explicit CallerList(std::vector<std::pair<std::string, std::string>> pairs) : texts(std::move(pairs))
    {
        // Sized once before linking, because a later reallocation would leave the next pointers
        // dangling.
        nodes.resize(texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i)
            nodes[i] = FontNamePair{texts[i].first.c_str(), texts[i].second.c_str(),
                                    i + 1 < texts.size() ? &nodes[i + 1] : nullptr};
    }
    const FontNamePair* head() const { return nodes.empty() ? nullptr : nodes.data(); }
    std::vector<std::pair<std::string, std::string>> texts;
    std::vector<FontNamePair> nodes;
};

// Installed fonts from the caller's lists; font-name files in a private folder.
class FontPageFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseNumberedStrings();
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dravoui-fontpage-XXXXXX";
        // A fatal failure here makes GoogleTest skip the test body, so no page runs without its
        // private folder.
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        root = pattern;
        Save("XDG_CONFIG_HOME", root + "/config");
        Save("DRAVO_REGISTRY", root + "/registry.ini");
        std::ofstream(root + "/registry.ini")
            << "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nAppDataFolder=User\n";
        data = root + "/config/Korrind/Vemra Dravo/5.0/";
        fs::create_directories(data + "Sysdata");
        // Widens the path byte by byte, which is right only while the temporary folder's path is
        // ASCII.
        folders = {std::u16string(data.begin(), data.end()), std::u16string(data.begin(), data.end())};
        // Starting point for the tests: no default mappings in either map file, and "Listed" as
        // the one font in AdmFont.ini. A test that needs other contents rewrites the file before
        // Prepare.
        Write("QUIRMapFont.ini", "[MAPFONT]\nMapFontNumber=0\n");
        Write("MapFont.ini", "[MAPFONT]\nMapFontNumber=0\n");
        Write("AdmFont.ini", "[FONT]\nSysFontNumber=1\n[FONT0]\nFontType=9\nFontName=Listed\n");
    }
    void TearDown() override
    {
        for (auto& [name, value] : saved) {
            if (value.empty())
                ::unsetenv(name.c_str());
            else
                ::setenv(name.c_str(), value.c_str(), 1);
        }
        fs::remove_all(root);
    }
    void Save(const std::string& name, const std::string& value)
    {
        const char* old = std::getenv(name.c_str());
        saved.emplace_back(name, old ? old : "");
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(data + "Sysdata/" + name) << text; }

    // Caller lists, files and dialogs of a page; then its first showing.
    void Prepare(FontPageBase& page, FontRegion region = FontRegion::None)
    {
        // Same order for both pages: the caller's names first, then the folders, then the
        // callbacks. The callbacks capture the fixture, so a page must not be used after it.
        page.LoadCallerFullNames(fullNames.head());
        page.LoadCallerFaceNames(faceNames.head());
        page.SetFontFiles(folders, region);
        page.SetNotify([this](int m) { posted.push_back(m); });
        page.SetDialogs({[this]() -> std::optional<std::u16string> {
                             // An empty typed means the name dialog was cancelled; addRuns counts
                             // how often it was opened.
                             ++addRuns;
                             return typed;
                         },
                         [this](CDlgSubstituteFontList::FontMap& map, const std::vector<std::u16string>& faces) {
                             offered = faces;
                             asked = map;
                             // Fills in the chosen face even when chooserOk is false, so a
                             // cancelled dialog also shows whether the page ignores the map it
                             // gets back.
                             for (auto& [font, face] : map)
                                 face = chosen;
                             return chooserOk;
                         }});
    }
    std::vector<std::u16string> Marks() { return host.controls[kIdFontEmbedding].column1; }
    std::vector<std::u16string> Rows() { return host.controls[kIdFontMapping].items; }
    // DoubleClicked receives no row, so the selection has to be set first to tell the page which
    // one is meant.
    void DoubleClickFont(FontPageBase& page, int row)
    {
        host.controls[kIdFontEmbedding].selection = row;
        page.DoubleClicked(host, kIdFontEmbedding);
    }
    void SelectRow(FontPageBase& page, int row)
    {
        host.controls[kIdFontMapping].selection = row;
        page.SelectionChanged(host, kIdFontMapping);
    }

    std::string root, data;
    std::vector<std::pair<std::string, std::string>> saved;
    FontTables::Folders folders;
    // The full names supply the three fonts the pages list. Among the face names, those beginning
    // with "@" are vertical faces and get skipped, which leaves SongStd and KaiPS without a face.
    CallerList fullNames{{{"ArialMT", "Arial"}, {"Courier", "Courier New"}, {"SongStd", "Song Std"}}};
    CallerList faceNames{{{"ArialMT", "Arial"}, {"SongStd", "@Song Vertical"}, {"Courier", "Courier New"},
                          {"KaiPS", "@Kai"}}};
    FakeHost host;
    std::vector<int> posted;
    std::optional<std::u16string> typed;
    std::u16string chosen = u"Arial";
    bool chooserOk = true;
    int addRuns = 0;
    std::vector<std::u16string> offered;
    CDlgSubstituteFontList::FontMap asked;
};

// The order in which the pages list the fixture's fonts, and so the order of the marks in the
// tests.
const std::u16string kAllFonts[] = {u"Arial", u"Courier New", u"Song Std"};

}  // namespace

TEST_F(FontPageFiles, CallerListsKeepTheShortestPlainNameAndSkipVerticalFaces)
{
    CDlgQUIRFont page;
    CallerList full{{{"A", "Arial Bold"}, {"A", "Arial Narrow Bold"}, {"B", "Bee"}, {"B", "Bee Long"},
                     {"C", "Cee Italic Long"}, {"C", "Cee"}}};
    CallerList face{{{"A", "Arial"}, {"A", "@Arial V"}, {"B", "B1"}, {"B", "B2"}}};
    page.LoadCallerFullNames(full.head());
    page.LoadCallerFaceNames(face.head());
    // B and C keep the shorter name whether it came first or last. A has bold names only, and
    // there the later, longer one stays.
    EXPECT_EQ(page.Tables().m_mapCallerFullNames, (NameMap{{u"A", u"Arial Narrow Bold"}, {u"B", u"Bee"}, {u"C", u"Cee"}}));
    // For face names the later entry wins, so B ends as "B2", but "@Arial V" does not replace
    // "Arial".
    EXPECT_EQ(page.Tables().m_mapCallerFaceNames, (NameMap{{u"A", u"Arial"}, {u"B", u"B2"}}));
}

TEST_F(FontPageFiles, QuirEmbeddingMarksAndTheEmbedAllBox)
{
    struct Case {
        int fileType, embedAll;
        std::vector<std::u16string> embedded;
        bool checked, enabled;
        std::vector<std::u16string> marks;
    };
    const std::u16string y = S(kStrEmbedded), n = S(kStrNotEmbedded);
    // Each case gives file type, embed-all flag and embedded names, then the expected box state
    // and marks. Type 2 shows every font as embedded although the record names just Arial, and its
    // box is unchecked and disabled.
    for (const Case& c : {Case{1, 0, {u"Courier New"}, false, true, {n, y, n}},
                          Case{1, 1, {}, true, true, {y, y, y}},
                          Case{3, 0, {}, false, true, {n, n, n}},
                          Case{2, 0, {u"Arial"}, false, false, {y, y, y}}}) {
        FakeHost fresh;
        // Marks() reads the fixture's host, so that one is reset; otherwise lists and flags of the
        // previous case would carry over.
        host = fresh;
        TemplateFontSettings fonts;
        fonts.EmbeddedAllTruetype = c.embedAll;
        fonts.EmbeddedFonts = c.embedded;
        CDlgQUIRFont page;
        Prepare(page);
        page.m_nFileType = c.fileType;
        page.SetFontBlock(&fonts);
        page.Init(host);
        EXPECT_EQ(host.controls[kIdFontEmbedding].items, std::vector<std::u16string>(std::begin(kAllFonts), std::end(kAllFonts)));
        EXPECT_EQ(Marks(), c.marks) << c.fileType << "/" << c.embedAll;
        EXPECT_EQ(host.controls[kIdFontEmbedAll].checked, c.checked);
        EXPECT_EQ(host.controls[kIdFontEmbedAll].enabled, c.enabled);
        EXPECT_FALSE(host.controls[kIdFontChange].enabled);
        EXPECT_FALSE(host.controls[kIdFontDelete].enabled);
        // QUIR_A: double clicks change nothing.
        if (c.fileType == 2) {
            DoubleClickFont(page, 1);
            EXPECT_EQ(Marks(), c.marks);
            EXPECT_FALSE(page.IsModified());
        }
    }
}

// With embed-all on, removing one font means naming the others: row 1 is cleared, the box goes
// off, and the record lists Arial and Song Std. All of this sends a single change message.
TEST_F(FontPageFiles, QuirDoubleClickUnderEmbedAllMakesTheChoiceExplicit)
{
    TemplateFontSettings fonts;
    fonts.EmbeddedAllTruetype = 1;
    CDlgQUIRFont page;
    Prepare(page);
    page.SetFontBlock(&fonts);
    page.Init(host);
    DoubleClickFont(page, 1);
    const std::u16string y = S(kStrEmbedded), n = S(kStrNotEmbedded);
    EXPECT_FALSE(host.controls[kIdFontEmbedAll].checked);
    EXPECT_EQ(Marks(), (std::vector<std::u16string>{y, n, y}));
    EXPECT_EQ(fonts.EmbeddedFonts, (std::vector<std::u16string>{u"Arial", u"Song Std"}));
    EXPECT_TRUE(page.IsModified());
    EXPECT_EQ(posted, std::vector<int>{kMsgValueChanged});

    // A separate record starts empty, so the flag, the count and the names it holds afterwards all
    // come from GetData.
    TemplateFontSettings target;
    page.GetData(host, &target);
    EXPECT_EQ(target.EmbeddedAllTruetype, 0);
    EXPECT_EQ(target.EmbeddedTTFFontCount, 2);
    EXPECT_EQ(target.EmbeddedFonts, fonts.EmbeddedFonts);
    // Its own record: the list stays as it is.
    page.GetData(host, &fonts);
    // Here source and target are the same record, so GetData must not clear the names before it
    // has read them.
    EXPECT_EQ(fonts.EmbeddedFonts.size(), 2u);
}

TEST_F(FontPageFiles, QuirClearingEmbedAllShowsWhatIsSaved)
{
    TemplateFontSettings fonts;
    fonts.EmbeddedFonts = {u"Song Std"};
    CDlgQUIRFont page;
    Prepare(page);
    page.SetFontBlock(&fonts);
    page.Init(host);
    const std::u16string y = S(kStrEmbedded), n = S(kStrNotEmbedded);
    // EnterOnCheckBox switches the box itself, unlike Clicked, which expects the new state to be
    // there already.
    page.EnterOnCheckBox(host, kIdFontEmbedAll);  // Enter on the focused box
    EXPECT_TRUE(host.controls[kIdFontEmbedAll].checked);
    EXPECT_EQ(Marks(), (std::vector<std::u16string>{y, y, y}));
    // With embed-all on, the count becomes 0 but the target's own list of names is not touched.
    TemplateFontSettings checked;
    checked.EmbeddedFonts = {u"Old"};
    page.GetData(host, &checked);
    EXPECT_EQ(checked.EmbeddedAllTruetype, 1);
    EXPECT_EQ(checked.EmbeddedTTFFontCount, 0);
    EXPECT_EQ(checked.EmbeddedFonts, std::vector<std::u16string>{u"Old"}) << "names are kept";

    // A real check box changes before it reports the click, so the test clears it first and then
    // calls Clicked.
    host.controls[kIdFontEmbedAll].checked = false;
    page.Clicked(host, kIdFontEmbedAll);
    // Each font shows its own mark, and GetData stores exactly those.
    EXPECT_EQ(Marks(), (std::vector<std::u16string>{n, n, y}));
    TemplateFontSettings target;
    page.GetData(host, &target);
    EXPECT_EQ(target.EmbeddedTTFFontCount, 1);
    EXPECT_EQ(target.EmbeddedFonts, std::vector<std::u16string>{u"Song Std"});
    // One message for each of the two switches of the box; the GetData calls send none.
    EXPECT_EQ(posted.size(), 2u);
}

TEST_F(FontPageFiles, MappingRowsCidRulesAndDisplayNames)
{
    TemplateFontSettings fonts;
    // Of these seven entries, Unlisted(CID) is dropped because AdmFont.ini does not name it, and "
    // Blank" gets no row, which leaves five rows. ArialMT shows its face "Arial", the same text as
    // the plain key Arial, and bracketed endings such as "(X)" are cut from the display name.
    fonts.SubstituteFonts = {{u"ArialMT", u"Arial"}, {u"Unlisted(CID)", u"Arial"}, {u"Listed(CID)", u"Song Std"},
                             {u"SongStd(X)", u"Courier New"}, {u"Aardvark", u"Arial"}, {u" Blank", u"Arial"},
                             {u"Arial", u"Courier New"}};
    CDlgQUIRFont page;
    Prepare(page);
    page.SetFontBlock(&fonts);
    page.Init(host);
    // The unlisted CID font leaves the template; rows sort by display name, equal
    // names in the map's order; a blank display name has no row but stays.
    EXPECT_FALSE(fonts.SubstituteFonts.count(u"Unlisted(CID)"));
    EXPECT_TRUE(fonts.SubstituteFonts.count(u" Blank"));
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"Aardvark", u"Arial", u"Arial", u"Listed", u"SongStd"}));
    // RowKeys runs parallel to the rows and holds the real map keys, which is how the two "Arial"
    // rows are told apart.
    EXPECT_EQ(page.RowKeys(), (std::vector<std::u16string>{u"Aardvark", u"Arial", u"ArialMT", u"Listed(CID)",
                                                           u"SongStd(X)"}));
    EXPECT_EQ(host.controls[kIdFontMapping].column1[4], u"Courier New");
    EXPECT_EQ(host.controls[kIdFontMapping].selection, 0);
    EXPECT_EQ(host.focus, kIdFontMapping);
    // A refill goes through the mapping entries again, so repeating it shows that the listed font
    // survives more than the first pass.
    for (int refill = 0; refill < 3; ++refill)
        page.UpdateControls(host);
    EXPECT_TRUE(fonts.SubstituteFonts.count(u"Listed(CID)")) << "a listed CID font stays through refills";
}

TEST_F(FontPageFiles, WithoutAdmFontNoCidEntryIsDropped)
{
    // Has to happen before Prepare hands the folders over. With no list to compare against, the
    // CID entry stays and shows as "Any".
    fs::remove(data + "Sysdata/AdmFont.ini");
    TemplateFontSettings fonts;
    fonts.SubstituteFonts = {{u"Any(CID)", u"Arial"}};
    CDlgQUIRFont page;
    Prepare(page);
    page.SetFontBlock(&fonts);
    page.Init(host);
    EXPECT_TRUE(fonts.SubstituteFonts.count(u"Any(CID)"));
    EXPECT_EQ(Rows(), std::vector<std::u16string>{u"Any"});
}

TEST_F(FontPageFiles, AddFontOutcomes)
{
    struct Case {
        std::optional<std::u16string> typed;
        bool chooserOk;
        std::vector<std::u16string> boxes;
        bool added;
        bool modified;
    };
    const std::u16string t = S(22);
    // The cases run through a cancelled name dialog, an unknown font, a font already listed, a
    // success and a cancelled face dialog. The last adds nothing yet still marks the page as
    // modified, whereas cancelling the name dialog does not.
    for (const Case& c : {Case{std::nullopt, true, {}, false, false},
                          Case{u"Unknown", true, {S(kStrUnknownFont)}, false, false},
                          // "Arial" is a row already (key ArialMT shows its face).
                          Case{u"Arial", true, {S(kStrFontListed)}, false, false},
                          Case{u"Courier New", true, {}, true, true},
                          Case{u"Courier New", false, {}, false, true}}) {
        FakeHost fresh;
        host = fresh;
        posted.clear();
        TemplateFontSettings fonts;
        fonts.SubstituteFonts = {{u"ArialMT", u"Arial"}};
        CDlgQUIRFont page;
        Prepare(page);
        page.SetFontBlock(&fonts);
        page.Init(host);
        typed = c.typed;
        chooserOk = c.chooserOk;
        chosen = u"Song Std";
        page.Clicked(host, kIdFontAdd);
        EXPECT_EQ(host.boxes, c.boxes) << testing::PrintToString(c.typed.value_or(u"-"));
        EXPECT_EQ(page.IsModified(), c.modified);
        EXPECT_EQ(fonts.SubstituteFonts.size(), c.added ? 2u : 1u);
        if (c.added) {
            // The new row goes to the top instead of its sorted place: "Courier New" stands ahead
            // of "Arial".
            EXPECT_EQ(Rows().front(), *c.typed);
            EXPECT_EQ(host.controls[kIdFontMapping].column1.front(), u"Song Std");
            EXPECT_EQ(offered, std::vector<std::u16string>(std::begin(kAllFonts), std::end(kAllFonts)));
            // The face dialog receives the new font with the default-face text as its starting
            // value.
            EXPECT_EQ(asked.begin()->second, S(kStrDefaultFace));
        }
    }
}

TEST_F(FontPageFiles, ChangeAndDeleteSubstitutes)
{
    TemplateFontSettings fonts;
    fonts.SubstituteFonts = {{u"ArialMT", u"Arial"}, {u"Listed(CID)", u"Arial"}, {u"Courier New", u"Arial"}};
    CDlgQUIRFont page;
    Prepare(page);
    page.SetFontBlock(&fonts);
    page.Init(host);
    ASSERT_EQ(Rows(), (std::vector<std::u16string>{u"Arial", u"Courier New", u"Listed"}));
    // Row 1 has the key "Courier New", a full name whose PostScript name in the caller's list is
    // "Courier"; this is what the change below depends on.
    SelectRow(page, 1);
    EXPECT_TRUE(host.controls[kIdFontChange].enabled);
    // Leaving the list for the buttons keeps them; anywhere else disables them.
    page.MappingKillFocus(host, true);
    EXPECT_TRUE(host.controls[kIdFontChange].enabled);
    chosen = u"Song Std";
    page.Clicked(host, kIdFontChange);
    // The row's key was a full name: the entry goes under its PostScript name.
    EXPECT_EQ(fonts.SubstituteFonts.at(u"Courier"), u"Song Std");
    EXPECT_EQ(fonts.SubstituteFonts.at(u"Courier New"), u"Arial") << "the former key stays";
    // The row now stands for the new key, so later changes and deletions act on "Courier",
    // although the record holds both.
    EXPECT_EQ(page.RowKeys()[1], u"Courier");
    EXPECT_EQ(host.controls[kIdFontMapping].column1[1], u"Song Std");
    EXPECT_EQ(host.focus, kIdFontMapping);
    page.MappingKillFocus(host, false);
    EXPECT_FALSE(host.controls[kIdFontChange].enabled);
    EXPECT_FALSE(host.controls[kIdFontDelete].enabled);

    // A CID row is not deleted; another one is, from the list and the template.
    SelectRow(page, 2);
    // The click on the CID row leaves all three rows in place.
    page.Clicked(host, kIdFontDelete);
    EXPECT_EQ(Rows().size(), 3u);
    SelectRow(page, 0);
    page.Clicked(host, kIdFontDelete);
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"Courier New", u"Listed"}));
    EXPECT_FALSE(fonts.SubstituteFonts.count(u"ArialMT"));
    // The keys must move up together with the rows, or the next action would hit the wrong entry.
    EXPECT_EQ(page.RowKeys(), (std::vector<std::u16string>{u"Courier", u"Listed(CID)"}));
}

TEST_F(FontPageFiles, MapFontDefaultsForBuiltInTemplates)
{
    // Two default fonts: Listed, which AdmFont.ini also names and which ends up under the key
    // "Listed(CID)", and Courier, which the template maps already.
    Write("QUIRMapFont.ini", "[MAPFONT]\nMapFontNumber=2\n[MAPFONT0]\nFONTNAME=Listed\n[MAPFONT1]\nFONTNAME=Courier\n");
    Write("MapFont.ini", "[MAPFONT]\nMapFontNumber=1\n[MAPFONT0]\nFONTNAME=ArialMT\n");
    TemplateFontSettings fonts;
    fonts.SubstituteFonts = {{u"Courier", u"Mine"}};
    CDlgQUIRFont page;
    Prepare(page);
    page.SetFontBlock(&fonts);
    page.SetBuiltInTemplate(0);
    page.Init(host);
    // Init ran as for a user template even though SetBuiltInTemplate(0) came before it; the
    // defaults arrive with the next refill.
    EXPECT_EQ(fonts.SubstituteFonts.size(), 1u) << "not for a user template";
    page.UpdateControls(host);  // the flag is set again after each refill
    EXPECT_EQ(fonts.SubstituteFonts.at(u"Listed(CID)"), S(11));
    // Defaults only fill gaps: the template's own face for Courier is kept. TrueTypeMap gets the
    // new font alone, under its name without "(CID)".
    EXPECT_EQ(fonts.SubstituteFonts.at(u"Courier"), u"Mine");
    EXPECT_EQ(fonts.TrueTypeMap, (FontNameMap{{u"Listed", S(11)}}));

    TplFontSettings older;
    CDlgFont tpl(folders.data);
    Prepare(tpl);
    tpl.SetFontBlock(&older);
    // The older page takes its defaults from the other file and adds them during Init, with no
    // call to SetBuiltInTemplate.
    tpl.Init(host);
    EXPECT_EQ(older.SubstituteFonts, (FontNameMap{{u"ArialMT", u"Arial"}})) << "MapFont.ini";
}

TEST_F(FontPageFiles, OlderPageKeepsOwnMarksAndPassesHiddenFields)
{
    TplFontSettings fonts;
    fonts.EmbeddedAllTruetype = 1;
    fonts.EmbeddedFonts = {u"Arial"};
    // These two fields belong to controls the page hides, so the values have to travel from the
    // block to GetData without a control.
    fonts.FontWinPrior = 1;
    CopyText(fonts.FontScanPath, u"/fonts/a;/fonts/b;");
    CDlgFont page(folders.data);
    Prepare(page);
    page.SetFontBlock(&fonts);
    page.Init(host);
    const std::u16string y = S(kStrEmbedded), n = S(kStrNotEmbedded);
    for (int id : kTplFontHidden)
        EXPECT_FALSE(host.controls[id].shown) << id;
    // The controls left move into the room of the hidden ones, in this order.
    EXPECT_EQ(host.moves, (std::vector<std::vector<int>>{{11072, 35, 70}, {1027, 43, 60}, {11020, 66, 68},
                                                          {11071, 0, 33}, {1026, 8, 24}, {1038, 30, 30},
                                                          {1036, 30, 30}, {1037, 30, 30}}));
    EXPECT_TRUE(host.controls[kIdFontEmbedAll].checked);
    EXPECT_TRUE(host.controls[kIdFontEmbedAll].enabled);
    // Embed-all is on, yet the rows show their own marks; the QUIR page would show all of them as
    // embedded.
    EXPECT_EQ(Marks(), (std::vector<std::u16string>{y, n, n}));
    page.Clicked(host, kIdFontEmbedAll);
    EXPECT_EQ(Marks(), (std::vector<std::u16string>{y, n, n})) << "the box changes no row";
    DoubleClickFont(page, 2);
    // The double click leaves the box checked, where the QUIR page clears it, and adds Song Std to
    // the names.
    EXPECT_TRUE(host.controls[kIdFontEmbedAll].checked);
    EXPECT_EQ(Marks(), (std::vector<std::u16string>{y, n, y}));
    EXPECT_EQ(fonts.EmbeddedFonts, (std::vector<std::u16string>{u"Arial", u"Song Std"}));
    EXPECT_EQ(posted, (std::vector<int>{kMsgValueChanged, kMsgValueChanged}));

    TplFontSettings saved;
    page.GetData(host, &saved);
    EXPECT_EQ(saved.FontWinPrior, 1);
    EXPECT_EQ(FieldText(saved.FontScanPath), u"/fonts/a;/fonts/b;");
    EXPECT_EQ(saved.EmbeddedAllTruetype, 1);
    // The count follows the box: 0 while it is checked, and 2 for Arial and Song Std once it is
    // cleared.
    EXPECT_EQ(saved.EmbeddedTTFFontCount, 0);
    host.controls[kIdFontEmbedAll].checked = false;
    page.GetData(host, &saved);
    EXPECT_EQ(saved.EmbeddedTTFFontCount, 2);
}

TEST_F(FontPageFiles, Older748NamesAndVendorFaces)
{
    // The first line is the count and the names follow. The constructor reads this file, so it
    // must exist before the page does.
    std::ofstream(data + "Sysdata/748FontNames.ini") << "4\nSS\nHT\nBSTOOLONGNAME\nK#T\n";
    Write("KVPS2TTFNameGB.ini", "[TTFACE_PS_GB2312_CHINESEBIG5]\nItemCount=3\n[FontItem0]\nTTFFontName=Song Face\n"
                                "PSFontName=SS\n[FontItem1]\nTTFFontName=@Vertical\nPSFontName=HT\n"
                                "[FontItem2]\nTTFFontName=XL Face\nPSFontName=XL1-PK748\n");
    CDlgFont page(folders.data);
    // Names are cut to 8 characters, so "BSTOOLONGNAME" becomes "BSTOOLON"; "K#T" ends before the
    // "#", and the result is sorted.
    EXPECT_EQ(page.Names748(), (std::vector<std::u16string>{u"BSTOOLON", u"HT", u"K", u"SS"}));
    TplFontSettings fonts;
    Prepare(page, FontRegion::GB);
    page.SetFontBlock(&fonts);
    page.Init(host);
    // The vendor faces join the PostScript tables, the vertical ones never.
    EXPECT_EQ(page.Tables().m_mapPsToFullName.at(u"SS"), u"Song Face");
    EXPECT_FALSE(page.Tables().m_mapPsToFaceName.count(u"HT"));
    // Vendor faces serve for display only: the installed fonts are still the caller's three.
    EXPECT_EQ(page.Tables().m_astrInstalledFonts.size(), 3u);
    struct Case { const char16_t* key; const char16_t* display; };
    // SS2-PK748 loses the suffix and the digit, and SS then gives "Song Face(748)". HT has just a
    // vertical face, so its bare name shows without "(748)". A suffix with nothing ahead of it, or
    // with text after it, leaves the key as it is.
    for (Case c : {Case{u"XL1-PK748(CID)", u"XL Face(748)"}, Case{u"SS2-PK748", u"Song Face(748)"},
                   Case{u"HT3-PK748", u"HT"}, Case{u"-PK748", u"-PK748"}, Case{u"SS-PK748X", u"SS-PK748X"},
                   Case{u"ArialMT", u"Arial"}, Case{u"SS", u"Song Face(748)"}})
        EXPECT_EQ(page.GetDisplayName(c.key), c.display) << testing::PrintToString(std::u16string(c.key));
    struct MatchCase { const char16_t* name; bool is748; const char16_t* after; };
    // Match748Name changes its argument only when it strips a suffix: SS12-PK748 becomes SS. XXL12
    // matches as it stands, while AB is not a listed name and stays whole.
    for (MatchCase c : {MatchCase{u"XXL12", true, u"XXL12"}, MatchCase{u"SS12-PK748", true, u"SS"},
                        MatchCase{u"AB-PK748", false, u"AB-PK748"}, MatchCase{u"-PK748", false, u"-PK748"}}) {
        std::u16string name = c.name;
        EXPECT_EQ(page.Match748Name(name), c.is748) << testing::PrintToString(std::u16string(c.name));
        EXPECT_EQ(name, c.after);
    }
}

TEST_F(FontPageFiles, HostileNameListsStayBounded)
{
    struct Case { std::string text; std::size_t names; };
    // The count in the first line is an upper limit: a huge one stops at the end of the file, and
    // one that is missing, not a number or 65536 digits long gives no names. A line of a million
    // characters still counts as one name, and equal names merge, so two blank lines give one.
    for (const Case& c : {Case{"", 0}, Case{"abc\nSS\n", 0}, Case{"999999999999\nB\nA\n", 2},
                          Case{"3\n" + std::string(1 << 20, 'Z') + "\nA", 2}, Case{"2\n\n\n", 1},
                          Case{std::string(1 << 16, '9'), 0}, Case{"5\nSS\nSS\n", 1}}) {
        std::ofstream(data + "Sysdata/748FontNames.ini", std::ios::binary) << c.text;
        auto names = Load748Names(folders.data + u"Sysdata/748FontNames.ini");
        EXPECT_EQ(names.size(), c.names) << c.text.substr(0, 20);
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    }
    // A missing file gives an empty list, not an error.
    EXPECT_TRUE(Load748Names(u"/nonexistent/748FontNames.ini").empty());
}

TEST_F(FontPageFiles, AddFontTellsWhenTheRowShowsAnotherName)
{
    CallerList odd{{{"Odd", "Odd (TT)"}}};
    TemplateFontSettings fonts;
    CDlgQUIRFont page;
    // Loaded ahead of Prepare, whose own lists add to these names and do not replace them.
    page.LoadCallerFullNames(odd.head());
    Prepare(page);
    page.SetFontBlock(&fonts);
    page.Init(host);
    typed = u"Odd (TT)";
    page.Clicked(host, kIdFontAdd);
    // The box sets the typed name against the part before its bracket, trailing blank included.
    // The entry itself goes under the PostScript name "Odd", while the row shows the name as
    // typed.
    EXPECT_EQ(host.boxes, std::vector<std::u16string>{u"Odd (TT) = Odd "});
    EXPECT_EQ(fonts.SubstituteFonts.at(u"Odd"), u"Arial");
    EXPECT_EQ(Rows().front(), u"Odd (TT)");
    EXPECT_EQ(page.RowKeys().front(), u"Odd");
}

TEST(InstalledFontFiles, TheShipped748NamesAndMapFontsRead)
{
    UseNumberedStrings();
    // Reads the installed files, so the variable must be set; the test fails without it and does
    // not skip.
    const char* bin = std::getenv("DRAVO_BIN_DIR");
    ASSERT_TRUE(bin);
    std::string folder = std::string(bin) + "/";
    std::u16string f(folder.begin(), folder.end());
    CDlgFont page(f);
    EXPECT_EQ(page.Names748().size(), 12u);
    // The digit and the suffix are both removed, which leaves the listed name KT.
    std::u16string name = u"KT3-PK748";
    EXPECT_TRUE(page.Match748Name(name));
    EXPECT_EQ(name, u"KT");
    FontTables tables;
    // Stands in for the caller's lists, filled directly and before LoadFontTables so that the
    // tables are built with this one font known.
    tables.m_mapCallerFullNames = {{u"NotoSerifCJKsc-Regular", u"Noto Serif CJK SC"}};
    tables.m_mapCallerFaceNames = {{u"NotoSerifCJKsc-Regular", u"Noto Serif CJK SC"}};
    tables.LoadFontTables({f, f}, FontRegion::GB, true);
    auto defaults = tables.MapFontDefaults({f, f}, u"MapFont.ini");
    // Both default fonts come back as CID keys, in this order.
    ASSERT_EQ(defaults.size(), 2u);
    EXPECT_EQ(defaults[0].key, u"STSong-Light(CID)");
    EXPECT_EQ(defaults[1].key, u"STHeiti-Regular(CID)");
}

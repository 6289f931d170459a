/*
 * Checks how font names are split, classified and mapped to substitutes with tables read from ini
 * files. The fixture makes a temporary folder, points the environment at it and seeds the maps of
 * installed names. A test then writes its ini files, calls LoadFontTables for a region and queries
 * the result, so the files must be in place before the load that reads them. Where a test needs
 * other files or another region it loads a fresh FontTables, so that entries from an earlier load
 * cannot satisfy the new checks. The last test takes the same path over the shipped files.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "FontTables.h"

using namespace dravoui;
namespace fs = std::filesystem;

namespace {

// A private per-user folder that is also the data folder.
class FontTableFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseNumberedStrings();
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dravoui-fonts-XXXXXX";
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer. root is set only after success: if this assertion fails, the test body is
        // skipped but TearDown still runs, and remove_all on an empty path removes nothing.
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        root = pattern;
        Save("XDG_CONFIG_HOME", root + "/config");
        Save("DRAVO_REGISTRY", root + "/registry.ini");
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before a test loads anything.
        std::ofstream(root + "/registry.ini")
            << "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nAppDataFolder=User\n";
        // The final slash is needed, because "Sysdata" is appended directly here and in Write.
        data = root + "/config/Korrind/Vemra Dravo/5.0/";
        fs::create_directories(data + "Sysdata");
        // Each byte becomes one UTF-16 unit, which relies on the path being ASCII.
        folders = {std::u16string(data.begin(), data.end()), std::u16string(data.begin(), data.end())};
        // The names on the right count as installed. "Arial" and "Song Std" can therefore be
        // returned as substitutes, while a name such as "Missing" is passed over.
        tables.m_mapCallerFullNames = {{u"ArialMT", u"Arial"}, {u"SimSun", u"SimSun (Regular)"},
                                       {u"Song", u"Song Std"}};
        tables.m_mapCallerFaceNames = {{u"ArialMT", u"Arial"}};
    }
    void TearDown() override
    {
        // Values go back in the order they were saved, which works as long as each name is saved
        // once. A second Save of a name would record the first override and leave that behind.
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
        // The old value is copied before setenv, which may invalidate the pointer from getenv. An
        // unset variable is recorded as empty, and TearDown then unsets it.
        saved.emplace_back(name, old ? old : "");
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(data + "Sysdata/" + name) << text; }

    std::string root, data;
    std::vector<std::pair<std::string, std::string>> saved;
    FontTables::Folders folders;
    FontTables tables;
};

}  // namespace

TEST(FontNames, SuffixesAndCidNames)
{
    EXPECT_EQ(GetTypeSuffix(u"Song(CID)"), u"(CID)");
    EXPECT_EQ(GetTypeSuffix(u"Song"), u"");
    // Only the last parenthesised part is the suffix, so an earlier "(x)" stays in the base name.
    EXPECT_EQ(GetBaseName(u"A(x)(CID)"), u"A(x)");
    EXPECT_EQ(SplitTypeSuffix(u"(CID)").first, u"");
    // The "-PK748" part is dropped only when a type suffix follows; without one the name comes
    // back unchanged.
    EXPECT_EQ(ToCidName(u"SS-PK748(CID)"), u"SS(CID)");
    EXPECT_EQ(ToCidName(u"SS-PK748"), u"SS-PK748");
    NameMap m = {{u"b", u"v"}, {u"a", u"v"}};
    // Both keys hold "v"; the answer is "a", although "b" is listed first.
    EXPECT_EQ(FindKeyByValue(m, u"v"), std::u16string(u"a"));
    EXPECT_FALSE(FindKeyByValue(m, u"w"));
    // A key of any length is returned whole.
    NameMap longKey = {{std::u16string(300, u'k'), u"v"}};
    EXPECT_EQ(FindKeyByValue(longKey, u"v")->size(), 300u);
}

TEST(FontNames, RegionFromTheLocale)
{
    struct Case { const char* all; const char* ctype; const char* lang; FontRegion region; };
    // The first non-empty variable decides, in the order LC_ALL, LC_CTYPE, LANG. With en_GB in
    // LC_ALL the zh_CN in LANG is not consulted, so the region is None. Chinese alone is not
    // enough either: zh_SG gives None.
    for (Case c : {Case{"", "", "zh_CN.UTF-8", FontRegion::GB}, Case{"", "", "zh_TW.UTF-8", FontRegion::BIG5},
                   Case{"", "", "zh_HK", FontRegion::BIG5}, Case{"", "", "en_US.UTF-8", FontRegion::None},
                   Case{"", "", "", FontRegion::None}, Case{"en_GB.UTF-8", "", "zh_CN", FontRegion::None},
                   Case{"", "zh_TW.UTF-8", "zh_CN", FontRegion::BIG5}, Case{"", "", "zh_SG", FontRegion::None}}) {
        std::vector<std::pair<const char*, std::string>> old;
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* v = std::getenv(name);
            old.emplace_back(name, v ? v : "");
        }
        ::setenv("LC_ALL", c.all, 1);
        ::setenv("LC_CTYPE", c.ctype, 1);
        ::setenv("LANG", c.lang, 1);
        EXPECT_EQ(SystemFontRegion(), c.region) << c.all << "/" << c.ctype << "/" << c.lang;
        for (auto& [name, value] : old)
            ::setenv(name, value.c_str(), 1);
    }
}

TEST_F(FontTableFiles, SymbolAnd748Fonts)
{
    // The map count is 3 but only two entries exist, and MAPPED2 must still be found.
    Write("Fuhao.ini", "[FuhaoFontName]\nFuhaoFontName=FIRST,SECOND,THIRD\n[FuhaoFontMap]\nMapFuhaoFontCount=3\n"
                       "FuhaoFont1=MAPPED1\nFuhaoFont2=MAPPED2\n");
    tables.LoadFontTables(folders, FontRegion::None);
    struct Case { const char16_t* name; bool is748; };
    // The first item of the FuhaoFontName list is not taken as a font, so FIRST fails while SECOND
    // and THIRD pass. Names outside the file can match by their form, and case matters there:
    // "F-ABC" passes, "F-Abc" does not.
    for (Case c : {Case{u"SECOND", true}, Case{u"THIRD", true}, Case{u"FIRST", false}, Case{u"MAPPED2", true},
                   Case{u"O9-PK748(CID)", true}, Case{u"F-ABC", true}, Case{u"F-Abc", false},
                   Case{u"XZW-1", true}, Case{u"Song", false}, Case{u"o9", false}})
        EXPECT_EQ(tables.Is748Font(c.name), c.is748) << testing::PrintToString(std::u16string(c.name));

    FontTables leading;
    // An empty first item takes the skipped place, so both A1 and B1 count.
    Write("Fuhao.ini", "[FuhaoFontName]\nFuhaoFontName=,A1,B1\n");
    leading.LoadFontTables(folders, FontRegion::None);
    EXPECT_TRUE(leading.Is748Font(u"A1"));
    EXPECT_TRUE(leading.Is748Font(u"B1"));
}

TEST_F(FontTableFiles, CidFontsAndCountsFromFiles)
{
    // Counts far beyond the sections stop at the first missing one.
    Write("AdmFont.ini", "[FONT]\nSysFontNumber=2147483647abc\n[FONT0]\nFontType=9\nFontName=Song\n"
                         "[FONT1]\nFontType=9\nFontName=H-ABC\n[FONT2]\nFontType=1\nFontName=Plain\n"
                         "[FONT4]\nFontType=9\nFontName=Unreached\n");
    Write("OtherFontMap.ini", "[OTHER_FONT_MAP]\nItemCount=999999999\n[FontItem0]\nPSFontName=Odd\nTTFFontName=Arial\n");
    tables.LoadFontTables(folders, FontRegion::None);
    EXPECT_TRUE(tables.m_admFontsRead);
    // Song gains the "(CID)" suffix. Plain is left out with type 1, and H-ABC is left out although
    // its type is 9 too. FONT3 does not exist, so reading ends before FONT4.
    EXPECT_EQ(tables.m_astrCidFonts, std::vector<std::u16string>{u"Song(CID)"});
    EXPECT_EQ(tables.m_mapOtherFonts.at(u"Odd"), u"Arial");
    // The table holds "Odd" without a suffix, so this passes only if "(CID)" is removed before the
    // lookup.
    EXPECT_EQ(tables.GetDefaultSubstitute(u"Odd(CID)"), u"Arial");

    FontTables none;
    fs::remove(data + "Sysdata/AdmFont.ini");
    none.LoadFontTables(folders, FontRegion::None);
    EXPECT_FALSE(none.m_admFontsRead);
}

TEST_F(FontTableFiles, SubstitutesByRegion)
{
    std::string subs = "[SUBFONT]\nSubFontNumber=5\n[SUBFONT0]\nFONTNAME=SS\nFirstSubFontName=Missing\n"
                       "SecondSubFontName=Missing2\nThirdSubFontName=Song Std\n"
                       "[SUBFONT1]\nFONTNAME=" + std::string(400, 'L') + "\nFirstSubFontName=Arial\n";
    Write("SubFontListGB.ini", subs);
    // This file gives no SubFontNumber, yet its SUBFONT0 must load: the "SS" lookup for BIG5 below
    // has no other source for "Arial".
    Write("SubFontListBIG5.ini", "[SUBFONT]\n[SUBFONT0]\nFONTNAME=SS\nFirstSubFontName=Arial\n");
    tables.LoadFontTables(folders, FontRegion::GB);
    EXPECT_EQ(tables.LookupSubstitute(u"SS"), u"Song Std") << "falls through the tables that are not installed";
    EXPECT_EQ(tables.LookupSubstitute(std::u16string(400, u'L')), u"Arial") << "long names are kept whole";
    // Full names: cut before "(", then the " Regular" variant; else string 11.
    EXPECT_EQ(tables.LookupSubstitute(u"ArialMT"), u"Arial");
    EXPECT_EQ(tables.LookupSubstitute(u"SimSun"), S(11)) << "\"SimSun  Regular\" is not installed";
    EXPECT_EQ(tables.LookupSubstitute(u"Nothing"), S(11));
    // The vendor family: the 748 code in the middle is looked up.
    EXPECT_EQ(tables.GetDefaultSubstitute(u"KVSSW--GB1-0(CID)"), u"Song Std");
    // Nothing stands between "KV" and "W--", so there is no code to look up and the result is
    // string 11. In the name above, the same cut leaves "SS", which the GB table maps to "Song
    // Std".
    EXPECT_EQ(tables.GetDefaultSubstitute(u"KVW--GB1-0"), S(11));

    FontTables big5;
    big5.m_mapCallerFullNames = tables.m_mapCallerFullNames;
    big5.m_mapCallerFaceNames = tables.m_mapCallerFaceNames;
    big5.LoadFontTables(folders, FontRegion::BIG5);
    EXPECT_EQ(big5.LookupSubstitute(u"SS"), u"Arial");
    FontTables neither;
    neither.LoadFontTables(folders, FontRegion::None);
    EXPECT_TRUE(neither.m_mapSubstitute1.empty());
}

TEST_F(FontTableFiles, MapFontDefaults)
{
    Write("AdmFont.ini", "[FONT]\nSysFontNumber=1\n[FONT0]\nFontType=9\nFontName=Song\n");
    // Three entries give two defaults. Song is a CID font in AdmFont.ini, so its key becomes
    // "Song(CID)"; Kept already has a MapFontName and is skipped; Odd is not a CID font and keeps
    // its plain name as key. The substitutes come from OtherFontMap.ini.
    Write("QUIRMapFont.ini", "[MAPFONT]\nMapFontNumber=3\n[MAPFONT0]\nFONTNAME=Song\n"
                             "[MAPFONT1]\nFONTNAME=Kept\nMapFontName=Other\n[MAPFONT2]\nFONTNAME=Odd\n");
    Write("OtherFontMap.ini", "[OTHER_FONT_MAP]\nItemCount=2\n[FontItem0]\nPSFontName=Song\nTTFFontName=Arial\n"
                              "[FontItem1]\nPSFontName=Odd\nTTFFontName=Song Std\n");
    tables.LoadFontTables(folders, FontRegion::None);
    auto defaults = tables.MapFontDefaults(folders);
    ASSERT_EQ(defaults.size(), 2u);
    EXPECT_EQ(defaults[0].key, u"Song(CID)");
    EXPECT_EQ(defaults[0].fontName, u"Song");
    EXPECT_EQ(defaults[0].substitute, u"Arial");
    EXPECT_EQ(defaults[1].key, u"Odd");
    EXPECT_EQ(defaults[1].substitute, u"Song Std");
}

TEST(InstalledFontFiles, TheShippedFilesGiveTheirSubstitutes)
{
    UseNumberedStrings();
    const char* bin = std::getenv("DRAVO_BIN_DIR");
    ASSERT_TRUE(bin);
    std::string folder = std::string(bin) + "/";
    ASSERT_TRUE(fs::exists(folder + "Sysdata/SubFontListGB.ini"));
    FontTables tables;
    // Seeding the installed names keeps the expected substitutes independent of the fonts on the
    // machine that runs the test.
    tables.m_mapCallerFullNames = {{u"NotoSerifCJKsc-Regular", u"Noto Serif CJK SC"},
                                   {u"NotoSansCJKsc-Regular", u"Noto Sans CJK SC"}};
    tables.m_mapCallerFaceNames = {{u"NotoSerifCJKsc-Regular", u"Noto Serif CJK SC"}};
    std::u16string f(folder.begin(), folder.end());
    tables.LoadFontTables({f, f}, FontRegion::GB);
    EXPECT_TRUE(tables.m_admFontsRead);
    EXPECT_EQ(tables.m_astrCidFonts, (std::vector<std::u16string>{u"STHeiti-Regular(CID)", u"STSong-Light(CID)"}));
    EXPECT_TRUE(tables.Is748Font(u"FH"));
    EXPECT_TRUE(tables.Is748Font(u"SY1"));
    EXPECT_EQ(tables.m_mapVendorNames.at(u"KVHTK--GBK1-0"), u"黑体");
    EXPECT_EQ(tables.GetDefaultSubstitute(u"KVSSW--GB1-0(CID)"), u"Noto Serif CJK SC");
    EXPECT_EQ(tables.GetDefaultSubstitute(u"KVHEIW--GB1-0"), u"Noto Sans CJK SC");
    EXPECT_EQ(tables.GetDefaultSubstitute(u"KVSS-PK748(CID)"), S(11));
    auto defaults = tables.MapFontDefaults({f, f});
    ASSERT_EQ(defaults.size(), 1u);
    EXPECT_EQ(defaults[0].key, u"STSong-Light(CID)");
}

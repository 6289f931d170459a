// The installed-font table in the form of the registry's font list.
#include <gtest/gtest.h>

#include "platform/InstalledFontTable.h"

TEST(InstalledFontTable, EntriesByTheListsRules)
{
    platform::InstalledFontTable table;
    platform::AddInstalledFontEntry(table, u"MS Mincho & MS PMincho & Ms UI Gothic (TrueType)", u"/f/msmincho.TTC");
    EXPECT_EQ(table.size(), 3u);
    for (const char16_t* key : {u"MSMINCHO", u"MSPMINCHO", u"MSUIGOTHIC"})
        EXPECT_EQ(table[key], u"/f/msmincho.TTC") << std::string(key, key + 3).size();
    platform::AddInstalledFontEntry(table, u"仿宋体 (TrueType)", u"/f/simfang.ttf");
    EXPECT_EQ(table.count(u"仿宋_GB2312"), 1u);
    platform::AddInstalledFontEntry(table, u"華康中黑體 & 華康中黑 (TrueType)", u"/f/dfhei.ttc");
    EXPECT_EQ(table.count(u"DFHEIMEDIUM-B5"), 1u);
    EXPECT_EQ(table.count(u"DFPHEIMEDIUM-B5"), 1u);
    // Without "(" the name is used whole; one starting with "(" adds nothing; other kinds none.
    platform::AddInstalledFontEntry(table, u"Plain Name", u"/f/plain.ttf");
    EXPECT_EQ(table.count(u"PLAINNAME"), 1u);
    const size_t before = table.size();
    platform::AddInstalledFontEntry(table, u"(TrueType)", u"/f/x.ttf");
    platform::AddInstalledFontEntry(table, u"Source Sans (OpenType)", u"/f/source.otf");
    EXPECT_EQ(table.size(), before);
    // A later entry replaces the file.
    platform::AddInstalledFontEntry(table, u"Plain Name (TrueType)", u"/f/other.ttf");
    EXPECT_EQ(table[u"PLAINNAME"], u"/f/other.ttf");
}

TEST(InstalledFontTable, ScanFindsInstalledFaces)
{
    platform::InstalledFontTable table;
    platform::ScanInstalledFonts(table);
    if (table.empty())
        GTEST_SKIP() << "no TrueType fonts installed";
    EXPECT_EQ(table.count(u"DEJAVUSANS"), 1u);
}

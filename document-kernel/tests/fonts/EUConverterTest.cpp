// CZemEUConverter with tables written by the test: the shipped table is empty.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fonts/EUConverter.h"
#include "platform/CodePage.h"

namespace {

// Gives each test its own resource folder, laid out as the converter expects:
// Resource/CodeConvert/EUtoGBK.dat below the folder handed to SetResourceDir. A test writes its
// table first and then creates a converter, because a failed load is remembered.
class EUConverterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's folder;
        // tests within one process reuse the name after TearDown has removed it.
        m_folder = std::filesystem::temp_directory_path() / ("eu-converter-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder / "Resource" / "CodeConvert");
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    void WriteTable(const std::string& text)
    {
        // The temporary stream is closed at the end of this statement, so the table is complete on
        // disk before a converter looks for it. Binary mode keeps each \r\n at two bytes, which
        // makes a full record 12 bytes long.
        std::ofstream(m_folder / "Resource" / "CodeConvert" / "EUtoGBK.dat", std::ios::binary) << text;
    }
    // Returns a temporary: Folder().c_str() is valid only within the call it is passed to.
    std::u16string Folder() const { return platform::Utf8ToUtf16(m_folder.string()).value_or(u""); }

    std::filesystem::path m_folder;
};

TEST_F(EUConverterTest, ConvertsBothWaysThroughTheTable)
{
    // EU code, GBK code: "A" goes through its full-width GBK code A3C1;
    // B0A1 is 啊, B0A2 is 阿. The last record is cut short and ignored.
    WriteTable("0041 A3C1 \r\n"
               "0100 B0A1 \r\n"
               "B0A2 B0A1 \r\n"
               "C0DE D0A1 \r\n"
               "FFFF 0001");
    CZemEUConverter converter;
    ASSERT_TRUE(converter.SetResourceDir(Folder().c_str()));
    EXPECT_EQ(converter.EUToGBK(0x0041), 0xA3C1);
    EXPECT_EQ(converter.EUToGBK(0xB0A2), 0xB0A1);
    EXPECT_EQ(converter.EUToGBK(0xC0DE), 0xD0A1);
    EXPECT_EQ(converter.EUToGBK(0xFFFF), 0) << "partial record";
    EXPECT_EQ(converter.EUToGBK(0x0042), 0);
    // Five records are written, but the last has 9 of its 12 bytes and is not counted.
    EXPECT_EQ(converter.Count(), 4);

    // The way back goes character, GBK code, EU code, then the EU code's two bytes decoded as
    // text, of which the first character is returned. For A that is A3C1, 0041, bytes 00 41, so
    // the answer is NUL.
    EXPECT_EQ(converter.ToEUChar(u'A'), 0) << "EU code 0041 decodes as NUL and A";
    EXPECT_EQ(converter.ToEUChar(u'啊'), u'\x01') << "the first record of B0A1 is 0100";
    EXPECT_EQ(converter.ToEUChar(u'小'), platform::CodePageToUtf16(936, "\xC0\xDE").value_or(u"?")[0])
        << "GBK code D0A1 maps to EU C0DE";
    EXPECT_EQ(converter.ToEUChar(u'中'), 0) << "not in the table";
}

TEST_F(EUConverterTest, TheTableConverterConvertsThroughItsBase)
{
    WriteTable("0041 A3C1 \r\n");
    std::unique_ptr<CZemCodeConverter> converter = std::make_unique<CZemTableCodeConverter>();
    // A refused empty folder does not use up the load: the same object still reads the table on
    // the next call.
    EXPECT_FALSE(converter->SetResourceDir(u""));
    ASSERT_TRUE(converter->SetResourceDir(Folder().c_str()));
    EXPECT_EQ(converter->Convert(0x41), 0xA3C1);
    EXPECT_EQ(converter->Convert(0x42), 0);
}

TEST_F(EUConverterTest, ACharacterFindsItsEUForm)
{
    WriteTable("B0A2 A3C1 \r\nB0A3 B0A1 \r\n");
    CZemEUConverter converter;
    ASSERT_TRUE(converter.SetResourceDir(Folder().c_str()));
    EXPECT_EQ(converter.ToEUChar(u'A'), u'阿');  // A3C1 -> B0A2
    EXPECT_EQ(converter.ToEUChar(u'啊'), u'埃');  // B0A1 -> B0A3
    // B0A2 stands only in the EU column, so the reverse lookup, which searches the GBK column,
    // finds nothing.
    EXPECT_EQ(converter.ToEUChar(u'阿'), 0);
}

TEST_F(EUConverterTest, MissingOrEmptyTablesAnswerNothing)
{
    CZemEUConverter missing;
    EXPECT_FALSE(missing.SetResourceDir(u""));
    EXPECT_FALSE(missing.SetResourceDir(nullptr));
    // A folder that does not exist is still accepted; the failed load shows only in lookups that
    // answer 0.
    ASSERT_TRUE(missing.SetResourceDir(u"/nonexistent"));
    EXPECT_EQ(missing.EUToGBK(0x41), 0);
    EXPECT_EQ(missing.ToEUChar(u'A'), 0);
    // The load is not retried once the table appears.
    WriteTable("0041 A3C1 \r\n");
    ASSERT_TRUE(missing.SetResourceDir(Folder().c_str()));
    EXPECT_EQ(missing.EUToGBK(0x41), 0);

    WriteTable("");
    CZemEUConverter empty;
    empty.SetResourceDir(Folder().c_str());
    EXPECT_EQ(empty.EUToGBK(0x41), 0);

    // The table that ships with the build is empty.
    CZemEUConverter shipped;
    shipped.SetResourceDir(platform::Utf8ToUtf16(DRAVO_BIN_DIR).value_or(u"").c_str());
    EXPECT_EQ(shipped.EUToGBK(0x41), 0);
    // Proves that the 0 above came from an empty table and not from an absent one.
    EXPECT_TRUE(std::filesystem::exists(std::string(DRAVO_BIN_DIR) + "/Resource/CodeConvert/EUtoGBK.dat"));
}

TEST(EUConverter, FontNamesAndFullWidthForms)
{
    // Case does not matter, but length and hyphen do: one letter too many, one too few, an
    // underscore or another first letter is refused, as are empty and null names.
    const struct {
        const char16_t* name;
        bool eu;
    } names[] = {{u"EU-HX", true},  {u"eu-hx", true},  {u"Eu-kV", true},  {u"EU-FX", true}, {u"EU-HXA", false},
                 {u"EU_HX", false}, {u"EU-", false},   {u"EU-H", false},   {u"XU-HX", false}, {u"", false},
                 {nullptr, false}};
    for (const auto& n : names)
        EXPECT_EQ(CZemEUConverter::IsEUFontName(n.name), n.eu) << (n.name ? platform::Utf16ToUtf8(n.name).value_or("") : "null");

    // Letters and digits get lead byte A3 and their own code plus 80 hex: 'A' is 41, giving A3C1.
    // The first five rows are exceptions with codes of their own, and bytes outside 32 to 126 come
    // back unchanged.
    const struct {
        uint8_t byte;
        uint16_t gb;
    } forms[] = {{' ', 0xA1A1}, {'$', 0xA1E7}, {'-', 0xAAB2}, {'.', 0xAAB1}, {'~', 0xA1AB},
                 {'A', 0xA3C1}, {'0', 0xA3B0}, {31, 31},      {127, 127},    {200, 200}};
    for (const auto& f : forms)
        EXPECT_EQ(ToFullWidthGB(f.byte), f.gb) << int(f.byte);
}

}  // namespace

// The book information of a printed job: creator, edition, UTC date, the
// texts of the job settings and the cover file, read back from the saved book.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>

#include "BookInfo.h"
#include "PrintEnv.h"
#include "PrintTestSupport.h"
#include "platform/CodePage.h"

namespace {

// Prints a one-page book through the capture code and reads it back with ReadBook, checking that
// what the job settings and the registry say ends up in the saved file. The fixture points
// DRAVO_REGISTRY at a registry.ini of the test's own, SetEdition fills that file before the job
// begins, and PrintOnePage takes the job from Begin to FinalSave and returns the dump. The cover
// is read back separately with --cover. The BookInfoTexts case calls the text functions directly
// and prints nothing.
class BookInfoTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        const char* value = std::getenv("DRAVO_REGISTRY");
        // Unset and empty are kept apart, so that TearDown can remove a variable that was not
        // there instead of leaving it empty.
        m_hadRegistry = value != nullptr;
        // Copied into a string before setenv below, which may invalidate the pointer from getenv.
        m_savedRegistry = m_hadRegistry ? value : "";
        ::setenv("DRAVO_REGISTRY", Path("registry.ini").c_str(), 1);
    }
    void TearDown() override
    {
        if (m_hadRegistry)
            ::setenv("DRAVO_REGISTRY", m_savedRegistry.c_str(), 1);
        else
            ::unsetenv("DRAVO_REGISTRY");
        PrintTest::TearDown();
    }
    void SetEdition(const std::string& value)
    {
        WriteFile(Path("registry.ini"), "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Version]\nVersion = \"" + value + "\"\n");
    }
    // Prints one page with a text run and saves; the dump of the book.
    std::string PrintOnePage(JobSettings& settings, CPrnQUIRDoc** kept = nullptr)
    {
        CPrnQUIRDoc* doc = Begin(settings);
        FontRecord font = MakeFont(u"DejaVu Sans");
        CPrnPage* page = doc->NewPage(0, 0, 2100, 2970);
        EXPECT_EQ(page->StartPage(), 0);
        TextRecord run = MakeRun(u"Cover", page->UseFont(&font), 10.0, 100, 200);
        page->QueueText(&run);
        EXPECT_EQ(page->EndPage(), 0);
        // Handed out before the save; the tests still ask the document for CoverFromFirstPage
        // after FinalSave, so it must outlive this call.
        if (kept)
            *kept = doc;
        EXPECT_EQ(doc->FinalSave(), 0);
        int status = 0;
        const std::string dump = ReadBook(printcap::NarrowPath(printcap::FieldText(settings.destFile, kPrintTextUnits)),
                                          "--dump", &status);
        EXPECT_EQ(status, 0) << dump;
        return dump;
    }

    std::string m_savedRegistry;
    bool m_hadRegistry = false;
};

TEST(BookInfoTexts, EditionDateAndCreator)
{
    struct Case {
        std::optional<std::string> value;
        std::u16string text;
    };
    // The match is exact and case-sensitive: "Pro" and "Std" are expanded, while "pro", "std" and
    // unknown names pass through unchanged. No value gives an empty text.
    const Case cases[] = {
        {std::nullopt, u""}, {"Pro", u"Professional"}, {"Std", u"Standard"},
        {"std", u"std"},     {"pro", u"pro"},          {"Enterprise", u"Enterprise"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printcap::PrintEditionText(c.value), c.text) << c.value.value_or("(none)");

    std::tm day {};
    day.tm_year = 2024 - 1900;
    // Months count from 0, so 2 is March. At 23:59 UTC a conversion to local time one hour east
    // would already give 2024-03-06.
    day.tm_mon = 2;
    day.tm_mday = 5;
    day.tm_hour = 23;
    day.tm_min = 59;
    EXPECT_EQ(printcap::PrintCreationDate(::timegm(&day)), u"2024-03-05");
    // The time is still 23:59, so here a local date could slip into the next year.
    day.tm_mon = 11;
    day.tm_mday = 31;
    EXPECT_EQ(printcap::PrintCreationDate(::timegm(&day)), u"2024-12-31");

    const std::u16string creator = printcap::PrintCreatorText();
    EXPECT_EQ(creator.rfind(u"Vemra Dravo ", 0), 0u);
    // The prefix holds no full stop, so all three come from the version after it.
    EXPECT_EQ(std::count(creator.begin(), creator.end(), u'.'), 3);
}

TEST_F(BookInfoTest, InformationAndCoverFileReachTheBook)
{
    SetEdition("Pro");
    // Only the PNG signature is real; the rest is text, so the test passes only if the cover is
    // stored without being decoded.
    const std::string cover = "\x89PNG\r\n\x1a\nnot-really-a-picture-but-its-own-bytes";
    WriteFile(Path("front.png"), cover);
    auto settings = Settings(Path("out/info.quir"));
    printcap::SetFieldText(settings->coverFile, kPrintTextUnits, platform::Utf8ToUtf16(Path("front.png")).value());
    // The settings keep bare pointers to these strings, which therefore have to live until the job
    // is saved.
    const std::u16string title = u"Printed title", author = u"Ann Author", keywords = u"alpha beta";
    settings->title = title.c_str();
    settings->author = author.c_str();
    settings->keywords = keywords.c_str();
    CPrnQUIRDoc* doc = nullptr;
    const std::string dump = PrintOnePage(*settings, &doc);
    EXPECT_FALSE(doc->CoverFromFirstPage());
    EXPECT_NE(dump.find("<Version>Professional</Version>"), std::string::npos) << dump;
    EXPECT_NE(dump.find(platform::Utf16ToUtf8(printcap::PrintCreatorText()).value()), std::string::npos) << dump;
    EXPECT_NE(dump.find(platform::Utf16ToUtf8(printcap::PrintCreationDate(std::time(nullptr))).value()),
              std::string::npos);
    EXPECT_NE(dump.find("Printed title"), std::string::npos);
    EXPECT_NE(dump.find("Ann Author"), std::string::npos);
    EXPECT_NE(dump.find("alpha beta"), std::string::npos);
    int status = 0;
    const std::string listing = ReadBook(Path("out/info.quir"), "--cover '" + Path("cover.out") + "'", &status);
    EXPECT_EQ(status, 0) << listing;
    // The listing gives the name and the byte count: 8 signature bytes and 38 of text make
    // "Cover.png 46".
    EXPECT_NE(listing.find("Cover.png " + std::to_string(cover.size())), std::string::npos) << listing;
    std::ifstream stored(Path("cover.out"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stored), {}), cover);
}

TEST_F(BookInfoTest, MissingCoverFileLeavesNoCoverAndNoPageCover)
{
    SetEdition("std");
    auto settings = Settings(Path("out/nocover.quir"));
    printcap::SetFieldText(settings->coverFile, kPrintTextUnits, platform::Utf8ToUtf16(Path("absent.jpg")).value());
    CPrnQUIRDoc* doc = nullptr;
    const std::string dump = PrintOnePage(*settings, &doc);
    // Naming a cover file is enough to turn off the page cover, even when the file does not exist;
    // the save still succeeds.
    EXPECT_FALSE(doc->CoverFromFirstPage());
    EXPECT_NE(dump.find("<Version>std</Version>"), std::string::npos) << dump;
    // Lower-case "std" must not be expanded anywhere in the dump.
    EXPECT_EQ(dump.find("Standard"), std::string::npos);
    int status = 0;
    const std::string listing = ReadBook(Path("out/nocover.quir"), "--cover '" + Path("cover.out") + "'", &status);
    EXPECT_EQ(status, 0) << listing;
    EXPECT_NE(listing.find("NOCOVER"), std::string::npos) << listing;
}

}  // namespace

// The cover from page 1: drawn after the save when the job named no cover
// file, a JPEG that djpeg decodes at the size of the screen resolution's
// formula; the resolution is a setting of the registry stand-in.
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "PrintCover.h"
#include "PrintEnv.h"
#include "PrintTestSupport.h"
#include "platform/CodePage.h"

namespace {

class CoverTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        const char* value = std::getenv("DRAVO_REGISTRY");
        m_hadRegistry = value != nullptr;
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
    // An A4 page with a run; the saved book's path. A job naming a cover
    // file that is not there gives a book without a cover.
    std::string PrintA4(const std::string& name, const std::string& coverFile = {})
    {
        const std::string book = Path("out/" + name);
        auto settings = Settings(book);
        if (!coverFile.empty())
            printcap::SetFieldText(settings->coverFile, kPrintTextUnits, platform::Utf8ToUtf16(coverFile).value());
        CPrnQUIRDoc* doc = Begin(*settings);
        FontRecord font = MakeFont(u"DejaVu Sans");
        CPrnPage* page = doc->NewPage(0, 0, 2100, 2970);
        EXPECT_EQ(page->StartPage(), 0);
        TextRecord run = MakeRun(u"Front page", page->UseFont(&font), 40.0, 300, 500);
        page->QueueText(&run);
        EXPECT_EQ(page->EndPage(), 0);
        EXPECT_EQ(doc->CoverFromFirstPage(), coverFile.empty());
        EXPECT_EQ(doc->FinalSave(), 0);
        return book;
    }
    static std::string Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // "WIDTH HEIGHT" of the book's cover as djpeg decodes it, or what failed.
    std::string CoverSize(const std::string& book)
    {
        int status = 0;
        const std::string jpeg = Path("cover.jpg");
        std::remove(jpeg.c_str());
        const std::string listing = ReadBook(book, "--cover '" + jpeg + "'", &status);
        if (status != 0 || listing.find("Cover.jpg") == std::string::npos)
            return "no jpg cover: " + listing;
        const std::string pnm = Path("cover.pnm");
        if (std::system(("djpeg -pnm -outfile '" + pnm + "' '" + jpeg + "'").c_str()) != 0)
            return "djpeg failed";
        std::ifstream in(pnm, std::ios::binary);
        std::string magic;
        int width = 0, height = 0;
        in >> magic >> width >> height;
        std::ostringstream out;
        out << width << " " << height;
        return out.str();
    }

    std::string m_savedRegistry;
    bool m_hadRegistry = false;
};

TEST(CoverPixels, HalfScaleAtTheScreenResolution)
{
    struct Case {
        int32_t dpi;
        double inches;
        int32_t pixels;
    };
    const Case cases[] = {
        {96, 210 / 25.4, 397}, {96, 297 / 25.4, 561}, {192, 210 / 25.4, 794}, {96, 0.0, 0}, {96, -3.0, 0},
        {96, 1e12, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printcap::CoverPixels(c.dpi, c.inches), c.pixels) << c.dpi << " " << c.inches;
}

TEST_F(CoverTest, PageOneBecomesTheJpegCoverAtNinetySixDpi)
{
    EXPECT_EQ(printcap::CoverScreenDpi(), 96);
    EXPECT_EQ(CoverSize(PrintA4("a4.quir")), "397 561");
}

TEST_F(CoverTest, ScreenResolutionIsASetting)
{
    WriteFile(Path("registry.ini"), "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\PrintCapture]\nScreenDpi = dword:000000c0\n");
    EXPECT_EQ(printcap::CoverScreenDpi(), 192);
    EXPECT_EQ(CoverSize(PrintA4("a4-192.quir")), "794 1123");
    WriteFile(Path("registry.ini"), "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\PrintCapture]\nScreenDpi = dword:00100000\n");
    EXPECT_EQ(printcap::CoverScreenDpi(), 96);
}

// What happens to the entry `name` of `folder` while `action` runs: "moved-to",
// "create", "open", "modify", ... in order.
template <typename Action>
std::vector<std::string> EntryEvents(const std::string& folder, const std::string& name, Action action)
{
    std::vector<std::string> events;
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_ALL_EVENTS) < 0) {
        if (watch >= 0)
            ::close(watch);
        return {"no watch"};
    }
    action();
    alignas(inotify_event) char buffer[1 << 16];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->len == 0 || name != event->name)
                continue;
            const uint32_t mask = event->mask;
            events.push_back(mask & IN_MOVED_TO     ? "moved-to"
                             : mask & IN_CREATE     ? "create"
                             : mask & IN_OPEN       ? "open"
                             : mask & IN_ACCESS     ? "access"
                             : mask & IN_MODIFY     ? "modify"
                             : mask & IN_ATTRIB     ? "attrib"
                             : mask & IN_MOVED_FROM ? "moved-from"
                             : mask & IN_DELETE     ? "delete"
                                                    : "close");
        }
    }
    ::close(watch);
    return events;
}

// The book reaches the output in one rename with its cover made: a caller
// that takes the output the moment it appears has the final book, and
// nothing of the job opens or replaces it afterwards.
TEST_F(CoverTest, BookReachesTheOutputOnceAndFinal)
{
    std::string book;
    EXPECT_EQ(EntryEvents(Path("out"), "once.quir", [&] { book = PrintA4("once.quir"); }),
              std::vector<std::string>{"moved-to"});
    EXPECT_EQ(CoverSize(book), "397 561");
    // A book printed over an earlier one keeps its mode; no folder of the
    // job's is left beside it.
    ASSERT_EQ(::chmod(book.c_str(), 0640), 0);
    EXPECT_EQ(EntryEvents(Path("out"), "once.quir", [&] { PrintA4("once.quir"); }),
              std::vector<std::string>{"moved-to"});
    struct stat info {};
    ASSERT_EQ(::stat(book.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(CoverSize(book), "397 561");
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(Path("out")))
        entries.push_back(entry.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{"once.quir"});
}

TEST_F(CoverTest, BookThatAlreadyHasACoverOrIsMissingIsLeftAlone)
{
    const std::string book = PrintA4("twice.quir");
    std::ifstream first(book, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(first)), {});
    const std::u16string wide = platform::Utf8ToUtf16(book).value();
    EXPECT_EQ(printcap::MakeCoverFromFirstPage(wide), 0);
    std::ifstream second(book, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(second)), {}), before);
    EXPECT_EQ(printcap::MakeCoverFromFirstPage(platform::Utf8ToUtf16(Path("none.quir")).value()), 0);
    // A file that is no book gives the kernel's code and stays as it was.
    WriteFile(Path("junk.quir"), "not a book");
    EXPECT_NE(printcap::MakeCoverFromFirstPage(platform::Utf8ToUtf16(Path("junk.quir")).value()), 0);
    std::ifstream junk(Path("junk.quir"), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(junk)), {}), "not a book");
}

// The cover is added to the saved book without writing the book again: a
// failure on the way (here the file size limit, reached by the first byte
// past the book) leaves the book byte for byte as the builder saved it, and
// the cover made afterwards is read by the independent reader.
TEST_F(CoverTest, FailedCoverLeavesTheSavedBookAsItWas)
{
    const std::string book = PrintA4("bare.quir", Path("absent.jpg"));
    const std::string saved = Bytes(book);
    ASSERT_FALSE(saved.empty());
    int status = 0;
    EXPECT_EQ(ReadBook(book, "", &status).find("Cover.jpg"), std::string::npos);
    EXPECT_EQ(status, 0);
    const std::u16string wide = platform::Utf8ToUtf16(book).value();
    rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit held = limit;
    limit.rlim_cur = rlim_t(saved.size());
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const int32_t failed = printcap::MakeCoverFromFirstPage(wide);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &held), 0);
    std::signal(SIGXFSZ, previous);
    EXPECT_NE(failed, 0);
    EXPECT_TRUE(Bytes(book) == saved);
    struct stat first {}, covered {};
    ASSERT_EQ(::stat(book.c_str(), &first), 0);
    EXPECT_EQ(printcap::MakeCoverFromFirstPage(wide), 0);
    // Added to the file itself: a book written anew would be another file.
    ASSERT_EQ(::stat(book.c_str(), &covered), 0);
    EXPECT_EQ(covered.st_ino, first.st_ino);
    EXPECT_GT(Bytes(book).size(), saved.size());
    EXPECT_EQ(CoverSize(book), "397 561");
}

}  // namespace

// The printer side: TeX manuals printed into books judged by poppler's tools
// and the package's independent reader, damaged jobs, traces, and the
// progress records the tray and the main window receive.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "PrinterSide.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/TempNames.h"
#include "printjob/PrintJobSettings.h"
#include "dravo_test/Shell.h"

namespace {

// The first manual serves the damage and page-record tests, the second the backend and PostScript
// tests, and all three the comparison with poppler. A replacement must have more than 3 pages, and
// the one in first place more than 10000 bytes, or the assertions on those minimums fail.
const char* const kManuals[] = {"clsguide.pdf", "cfgguide.pdf", "fntguide.pdf"};
// The file names are appended directly, so the trailing slash has to stay.
constexpr char kManualFolder[] = "/usr/share/doc/texlive-doc/latex/base/";

// A file that is missing or cannot be opened gives an empty string, not an error. The READY loops
// depend on this: they may read a child's output file before it exists.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Follows symbolic links and answers false on any stat error, not just on a missing file.
bool Exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Gives each test its own temporary folder and points XDG_RUNTIME_DIR and XDG_CONFIG_HOME into it.
// The started programs inherit both variables, so the test, the listeners and the printer side
// meet in the same folders. Books, traces and child output also go there through Path, and
// TearDown removes them together.
class PrinterSideTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::error_code ec;
        m_folder = platform::CreateTempFolder("", "printerside", ec);
        // A fatal failure here leaves SetUp before the environment is touched. googletest then
        // skips the test body but still runs TearDown, which finds m_saved empty and has nothing
        // to restore.
        ASSERT_FALSE(m_folder.empty());
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"}) {
            const char* old = std::getenv(name);
            // The value is copied into a string at once, because the setenv calls below may
            // invalidate the pointer getenv returned. A variable that was not set is kept as
            // nullopt, which differs from one set to an empty text.
            m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        ::mkdir((m_folder + "/runtime").c_str(), 0700);
        ::mkdir((m_folder + "/config").c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", (m_folder + "/runtime").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_folder + "/config").c_str(), 1);
    }
    void TearDown() override
    {
        // A variable that was not set before is removed again instead of being left empty, so
        // later tests in the same process see the environment they would have had without this
        // one.
        for (const auto& [name, value] : m_saved)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        std::system(("rm -rf '" + m_folder + "'").c_str());
    }
    // Callers put the result between single quotes in shell commands and paste it unescaped into
    // JSON traces, so a name must not hold quotes or backslashes.
    std::string Path(const std::string& name) const { return m_folder + "/" + name; }
    // The book's pictures as the independent reader lists them (their files go to "images").
    std::string ImageListing(const std::string& book, int& status) const
    {
        // The macros are string literals that the compiler joins with their neighbours; the first
        // run-time part is the book's path. Should one of them stop being a literal, this
        // expression no longer compiles.
        return dravo_test::Shell("python3 '" DRAVO_SOURCE_DIR "/print-path/capture/tests/print_images.py' --reader '" DRAVO_SOURCE_DIR
                                 "/builder-kernel/package/tests/xda_reader.py' --decoder '" DRAVO_BIN_DIR
                                 "/qob_sxc_decode' '" + book + "' '" + Path("images") + "'",
                                 &status);
    }
    // A path that is not valid UTF-8 becomes an empty destination. Tests that listen at the main
    // program's window replace the job number with 20000, while those watching the tray put 19999
    // or 12001 into their traces.
    static printjob::PrintConfig Config(const std::string& output)
    {
        printjob::PrintConfig config;
        config.destFile = platform::Utf8ToUtf16(output).value_or(u"");
        config.tplName = u"QUIR";
        config.jobId = 12000;
        return config;
    }
    // The options go into the shell command as they are, so the caller quotes any path in them.
    // With --compare and a PDF the reader prints PAGES, SIZE and TEXT lines; with --cover it
    // writes the book's cover to the given path.
    std::string ReadBook(const std::string& book, const std::string& options, int* status)
    {
        return dravo_test::Shell("python3 '" DRAVO_SOURCE_DIR "/print-path/capture/tests/print_book.py' --reader '" DRAVO_SOURCE_DIR
                   "/builder-kernel/package/tests/xda_reader.py' --decoder '" DRAVO_BIN_DIR "/qob_sxc_decode' " +
                       options + " '" + book + "'",
                   status);
    }
    // Must match the XDG_RUNTIME_DIR that SetUp sets: the listener script gets this path as an
    // argument, while the printer side has to arrive at the same folder by itself.
    std::string ChannelFolder() const { return m_folder + "/runtime/Dravo/Channels"; }

    std::string m_folder;
    // Name and former value of each variable SetUp changes; nullopt stands for one that was not
    // set.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

}  // namespace

TEST_F(PrinterSideTest, TexManualsBecomeBooksThatAgreeWithTheirPdf)
{
    for (const char* manual : kManuals) {
        const std::string pdf = std::string(kManualFolder) + manual;
        const std::string book = Path(std::string(manual) + ".quir");
        const printerside::JobOutcome outcome = printerside::PrintPdf(pdf, Config(book));
        // Stops at the first manual that fails, since without a book there is nothing to compare.
        ASSERT_EQ(outcome.code, 0) << manual << ": " << outcome.message;
        // The book reader runs over the package's independent reader: a
        // broken package fails it.
        int status = 0;
        const std::string compared = ReadBook(book, "--compare '" + pdf + "'", &status);
        ASSERT_EQ(status, 0) << compared;
        std::istringstream lines(compared);
        std::string kind;
        int pages = 0;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            fields >> kind;
            if (kind == "PAGES") {
                // The two start values differ on purpose: if the line carries no readable numbers,
                // 0 and -1 stay in place and the comparison fails instead of passing on two equal
                // defaults.
                int inBook = 0, inPdf = -1;
                fields >> inBook >> inPdf;
                EXPECT_EQ(inBook, inPdf) << manual;
                EXPECT_EQ(inBook, outcome.pages) << manual;
            } else if (kind == "SIZE") {
                int page = 0;
                std::string verdict;
                fields >> page >> verdict;
                EXPECT_EQ(verdict, "ok") << manual << ": " << line;
                ++pages;
            } else if (kind == "TEXT") {
                int page = 0;
                // Starts at 0, so a TEXT line without a number fails the 0.99 limit.
                double share = 0;
                fields >> page >> share;
                EXPECT_GE(share, 0.99) << manual << " page " << page;
            }
        }
        // Counts the SIZE lines actually seen. Without this check, output that held no SIZE lines
        // would pass, because the expectations inside the loop would never run.
        EXPECT_GT(pages, 3) << manual;
        // The log lies beside the book under the book's full name plus .log, here
        // clsguide.pdf.quir.log for the first manual. A job that went well leaves none.
        EXPECT_FALSE(Exists(book + ".log")) << manual;
    }
}

TEST_F(PrinterSideTest, DamagedJobsEndStoppedWithoutABook)
{
    const std::string source = ReadAll(std::string(kManualFolder) + kManuals[0]);
    // Also catches a manual that is not installed: ReadAll then gives an empty string, and the
    // damaged variants made from it would prove nothing.
    ASSERT_GT(source.size(), 10000u);
    // The second character of each word found is overwritten, so "xref" becomes "x#ef" and " obj"
    // becomes " #bj". The length stays the same and all other bytes keep their offsets. The first
    // pass also breaks "startxref", which contains "xref". The leading space in " obj" leaves
    // "endobj" alone.
    std::string brokenXref = source;
    // Every cross-reference keyword and object header broken: nothing can be found.
    for (const char* word : {"xref", "startxref", " obj", "trailer"})
        for (size_t at = brokenXref.find(word); at != std::string::npos; at = brokenXref.find(word, at + 1))
            brokenXref[at + 1] = '#';
    // Three kinds of damage: a file cut off after 600 bytes, one of full length whose structure
    // cannot be found, and 4096 bytes that never were a PDF.
    const std::pair<const char*, std::string> jobs[] = {
        {"truncated", source.substr(0, 600)},
        {"broken cross-references", brokenXref},
        {"not a PDF", std::string(4096, 'x')},
    };
    // The rounds share their file names, so the listener's output and the log are deleted at the
    // end of each. A READY or MESSAGE line left from the round before could otherwise end the wait
    // too early or satisfy the expectation.
    for (const auto& [name, bytes] : jobs) {
        const std::string input = Path("damaged.pdf");
        std::ofstream(input, std::ios::binary) << bytes;
        const std::string book = Path("damaged.quir");
        // The main program's window, listened on by an independent listener.
        printjob::PrintConfig config = Config(book);
        config.jobId = 20000;
        const std::string command = "python3 '" DRAVO_TEST_DATA "/channel_listener.py' '" + ChannelFolder() +
                                    "' 'Vemra Dravo' 1 20";
        std::error_code ec;
        platform::ProcessOptions options;
        options.standardOutput = Path("listener.txt");
        // Goes through /bin/sh because the command is one string with quoted arguments that a
        // shell has to split.
        auto listener = platform::ChildProcess::Start({"/bin/sh", "-c", command}, options, ec);
        ASSERT_TRUE(listener);
        // Waits until the listener says it is ready, at most 200 times 25 ms, or 5 seconds. A
        // record sent before it listens could be lost. Running out of time is not reported here;
        // it shows in the checks on what was heard.
        for (int k = 0; k < 200 && ReadAll(Path("listener.txt")).find("READY") == std::string::npos; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        const printerside::JobOutcome outcome = printerside::PrintPdf(input, config);
        // PrintPdf hands back the outcome, and the end record is sent by this separate call. It
        // has to come before the wait below, since the listener is waiting for that message.
        printerside::ReportEnd(config, outcome);
        EXPECT_NE(outcome.code, 0) << name;
        EXPECT_FALSE(outcome.message.empty()) << name;
        EXPECT_FALSE(Exists(book)) << name;
        // The listener must have exited before its output is read, so that the file is complete.
        ASSERT_TRUE(listener->Wait(20000)) << name;
        const std::string heard = ReadAll(Path("listener.txt"));
        // A failed job ends with a record of type 5, where a finished one ends with type 2, as the
        // next test expects. The job number is the one set in the configuration above.
        EXPECT_NE(heard.find("MESSAGE size=4194 dwData=0x10001 job=20000 type=5 tailzero=1"), std::string::npos)
            << name << ": " << heard;
        ::unlink(Path("listener.txt").c_str());
        ::unlink((book + ".log").c_str());
    }
}

// The page records go out from a thread of their own beside the pages and
// the save: every page's record reaches the main window, in order, before
// the job's end record, also when the window answers slowly (the records
// wait in line then).
TEST_F(PrinterSideTest, EveryPageRecordReachesTheMainWindowBeforeTheEnd)
{
    const std::string pdf = std::string(kManualFolder) + kManuals[0];
    int status = 0;
    // The expected page count comes from pdfinfo and not from the outcome, so a miscount by the
    // printer side cannot confirm itself.
    const std::string info = dravo_test::Shell("pdfinfo '" + pdf + "'", &status);
    ASSERT_EQ(status, 0) << info;
    const size_t at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info;
    // "Pages:" has 6 characters, and atoi skips the spaces after it. If no number follows, the
    // result is 0 and the next assertion stops the test.
    const int pages = std::atoi(info.c_str() + at + 6);
    ASSERT_GT(pages, 3);
    // The listener is told to expect one record per page and one more for the end of the job.
    const std::string command = "python3 '" DRAVO_TEST_DATA "/channel_listener.py' '" + ChannelFolder() +
                                "' 'Vemra Dravo' " + std::to_string(pages + 1) + " 60 0.05";
    std::error_code ec;
    platform::ProcessOptions options;
    options.standardOutput = Path("listener.txt");
    auto listener = platform::ChildProcess::Start({"/bin/sh", "-c", command}, options, ec);
    ASSERT_TRUE(listener);
    for (int k = 0; k < 200 && ReadAll(Path("listener.txt")).find("READY") == std::string::npos; ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    printjob::PrintConfig config = Config(Path("pages.quir"));
    config.jobId = 20000;
    const printerside::JobOutcome outcome = printerside::PrintPdf(pdf, config);
    ASSERT_EQ(outcome.code, 0) << outcome.message;
    EXPECT_EQ(outcome.pages, pages);
    printerside::ReportEnd(config, outcome);
    ASSERT_TRUE(listener->Wait(60000));
    std::istringstream heard(ReadAll(Path("listener.txt")));
    std::vector<std::string> records;
    // Keeps the lines that begin with "MESSAGE " and so drops READY and anything else the script
    // prints. The order of arrival is kept, which the comparison by index below needs.
    for (std::string line; std::getline(heard, line);)
        if (line.rfind("MESSAGE ", 0) == 0)
            records.push_back(line);
    ASSERT_EQ(records.size(), size_t(pages + 1)) << ReadAll(Path("listener.txt"));
    // The value is the finished share in percent, rounded down. With 7 pages, page 1 gives 100 / 7
    // = 14, page 3 gives 300 / 7 = 42 and page 7 gives 100. Comparing whole lines by index checks
    // order and content at once.
    for (int n = 1; n <= pages; ++n)
        EXPECT_EQ(records[size_t(n - 1)], "MESSAGE size=4194 dwData=0x10001 job=20000 type=1 tailzero=1 value=" +
                                              std::to_string(n * 100 / pages))
            << "page " << n;
    // The last page's record already carries 100, so the type, 2 instead of 1, is what tells the
    // end of the job from its last page.
    EXPECT_EQ(records.back(), "MESSAGE size=4194 dwData=0x10001 job=20000 type=2 tailzero=1 value=100");
}

// Runs the tray and the printer side as two separate processes, so the records cross a real
// process boundary, and then reads the book the replay made.
TEST_F(PrinterSideTest, TraceThroughTheProgramReachesTheTray)
{
    const std::string book = Path("trace.quir");
    const std::string trace = Path("trace.json");
    // The path is put into the JSON without escaping. The trace has two pages, one with text and
    // one with a drawn path, which yields the progress values 1 * 100 / 2 = 50 and 100.
    std::ofstream(trace) << R"({"settings":{"DestFile":")" << book << R"(","TplName":"QUIR","JobID":19999},
      "pages":[{"records":[{"call":"UseFont","face":"DejaVu Sans"},
        {"call":"QueueText","text":"Hello","font":1,"size":10,"x":100,"y":200}]},
        {"records":[{"call":"Draw","paths":[{"paintMode":2,"segments":[{"type":5,"p":[10,20,30,40]}]}]}]}]})";
    std::error_code ec;
    platform::ProcessOptions trayOptions;
    trayOptions.standardOutput = Path("tray.txt");
    // Three messages are expected: one for each of the two pages and one for the end of the job.
    auto tray = platform::ChildProcess::Start({DRAVO_BIN_DIR "/dravo-tray", "--count", "3", "--seconds", "30"},
                                              trayOptions, ec);
    ASSERT_TRUE(tray) << ec.message();
    for (int k = 0; k < 200 && ReadAll(Path("tray.txt")).find("READY") == std::string::npos; ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    const auto status = platform::RunProcess({DRAVO_BIN_DIR "/dravo-printer-side", "--replay", trace}, {}, 60000, ec);
    // The result must be checked before it is dereferenced below, as it holds no exit status if
    // the run gave none.
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
    ASSERT_TRUE(tray->Wait(30000));
    const std::string heard = ReadAll(Path("tray.txt"));
    // Each record is searched for on its own, so this test does not fix their order; the main
    // window's test above does that.
    EXPECT_NE(heard.find("size=4194 dwData=0x10001 job=19999 value=50 type=1 tailzero=1"), std::string::npos) << heard;
    EXPECT_NE(heard.find("job=19999 value=100 type=1"), std::string::npos) << heard;
    EXPECT_NE(heard.find("job=19999 value=100 type=2"), std::string::npos) << heard;
    int readStatus = 0;
    const std::string listing = ReadBook(book, "", &readStatus);
    EXPECT_NE(listing.find("PAGES 2"), std::string::npos) << listing;
    EXPECT_NE(listing.find("PLAIN 1 Hello"), std::string::npos) << listing;

    // A trace that cannot be read fails with the server's ERROR: line.
    std::ofstream(Path("bad.json")) << R"({"settings":{},"pages":[{"records":[{"call":"Nothing"}]}]})";
    // This trace names no DestFile either, yet the message expected is the one about reading, so
    // the unknown call has to be refused before the missing destination is.
    const std::string output = dravo_test::Shell("'" DRAVO_BIN_DIR "/dravo-printer-side' --replay '" + Path("bad.json") + "'", &readStatus);
    EXPECT_NE(readStatus, 0);
    EXPECT_NE(output.find("ERROR: the trace cannot be read"), std::string::npos) << output;
}

TEST_F(PrinterSideTest, TraceJobsGetTheirCoverAndSecurity)
{
    // The name serves both the trace and the book, so each call works on its own pair of files.
    // The extra text is pasted in after the TplName value and must therefore begin with a comma
    // and be valid JSON, as in ,"CoverFile":"...". Returns what the program printed; the exit
    // status goes to the pointer.
    auto replay = [&](const std::string& name, const std::string& extra, int* status) {
        const std::string trace = Path(name + ".json");
        std::ofstream(trace) << R"({"settings":{"DestFile":")" << Path(name + ".quir") << R"(","TplName":"QUIR")" << extra
                             << R"(},"pages":[{"records":[{"call":"UseFont","face":"DejaVu Sans"},
            {"call":"QueueText","text":"Hello","font":1,"size":10,"x":100,"y":200}]}]})";
        return dravo_test::Shell("'" DRAVO_BIN_DIR "/dravo-printer-side' --replay '" + trace + "'", status);
    };
    int status = 0;
    // No cover file: page 1 becomes a JPEG cover of 397 x 561 pixels (A4, 96 dpi).
    std::string output = replay("cover", "", &status);
    EXPECT_EQ(status, 0) << output;
    std::string listing = ReadBook(Path("cover.quir"), "--cover '" + Path("cover.jpg") + "'", &status);
    EXPECT_NE(listing.find("Cover.jpg"), std::string::npos) << listing;
    // djpeg writes a short text header, "P6", then "397 561", then "255", 15 bytes in all, so 20
    // bytes hold the size with hardly any pixel data. A4 at 96 dpi is about 794 x 1123 pixels; the
    // cover is half of that in each direction.
    EXPECT_NE(dravo_test::Shell("djpeg -pnm '" + Path("cover.jpg") + "' | head -c 20", &status).find("397 561"), std::string::npos);
    // A cover file's own bytes, and no page drawn.
    std::ofstream(Path("front.png"), std::ios::binary) << "front-bytes";
    output = replay("file", R"(,"CoverFile":")" + Path("front.png") + R"(")", &status);
    EXPECT_EQ(status, 0) << output;
    listing = ReadBook(Path("file.quir"), "--cover '" + Path("file.png") + "'", &status);
    // The 11 is the length of "front-bytes". Those bytes are no picture at all, which shows that
    // the file is stored without being decoded, and the entry takes its ending from the file's
    // name.
    EXPECT_NE(listing.find("Cover.png 11"), std::string::npos) << listing;
    EXPECT_EQ(ReadAll(Path("file.png")), "front-bytes");

    // A security file others may read fails the job; a private one protects the book.
    std::ofstream(Path("loose.ini")) << "[QUIRSecurity]\nQUIRUserPassword=abc\n";
    ::chmod(Path("loose.ini").c_str(), 0644);
    output = replay("loose", R"(,"SecurityFile":")" + Path("loose.ini") + R"(")", &status);
    EXPECT_NE(status, 0) << output;
    EXPECT_NE(output.find("ERROR:"), std::string::npos) << output;
    // The password from the refused file must not appear in the output, which under a print server
    // would end up in its log.
    EXPECT_EQ(output.find("abc"), std::string::npos) << output;
    EXPECT_FALSE(Exists(Path("loose.quir")));
    ::chmod(Path("loose.ini").c_str(), 0600);
    // The same file with the same content as before; just its mode went from 0644 to 0600. That
    // difference alone decides between refusal and a protected book.
    output = replay("secured", R"(,"SecurityFile":")" + Path("loose.ini") + R"(")", &status);
    EXPECT_EQ(status, 0) << output;
    std::ofstream(Path("passwords.txt")) << "abc\n\n";
    listing = dravo_test::Shell("python3 '" DRAVO_SOURCE_DIR "/builder-kernel/builder/tests/secured_book_reader.py' --reader '" DRAVO_SOURCE_DIR
                       "/builder-kernel/package/tests/xda_reader.py' --decoder '" DRAVO_BIN_DIR "/qob_sxc_decode' --passwords '" +
                           Path("passwords.txt") + "' '" + Path("secured.quir") + "'",
                       &status);
    // The reader has to open the book with the password written to passwords.txt, and no part may
    // be listed as unreadable.
    EXPECT_NE(listing.find("USER ok"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("unreadable"), std::string::npos) << listing;
}

// Goes through the program as CUPS would start it, then through --print, which needs no spooler.
// Both read the settings file this test writes, so the order of the steps matters: the second
// WritePrintConfig replaces the destination the earlier steps use.
TEST_F(PrinterSideTest, BackendReadsTheUsersSettingsAndAnswersDiscovery)
{
    int status = 0;
    // CUPS calls a backend without arguments to ask which devices it offers; the answer is a line
    // that begins with the device class and the URI.
    EXPECT_NE(dravo_test::Shell("'" DRAVO_BIN_DIR "/dravo-printer-side'", &status).find("direct dravo"), std::string::npos);
    EXPECT_EQ(status, 0);
    std::error_code ec;
    const std::string settings = printjob::PrintJobSettingsPath(ec);
    ASSERT_FALSE(settings.empty());
    const std::string book = Path("backend.quir");
    ASSERT_EQ(printjob::WritePrintConfig(settings, Config(book)), 0);
    const std::string pdf = std::string(kManualFolder) + kManuals[1];
    // Without a server that knows the job, its host cannot be told: refused.
    const std::string output =
        dravo_test::Shell("DEVICE_URI=dravo:/quir CUPS_SERVER=/nonexistent/cups.sock '" DRAVO_BIN_DIR "/dravo-printer-side' 7 '" +
                     std::string(::getpwuid(::getuid())->pw_name) + "' title 1 '' < '" + pdf + "'",
                 &status);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("ERROR: the job's host cannot be told"), std::string::npos) << output;
    EXPECT_FALSE(Exists(book)) << output;
    // The same job without the spooler.
    const std::string printed = dravo_test::Shell("'" DRAVO_BIN_DIR "/dravo-printer-side' --print '" + pdf + "'", &status);
    EXPECT_EQ(status, 0) << printed;
    EXPECT_TRUE(Exists(book)) << printed;
    // Without DestFile the job fails for the server.
    printjob::PrintConfig empty;
    // Overwrites the settings with a configuration left at its defaults. The book from the step
    // before is still there, so its existence says nothing about this run.
    ASSERT_EQ(printjob::WritePrintConfig(settings, empty), 0);
    const std::string failed = dravo_test::Shell("'" DRAVO_BIN_DIR "/dravo-printer-side' --print '" + pdf + "'", &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(failed.find("ERROR: QUIRPRINTER.ini names no DestFile"), std::string::npos) << failed;
}

// Calls ReplayTrace in this process with the trace's text itself, not a path. All cases share one
// destination, and each must end with code -2 and leave no file there.
TEST_F(PrinterSideTest, TraceValuesOutOfRangeAreRefused)
{
    const std::string book = Path("range.quir");
    // One faulty record per case in a trace that is otherwise well formed. The colour 4294967296
    // is 2^32, one more than the largest unsigned 32-bit value, 4294967295; a matrix has six
    // numbers, so five are refused.
    struct Case {
        const char* name;
        const char* record;
    } cases[] = {
        {"font id beyond 32 bits", R"({"call":"AddText","text":"a","font":1e20})"},
        {"colour beyond 32 bits", R"({"call":"AddText","text":"a","font":1,"color":4294967296})"},
        {"pen value not a number", R"({"call":"Draw","paths":[{"pen":["x",0,0]}]})"},
        {"matrix of five", R"({"call":"AddText","text":"a","matrix":[1,0,0,1,0]})"},
        {"unknown call", R"({"call":"Erase"})"},
    };
    for (const Case& c : cases) {
        const std::string trace = std::string(R"({"settings":{"DestFile":")") + book +
                                  R"(","TplName":"QUIR"},"pages":[{"records":[)" + c.record + "]}]}";
        const printerside::JobOutcome outcome = printerside::ReplayTrace(trace);
        EXPECT_EQ(outcome.code, -2) << c.name;
        EXPECT_NE(outcome.message.find("the trace cannot be read"), std::string::npos) << c.name;
        EXPECT_FALSE(Exists(book)) << c.name;
    }
}

// Turns a manual into PostScript with pdftops, prints that, and compares the book with the PDF it
// came from. This test calls PrintSpooledJob where the others call PrintPdf.
TEST_F(PrinterSideTest, PostScriptJobsGoThroughGhostscript)
{
    const std::string pdf = std::string(kManualFolder) + kManuals[1];
    const std::string ps = Path("job.ps");
    int status = 0;
    dravo_test::Shell("pdftops '" + pdf + "' '" + ps + "'", &status);
    ASSERT_EQ(status, 0);
    const std::string book = Path("ps.quir");
    const printerside::JobOutcome outcome = printerside::PrintSpooledJob(ps, Config(book));
    ASSERT_EQ(outcome.code, 0) << outcome.message;
    const std::string compared = ReadBook(book, "--compare '" + pdf + "'", &status);
    ASSERT_EQ(status, 0) << compared;
    std::istringstream lines(compared);
    std::string first;
    // Takes the first line as the PAGES line, which the check on kind confirms, and leaves the
    // lines after it to the loop below.
    std::getline(lines, first);
    std::istringstream fields(first);
    std::string kind;
    int inBook = 0, inPdf = -1;
    fields >> kind >> inBook >> inPdf;
    EXPECT_EQ(kind, "PAGES");
    EXPECT_EQ(inBook, inPdf) << compared;
    // PostScript carries the page size in whole points: sizes agree within 2 units.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream size(line);
        std::string what, verdict;
        int page = 0;
        double width = 0, height = 0, pdfWidth = 0, pdfHeight = 0;
        // Other lines, such as TEXT, go through the same extraction and are dropped by the check
        // on the first word. The reader's own verdict is read but not judged, because the
        // tolerance here is this test's own 2 units.
        size >> what >> page >> verdict >> width >> height >> pdfWidth >> pdfHeight;
        if (what == "SIZE") {
            EXPECT_NEAR(width, pdfWidth, 2.0) << line;
            EXPECT_NEAR(height, pdfHeight, 2.0) << line;
        }
    }
    // The converted PDF went with the job.
    std::error_code ec;
    const std::string folder = platform::PrivateTempFolder(ec);
    // grep -c prints 0 and exits with status 1 when nothing matches, so the printed count is
    // compared and the status is left unchecked.
    EXPECT_EQ(dravo_test::Shell("ls '" + folder + "' | grep -c '^job-'", &status), "0\n");
}

TEST_F(PrinterSideTest, PrintedImagesAreStoredOncePerBook)
{
    // Pages: a colour image, a JPEG photo, the colour image again, a
    // black-and-white drawing (img2pdf keeps JPEG data as DCT images).
    int status = 0;
    // The steps are joined with &&, so a missing tool or a failed step gives a status other than
    // 0. The listing by pdfimages comes last, and its rows are what is counted below. The page
    // order is colour, photo, colour, drawing.
    const std::string made = dravo_test::Shell(
        "cd '" + m_folder + "' && convert -size 96x64 gradient:red-blue -depth 8 rgb.png && "
        "convert -size 120x80 plasma:fractal -seed 3 photo.jpg && "
        "convert -size 256x192 xc:white -fill black -draw 'circle 128,96 128,10' -monochrome mono.png && "
        "img2pdf rgb.png -o a.pdf && img2pdf photo.jpg -o b.pdf && img2pdf mono.png -o c.pdf && "
        "qpdf --empty --pages a.pdf b.pdf a.pdf c.pdf -- job.pdf && pdfimages -list job.pdf",
        &status);
    ASSERT_EQ(status, 0) << made;
    const std::string book = Path("images.quir");
    const printerside::JobOutcome outcome = printerside::PrintPdf(Path("job.pdf"), Config(book));
    ASSERT_EQ(outcome.code, 0) << outcome.message;
    const std::string listing = ImageListing(book, status);
    ASSERT_EQ(status, 0) << listing;
    // Counts how often a text occurs in the listing. The trailing space in "IMAGE " makes it count
    // every image, while "IMAGE public_" counts just the shared ones.
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = listing.find(what); at != std::string::npos; at = listing.find(what, at + 1))
            ++n;
        return n;
    };
    // As many images as pdfimages lists distinct objects; the colour image,
    // used on pages 1 and 3, is public.
    std::set<std::string> objects;
    std::istringstream rows(made);
    for (std::string row; std::getline(rows, row);) {
        std::istringstream fields(row);
        std::vector<std::string> f;
        for (std::string w; fields >> w;)
            f.push_back(w);
        // In pdfimages' table the third column is the type and the eleventh the object number. The
        // heading has "type" in the third column and the dashed line is a single field, so both
        // are skipped. The four pages give four rows but three object numbers.
        if (f.size() > 10 && f[2] == "image")
            objects.insert(f[10]);
    }
    EXPECT_EQ(objects.size(), 3u) << made;
    EXPECT_EQ(count("IMAGE "), objects.size()) << made << listing;
    EXPECT_EQ(count("IMAGE public_"), 1u) << listing;
    EXPECT_EQ(count("REF 1 public_"), 1u) << listing;
    EXPECT_EQ(count("REF 3 public_"), 1u) << listing;
    EXPECT_EQ(count("REF 2 page2_"), 1u) << listing;
    EXPECT_EQ(count("REF 4 page4_"), 1u) << listing;
    // Each image fills its page at its own size.
    EXPECT_NE(listing.find("SIZE public_2 96 64"), std::string::npos) << listing;
    // The photo and the drawing are looked up by their pixel sizes alone, without their names.
    EXPECT_NE(listing.find(" 120 80 "), std::string::npos) << listing;
    EXPECT_NE(listing.find(" 256 192 "), std::string::npos) << listing;
    // No line of skipped images.
    EXPECT_FALSE(Exists(book + ".log"));
}

TEST_F(PrinterSideTest, LargePrintedImagesAreToldApartByEveryRow)
{
    // 800 x 600 colour images: the same pixels in two objects of two files,
    // and two that differ from them in a few pixels of their top rows or of
    // their bottom rows.
    int status = 0;
    // Row 1 is the second from the top and row 598 the second from the bottom of 600, one changed
    // pixel in each. A comparison that looked at just part of the image could take one of them for
    // the base. The base goes through img2pdf twice, so its two copies are separate objects and
    // must be matched by content.
    const std::string made = dravo_test::Shell(
        "cd '" + m_folder + "' && convert -size 800x600 gradient:red-blue -depth 8 base.png && "
        "convert base.png -fill white -draw 'point 400,1' top.png && "
        "convert base.png -fill white -draw 'point 3,598' bottom.png && "
        "img2pdf base.png -o a.pdf && img2pdf base.png -o again.pdf && img2pdf top.png -o top.pdf && "
        "img2pdf bottom.png -o bottom.pdf && "
        "qpdf --empty --pages a.pdf top.pdf again.pdf bottom.pdf -- job.pdf",
        &status);
    ASSERT_EQ(status, 0) << made;
    const std::string book = Path("large.quir");
    const printerside::JobOutcome outcome = printerside::PrintPdf(Path("job.pdf"), Config(book));
    ASSERT_EQ(outcome.code, 0) << outcome.message;
    const std::string listing = ImageListing(book, status);
    ASSERT_EQ(status, 0) << listing;
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = listing.find(what); at != std::string::npos; at = listing.find(what, at + 1))
            ++n;
        return n;
    };
    // Pages 1 and 3 share the one public image; pages 2 and 4 keep their own.
    EXPECT_EQ(count("IMAGE "), 3u) << listing;
    EXPECT_EQ(count("IMAGE public_"), 1u) << listing;
    EXPECT_EQ(count("REF 1 public_"), 1u) << listing;
    EXPECT_EQ(count("REF 3 public_"), 1u) << listing;
    EXPECT_EQ(count("REF 2 page2_"), 1u) << listing;
    EXPECT_EQ(count("REF 4 page4_"), 1u) << listing;
}

TEST_F(PrinterSideTest, AFontSubstitutionReachesTheTray)
{
    // A GB2312 face that is not installed, embedded always: the job embeds
    // the charset's fallback face and tells the tray (string 367).
    const std::string book = Path("substituted.quir");
    const std::string trace = Path("substituted.json");
    // The text is written directly into the trace, so this source file must stay in UTF-8.
    std::ofstream(trace) << R"({"settings":{"DestFile":")" << book << R"(","TplName":"QUIR","JobID":12001},
      "pages":[{"records":[{"call":"UseFont","face":"No Such Song","charset":134,"embedAlways":1},
        {"call":"QueueText","text":"中文","font":1,"size":10,"x":100,"y":200}]}]})";
    std::error_code ec;
    platform::ProcessOptions trayOptions;
    trayOptions.standardOutput = Path("tray.txt");
    // The third message is the substitution notice; the other two are the record of the single
    // page and the end of the job.
    auto tray = platform::ChildProcess::Start({DRAVO_BIN_DIR "/dravo-tray", "--count", "3", "--seconds", "30"},
                                              trayOptions, ec);
    ASSERT_TRUE(tray) << ec.message();
    for (int k = 0; k < 200 && ReadAll(Path("tray.txt")).find("READY") == std::string::npos; ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    const auto status = platform::RunProcess({DRAVO_BIN_DIR "/dravo-printer-side", "--replay", trace}, {}, 60000, ec);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
    ASSERT_TRUE(tray->Wait(30000));
    const std::string heard = ReadAll(Path("tray.txt"));
    const size_t at = heard.find("job=12001 value=0 type=7");
    ASSERT_NE(at, std::string::npos) << heard;
    // The search starts at the record of type 7, so the face name must come after it and not
    // merely somewhere earlier in the output.
    EXPECT_NE(heard.find("No Such Song", at), std::string::npos) << heard;
}

TEST_F(PrinterSideTest, PrintedImagesDrawAsTheirPdfWhetherUprightOrFlipped)
{
    // An image that shows its orientation, drawn upright and drawn upside down
    // (a negative vertical scale): the books' pages look like poppler's.
    int status = 0;
    // The red corner at the top left and the blue circle at the lower right make a flip visible.
    // The script changes the image's matrix from "w 0 0 h x y" to "w 0 0 -h x y+h". With h = 150
    // and y = 0, the image now runs from 150 down to 0 and covers the same area upside down.
    const std::string made = dravo_test::Shell(
        "cd '" + m_folder + "' && convert -size 300x200 xc:white -fill red -draw 'rectangle 0,0 150,100' "
        "-fill blue -draw 'circle 220,150 250,150' -depth 8 asym.png && img2pdf asym.png -o upright.pdf && "
        "/usr/bin/python3 -c \"import pikepdf, re; pdf = pikepdf.open('upright.pdf'); page = pdf.pages[0]; "
        "data = page.Contents.read_bytes(); m = re.search(rb'([0-9.]+) 0 0 ([0-9.]+) ([0-9.]+) ([0-9.]+) cm', data); "
        "w, h, x, y = (float(v) for v in m.groups()); "
        "page.Contents = pdf.make_stream(data.replace(m.group(0), b'%g 0 0 %g %g %g cm' % (w, -h, x, y + h))); "
        "pdf.save('flipped.pdf')\"",
        &status);
    ASSERT_EQ(status, 0) << made;
    for (const char* name : {"upright", "flipped"}) {
        const std::string pdf = Path(std::string(name) + ".pdf"), book = Path(std::string(name) + ".quir");
        const printerside::JobOutcome outcome = printerside::PrintPdf(pdf, Config(book));
        ASSERT_EQ(outcome.code, 0) << outcome.message;
        // With -singlefile, pdftoppm adds .png to the name by itself, so the expected path is kept
        // without an ending and the compare command appends it.
        const std::string drawn = Path(std::string(name) + "-book.png"), expected = Path(std::string(name) + "-pdf");
        dravo_test::Shell("'" DRAVO_BIN_DIR "/zemtool' render '" + book + "' --page 1 --dpi 72 --out '" + drawn + "'", &status);
        ASSERT_EQ(status, 0) << name;
        dravo_test::Shell("pdftoppm -r 72 -png -singlefile '" + pdf + "' '" + expected + "'", &status);
        ASSERT_EQ(status, 0);
        // Both pages scaled to one size; RMSE as a fraction of the range.
        const std::string rmse = dravo_test::Shell("compare -metric RMSE '" + drawn + "' -resize 225x150! '" + expected +
                                              ".png' -resize 225x150! null: 2>&1 | sed 's/.*(\\(.*\\))/\\1/'",
                                          &status);
        EXPECT_LT(std::atof(rmse.c_str()), 0.1) << name << ": " << rmse;
    }
}

TEST_F(PrinterSideTest, AnImageDrawnTwiceOnAPageIsHandedOverOnce)
{
    // A colour image (coded beside the pages) drawn on page 1 at its size and
    // again twice as wide, and on page 2: one image, public, three references.
    int status = 0;
    // img2pdf makes the 300 x 200 image 225 x 150 points at its default 96 dpi. The added command
    // draws the same object /Im0 once more at 450 x 75, twice as wide and half as high. once.pdf
    // follows as page 2 with the image at its plain size.
    const std::string made = dravo_test::Shell(
        "cd '" + m_folder + "' && convert -size 300x200 gradient:red-blue -depth 8 twice.png && "
        "img2pdf twice.png -o once.pdf && "
        "/usr/bin/python3 -c \"import pikepdf; pdf = pikepdf.open('once.pdf'); page = pdf.pages[0]; "
        "page.Contents = pdf.make_stream(page.Contents.read_bytes() + b'\\nq 450 0 0 75 0 0 cm /Im0 Do Q'); "
        "pdf.save('drawn.pdf')\" && qpdf --empty --pages drawn.pdf once.pdf -- job.pdf",
        &status);
    ASSERT_EQ(status, 0) << made;
    const std::string book = Path("twice.quir");
    const printerside::JobOutcome outcome = printerside::PrintPdf(Path("job.pdf"), Config(book));
    ASSERT_EQ(outcome.code, 0) << outcome.message;
    const std::string listing = ImageListing(book, status);
    ASSERT_EQ(status, 0) << listing;
    std::vector<std::vector<std::string>> refs;
    size_t images = 0;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        // Counts an image if it is public and its file is a JPEG, so a second copy or another
        // coding changes the total.
        images += line.rfind("IMAGE public_", 0) == 0 && line.find(" FILE jpg ") != std::string::npos ? 1 : 0;
        if (line.rfind("REF ", 0) != 0)
            continue;
        std::istringstream fields(line);
        refs.emplace_back();
        for (std::string w; fields >> w;)
            refs.back().push_back(w);
    }
    EXPECT_EQ(images, 1u) << listing;
    EXPECT_EQ(listing.find("IMAGE page"), std::string::npos) << listing;
    ASSERT_EQ(refs.size(), 3u) << listing;
    // REF page name a b c d e f CLIP n
    EXPECT_EQ(refs[0][1], "1");
    EXPECT_EQ(refs[1][1], "1");
    EXPECT_EQ(refs[2][1], "2");
    // The same name in all three references shows that they point to one stored image. The listing
    // keeps the order of drawing, so refs[0] is the plain drawing and refs[1] the stretched one.
    EXPECT_EQ(refs[1][2], refs[0][2]);
    EXPECT_EQ(refs[2][2], refs[0][2]);
    // The first matrix value is the width relative to the image's own: 225 / 225 = 1 here and 450
    // / 225 = 2 for the second drawing.
    EXPECT_EQ(refs[0][3], "1") << listing;
    EXPECT_EQ(refs[1][3], "2") << listing;  // twice as wide
}

TEST_F(PrinterSideTest, AJobWithNothingToReportMapsNeitherTheLanguageNorTheDocumentKernel)
{
    // A job naming its cover file, with no face substituted: the language
    // library (and the dialog toolkit it brings) and the document kernel are
    // never mapped. The loader's own log tells what the process mapped.
    const std::string book = Path("lean.quir");
    // none.jpg is never created, and the job must still end with status 0 and leave a book.
    std::ofstream(Path("lean.json")) << R"({"settings":{"DestFile":")" << book << R"(","TplName":"QUIR","CoverFile":")"
                                     << Path("none.jpg") << R"("},"pages":[{"records":[
        {"call":"UseFont","face":"DejaVu Sans"},{"call":"QueueText","text":"Hello","font":1,"size":10,"x":100,"y":200}]}]})";
    int status = 0;
    // LD_DEBUG=files makes the dynamic loader report on standard error which libraries it loads,
    // including those opened while the program runs. The redirection brings that into the returned
    // text.
    const std::string loaded = dravo_test::Shell(
        "LD_DEBUG=files '" DRAVO_BIN_DIR "/dravo-printer-side' --replay '" + Path("lean.json") + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << loaded;
    EXPECT_TRUE(Exists(book));
    // Proves that the log was captured at all. With an empty log, the searches for absent
    // libraries below would succeed without meaning anything.
    ASSERT_NE(loaded.find("libPrintCapture.so"), std::string::npos) << loaded;
    // The last entry is a prefix, so it covers every library whose name begins with libwx_.
    for (const char* library : {"libLangChs.so", "libLangEng.so", "libZEMKernel.so", "libwx_"})
        EXPECT_EQ(loaded.find(library), std::string::npos) << library;
}

TEST_F(PrinterSideTest, ACoverDrawnFromPageOneMapsNoImageLibrary)
{
    // Without a cover file the cover is page 1 drawn by the document kernel
    // and coded as JPEG by libjpeg alone: the image library and its codec
    // libraries stay unmapped.
    const std::string book = Path("drawn.quir");
    std::ofstream(Path("drawn.json")) << R"({"settings":{"DestFile":")" << book << R"(","TplName":"QUIR"},
        "pages":[{"records":[{"call":"UseFont","face":"DejaVu Sans"},
        {"call":"QueueText","text":"Hello","font":1,"size":10,"x":100,"y":200}]}]})";
    int status = 0;
    const std::string loaded = dravo_test::Shell(
        "LD_DEBUG=files '" DRAVO_BIN_DIR "/dravo-printer-side' --replay '" + Path("drawn.json") + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << loaded;
    ASSERT_TRUE(Exists(book));
    // The opposite of the test above: with no cover file named, the kernel has to be loaded. It
    // also shows that the log was captured, which the check for the absent library relies on.
    ASSERT_NE(loaded.find("libZEMKernel.so"), std::string::npos) << "the cover is drawn by the document kernel";
    EXPECT_EQ(loaded.find("libfreeimage"), std::string::npos);
    // Looks into the book with the independent reader, so that the missing image library cannot
    // simply mean that no cover was made.
    const std::string listing = dravo_test::Shell("python3 '" DRAVO_SOURCE_DIR "/builder-kernel/package/tests/xda_reader.py' '" +
                                                      book + "'",
                                                  &status);
    EXPECT_NE(listing.find("Cover.jpg"), std::string::npos) << listing;
}

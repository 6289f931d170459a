// Printing through the run's private print server (a CTest fixture around
// scripts/print-server.sh): lp to the QUIR printer after QUIRPRINTER.ini
// names the book, TeX manuals judged by poppler's tools and the package's
// independent reader, and damaged jobs that end stopped.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/PrintServer.h"
#include "platform/Process.h"
#include "platform/TempNames.h"
#include "printjob/PrintJobSettings.h"
#include "dravo_test/Shell.h"

namespace {

// Sends real jobs through lp to a private CUPS server and judges the books that come out.
// SpoolTest::Print is the common path: it takes the print lock, writes the settings that name the
// book, submits the file and waits for the job's end state. The tests then run external checkers
// on the book and parse their line output, where the first word tells the kind of line. Counters
// and minimum sizes go with these loops, because a checker that printed nothing would otherwise
// pass.
constexpr char kQueue[] = "Korrind_QUIR_Converter";
constexpr char kManualFolder[] = "/usr/share/doc/texlive-doc/latex/base/";

// A file that cannot be opened gives empty text, which the wait for the tray's READY relies on.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Holds a scratch folder for inputs and books, and the settings path that the printer side also
// computes for itself. Both sides must therefore resolve the same private folder, or a job would
// not find the settings written here.
class SpoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so without the server nothing is sent to
        // another one.
        ASSERT_FALSE(platform::PrivatePrintServerSocket().empty()) << "the print_server fixture is not running";
        std::error_code ec;
        m_folder = platform::CreateTempFolder("", "spool", ec);
        ASSERT_FALSE(m_folder.empty());
        m_settings = printjob::PrintJobSettingsPath(ec);
        ASSERT_FALSE(m_settings.empty());
    }
    void TearDown() override
    {
        // What the jobs made in the run's private folder goes with the test.
        std::error_code ec;
        // PRINTERS holds the settings file and the lock file. Channels goes by rmdir, so it stays
        // if something is still in it.
        const std::string folder = platform::PrivateTempFolder(ec);
        std::system(("rm -rf '" + m_folder + "' '" + folder + "/PRINTERS'").c_str());
        ::rmdir((folder + "/Channels").c_str());
    }
    std::string Path(const std::string& name) const { return m_folder + "/" + name; }

    // lp to the QUIR printer with the settings naming the book; the job's end state.
    platform::PrintJobState Print(const std::string& file, const std::string& book, int jobId,
                                  const std::u16string& tpl = u"QUIR", const std::string& wordInfo = "")
    {
        std::error_code ec;
        // Held until Print returns, after the job has ended: the job reads the settings file at
        // some time after lp has returned, and another writer could name a different book before
        // then.
        auto lock = printjob::PrintLock::Acquire(60000, ec);
        EXPECT_TRUE(lock) << ec.message();
        // Starts empty, so WritePrintConfig removes the keys not set here. A job without a Word
        // structure file thus cannot pick up the one of an earlier job.
        printjob::PrintConfig config;
        config.destFile = platform::Utf8ToUtf16(book).value_or(u"");
        config.tplName = tpl;
        config.jobId = jobId;
        config.wordInfoFile = platform::Utf8ToUtf16(wordInfo).value_or(u"");
        EXPECT_EQ(printjob::WritePrintConfig(m_settings, config), 0);
        int status = 0;
        const std::string answer = dravo_test::Shell(
            "lp -h '" + platform::PrivatePrintServerSocket() + "' -d " + kQueue + " '" + file + "'", &status);
        EXPECT_EQ(status, 0) << answer;
        // lp answers with a request id such as Korrind_QUIR_Converter-17.
        const size_t at = answer.find(std::string(kQueue) + "-");
        EXPECT_NE(at, std::string::npos) << answer;
        // sizeof kQueue is 23, the 22 letters and the closing zero, which here stands for the
        // hyphen: at + 23 is the first digit, and atoi stops after the number.
        const int job = at == std::string::npos ? 0 : std::atoi(answer.c_str() + at + sizeof kQueue);
        const auto state = platform::WaitForPrintJob(job, 180000, ec);
        EXPECT_TRUE(state) << ec.message();
        // Without a state the failure is already recorded above; the default lets the caller's own
        // checks run on.
        return state.value_or(platform::PrintJobState{});
    }

    std::string m_folder;
    std::string m_settings;
};

}  // namespace

TEST_F(SpoolTest, TexManualsPrintedWithLpBecomeBooks)
{
    for (const char* manual : {"clsguide.pdf", "cfgguide.pdf", "fntguide.pdf"}) {
        const std::string pdf = std::string(kManualFolder) + manual;
        const std::string book = Path(std::string(manual) + ".quir");
        const platform::PrintJobState state = Print(pdf, book, 12000);
        // 9 is the IPP job state "completed".
        EXPECT_EQ(state.state, 9) << manual << ": " << state.message;
        ASSERT_TRUE(Exists(book)) << manual;
        int status = 0;
        const std::string compared = dravo_test::Shell(
            "python3 '" DRAVO_SOURCE_DIR "/print-path/capture/tests/print_book.py' --reader '" DRAVO_SOURCE_DIR
            "/builder-kernel/package/tests/xda_reader.py' --decoder '" DRAVO_BIN_DIR "/qob_sxc_decode' --compare '" +
                pdf + "' '" + book + "'",
            &status);
        ASSERT_EQ(status, 0) << compared;
        std::istringstream lines(compared);
        int sized = 0;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string kind;
            fields >> kind;
            if (kind == "PAGES") {
                // The start values differ, so a PAGES line without its numbers fails the
                // comparison.
                int inBook = 0, inPdf = -1;
                fields >> inBook >> inPdf;
                EXPECT_EQ(inBook, inPdf) << manual;
            } else if (kind == "SIZE") {
                int page = 0;
                std::string verdict;
                fields >> page >> verdict;
                EXPECT_EQ(verdict, "ok") << line;
                ++sized;
            } else if (kind == "TEXT") {
                int page = 0;
                // Starts at 0, so a TEXT line that lacks its share fails as well.
                double share = 0;
                fields >> page >> share;
                EXPECT_GE(share, 0.99) << manual << " page " << page;
            }
        }
        // Counted anew for each manual: at least four pages must have had their size checked.
        EXPECT_GT(sized, 3);
    }
}

// Takes the expected outline and links from the PDF itself, writes them as a Word structure file
// and prints the PDF with that file named in the settings. The book's listing must then give the
// same lines.
TEST_F(SpoolTest, WordStructureFileGivesOutlineAndLinks)
{
    // The Word structure a Word source of the manual would have: its own
    // outline and link annotations, written by WriteInfoXml.
    const std::string pdf = std::string(kManualFolder) + "encguide.pdf";
    const std::string records = Path("records.txt"), xml = Path("word.xml"), book = Path("encguide.quir");
    int status = 0;
    const std::string expected = dravo_test::Shell("python3 '" DRAVO_SOURCE_DIR
                                          "/print-path/printer-side/spool-tests/pdf_word_info.py' '" + pdf + "' '" +
                                              records + "'",
                                          &status);
    ASSERT_EQ(status, 0) << expected;
    const std::string written = dravo_test::Shell("'" DRAVO_BIN_DIR "/docinfo-tool' write '" + xml + "' '" + records + "'", &status);
    ASSERT_EQ(status, 0) << written;
    // With --noout, xmllint prints nothing for well-formed XML, so empty output is the pass.
    ASSERT_EQ(dravo_test::Shell("xmllint --noout '" + xml + "'", &status), "");
    const platform::PrintJobState state = Print(pdf, book, 12000, u"QUIR", xml);
    EXPECT_EQ(state.state, 9) << state.message;
    ASSERT_TRUE(Exists(book));
    EXPECT_FALSE(Exists(xml)) << "the Word structure file goes with the job";
    const std::string listing = dravo_test::Shell("python3 '" DRAVO_SOURCE_DIR "/print-path/capture/tests/word_book.py' --reader '"
                                         DRAVO_SOURCE_DIR "/builder-kernel/package/tests/xda_reader.py' --decoder '"
                                         DRAVO_BIN_DIR "/qob_sxc_decode' '" + book + "'",
                                         &status);
    ASSERT_EQ(status, 0) << listing;
    // Outline lines as they are; link lines without their path and colour.
    auto pick = [](const std::string& text, const std::string& prefix, bool cut) {
        std::vector<std::string> out;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(prefix, 0) != 0)
                continue;
            // Keeps the first four words, joined by single spaces, so both listings have the same
            // form before they are compared.
            if (cut) {
                std::istringstream fields(line);
                std::string word, kept;
                for (int k = 0; k < 4 && fields >> word; ++k)
                    kept += (k ? " " : "") + word;
                line = kept;
            }
            out.push_back(line);
        }
        return out;
    };
    const std::vector<std::string> outline = pick(expected, "OUTLINE ", false);
    // Two empty outlines would be equal too; this makes sure that there is something to compare.
    ASSERT_GT(outline.size(), 20u) << expected;
    EXPECT_EQ(pick(listing, "OUTLINE ", false), outline) << listing;
    // The two listings need not give links in the same order, so both are sorted. Duplicates stay,
    // so a link lost or doubled still shows.
    std::vector<std::string> links = pick(listing, "LINK ", true), wanted = pick(expected, "LINK ", true);
    std::sort(links.begin(), links.end());
    std::sort(wanted.begin(), wanted.end());
    // Web links and jumps within the book are counted apart, as many of one kind would hide a lack
    // of the other.
    EXPECT_GT(std::count_if(wanted.begin(), wanted.end(), [](const std::string& l) { return l.find(" URI ") != std::string::npos; }), 10);
    EXPECT_GT(std::count_if(wanted.begin(), wanted.end(), [](const std::string& l) { return l.find(" GOTO ") != std::string::npos; }), 50);
    EXPECT_EQ(links, wanted);
    ::unlink((book + ".log").c_str());
}

// Each damaged input must end three ways at once: the job aborted with its reason, no book left
// behind, and a stopped record at the tray. The queue must still work afterwards.
TEST_F(SpoolTest, DamagedJobsAreStoppedAndReported)
{
    const std::string source = ReadAll(std::string(kManualFolder) + "cfgguide.pdf");
    std::string brokenXref = source;
    // Overwrites the second character of each match: xref becomes x#ef and " obj" becomes " #bj".
    // The file keeps its length, so what breaks is the words and not the offsets. The first pass
    // also hits startxref, giving startx#ef, so the second finds none left.
    for (const char* word : {"xref", "startxref", " obj", "trailer"})
        for (size_t at = brokenXref.find(word); at != std::string::npos; at = brokenXref.find(word, at + 1))
            brokenXref[at + 1] = '#';
    const std::pair<const char*, std::string> jobs[] = {
        {"truncated", source.substr(0, 600)}, {"broken cross-references", brokenXref}, {"not a PDF", std::string(4096, 'x')}};
    for (const auto& [name, bytes] : jobs) {
        const std::string input = Path("damaged.pdf");
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before lp reads them.
        std::ofstream(input, std::ios::binary) << bytes;
        const std::string book = Path("damaged.quir");
        std::error_code ec;
        platform::ProcessOptions options;
        options.standardOutput = Path("tray.txt");
        // Started before the job, because a record without a receiver is dropped and not kept for
        // later.
        auto tray = platform::ChildProcess::Start({DRAVO_BIN_DIR "/dravo-tray", "--count", "1", "--seconds", "120"},
                                                  options, ec);
        ASSERT_TRUE(tray) << ec.message();
        // Waits at most 200 times 25 ms, 5 seconds. The output file is removed at the end of each
        // round, so an earlier READY cannot end this wait.
        for (int k = 0; k < 200 && ReadAll(Path("tray.txt")).find("READY") == std::string::npos; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        const platform::PrintJobState state = Print(input, book, 12345);
        EXPECT_EQ(state.state, 8) << name;  // aborted
        EXPECT_NE(state.message.find("not a readable PDF"), std::string::npos) << name << ": " << state.message;
        EXPECT_FALSE(Exists(book)) << name;
        // The output is read after the tray has ended, when it is complete.
        ASSERT_TRUE(tray->Wait(30000)) << name;
        const std::string heard = ReadAll(Path("tray.txt"));
        // 12345 lies in the tray's range and is recorded as it is; type 5 is kPrintMessageStopped.
        EXPECT_NE(heard.find("size=4194 dwData=0x10001 job=12345 value=0 type=5 tailzero=1"), std::string::npos)
            << name << ": " << heard;
        ::unlink(Path("tray.txt").c_str());
        ::unlink((book + ".log").c_str());
        // The printer goes on taking jobs.
        std::error_code queueError;
        const auto queue = platform::FindPrintQueue(kQueue, queueError);
        ASSERT_TRUE(queue);
        // 5 is the IPP printer state "stopped", in which a CUPS error policy can leave a queue
        // after a failed backend.
        EXPECT_NE(queue->state, 5) << name;
    }
}

TEST_F(SpoolTest, QuirABooksOfTexManualsEmbedSubsetsOfTheirCodes)
{
    // The manuals' faces are not installed: they fall back to the face
    // fontconfig gives for Times New Roman, whose outlines the subsets keep.
    int status = 0;
    // Asks fontconfig for the file itself, so that the checker compares the subsets with the face
    // installed on this machine.
    const std::string source = dravo_test::Shell("fc-match -f '%{file}' 'Times New Roman'", &status);
    ASSERT_EQ(status, 0) << source;
    for (const char* manual : {"clsguide.pdf", "fntguide.pdf"}) {
        const std::string pdf = std::string(kManualFolder) + manual;
        const std::string book = Path(std::string(manual) + ".quir");
        const platform::PrintJobState state = Print(pdf, book, 12000, u"QUIR/A");
        EXPECT_EQ(state.state, 9) << manual << ": " << state.message;
        ASSERT_TRUE(Exists(book)) << manual;
        const std::string fonts = dravo_test::Shell("python3 '" DRAVO_SOURCE_DIR "/print-path/capture/tests/print_fonts.py' --reader '" DRAVO_SOURCE_DIR
                                           "/builder-kernel/package/tests/xda_reader.py' --source '" + source + "' '" + book + "'",
                                           &status);
        ASSERT_EQ(status, 0) << fonts;
        std::istringstream lines(fonts);
        int entries = 0, checked = 0, compared = 0;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string kind, word;
            int n = 0, glyphs = 0, pairs = 0, same = 0, comparable = 0;
            fields >> kind;
            if (kind == "ENTRY") {
                // Each number after the first has a label before it; word takes the labels and
                // drops them.
                fields >> n >> word >> glyphs >> word >> pairs;
                // New glyph 3 + i for code i; the glyphs of composites follow them.
                EXPECT_GE(glyphs, pairs + 3) << manual << ": " << line;
                EXPECT_GT(pairs, 0) << line;
                ++entries;
            } else if (kind == "SAME") {
                // Of the glyphs that can be compared with the source face, every one must match.
                fields >> n >> same >> comparable;
                EXPECT_EQ(same, comparable) << manual << ": " << line;
                compared += comparable;
                ++checked;
            }
        }
        EXPECT_GT(entries, 0) << fonts;
        // Each ENTRY line needs its SAME line, or a subset would go unchecked.
        EXPECT_EQ(checked, entries) << fonts;
        // Equal counts of 0 would satisfy the check on each line, so enough glyphs must really
        // have been compared.
        EXPECT_GT(compared, 100) << fonts;
    }
}

TEST_F(SpoolTest, PrintedImagesReachTheBookOnce)
{
    int status = 0;
    // a.pdf is given twice, so the colour image is on pages 1 and 3 with the drawing between them.
    const std::string made = dravo_test::Shell(
        "cd '" + m_folder + "' && convert -size 96x64 gradient:red-blue -depth 8 rgb.png && "
        "convert -size 256x192 xc:white -fill black -draw 'circle 128,96 128,10' -monochrome mono.png && "
        "img2pdf rgb.png -o a.pdf && img2pdf mono.png -o b.pdf && qpdf --empty --pages a.pdf b.pdf a.pdf -- job.pdf",
        &status);
    ASSERT_EQ(status, 0) << made;
    const std::string book = Path("images.quir");
    const platform::PrintJobState state = Print(Path("job.pdf"), book, 12000);
    EXPECT_EQ(state.state, 9) << state.message;
    ASSERT_TRUE(Exists(book));
    const std::string listing = dravo_test::Shell("python3 '" DRAVO_SOURCE_DIR "/print-path/capture/tests/print_images.py' --reader '" DRAVO_SOURCE_DIR
                                         "/builder-kernel/package/tests/xda_reader.py' --decoder '" DRAVO_BIN_DIR
                                         "/qob_sxc_decode' '" + book + "' '" + Path("images") + "'",
                                         &status);
    ASSERT_EQ(status, 0) << listing;
    // The colour image of pages 1 and 3 once, public; the drawing on page 2.
    EXPECT_NE(listing.find("IMAGE public_"), std::string::npos) << listing;
    EXPECT_NE(listing.find("IMAGE page2_"), std::string::npos) << listing;
    size_t images = 0;
    // Counts the listing's image lines. A colour image stored once for each of its pages would
    // make 3.
    for (size_t at = listing.find("IMAGE "); at != std::string::npos; at = listing.find("IMAGE ", at + 1))
        ++images;
    EXPECT_EQ(images, 2u) << listing;
}

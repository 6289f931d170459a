// Office documents through JobRunner, LibreOffice and the private print
// server into QUIR books, judged against LibreOffice's own PDF export of each
// document (pdfinfo, pdftotext) and read by the package's independent reader.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "dravo_test/Shell.h"
#include "platform/Folders.h"
#include "platform/PrintServer.h"
#include "platform/TempNames.h"

namespace {

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

// The processes whose command line names `needle`.
std::set<int> ProcessesNaming(const std::string& needle)
{
    std::set<int> found;
    DIR* proc = ::opendir("/proc");
    while (proc) {
        dirent* entry = ::readdir(proc);
        if (!entry)
            break;
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        std::string line = ReadAll("/proc/" + std::string(entry->d_name) + "/cmdline");
        for (char& c : line)
            if (c == '\0')
                c = ' ';
        if (line.find(needle) != std::string::npos)
            found.insert(pid);
    }
    if (proc)
        ::closedir(proc);
    return found;
}

class OfficeJobs : public ::testing::Test {
protected:
    // The documents and their own PDF exports, made once.
    static void SetUpTestSuite()
    {
        std::error_code ec;
        s_folder = platform::CreateTempFolder("", "office-jobs", ec);
        ASSERT_FALSE(s_folder.empty());
        const std::string data = DRAVO_TEST_DATA;
        // The runner reports to no listener: its progress goes to a port nobody holds.
        std::ofstream(s_folder + "/registry.ini") << "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Progress]\nPort = 1\n";
        Run("cp " + Quoted(data + "/report.html") + " " + Quoted(s_folder + "/report.html"));
        for (int sheet = 1; sheet <= 3; ++sheet) {
            std::ofstream csv(s_folder + "/sheet" + std::to_string(sheet) + ".csv");
            // Cells short enough that no text is cut at the next cell.
            csv << "Item,Count,Note\n";
            for (int row = 1; row < 30 * sheet; ++row)
                csv << "S" << sheet << "R" << row << "," << row * sheet << ",n" << row << "\n";
        }
        Run("python3 " + Quoted(data + "/office_fixtures.py") + " sheets " + Quoted(s_folder + "/book.fods") + " " +
            Quoted(s_folder + "/sheet1.csv") + " " + Quoted(s_folder + "/sheet2.csv") + " " +
            Quoted(s_folder + "/sheet3.csv"));
        Run("python3 " + Quoted(data + "/office_fixtures.py") + " slides " + Quoted(s_folder + "/deck.fodp") +
            " Opening 'The middle' 'The end'");
        // Loaded as a text document (not a web page), which every export takes.
        const std::string html = "--infilter='HTML (StarWriter)' ";
        Office(html + "--convert-to 'docx:MS Word 2007 XML'", "report.html");
        Office(html + "--convert-to 'doc:MS Word 97'", "report.html");
        Office(html + "--convert-to 'rtf:Rich Text Format'", "report.html");
        Office("--convert-to xlsx", "book.fods");
        Office("--convert-to pptx", "deck.fodp");
        // The export of each kind into a folder of its own (the stems are
        // alike): the documents of distinct stems through one office, each
        // export then moved into its kind's folder.
        for (const char* kind : {"docx", "doc", "rtf", "xlsx", "pptx"})
            Run("mkdir -p " + Quoted(s_folder + "/pdf-" + kind));
        Office("--convert-to pdf", {"report.docx", "book.xlsx", "deck.pptx"}, s_folder + "/pdf-docx");
        Run("mv " + Quoted(s_folder + "/pdf-docx/book.pdf") + " " + Quoted(s_folder + "/pdf-xlsx/") + " && mv " +
            Quoted(s_folder + "/pdf-docx/deck.pdf") + " " + Quoted(s_folder + "/pdf-pptx/"));
        Office("--convert-to pdf", "report.doc", s_folder + "/pdf-doc");
        Office("--convert-to pdf", "report.rtf", s_folder + "/pdf-rtf");
    }
    static void TearDownTestSuite()
    {
        Run("rm -rf " + Quoted(s_folder));
        // The printer side's private folder below the server's TMPDIR, when it made one and left it empty.
        if (const char* tmp = std::getenv("TMPDIR"))
            ::rmdir((std::string(tmp) + "/Dravo").c_str());
    }
    static std::string Run(const std::string& command, int* status = nullptr)
    {
        int local = 0;
        const std::string output = dravo_test::Shell(command, status ? status : &local);
        return output;
    }
    // soffice on a profile, home and runtime folder of the suite's own.
    static void Office(const std::string& options, const std::string& source, const std::string& outdir = "")
    {
        Office(options, std::vector<std::string>{source}, outdir);
    }
    static void Office(const std::string& options, const std::vector<std::string>& sources,
                       const std::string& outdir = "")
    {
        std::string quoted;
        for (const std::string& source : sources)
            quoted += " " + Quoted(source);
        int status = 0;
        const std::string output =
            Run("cd " + Quoted(s_folder) + " && mkdir -p -m 700 run && HOME=" + Quoted(s_folder) +
                    " XDG_RUNTIME_DIR=" + Quoted(s_folder + "/run") + " timeout 300 soffice --headless " +
                    "-env:UserInstallation=file://" + s_folder + "/profile " + options + " --outdir " +
                    Quoted(outdir.empty() ? s_folder : outdir) + quoted,
                &status);
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output.find("Error"), std::string::npos) << output;
    }
    void SetUp() override
    {
        ASSERT_FALSE(platform::PrivatePrintServerSocket().empty()) << "the print_server fixture is not running";
        std::error_code ec;
        m_folder = platform::CreateTempFolder("", "office-job", ec);
        ASSERT_FALSE(m_folder.empty());
    }
    void TearDown() override
    {
        Run("rm -rf " + Quoted(m_folder));
        std::error_code ec;
        const std::string folder = platform::PrivateTempFolder(ec);
        Run("rm -rf " + Quoted(folder + "/PrintJobs") + " " + Quoted(folder + "/PRINTERS") + "; rm -f " +
            Quoted(folder + "/Message.ini") + "; rmdir " + Quoted(folder + "/Channels") + " 2>/dev/null");
    }
    // JobRunner -j on a script of `kind` with these items; its exit status.
    int RunJob(const std::string& kind, const std::string& items, std::string* output,
               const std::string& name = "job.xml")
    {
        const std::string script = m_folder + "/" + name;
        std::ofstream(script) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" << kind << "><ZIDItem>" << items
                              << "</ZIDItem><WorkDir>" << m_folder << "</WorkDir><JobID>20061</JobID></" << kind
                              << ">";
        int status = 0;
        *output = Run("DRAVO_REGISTRY=" + Quoted(s_folder + "/registry.ini") + " timeout 600 " +
                          Quoted(std::string(DRAVO_BIN_DIR) + "/JobRunner") + " -j " + Quoted(script),
                      &status);
        return status;
    }
    // The book's pages and text (print_book.py over the independent reader).
    static int BookPages(const std::string& book, std::string* text, std::string* listing)
    {
        int status = 0;
        *listing = Run("python3 '" DRAVO_SOURCE_DIR "/print-path/capture/tests/print_book.py' --reader '" DRAVO_SOURCE_DIR
                       "/builder-kernel/package/tests/xda_reader.py' --decoder '" DRAVO_BIN_DIR "/qob_sxc_decode' " +
                           Quoted(book),
                       &status);
        if (status != 0)
            return -1;
        std::istringstream lines(*listing);
        std::string line;
        int pages = -1;
        while (std::getline(lines, line)) {
            if (line.rfind("PAGES ", 0) == 0)
                pages = std::atoi(line.c_str() + 6);
            if (line.rfind("PLAIN ", 0) == 0) {
                const size_t blank = line.find(' ', 6);
                *text += (blank == std::string::npos ? std::string() : line.substr(blank + 1)) + "\n";
            }
        }
        return pages;
    }
    static int PdfPages(const std::string& pdf)
    {
        const std::string info = Run("pdfinfo " + Quoted(pdf));
        const size_t at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
    }
    double Agreement(const std::string& bookText, const std::string& pdf)
    {
        std::ofstream(m_folder + "/book.txt") << bookText;
        // Content order, as the printer receives the pages.
        Run("pdftotext -raw -enc UTF-8 " + Quoted(pdf) + " " + Quoted(m_folder + "/pdf.txt"));
        const std::string answer = Run("python3 '" DRAVO_TEST_DATA "/office_fixtures.py' compare " +
                                       Quoted(m_folder + "/book.txt") + " " + Quoted(m_folder + "/pdf.txt"));
        const size_t at = answer.find("AGREE ");
        return at == std::string::npos ? 0 : std::atof(answer.c_str() + at + 6);
    }
    static inline std::string s_folder;
    std::string m_folder;
};

TEST_F(OfficeJobs, EachKindBecomesTheBookOfItsOwnExport)
{
    for (const char* document : {"report.docx", "report.doc", "report.rtf", "book.xlsx", "deck.pptx"}) {
        SCOPED_TRACE(document);
        const std::string name = document;
        const std::string kind = name.substr(name.rfind('.') + 1);
        const std::string pdf = s_folder + "/pdf-" + kind + "/" + name.substr(0, name.rfind('.')) + ".pdf";
        const int expected = PdfPages(pdf);
        ASSERT_GT(expected, 0) << pdf;
        const std::string book = m_folder + "/" + kind + ".quir";
        std::string output;
        EXPECT_EQ(RunJob("Convert", "<ZIDFile Type=\"true\">" + book + "</ZIDFile><PSFile>" + s_folder + "/" + name +
                                        "</PSFile>",
                         &output),
                  0)
            << output;
        std::string text, listing;
        EXPECT_EQ(BookPages(book, &text, &listing), expected) << output << listing;
        EXPECT_GE(Agreement(text, pdf), 0.98) << text;
    }
}

TEST_F(OfficeJobs, MergeOfADocumentAndAPdfHoldsBoth)
{
    const std::string pdf = s_folder + "/pdf-docx/report.pdf";
    const std::string other = "/usr/share/doc/texlive-doc/latex/base/cfgguide.pdf";
    const std::string book = m_folder + "/merged.quir";
    std::string output;
    EXPECT_EQ(RunJob("Merge", "<ZIDFile Type=\"true\">" + book + "</ZIDFile><PSFile>" + s_folder +
                                  "/report.docx</PSFile><PSFile>" + other + "</PSFile>",
                     &output),
              0)
        << output;
    std::string text, listing;
    EXPECT_EQ(BookPages(book, &text, &listing), PdfPages(pdf) + PdfPages(other)) << output << listing;
}

TEST_F(OfficeJobs, UnbindCutsThePrintedDocument)
{
    const std::string first = m_folder + "/first.quir";
    const std::string rest = m_folder + "/rest.quir";
    std::string output;
    EXPECT_EQ(RunJob("Unbind",
                     "<ZIDFile Type=\"true\">" + first + "</ZIDFile><PageNumberStart>1</PageNumberStart>"
                     "<PageNumberEnd>1</PageNumberEnd><PSFile>" + s_folder + "/report.docx</PSFile>"
                     "<ZIDFile Type=\"true\">" + rest + "</ZIDFile><PageNumberStart>2</PageNumberStart>"
                     "<PageNumberEnd>-1</PageNumberEnd>",
                     &output),
              0)
        << output;
    std::string text, listing;
    EXPECT_EQ(BookPages(first, &text, &listing), 1) << output << listing;
    text.clear();
    EXPECT_EQ(BookPages(rest, &text, &listing), PdfPages(s_folder + "/pdf-docx/report.pdf") - 1) << listing;
}

// An office document as the red head of a PDF's book: printed, then its page 1
// laid under the book's page 1, which draws more than it did without it.
TEST_F(OfficeJobs, AnOfficeRedHeadIsPrintedFirst)
{
    const std::string pdf = "/usr/share/doc/texlive-doc/latex/base/cfgguide.pdf";
    auto convert = [&](const std::string& book, const std::string& extra) {
        int status = 0;
        const std::string output = Run("DRAVO_REGISTRY=" + Quoted(s_folder + "/registry.ini") + " timeout 600 " +
                                           Quoted(std::string(DRAVO_BIN_DIR) + "/JobRunner") + " -c -i " + Quoted(pdf) +
                                           " -o " + Quoted(book) + " -td " + Quoted(m_folder) + extra,
                                       &status);
        EXPECT_EQ(status, 0) << output;
    };
    // Dark pixels of the upper third of page 1.
    auto ink = [&](const std::string& book) {
        const std::string png = m_folder + "/page1.png";
        Run(Quoted(std::string(DRAVO_BIN_DIR) + "/zemtool") + " render " + Quoted(book) + " --page 1 --dpi 40 --out " +
            Quoted(png));
        const std::string counted = Run("/usr/bin/python3 '" DRAVO_SOURCE_DIR "/job-runner/tests/red_head.py' band " + Quoted(png));
        long red = -1, dark = -1;
        std::sscanf(counted.c_str(), "RED %ld DARK %ld", &red, &dark);
        return dark;
    };
    const std::string plain = m_folder + "/plain.quir";
    const std::string headed = m_folder + "/headed.quir";
    convert(plain, "");
    convert(headed, " -mgf " + Quoted(s_folder + "/report.docx"));
    std::string text, listing;
    EXPECT_EQ(BookPages(headed, &text, &listing), PdfPages(pdf)) << listing;
    // Page 1 reads the red head's text first (its layers lie below), then the PDF's.
    std::string plainText, plainListing;
    EXPECT_EQ(BookPages(plain, &plainText, &plainListing), PdfPages(pdf)) << plainListing;
    auto firstPage = [](const std::string& pages) {
        std::string line = pages.substr(0, pages.find('\n'));
        line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c == ' '; }), line.end());
        return line;
    };
    EXPECT_EQ(firstPage(text).rfind("Quarterlyreport", 0), 0u) << text.substr(0, 200);
    EXPECT_NE(firstPage(plainText).rfind("Quarterlyreport", 0), 0u);
    EXPECT_NE(firstPage(text).find(firstPage(plainText).substr(0, 40)), std::string::npos) << text.substr(0, 400);
    const long without = ink(plain);
    const long with = ink(headed);
    EXPECT_GT(without, 0);
    EXPECT_GT(with, without + without / 5) << "the printed red head is drawn on page 1";
}

// Two jobs of one user printing at once: each book is its own document's
// (the print lock keeps one job's settings from replacing the other's).
TEST_F(OfficeJobs, TwoJobsAtOnceKeepTheirOwnBooks)
{
    const std::string letter = m_folder + "/letter.quir";
    const std::string deck = m_folder + "/deck.quir";
    std::string letterOutput, deckOutput;
    int letterStatus = -1, deckStatus = -1;
    std::thread first([&] {
        letterStatus = RunJob("Convert", "<ZIDFile Type=\"true\">" + letter + "</ZIDFile><PSFile>" + s_folder +
                                             "/report.docx</PSFile>",
                              &letterOutput, "letter.xml");
    });
    std::thread second([&] {
        deckStatus = RunJob("Convert", "<ZIDFile Type=\"true\">" + deck + "</ZIDFile><PSFile>" + s_folder +
                                           "/deck.pptx</PSFile>",
                            &deckOutput, "deck.xml");
    });
    first.join();
    second.join();
    EXPECT_EQ(letterStatus, 0) << letterOutput;
    EXPECT_EQ(deckStatus, 0) << deckOutput;
    std::string letterText, deckText, listing;
    EXPECT_EQ(BookPages(letter, &letterText, &listing), PdfPages(s_folder + "/pdf-docx/report.pdf")) << listing;
    EXPECT_EQ(BookPages(deck, &deckText, &listing), PdfPages(s_folder + "/pdf-pptx/deck.pdf")) << listing;
    EXPECT_NE(letterText.find("Quarterly"), std::string::npos) << letterText;
    EXPECT_NE(deckText.find("Opening"), std::string::npos) << deckText;
}

TEST_F(OfficeJobs, ADamagedDocumentFailsAndEndsItsHost)
{
    // A ZIP cut short, named as a document.
    const std::string damaged = m_folder + "/damaged.docx";
    const std::string whole = ReadAll(s_folder + "/report.docx");
    std::ofstream(damaged, std::ios::binary) << whole.substr(0, whole.size() / 3);
    std::error_code ec;
    const std::string privateFolder = platform::PrivateTempFolder(ec);
    const std::set<int> before = ProcessesNaming(privateFolder);
    const std::string book = m_folder + "/damaged.quir";
    std::string output;
    EXPECT_NE(RunJob("Convert", "<ZIDFile Type=\"true\">" + book + "</ZIDFile><PSFile>" + damaged + "</PSFile>", &output),
              0)
        << output;
    EXPECT_FALSE(Exists(book)) << output;
    EXPECT_NE(output.find("打印转换失败"), std::string::npos) << output;
    // No office of this job outlives it (other tests of the run use the
    // private folder too: only the office and its helper count).
    for (int pid : ProcessesNaming(privateFolder)) {
        const std::string line = ReadAll("/proc/" + std::to_string(pid) + "/cmdline");
        const bool office = line.find("soffice") != std::string::npos || line.find("oosplash") != std::string::npos ||
                            line.find("dravo-lo-host") != std::string::npos;
        if (office) {
            EXPECT_TRUE(before.count(pid)) << pid << ": " << line;
        }
    }
}

// The office of every job runs on a copy of one profile prepared in the
// user's cache: made by the first job, reused untouched by the next, never
// holding a job's document; a cache others may write is not used (the job
// still prints, on a fresh profile), and the user's own office profile is
// never made or read.
TEST_F(OfficeJobs, EachOfficeCopiesOnePreparedProfileThatNoJobReaches)
{
    struct Environment {
        const char* name;
        std::string saved;
        bool had;
    };
    std::vector<Environment> saved;
    for (const char* name : {"XDG_CACHE_HOME", "HOME"}) {
        const char* value = std::getenv(name);
        saved.push_back({name, value ? value : "", value != nullptr});
    }
    ::setenv("XDG_CACHE_HOME", (m_folder + "/cache").c_str(), 1);
    ::setenv("HOME", (m_folder + "/home").c_str(), 1);
    ::mkdir((m_folder + "/home").c_str(), 0700);
    const std::string cache = m_folder + "/cache/Korrind/Vemra Dravo/5.0";
    auto listing = [&] { return Run("cd " + Quoted(cache) + " 2>/dev/null && ls -A"); };
    auto print = [&](const std::string& name) {
        std::string output;
        const std::string book = m_folder + "/" + name + ".quir";
        const int status = RunJob("Convert", "<ZIDFile Type=\"true\">" + book + "</ZIDFile><PSFile>" + s_folder +
                                                 "/report.docx</PSFile>",
                                  &output, name + ".xml");
        EXPECT_EQ(status, 0) << output;
        EXPECT_TRUE(Exists(book)) << output;
    };

    print("first");
    const std::string made = listing();
    ASSERT_EQ(made.rfind("office-profile-", 0), 0u) << made;
    EXPECT_EQ(made.find('\n'), made.size() - 1) << "one prepared profile, nothing half-made: " << made;
    const std::string profile = cache + "/" + made.substr(0, made.size() - 1);
    const std::string settings = profile + "/user/registrymodifications.xcu";
    ASSERT_TRUE(Exists(settings));
    struct stat first {};
    ASSERT_EQ(::stat(settings.c_str(), &first), 0);
    EXPECT_EQ(Run("grep -rlF -e 'report.docx' -e " + Quoted(s_folder) + " " + Quoted(profile) + " | head -3"), "")
        << "a job's document in the profile";

    print("second");
    EXPECT_EQ(listing(), made);
    struct stat second {};
    ASSERT_EQ(::stat(settings.c_str(), &second), 0);
    EXPECT_EQ(second.st_mtim.tv_sec, first.st_mtim.tv_sec);
    EXPECT_EQ(second.st_mtim.tv_nsec, first.st_mtim.tv_nsec);

    // The profile of another build of the office goes when this build's is
    // made again.
    Run("rm -rf " + Quoted(profile) + " && mkdir -p " + Quoted(cache + "/office-profile-0000000000000000/user"));
    print("rebuilt");
    EXPECT_EQ(listing(), made);

    // Others may write the cache: the prepared profile there is not taken,
    // none is made beside it, and the job prints all the same.
    Run("rm -rf " + Quoted(profile) + " && chmod 0777 " + Quoted(cache));
    print("third");
    EXPECT_EQ(listing(), "");
    // (The suite keeps its own user settings there; no office folder appears.)
    EXPECT_EQ(Run("find " + Quoted(m_folder + "/home") + " -iname '*office*' -o -iname 'registrymodifications*'"), "");

    for (const Environment& e : saved) {
        if (e.had)
            ::setenv(e.name, e.saved.c_str(), 1);
        else
            ::unsetenv(e.name);
    }
}

}  // namespace

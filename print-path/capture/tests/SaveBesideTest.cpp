// The pages of a job handed to the builder's page writers while the next ones
// are printed: the book is item for item the one saved at the end, and a job
// ended before its save leaves neither a book nor a writer behind.
#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "PrintTestSupport.h"
#include "dravo_test/Shell.h"
#include "qob/QOBDoc.h"

namespace {

class PrintSaveBesideTest : public PrintTest {
protected:
    // A template of version 1.1 found through dirtpl.map under `name`.
    std::u16string Template(const std::string& name, bool removeBlank)
    {
        const std::string tpl = Path("config/" + name + ".tplx");
        WriteFile(tpl, std::string("[GeneralInformation]\r\nQUIRFileType=1\r\n[AdvancedInfo]\r\nDeleteBlankPage=") +
                           (removeBlank ? "1" : "0") + "\r\n");
        std::string folder = Path("config");
        for (const char* part : {"Korrind", "Vemra Dravo", "5.0", "ParamTPL"}) {
            folder += std::string("/") + part;
            ::mkdir(folder.c_str(), 0700);
        }
        m_map += name + "=" + tpl + "\r\n";
        WriteFile(folder + "/dirtpl.map", "[TPLFileMap]\r\n" + m_map);
        return std::u16string(name.begin(), name.end());
    }

    // Prints `pages` pages of text in two faces, each page its own words.
    CPrnQUIRDoc* PrintPages(const std::string& book, const std::u16string& tpl, int pages)
    {
        m_settings = Settings(book, tpl);
        CPrnQUIRDoc* doc = Begin(*m_settings);
        FontRecord sans = MakeFont(u"DejaVu Sans");
        FontRecord serif = MakeFont(u"DejaVu Serif");
        for (int k = 0; k < pages; ++k) {
            CPrnPage* page = doc->NewPage(0, 0, 2100, 2970);
            EXPECT_EQ(page->StartPage(), 0);
            const int32_t first = page->UseFont(&sans);
            const int32_t second = page->UseFont(&serif);
            const std::string number = std::to_string(k + 1);
            const std::u16string words = u"page " + std::u16string(number.begin(), number.end());
            TextRecord run = MakeRun(words, first, 10.0 + k % 3, 100, 200);
            page->QueueText(&run);
            TextRecord other = MakeRun(u"more words " + words, second, 12.0, 100, 400 + 10.0 * k);
            page->QueueText(&other);
            EXPECT_EQ(page->EndPage(), 0);
        }
        return doc;
    }

    std::string Items(const std::string& book)
    {
        int status = 0;
        const std::string listed = dravo_test::Shell("python3 '" DRAVO_TEST_DATA "/book_items.py' --reader '" DRAVO_SOURCE_DIR
                                                     "/builder-kernel/package/tests/xda_reader.py' '" + book + "'",
                                                     &status);
        EXPECT_EQ(status, 0) << listed;
        return listed;
    }

    std::unique_ptr<JobSettings> m_settings;
    std::string m_map;
};

size_t PageWriterThreads()
{
    size_t count = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return 0;
    while (dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name == "PageWriter")
            ++count;
    }
    ::closedir(tasks);
    return count;
}

std::vector<std::string> FolderEntries(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* folder = ::opendir(path.c_str())) {
        while (dirent* entry = ::readdir(folder))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.emplace_back(entry->d_name);
        ::closedir(folder);
    }
    return names;
}

}  // namespace

// Twenty-one pages: two flushes beside the printing (at pages 9 and 17) and
// the last five written by the save. A job that removes blank pages (none
// here) saves every page at the end; both books are item for item the same.
TEST_F(PrintSaveBesideTest, PagesFlushedWhilePrintingMakeTheBookSavedAtTheEnd)
{
    const std::u16string beside = Template("Beside", false);
    const std::u16string atEnd = Template("AtEnd", true);
    std::string listed[2];
    for (const bool flushed : {true, false}) {
        SCOPED_TRACE(flushed ? "flushed beside" : "saved at the end");
        const std::string book = Path(flushed ? "out/beside.quir" : "out/atend.quir");
        CPrnQUIRDoc* doc = PrintPages(book, flushed ? beside : atEnd, 21);
        ASSERT_NE(doc->BuilderDoc(), nullptr);
        // A progressive save runs only where the pages were flushed.
        EXPECT_EQ(doc->BuilderDoc()->GetWrittenPageCount() >= 0, flushed);
        ASSERT_EQ(doc->FinalSave(), 0);
        listed[flushed ? 0 : 1] = Items(book);
        int status = 0;
        const std::string listing = ReadBook(book, "", &status);
        EXPECT_EQ(status, 0) << listing;
        EXPECT_NE(listing.find("PAGES 21"), std::string::npos) << listing;
        EXPECT_NE(listing.find("page 21"), std::string::npos) << listing;
        m_builder->DeleteDocument(doc);
    }
    EXPECT_EQ(listed[0], listed[1]);
    EXPECT_NE(listed[0].find("ITEM /Doc_1/Page_21/"), std::string::npos) << listed[0];
    // Only the books: no staging folder is left beside them.
    EXPECT_EQ(FolderEntries(Path("out")).size(), 2u);
    EXPECT_EQ(PageWriterThreads(), 0u);
}

// A job whose printing ends after pages were flushed (a page that fails, the
// printer side giving up) deletes its document unsaved: the writers are
// stopped and joined, and neither the book nor its staging folder is left.
TEST_F(PrintSaveBesideTest, AJobEndedAfterAFlushLeavesNoBookAndNoWriter)
{
    const std::u16string beside = Template("Beside", false);
    const std::string book = Path("out/ended.quir");
    CPrnQUIRDoc* doc = PrintPages(book, beside, 17);
    ASSERT_NE(doc->BuilderDoc(), nullptr);
    EXPECT_GE(doc->BuilderDoc()->GetWrittenPageCount(), 0);
    // The page that failed: begun, never ended.
    CPrnPage* failing = doc->NewPage(0, 0, 2100, 2970);
    EXPECT_EQ(failing->StartPage(), 0);
    m_builder->DeleteDocument(doc);
    EXPECT_EQ(PageWriterThreads(), 0u);
    // Only the job's log, kept for a job that did not end well.
    std::string left;
    for (const std::string& name : FolderEntries(Path("out")))
        left += name + " ";
    EXPECT_EQ(left, "ended.quir.log ");
}

// epubdump against an independent python3-lxml reading of the same books, and
// LoadItem against unzip.
#include "EpubTestSupport.h"

#include "kernel/JOVBook.h"
#include "package/BookModel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace epubtest;

namespace {

std::string Dump(const std::string& book)
{
    return RunCommand(Quote(std::string(DRAVO_BIN_DIR) + "/epubdump") + " --package " + Quote(book));
}

// Error output is merged in, so a Python failure shows up as a mismatch with its message in the
// report.
std::string Reference(const std::string& book)
{
    return RunCommand(Python() + " " + Quote(std::string(DRAVO_TEST_DATA) + "/epub_reference.py") + " " +
                      Quote(book) + " 2>&1");
}

class PackageAgreementTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Applies to the whole suite, including the tests that compare with unzip or run epubcheck
        // and do not call the reference script.
        if (!HaveLxmlAndBooks())
            GTEST_SKIP() << "python3-lxml is needed";
    }

    void ExpectAgreement(const std::string& book)
    {
        const std::string dump = Dump(book);
        // Agreement alone would also hold if both sides printed the same failure, so the dump must
        // first show a successful load. A failed ASSERT returns from this helper only, and a
        // caller's loop goes on to the next book.
        ASSERT_NE(dump.find("state load 0 2"), std::string::npos) << book << "\n" << dump;
        EXPECT_EQ(dump, Reference(book)) << book;
    }
};

TEST_F(PackageAgreementTest, HandWrittenBooks)
{
    for (const char* name : {"valid_book.epub", "stored.epub", "quirks.epub", "no_ncx.epub"})
        ExpectAgreement(Book(name));
}

// The same package in GBK, GB18030 and Big5 reads as its UTF-8 original.
TEST_F(PackageAgreementTest, ChineseCodePagesReadAsUtf8)
{
    for (const char* name : {"gbk", "gb18030", "big5"}) {
        const std::string encoded = Dump(Book(std::string(name) + ".epub"));
        // Each encoded book has a twin named utf8_gbk.epub and so on, and the two dumps must match
        // to the byte. The reference check that follows guards against both being wrong in the
        // same way.
        EXPECT_EQ(encoded, Dump(Book(std::string("utf8_") + name + ".epub"))) << name;
        ExpectAgreement(Book(std::string(name) + ".epub"));
    }
    // These four bytes are U+20000 in UTF-8. It lies beyond the 16-bit range and takes a surrogate
    // pair in UTF-16, so finding it shows that the pair survived decoding and output.
    EXPECT_NE(Dump(Book("gb18030.epub")).find("\xF0\xA0\x80\x80"), std::string::npos);
}

TEST_F(PackageAgreementTest, UnknownEncodingFailsTheLoad)
{
    // Compares the full output: after the failed load, the open and paginate steps also report
    // codes of their own, and nothing else may be printed.
    EXPECT_EQ(Dump(Book("koi8r.epub")), "state load 7213 1\nstate open 7603 3\nstate paginate 7605 5\n");
}

TEST_F(PackageAgreementTest, PandocBooks)
{
    const std::vector<std::string> books = PandocBooks();
    if (books.empty())
        GTEST_SKIP() << "pandoc missing";
    // An empty list means the tool is missing and skips the test, but a list of any other length
    // than two is a failure.
    EXPECT_EQ(books.size(), 2u);
    for (const std::string& book : books)
        ExpectAgreement(book);
}

TEST_F(PackageAgreementTest, EbooklibBooks)
{
    const std::string book = EbooklibBook();
    if (book.empty())
        GTEST_SKIP() << "python3-ebooklib is needed";
    ExpectAgreement(book);
}

// The real books Debian packages, when installed.
TEST_F(PackageAgreementTest, DebianBooks)
{
    const std::vector<std::string> books = DebianBooks();
    if (books.empty())
        GTEST_SKIP() << "live-manual-epub and ubuntu-packaging-guide-epub are not installed";
    // One python run reads them all.
    std::string dumps, paths;
    for (const std::string& book : books) {
        // With several books each dump gets a "== path" line in front, matching what the script
        // prints when given several paths; a single book gets none. The books must be added to
        // dumps and paths in the same order.
        dumps += (books.size() > 1 ? "== " + book + "\n" : std::string()) + Dump(book);
        paths += " " + Quote(book);
    }
    // Shows only that at least one book loaded; the comparison below covers the others.
    EXPECT_NE(dumps.find("state load 0 2"), std::string::npos);
    EXPECT_EQ(dumps, RunCommand(Python() + " " + Quote(std::string(DRAVO_TEST_DATA) + "/epub_reference.py") + paths +
                                " 2>&1"));
}

TEST_F(PackageAgreementTest, LoadItemMatchesUnzip)
{
    if (!HaveTool("unzip"))
        GTEST_SKIP() << "unzip missing";
    // Declared outside the loop so that it outlives each book, which is released at the end of its
    // round.
    KernelScope kernel;
    for (const char* name : {"valid_book.epub", "stored.epub", "quirks.epub", "gb18030.epub"}) {
        BookPtr book = OpenBook(Book(name));
        ASSERT_EQ(book->Load(nullptr, nullptr), 0) << name;
        // The interface returned by OpenBook is cast to the concrete class to reach the model,
        // whose container supplies the names to try once the book has loaded.
        EKBookModel* model = static_cast<CJOVBook*>(book.get())->Model();
        const std::vector<std::u16string> items = model->container->ItemNames();
        // Keeps the inner loop from passing on an empty or nearly empty list.
        ASSERT_GE(items.size(), 5u);
        for (const std::u16string& item : items) {
            EKItemData* data = book->LoadItem(item.c_str());
            ASSERT_NE(data, nullptr) << U8(item.c_str());
            // Built from pointer and size, since items such as images may contain zero bytes.
            const std::string bytes(reinterpret_cast<const char*>(data->data), data->size);
            EXPECT_EQ(bytes, RunCommand("unzip -p " + Quote(Book(name)) + " " + Quote(U8(item.c_str()))))
                << name << " " << U8(item.c_str());
            // Takes the address of the pointer and sets it to null, which the next line checks.
            book->FreeItemData(&data);
            EXPECT_EQ(data, nullptr);
        }
    }
    // Reads one item again through the command line tool, so its output path is compared with
    // unzip as well.
    const std::string item = RunCommand(Quote(std::string(DRAVO_BIN_DIR) + "/epubdump") + " --item " +
                                        Quote(Book("valid_book.epub")) + " OEBPS/style.css");
    EXPECT_EQ(item, RunCommand("unzip -p " + Quote(Book("valid_book.epub")) + " OEBPS/style.css"));
}

// epubcheck is a jar that takes seconds even in a quick-starting JVM: it runs
// as its own CTest entry (jov_epubcheck, which sets DRAVO_EPUBCHECK). One book
// covers the writer of the valid fixtures.
TEST_F(PackageAgreementTest, EpubcheckAcceptsTheValidFixture)
{
    // Only the presence of the variable counts, not its value.
    if (!std::getenv("DRAVO_EPUBCHECK"))
        GTEST_SKIP() << "runs as the CTest entry jov_epubcheck";
    const std::string jar = "/usr/share/java/epubcheck.jar";
    if (!HaveTool("java") || !std::filesystem::exists(jar))
        GTEST_SKIP() << "epubcheck missing";
    int status = 0;
    // The flags limit the JVM to its quick first compiler and the simple serial collector, which
    // suits a short run. The merged output is printed only when the exit status is not 0.
    const std::string report = RunCommand("java -XX:TieredStopAtLevel=1 -XX:+UseSerialGC -jar " + jar + " " +
                                              Quote(Book("valid_book.epub")) + " 2>&1",
                                          &status);
    EXPECT_EQ(status, 0) << report;
}

}  // namespace

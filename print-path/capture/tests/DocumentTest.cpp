// The job document and its pages, saved through the builder kernel and read
// back with the tests' own book reader.
#include <sys/stat.h>

#include "PrintTestSupport.h"

namespace {

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

TEST_F(PrintTest, SavesTextPagesAndRemovesTheLog)
{
    const std::string book = Path("out/book.quir");
    auto settings = Settings(book);
    CPrnQUIRDoc* doc = Begin(*settings);
    FontRecord font = MakeFont(u"DejaVu Sans");
    CPrnPage* page = doc->NewPage(0, 0, 2100, 2970);
    ASSERT_EQ(page->StartPage(), 0);
    const int32_t id = page->UseFont(&font);
    EXPECT_EQ(id, 1);
    TextRecord run = MakeRun(u"Hello", id, 10.0, 100, 200);
    page->QueueText(&run);
    EXPECT_EQ(page->EndPage(), 0);
    EXPECT_EQ(doc->FinalSave(), 0);
    int status = 0;
    const std::string listing = ReadBook(book, "", &status);
    EXPECT_EQ(status, 0) << listing;
    EXPECT_NE(listing.find("PAGES 1"), std::string::npos) << listing;
    EXPECT_NE(listing.find("TEXT 1 1 Hello"), std::string::npos) << listing;
    EXPECT_FALSE(Exists(book + ".log"));
}

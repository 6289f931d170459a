// Books the conversion makes from pictures, a multi-page TIFF, a ZIP of
// pictures and a DjVu file, opened by the document kernel's example program
// (zem_book_info, the kernel's exports only): it must open every one and
// count the pages that the independent reader finds in the book.
#include <sstream>

#include "EngineTestSupport.h"

namespace {

struct InfoCase {
    const char* name;
    const char* source;  // file name of the converted source
    int pages;           // pages the source holds
};

const InfoCase kInfoCases[] = {
    {"Png", "picture.png", 1}, {"Jpeg", "picture.jpg", 1}, {"MultiPageTiff", "pages.tif", 3},
    {"ZipOfPictures", "pages.zip", 2}, {"Djvu", "pages.djvu", 2},
};

// The example's report of a book: its exit status and the value of PAGES
// (-1 when absent) and of DOCUMENTS.
struct InfoReport {
    int status = -1;
    int pages = -1;
    int documents = -1;
    std::string output;
};

InfoReport RunBookInfo(const std::string& program, const std::string& book)
{
    InfoReport report;
    report.output = RunCommand(Quote(program) + " " + Quote(book) + " 2>&1", &report.status);
    std::istringstream lines(report.output);
    std::string word;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        in >> word;
        if (word == "PAGES")
            in >> report.pages;
        else if (word == "DOCUMENTS")
            in >> report.documents;
    }
    return report;
}

class BookInfoTest : public EngineTest, public testing::WithParamInterface<InfoCase> {
protected:
    // Writes the source the case names, from small pictures.
    void MakeSource(const std::string& name)
    {
        const std::string picture = "-size 64x48 gradient:yellow-navy -units PixelsPerInch -density 100 ";
        if (name == "picture.png" || name == "picture.jpg") {
            RunOk("convert " + picture + Quote(Path(name)));
        } else if (name == "pages.tif") {
            RunOk("convert -size 40x30 xc:red -size 50x30 xc:green -size 60x30 xc:blue -compress LZW " +
                  Quote(Path(name)));
        } else if (name == "pages.zip") {
            RunOk("convert " + picture + Quote(Path("one.png")));
            RunOk("convert " + picture + "-quality 85 " + Quote(Path("two.jpg")));
            MakeArchive(Path(name), {"1.png=" + Path("one.png"), "2.jpg=" + Path("two.jpg")});
        } else if (name == "pages.djvu") {
            RunOk("convert -size 64x48 xc:white -fill black -draw 'rectangle 8,8 40,30' pbm:" + Quote(Path("p1.pbm")));
            RunOk("cjb2 -dpi 100 " + Quote(Path("p1.pbm")) + " " + Quote(Path("p1.djvu")));
            RunOk("convert " + picture + "ppm:" + Quote(Path("p2.ppm")));
            RunOk("c44 -dpi 100 " + Quote(Path("p2.ppm")) + " " + Quote(Path("p2.djvu")));
            RunOk("djvm -c " + Quote(Path(name)) + " " + Quote(Path("p1.djvu")) + " " + Quote(Path("p2.djvu")));
        }
    }
};

}  // namespace

TEST_P(BookInfoTest, ExampleOpensTheBookAndCountsItsPages)
{
#ifndef ZEM_BOOK_INFO
    GTEST_SKIP() << "zem_book_info is not built";
#else
    const InfoCase& c = GetParam();
    if (std::string(c.source).find(".djvu") != std::string::npos)
        for (const char* tool : {"cjb2", "c44", "djvm"})
            if (!HasTool(tool))
                GTEST_SKIP() << tool << " missing";
    MakeSource(c.source);
    for (int32_t fileType : {0, 2}) {
        SCOPED_TRACE(fileType);
        ConvertOptions options = LosslessOptions(fileType, 2);
        ASSERT_EQ(Convert(Path(c.source), Path("book.quir"), &options), 0);
        const Book book = ReadBook(Path("book.quir"));
        ASSERT_TRUE(book.read) << book.error;
        EXPECT_EQ(static_cast<int>(book.pages.size()), c.pages);
        const InfoReport report = RunBookInfo(ZEM_BOOK_INFO, Path("book.quir"));
        EXPECT_EQ(report.status, 0) << report.output;
        EXPECT_EQ(report.documents, 1) << report.output;
        EXPECT_EQ(report.pages, static_cast<int>(book.pages.size())) << report.output;
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(Sources, BookInfoTest, testing::ValuesIn(kInfoCases),
                         [](const testing::TestParamInfo<InfoCase>& info) { return std::string(info.param.name); });

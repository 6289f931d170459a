// Page counts and subsets of QUIR books through the document kernel.
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "CoreTestSupport.h"

namespace {

std::u16string Wide(const std::string& path)
{
    return std::u16string(path.begin(), path.end());
}

bool KernelLoaded()
{
    void* library = dlopen("libZEMKernel.so", RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr)
        return false;
    dlclose(library);
    return true;
}

class QuirBookQueries : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() / ("core-quir-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    std::filesystem::path m_folder;
};

// Every example book (3 pages) of each subset and version.
TEST_F(QuirBookQueries, AnswerForBooksOfEachSubset)
{
#ifndef QOB_BOOK_EXAMPLE
    GTEST_SKIP() << "the example program is not built";
#else
    int status = 0;
    const std::string listing = RunCommand(std::string(QOB_BOOK_EXAMPLE) + " '" + m_folder.string() + "' 3", &status);
    const std::map<std::string, GLA_QUIRFORMAT_TYPE> types{
        {"A", QUIR_TYPE_A}, {"M", QUIR_TYPE_M}, {"Full", QUIR_TYPE_FULL}};
    std::istringstream lines(listing);
    int books = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string tag, subset, version, mode, path;
        int code = -1;
        if (!(fields >> tag >> subset >> version >> mode >> code >> path) || tag != "SAVED" || code != 0)
            continue;
        ++books;
        EXPECT_EQ(GetPageCount(Wide(path).c_str()), 3) << path;
        EXPECT_EQ(GetQUIRType(Wide(path).c_str()), types.at(subset)) << path;
    }
    EXPECT_GE(books, 6);
#endif
}

TEST_F(QuirBookQueries, DamagedOrMissingBooksAnswerNothing)
{
    const std::string cut = (m_folder / "cut.quir").string();
    const std::string text = (m_folder / "text.QUIR").string();
    {
        std::ofstream(cut, std::ios::binary) << std::string("@XDA") + std::string(40, '\x01');
        std::ofstream(text, std::ios::binary) << "not a book\n";
    }
    for (const std::string& path : {cut, text, (m_folder / "missing.quir").string()}) {
        EXPECT_EQ(GetPageCount(Wide(path).c_str()), 0) << path;
        EXPECT_EQ(GetQUIRType(Wide(path).c_str()), QUIR_TYPE_NONE) << path;
    }
}

// In a fresh process (the death test re-runs this test alone), queries on
// other kinds of files leave the document kernel unloaded; a ".quir" name
// loads it.
TEST(QuirBookQueriesKernel, OtherKindsNeverLoadTheKernel)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool before = KernelLoaded();
            GetPageCount(u"x.doc");
            GetPageCount(u"x.pdf");
            GetQUIRType(u"x.pdf");
            GetQUIRType(u"book.quir.zip");
            const bool afterOthers = KernelLoaded();
            GetPageCount(u"missing.quir");
            std::_Exit(!before && !afterOthers && KernelLoaded() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

// Page counts and subsets of QUIR books through the document kernel.
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CoreTestSupport.h"
#include "quircore/ZemKernelLoader.h"
#include "zem/QuirFile.h"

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

#ifdef QOB_BOOK_EXAMPLE
// The example's books of 3 pages (every subset and version), with the type
// each must answer.
using ExampleBookList = std::vector<std::pair<std::string, GLA_QUIRFORMAT_TYPE>>;

ExampleBookList MakeExampleBooks(const std::filesystem::path& folder)
{
    int status = 0;
    const std::string listing = RunCommand(std::string(QOB_BOOK_EXAMPLE) + " '" + folder.string() + "' 3", &status);
    const std::map<std::string, GLA_QUIRFORMAT_TYPE> types{
        {"A", QUIR_TYPE_A}, {"M", QUIR_TYPE_M}, {"Full", QUIR_TYPE_FULL}};
    ExampleBookList books;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string tag, subset, version, mode, path;
        int code = -1;
        if (fields >> tag >> subset >> version >> mode >> code >> path && tag == "SAVED" && code == 0)
            books.emplace_back(path, types.at(subset));
    }
    return books;
}
#endif

class QuirBookQueries : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() / ("core-quir-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
#ifdef QOB_BOOK_EXAMPLE
    // The example's books, made once for the suite.
    static void SetUpTestSuite()
    {
        s_books = std::filesystem::temp_directory_path() / ("core-quir-books-" + std::to_string(getpid()));
        std::filesystem::create_directories(s_books);
        s_list = MakeExampleBooks(s_books);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(s_books); }
    static inline std::filesystem::path s_books;
    static inline ExampleBookList s_list;
#endif
    std::filesystem::path m_folder;
};


TEST_F(QuirBookQueries, AnswerForBooksOfEachSubset)
{
#ifndef QOB_BOOK_EXAMPLE
    GTEST_SKIP() << "the example program is not built";
#else
    const ExampleBookList& books = s_list;
    for (const auto& [path, type] : books) {
        EXPECT_EQ(GetPageCount(Wide(path).c_str()), 3) << path;
        EXPECT_EQ(GetQUIRType(Wide(path).c_str()), type) << path;
    }
    EXPECT_GE(books.size(), 6u);
#endif
}

// The same answers through the exports of libQUIRCore.so itself.
TEST_F(QuirBookQueries, TheLibrarysExportsAnswerAlike)
{
#ifndef QOB_BOOK_EXAMPLE
    GTEST_SKIP() << "the example program is not built";
#else
    void* library = dlopen((std::string(DRAVO_BIN_DIR) + "/libQUIRCore.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto pageCount = reinterpret_cast<int (*)(const char16_t*)>(dlsym(library, "GetPageCount"));
    auto quirType = reinterpret_cast<GLA_QUIRFORMAT_TYPE (*)(const char16_t*)>(dlsym(library, "GetQUIRType"));
    if (pageCount && quirType) {
        const ExampleBookList& books = s_list;
        for (const auto& [path, type] : books) {
            EXPECT_EQ(pageCount(Wide(path).c_str()), 3) << path;
            EXPECT_EQ(quirType(Wide(path).c_str()), type) << path;
        }
        EXPECT_GE(books.size(), 6u);
        const std::string cut = (m_folder / "cut.quir").string();
        std::ofstream(cut, std::ios::binary) << std::string("@XDA") + std::string(40, '\x01');
        EXPECT_EQ(pageCount(Wide(cut).c_str()), 0);
        EXPECT_EQ(quirType(Wide(cut).c_str()), QUIR_TYPE_NONE);
    }
    EXPECT_TRUE(pageCount && quirType);
    dlclose(library);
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

// A warm-up starts the kernel beside the caller and holds it started until it
// ends; the loader waits for it, and a query in between answers as always.
TEST_F(QuirBookQueries, AWarmedUpKernelStaysStartedUntilTheWarmupEnds)
{
    // Without a start of its own, a file can be made only while the kernel
    // is started.
    auto startedNow = [] {
        const quircore::ZemKernelExports* kernel = quircore::LoadZemKernel();
        IQuirFile* file = nullptr;
        if (kernel == nullptr || kernel->createFile(&file) != 0 || file == nullptr)
            return false;
        kernel->destroyFile(file);
        return true;
    };
    ASSERT_NE(quircore::LoadZemKernel(), nullptr);
    EXPECT_FALSE(startedNow());
    for (const bool installFolder : {true, false}) {
        {
            quircore::ZemKernelWarmup warmup(installFolder);
            // The loader returns once the warm-up is through.
            EXPECT_TRUE(startedNow()) << installFolder;
            EXPECT_TRUE(warmup.Wait());
            EXPECT_TRUE(warmup.Wait());
#ifdef QOB_BOOK_EXAMPLE
            for (const auto& [path, type] : s_list)
                EXPECT_EQ(GetPageCount(Wide(path).c_str()), 3) << path;
#endif
            EXPECT_EQ(GetPageCount(Wide((m_folder / "missing.quir").string()).c_str()), 0);
            EXPECT_TRUE(startedNow());
        }
        EXPECT_FALSE(startedNow()) << installFolder;
    }
    // Two at once: the kernel stays started until the second ends.
    auto first = std::make_unique<quircore::ZemKernelWarmup>(true);
    {
        quircore::ZemKernelWarmup second(true);
        first.reset();
        EXPECT_TRUE(startedNow());
    }
    EXPECT_FALSE(startedNow());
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

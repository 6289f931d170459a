#pragma once
// The reflow stories the tests lay out: a subset M example book's own story
// followed by paragraphs over every block of its pages, the pages taken in
// turn, enough text for many pages at 600 x 800.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ExampleBooks.h"
#include "StructureOracle.h"
#include "api/KernelState.h"
#include "model/QuirStructure.h"
#include "parts/DocumentObject.h"
#include "parts/FileObject.h"
#include "parts/ReflowStory.h"
#include "parts/StoryPaginator.h"
#include "parts/StructureParts.h"
#include "platform/TempNames.h"

constexpr int kWidth = 600, kHeight = 800;

// A drawing's pixels (32-bit, white background) and where they are inked.
struct InkPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    bool Ink(int x, int y) const
    {
        const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
        return ((p >> 16) & 0xFF) < 200 || ((p >> 8) & 0xFF) < 200 || (p & 0xFF) < 200;
    }
    // Ink pixels in the box (clipped to the picture).
    int InkIn(double x0, double y0, double x1, double y1) const
    {
        int count = 0;
        for (int y = std::max(0, int(y0)); y < std::min(height, int(y1) + 1); ++y)
            for (int x = std::max(0, int(x0)); x < std::min(width, int(x1) + 1); ++x)
                count += Ink(x, y);
        return count;
    }
};

// A picture of the size, white throughout.
inline InkPicture WhitePicture(int width, int height)
{
    InkPicture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(size_t(width) * size_t(height), 0xFFFFFFFFu);
    return picture;
}

// The structure, or null when the book's structure part does not read;
// `source` receives the text its paragraphs hold, in order, and
// `paragraphs`, when given, each paragraph's text.
inline std::unique_ptr<CQuirStructureRoot> ManyPageStructure(CQuirDocument& document, const OracleView& oracle,
                                                             std::u16string& source,
                                                             std::vector<std::u16string>* paragraphs = nullptr)
{
    source.clear();
    for (const std::u16string& paragraph : oracle.paragraphs)
        source += paragraph;
    if (paragraphs)
        *paragraphs = oracle.paragraphs;
    auto root = std::make_unique<CQuirStructureRoot>();
    if (LoadStructureRoot(document, *root) != 0 || oracle.pages.empty())
        return nullptr;
    auto extra = std::make_unique<CQuirStory>();
    auto section = std::make_unique<CQuirSection>();
    for (size_t i = 0; i < 240; ++i) {
        const int32_t page = oracle.pages[i % oracle.pages.size()];
        std::u16string text;
        const std::vector<int32_t> blockIds = BlocksOfPage(oracle, page, &text);
        if (blockIds.empty())
            continue;
        source += text;
        if (paragraphs)
            paragraphs->push_back(text);
        AddBlockPiece(*AddParagraph(*section, page).Fragment.front(), blockIds);
    }
    extra->Section.push_back(std::move(section));
    root->Story.push_back(std::move(extra));
    return root;
}

// The example's subset M books (1.1 and later), made once per suite, with the
// kernel initialised.
class ReflowBookTest : public ::testing::Test {
protected:
    // The kernel's font manager finds the faces the pieces name.
    static void SetUpTestSuite()
    {
        kernel = zem::KernelInitialize(nullptr, nullptr) == 0;
        books.clear();
        std::error_code error;
        folder = platform::CreateTempFolder("", "quirdraw", error);
        for (const SavedBook& book : MakeExampleBooks(folder))
            if (book.subset == 8 && book.version >= 0x101)
                books.push_back(book);
    }
    static void TearDownTestSuite()
    {
        std::filesystem::remove_all(folder);
        if (kernel)
            zem::KernelDestroy();
    }

    // The book's own story, loaded.
    std::unique_ptr<CQuirReflowStory> Open(const SavedBook& book)
    {
        if (!(document = OpenSavedDocument(file, book)))
            return nullptr;
        auto story = std::make_unique<CQuirReflowStory>(document);
        if (story->Load() != 0)
            return nullptr;
        return story;
    }

    // The book's story over many pages, paginated at 600 x 800; the oracle,
    // the text and the paragraphs' texts in `oracle`, `source` and
    // `paragraphs`.
    std::unique_ptr<CQuirReflowStory> OpenPaginated(const SavedBook& book)
    {
        if (!(document = OpenSavedDocument(file, book)))
            return nullptr;
        oracle = ReadOracle(book.path);
        auto root = ManyPageStructure(*document, oracle, source, &paragraphs);
        if (!root)
            return nullptr;
        auto story = std::make_unique<CQuirReflowStory>(document);
        if (story->LoadStructure(std::move(root), std::make_unique<CQuirStyleTable>(), false) != 0)
            return nullptr;
        CZemPaginator* paginator = story->GetPaginator();
        paginator->SetPageSize(kWidth, kHeight);
        paginator->Start();
        if (!paginator->Wait())
            return nullptr;
        return story;
    }

    static std::vector<ZemPageRange> Pages(CZemPaginator& paginator)
    {
        std::vector<ZemPageRange> pages;
        for (int32_t n = 1; n <= paginator.TotalPageCount(); ++n) {
            int32_t section = -1, page = -1;
            ZemPageRange range;
            if (paginator.FindPage(n, &section, &page) == 0 &&
                paginator.GetPageRange(section, page, &range.start, &range.end) == 0)
                pages.push_back(range);
        }
        return pages;
    }

    static inline bool kernel = false;
    static inline std::string folder;
    static inline std::vector<SavedBook> books;
    std::unique_ptr<CQuirFile> file;
    CQuirDocument* document = nullptr;
    OracleView oracle;
    std::u16string source;
    std::vector<std::u16string> paragraphs;
};


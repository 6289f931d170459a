// Pages of one conversion-core text book inserted into another: the copied
// resource parts (text units, fonts and their embedded font clusters) are
// written again with moved IDs and relative item names, the saved book is
// sound for the independent package reader, every object ID is used once, and
// each inserted page draws as its source page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "CoreTextBooks.h"
#include "package/XdaPackage.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/FileObject.h"
#include "zem/QuirDocument.h"
#include "zem/QuirFile.h"

namespace {

std::string Lines(const char* word, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string(word) + " " + std::to_string(i) + " \xE6\x98\x8E\xE6\x9C\x88 the quick brown fox.\n";
    return text;
}

class InsertTextPagesTest : public CoreTextBookTest {
protected:
    // A page drawn by `zemtool render` at 50 dpi: the PNG's bytes (one
    // encoder, so equal pixels give equal files); empty when it fails.
    std::string Drawn(const std::string& book, int32_t page)
    {
        const std::string png = folder + "/drawn.png";
        std::filesystem::remove(png);
        const std::string command = std::string("'") + ZEMTOOL + "' render '" + book + "' --page " +
                                    std::to_string(page) + " --dpi 50 --out '" + png + "' > /dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return std::string();
        std::ifstream in(png, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Object ID -> the items whose elements carry it, over every XML item of
    // the document's folder.
    static std::map<std::string, std::vector<std::string>> ObjectIds(const std::string& book)
    {
        std::map<std::string, std::vector<std::string>> ids;
        CQuirFile file(u"/nonexistent", nullptr);
        const std::u16string path = platform::Utf8ToUtf16(book).value();
        if (file.Open(path.c_str(), 0) != 0)
            return ids;
        std::vector<CWideString> items;
        file.GetContext()->GetPackage()->ListItems(u"/", items);
        const std::regex id(R"(<\w+ ID="(\d+)\")");
        for (const CWideString& item : items) {
            const std::string name = platform::Utf16ToUtf8(item.GetText()).value_or("");
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".xml") != 0)
                continue;
            uint8_t* bytes = nullptr;
            int64_t length = 0;
            if (file.GetContext()->ReadItem(QuirKeyInfo(), item.GetText(), &bytes, &length) != 0)
                continue;
            const std::string text(reinterpret_cast<char*>(bytes), size_t(length));
            delete[] bytes;
            for (auto it = std::sregex_iterator(text.begin(), text.end(), id); it != std::sregex_iterator(); ++it)
                ids[(*it)[1].str()].push_back(name);
        }
        return ids;
    }
};

TEST_F(InsertTextPagesTest, InsertedTextPagesDrawAsTheirSourcePages)
{
    const std::string target = MakeCoreTextBook(s_core, folder, "target", Lines("Target", 60), 2);
    const std::string source = MakeCoreTextBook(s_core, folder, "source", Lines("Source", 60), 2);
    ASSERT_FALSE(target.empty());
    ASSERT_FALSE(source.empty());
    int32_t targetPages = 0, sourcePages = 0;
    for (auto [book, pages] : {std::pair{&target, &targetPages}, std::pair{&source, &sourcePages}}) {
        CQuirFile file(u"/nonexistent", nullptr);
        IQuirDocument* document = nullptr;
        const std::u16string path = platform::Utf8ToUtf16(*book).value();
        ASSERT_EQ(file.Open(path.c_str(), 0), 0);
        ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
        *pages = document->PageCount();
        file.ReleaseDocument(document);
    }
    ASSERT_GE(sourcePages, 2);
    {
        CQuirFile file(u"/nonexistent", nullptr);
        IQuirDocument* document = nullptr;
        const std::u16string path = platform::Utf8ToUtf16(target).value();
        const std::u16string from = platform::Utf8ToUtf16(source).value();
        ASSERT_EQ(file.Open(path.c_str(), 0), 0);
        ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
        auto* edit = static_cast<IQuirDocumentEdit*>(document->CastTo(108));
        ASSERT_NE(edit, nullptr);
        // Source page 2 appended, then source page 1 before the target's page 2.
        QuirInsertPagesRequest request{targetPages + 1, from.c_str(), 2, 1};
        EXPECT_EQ(edit->InsertPagesFromFile(&request), 0);
        request = {2, from.c_str(), 1, 1};
        EXPECT_EQ(edit->InsertPagesFromFile(&request), 0);
        EXPECT_EQ(document->PageCount(), targetPages + 2);
        EXPECT_EQ(edit->Save(0), 0);
        file.ReleaseDocument(document);
    }
    const std::string reader = std::string(DRAVO_SOURCE_DIR) + "/builder-kernel/package/tests/xda_reader.py";
    EXPECT_EQ(std::system(("python3 '" + reader + "' '" + target + "' > /dev/null").c_str()), 0);

    const auto ids = ObjectIds(target);
    EXPECT_GT(ids.size(), 20u);
    for (const auto& [id, items] : ids)
        EXPECT_EQ(items.size(), 1u) << "ID " << id << " in " << items.front() << " and " << items.back();

    const std::string first = Drawn(source, 1), second = Drawn(source, 2);
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second) << "the pages' texts differ";
    EXPECT_TRUE(Drawn(target, 2) == first) << "inserted source page 1";
    EXPECT_TRUE(Drawn(target, targetPages + 2) == second) << "appended source page 2";
    EXPECT_FALSE(Drawn(target, 1) == first) << "the target's own first page";
}

}  // namespace

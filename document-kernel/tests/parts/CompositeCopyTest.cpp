// Pages placing a composite unit with a resource part of its own, copied into
// another book by page insertion and by a single-page copy: the unit's own
// part is written again with the moved IDs, so the copy draws as its source
// page, and every object ID of the saved book is used once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "BookItemXPath.h"
#include "EditSession.h"
#include "parts/DocumentEdit.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "zem/QuirDocument.h"
#include "zem/QuirPage.h"

#if defined(ZEM_LAYOUT_BOOK) && defined(ZEMTOOL) && defined(DRAVO_BIN_DIR)
namespace {

std::string Missing(IQuirDocumentEdit* edit)
{
    return platform::Utf16ToUtf8(static_cast<CQuirDocumentEdit*>(edit)->GetMissingWriter()).value_or("");
}

class CompositeCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::error_code error;
        folder = platform::CreateTempFolder("", "quircomposite", error);
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // A book of the layout tool; its page 2 places the composite unit twice.
    std::string Book(const char* name)
    {
        const std::string path = folder + "/" + name + ".quir";
        int status = 0;
        RunCommand(std::string(ZEM_LAYOUT_BOOK) + " '" + path + "' 258", &status);
        return status == 0 ? path : std::string();
    }

    // A page drawn by `zemtool render` at 50 dpi: the PNG's bytes.
    std::string Drawn(const std::string& book, int32_t page)
    {
        const std::string png = folder + "/drawn.png";
        std::filesystem::remove(png);
        const std::string command = "LSAN_OPTIONS=suppressions='" + std::string(DRAVO_SOURCE_DIR) +
                                    "/cmake/lsan.supp' '" + ZEMTOOL + "' render '" + book + "' --page " +
                                    std::to_string(page) + " --dpi 50 --out '" + png + "' > /dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return std::string();
        std::ifstream in(png, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Object ID -> the decoded parts whose elements carry it.
    std::map<std::string, std::vector<std::string>> ObjectIds(const std::string& book)
    {
        std::map<std::string, std::vector<std::string>> ids;
        const std::string out = folder + "/decoded";
        std::filesystem::remove_all(out);
        const std::string command = "/usr/bin/python3 '" + std::string(DRAVO_SOURCE_DIR) +
                                    "/document-kernel/tests/tools/book_part_xml.py' --reader '" + kPackageTools +
                                    "/xda_reader.py' --decoder '" + DRAVO_BIN_DIR + "/qob_sxc_decode' '" + book +
                                    "' '" + out + "' 2>&1";
        EXPECT_EQ(RunCommand(command), "");
        const std::regex id(R"(<\w+ ID="(\d+)\")");
        for (const auto& entry : std::filesystem::directory_iterator(out)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (auto it = std::sregex_iterator(text.begin(), text.end(), id); it != std::sregex_iterator(); ++it)
                ids[(*it)[1].str()].push_back(entry.path().filename().string());
        }
        return ids;
    }

    // The package reader's item module reads every item (builder books hold
    // binary XML, which xda_reader.py itself leaves to the decoder).
    void ExpectSoundWithIdsOnce(const std::string& book)
    {
        const auto ids = ObjectIds(book);
        EXPECT_GT(ids.size(), 40u);
        for (const auto& [id, parts] : ids)
            EXPECT_EQ(parts.size(), 1u) << "ID " << id << " in " << parts.front() << " and " << parts.back();
    }

    std::string folder;
};

TEST_F(CompositeCopyTest, InsertedPageDrawsTheUnitsOwnResources)
{
    const std::string source = Book("source"), target = Book("target");
    ASSERT_FALSE(source.empty());
    ASSERT_FALSE(target.empty());
    const std::string wanted = Drawn(source, 2);
    ASSERT_FALSE(wanted.empty());
    {
        EditSession session(platform::Utf8ToUtf16(target).value());
        ASSERT_TRUE(session.edit);
        const std::u16string from = platform::Utf8ToUtf16(source).value();
        QuirInsertPagesRequest request{3, from.c_str(), 2, 1};
        ASSERT_EQ(session.edit->InsertPagesFromFile(&request), 0)
            << Missing(session.edit);
        ASSERT_EQ(session.edit->Save(0), 0);
    }
    ExpectSoundWithIdsOnce(target);
    EXPECT_TRUE(Drawn(target, 3) == wanted);
    EXPECT_FALSE(Drawn(target, 1) == wanted);
}

TEST_F(CompositeCopyTest, CopiedSinglePageDrawsTheUnitsOwnResources)
{
    const std::string source = Book("source"), target = Book("target");
    ASSERT_FALSE(source.empty());
    ASSERT_FALSE(target.empty());
    const std::string wanted = Drawn(source, 2);
    ASSERT_FALSE(wanted.empty());
    {
        EditSession from(platform::Utf8ToUtf16(source).value());
        EditSession session(platform::Utf8ToUtf16(target).value());
        ASSERT_TRUE(session.edit && from.document);
        IQuirPage* page = from.document->GetPage(2);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(session.edit->InsertPage(1, page), 0) << Missing(session.edit);
        from.document->ReleasePageObject(page);
        ASSERT_EQ(session.edit->Save(0), 0);
    }
    ExpectSoundWithIdsOnce(target);
    EXPECT_TRUE(Drawn(target, 1) == wanted);
}

}  // namespace
#endif

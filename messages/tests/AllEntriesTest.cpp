// Rules that every entry of the two tables keeps.
#include <gtest/gtest.h>

#include <set>

#include "MeslocTestSupport.h"
#include "mesloc/Mesloc.h"

namespace mesloc::test {
namespace {

// The tests read these two copies and make no lookups of their own, so the language set by another
// test can't affect them.
class AllEntries : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        english_ = new std::vector<std::string>(TableOf(kEnglish));
        chinese_ = new std::vector<std::string>(TableOf(kChinese));
        // TableOf leaves its language selected, so at this point the process-wide switch stands at
        // Chinese. English is put back for the tests that run later in the same process.
        SetLanguage(kEnglish);
    }
    static void TearDownTestSuite()
    {
        delete english_;
        delete chinese_;
    }
    static std::vector<std::string>* english_;
    static std::vector<std::string>* chinese_;
};

std::vector<std::string>* AllEntries::english_ = nullptr;
std::vector<std::string>* AllEntries::chinese_ = nullptr;

TEST_F(AllEntries, EveryTextIsValidGbk)
{
    for (int index = 0; index < kEntries; ++index) {
        EXPECT_TRUE(GbkToUtf8((*english_)[index]).has_value()) << "English entry " << index;
        EXPECT_TRUE(GbkToUtf8((*chinese_)[index]).has_value()) << "Chinese entry " << index;
    }
}

TEST_F(AllEntries, PrintfFieldsMatchBetweenLanguages)
{
    int withFields = 0;
    for (int index = 0; index < kEntries; ++index) {
        const auto fields = PrintfFields((*english_)[index]);
        // The caller fills a text without knowing its language, so type and order must both agree:
        // "%s ... %d" against "%d ... %s" would make printf read the wrong arguments.
        EXPECT_EQ(fields, PrintfFields((*chinese_)[index])) << "entry " << index;
        for (const std::string& field : fields)
            EXPECT_NE("<bad %>", field) << "entry " << index;
        withFields += fields.empty() ? 0 : 1;
    }
    EXPECT_GT(withFields, 30);  // the tables were read, not two empty lists
}

TEST_F(AllEntries, LineBreaksAndTabsMatchBetweenLanguages)
{
    // Keeps just the bytes below 0x20, in order, so "a\r\nb\tc" gives "\r\n\t". The cast matters
    // where char is signed: GBK bytes from 0x80 up would be negative and pass for control
    // characters.
    auto controls = [](const std::string& text) {
        std::string out;
        for (char ch : text) {
            if (static_cast<unsigned char>(ch) < 0x20)
                out += ch;
        }
        return out;
    };
    for (int index = 0; index < kEntries; ++index)
        EXPECT_EQ(controls((*english_)[index]), controls((*chinese_)[index])) << "entry " << index;
}

TEST_F(AllEntries, OnlyTheUnusedEntriesAreEmpty)
{
    // The check works both ways: a listed entry must be empty in both tables, and an unlisted one
    // must have text in both. Giving entry 75 a text therefore means taking 75 out of this set.
    const std::set<int> unused = {0, 75, 82, 333, 524};
    for (int index = 0; index < kEntries; ++index) {
        const bool isUnused = unused.count(index) != 0;
        EXPECT_EQ(isUnused, (*english_)[index].empty()) << "English entry " << index;
        EXPECT_EQ(isUnused, (*chinese_)[index].empty()) << "Chinese entry " << index;
    }
}

}  // namespace
}  // namespace mesloc::test

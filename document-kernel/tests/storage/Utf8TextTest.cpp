#include <gtest/gtest.h>

#include <string>

#include "platform/CodePage.h"
#include "storage/Utf8Text.h"

namespace {

// The readers' converter against the platform's on ASCII runs of every
// length around the eight-byte path, with a non-ASCII character of each
// UTF-8 length at every position.
TEST(Utf8Text, MatchesThePlatformConverterAroundTheAsciiPath)
{
    const std::string others[] = {"\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", ""};
    zem::CUtf16Scratch scratch;
    for (const std::string& other : others) {
        for (size_t before = 0; before <= 17; ++before) {
            for (size_t after = 0; after <= 9; ++after) {
                std::string utf8 = std::string(before, 'a') + other + std::string(after, 'z');
                std::u16string expected = platform::Utf8ToUtf16(utf8).value();
                std::u16string appended = u"x";
                zem::AppendUtf8AsUtf16(utf8, appended);
                EXPECT_EQ(appended, u"x" + expected) << utf8;
                EXPECT_EQ(std::u16string(scratch.Assign(utf8)), expected) << utf8;
            }
        }
    }
    // The scratch storage shrinks back to short texts.
    EXPECT_EQ(std::u16string(scratch.Assign("ab")), u"ab");
    EXPECT_EQ(std::u16string(scratch.Assign("")), u"");
}

}  // namespace

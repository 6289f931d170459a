/*
 * Checks conversions between UTF-16 and both the ANSI code page and UTF-8. Each successful call
 * allocates its result, which the tests hand to a unique_ptr.
 */
#include "base/TextFormat.h"

#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class TextConvertTest : public testing::Test
{
protected:
    // The expected ANSI bytes hold only under code page 936, so a failure here skips the test
    // body; TearDown restores the default.
    void SetUp() override { ASSERT_TRUE(platform::SetAnsiCodePage(936)); }
    void TearDown() override { platform::SetAnsiCodePage(platform::kDefaultAnsiCodePage); }
};

TEST_F(TextConvertTest, WideToAnsi)
{
    std::unique_ptr<char[]> ansi(WideToAnsiAlloc(u"中文abc"));
    ASSERT_TRUE(ansi);
    // The literal is split because the hex escape would otherwise take in the letters abc.
    EXPECT_STREQ(ansi.get(), "\xD6\xD0\xCE\xC4" "abc");
    std::unique_ptr<char[]> empty(WideToAnsiAlloc(u""));
    ASSERT_TRUE(empty);
    EXPECT_STREQ(empty.get(), "");
    EXPECT_EQ(WideToAnsiAlloc(nullptr), nullptr);
}

struct Utf8Case {
    const char16_t* text;
    int32_t count;
    int32_t result;
    const char* bytes;
};

TEST_F(TextConvertTest, WideToUtf8)
{
    // The count is in UTF-16 units, -1 meaning up to the terminator, and the result is in bytes. A
    // lone surrogate becomes the three bytes of U+FFFD.
    const Utf8Case cases[] = {
        {u"中文", -1, 6, "\xE4\xB8\xAD\xE6\x96\x87"},
        {u"中文", 1, 3, "\xE4\xB8\xAD"},
        {u"abc", 0, 0, ""},
        {u"a\U0001F600", -1, 5, "a\xF0\x9F\x98\x80"},
        {u"\xD800z", -1, 4, "\xEF\xBF\xBDz"},
        {u"abc", -2, -1, nullptr},
        {nullptr, -1, -1, nullptr},
    };
    for (const Utf8Case& c : cases) {
        // A non-null start value shows that a failing call sets the pointer to null itself.
        char* out = reinterpret_cast<char*>(1);
        EXPECT_EQ(WideToUtf8Alloc(c.text, c.count, &out), c.result);
        std::unique_ptr<char[]> owned(out);
        if (c.bytes)
            EXPECT_STREQ(out, c.bytes);
        else
            EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(WideToUtf8Alloc(u"a", -1, nullptr), -1);
}

TEST_F(TextConvertTest, Utf8ToWide)
{
    char16_t* out = nullptr;
    // The last character needs a surrogate pair, so three characters make four units.
    EXPECT_EQ(Utf8ToWideAlloc("\xE4\xB8\xAD" "x\xF0\x9F\x98\x80", &out), 4);
    std::unique_ptr<char16_t[]> owned(out);
    EXPECT_EQ(std::u16string(out), u"中x\U0001F600");

    EXPECT_EQ(Utf8ToWideAlloc("", &out), 0);
    // Frees the previous result and takes over the new one.
    owned.reset(out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(Utf8ToWideAlloc("a\xC0", &out), 2);
    owned.reset(out);
    EXPECT_EQ(std::u16string(out), u"a\uFFFD");
    EXPECT_EQ(Utf8ToWideAlloc(nullptr, &out), -1);
    EXPECT_EQ(out, nullptr);
}

}  // namespace

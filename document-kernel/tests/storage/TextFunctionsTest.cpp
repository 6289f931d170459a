/*
 * Checks the small helpers for path parts, string copies and copying a stream into memory. Output
 * strings start with a known value or keep the one from the previous call, which shows when a
 * helper leaves its output untouched.
 */
#include "storage/TextFunctions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/EosMemoryStream.h"

namespace {

TEST(TextFunctions, Paths)
{
    CWideString out(u"kept");
    GetParentPath(out, CWideString(u"Doc_0/Pages/Page_1/Content.xml"));
    EXPECT_TRUE(out == u"Doc_0/Pages/Page_1/");
    // Either slash counts as a separator and the last one stays in the result. A bare name gives
    // "/", while an empty path changes nothing.
    GetParentPath(out, CWideString(u"a\\b/c\\d"));
    EXPECT_TRUE(out == u"a\\b/c\\");
    GetParentPath(out, CWideString(u"name"));
    EXPECT_TRUE(out == u"/");
    out = u"kept";
    GetParentPath(out, CWideString());
    EXPECT_TRUE(out == u"kept");
    GetFileExtension(CWideString(u"Image_3.png"), out);
    EXPECT_TRUE(out == u"png");
    // Without a dot the output is not cleared, so "png" is still there from the call before.
    GetFileExtension(CWideString(u"README"), out);
    EXPECT_TRUE(out == u"png");
}

TEST(TextFunctions, Copies)
{
    std::unique_ptr<char16_t[]> wide(AnsiToWideAlloc("\xD6\xD0"));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(wide.get()), u"\u4E2D");
    EXPECT_EQ(AnsiToWideAlloc(nullptr), nullptr);
    std::unique_ptr<char16_t[]> copy(WideStrDupAlloc(u"abc"));
    EXPECT_EQ(std::u16string(copy.get()), u"abc");
    char16_t buffer[4];
    // Both limits apply: the four-character buffer leaves room for three and a terminator, so a
    // count of 10 gives "abc" and a count of 2 gives "ab".
    EXPECT_EQ(CopyWidePrefix(u"abcdef", buffer, 4, 10), 0);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    EXPECT_EQ(CopyWidePrefix(u"abcdef", buffer, 4, 2), 0);
    EXPECT_EQ(std::u16string(buffer), u"ab");
    EXPECT_EQ(CopyWidePrefix(u"a", nullptr, 4, 2), -1);
    // Four characters plus the terminator; the fifth character of the source is dropped.
    char tag[5];
    EXPECT_EQ(CopyTag4("!EFCX", tag), 0);
    EXPECT_STREQ(tag, "!EFC");
}

TEST(TextFunctions, StreamIntoMemory)
{
    char data[] = "some bytes";
    CEosMemoryStream source(data, 10, 10);
    ASSERT_EQ(source.Open(EOS_MODE_READ), 0);
    std::unique_ptr<IEosStream> copy(CopyStreamToMemory(&source));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetSize(), 10);
    // The copy comes back rewound and ready to read, so the read below needs neither Open nor
    // Seek.
    EXPECT_EQ(copy->Tell(), 0);
    char back[11] = {};
    int64_t got = 0;
    EXPECT_EQ(copy->Read(back, 10, got), 0);
    EXPECT_STREQ(back, "some bytes");
    EXPECT_EQ(CopyStreamToMemory(nullptr), nullptr);
}

}  // namespace

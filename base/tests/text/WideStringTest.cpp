#include "base/WideString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string Text(const CWideString& s)
{
    return std::u16string(s.GetText(), static_cast<std::size_t>(s.GetLength()));
}

TEST(WideStringTest, BuildsAndFormats)
{
    CWideString s(u"abc");
    s += u"def";
    s += u'g';
    EXPECT_EQ(Text(s), u"abcdefg");
    s.Format(u"%d-%ls-%.2f", 42, u"x", 1.5);
    EXPECT_EQ(Text(s), u"42-x-1.50");
    EXPECT_EQ(Text(s.Mid(3, 100)), u"x-1.50");
}

}  // namespace

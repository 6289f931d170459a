/*
 * Checks the text form of GUIDs against a fixed example, and that new ones carry the version and
 * variant bits and do not repeat.
 */
#include "platform/Guid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

// "{8-4-4-4-12}" upper-case hex digits, version 4, variant 8-B.
bool IsVersionFourText(const std::string& t) {
    // 32 digits, four dashes and two braces make 38 characters.
    if (t.size() != 38 || t.front() != '{' || t.back() != '}')
        return false;
    for (size_t i = 1; i < 37; ++i) {
        bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        bool hex = (t[i] >= '0' && t[i] <= '9') || (t[i] >= 'A' && t[i] <= 'F');
        if (dash ? t[i] != '-' : !hex)
            return false;
    }
    // strchr would also match a terminating zero, but the loop has already proved t[20] a hex
    // digit.
    return t[15] == '4' && std::strchr("89AB", t[20]) != nullptr;
}

TEST(Guid, TextShowsTheFieldsAsNumbers) {
    // The first three fields are stored low byte first, so 78 56 34 12 reads 12345678; the last
    // eight bytes keep their order.
    const uint8_t guid[16] = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE,
                              0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(platform::GuidToText(guid), "{12345678-9ABC-DEF0-0123-456789ABCDEF}");
}

TEST(Guid, NewGuidsAreRandomVersionFour) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        uint8_t guid[16];
        ASSERT_TRUE(platform::NewGuid(guid));
        EXPECT_EQ(guid[7] >> 4, 4);
        EXPECT_EQ(guid[8] & 0xC0, 0x80);
        std::string text = platform::GuidToText(guid);
        EXPECT_TRUE(IsVersionFourText(text)) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);
}

}  // namespace

/*
 * Checks the platform's font lookup against the fontconfig installation of the machine it runs on.
 * Expected paths are mostly not written down: the tests ask the fc-match tool at run time and
 * compare its answer with the one the library gives for the same request. A few checks do name
 * fonts, so Liberation, DejaVu, WenQuanYi Zen Hei and UMing faces must be installed for them to
 * pass. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/CodePage.h"
#include "platform/SystemFonts.h"

namespace {

// The file fc-match prints for a pattern.
std::string FcMatchFile(const std::string& pattern)
{
    // The format has no newline, so the output compares equal to a bare path. The single quotes
    // keep spaces in family names together, so a pattern must not contain a single quote itself.
    std::string command = "fc-match -f '%{file}' '" + pattern + "'";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

std::string U8(const std::u16string& text) { return platform::Utf16ToUtf8(text).value_or(""); }

TEST(SystemFonts, FacesResolveAsFcMatchDoes)
{
    // family, bold, italic, the fc-match pattern of the same request.
    const struct {
        const char* family;
        bool bold, italic;
        const char* pattern;
    } cases[] = {
        {"Arial", true, false, "Arial:bold"},
        {"TimesNewRoman", false, true, "TimesNewRoman:italic"},
        {"Liberation Mono", false, false, "Liberation Mono"},
        {"SimSun", false, false, "SimSun:lang=zh-cn"},
        {"宋体", false, false, "宋体:lang=zh-cn"},
        {"DejaVu Sans", false, false, "DejaVu Sans"},
        {"MingLiU", false, false, "MingLiU,AR PL UMing TW:lang=zh-tw"},
    };
    for (const auto& c : cases) {
        // The last argument asks for an exact match: a family that would only get the general
        // fallback face yields nothing.
        const auto face = platform::MatchSystemFace(c.family, c.bold, c.italic, true);
        // ASSERT leaves the test here, before an empty result is dereferenced below.
        ASSERT_TRUE(face) << c.family;
        EXPECT_EQ(face->file, FcMatchFile(c.pattern)) << c.family;
        EXPECT_EQ(face->bold, c.bold) << c.family;
        EXPECT_EQ(face->italic, c.italic) << c.family;
    }
    EXPECT_NE(platform::MatchSystemFace("SimSun", false, false, true)->file.find("wqy-zenhei"), std::string::npos);
    EXPECT_EQ(platform::MatchSystemFace("Arial", true, false, true)->family, "Liberation Sans");
    EXPECT_NE(platform::MatchSystemFace("MingLiu", false, false, true)->file.find("uming"), std::string::npos);
}

TEST(SystemFonts, AnExactMatchRefusesTheFallbackFace)
{
    EXPECT_FALSE(platform::MatchSystemFace("No Such Face Anywhere", false, false, true));
    const auto fallback = platform::MatchSystemFace("No Such Face Anywhere", false, false, false);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->file, FcMatchFile("No Such Face Anywhere"));
    EXPECT_FALSE(platform::MatchSystemFace("", false, false, false));
    // The explicit length keeps the bytes after the NUL: the view holds 7 characters, where a
    // plain literal would end at "Arial" and match.
    EXPECT_FALSE(platform::MatchSystemFace(std::string_view("Arial\0x", 7), false, false, false));
}

TEST(SystemFonts, EastAsianFaceNamesCarryTheirLanguage)
{
    const struct {
        const char* family;
        const char* language;
    } cases[] = {
        {"SimSun", "zh-cn"}, {"SIMHEI", "zh-cn"},   {"MingLiU", "zh-tw"}, {"MS Mincho", "ja"},
        {"Batang", "ko"},    {"宋体", "zh-cn"},     {"Arial", nullptr},   {"SimSunX", nullptr},
    };
    for (const auto& c : cases) {
        const char* language = platform::EastAsianFaceLanguage(c.family);
        // STREQ takes two null pointers as equal, which the rows without a language rely on.
        EXPECT_STREQ(language, c.language) << c.family;
    }
}

TEST(SystemFonts, FontFilesAreFoundByNameWithoutRegardToCase)
{
    const std::u16string found = platform::FindSystemFontFile(u"liberationsans-regular.TTF");
    EXPECT_EQ(U8(found), FcMatchFile("Liberation Sans:regular"));
    // A full path that exists comes back unchanged.
    EXPECT_EQ(platform::FindSystemFontFile(found), found);
    EXPECT_EQ(platform::FindSystemFontFile(u"/nonexistent/font.ttf"), u"");
    EXPECT_EQ(platform::FindSystemFontFile(u"liberation2/LiberationSans-Regular.ttf"), u"");
    EXPECT_EQ(platform::FindSystemFontFile(u"no-such-font.ttf"), u"");
    EXPECT_EQ(platform::FindSystemFontFile(u""), u"");
    // A high surrogate without its partner has no valid UTF-8 form.
    const char16_t lone[] = {0xD800, 0};
    EXPECT_EQ(platform::FindSystemFontFile(lone), u"");

    EXPECT_EQ(platform::SystemFontFile(u"no-such-font.ttf", u"DejaVu Sans"), platform::MatchSystemFont(u"DejaVu Sans"));
    EXPECT_EQ(U8(platform::MatchSystemFont(u"DejaVu Sans")), FcMatchFile("DejaVu Sans"));
    EXPECT_EQ(platform::MatchSystemFont(u""), u"");
}

}  // namespace

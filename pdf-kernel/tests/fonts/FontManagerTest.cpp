#include <gtest/gtest.h>

#include <string>

#include "PdfTestSupport.h"
#include "hul/PdfFontManager.h"

namespace {

// The file fc-match prints for a pattern.
std::string FcMatchFile(const std::string& pattern) { return RunCommand("fc-match -f '%{file}' '" + pattern + "'"); }

TEST(FontManager, NamesResolveToInstalledFacesAsFcMatchDoes)
{
    // The font name, the fc-match pattern of the same family, style and
    // language, and a part of the file's name (fonts-liberation2, fonts-wqy-zenhei).
    const struct {
        const char* name;
        const char* pattern;
        const char* file;
    } cases[] = {
        {"Arial,Bold", "Arial:bold", "LiberationSans-Bold"},
        {"TimesNewRoman,Italic", "TimesNewRoman:italic", "LiberationSerif-Italic"},
        {"TimesNewRomanPS-BoldMT", "TimesNewRoman:bold", "LiberationSerif-Bold"},
        {"ABCDEF+Arial-BoldItalicMT", "Arial:bold:italic", "LiberationSans-BoldItalic"},
        {"CourierNew", "CourierNew", "LiberationMono-Regular"},
        {"SimSun", "SimSun:lang=zh-cn", "wqy-zenhei"},
        {"宋体", "宋体:lang=zh-cn", "wqy-zenhei"},
    };
    CPdfFontManager manager;
    for (const auto& c : cases) {
        bool substituted = true;
        const auto face = manager.Substitute(c.name, PDFCHARSET_ANSI, false, false, &substituted);
        ASSERT_TRUE(face) << c.name;
        EXPECT_FALSE(substituted) << c.name;
        EXPECT_EQ(face->file, FcMatchFile(c.pattern)) << c.name;
        EXPECT_NE(face->file.find(c.file), std::string::npos) << c.name << ": " << face->file;
    }
    // A styled name is no family of its own; its stripped family is.
    EXPECT_FALSE(manager.FindFace("Arial,Bold"));
    ASSERT_TRUE(manager.FindFace("Arial", true));
    EXPECT_TRUE(manager.FindFace("Arial", true)->bold);
    EXPECT_EQ(manager.FindFace("Arial")->family, "Liberation Sans");
}

TEST(FontManager, UnknownNamesTakeTheDefaultFaceOfTheirCharacterSet)
{
    const struct {
        int32_t charset;
        const char* pattern;
    } cases[] = {
        {PDFCHARSET_GB2312, "SimSun:lang=zh-cn"},
        {PDFCHARSET_CHINESEBIG5, "MingLiU,AR PL UMing TW:lang=zh-tw"},
        {PDFCHARSET_ANSI, "Arial"},
        {77, "Arial"},
    };
    CPdfFontManager manager;
    for (const auto& c : cases) {
        bool substituted = false;
        const auto face = manager.Substitute("NoSuchFace-Bold", c.charset, false, false, &substituted);
        ASSERT_TRUE(face) << c.charset;
        EXPECT_TRUE(substituted) << c.charset;
        EXPECT_EQ(face->file, FcMatchFile(c.pattern)) << c.charset;
        EXPECT_EQ(face->file, manager.DefaultFace(c.charset)->file);
    }
    bool substituted = false;
    EXPECT_TRUE(manager.Substitute("", PDFCHARSET_ANSI, false, false, &substituted));
    EXPECT_TRUE(substituted);
    EXPECT_FALSE(manager.FindFace("NoSuchFace"));
    EXPECT_FALSE(manager.FindFace(""));
}

TEST(FontManager, StyleSuffixesAreStripped)
{
    const struct {
        const char* name;
        const char* family;
        bool bold, italic;
    } cases[] = {
        {"Arial,Bold", "Arial", true, false},
        {"Arial,BoldItalic", "Arial", true, true},
        {"TimesNewRoman,Italic", "TimesNewRoman", false, true},
        {"Times-BoldItalic", "Times", true, true},
        {"Helvetica-Oblique", "Helvetica", false, true},
        {"TimesNewRomanPS-BoldMT", "TimesNewRoman", true, false},
        {"TimesNewRomanPSMT", "TimesNewRoman", false, false},
        {"Arial-ItalicMT", "Arial", false, true},
        {"Arial-Black", "Arial", true, false},
        {"ABCDEF+ArialMT", "Arial", false, false},
        {"宋体,Bold", "宋体", true, false},
        {"SimSun", "SimSun", false, false},
        {"MT", "MT", false, false},
        {"-Bold", "", true, false},
        {"", "", false, false},
    };
    for (const auto& c : cases) {
        const PdfFontStyle style = CPdfFontManager::StripStyle(c.name);
        EXPECT_EQ(style.family, c.family) << c.name;
        EXPECT_EQ(style.bold, c.bold) << c.name;
        EXPECT_EQ(style.italic, c.italic) << c.name;
    }
}

TEST(FontManager, CollectionsChooseTheirCharacterSet)
{
    EXPECT_EQ(CPdfFontManager::CharsetOfCollection("Adobe-GB1"), PDFCHARSET_GB2312);
    EXPECT_EQ(CPdfFontManager::CharsetOfCollection("Adobe-CNS1"), PDFCHARSET_CHINESEBIG5);
    EXPECT_EQ(CPdfFontManager::CharsetOfCollection("Adobe-Japan1"), PDFCHARSET_SHIFTJIS);
    EXPECT_EQ(CPdfFontManager::CharsetOfCollection("Adobe-Korea1"), PDFCHARSET_HANGEUL);
    EXPECT_EQ(CPdfFontManager::CharsetOfCollection("Adobe-Identity"), PDFCHARSET_ANSI);
}

}  // namespace

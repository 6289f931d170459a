// CZemFontManager over the installed fonts: its lookups agree with fc-match.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "fonts/FontManager.h"
#include "platform/CodePage.h"
#include "zem/ZEMKernel.h"

namespace {

// The format prints the bare path without a newline, so the output compares as it is. The pattern
// stands in single quotes and must hold none itself. If the command cannot be started, the result
// is empty.
std::string FcMatchFile(const std::string& pattern)
{
    std::string out;
    FILE* pipe = popen(("fc-match -f '%{file}' '" + pattern + "'").c_str(), "r");
    if (!pipe)
        return out;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// Null becomes "(null)" and text that does not convert becomes empty, so the two look different in
// a failure message.
std::string U8(const char16_t* text)
{
    return text ? platform::Utf16ToUtf8(text).value_or("") : "(null)";
}

std::string U8(const CWideString& text)
{
    return U8(text.GetText());
}

// One manager, loaded once, serves every test of this fixture. Tests that register faces or
// substitutes build their own manager instead, so they cannot change the answers here.
class FontManagerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_manager = new CZemFontManager();
        s_manager->LoadFonts(u"/nonexistent/kernel/", true);
    }
    static void TearDownTestSuite()
    {
        delete s_manager;
        s_manager = nullptr;
    }
    static CZemFontManager* s_manager;
};
CZemFontManager* FontManagerTest::s_manager = nullptr;

TEST_F(FontManagerTest, FaceFilesAgreeWithFcMatch)
{
    // The manager gets the face name and fc-match the pattern that should lead to the same file. A
    // style suffix in the name, as in "Helvetica-Bold", corresponds to a style property in the
    // pattern, and the two Chinese names need a language to reach the same choice.
    const struct {
        const char16_t* face;
        const char* pattern;
    } cases[] = {
        {u"Arial", "Arial"},
        {u"DejaVu Sans", "DejaVu Sans"},
        {u"Liberation Serif", "Liberation Serif"},
        {u"SimSun", "SimSun:lang=zh-cn"},
        {u"MingLiu", "MingLiU,AR PL UMing TW:lang=zh-tw"},
        {u"Courier", "Courier"},
        {u"Helvetica-Bold", "Helvetica:bold"},
        {u"Times-Italic", "Times:italic"},
    };
    for (const auto& c : cases) {
        CWideString path;
        ASSERT_TRUE(s_manager->FindFaceFile(c.face, path)) << U8(c.face);
        EXPECT_EQ(U8(path), FcMatchFile(c.pattern)) << U8(c.face);
    }
    // These checks name the expected files outright, so they fail if both sides agree on an
    // unsuitable font. They depend on the fonts installed on the test machine.
    CWideString path;
    ASSERT_TRUE(s_manager->FindFaceFile(u"SimSun", path));
    EXPECT_NE(U8(path).find("wqy-zenhei"), std::string::npos);
    ASSERT_TRUE(s_manager->FindFaceFile(u"MingLiu", path));
    EXPECT_NE(U8(path).find("uming"), std::string::npos);
    ASSERT_TRUE(s_manager->FindFaceFile(u"Arial", path));
    EXPECT_NE(U8(path).find("LiberationSans-Regular"), std::string::npos);
    EXPECT_FALSE(s_manager->FindFaceFile(u"", path));
}

TEST_F(FontManagerTest, DefaultFacesOfTheCharacterSets)
{
    EXPECT_EQ(U8(s_manager->GetDefaultFaceFile(0)), FcMatchFile("Arial"));
    EXPECT_NE(U8(s_manager->GetDefaultFaceFile(134)).find("wqy-zenhei"), std::string::npos);
    EXPECT_NE(U8(s_manager->GetDefaultFaceFile(136)).find("uming"), std::string::npos);
    EXPECT_EQ(U8(s_manager->GetDefaultFaceName(134)), "SimSun");
    // A set without a default face answers null, for the name as well as for the file.
    EXPECT_EQ(s_manager->GetDefaultFaceName(1), nullptr);
    EXPECT_EQ(s_manager->GetDefaultFaceFile(77), nullptr);
}

TEST_F(FontManagerTest, NamesResolveIgnoringCaseAndInnerSpaces)
{
    const struct {
        const char16_t* name;
        bool found;
        const char* canonical;
    } cases[] = {
        {u"DejaVu Sans", true, "DejaVu Sans"},
        {u"dejavu sans", true, "DejaVu Sans"},
        {u"DejaVuSans", true, "DejaVu Sans"},
        {u"DejaVu Sans ", false, "DejaVu Sans "},  // a trailing space differs
        {u"Arial", true, "Liberation Sans"},
        {u"No Such Face", false, "No Such Face"},
        {u"", false, ""},
    };
    for (const auto& c : cases) {
        CWideString face;
        // The face is written in both outcomes: a found name gives the family's own spelling, or
        // its replacement as with Arial, and an unknown name comes back unchanged.
        EXPECT_EQ(s_manager->ResolveFaceName(c.name, face), c.found) << U8(c.name);
        EXPECT_EQ(U8(face), c.canonical) << U8(c.name);
    }
}

TEST_F(FontManagerTest, StyledFacesLeaveNothingToSimulate)
{
    // Style is a bit set, 1 for bold and 2 for italic, so 3 asks for both.
    const struct {
        int32_t style;
        const char* pattern;
    } cases[] = {{1, "Liberation Sans:bold"}, {2, "Liberation Sans:italic"}, {3, "Liberation Sans:bold:italic"}};
    for (const auto& c : cases) {
        // The style goes in as the wish and comes out as what is left to simulate, so it needs a
        // writable copy. Zero means that the file found has the whole style.
        int32_t style = c.style;
        CWideString path;
        ASSERT_TRUE(s_manager->FindStyledFaceFile(u"Liberation Sans", style, path)) << c.style;
        EXPECT_EQ(style, 0) << c.style;
        EXPECT_EQ(U8(path), FcMatchFile(c.pattern)) << c.style;
    }
    // No bold face: the caller simulates it.
    int32_t style = 1;
    CWideString face;
    ASSERT_TRUE(s_manager->ResolveStyledFaceName(u"WenQuanYi Zen Hei", style, face));
    EXPECT_EQ(style, 1);
}

TEST_F(FontManagerTest, CharsetsTextSearchAndFaceLists)
{
    EXPECT_EQ(s_manager->GetFaceCharset(u"WenQuanYi Zen Hei"), 134);
    EXPECT_EQ(s_manager->GetFaceCharset(u"DejaVu Sans"), 0);
    // For a name that is not installed the characters decide: Chinese ones give 134, Latin ones 0.
    EXPECT_EQ(s_manager->GetFaceCharset(u"未知字体"), 134);
    EXPECT_EQ(s_manager->GetFaceCharset(u"Unknown"), 0);

    CWideString face;
    EXPECT_TRUE(s_manager->FindFaceInText(u"set in DejaVu Sans Mono here", face));
    // A substring check, so both "DejaVu Sans" and "DejaVu Sans Mono" satisfy it.
    EXPECT_NE(U8(face).find("DejaVu Sans"), std::string::npos);
    EXPECT_FALSE(s_manager->FindFaceInText(u"plain words", face));

    void* records = nullptr;
    uint16_t count = 0;
    // The pointer goes in as null and comes back pointing to an array of records, which the test
    // does not free: the manager hands the same array out again below.
    s_manager->GetFaceFileList(records, count, 134, true);
    ASSERT_NE(records, nullptr);
    ASSERT_GT(count, 0);
    const auto* list = static_cast<const CZemFontManager::FaceFileRecord*>(records);
    for (uint16_t i = 0; i < count; ++i) {
        // A zero in the last unit of each field guarantees that reading it as a string ends inside
        // the field.
        EXPECT_EQ(list[i].faceName[CZemFontManager::kFaceNameUnits - 1], u'\0');
        EXPECT_EQ(list[i].filePath[CZemFontManager::kFacePathUnits - 1], u'\0');
        EXPECT_GT(std::u16string(list[i].filePath).size(), 0u);
    }
    void* again = nullptr;
    uint16_t againCount = 0;
    s_manager->GetFaceFileList(again, againCount, 134, false);  // the kept list
    EXPECT_EQ(again, records);
    EXPECT_EQ(againCount, count);
    // A pointer that is not null on entry gets no list. The count held the earlier length, so the
    // 0 shows that it was written.
    void* given = records;
    s_manager->GetFaceFileList(given, againCount, 134, true);
    EXPECT_EQ(againCount, 0);
    void* none = nullptr;
    // For set 0 no list is made, and the pointer stays null.
    s_manager->GetFaceFileList(none, againCount, 0, true);
    EXPECT_EQ(none, nullptr);
}

TEST(FontManager, RegisteredFacesSubstitutesAndDefaults)
{
    // No fonts are loaded into this manager, so its answers come only from the calls below and the
    // paths need not exist.
    CZemFontManager manager;
    const char16_t* others[] = {u"Other Name", u""};
    FontFaceRecord record{u"My Face", others, 2, u"/fonts/my.ttf", nullptr, 0};
    EXPECT_TRUE(manager.RegisterFace(&record));
    // Tied to "My Face" with style 1, so it can be found as that face's bold form.
    FontFaceRecord bold{u"My Face Bold", nullptr, 0, u"/fonts/myb.ttf", u"My Face", 1};
    EXPECT_TRUE(manager.RegisterFace(&bold));
    EXPECT_FALSE(manager.RegisterFaceFile(u"", u"/x.ttf"));
    EXPECT_FALSE(manager.RegisterFaceFile(u"X", nullptr));
    // A name longer than the record's field is cut to it.
    std::u16string longName(40, u'L');
    EXPECT_TRUE(manager.RegisterFaceFile(longName.c_str(), u"/fonts/long.ttc"));

    CWideString face, path;
    EXPECT_TRUE(manager.ResolveFaceName(u"other name", face));
    EXPECT_EQ(U8(face), "My Face");
    // The alias leads to "My Face", whose bold record supplies the file, so no style remains to
    // simulate.
    int32_t style = 1;
    ASSERT_TRUE(manager.FindStyledFaceFile(u"Other Name", style, path));
    EXPECT_EQ(U8(path), "/fonts/myb.ttf");
    EXPECT_EQ(style, 0);
    // A collection key containing the name.
    EXPECT_FALSE(manager.FindFaceFile(u"LLLL", path));

    // An alias is accepted, but the face's main name is what gets stored.
    EXPECT_TRUE(manager.SetDefaultFace(u"Other Name", 134));
    EXPECT_EQ(U8(manager.GetDefaultFaceName(134)), "My Face");
    EXPECT_EQ(U8(manager.GetDefaultFaceFile(134)), "/fonts/my.ttf");
    // Refused because of the set number: the face itself is registered. The next call is refused
    // because its face is not.
    EXPECT_FALSE(manager.SetDefaultFace(u"My Face", 3));
    EXPECT_FALSE(manager.SetDefaultFace(u"Missing", 0));

    manager.AddSubstitute(u"A", u"B");
    // A null name is filed under the empty name, which is how the lookup below finds "C".
    manager.AddSubstitute(nullptr, u"C");
    EXPECT_TRUE(manager.GetSubstitute(u"A", face));
    EXPECT_EQ(U8(face), "B");
    EXPECT_TRUE(manager.GetSubstitute(u"", face));
    EXPECT_EQ(U8(face), "C");
    EXPECT_FALSE(manager.GetSubstitute(u"Z", face));
    // A failed lookup clears the output, which still held "C".
    EXPECT_TRUE(face.IsEmpty());
    EXPECT_FALSE(manager.IsPreferredFace(u"My Face"));
}

TEST(FontManager, ReadersAndWritersShareTheManager)
{
    CZemFontManager manager;
    // Registered before any thread starts, so every reader must find it, whatever the writer is
    // doing.
    manager.RegisterFaceFile(u"Base", u"/fonts/base.ttf");
    std::vector<std::thread> threads;
    // Thread 0 writes and the other three read. The index t is captured by value because the loop
    // goes on changing it. With 200 registrations over 26 names, the writer both adds new names
    // and repeats old ones.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                CWideString path;
                if (t == 0) {
                    std::u16string name = u"Face" + std::u16string(1, char16_t(u'A' + i % 26));
                    manager.RegisterFaceFile(name.c_str(), u"/fonts/f.ttf");
                } else {
                    EXPECT_TRUE(manager.FindFaceFile(u"Base", path));
                }
            }
        });
    // All threads must end before the manager they refer to leaves scope.
    for (std::thread& thread : threads)
        thread.join();
}

}  // namespace

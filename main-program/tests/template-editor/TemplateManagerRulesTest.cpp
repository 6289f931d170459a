// The template manager's rules: names (forbidden, empty, taken without case,
// a file another template owns), default names, adding, deleting, Save As
// into the template folder or elsewhere, and a failed save kept modified.
#include "../rules/RulesTestSupport.h"

#include <sys/stat.h>

#include "MainFolders.h"
#include "TemplateManagerRules.h"
#include "platform/CodePage.h"

namespace {

std::u16string U16(const std::string& s) { return platform::Utf8ToUtf16(s).value_or(u""); }

class TemplateManagerRulesTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        WriteFile(Data() + "Sysdata/SysParam.ini", "[LanguageVersion]\r\nLanguage=ENU\r\n");
        user = U16(Data() + "ParamTPL/");
        list = {{u"QUIR", u"/install/ParamTPL/QUIR.tpdx", 1},
                {u"QUIR/A", u"/install/ParamTPL/QUIRA.tpdx", 2},
                {u"A/B", user + u"AB.tplx", 1},
                {u"Best", user + u"Best.tplx", 1},
                {u"Best(1)", user + u"Best(1).tplx", 1}};
        WriteFile(Data() + "ParamTPL/AB.tplx", "[GeneralInformation]\r\nParameterTemplateName=A/B\r\nQUIRFileType=3\r\n");
    }
    std::u16string user;
    std::vector<TemplateListEntry> list;
};

TEST_F(TemplateManagerRulesTest, NewNames)
{
    CTemplateManagerRules rules(list, u"QUIR", 0);
    struct Case {
        const char16_t* name;
        int message;
    } cases[] = {{u"Good", 0},     {u"a*b", 177},  {u"a|b", 177},   {u"a:b", 177},  {u"a\"b", 177},
                 {u"a<b", 177},    {u"a?b", 177},  {u"a\\b", 177},  {u"", 182},     {u"best", 161},
                 {u"QUIR/a", 161}, {u"AB", 161},   {u"../y", 177},  {u".z", 177},   {u"a/../../x", 0},
                 {u"a\nb", 177},   {u"QUIRA", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(rules.CheckNewName(c.name), c.message) << platform::Utf16ToUtf8(c.name).value_or("");
    // A rename may keep its own name's file, in another case too.
    EXPECT_EQ(rules.CheckNewName(u"a/b", u"A/B"), 0);
    EXPECT_EQ(rules.CheckNewName(u"Best", u"A/B"), 161);

    EXPECT_TRUE(CTemplateManagerRules::IsSystemTemplate(u"QUIR/A"));
    EXPECT_TRUE(CTemplateManagerRules::IsSystemTemplate(u"QUIR(OCR)"));
    EXPECT_FALSE(CTemplateManagerRules::IsSystemTemplate(u"quir"));

    const std::pair<const char16_t*, const char16_t*> unique[] = {
        {u"Best", u"Best(2)"}, {u"Best(12)", u"Best(2)"}, {u"Best(x)", u"Best(x)(1)"}, {u"(3)", u"(1)"},
        {u"QUIR/A", u"QUIR/A(1)"}, {u"0123456789012345678901234567890123456789", u"01234567890123456789012345678(1)"}};
    for (auto [name, expected] : unique)
        EXPECT_EQ(rules.MakeUniqueName(name), expected);

    CTemplateManagerRules quirA(list, u"QUIR", 2);
    EXPECT_FALSE(quirA.Shows(list[0]));
    EXPECT_TRUE(quirA.Shows(list[1]));
    EXPECT_TRUE(rules.Shows(list[0]));
    EXPECT_EQ(rules.FindTemplatePath(u"A/B"), user + u"AB.tplx");
    EXPECT_EQ(rules.FindTemplatePath(u"a/b"), u"");
}

TEST_F(TemplateManagerRulesTest, AddDeleteSaveAsAndFailedSaves)
{
    CTemplateManagerRules rules(list, u"A/B", 0);
    rules.Select(u"A/B", user + u"AB.tplx");
    EXPECT_EQ(rules.Record().GetFileType(), 3);

    // A new template takes the record's values and the reference's kind.
    rules.Record().GetPageSettings().PageSizeWidth = 148.0f;
    ASSERT_TRUE(rules.AddTemplate(u"New One", u""));
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list.back().name, u"New One");
    EXPECT_EQ(list.back().path, user + u"New One.tplx");
    EXPECT_EQ(list.back().kind, 3);
    EXPECT_EQ(rules.Name(), u"New One");
    tpleditor::CParaTPLX back;
    back.LoadFromFile(u"New One.tplx");
    EXPECT_FLOAT_EQ(back.GetPageSettings().PageSizeWidth, 148.0f);

    // Save As elsewhere exports and leaves the list alone; into ParamTPL it adds.
    std::u16string elsewhere = U16(Path("export/sub"));
    EXPECT_EQ(rules.SaveAs(u"Copy", elsewhere), CTemplateManagerRules::SaveAsResult::Exported);
    EXPECT_TRUE(std::filesystem::exists(Path("export/sub/Copy.tplx")));
    EXPECT_EQ(list.size(), 6u);
    EXPECT_EQ(rules.SaveAs(u"Copy", user), CTemplateManagerRules::SaveAsResult::Added);
    EXPECT_EQ(list.size(), 7u);

    // A save that fails keeps the changes marked: the dialog stays open.
    rules.SetModified();
    ::chmod((Data() + "ParamTPL/Copy.tplx").c_str(), 0400);
    EXPECT_EQ(rules.SaveIfModified(), CTemplateManagerRules::SaveResult::Failed);
    EXPECT_TRUE(rules.Modified());
    ::chmod((Data() + "ParamTPL/Copy.tplx").c_str(), 0600);
    std::filesystem::rename(Data() + "ParamTPL", Data() + "ParamTPL.away");
    EXPECT_FALSE(rules.AddTemplate(u"Nowhere", u""));
    EXPECT_EQ(list.size(), 7u);
    EXPECT_EQ(rules.Name(), u"Copy");
    std::filesystem::rename(Data() + "ParamTPL.away", Data() + "ParamTPL");
    EXPECT_EQ(rules.SaveIfModified(), CTemplateManagerRules::SaveResult::Saved);
    EXPECT_FALSE(rules.Modified());

    // A system template is never saved in place or deleted.
    rules.Select(u"QUIR", u"/install/ParamTPL/QUIR.tpdx");
    rules.SetModified();
    EXPECT_EQ(rules.SaveIfModified(), CTemplateManagerRules::SaveResult::SystemTemplate);
    EXPECT_FALSE(rules.DeleteCurrent());

    // Delete removes the entry and the file; a file already gone still removes the entry.
    rules.Select(u"Copy", user + u"Copy.tplx");
    EXPECT_TRUE(rules.DeleteCurrent());
    EXPECT_FALSE(std::filesystem::exists(Data() + "ParamTPL/Copy.tplx"));
    EXPECT_EQ(rules.FindTemplatePath(u"Copy"), u"");
    rules.Select(u"Best", user + u"Best.tplx");
    EXPECT_TRUE(rules.DeleteCurrent());
    EXPECT_EQ(rules.FindTemplatePath(u"Best"), u"");
    // An entry whose path lies outside the user folder never deletes that file.
    WriteFile(Path("outside.tplx"), "x");
    list.push_back({u"Odd", U16(Path("outside.tplx")), 4});
    rules.Select(u"Odd", U16(Path("outside.tplx")));
    EXPECT_TRUE(rules.DeleteCurrent());
    EXPECT_TRUE(std::filesystem::exists(Path("outside.tplx")));
}

}  // namespace

namespace {

TEST(NewTemplateReferenceList, FilterAndSelection)
{
    std::vector<TemplateListEntry> list = {{u"QUIR", u"/q", 1}, {u"QUIR/A", u"/a", 2}, {u"Mine", u"/m1", 2},
                                           {u"Mine", u"/m2", 2}, {u"Other", u"/o", 4}};
    struct Case {
        int filter;
        const char16_t* reference;
        std::vector<std::u16string> names;
        int selection;
    } cases[] = {
        {0, u"Other", {u"QUIR", u"QUIR/A", u"Mine", u"Mine", u"Other"}, 4},
        {2, u"Mine", {u"QUIR/A", u"Mine", u"Mine"}, 2},  // the last equal name
        {2, u"QUIR", {u"QUIR/A", u"Mine", u"Mine"}, 0},  // another kind: not offered
        {3, u"QUIR", {}, 0},
    };
    for (const Case& c : cases) {
        ReferenceList r = MakeReferenceList(list, c.filter, c.reference);
        EXPECT_EQ(r.names, c.names) << c.filter;
        EXPECT_EQ(r.selection, c.selection) << c.filter;
    }
}

}  // namespace

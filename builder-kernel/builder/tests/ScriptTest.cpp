// Scripts: the element, the checks of language and includes, the subsets
// and versions that take scripts, and scripts in a saved book.
#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"
#include "FamilyTestSupport.h"
#include "base/XmlWriter.h"
#include "objects/ScriptObject.h"

namespace {

// WriteInElement supplies the surrounding "Script" tags, so WriteScriptElement adds just the
// attributes and children. The writer's return code comes back through `code`.
std::string WriteScript(CQOBScript& script, int32_t subset, int32_t version, int32_t* code)
{
    return WriteInElement(u"Script", [&](IXmlWriter* w) { return WriteScriptElement(w, &script, subset, version); },
                          code);
}

TEST(Script, IncludesComeBeforeTheCode)
{
    CQOBScript script;
    script.SetID(4);
    script.AddInclude(5);
    script.AddInclude(9);
    // The code contains characters that XML reserves, so the expected text shows `<` and `&`
    // escaped. No language is set, and the default appears as JavaScript.
    script.SetCode(u"if (a < b && c) { go(); }");
    int32_t code = -1;
    EXPECT_EQ(WriteScript(script, QOB_SUBSET_FULL, QOB_VERSION_12, &code),
              "<Script ID=\"4\" LanguageType=\"JavaScript\"><Include RefID=\"5\"/><Include RefID=\"9\"/>"
              "<Code>if (a &lt; b &amp;&amp; c) { go(); }</Code></Script>");
    EXPECT_EQ(code, 0);
}

TEST(Script, EmptyCodeStillWritesCode)
{
    CQOBScript script;
    script.SetID(4);
    script.SetCode(u"x");
    // Passing null takes the earlier "x" away again. The Code element is still written, only
    // empty.
    script.SetCode(nullptr);
    int32_t code = -1;
    std::string xml = WriteScript(script, QOB_SUBSET_FULL, QOB_VERSION_12, &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(Collapsed(xml).find("<Code/>"), std::string::npos) << xml;
}

TEST(Script, Checks)
{
    struct Case {
        const char* what;
        int32_t language;
        int32_t include;
        int32_t id;
        int32_t subset;
        int32_t version;
        int32_t code;
    };
    // The first row is accepted. Each later row changes one value of it, so the code returned can
    // be put down to that value alone.
    const Case cases[] = {
        {"JavaScript", 0, 3, 4, QOB_SUBSET_FULL, QOB_VERSION_12, 0},
        {"language type 1", 1, 3, 4, QOB_SUBSET_FULL, QOB_VERSION_12, 4421},
        {"include 0", 0, 0, 4, QOB_SUBSET_FULL, QOB_VERSION_12, 4422},
        {"no ID", 0, 3, 0, QOB_SUBSET_FULL, QOB_VERSION_12, 1},
        {"version 1.1", 0, 3, 4, QOB_SUBSET_FULL, QOB_VERSION_11, 1},
        {"subset M", 0, 3, 4, QOB_SUBSET_M, QOB_VERSION_12, 1},
        {"subset A", 0, 3, 4, QOB_SUBSET_A, QOB_VERSION_12, 1},
    };
    for (const Case& c : cases) {
        CQOBScript script;
        script.SetID(c.id);
        script.SetLanguageType(c.language);
        script.AddInclude(c.include);
        int32_t code = -1;
        WriteScript(script, c.subset, c.version, &code);
        EXPECT_EQ(code, c.code) << c.what;
    }
    CQOBScript script;
    // A null writer gives 5, as it does for the container's Write.
    EXPECT_EQ(WriteScriptElement(nullptr, &script, QOB_SUBSET_FULL, QOB_VERSION_12), 5);
}

TEST(Script, IdentityAndNames)
{
    CQOBScript script;
    EXPECT_EQ(script.GetKind(), QOB_KIND_SCRIPT);
    CWideString group;
    CWideString element;
    script.GetElementNames(group, element);
    EXPECT_EQ(U8(group.GetText()), "Scripts");
    EXPECT_EQ(U8(element.GetText()), "Script");
}

// Saves real books with two scripts in the public resources, the second of which includes the
// first.
class ScriptBook : public BookTest
{
protected:
    void AddScripts()
    {
        auto* library = Make<IQOBScript>(QOB_KIND_SCRIPT);
        ASSERT_NE(library, nullptr);
        library->SetCode(u"function hello() { return 1; }");
        auto* main = Make<IQOBScript>(QOB_KIND_SCRIPT);
        // An include is stored as an ID, not as a pointer. The library therefore has to exist,
        // with its ID, before the main script can name it.
        const int32_t libraryId = library->GetID();
        main->AddInclude(libraryId);
        main->SetCode(u"hello();");
        // Both scripts join the public resources in this order, library first, and the expected
        // XML lists them the same way.
        m_doc->GetPublicRes()->AddObject(library);
        m_doc->GetPublicRes()->AddObject(main);
        m_libraryId = libraryId;
        m_mainId = main->GetID();
    }

    int32_t m_libraryId = 0;
    int32_t m_mainId = 0;
};

TEST_F(ScriptBook, FullVersion12WritesTheScriptsGroupFirst)
{
    AddScripts();
    ASSERT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    std::string res = Collapsed(ReadBookItem(BookPath(), "/Doc_1/PublicRes.xml"));
    // Matching from the "Res" start tag onwards proves that nothing stands in front of the scripts
    // group. The IDs are inserted from the fixture because the factory hands them out.
    std::string expected = "<Res BaseLoc=\"Res\"><Scripts><Script ID=\"" + std::to_string(m_libraryId) +
                           "\" LanguageType=\"JavaScript\"><Code>function hello() { return 1; }</Code></Script>"
                           "<Script ID=\"" + std::to_string(m_mainId) +
                           "\" LanguageType=\"JavaScript\"><Include RefID=\"" + std::to_string(m_libraryId) +
                           "\"/><Code>hello();</Code></Script></Scripts>";
    EXPECT_NE(res.find(expected), std::string::npos) << res;
}

TEST_F(ScriptBook, OtherSubsetsLeaveScriptsOutEarlierVersionsRefuse)
{
    AddScripts();
    for (int32_t subset : {QOB_SUBSET_M, QOB_SUBSET_A}) {
        ASSERT_EQ(SaveBook(subset, QOB_VERSION_12), 0);
        std::string res = ReadBookItem(BookPath(), "/Doc_1/PublicRes.xml");
        // Searching for the bare word covers the group tag and the element tag at once.
        EXPECT_EQ(res.find("Script"), std::string::npos) << res;
    }
    // The whole save is refused with 4022, the container's version check. The element writer
    // called on its own answers 1 for version 1.1, so the container speaks first here.
    EXPECT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_11), 4022);
}

}  // namespace

// Queries that read scripts without building job records.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace jobdeck::test {
namespace {

// Google Test builds a new fixture for each TEST_F, so a test starts with a null list and an empty
// folder. The list belongs to the fixture: tests pass &list to the parser and may leave early
// through a failed ASSERT, because the destructor still runs and frees whatever the list holds.
class PsCtmList : public ::testing::Test
{
protected:
    TempFolder work;
    PSCTMNode* list = nullptr;

    ~PsCtmList() override { PARAMS_DeletePSCTMList(&list); }

    // The file name is fixed, so a second call in the same test overwrites the first document and
    // both returned paths name the same file.
    std::string Document(const std::string& body)
    {
        const std::string path = work.File("ctm.xml");
        WriteFile(path, body);
        return path;
    }
};

TEST_F(PsCtmList, OneEntryPerPsFileBelowAPsItemInDocumentOrder)
{
    // Of the four PSFile elements, a, b and d sit in a PSItem and c sits in Other. The list must
    // therefore hold three nodes, a, b, d; c would show up as an extra node with PageWidth 1.
    const std::string path = Document(
        "<Doc><PSItem><PSFile>a<Page PageWidth=\"595.5\" PageHeight=\"842\" CTM=\"1 0 0 1 10 20\"/></PSFile>"
        "<PSFile>b</PSFile></PSItem><Other><PSFile>c<Page PageWidth=\"1\"/></PSFile></Other>"
        "<Deep><PSItem><PSFile>d<Page CTM=\"2 0.5\"/></PSFile></PSItem></Deep></Doc>");
    EXPECT_EQ(0, PARAMS_ParsePSCTMList(path.c_str(), &list));
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(1, list->Valid);
    EXPECT_EQ(595.5, list->PageWidth);
    EXPECT_EQ(842.0, list->PageHeight);
    EXPECT_EQ((std::vector<double>{1, 0, 0, 1, 10, 20}), std::vector<double>(list->Ctm, list->Ctm + 6));

    const PSCTMNode* textOnly = list->Next;  // a PSFile whose only child is its text
    ASSERT_NE(nullptr, textOnly);
    EXPECT_EQ(0, textOnly->Valid);
    EXPECT_EQ(0.0, textOnly->PageWidth);

    const PSCTMNode* partial = textOnly->Next;  // missing attributes read as 0
    ASSERT_NE(nullptr, partial);
    EXPECT_EQ(1, partial->Valid);
    EXPECT_EQ(0.0, partial->PageWidth);
    // CTM="2 0.5" gives two of the six numbers, and the other four must read as 0 instead of
    // failing the entry.
    EXPECT_EQ((std::vector<double>{2, 0.5, 0, 0, 0, 0}), std::vector<double>(partial->Ctm, partial->Ctm + 6));
    EXPECT_EQ(nullptr, partial->Next);
}

TEST_F(PsCtmList, ParsingAgainReplacesTheList)
{
    // Even an empty PSFile makes a node, so this document gives 2. If the second parse appended to
    // the list, the count would be 4.
    const std::string two = Document("<Doc><PSItem><PSFile/><PSFile/></PSItem></Doc>");
    PARAMS_ParsePSCTMList(two.c_str(), &list);
    PARAMS_ParsePSCTMList(two.c_str(), &list);
    int count = 0;
    for (const PSCTMNode* node = list; node != nullptr; node = node->Next)
        ++count;
    EXPECT_EQ(2, count);
    // A file that can't be read must clear the earlier list, not leave the old nodes in place.
    PARAMS_ParsePSCTMList(work.File("missing.xml").c_str(), &list);
    EXPECT_EQ(nullptr, list);
    // Deleting a list that is already null is allowed, which the fixture's destructor relies on
    // after this test.
    EXPECT_EQ(nullptr, PARAMS_DeletePSCTMList(&list));
}

TEST(ScriptQueries, FirstTargetAndFirstTemplate)
{
    TempFolder work;
    const JobLists lists({{"/in/a.pdf", "QUIR/A"}, {"/in/b.pdf", "QUIRM"}}, {{"/out/first.quir"}, {"/out/2.quir"}});
    const std::string path = work.File("job.job");
    ASSERT_EQ(1, PARAMS_CreatJobDeck_Ex(U16(path).c_str(), lists.Sources(), lists.Targets(), 0, nullptr, 0, nullptr,
                                        nullptr, nullptr, nullptr, 1, nullptr, nullptr, nullptr, nullptr, 0));
    char16_t dest[kJobTextChars] = {};
    char16_t parameter[kJobTextChars] = {};
    // The two results come from different lists: dest is the path of the first target, parameter
    // the template name of the first source. Success is 0 here, while PARSER_GetParameterName
    // below returns 1 when it finds a name.
    EXPECT_EQ(0, PARSER_GetDestFileName(U16(path).c_str(), dest, parameter));
    EXPECT_EQ(u"/out/first.quir", std::u16string(dest));
    EXPECT_EQ(u"QUIR/A", std::u16string(parameter));

    char16_t only[kJobTextChars] = {};
    EXPECT_EQ(1, PARSER_GetParameterName(U16(path).c_str(), only));
    EXPECT_EQ(u"QUIR/A", std::u16string(only));
}

TEST(ScriptQueries, MissingElementsLeaveBuffersAndLongTextsAreCut)
{
    TempFolder work;
    const std::string path = work.File("job.job");
    // The script has one target and no source, so the same call has to cut one text and find no
    // value for the other.
    WriteFile(path, "<Convert><ZIDItem><ZIDFile>" + std::string(400, 'z') + "</ZIDFile></ZIDItem></Convert>");
    // One character more than the parser may use. The '#' fill makes a write past the end visible,
    // and also shows that the parser itself ends the cut text: 400 letters become 259 and a null.
    char16_t dest[kJobTextChars + 1];
    std::fill(std::begin(dest), std::end(dest), u'#');
    char16_t parameter[kJobTextChars] = u"kept";
    EXPECT_EQ(0, PARSER_GetDestFileName(U16(path).c_str(), dest, parameter));
    EXPECT_EQ(std::u16string(259, u'z'), std::u16string(dest));
    EXPECT_EQ(u'#', dest[kJobTextChars]);  // nothing written past the buffer
    EXPECT_EQ(u"kept", std::u16string(parameter));
    EXPECT_EQ(0, PARSER_GetParameterName(U16(path).c_str(), parameter));
}

}  // namespace
}  // namespace jobdeck::test

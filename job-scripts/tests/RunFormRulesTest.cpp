// How the run-form reader takes scripts apart: covers, parts, kinds, values.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace jobdeck::test {
namespace {

// A handwritten script body and the record it must give. The bodies include element orders and
// values that the writer does not produce in the round-trip cases.
struct ReadCase
{
    const char* name;
    std::string body;  // the document after the declaration
    int presetKind;    // the caller's Kind before reading
    // The expected return value: 1 in the cases with a ZIDItem, 0 in the one without.
    int result;
    int kind;
    std::vector<SourceRow> sources;
    std::vector<TargetRow> targets;
    std::string cover;
    std::string workDir;
};

// PSFile appends a source, and later page numbers and IsCover act on the last one. In
// CoverBetweenSourcesKeepsOrder, IsCover takes /c.jpg out of the sources, so PageNumberEnd 9 falls
// to /a.pdf, giving 2..9. Two IsCover in a row first make /b.pdf the cover, then /a.pdf, which
// stays a source as well. In Unbind, page numbers before a PSFile go to the part: /p1.quir gets
// 1..4. A ZID target there ends reading with kind 3, so the later WorkDir stays empty.
const ReadCase kReadCases[] = {
    {"PictureOnlyBecomesCover",
     "<Convert><ZIDItem><ZIDFile Type=\"true\">/o.quir</ZIDFile><PSFile>/c.jpg</PSFile>"
     "<PageNumberStart>1</PageNumberStart><PageNumberEnd>1</PageNumberEnd><IsCover>1</IsCover></ZIDItem></Convert>",
     0, 1, 0, {}, {{"/o.quir"}}, "/c.jpg", ""},
    {"CoverBetweenSourcesKeepsOrder",
     "<Convert><ZIDItem><ZIDFile Type=\"true\">/o.quir</ZIDFile>"
     "<PSFile>/a.pdf</PSFile><PageNumberStart>2</PageNumberStart>"
     "<PSFile>/c.jpg</PSFile><IsCover>1</IsCover><PageNumberEnd>9</PageNumberEnd>"
     "<PSFile>/b.pdf</PSFile></ZIDItem></Convert>",
     0, 1, 0, {{"/a.pdf", "", 2, 9}, {"/b.pdf"}}, {{"/o.quir"}}, "/c.jpg", ""},
    {"IsCoverTwoIsACoverInConvert",
     "<Convert><ZIDItem><ZIDFile Type=\"true\">/o.quir</ZIDFile><PSFile>/a.pdf</PSFile><PSFile>/c.jpg</PSFile>"
     "<IsCover>2</IsCover></ZIDItem></Convert>",
     0, 1, 0, {{"/a.pdf"}}, {{"/o.quir"}}, "/c.jpg", ""},
    {"IsCoverZeroKeepsSource",
     "<Convert><ZIDItem><ZIDFile Type=\"true\">/o.quir</ZIDFile><PSFile>/a.pdf</PSFile><IsCover>0</IsCover>"
     "</ZIDItem></Convert>",
     0, 1, 0, {{"/a.pdf"}}, {{"/o.quir"}}, "", ""},
    {"SecondIsCoverInARowNamesCoverAgain",
     "<Convert><ZIDItem><PSFile>/a.pdf</PSFile><PSFile>/b.pdf</PSFile><IsCover>1</IsCover><IsCover>1</IsCover>"
     "</ZIDItem></Convert>",
     0, 1, 0, {{"/a.pdf"}}, {}, "/a.pdf", ""},
    {"ZidTargetMakesKindThree",
     "<Merge><ZIDItem><ZIDFile>/o.zid</ZIDFile><PSFile>/a.pdf</PSFile></ZIDItem></Merge>",
     0, 1, 3, {{"/a.pdf"}}, {{"/o.zid"}}, "", ""},
    {"TypeFalseIsNotQuir",
     "<Convert><ZIDItem><ZIDFile Type=\"false\">/o.quir</ZIDFile></ZIDItem></Convert>",
     0, 1, 3, {}, {{"/o.quir"}}, "", ""},
    {"AnyOtherTypeIsQuir",
     "<Convert><ZIDItem><ZIDFile Type=\"yes\">/o.quir</ZIDFile></ZIDItem></Convert>",
     0, 1, 0, {}, {{"/o.quir"}}, "", ""},
    {"UnbindStopsAtZidTarget",
     "<Unbind><ZIDItem><ZIDFile Type=\"true\">/p1.quir</ZIDFile><PageNumberEnd>4</PageNumberEnd>"
     "<ZIDFile>/p2.zid</ZIDFile><PSFile>/big.pdf</PSFile></ZIDItem><WorkDir>/w</WorkDir></Unbind>",
     0, 1, 3, {}, {{"/p1.quir", 1, 4}}, "", ""},
    {"UnbindIsCoverTwoIsNoCover",
     "<Unbind><ZIDItem><ZIDFile Type=\"true\">/p1.quir</ZIDFile><PSFile>/big.pdf</PSFile>"
     "<IsCover>2</IsCover></ZIDItem></Unbind>",
     0, 1, 2, {{"/big.pdf"}}, {{"/p1.quir"}}, "", ""},
    {"OtherRootKeepsCallersKind",
     "<Job><ZIDItem><ZIDFile Type=\"true\">/o.quir</ZIDFile></ZIDItem><WorkDir>/w</WorkDir></Job>",
     9, 1, 9, {}, {{"/o.quir"}}, "", "/w"},
    {"NoZidItemIsResultZeroButValuesRead",
     "<Convert><WorkDir>/w</WorkDir></Convert>", 0, 0, 0, {}, {}, "", "/w"},
    {"StoredWindowsPathsAreMapped",
     "<Convert><ZIDItem><ZIDFile Type=\"true\">D:\\out\\o.quir</ZIDFile><PSFile>C:\\in\\a.pdf</PSFile></ZIDItem>"
     "<PSItem><PSFile>C:\\in\\a.pdf</PSFile><PictureFile>C:\\in\\c.jpg</PictureFile></PSItem>"
     "<WorkDir>C:\\work</WorkDir></Convert>",
     0, 1, 0, {{"/in/a.pdf"}}, {{"/out/o.quir"}}, "/in/c.jpg", "/work"},
    {"SavedFormElementsAreSkipped",
     "<Convert><ZIDItem><ZIDFile Type=\"true\">/o.quir</ZIDFile><CoverFile>/x.jpg</CoverFile>"
     "<PSFile>/a.pdf</PSFile></ZIDItem><PSItem><PSFile>/a.pdf</PSFile><Rotate>90</Rotate></PSItem>"
     "<SecuritySet><AllowPrint>1</AllowPrint></SecuritySet></Convert>",
     0, 1, 0, {{"/a.pdf"}}, {{"/o.quir"}}, "", ""},
    {"EmptyPsFileAddsNothing",
     "<Convert><ZIDItem><PSFile></PSFile><PSFile/><PSFile>/a.pdf</PSFile></ZIDItem></Convert>",
     0, 1, 0, {{"/a.pdf"}}, {}, "", ""},
};

// Each case gets its own fixture, so the fixed file name below does not clash between cases.
class RunFormRules : public ::testing::TestWithParam<ReadCase>
{
protected:
    IsolatedFolders folders;
    TempFolder work;
};

TEST_P(RunFormRules, ReadsAsTheFormSays)
{
    const ReadCase& c = GetParam();
    const std::string path = work.File("case.job");
    // The declaration is added here so that the table holds only the part that differs from case
    // to case.
    WriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + c.body);
    ReadJob read;
    // Set before reading because an unknown root must leave it alone: the case with root Job
    // starts at 9 and must still hold 9. The other cases start at 0, so a kind of 3 can only come
    // from the reader.
    read->Kind = c.presetKind;
    // EXPECT, not ASSERT, because the script without a ZIDItem returns 0 and its WorkDir must
    // still be checked afterwards.
    EXPECT_EQ(c.result, PARAMS_ParserJobDeck_Ex(U16(path).c_str(), read.job.get()));
    EXPECT_EQ(c.kind, read->Kind);
    // An empty list is a real expectation here: a picture that is the only PSFile must leave no
    // source behind.
    EXPECT_EQ(c.sources, SourcesOf(*read.job));
    EXPECT_EQ(c.targets, TargetsOf(*read.job));
    EXPECT_EQ(c.cover, U8(read->CoverFile));
    EXPECT_EQ(c.workDir, U8(read->WorkDir));
}

INSTANTIATE_TEST_SUITE_P(Scripts, RunFormRules, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

class RunFormValues : public ::testing::Test
{
protected:
    IsolatedFolders folders;
    TempFolder work;

    // Writes the body to one fixed file and reads it into the caller's record, so each call
    // replaces the script of the call before. Values set in the record beforehand are still there
    // when reading starts, which UntouchedFieldsKeepTheirValues relies on. The caller decides
    // whether the result matters.
    int Read(const std::string& body, ReadJob& read)
    {
        const std::string path = work.File("values.job");
        WriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body);
        return PARAMS_ParserJobDeck_Ex(U16(path).c_str(), read.job.get());
    }
};

TEST_F(RunFormValues, IntegersParseLikeTheFormatSays)
{
    ReadJob read;
    // Leading blanks and tabs are skipped, a sign is accepted and parsing stops at the first
    // character that is not a digit: " \t-42x" gives -42 and "+7" gives 7.
    Read("<Convert><ZIDItem/><JobID> \t-42x</JobID><KeyType>+7</KeyType></Convert>", read);
    EXPECT_EQ(-42, read->JobID);
    EXPECT_EQ(7, read->KeyType);
}

TEST_F(RunFormValues, AddAllCoverIsAnyNonZeroValue)
{
    // Two records, because a value left over from the first script could hide a wrong result of
    // the second.
    ReadJob five, zero;
    Read("<Convert><PSItem><AddAllCover>5</AddAllCover></PSItem></Convert>", five);
    Read("<Convert><PSItem><AddAllCover>0</AddAllCover></PSItem></Convert>", zero);
    // The value is reduced to a flag: 5 is stored as 1, not as 5.
    EXPECT_EQ(1, five->AddAllCover);
    EXPECT_EQ(0, zero->AddAllCover);
}

TEST_F(RunFormValues, TemplateGoesToTheSourceNamedBeforeIt)
{
    ReadJob read;
    // PSItem is matched to the sources by path. "Orphan" comes before any PSFile there, so no
    // source takes it and a stays without a name. /b.pdf selects b, which gets QUIRA and later
    // QUIRM, since /missing.pdf matches nothing.
    ASSERT_EQ(1, Read("<Convert><ZIDItem><PSFile>/a.pdf</PSFile><PSFile>/b.pdf</PSFile></ZIDItem>"
                      "<PSItem><JobParameter>Orphan</JobParameter><PSFile>/b.pdf</PSFile>"
                      "<JobParameter>QUIRA</JobParameter><PSFile>/missing.pdf</PSFile>"
                      "<JobParameter>QUIRM</JobParameter></PSItem></Convert>",
                      read));
    const JobSourceItem* a = read->Sources;
    const JobSourceItem* b = a->Next;
    EXPECT_EQ(nullptr, a->Template);
    EXPECT_EQ(u"", std::u16string(a->TemplateName));
    // No match keeps the earlier selection: the last name wins on b.
    EXPECT_EQ(u"QUIRM", std::u16string(b->TemplateName));
    EXPECT_NE(nullptr, b->Template);
}

TEST_F(RunFormValues, TwoSourcesOfOneTemplateGetTwoObjects)
{
    ReadJob read;
    ASSERT_EQ(1, Read("<Convert><ZIDItem><PSFile>/a.pdf</PSFile><PSFile>/b.pdf</PSFile></ZIDItem>"
                      "<PSItem><PSFile>/a.pdf</PSFile><JobParameter>QUIR</JobParameter>"
                      "<PSFile>/b.pdf</PSFile><JobParameter>QUIR</JobParameter></PSItem></Convert>",
                      read));
    // Both are checked for null first; otherwise one missing template would also make the two
    // pointers differ and the last check would pass wrongly.
    ASSERT_NE(nullptr, read->Sources->Template);
    ASSERT_NE(nullptr, read->Sources->Next->Template);
    EXPECT_NE(read->Sources->Template, read->Sources->Next->Template);
}

TEST_F(RunFormValues, UntouchedFieldsKeepTheirValues)
{
    ReadJob read;
    // Preset to values that the script does not mention, so a reader that resets the record before
    // reading would show up as a changed number.
    read->JobID = 55;
    read->KeyType = 3;
    Read("<Convert><ZIDItem/></Convert>", read);
    EXPECT_EQ(55, read->JobID);
    EXPECT_EQ(3, read->KeyType);
    EXPECT_EQ(nullptr, read->KeyData);
}

}  // namespace
}  // namespace jobdeck::test

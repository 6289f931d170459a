// Saved-form scripts: the job model lists written, judged by xmllint and an
// independent reader, read back into equal lists and freed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "ModelDescription.h"
#include "TestSupport.h"
#include "platform/CodePage.h"

namespace jobdeck::test {
namespace {

// Gives a list its own copy of the text. The argument is often a temporary std::string, so a
// pointer into it would dangle once the builder returns.
char* Text(const std::string& text)
{
    return CopyJobText(text.c_str());
}

// The GBK bytes of a UTF-8 text: the narrow form of the model classes.
std::string Ansi(const std::string& utf8)
{
    // Text that cannot be converted becomes an empty string. The case table calls this while it is
    // being initialized, before main runs, so the conversion must work that early.
    return platform::Utf16ToAnsi(U16(utf8)).value_or(std::string());
}

// Owns a full set of lists and frees it through the export.
struct ModelLists
{
    CZidJob* zid = nullptr;
    CPsJob* ps = nullptr;
    CPageMerge* merge = nullptr;
    SecuritySetRecord* security = nullptr;
    CWaterMarkSet* mark = nullptr;
    CAttachmentFile* attach = nullptr;

    ~ModelLists() { PARAMS_DeltetAllJobList(&zid, &ps, &merge, &security, &mark, &attach); }

    // Joins the six parts with bars, attachments before security, which differs from the parameter
    // order of the exports. An empty list leaves nothing between its bars and an absent record
    // gives "(null)", so a job without merges, attachments and records ends in "|||(null)|(null)".
    // The test:: prefix is needed because this member hides the free functions of the same name.
    std::string Describe() const
    {
        return test::Describe(zid) + "|" + test::Describe(ps) + "|" + test::Describe(merge) + "|" +
               test::Describe(attach) + "|" + test::Describe(security) + "|" + test::Describe(mark);
    }
};

// Hangs the given item chain on the new job without copying it, so the chain must not be used for
// a second job. The job is not linked to another; the Unbind case sets Next itself.
CZidJob* Zid(const std::string& file, int type, CPsFileItem* items, const char* cover = nullptr)
{
    auto* job = new CZidJob();
    job->ZidFile = Text(file);
    job->Type = type;
    job->PsFiles = items;
    job->CoverFile = cover != nullptr ? Text(cover) : nullptr;
    return job;
}

// Taking next as the last argument lets a chain be written as nested calls that read in list
// order: PsItem("/in/1.pdf", 1, -1, 0, PsItem("/in/2.pdf", 2, 3)) puts 1.pdf first.
CPsFileItem* PsItem(const std::string& file, int start, int end, int cover = 0, CPsFileItem* next = nullptr)
{
    auto* item = new CPsFileItem();
    item->PsFile = Text(file);
    item->PageNumberStart = start;
    item->PageNumberEnd = end;
    item->IsCover = cover;
    item->Next = next;
    return item;
}

// Null arguments stay null instead of becoming empty text. The dumps show the effect: a job
// without rotate or picture has no Rotate or PictureFile line.
CPsJob* PsJob(const std::string& file, const char* parameter, const char* rotate, const char* picture, int all,
              CPsJob* next = nullptr)
{
    auto* job = new CPsJob();
    job->PsFile = Text(file);
    job->JobParameter = parameter != nullptr ? Text(parameter) : nullptr;
    job->Rotate = rotate != nullptr ? Text(rotate) : nullptr;
    job->PictureFile = picture != nullptr ? Text(picture) : nullptr;
    job->AddAllCover = all;
    job->Next = next;
    return job;
}

// Lists to write, the script they must give and the lists that must come back. The read-back text
// is stated separately because some values change on the way, such as the passwords, which are
// dropped.
struct SavedCase
{
    const char* name;
    int type;
    // The reader's return value, which follows the root element: Convert gives 1, Merge 2 and
    // Unbind 3. It is not the type passed to the writer, as Convert is written with type 0.
    int result;
    // A function instead of ready lists, so each run allocates its own set and the ModelLists it
    // fills can free it.
    std::function<void(ModelLists&)> build;
    std::string readBack;  // Describe() of the lists read back
    std::string dump;
};

// In this form optional elements are left out: IsCover appears only for the cover and AddAllCover
// only where it is set, while the run form writes IsCover=0 as well. The watermark differs: its
// null ImagePath is written as an empty element and reads back as null.
const SavedCase kSavedCases[] = {
    {"Convert", 0, 1,
     [](ModelLists& m) {
         // The cover is given twice on purpose, as an item with the cover flag and as the job's
         // CoverFile. This form keeps both, each with its own element.
         m.zid = Zid("/out/book.quir", 1,
                     PsItem(Ansi("/in/文本.txt"), 1, 5, 0, PsItem("/in/cover.jpg", 1, 1, 1)), "/in/cover.jpg");
         m.ps = PsJob(Ansi("/in/文本.txt"), "QUIR", "90", "/in/cover.jpg", 1);
         // Both passwords contain "secret", the word the test searches for in the written file. A
         // password without it would escape that check. They read back empty while the four
         // permissions return unchanged.
         m.security = new SecuritySetRecord{"user-secret", "admin-secret", 1, 0, 1, 0};
         m.mark = new CWaterMarkSet();
         m.mark->OnPaper = 1;
         // Not a plain 0 or 1: it is written, and read back, as 0.
         m.mark->OnScreen = 2;
         m.mark->BoxCx = 12.5f;
         m.mark->BoxCy = 3.0f;
         // Has more decimals than the script keeps: it is written as 0.25 and reads back as 0.25,
         // while 12.5 and -2.5 pass unchanged.
         m.mark->HOffset = 0.2504f;
         m.mark->VOffset = -2.5f;
         m.mark->FontSize = 24;
         // Colours are written in decimal: 0xFF0000 is 255 * 65536 = 16711680.
         m.mark->TxtColor = 0xFF0000;
         m.mark->PageRangeTo = -1;
         m.mark->FontName = Text("Arial");
         // The ampersand and angle brackets must be escaped in XML, so this text shows that they
         // survive writing and reading.
         m.mark->SourceText = Text("Draft & <copy>");
         m.attach = new CAttachmentFile();
         m.attach->Path = Text("/in/notes.txt");
         m.attach->Next = new CAttachmentFile();  // no path: not written
     },
     "zid(/out/book.quir type=1 cover=/in/cover.jpg) ps(" + Ansi("/in/文本.txt") +
         " 1..5) ps(/in/cover.jpg 1..1 cover);|ps(" + Ansi("/in/文本.txt") +
         " tpl=QUIR rot=90 pic=/in/cover.jpg all=1);||attach(/in/notes.txt);|"
         "user='' admin='' edit=1 content=0 print=1 copy=0|"
         "paper=1 screen=0 box=12.5x3 offset=0.25,-2.5 size=24 align=0,0 opacity=0 range=0..-1/0 rot=0 source=0 "
         "type=0 color=16711680 font=Arial image=(null) text=Draft & <copy>",
     "/Convert\n/Convert/ZIDItem\n/Convert/ZIDItem/ZIDFile[Type=true]=/out/book.quir\n"
     "/Convert/ZIDItem/CoverFile=/in/cover.jpg\n/Convert/ZIDItem/PSFile=/in/文本.txt\n"
     "/Convert/ZIDItem/PageNumberStart=1\n/Convert/ZIDItem/PageNumberEnd=5\n"
     "/Convert/ZIDItem/PSFile=/in/cover.jpg\n/Convert/ZIDItem/PageNumberStart=1\n"
     "/Convert/ZIDItem/PageNumberEnd=1\n/Convert/ZIDItem/IsCover=1\n"
     "/Convert/PSItem\n/Convert/PSItem/PSFile=/in/文本.txt\n/Convert/PSItem/JobParameter=QUIR\n"
     "/Convert/PSItem/Rotate=90\n/Convert/PSItem/PictureFile=/in/cover.jpg\n/Convert/PSItem/AddAllCover=1\n"
     "/Convert/SecuritySet\n/Convert/SecuritySet/AllowPageEdit=1\n/Convert/SecuritySet/AllowContentEdit=0\n"
     "/Convert/SecuritySet/AllowPrint=1\n/Convert/SecuritySet/AllowCopy=0\n"
     "/Convert/WaterMarkSet\n/Convert/WaterMarkSet/OnPaper=1\n/Convert/WaterMarkSet/OnScreen=0\n"
     "/Convert/WaterMarkSet/BoxCx=12.5\n/Convert/WaterMarkSet/BoxCy=3\n/Convert/WaterMarkSet/HOffset=0.25\n"
     "/Convert/WaterMarkSet/VOffset=-2.5\n/Convert/WaterMarkSet/FontSize=24\n/Convert/WaterMarkSet/HAlign=0\n"
     "/Convert/WaterMarkSet/Opacity=0\n/Convert/WaterMarkSet/PageRangeFrom=0\n/Convert/WaterMarkSet/PageRangeTo=-1\n"
     "/Convert/WaterMarkSet/PageRangeType=0\n/Convert/WaterMarkSet/Rotation=0\n/Convert/WaterMarkSet/SourceType=0\n"
     "/Convert/WaterMarkSet/Type=0\n/Convert/WaterMarkSet/VAlign=0\n/Convert/WaterMarkSet/TxtColor=16711680\n"
     "/Convert/WaterMarkSet/FontName=Arial\n/Convert/WaterMarkSet/ImagePath=\n"
     "/Convert/WaterMarkSet/SourceText=Draft & <copy>\n"
     "/Convert/AttachmentFiles\n/Convert/AttachmentFiles/AttachFile=/in/notes.txt\n"},
    {"Merge", 2, 2,
     [](ModelLists& m) {
         // Type 0 gives a ZIDFile without the Type attribute; the quir targets of the other two
         // cases carry Type=true.
         m.zid = Zid("/out/m.zid", 0, PsItem("/in/1.pdf", 1, -1, 0, PsItem("/in/2.pdf", 2, 3)));
         m.ps = PsJob("/in/1.pdf", "QUIR/A", nullptr, nullptr, 0, PsJob("/in/2.pdf", "QUIRM", nullptr, nullptr, 0));
         m.merge = new CPageMerge();
         m.merge->MergeZidFile = Text("/out/m.zid");
         m.merge->MergeZidPage = 1;
         m.merge->Items = new CPageMergePsItem();
         // The two page numbers differ, 1 for the target and 2 for this file, so swapping them
         // would show in both the dump and the read-back text.
         m.merge->Items->MergePsFile = Text("/in/red.pdf");
         m.merge->Items->MergePsPage = 2;
     },
     "zid(/out/m.zid type=0 cover=(null)) ps(/in/1.pdf 1..-1) ps(/in/2.pdf 2..3);|"
     "ps(/in/1.pdf tpl=QUIR/A rot=(null) pic=(null) all=0);ps(/in/2.pdf tpl=QUIRM rot=(null) pic=(null) all=0);|"
     "merge(/out/m.zid p1) onto(/in/red.pdf p2);||(null)|(null)",
     "/Merge\n/Merge/ZIDItem\n/Merge/ZIDItem/ZIDFile=/out/m.zid\n"
     "/Merge/ZIDItem/PSFile=/in/1.pdf\n/Merge/ZIDItem/PageNumberStart=1\n/Merge/ZIDItem/PageNumberEnd=-1\n"
     "/Merge/ZIDItem/PSFile=/in/2.pdf\n/Merge/ZIDItem/PageNumberStart=2\n/Merge/ZIDItem/PageNumberEnd=3\n"
     "/Merge/PSItem\n/Merge/PSItem/PSFile=/in/1.pdf\n/Merge/PSItem/JobParameter=QUIR/A\n"
     "/Merge/PSItem/PSFile=/in/2.pdf\n/Merge/PSItem/JobParameter=QUIRM\n"
     "/Merge/PageMerge\n/Merge/PageMerge/MergeZIDFile=/out/m.zid\n/Merge/PageMerge/MergeZIDPage=1\n"
     "/Merge/PageMerge/MergePSFile=/in/red.pdf\n/Merge/PageMerge/MergePSPage=2\n"},
    {"Unbind", 3, 3,
     [](ModelLists& m) {
         m.zid = Zid("/out/p1.quir", 1, PsItem("/in/big.pdf", 1, 4),
                     nullptr);
         // A split is a chain of targets, each with an item for its own page range: 1..4 for the
         // first part and 5..-1 for the second. One PsJob is enough for both, since it describes
         // the source file and not the part.
         m.zid->Next = Zid("/out/p2.quir", 1, PsItem("/in/big.pdf", 5, -1));
         m.ps = PsJob("/in/big.pdf", "QUIR", nullptr, nullptr, 0);
     },
     "zid(/out/p1.quir type=1 cover=(null)) ps(/in/big.pdf 1..4);zid(/out/p2.quir type=1 cover=(null)) "
     "ps(/in/big.pdf 5..-1);|ps(/in/big.pdf tpl=QUIR rot=(null) pic=(null) all=0);|||(null)|(null)",
     "/Unbind\n/Unbind/ZIDItem\n/Unbind/ZIDItem/ZIDFile[Type=true]=/out/p1.quir\n"
     "/Unbind/ZIDItem/PSFile=/in/big.pdf\n/Unbind/ZIDItem/PageNumberStart=1\n/Unbind/ZIDItem/PageNumberEnd=4\n"
     "/Unbind/ZIDItem/ZIDFile[Type=true]=/out/p2.quir\n"
     "/Unbind/ZIDItem/PSFile=/in/big.pdf\n/Unbind/ZIDItem/PageNumberStart=5\n/Unbind/ZIDItem/PageNumberEnd=-1\n"
     "/Unbind/PSItem\n/Unbind/PSItem/PSFile=/in/big.pdf\n/Unbind/PSItem/JobParameter=QUIR\n"},
};

class SavedFormRoundTrip : public ::testing::TestWithParam<SavedCase>
{
protected:
    TempFolder work;
};

TEST_P(SavedFormRoundTrip, WritesValidScriptAndReadsBackEqualLists)
{
    const SavedCase& c = GetParam();
    const std::string path = work.File(std::string(c.name) + ".job");
    {
        // The inner block frees the written lists before reading starts, so the comparison below
        // can rest only on what the file holds.
        ModelLists written;
        c.build(written);
        ASSERT_EQ(1, PARAMS_CreatJobDeck(path.c_str(), written.zid, written.ps, written.merge, c.type,
                                         written.security, written.mark, written.attach));
    }
    if (HasTool("xmllint")) {
        EXPECT_EQ(0, RunCommand("xmllint --noout '" + path + "' 2>&1"));
    }
    EXPECT_EQ(c.dump, DumpScript(path));
    // No password reaches the file.
    EXPECT_EQ(std::string::npos, ReadFile(path).find("secret"));

    // All heads start as null, so whatever Describe prints was created by the reader. Its
    // destructor then frees lists that the library allocated, not only those built by the helpers
    // above.
    ModelLists read;
    // Attachments come last in the parameter list, after the two records, unlike their place in
    // Describe.
    EXPECT_EQ(c.result, PARAMS_ParserJobDeck(path.c_str(), &read.zid, &read.ps, &read.merge, &read.security,
                                             &read.mark, &read.attach));
    EXPECT_EQ(c.readBack, read.Describe());
}

INSTANTIATE_TEST_SUITE_P(Jobs, SavedFormRoundTrip, ::testing::ValuesIn(kSavedCases),
                         [](const auto& info) { return std::string(info.param.name); });

class SavedFormRead : public ::testing::Test
{
protected:
    TempFolder work;

    // Writes the body under one fixed name and returns the path for the export. A second call in
    // the same test would overwrite the first script.
    std::string Script(const std::string& body)
    {
        const std::string path = work.File("saved.job");
        WriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body);
        return path;
    }
};

TEST_F(SavedFormRead, TargetTypeComesFromTheExtension)
{
    ModelLists read;
    // The extension decides, in upper or lower case: .zid gives 0 even where Type says "true", and
    // other names give 1, .pdf included. An empty ZIDFile still adds a target, with a null name
    // and type 1. The run-form reader goes by the attribute instead.
    const std::string path = Script("<Convert><ZIDItem><ZIDFile>/a.zid</ZIDFile><ZIDFile>/b.ZID</ZIDFile>"
                                    "<ZIDFile Type=\"true\">/c.zid</ZIDFile><ZIDFile>/d.quir</ZIDFile>"
                                    "<ZIDFile>/e.pdf</ZIDFile><ZIDFile></ZIDFile></ZIDItem></Convert>");
    // Null may be passed for the lists the caller does not want.
    EXPECT_EQ(1, PARAMS_ParserJobDeck(path.c_str(), &read.zid, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ("zid(/a.zid type=0 cover=(null));zid(/b.ZID type=0 cover=(null));zid(/c.zid type=0 cover=(null));"
              "zid(/d.quir type=1 cover=(null));zid(/e.pdf type=1 cover=(null));zid((null) type=1 cover=(null));",
              Describe(read.zid));
}

TEST_F(SavedFormRead, OnlyExactlyOneMakesACover)
{
    ModelLists read;
    // The first PSFile has no target yet and is dropped. IsCover 2 leaves x.jpg a plain item,
    // while 1 marks y.jpg. The empty PSFile adds nothing, so PageNumberEnd 7 still belongs to
    // y.jpg, which ends as 0..7. Page numbers that are not given stay 0 here.
    const std::string path = Script("<Convert><ZIDItem><PSFile>/orphan.pdf</PSFile><ZIDFile>/a.quir</ZIDFile>"
                                    "<PSFile>/x.jpg</PSFile><IsCover>2</IsCover><PSFile>/y.jpg</PSFile>"
                                    "<IsCover>1</IsCover><PSFile></PSFile><PageNumberEnd>7</PageNumberEnd>"
                                    "</ZIDItem></Convert>");
    PARAMS_ParserJobDeck(path.c_str(), &read.zid, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ("zid(/a.quir type=1 cover=(null)) ps(/x.jpg 0..0) ps(/y.jpg 0..7 cover);", Describe(read.zid));
}

TEST_F(SavedFormRead, OtherRootGivesMinusOneWithListsFilled)
{
    ModelLists read;
    const std::string path = Script("<Job><PSItem><PSFile>/a.pdf</PSFile></PSItem></Job>");
    // The root name affects only the return value; a caller that gets -1 still receives lists and
    // has to free them.
    EXPECT_EQ(-1, PARAMS_ParserJobDeck(path.c_str(), nullptr, &read.ps, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ("ps(/a.pdf tpl=(null) rot=(null) pic=(null) all=0);", Describe(read.ps));
}

TEST_F(SavedFormRead, RecordsTheCallerHoldsAreFilledInPlace)
{
    ModelLists read;
    // The starting permissions are the reverse of what a script with only AllowPrint=1 might
    // suggest, so a reader that cleared the record first would lose content and copy.
    read.security = new SecuritySetRecord{"keep", "", 0, 1, 0, 1};
    read.mark = new CWaterMarkSet();
    read.mark->Opacity = 50;
    // Kept to prove that the reader fills these objects and does not replace them with new ones.
    SecuritySetRecord* security = read.security;
    CWaterMarkSet* mark = read.mark;
    const std::string path = Script("<Convert><SecuritySet><AllowPrint>1</AllowPrint><AllowCopy></AllowCopy>"
                                    "</SecuritySet><WaterMarkSet><FontSize>9</FontSize></WaterMarkSet></Convert>");
    PARAMS_ParserJobDeck(path.c_str(), nullptr, nullptr, nullptr, &read.security, &read.mark, nullptr);
    EXPECT_EQ(security, read.security);
    EXPECT_EQ(mark, read.mark);
    // Only print changes, from 0 to 1. The empty AllowCopy element counts as no value, so copy
    // keeps its 1, and the password stays because the script has none.
    EXPECT_EQ("user='keep' admin='' edit=0 content=1 print=1 copy=1", Describe(read.security));
    EXPECT_EQ(50, read.mark->Opacity);
    EXPECT_EQ(9, read.mark->FontSize);
}

// Older files may still hold passwords: one that fits its field is taken,
// a longer one is not cut to a different password.
TEST_F(SavedFormRead, StoredPasswordsMustFitTheirField)
{
    ModelLists read;
    // The two values have 23 and 24 characters, one on each side of the limit: with the terminator
    // they need 24 and 25 bytes.
    const std::string path = Script("<Convert><SecuritySet><UserPWD>abcdefghijklmnopqrstuvw</UserPWD>"
                                    "<AdminPWD>abcdefghijklmnopqrstuvwx</AdminPWD></SecuritySet></Convert>");
    PARAMS_ParserJobDeck(path.c_str(), nullptr, nullptr, nullptr, &read.security, nullptr, nullptr);
    // The longer password leaves the field empty. Security starts as null here, so the reader
    // creates the record, and the permissions that the script lacks are 0.
    EXPECT_EQ("user='abcdefghijklmnopqrstuvw' admin='' edit=0 content=0 print=0 copy=0", Describe(read.security));
}

TEST_F(SavedFormRead, FreeingNullHeadsDoesNothing)
{
    // The destructor repeats the call on the same object afterwards, so freeing twice in a row is
    // covered too.
    ModelLists none;
    EXPECT_EQ(0, PARAMS_DeltetAllJobList(&none.zid, &none.ps, &none.merge, &none.security, &none.mark, &none.attach));
    EXPECT_EQ(nullptr, none.zid);
    // Here the addresses themselves are null, not only the heads they point to. Callers with a
    // single list rely on this, as QuestionMarksLeaveTheFileName does.
    PARAMS_DeltetAllJobList(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(SavedFormRead, QuestionMarksLeaveTheFileName)
{
    // Held by a bare pointer, so the test must free it itself below. The check in between is an
    // EXPECT because an ASSERT could return before that.
    CPsJob* job = PsJob("/in/a.pdf", nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(1, PARAMS_CreatJobDeck(work.File("a?b??.job").c_str(), nullptr, job, nullptr, 0, nullptr, nullptr,
                                     nullptr));
    PARAMS_DeltetAllJobList(nullptr, &job, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(FileExists(work.File("ab.job")));
    EXPECT_FALSE(FileExists(work.File("a?b??.job")));
}

// The main program hands a saved script to the job runner after setting
// JobID and Server; the run-form reader takes what it knows from it.
TEST_F(SavedFormRead, SavedScriptWithAppendedValuesRunsLikeARunFormScript)
{
    // Declared here because this fixture has only the temporary folder, while the run-form
    // fixtures also hold this object.
    IsolatedFolders folders;
    const std::string path = work.File("saved.job");
    {
        ModelLists m;
        // The source has pages 2 to 3 and the cover is a flagged item, without a CoverFile on the
        // job, so the cover read below can only come from IsCover.
        m.zid = Zid("/out/a.quir", 1, PsItem("/in/a.pdf", 2, 3, 0, PsItem("/in/c.jpg", 1, 1, 1)));
        m.ps = PsJob("/in/a.pdf", "QUIR", nullptr, nullptr, 0);
        ASSERT_EQ(1, PARAMS_CreatJobDeck(path.c_str(), m.zid, m.ps, nullptr, 0, nullptr, nullptr, nullptr));
    }
    // Returns 0 on success, unlike the create call above, which returns 1.
    ASSERT_EQ(0, PARAMS_APPENDJOBPARAM(U16(path).c_str(), 20005, u"3000"));
    // The second call shows both rules for a script that has the values already: JobID is
    // replaced, 20005 by 20006, and a null server leaves the stored 3000 in place.
    ASSERT_EQ(0, PARAMS_APPENDJOBPARAM(U16(path).c_str(), 20006, nullptr));

    ReadJob read;
    ASSERT_EQ(1, PARAMS_ParserJobDeck_Ex(U16(path).c_str(), read.job.get()));
    EXPECT_EQ(20006, read->JobID);
    EXPECT_EQ(u"3000", std::u16string(read->Server));
    // The extra parentheses are needed because the preprocessor would split the braced list at its
    // commas.
    EXPECT_EQ((std::vector<SourceRow>{{"/in/a.pdf", "QUIR", 2, 3}}), SourcesOf(*read.job));
    EXPECT_EQ(u"/in/c.jpg", std::u16string(read->CoverFile));
    const std::string dump = DumpScript(path);
    // The second search starts one past the first hit, so it finds only a repeated element. It
    // would also pass with no JobID at all; the next check rules that out by requiring the line
    // itself.
    EXPECT_EQ(std::string::npos, dump.find("JobID", dump.find("JobID") + 1)) << "JobID twice: " << dump;
    // The two lines must be neighbours in this order, directly under the root.
    EXPECT_NE(std::string::npos, dump.find("/Convert/JobID=20006\n/Convert/Server=3000\n")) << dump;
}

}  // namespace
}  // namespace jobdeck::test

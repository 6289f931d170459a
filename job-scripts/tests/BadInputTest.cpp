// Hostile and broken scripts give result codes, never a crash.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ModelDescription.h"
#include "TestSupport.h"
#include "platform/CodePage.h"
#include "script/ScriptQueries.h"

namespace jobdeck::test {
namespace {

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Nested(2) gives "<a><a></a></a>". The tags balance at any depth, so depth is the only thing that
// can make the text unacceptable.
std::string Nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

// One script and the result each of the two readers must give for it. The bytes are a std::string
// because some scripts contain zero bytes. The name becomes part of the test's name, so it must be
// unique and made of letters, digits or underscores.
struct BadCase
{
    const char* name;
    std::string bytes;
    int runForm;    // PARAMS_ParserJobDeck_Ex
    int savedForm;  // PARAMS_ParserJobDeck
};

// Texts around the length limit: in the table a path of 259 characters ("/" and 258 more) is read,
// while 260 gives kJobDeckTextTooLong from the run form.
const std::string kLong(300, 'x');
const std::string k259(259, 'y');
const std::string k260(260, 'y');

// Each row ends with the run form's result, then the saved form's. A pair of -1 means that neither
// reader accepts the file as a script. For scripts it accepts, the saved form gives 1 for Convert,
// 2 for Merge and 3 for Unbind, even where the run form reports a bad page range or too long a
// text. Rows with zero bytes pass an explicit length, since a bare literal would end at the first
// zero.
const BadCase kBadCases[] = {
    {"Empty", "", -1, -1},
    {"FourBytes", "<a/>", -1, -1},
    {"NotXml", "hello, this is no script", -1, -1},
    {"Truncated", kDecl + "<Convert><ZIDItem><ZIDFile>/a.quir", -1, -1},
    {"Mismatched", kDecl + "<Convert><ZIDItem></Convert></ZIDItem>", -1, -1},
    {"BinaryWithZeros", std::string("\x01\x02\0\0<Convert>\xff\xfe", 13), -1, -1},
    {"Utf16MarkThenZeros", std::string("\xff\xfe\0\0<\0C\0/\0>\0", 12), -1, -1},
    {"CommentOnly", kDecl + "<!-- nothing -->", -1, -1},
    {"BadAttribute", kDecl + "<Convert a=b\"c\"/>", -1, -1},
    {"TooDeep", kDecl + "<Convert>" + Nested(100000) + "</Convert>", -1, -1},
    {"DeepButFine", kDecl + "<Convert><ZIDItem/>" + Nested(200) + "</Convert>", 1, 1},
    {"WrongRoot", kDecl + "<Job><PSItem/></Job>", 0, -1},
    {"MissingGroups", kDecl + "<Merge/>", 0, 2},
    {"EmptyElementsEverywhere",
     kDecl + "<Convert><ZIDItem><ZIDFile/><PSFile/><PageNumberStart/><IsCover/></ZIDItem><PSItem><PSFile/>"
             "<JobParameter/></PSItem><PageMerge><MergePSFile/></PageMerge><JobID/><EncryKey/><KeyType/></Convert>",
     1, 1},
    {"HugeNumbers",
     kDecl + "<Convert><ZIDItem><PSFile>/a</PSFile><PageNumberStart>99999999999999999999</PageNumberStart>"
             "</ZIDItem><JobID>-99999999999999999999</JobID><WaterMarkSet><BoxCx>1e400</BoxCx>"
             "<HOffset>nan</HOffset></WaterMarkSet></Convert>",
     kJobDeckBadPageRange, 1},
    {"PageStartLowestInteger",
     kDecl + "<Convert><ZIDItem><PSFile>/a</PSFile><PageNumberStart>-2147483648</PageNumberStart></ZIDItem></Convert>",
     kJobDeckBadPageRange, 1},
    {"PageStartFarBelowOne",
     kDecl + "<Convert><ZIDItem><PSFile>/a</PSFile><PageNumberStart>-100000000</PageNumberStart></ZIDItem></Convert>",
     kJobDeckBadPageRange, 1},
    {"PageEndBelowMinusOne",
     kDecl + "<Convert><ZIDItem><PSFile>/a</PSFile><PageNumberEnd>-2</PageNumberEnd></ZIDItem></Convert>",
     kJobDeckBadPageRange, 1},
    {"PageNumberNoNumber",
     kDecl + "<Convert><ZIDItem><PSFile>/a</PSFile><PageNumberEnd>5x</PageNumberEnd></ZIDItem></Convert>",
     kJobDeckBadPageRange, 1},
    {"UnbindPartBeyondThirtyTwoBits",
     kDecl + "<Unbind><ZIDItem><ZIDFile Type=\"true\">/a.quir</ZIDFile><PageNumberEnd>4294967297</PageNumberEnd>"
             "</ZIDItem></Unbind>",
     kJobDeckBadPageRange, 3},
    {"ManyAttributes",
     kDecl + "<Convert" + [] {
         // Builds a0="" to a999="". The names all differ, so the script cannot be refused for a
         // repeated attribute, only for their number.
         std::string attributes;
         for (int i = 0; i < 1000; ++i)
             attributes += " a" + std::to_string(i) + "=\"\"";
         return attributes;
     }() + "><ZIDItem/></Convert>",
     -1, -1},
    {"NotUtf8", kDecl + "<Convert><ZIDItem><PSFile>/a\xff.png</PSFile></ZIDItem></Convert>", -1, -1},
    {"NulReference", kDecl + "<Convert><ZIDItem><PSFile>/a&#0;.png</PSFile></ZIDItem></Convert>", -1, -1},
    {"LoneSurrogateReference", kDecl + "<Convert><ZIDItem><PSFile>/&#xD800;.png</PSFile></ZIDItem></Convert>", -1,
     -1},
    {"Utf16LoneSurrogate", std::string("\xff\xfe<\0C\0/\0>\0\x00\xd8", 12), -1, -1},
    {"UnknownEncoding", "<?xml version=\"1.0\" encoding=\"X-NONE\"?><Convert><ZIDItem/></Convert>", -1, -1},
    {"PathFits", kDecl + "<Convert><ZIDItem><PSFile>/" + std::string(258, 'p') + "</PSFile></ZIDItem></Convert>", 1,
     1},
    {"LongTargetPath", kDecl + "<Convert><ZIDItem><ZIDFile>/" + k259 + "</ZIDFile></ZIDItem></Convert>",
     kJobDeckTextTooLong, 1},
    {"LongSourcePath", kDecl + "<Convert><ZIDItem><PSFile>" + kLong + "</PSFile></ZIDItem></Convert>",
     kJobDeckTextTooLong, 1},
    {"LongTemplateName",
     kDecl + "<Convert><ZIDItem><PSFile>/a</PSFile></ZIDItem><PSItem><PSFile>/a</PSFile><JobParameter>" + k260 +
         "</JobParameter></PSItem></Convert>",
     kJobDeckTextTooLong, 1},
    {"LongCover", kDecl + "<Convert><ZIDItem/><PSItem><PictureFile>" + kLong + "</PictureFile></PSItem></Convert>",
     kJobDeckTextTooLong, 1},
    {"LongValue", kDecl + "<Convert><ZIDItem/><WndName>" + kLong + "</WndName></Convert>", kJobDeckTextTooLong, 1},
    {"LongPartInUnbind",
     kDecl + "<Unbind><ZIDItem><ZIDFile Type=\"true\">" + kLong + "</ZIDFile><PSFile>" + kLong +
         "</PSFile><IsCover>1</IsCover></ZIDItem></Unbind>",
     kJobDeckTextTooLong, 3},
    {"LongPassword", kDecl + "<Convert><SecuritySet><UserPWD>" + kLong + "</UserPWD></SecuritySet></Convert>", 0,
     1},
};

// GoogleTest makes a new fixture object for each row, so both folders are set up anew and no row
// works in those of another.
class BadInput : public ::testing::TestWithParam<BadCase>
{
protected:
    IsolatedFolders folders;
    TempFolder work;
};

// Sends the same file through both job readers and then through the smaller queries. Checks use
// EXPECT, so a wrong result in one call does not keep the later calls, or the releasing of lists,
// from running.
TEST_P(BadInput, GivesAResultCode)
{
    const BadCase& c = GetParam();
    const std::string path = work.File("bad.job");
    WriteFile(path, c.bytes);

    ReadJob read;
    EXPECT_EQ(c.runForm, PARAMS_ParserJobDeck_Ex(U16(path).c_str(), read.job.get()));

    // All start as null, because the release call below is made for refused scripts too and must
    // then be handed nulls for what the reader did not fill.
    CZidJob* zid = nullptr;
    CPsJob* ps = nullptr;
    CPageMerge* merge = nullptr;
    SecuritySetRecord* security = nullptr;
    CWaterMarkSet* mark = nullptr;
    CAttachmentFile* attach = nullptr;
    EXPECT_EQ(c.savedForm, PARAMS_ParserJobDeck(path.c_str(), &zid, &ps, &merge, &security, &mark, &attach));
    PARAMS_DeltetAllJobList(&zid, &ps, &merge, &security, &mark, &attach);

    char16_t dest[kJobTextChars] = u"unchanged";
    char16_t parameter[kJobTextChars] = u"unchanged";
    // The expected result is 0 for each row, also for those that both job readers accept.
    EXPECT_EQ(0, PARSER_GetDestFileName(U16(path).c_str(), dest, parameter));
    // The result is not compared here; the call only has to return.
    PARSER_GetParameterName(U16(path).c_str(), parameter);
    // As with the job lists, a null start lets the delete call run whether or not a list was made.
    PSCTMNode* list = nullptr;
    EXPECT_EQ(0, PARAMS_ParsePSCTMList(path.c_str(), &list));
    PARAMS_DeletePSCTMList(&list);
}

// The lambda names each test after its row, so a failure shows as .../TooDeep rather than as an
// index that shifts when rows are added.
INSTANTIATE_TEST_SUITE_P(Scripts, BadInput, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two sources share one ZIDItem; the page numbers that follow a PSFile belong to that file. For
// the first, 0 and 0 become 1 and -1. For the second, 2147483647, the largest 32-bit integer, must
// survive unchanged, and " -1 " must be read despite its blanks.
TEST(ScriptReading, PageNumbersAndDeclaredEncodingsAreReadExactly)
{
    TempFolder work;
    const std::string path = work.File("gbk.job");
    // A script in GBK, as its declaration says: the path keeps its characters.
    const std::string gbk = platform::Utf16ToAnsi(u"<Convert><ZIDItem><ZIDFile Type=\"true\">/书.quir</ZIDFile>"
                                                  u"<PSFile>/图.png</PSFile><PageNumberStart>0</PageNumberStart>"
                                                  u"<PageNumberEnd>0</PageNumberEnd><PSFile>/b.png</PSFile>"
                                                  u"<PageNumberStart>2147483647</PageNumberStart>"
                                                  u"<PageNumberEnd> -1 </PageNumberEnd></ZIDItem></Convert>")
                                .value();
    // The declaration is plain ASCII, so it can be put before the converted bytes as it is. The
    // bytes come from Utf16ToAnsi, so the test needs that code page to agree with GBK for these
    // characters.
    WriteFile(path, "<?xml version=\"1.0\" encoding=\"GBK\"?>" + gbk);
    ReadJob read;
    ASSERT_EQ(1, PARAMS_ParserJobDeck_Ex(U16(path).c_str(), read.job.get()));
    const std::vector<SourceRow> sources = SourcesOf(*read.job);
    // ASSERT, because the lines below index both entries.
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0], (SourceRow{"/图.png", "", 1, -1})) << "0 reads as the first page and as the last";
    EXPECT_EQ(sources[1], (SourceRow{"/b.png", "", 2147483647, -1}));
    EXPECT_EQ(TargetsOf(*read.job).front().path, "/书.quir");
}

TEST(ScriptReading, ManySourcesAreLinkedInOrder)
{
    TempFolder work;
    std::string text = kDecl + "<Convert><ZIDItem>";
    // Sources 2, 5, 8 and so on are marked as covers: 1000 of the 3000.
    for (int i = 0; i < 3000; ++i)
        text += "<PSFile>/s" + std::to_string(i) + "</PSFile><IsCover>" + (i % 3 == 2 ? "1" : "0") + "</IsCover>";
    text += "</ZIDItem><PSItem><PSFile>/s2999</PSFile><JobParameter>NoSuch</JobParameter></PSItem></Convert>";
    WriteFile(work.File("many.job"), text);
    ReadJob read;
    ASSERT_EQ(1, PARAMS_ParserJobDeck_Ex(U16(work.File("many.job")).c_str(), read.job.get()));
    const std::vector<SourceRow> sources = SourcesOf(*read.job);
    // With s2 taken out, index 2 holds s3. The last source, 2999, is 3 * 999 + 2 and so a cover
    // too, which leaves s2998 at the end.
    ASSERT_EQ(sources.size(), 2000u) << "each third source is taken out as the cover";
    EXPECT_EQ(sources.front().path, "/s0");
    EXPECT_EQ(sources[1].path, "/s1");
    EXPECT_EQ(sources[2].path, "/s3");
    EXPECT_EQ(sources.back().path, "/s2998");
}

// Covers what cannot be opened as a script at all: a path with no file, a folder with a script's
// name, an empty path and null pointers. Both job readers answer -1, while the other calls keep
// their usual 0 or 1.
TEST(BadInputPaths, MissingFilesFoldersAndNullsAreNoScripts)
{
    TempFolder work;
    ::mkdir(work.File("folder.job").c_str(), 0700);
    for (const std::string& path : {work.File("missing.job"), work.File("folder.job"), std::string()}) {
        ReadJob read;
        EXPECT_EQ(-1, PARAMS_ParserJobDeck_Ex(U16(path).c_str(), read.job.get())) << path;
        CZidJob* zid = nullptr;
        // Only the first output is supplied; the reader has to put up with null for the rest.
        EXPECT_EQ(-1, PARAMS_ParserJobDeck(path.c_str(), &zid, nullptr, nullptr, nullptr, nullptr, nullptr)) << path;
        // The expected result is 1 even though there is no script to append to.
        EXPECT_EQ(1, PARAMS_APPENDJOBPARAM(U16(path).c_str(), 1, u"3000")) << path;
        EXPECT_EQ(0, PARSER_GetParameterName(U16(path).c_str(), nullptr));
    }
    ReadJob read;
    // First the path is null, then the job, then everything, so each check is reached without
    // relying on another.
    EXPECT_EQ(-1, PARAMS_ParserJobDeck_Ex(nullptr, read.job.get()));
    EXPECT_EQ(-1, PARAMS_ParserJobDeck_Ex(U16(work.File("missing.job")).c_str(), nullptr));
    EXPECT_EQ(-1, PARAMS_ParserJobDeck(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(1, PARAMS_APPENDJOBPARAM(nullptr, 1, nullptr));
    EXPECT_EQ(0, PARSER_GetDestFileName(nullptr, nullptr, nullptr));
    // Here the argument is the null address of a list pointer, not a pointer to an empty list as
    // in the table test.
    EXPECT_EQ(nullptr, PARAMS_DeletePSCTMList(nullptr));
    EXPECT_EQ(0, PARAMS_ParsePSCTMList(nullptr, nullptr));
}

}  // namespace
}  // namespace jobdeck::test

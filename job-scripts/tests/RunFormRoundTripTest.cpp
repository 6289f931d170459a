// Run-form scripts of convert, merge and split jobs: written, judged by
// xmllint and an independent reader, read back into the same job record.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace jobdeck::test {
namespace {

// One job as given to the writer, with the record the reader must return and the script text
// between them. Input rows and read-back rows are kept apart because a split does not come back
// row for row: three source rows of /in/big.pdf return as one.
struct RunFormCase
{
    // Serves as test name, script file name and, through WithRoot, root element name, so it must
    // equal the root that the writer picks for the type.
    const char* name;
    // Not the same numbering as kind: types 0, 2 and 3 read back as kinds 0, 1 and 2.
    int type;
    std::vector<SourceRow> sources;
    std::vector<TargetRow> targets;
    std::string picture;
    int addAllCover;
    std::string redHead;
    // What the reader gives back.
    int kind;
    std::vector<SourceRow> readSources;
    std::vector<TargetRow> readTargets;
    // The script as the independent reader sees it.
    std::string dump;
};

// These lines end the dump of each case, because the test passes the same values every time. They
// are appended after the case's own lines, so the writer must put these elements last and in this
// order. The empty printer name still has a line.
const std::string kValuesDump =
    "/{root}/WorkDir=/work\n"
    "/{root}/AppDir=/opt/dravo/bin\n"
    "/{root}/JobID=20001\n"
    "/{root}/WndName=Vemra Dravo\n"
    "/{root}/Server=3000\n"
    "/{root}/PrinterName=\n"
    "/{root}/KeyType=7\n";

// Fills in the root name: with "Merge", "/{root}/JobID=20001" becomes "/Merge/JobID=20001". The
// search restarts at the beginning after each replacement, so root must not contain "{root}"
// itself or the loop would not end.
std::string WithRoot(std::string text, const std::string& root)
{
    for (size_t at; (at = text.find("{root}")) != std::string::npos;)
        text.replace(at, 6, root);
    return text;
}

// In Convert the picture becomes the first PSFile, pages 1 to 1 with IsCover=1, and reads back as
// the cover, not as a source. The source with an empty template gets no JobParameter line and its
// name returns empty. In Unbind each part repeats the cover, and there IsCover comes before the
// page numbers, which carry the part's range. On reading, those ranges go to the targets, 1..3,
// 4..6 and 7..-1, and the single source gets 1..-1.
const RunFormCase kRunFormCases[] = {
    {"Convert", 0,
     {{"/in/a.pdf", "QUIR", 1, 5}, {"/in/b 文本.txt", "", 2, -1}},
     {{"/out/book.quir"}},
     "/in/cover.jpg", 1, "/in/red.pdf",
     0,
     {{"/in/a.pdf", "QUIR", 1, 5}, {"/in/b 文本.txt", "", 2, -1}},
     {{"/out/book.quir", 1, -1}},
     "/Convert\n/Convert/ZIDItem\n"
     "/Convert/ZIDItem/ZIDFile[Type=true]=/out/book.quir\n"
     "/Convert/ZIDItem/PSFile=/in/cover.jpg\n/Convert/ZIDItem/PageNumberStart=1\n"
     "/Convert/ZIDItem/PageNumberEnd=1\n/Convert/ZIDItem/IsCover=1\n"
     "/Convert/ZIDItem/PSFile=/in/a.pdf\n/Convert/ZIDItem/PageNumberStart=1\n"
     "/Convert/ZIDItem/PageNumberEnd=5\n/Convert/ZIDItem/IsCover=0\n"
     "/Convert/ZIDItem/PSFile=/in/b 文本.txt\n/Convert/ZIDItem/PageNumberStart=2\n"
     "/Convert/ZIDItem/PageNumberEnd=-1\n/Convert/ZIDItem/IsCover=0\n"
     "/Convert/PSItem\n/Convert/PSItem/PSFile=/in/a.pdf\n/Convert/PSItem/JobParameter=QUIR\n"
     "/Convert/PSItem/AddAllCover=1\n/Convert/PSItem/PSFile=/in/b 文本.txt\n/Convert/PSItem/AddAllCover=1\n"
     "/Convert/PageMerge\n/Convert/PageMerge/MergeZIDFile=/out/book.quir\n"
     "/Convert/PageMerge/MergePSFile=/in/red.pdf\n/Convert/PageMerge/MergeZIDPage=1\n"
     "/Convert/PageMerge/MergePSPage=1\n"},
    {"Merge", 2,
     {{"/in/1.pdf", "QUIR/A", 1, -1}, {"/in/2.tif", "QUIR(OCR)", 3, 4}, {"/in/3.epub", "QUIR/A", 1, -1}},
     {{"/out/merged.QUIR"}},
     "", 0, "",
     1,
     {{"/in/1.pdf", "QUIR/A", 1, -1}, {"/in/2.tif", "QUIR(OCR)", 3, 4}, {"/in/3.epub", "QUIR/A", 1, -1}},
     {{"/out/merged.QUIR", 1, -1}},
     "/Merge\n/Merge/ZIDItem\n"
     "/Merge/ZIDItem/ZIDFile[Type=true]=/out/merged.QUIR\n"
     "/Merge/ZIDItem/PSFile=/in/1.pdf\n/Merge/ZIDItem/PageNumberStart=1\n"
     "/Merge/ZIDItem/PageNumberEnd=-1\n/Merge/ZIDItem/IsCover=0\n"
     "/Merge/ZIDItem/PSFile=/in/2.tif\n/Merge/ZIDItem/PageNumberStart=3\n"
     "/Merge/ZIDItem/PageNumberEnd=4\n/Merge/ZIDItem/IsCover=0\n"
     "/Merge/ZIDItem/PSFile=/in/3.epub\n/Merge/ZIDItem/PageNumberStart=1\n"
     "/Merge/ZIDItem/PageNumberEnd=-1\n/Merge/ZIDItem/IsCover=0\n"
     "/Merge/PSItem\n/Merge/PSItem/PSFile=/in/1.pdf\n/Merge/PSItem/JobParameter=QUIR/A\n"
     "/Merge/PSItem/PSFile=/in/2.tif\n/Merge/PSItem/JobParameter=QUIR(OCR)\n"
     "/Merge/PSItem/PSFile=/in/3.epub\n/Merge/PSItem/JobParameter=QUIR/A\n"},
    // A split: three parts of one source; each part is paired with a source
    // record that carries the part's page range.
    {"Unbind", 3,
     {{"/in/big.pdf", "QUIR", 1, 3}, {"/in/big.pdf", "QUIR", 4, 6}, {"/in/big.pdf", "QUIR", 7, -1}},
     {{"/out/p1.quir", 1, 3}, {"/out/p2.quir", 4, 6}, {"/out/p3.quir", 7, -1}},
     "/in/cover.jpg", 0, "",
     2,
     {{"/in/big.pdf", "QUIR", 1, -1}},
     {{"/out/p1.quir", 1, 3}, {"/out/p2.quir", 4, 6}, {"/out/p3.quir", 7, -1}},
     "/Unbind\n/Unbind/ZIDItem\n"
     "/Unbind/ZIDItem/ZIDFile[Type=true]=/out/p1.quir\n"
     "/Unbind/ZIDItem/PSFile=/in/cover.jpg\n/Unbind/ZIDItem/IsCover=1\n"
     "/Unbind/ZIDItem/PageNumberStart=1\n/Unbind/ZIDItem/PageNumberEnd=3\n"
     "/Unbind/ZIDItem/PSFile=/in/big.pdf\n/Unbind/ZIDItem/PageNumberStart=1\n"
     "/Unbind/ZIDItem/PageNumberEnd=3\n/Unbind/ZIDItem/IsCover=0\n"
     "/Unbind/ZIDItem/ZIDFile[Type=true]=/out/p2.quir\n"
     "/Unbind/ZIDItem/PSFile=/in/cover.jpg\n/Unbind/ZIDItem/IsCover=1\n"
     "/Unbind/ZIDItem/PageNumberStart=4\n/Unbind/ZIDItem/PageNumberEnd=6\n"
     "/Unbind/ZIDItem/PSFile=/in/big.pdf\n/Unbind/ZIDItem/PageNumberStart=4\n"
     "/Unbind/ZIDItem/PageNumberEnd=6\n/Unbind/ZIDItem/IsCover=0\n"
     "/Unbind/ZIDItem/ZIDFile[Type=true]=/out/p3.quir\n"
     "/Unbind/ZIDItem/PSFile=/in/cover.jpg\n/Unbind/ZIDItem/IsCover=1\n"
     "/Unbind/ZIDItem/PageNumberStart=7\n/Unbind/ZIDItem/PageNumberEnd=-1\n"
     "/Unbind/ZIDItem/PSFile=/in/big.pdf\n/Unbind/ZIDItem/PageNumberStart=7\n"
     "/Unbind/ZIDItem/PageNumberEnd=-1\n/Unbind/ZIDItem/IsCover=0\n"
     "/Unbind/PSItem\n"
     "/Unbind/PSItem/PSFile=/in/big.pdf\n/Unbind/PSItem/JobParameter=QUIR\n/Unbind/PSItem/PictureFile=/in/cover.jpg\n"
     "/Unbind/PSItem/PSFile=/in/big.pdf\n/Unbind/PSItem/JobParameter=QUIR\n/Unbind/PSItem/PictureFile=/in/cover.jpg\n"
     "/Unbind/PSItem/PSFile=/in/big.pdf\n/Unbind/PSItem/JobParameter=QUIR\n/Unbind/PSItem/PictureFile=/in/cover.jpg\n"},
};

// googletest builds a new fixture object for each case, so no case sees the folders of another.
class RunFormRoundTrip : public ::testing::TestWithParam<RunFormCase>
{
protected:
    IsolatedFolders folders;
    TempFolder work;
};

TEST_P(RunFormRoundTrip, WritesValidScriptAndReadsBackTheSameRecord)
{
    const RunFormCase& c = GetParam();
    const JobLists lists(c.sources, c.targets);
    const std::string path = work.File(std::string(c.name) + ".job");
    // Named variables keep the UTF-16 text alive for the pointers passed below. An empty picture
    // or red head is passed as null, not as an empty string.
    const std::u16string picture = U16(c.picture), redHead = U16(c.redHead);
    // ASSERT ends the test here if writing fails, since the checks below need the file.
    ASSERT_EQ(1, PARAMS_CreatJobDeck_Ex(U16(path).c_str(), lists.Sources(), lists.Targets(), c.type,
                                        c.picture.empty() ? nullptr : picture.c_str(), c.addAllCover,
                                        c.redHead.empty() ? nullptr : redHead.c_str(), nullptr, u"/work",
                                        u"/opt/dravo/bin", 20001, u"Vemra Dravo", u"3000", u"", nullptr, 7));

    // The check is skipped on machines without xmllint. The quotes keep a path with spaces in one
    // argument.
    if (HasTool("xmllint")) {
        EXPECT_EQ(0, RunCommand("xmllint --noout '" + path + "' 2>&1"));
    }
    // Compares the whole dump, so an extra, missing or reordered element fails as well as a wrong
    // value.
    EXPECT_EQ(c.dump + WithRoot(kValuesDump, c.name), DumpScript(path));

    ReadJob read;
    ASSERT_EQ(1, PARAMS_ParserJobDeck_Ex(U16(path).c_str(), read.job.get()));
    EXPECT_EQ(c.kind, read->Kind);
    // Also checks the order of the sources and, in Convert, that the cover picture is not among
    // them.
    EXPECT_EQ(c.readSources, SourcesOf(*read.job));
    EXPECT_EQ(c.readTargets, TargetsOf(*read.job));
    EXPECT_EQ(c.picture, U8(read->CoverFile));
    EXPECT_EQ(c.addAllCover, read->AddAllCover);
    EXPECT_EQ(c.redHead, U8(read->RedHeadFile));
    // Wrapped in u16string so that the characters are compared; two bare char16_t pointers would
    // compare by address.
    EXPECT_EQ(u"/work", std::u16string(read->WorkDir));
    EXPECT_EQ(u"/opt/dravo/bin", std::u16string(read->AppDir));
    EXPECT_EQ(20001, read->JobID);
    EXPECT_EQ(u"Vemra Dravo", std::u16string(read->WndName));
    EXPECT_EQ(u"3000", std::u16string(read->Server));
    EXPECT_EQ(u"", std::u16string(read->PrinterName));
    EXPECT_EQ(7, read->KeyType);
    EXPECT_EQ(nullptr, read->KeyData);
    EXPECT_EQ(0, read->KeyLength);
    EXPECT_EQ(path, U8(read->ScriptPath));
    // A template object must exist exactly when the source has a template name. In Convert, a.pdf
    // with "QUIR" needs one and the text file without a name must have none.
    for (const JobSourceItem* source = read->Sources; source != nullptr; source = source->Next)
        EXPECT_EQ(source->TemplateName[0] != 0, source->Template != nullptr) << U8(source->Path);
}

// Case names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Jobs, RunFormRoundTrip, ::testing::ValuesIn(kRunFormCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace jobdeck::test

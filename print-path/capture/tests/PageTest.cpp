// Pages: replay, blank-page removal with the page-number map, slide boxes,
// the log and the save results.
#include <sys/stat.h>

#include <cstring>

#include "PrintEnv.h"
#include "PrintTestSupport.h"
#include "settings/ParaTPLX.h"

namespace {

// True for a folder as well as a file; a path that stat can't reach counts as absent.
bool Exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

// The queued text is drawn when the page ends. A second EndPage must still return 0 but add
// nothing: the newline in the searched text ties "once" to the end of its line, so "onceonce"
// would not match.
TEST_F(PrintTest, EndPageTwiceReplaysOnce)
{
    const std::string book = Path("out/twice.quir");
    auto settings = Settings(book);
    CPrnQUIRDoc* doc = Begin(*settings);
    FontRecord font = MakeFont(u"DejaVu Sans");
    CPrnPage* page = doc->NewPage(0, 0, 2100, 2970);
    page->StartPage();
    // UseFont gives the font's id in the document, and the run refers to its font by that id.
    TextRecord run = MakeRun(u"once", page->UseFont(&font), 10, 100, 100);
    page->QueueText(&run);
    EXPECT_EQ(page->EndPage(), 0);
    EXPECT_EQ(page->EndPage(), 0);
    ASSERT_EQ(doc->FinalSave(), 0);
    int status = 0;
    const std::string listing = ReadBook(book, "", &status);
    EXPECT_NE(listing.find("PLAIN 1 once\n"), std::string::npos) << listing;
}

TEST_F(PrintTest, BlankPagesAreRemovedAndMapped)
{
    // A template that removes blank pages, found through dirtpl.map.
    const std::string tpl = Path("config/blank.tplx");
    WriteFile(tpl, "[GeneralInformation]\r\nQUIRFileType=1\r\n[AdvancedInfo]\r\nDeleteBlankPage=1\r\n");
    ::mkdir(Path("config/Korrind").c_str(), 0700);
    ::mkdir(Path("config/Korrind/Vemra Dravo").c_str(), 0700);
    ::mkdir(Path("config/Korrind/Vemra Dravo/5.0").c_str(), 0700);
    ::mkdir(Path("config/Korrind/Vemra Dravo/5.0/ParamTPL").c_str(), 0700);
    // The map ties the name Blank, which the settings below ask for, to the template's path. The
    // folders above are made one level at a time because mkdir creates no parents.
    WriteFile(Path("config/Korrind/Vemra Dravo/5.0/ParamTPL/dirtpl.map"), "[TPLFileMap]\r\nBlank=" + tpl + "\r\n");
    const std::string book = Path("out/blank.quir");
    auto settings = Settings(book, u"Blank");
    CPrnQUIRDoc* doc = Begin(*settings);
    // An assertion, since the next line goes through the pointer: a failed lookup ends the test
    // here.
    ASSERT_NE(doc->Template(), nullptr);
    EXPECT_EQ(doc->Template()->GetNormalOptions()->DeleteBlankPage, 1);
    FontRecord font = MakeFont(u"DejaVu Sans");
    for (int k = 0; k < 3; ++k) {
        CPrnPage* page = doc->NewPage(0, 0, 2100, 2970);
        page->StartPage();
        // The middle page, k = 1, gets no record at all and is the one to be removed.
        if (k != 1) {
            // Immediate records only: the page is not blank.
            TextRecord run = MakeRun(k == 0 ? u"one" : u"three", 1, 10, 100, 100);
            page->AddText(&run, &font);
        }
        page->EndPage();
    }
    ASSERT_EQ(doc->FinalSave(), 0);
    // The index is the page's place as drawn, from 0; the value is its number in the saved book,
    // from 1, or 0 if it was removed. So the third page becomes page 2.
    EXPECT_EQ(doc->PageNumberMap(), (std::vector<int32_t>{1, 0, 2}));
    int status = 0;
    const std::string listing = ReadBook(book, "", &status);
    EXPECT_NE(listing.find("PAGES 2\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("PLAIN 2 three"), std::string::npos) << listing;
}

// The slide's 254 by 190.5 becomes 2540 by 1905 in page units, ten times as much. On a page of
// 2970 by 2100 this leaves margins of (2970 - 2540) / 2 = 215 left and right and (2100 - 1905) / 2
// = 97.5 above and below.
TEST_F(PrintTest, SlideBoxesAreCentred)
{
    const std::string book = Path("out/slides.quir");
    auto settings = Settings(book);
    // The extension is in capitals, and the slide size must be applied all the same.
    printcap::SetFieldText(settings->srcFile, kPrintTextUnits, u"talk.PPTX");
    settings->pptWidth = 254;
    settings->pptHeight = 190.5;
    CPrnQUIRDoc* doc = Begin(*settings);
    auto* page = static_cast<CPrnQUIRPage*>(doc->NewPage(0, 0, 2970, 2100));
    ASSERT_EQ(page->StartPage(), 0);
    // BodyBox holds left, top, right and bottom edges, while the saved box further down is written
    // as left, top, width and height. The same area thus reads 2755 here and 2540 there for its
    // third number.
    const double* box = page->BodyBox();
    EXPECT_DOUBLE_EQ(box[0], 215);
    EXPECT_DOUBLE_EQ(box[1], 97.5);
    EXPECT_DOUBLE_EQ(box[2], 2970 - 215);
    EXPECT_DOUBLE_EQ(box[3], 2100 - 97.5);
    page->EndPage();
    ASSERT_EQ(doc->FinalSave(), 0);
    int status = 0;
    const std::string listing = ReadBook(book, "--dump", &status);
    // The document's default boxes are the first page's full size.
    EXPECT_NE(listing.find("<PhysicalBox>0 0 2970 2100</PhysicalBox>"), std::string::npos) << listing;
    EXPECT_NE(listing.find("<ApplicationBox>215 97.5 2540 1905</ApplicationBox>"), std::string::npos) << listing;
}

TEST_F(PrintTest, WithoutTemplateFinalSaveFailsAndWritesNothing)
{
    const std::string book = Path("out/none.quir");
    auto settings = Settings(book, u"");
    CPrnQUIRDoc* doc = Begin(*settings);
    FontRecord font = MakeFont(u"DejaVu Sans");
    CPrnPage* page = doc->NewPage(0, 0, 2100, 2970);
    page->StartPage();
    // With no template there is no font id to give: the answer is -1, where ids start at 1. The
    // page can still be ended, and the failure shows again in the result of FinalSave.
    EXPECT_EQ(page->UseFont(&font), -1);
    page->EndPage();
    EXPECT_EQ(doc->FinalSave(), -1);
    EXPECT_FALSE(Exists(book));
}

TEST_F(PrintTest, FailedSaveKeepsTheLogAndAnEarlierFile)
{
    // The output's folder holds a folder of the output's name: the save fails.
    const std::string book = Path("out/taken.quir");
    ::mkdir(book.c_str(), 0700);
    auto settings = Settings(book);
    CPrnQUIRDoc* doc = Begin(*settings);
    CPrnPage* page = doc->NewPage(0, 0, 2100, 2970);
    page->StartPage();
    page->EndPage();
    EXPECT_NE(doc->FinalSave(), 0);
    // The log lies beside the output, under its name plus ".log", so the folder that blocks the
    // save doesn't block the log.
    EXPECT_TRUE(Exists(book + ".log"));

    // An existing output survives a job until its save succeeds.
    const std::string kept = Path("out/kept.quir");
    WriteFile(kept, "earlier");
    auto second = Settings(kept);
    CPrnQUIRDoc* other = Begin(*second);
    struct stat info {};
    ASSERT_EQ(::stat(kept.c_str(), &info), 0);
    // "earlier" is seven bytes. The same size after Begin shows that starting a job neither
    // empties nor removes the old output.
    EXPECT_EQ(info.st_size, 7);
    // EndPage is left out here, and the save must succeed with the page still open.
    other->NewPage(0, 0, 100, 100)->StartPage();
    EXPECT_EQ(other->FinalSave(), 0);
    ASSERT_EQ(::stat(kept.c_str(), &info), 0);
    EXPECT_GT(info.st_size, 7);
}

// Two documents are made from one record and the first is deleted; a null document must be
// accepted, and the builder must still be able to make a third.
TEST_F(PrintTest, BuilderAnswersVersionAndDeletesDocumentsOnce)
{
    EXPECT_EQ(m_builder->Version(), 254);
    JobRecord record {};
    printcap::SetFieldText(record.outputPath, kPrintTextUnits, u"/ignored/by/default.quir");
    CPrnDoc* first = m_builder->NewDocument(&record);
    m_builder->NewDocument(&record);
    m_builder->DeleteDocument(first);
    m_builder->DeleteDocument(nullptr);
    auto* doc = static_cast<CPrnQUIRDoc*>(m_builder->NewDocument(&record));
    // Without SetOutputPath the default path holds, not the record's.
    EXPECT_EQ(printcap::FieldText(doc->Record().outputPath, kPrintTextUnits).find(u"/ignored"), std::u16string::npos);
    EXPECT_EQ(m_builder->Language(), 1);
}

// Fonts share an id when their names differ only in case, but a change of style makes a new one:
// both plain fonts get 1, the bold one 2.
TEST_F(PrintTest, FontsMatchWithoutCaseAndDigestsAreMd5)
{
    auto settings = Settings(Path("out/fonts.quir"));
    CPrnQUIRDoc* doc = Begin(*settings);
    CPrnPage* page = doc->NewPage(0, 0, 2100, 2970);
    page->StartPage();
    FontRecord lower = MakeFont(u"dejavu sans"), upper = MakeFont(u"DejaVu Sans"), bold = MakeFont(u"DejaVu Sans");
    bold.bold = 1;
    EXPECT_EQ(page->UseFont(&lower), 1);
    EXPECT_EQ(page->UseFont(&upper), 1);
    EXPECT_EQ(page->UseFont(&bold), 2);
    ASSERT_NE(doc->FindFont(1), nullptr);
    // Counts later matches, not the first use: "dejavu sans" added the entry and "DejaVu Sans"
    // matched it once.
    EXPECT_EQ(doc->FindFont(1)->matchCount, 1);
    EXPECT_EQ(doc->FindFont(3), nullptr);

    uint8_t digest[16] = {};
    // The digest calls return 1 for success and 0 for failure, unlike the page and save calls,
    // where 0 is success.
    ASSERT_EQ(doc->DigestBuffer("abc", 3, digest), 1);
    const uint8_t abc[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                             0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    EXPECT_EQ(std::memcmp(digest, abc, 16), 0);
    WriteFile(Path("abc.bin"), "abc");
    const std::string file = Path("abc.bin");
    uint8_t fromFile[16] = {};
    // Each byte of the path is widened to one UTF-16 unit, which is right only for an ASCII path.
    ASSERT_EQ(doc->DigestFile(std::u16string(file.begin(), file.end()).c_str(), fromFile), 1);
    EXPECT_EQ(std::memcmp(fromFile, abc, 16), 0);
    EXPECT_EQ(doc->DigestFile(u"/nonexistent/file", fromFile), 0);
}

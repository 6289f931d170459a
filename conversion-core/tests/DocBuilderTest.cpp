// The document builder: pages, colours, content blocks, saving, the book
// information and the background template.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sstream>

#include "CoreTestSupport.h"
#include "core/BookInfo.h"
#include "core/ConvertContext.h"
#include "core/DocBuilder.h"
#include "core/OlderContainer.h"
#include "core/PageBuilder.h"
#include "qob/objects/Path.h"

namespace {

constexpr int32_t kSubsetA = 1;
constexpr int32_t kSubsetFull = 16;  // parts coded against the schema

// Fixture with one initialised builder that works in a subfolder of the test's own folder. Its
// parameters name no output path, which matters to the tests of the early save.
class DocBuilder : public CoreTest
{
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        ::mkdir(Path("work").c_str(), 0700);
        m_work = WidePath("work");
        // The parameters keep only a pointer into m_work, so that string is a member and must stay
        // unchanged while the builder is in use.
        m_params.WorkingFolder = m_work.c_str();
        ASSERT_EQ(m_builder.Initialize(&m_params, kSubsetA, nullptr, nullptr), 0);
    }
    void TearDown() override
    {
        // The builder is released first, while its working folder still exists; CoreTest::TearDown
        // deletes the whole tree. The container folder is set back here because ZidSource changes
        // it outside the builder.
        m_builder.Release();
        SetOlderContainerFolder("");
        CoreTest::TearDown();
    }

    // The page is made with new and handed to the builder through AddPage; no test deletes it. The
    // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    CZulPageBuilder* NewPage(int32_t number)
    {
        auto* page = new CZulPageBuilder;
        EXPECT_EQ(page->Initialize(&m_builder), 0);
        EXPECT_TRUE(m_builder.AddPage(page));
        page->PageNumber = number;
        page->SetPageBoxes({0.0, 0.0, 1000.0, 1000.0});
        return page;
    }

    // A filled rectangle on the page, so that the page has content.
    void Draw(CZulPageBuilder* page)
    {
        auto* path = static_cast<IQOBPath*>(m_builder.GetObjectFactory()->CreateObject(QOB_KIND_PATH));
        auto* ref = static_cast<IQOBGraphicRef*>(m_builder.GetObjectFactory()->CreateObject(QOB_KIND_GRAPHIC_REF));
        path->AddRect(10, 10, 100, 100);
        // The path becomes a resource of the page, and the reference to it is what goes into the
        // content.
        page->AddPageResource(path);
        ref->SetGraphicUnit(path);
        ASSERT_EQ(page->AddContent(ref), 0);
    }

    // Saves under the fixed name book.quir, so a test can go on to read other items from the same
    // book after this call.
    std::string SaveAndReadMain()
    {
        std::u16string out = WidePath("book.quir");
        EXPECT_EQ(m_builder.Save(out.c_str(), kSubsetA, nullptr, 2, false), 0);
        int status = 0;
        std::string main = ReadBookItem(Path("book.quir"), "/__main.xml", &status);
        EXPECT_EQ(status, 0) << main;
        return main;
    }

    std::u16string m_work;
    ConvertParams m_params{};
    CZulDocBuilder m_builder;
};

// Two pages share the number 4 on purpose: the one added first must be found, and a number nobody
// has gives null.
TEST_F(DocBuilder, FindPageGivesTheFirstPageWithTheNumber)
{
    CZulPageBuilder* first = NewPage(4);
    NewPage(4);
    CZulPageBuilder* other = NewPage(5);
    EXPECT_EQ(m_builder.FindPage(4), first);
    EXPECT_EQ(m_builder.FindPage(5), other);
    EXPECT_EQ(m_builder.FindPage(6), nullptr);
    EXPECT_FALSE(m_builder.AddPage(nullptr));
    EXPECT_EQ(first->docBuilder, &m_builder);
}

// Both halves count: the error code tells the caller, and no empty book may be left at the target.
TEST_F(DocBuilder, SavingWithoutPagesWritesNothingAndSaysSo)
{
    std::u16string out = WidePath("book.quir");
    EXPECT_EQ(m_builder.Save(out.c_str(), kSubsetA, nullptr, 2, false), QUIR_E_NOTHING_BUILT);
    EXPECT_FALSE(FileExists(Path("book.quir")));
}

// A null result for (255, 0, 0, 0) means that no draw parameter is needed, not that the call
// failed. The first argument is part of a colour's identity: 128 and 255 with the same 10, 20, 30
// give two objects.
TEST_F(DocBuilder, OpaqueBlackNeedsNoColourAndEachColourIsMadeOnce)
{
    CZulPageBuilder* page = NewPage(1);
    EXPECT_EQ(page->GetColor(255, 0, 0, 0), nullptr);
    IQOBDrawParam* first = page->GetColor(255, 10, 20, 30);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(page->GetColor(255, 10, 20, 30), first);
    IQOBDrawParam* other = page->GetColor(128, 10, 20, 30);
    EXPECT_NE(other, nullptr);
    EXPECT_NE(other, first);
}

// Asking for the layer repeatedly gives the same block, even after drawing. Once it is closed, the
// next drawing opens another, and the book holding both must still pass the package reader.
TEST_F(DocBuilder, ContentGoesIntoOneBlockUntilItIsClosed)
{
    CZulPageBuilder* page = NewPage(1);
    IQOBPageBlock* first = page->GetContentLayer();
    ASSERT_NE(first, nullptr);
    Draw(page);
    EXPECT_EQ(page->GetContentLayer(), first);
    // The layer's record is filled in before the layer is closed.
    page->layerRecord = {0, 0, 500, 500};
    page->CloseContentLayer();
    Draw(page);
    IQOBPageBlock* second = page->GetContentLayer();
    EXPECT_NE(second, first);
    EXPECT_EQ(page->AddContent(nullptr), QUIR_E_NO_OBJECT);
    std::u16string out = WidePath("book.quir");
    ASSERT_EQ(m_builder.Save(out.c_str(), kSubsetA, nullptr, 2, false), 0);
    int status = 0;
    std::string listing = ReadBookListing(Path("book.quir"), &status);
    EXPECT_EQ(status, 0) << listing;
}

namespace {

// The listing without the lines that carry the book's own identifier.
std::string ListingWithoutIds(const std::string& book)
{
    // A reader failure is put in front of the text as "status N: ", so a failed search in the
    // result can be traced to the reader.
    int status = 0;
    std::istringstream listing(ReadBookListing(book, &status));
    std::string kept;
    for (std::string line; std::getline(listing, line);)
        if (line.find("DocID") == std::string::npos)
            kept += line + "\n";
    return status == 0 ? kept : "status " + std::to_string(status) + ": " + kept;
}

// Counts direct entries only, without descending into subfolders. With the error_code overloads a
// folder that cannot be opened counts as 0 instead of throwing.
size_t EntriesIn(const std::string& folder)
{
    std::error_code ec;
    size_t count = 0;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        ++count;
    return count;
}

}  // namespace

// Compares entry counts from before and after, in the work folder and beside the target, so
// leftovers under any name are noticed.
TEST_F(DocBuilder, ASaveStartedEarlyAndGivenUpLeavesTheWorkFolderAsItWas)
{
    // Separate parameters, because an early save needs the output path that the fixture's
    // parameters lack.
    ConvertParams params{};
    params.WorkingFolder = m_work.c_str();
    const std::u16string out = WidePath("never.quir");
    params.OutputPath = out.c_str();
    // Taken after the fixture's builder was initialised, so whatever that one placed here is part
    // of the baseline.
    const size_t before = EntriesIn(Path("work"));
    // Nothing is left beside the target either.
    const size_t besideTarget = EntriesIn(Path(""));
    {
        // The inner block ends this builder's life before the final counts, so both Release and
        // the destructor have run by then.
        CZulDocBuilder builder;
        ASSERT_EQ(builder.Initialize(&params, kSubsetFull, nullptr, nullptr), 0);
        builder.StartPageSave();
        builder.StartPageSave();  // once running, a second start changes nothing
        // The save runs: its package is staged in the work folder.
        EXPECT_GT(EntriesIn(Path("work")), before);
        builder.Release();
    }
    EXPECT_EQ(EntriesIn(Path("work")), before);
    EXPECT_EQ(EntriesIn(Path("")), besideTarget);
    struct stat st {};
    EXPECT_NE(::stat(Path("never.quir").c_str(), &st), 0);
}

TEST_F(DocBuilder, AnEarlySaveWithoutAnOutputPathLeavesThePagesForSave)
{
    // The fixture's builder has no output path: the start is refused and
    // the book is saved whole, as without it.
    m_builder.StartPageSave();
    Draw(NewPage(1));
    // With no early save running, the flush reports success but gives up no page: the count stays
    // 1 and Save still finds the page.
    ASSERT_EQ(m_builder.FlushFinishedPages(), 0);
    EXPECT_EQ(m_builder.GetPageCount(), 1u);
    std::u16string out = WidePath("book.quir");
    ASSERT_EQ(m_builder.Save(out.c_str(), kSubsetA, nullptr, 2, false), 0);
    EXPECT_NE(ListingWithoutIds(Path("book.quir")).find("Page_1"), std::string::npos);
}

// The first value wins; the later 0.5 is ignored without an error.
TEST_F(DocBuilder, TheUnitIsHandedOverOnce)
{
    m_builder.SetUnit(0.25);
    m_builder.SetUnit(0.5);
    EXPECT_EQ(m_builder.GetUnit(), 0.25);
}

TEST_F(DocBuilder, BookInformationWithoutOptionsNamesTheKit)
{
    NewPage(1);
    Draw(m_builder.FindPage(1));
    ConvertContext context;
    // A missing context is an error, while a context without options is accepted and falls back to
    // the kit's own name and version. Having no cover path only sets coverMissing.
    EXPECT_EQ(m_builder.WriteBookInfo(nullptr, 2), QUIR_E_BOOK_INFO);
    ASSERT_EQ(m_builder.WriteBookInfo(&context, 2), 0);
    EXPECT_TRUE(m_builder.coverMissing);
    std::string main = SaveAndReadMain();
    EXPECT_NE(main.find("QUIRConvertKit"), std::string::npos) << main;
    EXPECT_NE(main.find("5.0.0.0"), std::string::npos) << main;
    EXPECT_NE(main.find("KorrindVemra"), std::string::npos) << main;
}

TEST_F(DocBuilder, TheEditionComesFromTheMachineSettings)
{
    // Lands in the test's private registry.ini, to which DRAVO_REGISTRY points, and has to be
    // there before WriteBookInfo looks up the edition.
    WriteRegistry("[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Version]\nVersion=PRO\n");
    NewPage(1);
    Draw(m_builder.FindPage(1));
    ConvertOptions options;
    ConvertContext context;
    context.Options = &options;
    ASSERT_EQ(m_builder.WriteBookInfo(&context, 2), 0);
    std::string main = SaveAndReadMain();
    EXPECT_NE(main.find("Vemra Dravo 5.0.0.0"), std::string::npos) << main;
    EXPECT_NE(main.find("Professional Edition"), std::string::npos) << main;
}

TEST_F(DocBuilder, ACoverFileIsStoredWithItsExtension)
{
    NewPage(1);
    Draw(m_builder.FindPage(1));
    // Four marker bytes and twelve of text make 16, the size searched for in the listing below.
    // The space after \xE0 also ends the escape; a "c" directly behind it would be read as another
    // hex digit.
    const std::string jpeg("\xFF\xD8\xFF\xE0 cover bytes", 16);
    WriteFile(Path("front.jpg"), jpeg);
    std::u16string cover = WidePath("front.jpg");
    ConvertContext context;
    context.CoverImagePath = cover.c_str();
    ASSERT_EQ(m_builder.WriteBookInfo(&context, 2), 0);
    EXPECT_FALSE(m_builder.coverMissing);
    SaveAndReadMain();
    int status = 0;
    std::string listing = ReadBookListing(Path("book.quir"), &status);
    EXPECT_NE(listing.find("ITEM 16 "), std::string::npos) << listing;
}

// Months count from 0 in tm, so 8 is September and the text is 2012-9-5. Noon keeps the day the
// same in time zones up to eleven hours away from UTC.
TEST(BookInfo, TheDateIsWrittenWithoutLeadingZeros)
{
    std::tm day{};
    day.tm_year = 2012 - 1900;
    day.tm_mon = 8;
    day.tm_mday = 5;
    day.tm_hour = 12;
    EXPECT_EQ(FormatCreationDate(timegm(&day)), u"2012-9-5");
    day.tm_year = 2024 - 1900;
    day.tm_mon = 11;
    day.tm_mday = 31;
    EXPECT_EQ(FormatCreationDate(timegm(&day)), u"2024-12-31");
}

// Null and empty both count as the standard edition, and a code outside the table is shown
// unchanged.
TEST(BookInfo, EditionCodesHaveDisplayNames)
{
    const std::string standard = "STD", pro = "PRO", enterprise = "ENT", odd = "XYZ", empty;
    EXPECT_EQ(EditionName(nullptr), u"Standard Edition");
    EXPECT_EQ(EditionName(&empty), u"Standard Edition");
    EXPECT_EQ(EditionName(&standard), u"Standard Edition");
    EXPECT_EQ(EditionName(&pro), u"Professional Edition");
    EXPECT_EQ(EditionName(&enterprise), u"Enterprise Edition");
    EXPECT_EQ(EditionName(&odd), u"XYZ");
}

// Records of the older-container library: every text is bounded by its slot
// and by the size the library gave.
struct RecordCase {
    const char* name;
    // The size told to the parser, not that of the buffer, which holds 2048 bytes in each case.
    // Reading past this size would therefore find real text and fail the comparison.
    size_t size;
    bool fill;  // no terminator anywhere
    std::string title, author, webAddress;
    int32_t pageCount;
};

// In the record the title starts at 0, the author at 256, the page count at 768 and the web
// address at 1284.
TEST(BookInfo, RecordTextsAreBoundedBySlotAndSize)
{
    std::vector<uint8_t> record(2048, 0);
    auto put = [&](size_t at, const std::string& text) { std::copy(text.begin(), text.end(), record.begin() + at); };
    put(0, "Title");
    put(256, "Author");
    put(1284, "www");
    int32_t pages = 321;
    std::memcpy(record.data() + 768, &pages, 4);
    std::vector<uint8_t> filled(2048, 'A');

    // With 259 bytes the author's slot has only bytes 256 to 258, hence "Aut". With 770 bytes just
    // two of the page count's four are there, so it stays 0. In the filled record each text stops
    // at its slot's 256 characters, and four bytes of 'A' (0x41) read as the number 0x41414141.
    const RecordCase cases[] = {
        {"whole record", 2048, false, "Title", "Author", "www", 321},
        {"cut inside the author", 259, false, "Title", "Aut", "", 0},
        {"cut inside the page count", 770, false, "Title", "Author", "", 0},
        {"no terminators", 2048, true, std::string(256, 'A'), std::string(256, 'A'), std::string(256, 'A'),
         0x41414141},
        {"nothing", 0, false, "", "", "", 0},
    };
    for (const RecordCase& c : cases) {
        ZidBookInfo info;
        ParseZidBookInfo(c.fill ? filled.data() : record.data(), c.size, info);
        EXPECT_EQ(info.title, c.title) << c.name;
        EXPECT_EQ(info.author, c.author) << c.name;
        EXPECT_EQ(info.webAddress, c.webAddress) << c.name;
        EXPECT_EQ(info.pageCount, c.pageCount) << c.name;
        EXPECT_LE(info.publisher.size(), 256u) << c.name;
        EXPECT_LE(info.bookNumber.size(), 256u) << c.name;
    }
    ZidBookInfo none;
    // A null record is ignored even though the size claims 100 bytes.
    ParseZidBookInfo(nullptr, 100, none);
    EXPECT_TRUE(none.title.empty());
}

// A ZID source with the stand-in library: its cover and its record.
class ZidSource : public DocBuilder
{
protected:
    // Writes the record next to the source path as book.zid.info; book.zid itself is not created
    // here. The page is drawn up front because a book without pages cannot be saved.
    void SetUp() override
    {
        DocBuilder::SetUp();
        SetOlderContainerFolder(QUIRCORE_FAKES_DIR);
        NewPage(1);
        Draw(m_builder.FindPage(1));
        m_source = WidePath("book.zid");
        m_context.SourcePath = m_source.c_str();
        // 1540 is the end of the last slot, 1284 + 256. That slot, the web address, is left at
        // zero so that a test can see how an empty value is treated.
        std::vector<uint8_t> record(1540, 0);
        auto put = [&](size_t at, const std::string& text) {
            std::copy(text.begin(), text.end(), record.begin() + at);
        };
        put(0, Gbk("书的名字"));
        put(256, Gbk("作者甲"));
        put(512, "Publisher");
        put(772, "ISBN 7");
        put(1028, "16K");
        int32_t pages = 120;
        std::memcpy(record.data() + 768, &pages, 4);
        WriteFile(Path("book.zid.info"), std::string(record.begin(), record.end()));
    }

    std::u16string m_source;
    ConvertContext m_context;
};

// Searches the main item for labels as well as values, since each filled slot is written as a
// named entry.
TEST_F(ZidSource, TheRecordBecomesAuthorTitleAndCustomInformation)
{
    ASSERT_EQ(m_builder.WriteBookInfo(&m_context, 1), 0);
    std::string main = SaveAndReadMain();
    for (const char* expected : {"书的名字", "作者甲", "作者", "书名", "出版社", "Publisher", "书号", "ISBN 7", "页数",
                                 "120", "开本", "16K", "开发商ID"})
        EXPECT_NE(main.find(expected), std::string::npos) << expected << "\n" << main;
    // The whole label is needed here: its first three characters alone are the publisher's label,
    // which is present.
    EXPECT_EQ(main.find("出版社网址"), std::string::npos) << "empty values are left out";
}

// Version 1.0 has no custom information at all (the kernel refuses to save
// it in a 1.0 book): only title and author are written.
TEST_F(ZidSource, VersionOneZeroGetsNoCustomInformation)
{
    ASSERT_EQ(m_builder.WriteBookInfo(&m_context, 0), 0);
    std::string main = SaveAndReadMain();
    EXPECT_NE(main.find("作者甲"), std::string::npos) << main;
    EXPECT_EQ(main.find("书号"), std::string::npos) << main;
    EXPECT_EQ(main.find("开发商ID"), std::string::npos) << main;
}

// The extra file beside the source holds nothing; its presence alone sets up the case. The record
// must still parse as before, shown by the book number.
TEST_F(ZidSource, ALibraryClaimingMoreThanItWasGivenIsBounded)
{
    WriteFile(Path("book.zid.grow"), "");
    ASSERT_EQ(m_builder.WriteBookInfo(&m_context, 1), 0);
    std::string main = SaveAndReadMain();
    EXPECT_NE(main.find("ISBN 7"), std::string::npos) << main;
}

TEST_F(ZidSource, TheCoverIsStoredAsJpeg)
{
    int status = 0;
    // The BMP3 prefix sets the format, as the name's ending .cover says nothing about it.
    RunCommand("convert -size 8x6 xc:red BMP3:'" + Path("book.zid.cover") + "' 2>&1", &status);
    if (status != 0)
        GTEST_SKIP() << "ImageMagick is not available";
    ASSERT_EQ(m_builder.WriteBookInfo(&m_context, 1), 0);
    EXPECT_FALSE(m_builder.coverMissing);
    SaveAndReadMain();
    std::string listing = ReadBookListing(Path("book.quir"), &status);
    std::string coverItem;
    // Walks the listing's ITEM lines and takes what follows the last space, the item's path. If
    // several items match, the last one is kept.
    for (size_t at = listing.find("ITEM "); at != std::string::npos; at = listing.find("ITEM ", at + 1)) {
        std::string line = listing.substr(at, listing.find('\n', at) - at);
        if (line.find(".jpg") != std::string::npos)
            coverItem = line.substr(line.rfind(' ') + 1);
    }
    ASSERT_FALSE(coverItem.empty()) << listing;
    std::string jpeg = ReadBookItem(Path("book.quir"), coverItem, &status);
    WriteFile(Path("cover.jpg"), jpeg);
    // Asks for the format and the dimensions, so that a renamed BMP or a scaled picture would not
    // pass.
    std::string format = RunCommand("identify -format '%m %wx%h' '" + Path("cover.jpg") + "'", &status);
    EXPECT_EQ(format, "JPEG 8x6");
    // The temporary cover file is gone.
    EXPECT_EQ(RunCommand("ls '" + Path("work") + "' | grep -c '^Cover'", &status), "0\n");
}

// The picture is 20 by 10 while its box is 1000 by 1000, the size of the page. A null path is
// refused, and the later call with a real file still works.
TEST_F(DocBuilder, TheBackgroundImageBecomesATemplateOfEveryPage)
{
    int status = 0;
    RunCommand("convert -size 20x10 xc:blue PNG24:'" + Path("back.png") + "' 2>&1", &status);
    if (status != 0)
        GTEST_SKIP() << "ImageMagick is not available";
    NewPage(1);
    Draw(m_builder.FindPage(1));
    std::u16string image = WidePath("back.png");
    EXPECT_FALSE(m_builder.SetBackgroundImage(nullptr, {0, 0, 100, 100}));
    ASSERT_TRUE(m_builder.SetBackgroundImage(image.c_str(), {0, 0, 1000, 1000}));
    std::u16string out = WidePath("book.quir");
    ASSERT_EQ(m_builder.Save(out.c_str(), kSubsetA, nullptr, 2, false), 0);
    std::string document = ReadBookItem(Path("book.quir"), "/Doc_1/Document.xml", &status);
    EXPECT_NE(document.find("Background"), std::string::npos) << document;
}

// A document that records the reading modes it is given.
class ReadingModeDoc : public IQOBDoc
{
public:
    // The getters give null and the setters do nothing, so AddReadingMode is the one call that
    // leaves a trace.
    IQOBObjectFactory* GetObjectFactory() override { return nullptr; }
    void SetDefaultUnit(double) override {}
    void SetPageBox(int32_t, const QOBPageBox&) override {}
    IQOBDocInfo* GetDocInfo() override { return nullptr; }
    IQOBPage* AddPage() override { return nullptr; }
    void RemovePage(IQOBPage*) override {}
    IQOBTemplatePage* AddTemplatePage() override { return nullptr; }
    IQOBOutlineRoot* GetOutlines() override { return nullptr; }
    IQOBResource* GetPublicRes() override { return nullptr; }
    IQOBSecurity* GetSecurity() override { return nullptr; }
    IQOBActionList* GetActions() override { return nullptr; }
    IQOBStructureRoot* GetStructureRoot() override { return nullptr; }
    IQOBPageSections* CreatePageSections() override { return nullptr; }
    int32_t FlushPages(int32_t) override { return 1; }
    int32_t GetWrittenPageCount() override { return -1; }
    void SetDefaultColorSpace(IQOBColorSpace*) override {}
    void SetDefaultReadingMode(int32_t) override {}
    void AddReadingMode(const ReadingModeEntry& mode) override { modes.push_back({mode.screenSize, mode.type}); }

    // Pairs of screen size and type, in the order in which they were added.
    std::vector<std::pair<int32_t, int32_t>> modes;
};

TEST(Permissions, AreAddedOnlyForVersionOneTwo)
{
    struct Case {
        int32_t version;
        int32_t phone, pad, pc;
        std::vector<std::pair<int32_t, int32_t>> modes;
    };
    // Versions 0 and 1 add nothing; 2 and 3 add one entry each for phone (0), pad (1) and PC (2).
    // A setting of 0 becomes type 1, and a nonzero one becomes type 0: in the last row phone 1
    // gives {0, 0}, pad 0 gives {1, 1} and PC 5 gives {2, 0}.
    const Case cases[] = {
        {0, 0, 0, 0, {}},
        {1, 0, 0, 0, {}},
        {2, 0, 1, 1, {{0, 1}, {1, 0}, {2, 0}}},
        {3, 1, 0, 5, {{0, 0}, {1, 1}, {2, 0}}},
    };
    for (const Case& c : cases) {
        ConvertOptions options;
        options.QUIRVersion = c.version;
        options.ReadModePhone = c.phone;
        options.ReadModePad = c.pad;
        options.ReadModePC = c.pc;
        ReadingModeDoc doc;
        CZulDocBuilder::ApplyPermissions(&options, &doc);
        EXPECT_EQ(doc.modes, c.modes) << "version " << c.version;
    }
    ReadingModeDoc doc;
    CZulDocBuilder::ApplyPermissions(nullptr, &doc);
    EXPECT_TRUE(doc.modes.empty());
    ConvertOptions options;
    options.QUIRVersion = 2;
    // Has nothing to compare: the test passes if the call returns without touching the missing
    // document.
    CZulDocBuilder::ApplyPermissions(&options, nullptr);
}

}  // namespace

// JPEG and PNG covers of a ZID file are stored as they are.
class ZidPictureCover : public ZidSource, public ::testing::WithParamInterface<const char*>
{
};

// Runs once per picture format and compares the stored item with the cover byte for byte, so
// re-encoding would fail even if the picture looked the same.
TEST_P(ZidPictureCover, IsKeptAsItIs)
{
    const std::string format = GetParam();
    int status = 0;
    RunCommand("convert -size 5x4 xc:blue " + format + ":'" + Path("book.zid.cover") + "' 2>&1", &status);
    if (status != 0)
        GTEST_SKIP() << "ImageMagick is not available";
    // Read before WriteBookInfo runs, so the comparison uses the cover as it was first made.
    const std::string picture = ReadFile(Path("book.zid.cover"));
    ASSERT_EQ(m_builder.WriteBookInfo(&m_context, 1), 0);
    EXPECT_FALSE(m_builder.coverMissing);
    SaveAndReadMain();
    std::string listing = ReadBookListing(Path("book.quir"), &status);
    // The item's extension has to follow the picture's format, which the name book.zid.cover does
    // not reveal.
    const std::string extension = format == "PNG" ? ".png" : ".jpg";
    std::string coverItem;
    for (size_t at = listing.find("ITEM "); at != std::string::npos; at = listing.find("ITEM ", at + 1)) {
        std::string line = listing.substr(at, listing.find('\n', at) - at);
        if (line.find(extension) != std::string::npos)
            coverItem = line.substr(line.rfind(' ') + 1);
    }
    ASSERT_FALSE(coverItem.empty()) << listing;
    EXPECT_EQ(picture, ReadBookItem(Path("book.quir"), coverItem, &status));
}

// Googletest numbers the runs by position: 0 is PNG and 1 is JPEG.
INSTANTIATE_TEST_SUITE_P(Formats, ZidPictureCover, ::testing::Values("PNG", "JPEG"));

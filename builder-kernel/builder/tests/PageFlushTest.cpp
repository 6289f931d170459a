// A flush of several pages: the pages that write alone are written on several
// threads at once, the others in place, and the package receives what a flush
// page by page gives it, in the same order, also when a page fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "BuilderTestSupport.h"
#include "dravo_test/ScopedEnv.h"
#include "dravo_test/ThreadCount.h"
#include "document/Document.h"
#include "document/ObjectFactory.h"
#include "kernel/PackageWriter.h"
#include "kernel/PageWriters.h"
#include "kernel/Registry.h"
#include "qob/objects/Action.h"
#include "qob/objects/ColorSpace.h"
#include "qob/objects/DrawParam.h"
#include "qob/objects/Font.h"
#include "qob/objects/Image.h"
#include "qob/objects/Layer.h"
#include "qob/objects/Path.h"
#include "qob/objects/Shading.h"
#include "qob/objects/Text.h"

namespace {

// What a page holds beside its texts, paths and shadings.
enum Trait : unsigned {
    kPicture = 1,        // an image of a bitmap (a save's cluster takes it): written in place
    kSwapped = 2,        // its container swapped out: written in place
    kTwoContainers = 4,  // a second page resource container
    kNoFont = 8,         // a text without font: 4210 while its resources are written
    kEmptyActions = 16,  // an action list without actions: 1 after its resources
    kPictureFiles = 32,  // two images of picture files of their own: written alone, stored with the page
};

// Objects every page of a document refers to; the frame is held by the
// page resource containers of every third page but a swapped one.
struct SharedObjects {
    IQOBFont* font = nullptr;
    IQOBDrawParam* colour = nullptr;
    IQOBPath* frame = nullptr;
    IQOBColorSpace* space = nullptr;
};

template <class T>
T* Make(IQOBDoc* doc, int32_t kind)
{
    return static_cast<T*>(doc->GetObjectFactory()->CreateObject(kind));
}

SharedObjects AddSharedObjects(IQOBDoc* doc)
{
    SharedObjects shared;
    shared.font = Make<IQOBFont>(doc, QOB_KIND_FONT);
    shared.font->SetFontName(u"Body");
    static uint8_t program[] = {0, 1, 0, 0, 'f', 'o', 'n', 't'};
    const QOBNamedBuffer file{u"ttf", sizeof program, program};
    shared.font->AddFontFile()->SetFontData(&file);
    doc->GetPublicRes()->AddObject(shared.font);
    shared.colour = Make<IQOBDrawParam>(doc, QOB_KIND_DRAW_PARAM);
    shared.colour->SetFillColor(200, 10, 10);
    shared.colour->SetLineWidth(0.5);
    doc->GetPublicRes()->AddObject(shared.colour);
    shared.frame = Make<IQOBPath>(doc, QOB_KIND_PATH);
    shared.frame->AddRect(5, 5, 190, 270);
    shared.space = Make<IQOBColorSpace>(doc, QOB_KIND_COLOR_SPACE);
    shared.space->SetType(QOB_CS_RGB);
    shared.space->SetBitsPerComponent(8);
    doc->GetPublicRes()->AddObject(shared.space);
    return shared;
}

const char16_t* const kWords[] = {u"flush", u"pages", u"a&b", u"<tag>", u"\u00e9t\u00e9", u"x"};

// A page whose objects vary with its number; alike whenever it is built.
void AddMixedPage(IQOBDoc* doc, const SharedObjects& shared, int32_t number, unsigned traits)
{
    IQOBPage* page = doc->AddPage();
    const QOBPageBox box{0, 0, 200, 280};
    for (int32_t type : {QOB_BOX_PHYSICAL, QOB_BOX_APPLICATION, QOB_BOX_CONTENT})
        page->SetPageBox(type, box);
    IQOBResource* res = page->AddPageRes();
    IQOBPageBlock* block = page->GetContent()->AddLayer()->AddPageBlock();
    auto place = [&](IQOBGraphicUnit* unit, IQOBDrawParam* param) {
        auto* placed = Make<IQOBGraphicRef>(doc, QOB_KIND_GRAPHIC_REF);
        placed->SetGraphicUnit(unit);
        placed->SetBoundary(QOBRect{0, 0, 200, 280});
        if (param != nullptr)
            placed->SetDrawParam(param);
        block->AddPageObject(placed);
    };

    auto* own = Make<IQOBDrawParam>(doc, QOB_KIND_DRAW_PARAM);
    own->SetStrokeColor(number % 256, 20, 30);
    res->AddObject(own);
    for (int32_t t = 0; t <= number % 4; ++t) {
        auto* text = Make<IQOBText>(doc, QOB_KIND_TEXT);
        text->SetFont((traits & kNoFont) != 0 && t == 0 ? nullptr : shared.font);
        text->SetFontSize(9 + t);
        for (int32_t c = 0; c < 10 + number; ++c) {
            TextCodeRecord code{};
            code.text = kWords[(number + c + t) % std::size(kWords)];
            code.x = 10 + 7.25 * c;
            code.y = 20 + 12 * t;
            text->AddTextCode(code);
        }
        res->AddObject(text);
        place(text, t % 2 == 0 ? shared.colour : own);
    }
    auto* path = Make<IQOBPath>(doc, QOB_KIND_PATH);
    path->AddStart(10, 10);
    path->AddCubicBezier(20, 30 + number, 40, 50, 60, 10);
    path->AddClose(true);
    path->SetFill(number % 2 == 0);
    res->AddObject(path);
    place(path, own);
    if (number % 3 == 0 && (traits & kSwapped) == 0) {
        res->AddObject(shared.frame);
        place(shared.frame, nullptr);
    }
    if (number % 2 == 0) {
        auto* axial = Make<IQOBAxialShd>(doc, QOB_KIND_AXIAL_SHADING);
        axial->SetColorSpace(shared.space);
        axial->SetStartPoint(0, 0);
        axial->SetEndPoint(100 + number, 0);
        axial->SetStartColor(255, 0, 0);
        axial->SetEndColor(0, 0, 255);
        res->AddObject(axial);
        place(axial, nullptr);
    }
    if ((traits & kPicture) != 0) {
        const QOBBitmapInfoHeader info{40, 2, 2, 1, 24, 0, 0, 0, 0, 0, 0};
        const uint8_t pixels[16] = {static_cast<uint8_t>(number)};
        auto* image = Make<IQOBImage>(doc, QOB_KIND_IMAGE);
        image->SetImageData(&info, pixels);
        res->AddObject(image);
        place(image, nullptr);
    }
    for (int32_t k = 0; k < 2 && (traits & kPictureFiles) != 0; ++k) {
        std::vector<uint8_t> bytes(static_cast<size_t>(40 + 9 * number + k));
        for (size_t b = 0; b < bytes.size(); ++b)
            bytes[b] = static_cast<uint8_t>(b * 5 + static_cast<size_t>(number) + static_cast<size_t>(k));
        QOBNamedBuffer file{};
        std::u16string_view(k == 0 ? u"png" : u"jpg").copy(file.name, 3);
        file.count = static_cast<uint32_t>(bytes.size());
        file.data = bytes.data();
        auto* image = Make<IQOBImage>(doc, QOB_KIND_IMAGE);
        image->SetWidth(3 + k);
        image->SetHeight(2);
        image->SetImageData(&file);
        res->AddObject(image);
        place(image, nullptr);
    }
    if ((traits & kSwapped) != 0)
        res->SwapOut();
    if ((traits & kTwoContainers) != 0) {
        auto* more = Make<IQOBPath>(doc, QOB_KIND_PATH);
        more->AddRect(1, 2, 3 + number, 4);
        page->AddPageRes()->AddObject(more);
        place(more, nullptr);
    }
    if ((traits & kEmptyActions) != 0) {
        page->GetActions();
    } else if (number % 2 == 1) {
        IQOBAction* action = page->GetActions()->AddAction();
        action->SetEvent(QOB_EVENT_MOUSE_ENTER);
        IQOBActionGoto* go = action->AddGotoAction();
        go->SetDestType(QOB_DEST_FIT_H);
        go->SetDestTop(number);
        go->SetDestPageNum(1);
    }
}

// Traits of pages 1, 2, ...
using PageTraits = std::vector<unsigned>;

struct FlushCase {
    const char* what;
    int32_t subset;
    int32_t version;
};

class PageFlush : public KernelTest
{
protected:
    // A new file and document holding the pages.
    CQOBDocument* Build(const PageTraits& pages)
    {
        auto* doc = static_cast<CQOBDocument*>(NewFile()->AddDocument());
        const SharedObjects shared = AddSharedObjects(doc);
        for (size_t i = 0; i < pages.size(); ++i)
            AddMixedPage(doc, shared, static_cast<int32_t>(i + 1), pages[i]);
        return doc;
    }

    int32_t Begin(int32_t subset, int32_t version)
    {
        return m_file->BeginSave(WidePath("book.quir").c_str(), subset, version, nullptr);
    }

    // The pages saved into a book with one FlushPages call per entry of
    // `flushes`; the book's items.
    std::vector<StoredItem> Save(const PageTraits& pages, const FlushCase& c, const std::vector<int32_t>& flushes)
    {
        CQOBDocument* doc = Build(pages);
        EXPECT_EQ(Begin(c.subset, c.version), 0);
        for (int32_t count : flushes)
            EXPECT_EQ(doc->FlushPages(count), 0) << count;
        EXPECT_EQ(m_file->EndSave(), 0);
        return StoredBookItems(Path("book.quir"));
    }

    // The pages built one after another into a new document, as an engine
    // builds them (the frame kept by the public resources, so that later
    // pages may still hold it), flushed after each page numbered in
    // `flushAfter`, beside the caller or not: the pages a flush beside the
    // caller leaves to the writers are written while the next ones are
    // made, and stored once written (asked after every other page) or by the
    // next flush. storeFirst: the written pages are asked to be stored before
    // each flush beside the caller too, as the PDF engine asks. The book's
    // items.
    std::vector<StoredItem> SaveAsBuilt(const PageTraits& pages, const FlushCase& c,
                                        const std::vector<int32_t>& flushAfter, bool beside, bool storeFirst = false)
    {
        auto* doc = static_cast<CQOBDocument*>(NewFile()->AddDocument());
        const SharedObjects shared = AddSharedObjects(doc);
        doc->GetPublicRes()->AddObject(shared.frame);
        EXPECT_EQ(Begin(c.subset, c.version), 0);
        for (size_t i = 0; i < pages.size(); ++i) {
            const auto number = static_cast<int32_t>(i + 1);
            AddMixedPage(doc, shared, number, pages[i]);
            if (std::find(flushAfter.begin(), flushAfter.end(), number) != flushAfter.end()) {
                if (beside && storeFirst) {
                    EXPECT_EQ(doc->StoreWrittenPages(), 0) << number;
                }
                EXPECT_EQ(beside ? doc->FlushPagesBeside(-1) : doc->FlushPages(-1), 0) << number;
            } else if (beside) {
                EXPECT_EQ(doc->StoreWrittenPages(), 0) << number;
            }
        }
        EXPECT_EQ(m_file->EndSave(), 0);
        return StoredBookItems(Path("book.quir"));
    }

    // Asks the document to store the pages left to its writers until it
    // counts `count` pages written (at most 10 s); its last answer.
    static int32_t StoreWrittenPagesUntil(CQOBDocument* doc, int32_t count)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int32_t code = doc->StoreWrittenPages();
        while (code == QOB_OK && doc->GetWrittenPageCount() < count && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            code = doc->StoreWrittenPages();
        }
        return code;
    }

    // What the document's package holds once its waiting parts are stored.
    static std::vector<StoredItem> Stored(CQOBDocument* doc)
    {
        CPackageWriter* package = LookupPackageWriter(doc->GetKey());
        EXPECT_NE(package, nullptr);
        if (package == nullptr)
            return {};
        package->SettleParts();
        return StoredItems(*package->GetPackage());
    }
};

// The same items in the same order with the same stored bytes; "__main.xml"
// holds the document's own identifier.
void ExpectSameItems(const std::vector<StoredItem>& got, const std::vector<StoredItem>& want)
{
    std::vector<std::string> gotPaths;
    std::vector<std::string> wantPaths;
    for (const StoredItem& item : got)
        gotPaths.push_back(item.path);
    for (const StoredItem& item : want)
        wantPaths.push_back(item.path);
    ASSERT_EQ(gotPaths, wantPaths);
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i].path != "/__main.xml") {
            EXPECT_TRUE(got[i].bytes == want[i].bytes) << got[i].path;
        }
    }
}

// Pages 7 and 12 are written in place, the runs around them on the threads,
// with the pictures of pages 2, 9 and 15; the frame and the public objects
// are shared by the pages of a run.
const PageTraits kMixedPages = {0, kPictureFiles, kTwoContainers, 0, 0, 0, kPicture, 0, kPictureFiles, 0, 0, kSwapped,
                                0, 0, kTwoContainers | kPictureFiles, 0, 0, 0, 0, 0};

class PageFlushBytes : public PageFlush, public testing::WithParamInterface<FlushCase>
{
};

TEST_P(PageFlushBytes, AreThoseOfAFlushPageByPage)
{
    const FlushCase& c = GetParam();
    const std::vector<StoredItem> byPage = Save(kMixedPages, c, std::vector<int32_t>(kMixedPages.size(), 1));
    ASSERT_GT(byPage.size(), kMixedPages.size());
    ExpectSameItems(Save(kMixedPages, c, {-1}), byPage);
    ExpectSameItems(Save(kMixedPages, c, {5, 6, 14, -1}), byPage);
}

// Flushes beside the caller leave the runs 1-6, 8-11 and 13-16 (or 1-5,
// 8-10 and 13-15) to the writers while the next pages are made, the frame
// and the public objects held by pages on both sides: the book is item for
// item the book of flushes that wait for their pages, also on one core
// (DRAVO_THREADS=1: no writer beside the caller, every page written by the
// flush itself).
TEST_P(PageFlushBytes, BesideTheCallerAreThoseOfFlushesThatWait)
{
    const FlushCase& c = GetParam();
    for (const std::vector<int32_t>& flushAfter : {std::vector<int32_t>{6, 11, 16}, std::vector<int32_t>{5, 10, 15, 20}}) {
        const std::vector<StoredItem> waiting = SaveAsBuilt(kMixedPages, c, flushAfter, false);
        ASSERT_GT(waiting.size(), kMixedPages.size());
        for (const char* threads : {"8", "1"}) {
            SCOPED_TRACE(std::string(threads) + " threads, first flush after " + std::to_string(flushAfter[0]));
            const dravo_test::ScopedEnv threadCount("DRAVO_THREADS", std::string(threads));
            ExpectSameItems(SaveAsBuilt(kMixedPages, c, flushAfter, true), waiting);
        }
    }
}

// Flushes beside the caller after every page, or every other one, each
// adding its pages to those the writers still hold (up to the run's room:
// twenty pages overflow it) unless a page written in place comes between:
// the book is item for item the book of flushes that wait after the same
// pages, also when the written pages are stored before each flush, and on
// one core.
TEST_P(PageFlushBytes, AppendedToThePagesLeftRunningAreThoseOfFlushesThatWait)
{
    const FlushCase& c = GetParam();
    std::vector<int32_t> everyPage;
    std::vector<int32_t> everyOther;
    for (int32_t number = 1; number <= static_cast<int32_t>(kMixedPages.size()); ++number) {
        everyPage.push_back(number);
        if (number % 2 == 1)
            everyOther.push_back(number);
    }
    for (const std::vector<int32_t>& flushAfter : {everyPage, everyOther}) {
        const std::vector<StoredItem> waiting = SaveAsBuilt(kMixedPages, c, flushAfter, false);
        ASSERT_GT(waiting.size(), kMixedPages.size());
        for (const bool storeFirst : {false, true}) {
            for (const char* threads : {"8", "1"}) {
                SCOPED_TRACE(std::string(threads) + " threads, " + std::to_string(flushAfter.size()) + " flushes" +
                             (storeFirst ? ", stored first" : ""));
                const dravo_test::ScopedEnv threadCount("DRAVO_THREADS", std::string(threads));
                ExpectSameItems(SaveAsBuilt(kMixedPages, c, flushAfter, true, storeFirst), waiting);
            }
        }
    }
    // Text pages alone: every flush after the first appends, past the run's room.
    const PageTraits plain(30, 0);
    std::vector<int32_t> all(plain.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int32_t>(i + 1);
    const std::vector<StoredItem> waiting = SaveAsBuilt(plain, c, all, false);
    ExpectSameItems(SaveAsBuilt(plain, c, all, true), waiting);
    ExpectSameItems(SaveAsBuilt(plain, c, all, true, true), waiting);
}

INSTANTIATE_TEST_SUITE_P(Subsets, PageFlushBytes,
                         testing::Values(FlushCase{"Full12", QOB_SUBSET_FULL, QOB_VERSION_12},
                                         FlushCase{"Full10", QOB_SUBSET_FULL, QOB_VERSION_10},
                                         FlushCase{"A11", QOB_SUBSET_A, QOB_VERSION_11}),
                         [](const testing::TestParamInfo<FlushCase>& info) { return info.param.what; });

struct FailureCase {
    const char* what;
    size_t page;  // 1-based
    unsigned traits;
    int32_t code;
};

class PageFlushFailure : public PageFlush, public testing::WithParamInterface<FailureCase>
{
};

// The failing flush answers the first failing page's code, counts the pages
// before it, stores what a flush page by page stores up to that page and
// keeps the objects of the pages not written.
TEST_P(PageFlushFailure, StopsWhereAFlushPageByPageStops)
{
    const FailureCase& c = GetParam();
    PageTraits pages(9, 0);
    pages[c.page - 1] |= c.traits;

    CQOBDocument* doc = Build(pages);
    ASSERT_EQ(Begin(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    EXPECT_EQ(doc->FlushPages(-1), c.code);
    EXPECT_EQ(doc->GetWrittenPageCount(), static_cast<int32_t>(c.page) - 1);
    const size_t kept = static_cast<CQOBObjectFactory*>(doc->GetObjectFactory())->GetObjectCount();
    const std::vector<StoredItem> together = Stored(doc);

    doc = Build(pages);
    ASSERT_EQ(Begin(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    for (size_t i = 1; i < c.page; ++i)
        ASSERT_EQ(doc->FlushPages(static_cast<int32_t>(i)), 0) << i;
    EXPECT_EQ(doc->FlushPages(static_cast<int32_t>(c.page)), c.code);
    EXPECT_EQ(doc->GetWrittenPageCount(), static_cast<int32_t>(c.page) - 1);
    EXPECT_EQ(static_cast<CQOBObjectFactory*>(doc->GetObjectFactory())->GetObjectCount(), kept);
    ExpectSameItems(together, Stored(doc));
}

// The page writers' threads of this process, once their count holds still
// for 100 ms (at most 3 s): a thread just joined can stay listed for a moment.
size_t PageWriterThreads()
{
    return dravo_test::SettledThreadsNamed(CPageWriters::kThreadName);
}

// A flush beside the caller whose pages fail: a page among those it left to
// the writers fails the next flush instead, or the store of the written
// pages, with that page's code; either way the pages before it are stored
// and counted as by a flush page by page,
// the objects of the others kept, and once the save is over no writer's
// thread is left. A document let go with pages still left to the writers
// (the conversion ended before its save) stops them and leaves none either.
TEST_P(PageFlushFailure, BesideTheCallerStopsWhereAFlushPageByPageStops)
{
    const FailureCase& c = GetParam();
    PageTraits pages(9, 0);
    pages[c.page - 1] |= c.traits;

    CQOBDocument* doc = Build(pages);
    ASSERT_EQ(Begin(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    EXPECT_EQ(doc->FlushPages(-1), c.code);
    const size_t kept = static_cast<CQOBObjectFactory*>(doc->GetObjectFactory())->GetObjectCount();
    const std::vector<StoredItem> together = Stored(doc);
    // The flush's answer and what is stored and kept: those of the flush page by page.
    const auto expectAsPageByPage = [&](int32_t code) {
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(doc->GetWrittenPageCount(), static_cast<int32_t>(c.page) - 1);
        EXPECT_EQ(static_cast<CQOBObjectFactory*>(doc->GetObjectFactory())->GetObjectCount(), kept);
        ExpectSameItems(together, Stored(doc));
        EXPECT_NE(m_file->EndSave(), QOB_OK);
    };

    doc = Build(pages);
    ASSERT_EQ(Begin(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    int32_t code = doc->FlushPagesBeside(-1);
    if (code == QOB_OK)
        code = doc->FlushPagesBeside(-1);
    expectAsPageByPage(code);

    // The same failure answered by the store of the written pages.
    doc = Build(pages);
    ASSERT_EQ(Begin(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    code = doc->FlushPagesBeside(-1);
    if (code == QOB_OK)
        code = StoreWrittenPagesUntil(doc, 9);
    expectAsPageByPage(code);
    EXPECT_EQ(PageWriterThreads(), 0u);

    // Flushes beside the caller page by page, each adding its page to those
    // left to the writers: the failure answers the flush that stores them
    // (the last one, or the first after a page written in place).
    doc = Build(pages);
    ASSERT_EQ(Begin(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    code = QOB_OK;
    for (int32_t number = 1; code == QOB_OK && number <= 9; ++number)
        code = doc->FlushPagesBeside(number);
    if (code == QOB_OK)
        code = doc->FlushPages(-1);
    expectAsPageByPage(code);
    EXPECT_EQ(PageWriterThreads(), 0u);

    doc = Build(pages);
    ASSERT_EQ(Begin(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    code = doc->FlushPagesBeside(static_cast<int32_t>(c.page));
    EXPECT_TRUE(code == QOB_OK || code == c.code) << code;
    NewFile();
    EXPECT_EQ(PageWriterThreads(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageFlushFailure,
    testing::Values(FailureCase{"ResourceOfAMiddlePage", 5, kNoFont, 4210},
                    FailureCase{"ContentOfAMiddlePage", 5, kEmptyActions, 1},
                    FailureCase{"FirstPage", 1, kNoFont, 4210}, FailureCase{"LastPage", 9, kEmptyActions, 1},
                    FailureCase{"PageWrittenInPlace", 4, kPicture | kNoFont, 4210},
                    FailureCase{"PageWithPicturesAfterItsResources", 5, kPictureFiles | kEmptyActions, 1},
                    FailureCase{"PageWithPicturesInItsResources", 3, kPictureFiles | kNoFont, 4210},
                    FailureCase{"PageInASecondContainer", 6, kTwoContainers | kEmptyActions, 1}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.what; });

// A document told to use fewer page writers starts no more than that beside
// the caller (none: the flush writes every page itself), never more than the
// cores allow, and its book is item for item the book of a flush that waits.
TEST_F(PageFlush, LimitedWritersStartNoMoreAndMakeTheSameBook)
{
    const dravo_test::ScopedEnv threadCount("DRAVO_THREADS", std::string("8"));
    CQOBDocument* doc = Build(PageTraits(9, 0));
    ASSERT_EQ(Begin(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    ASSERT_EQ(doc->FlushPages(-1), 0);
    const std::vector<StoredItem> waiting = Stored(doc);
    ASSERT_EQ(m_file->EndSave(), 0);
    const struct {
        int32_t limit;
        size_t writers;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {5, CPageWriters::kThreads}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        doc = Build(PageTraits(9, 0));
        doc->LimitPageWriters(c.limit);
        ASSERT_EQ(Begin(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
        ASSERT_EQ(doc->FlushPagesBeside(-1), 0);
        EXPECT_EQ(PageWriterThreads(), c.writers);
        ASSERT_EQ(StoreWrittenPagesUntil(doc, 9), 0);
        EXPECT_EQ(doc->GetWrittenPageCount(), 9);
        ExpectSameItems(Stored(doc), waiting);
        ASSERT_EQ(m_file->EndSave(), 0);
        EXPECT_EQ(PageWriterThreads(), 0u);
    }
}

// Flushes beside the caller after every page append to the run the writers
// hold while it has room: three pages for each writer and the caller (the
// run of one writer takes six). The flush that finds it full stores it
// first, and the book is the book of a flush that waits.
TEST_F(PageFlush, ARunLeftRunningHoldsThreePagesForEachWriterAndTheCaller)
{
    const dravo_test::ScopedEnv threadCount("DRAVO_THREADS", std::string("8"));
    CQOBDocument* doc = Build(PageTraits(14, 0));
    ASSERT_EQ(Begin(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    ASSERT_EQ(doc->FlushPages(-1), 0);
    const std::vector<StoredItem> waiting = Stored(doc);
    ASSERT_EQ(m_file->EndSave(), 0);
    for (const int32_t writers : {1, 2, 3}) {
        SCOPED_TRACE(writers);
        const auto room = static_cast<int32_t>(3 * (writers + 1));
        doc = Build(PageTraits(14, 0));
        doc->LimitPageWriters(writers);
        ASSERT_EQ(Begin(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
        for (int32_t number = 1; number <= room; ++number) {
            ASSERT_EQ(doc->FlushPagesBeside(number), 0);
            EXPECT_EQ(doc->GetWrittenPageCount(), 0) << number;
        }
        ASSERT_EQ(doc->FlushPagesBeside(room + 1), 0);
        EXPECT_EQ(doc->GetWrittenPageCount(), room);
        ASSERT_EQ(doc->FlushPages(-1), 0);
        EXPECT_EQ(doc->GetWrittenPageCount(), 14);
        ExpectSameItems(Stored(doc), waiting);
        ASSERT_EQ(m_file->EndSave(), 0);
    }
}

// The pages a flush beside the caller left to the writers are stored, and
// their objects let go, once all of them are written, without another
// flush: before, none is counted as written.
TEST_F(PageFlush, PagesLeftToTheWritersAreStoredOnceAllAreWritten)
{
    CQOBDocument* doc = Build(PageTraits(6, 0));
    auto* factory = static_cast<CQOBObjectFactory*>(doc->GetObjectFactory());
    const size_t built = factory->GetObjectCount();
    ASSERT_EQ(Begin(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    ASSERT_EQ(doc->FlushPagesBeside(-1), 0);
    EXPECT_EQ(doc->GetWrittenPageCount(), 0);
    EXPECT_EQ(factory->GetObjectCount(), built);
    ASSERT_EQ(StoreWrittenPagesUntil(doc, 6), 0);
    EXPECT_EQ(doc->GetWrittenPageCount(), 6);
    EXPECT_LT(factory->GetObjectCount(), built);
    EXPECT_EQ(doc->StoreWrittenPages(), 0);
    ASSERT_EQ(m_file->EndSave(), 0);
}

// A shared object stays while a page not yet written holds it, and goes with
// the last one.
TEST_F(PageFlush, SharedObjectsLastAsLongAsAPageHoldsThem)
{
    CQOBDocument* doc = Build(PageTraits(7, 0));
    auto* factory = static_cast<CQOBObjectFactory*>(doc->GetObjectFactory());
    IQOBResource* last = doc->AddPage()->AddPageRes();
    auto* frame = Make<IQOBPath>(doc, QOB_KIND_PATH);
    frame->AddRect(0, 0, 1, 1);
    const int32_t frameId = frame->GetID();
    last->AddObject(frame);
    ASSERT_EQ(Begin(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    ASSERT_EQ(doc->FlushPages(7), 0);
    EXPECT_TRUE(factory->Holds(frameId));
    ASSERT_EQ(doc->FlushPages(-1), 0);
    EXPECT_FALSE(factory->Holds(frameId));
    ASSERT_EQ(m_file->EndSave(), 0);
}

// The writers beside the caller: one core fewer than the process may use,
// at most three; none on one core.
TEST(PageWriters, AreOneFewerThanTheCoresAndAtMostThree)
{
    const struct {
        size_t cores, writers;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {15, 3}, {256, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(CPageWriters::ForCores(c.cores), c.writers) << c.cores;
    CPageWriters none(0);
    std::atomic<int> runs{0};
    EXPECT_EQ(none.Run([&] { ++runs; }), 0u);
    none.Join();
    EXPECT_EQ(runs.load(), 0);
}

// Told that no Run follows, the writers end once through with their task,
// before the destructor; a later Run starts nothing, so the caller writes.
TEST(PageWriters, EndOnTheirOwnOnceToldAndRunNoMore)
{
    CPageWriters writers;
    std::atomic<int> runs{0};
    EXPECT_EQ(writers.Run([&runs] { ++runs; }), CPageWriters::kThreads);
    writers.EndThreads();
    writers.Join();
    EXPECT_EQ(runs.load(), static_cast<int>(CPageWriters::kThreads));
    EXPECT_EQ(PageWriterThreads(), 0u);
    EXPECT_EQ(writers.Run([&runs] { ++runs; }), 0u);
    writers.Join();
    EXPECT_EQ(runs.load(), static_cast<int>(CPageWriters::kThreads));
}

// Every thread runs the task of each round once, and Join waits for all.
TEST(PageWriters, RunEveryThreadOncePerRound)
{
    CPageWriters writers;
    for (int round = 0; round < 50; ++round) {
        std::atomic<int> runs{0};
        std::atomic<int> next{0};
        std::vector<std::atomic<int>> taken(100);
        const size_t threads = writers.Run([&] {
            ++runs;
            for (int i = next++; i < 100; i = next++)
                ++taken[static_cast<size_t>(i)];
        });
        writers.Join();
        EXPECT_EQ(threads, CPageWriters::kThreads);
        EXPECT_EQ(runs.load(), static_cast<int>(threads));
        for (const std::atomic<int>& count : taken)
            EXPECT_EQ(count.load(), 1);
    }
}

}  // namespace

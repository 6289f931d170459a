// Printed images: one image per digest, public once a second page uses it,
// the placing matrix, the stored format of the template (judged by tiffinfo,
// identify, pngcheck and compare) and records that are refused.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

#include "PrintEnv.h"
#include "PrintTestSupport.h"
#include "PrintedImages.h"
#include "settings/ParaTPLX.h"
#include "dravo_test/Shell.h"
#include "qob/QOBDoc.h"

namespace {

}  // namespace

class PrintImageTest : public PrintTest {
protected:
    // A user template with these lines, named by dirtpl.map.
    std::u16string Template(const std::string& name, const std::string& lines)
    {
        const std::string folder = Path("config/Korrind/Vemra Dravo/5.0/ParamTPL");
        std::system(("mkdir -p '" + folder + "'").c_str());
        const std::string tpl = Path("config/" + name + ".tplx");
        WriteFile(tpl, lines);
        m_map += name + "=" + tpl + "\r\n";
        WriteFile(folder + "/dirtpl.map", "[TPLFileMap]\r\n" + m_map);
        return std::u16string(name.begin(), name.end());
    }
    CPrnQUIRDoc* Start(const std::string& name, const std::u16string& tpl)
    {
        m_book = Path("out/" + name + ".quir");
        auto settings = Settings(m_book, tpl);
        return Begin(*settings);
    }
    void Digest(CPrnQUIRDoc* doc, ImageRecord& r, const TestBitmap& b)
    {
        std::vector<uint8_t> all(b.header);
        all.insert(all.end(), b.bits.begin(), b.bits.end());
        ASSERT_EQ(doc->DigestBuffer(all.data(), int32_t(all.size()), r.digest), 1);
    }
    // print_images.py over the book: its lines.
    std::string Images(int* status)
    {
        m_out = Path("images");
        return dravo_test::Shell("python3 '" DRAVO_TEST_DATA "/print_images.py' --reader '" DRAVO_SOURCE_DIR
                     "/builder-kernel/package/tests/xda_reader.py' --decoder '" DRAVO_BIN_DIR "/qob_sxc_decode' '" +
                         m_book + "' '" + m_out + "'",
                     status);
    }
    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
    // The source bitmap as a BMP file.
    std::string SourceFile(const TestBitmap& b, const std::string& name)
    {
        ImageRecord r = MakeImage(b, 0, 0, 1, 1);
        printcap::RecordBitmap checked;
        EXPECT_TRUE(printcap::CheckImageBitmap(r, checked));
        const std::vector<uint8_t> bytes = printcap::BitmapFileBytes(checked);
        const std::string path = Path(name + ".bmp");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    std::string m_book, m_out, m_map;
};

TEST_F(PrintImageTest, AnImageIsStoredOnceAndSharedFromItsSecondPage)
{
    CPrnQUIRDoc* doc = Start("shared", u"QUIR");
    const TestBitmap picture = MakeBitmap(64, 48, 24), other = MakeBitmap(40, 30, 24, 7);
    ImageRecord first = MakeImage(picture, 100, 100, 740, 580);
    Digest(doc, first, picture);
    ImageRecord second = MakeImage(other, 100, 1000, 500, 1300);
    Digest(doc, second, other);
    const ClipRect lower {100, 1100, 500, 1300, nullptr}, upper {100, 1000, 300, 1050, &lower};
    second.clip = &upper;
    CPrnPage* page1 = doc->NewPage(0, 0, 2100, 2970);
    page1->StartPage();
    page1->AddImage(&first);
    page1->AddImage(&second);
    // Twice on page 1 (the second use twice as wide): page resource, two references.
    ImageRecord wide = first;
    wide.rect[2] = 100 + 2 * 640;
    page1->AddImage(&wide);
    page1->EndPage();
    CPrnPage* page2 = doc->NewPage(0, 0, 2100, 2970);
    page2->StartPage();
    ImageRecord flipped = first;
    flipped.flip = 1;
    page2->QueueImages(&flipped);
    page2->EndPage();
    ASSERT_EQ(doc->FinalSave(), 0);
    int status = 0;
    const std::string out = Images(&status);
    ASSERT_EQ(status, 0) << out;
    // Two distinct images; the first is public, the other stays on page 1.
    EXPECT_EQ(Count(out, "IMAGE "), 2u) << out;
    EXPECT_EQ(Count(out, "IMAGE public_"), 1u) << out;
    EXPECT_EQ(Count(out, "IMAGE page1_"), 1u) << out;
    std::istringstream lines(out);
    std::vector<std::vector<std::string>> refs;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("REF ", 0) == 0) {
            std::istringstream fields(line);
            std::vector<std::string> f;
            for (std::string w; fields >> w;)
                f.push_back(w);
            refs.push_back(f);
        }
    ASSERT_EQ(refs.size(), 4u) << out;
    // REF page name a b c d e f CLIP n
    EXPECT_EQ(refs[0][2].rfind("public_", 0), 0u);
    EXPECT_EQ(refs[0][3], "1");
    EXPECT_EQ(refs[0][10], "0");
    EXPECT_EQ(refs[1][2].rfind("page1_", 0), 0u);
    EXPECT_EQ(refs[1][10], "1");  // the clip rectangles
    EXPECT_EQ(refs[2][2], refs[0][2]);
    EXPECT_EQ(refs[2][3], "2") << out;  // sx = 2 for double width
    EXPECT_EQ(refs[2][6], "1");
    EXPECT_EQ(refs[3][1], "2");
    EXPECT_EQ(refs[3][6], "-1") << out;  // the flip: sy = -1, ty = y1
    EXPECT_EQ(refs[3][8], "580");
}

TEST_F(PrintImageTest, TheTemplateChoosesTheStoredFormat)
{
    struct Case {
        std::string name, lines;
        int32_t bitCount;
        std::string kind;     // the IMAGE line's kind and extension
        std::string check;    // a command over the stored file ("%s") and what its output holds
        std::string expect;
        bool lossless;
        bool keep = false;  // the keep-as-bitmap flag
    } cases[] = {
        {"g4", "MonoImageType=1", 1, "FILE tif", "tiffinfo '%s'", "CCITT Group 4", true},
        {"g3", "MonoImageType=0", 1, "FILE tif", "tiffinfo '%s'", "CCITT Group 3", true},
        {"monopng", "MonoImageType=2", 1, "FILE png", "pngcheck '%s'", "OK", true},
        {"monobmp", "MonoImageType=3", 1, "BMP 1", "", "", true},
        {"q99", "ColorImageType=0", 24, "FILE jpg", "identify -format %%Q '%s'", "99", false},
        {"q60", "ColorImageType=1", 24, "FILE jpg", "identify -format %%Q '%s'", "60", false},
        {"q30", "ColorImageType=2", 24, "FILE jpg", "identify -format %%Q '%s'", "30", false},
        {"rgbpng", "ColorImageType=3", 24, "FILE png", "pngcheck '%s'", "OK", true},
        {"greyjpg", "GrayImageType=2\r\nColorImageType=3", 8, "FILE jpg", "identify -format %%Q '%s'", "30", false},
        {"kept", "ColorImageType=1", 24, "BMP 24", "", "", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string tpl =
            Template(c.name, "[GeneralInformation]\r\nQUIRFileType=1\r\n[JobOptionImage]\r\n" + c.lines + "\r\n");
        CPrnQUIRDoc* doc = Start(c.name, tpl);
        const TestBitmap picture = MakeBitmap(256, 192, c.bitCount, 3);
        ImageRecord r = MakeImage(picture, 0, 0, 1280, 960);
        r.keepAsBitmap = c.keep ? 1 : 0;
        Digest(doc, r, picture);
        CPrnPage* page = doc->NewPage(0, 0, 2100, 2970);
        page->StartPage();
        page->AddImage(&r);
        page->EndPage();
        ASSERT_EQ(doc->FinalSave(), 0);
        int status = 0;
        const std::string out = Images(&status);
        ASSERT_EQ(status, 0) << out;
        const size_t at = out.find("IMAGE page1_");
        ASSERT_NE(at, std::string::npos) << out;
        const std::string line = out.substr(at, out.find('\n', at) - at);
        EXPECT_NE(line.find(c.kind), std::string::npos) << line;
        const std::string stored = line.substr(line.rfind(' ') + 1);
        if (!c.check.empty()) {
            char command[1024];
            std::snprintf(command, sizeof command, c.check.c_str(), stored.c_str());
            EXPECT_NE(dravo_test::Shell(command, &status).find(c.expect), std::string::npos) << command;
        }
        if (c.lossless && line.find("FILE") != std::string::npos) {
            // The stored pixels are the source's.
            const std::string source = SourceFile(picture, c.name);
            EXPECT_EQ(dravo_test::Shell("compare -metric AE '" + stored + "' '" + source + "' null:", &status), "0");
        }
    }
}

TEST_F(PrintImageTest, SmallBitmapsStayRawAndSubsetATakesJpeg)
{
    const std::u16string a = Template("atype", "[GeneralInformation]\r\nQUIRFileType=2\r\n[NormalInformation]\r\nQUIRVersion=2\r\n"
                                               "[JobOptionImage]\r\nColorImageType=3\r\nGrayImageType=3\r\n");
    CPrnQUIRDoc* doc = Start("small", a);
    // 16 by 16 at 24 bits: raw whatever the template; 16 by 16 at 8 bits: JPEG 60 in subset A.
    const TestBitmap tiny = MakeBitmap(16, 16, 24, 5), grey = MakeBitmap(16, 16, 8, 9);
    ImageRecord r1 = MakeImage(tiny, 0, 0, 160, 160);
    Digest(doc, r1, tiny);
    ImageRecord r2 = MakeImage(grey, 200, 0, 360, 160);
    Digest(doc, r2, grey);
    CPrnPage* page = doc->NewPage(0, 0, 2100, 2970);
    page->StartPage();
    page->AddImage(&r1);
    page->AddImage(&r2);
    page->EndPage();
    ASSERT_EQ(doc->FinalSave(), 0);
    int status = 0;
    const std::string out = Images(&status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("CLUSTER 16 16"), std::string::npos) << out;
    const size_t jpg = out.find("FILE jpg ");
    ASSERT_NE(jpg, std::string::npos) << out;
    const std::string stored = out.substr(jpg + 9, out.find('\n', jpg) - jpg - 9);
    EXPECT_EQ(dravo_test::Shell("identify -format %Q '" + stored + "'", &status), "60");
}

TEST(PrintImageRecords, HeadersBitCountsPalettesAndLengthsAreChecked)
{
    const TestBitmap good = MakeBitmap(10, 10, 8);
    struct Case {
        const char* what;
        int32_t headerLength;  // -1: the bitmap's
        int32_t bitsLength;
        uint16_t bitCount;
        uint32_t colorsUsed;
        int32_t width, height;
        bool accepted;
    } cases[] = {
        {"the bitmap", -1, -1, 8, 0, 10, 10, true},
        {"top-down rows", -1, -1, 8, 0, 10, -10, true},
        {"header shorter than 40", 39, -1, 8, 0, 10, 10, false},
        {"palette past the header", 40 + 4 * 255, -1, 8, 0, 10, 10, false},
        {"bit count 3", -1, -1, 3, 0, 10, 10, false},
        {"bit count 2", -1, -1, 2, 0, 10, 10, false},
        {"257 palette entries", -1, -1, 8, 257, 10, 10, false},
        {"rows past the bits", -1, 10 * 12 - 1, 8, 0, 10, 10, false},
        {"width 0", -1, -1, 8, 0, 0, 10, false},
        {"height 0", -1, -1, 8, 0, 10, 0, false},
        {"2^31 rows", -1, -1, 8, 0, 10, INT32_MIN, false},
        {"stride x height past 2^31", -1, -1, 32, 0, 1 << 20, 1 << 20, false},
        {"a palette on 24 bits", -1, -1, 24, 16, 10, 10, false},
    };
    for (const Case& c : cases) {
        TestBitmap b = good;
        std::memcpy(&b.header[14], &c.bitCount, 2);
        std::memcpy(&b.header[32], &c.colorsUsed, 4);
        std::memcpy(&b.header[4], &c.width, 4);
        std::memcpy(&b.header[8], &c.height, 4);
        ImageRecord r = MakeImage(b, 0, 0, 10, 10);
        if (c.headerLength >= 0)
            r.headerLength = c.headerLength;
        if (c.bitsLength >= 0)
            r.bitsLength = c.bitsLength;
        printcap::RecordBitmap checked;
        EXPECT_EQ(printcap::CheckImageBitmap(r, checked), c.accepted) << c.what;
    }
}

TEST_F(PrintImageTest, RefusedRecordsAddNothingAndTheJobGoesOn)
{
    CPrnQUIRDoc* doc = Start("refused", u"QUIR");
    TestBitmap bad = MakeBitmap(10, 10, 24);
    const uint16_t three = 3;
    std::memcpy(&bad.header[14], &three, 2);
    ImageRecord r = MakeImage(bad, 0, 0, 100, 100);
    ImageRecord jpeg {};
    jpeg.kind = kImageDataJpeg;
    const uint8_t notJpeg[] = {1, 2, 3, 4};
    jpeg.bits = notJpeg;
    jpeg.bitsLength = 4;
    jpeg.digest[0] = 1;
    ImageRecord unknown = r;
    unknown.kind = 7;
    unknown.digest[0] = 2;
    CPrnPage* page = doc->NewPage(0, 0, 2100, 2970);
    page->StartPage();
    auto* printed = static_cast<CPrnQUIRPage*>(page);
    EXPECT_EQ(printed->PlaceImage(r), kPrintNoImage);
    EXPECT_EQ(printed->PlaceImage(jpeg), kPrintNoImage);
    EXPECT_EQ(printed->PlaceImage(unknown), kPrintNoImage);
    page->AddImage(&r);
    page->EndPage();
    ASSERT_EQ(doc->FinalSave(), 0);
    int status = 0;
    const std::string out = Images(&status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(Count(out, "IMAGE "), 0u) << out;
}

TEST_F(PrintImageTest, ABitmapFileNamedByTheRecordIsReadAndRemoved)
{
    CPrnQUIRDoc* doc = Start("named", u"QUIR");
    const TestBitmap picture = MakeBitmap(200, 100, 24, 4);
    const std::string file = SourceFile(picture, "handed");
    ImageRecord r {};
    r.kind = kImageDataBitmap;
    r.rect[2] = 2000;
    r.rect[3] = 1000;
    r.opacity = 1;
    r.digest[0] = 9;
    printcap::SetFieldText(r.bitmapPath, kPrintTextUnits, std::u16string(file.begin(), file.end()));
    CPrnPage* page = doc->NewPage(0, 0, 2100, 2970);
    page->StartPage();
    page->AddImage(&r);
    page->EndPage();
    struct stat info {};
    EXPECT_NE(::stat(file.c_str(), &info), 0);
    ASSERT_EQ(doc->FinalSave(), 0);
    int status = 0;
    const std::string out = Images(&status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("SIZE page1_"), std::string::npos) << out;
    EXPECT_NE(out.find(" 200 100 2000 1000"), std::string::npos) << out;
}

namespace {

// One use of an image in the job below: on which page, how it is handed in.
struct ImageUse {
    int page;
    size_t image;  // index into the job's bitmaps
    double x0, y0, x1, y1;
    bool queued = false;
};

}  // namespace

// A job of several pages whose 24-bit JPEGs are coded beside the pages (the
// rows handed over with their owner) makes the book of the same job placed
// in place, item for item: images in the same order in the image store,
// between them images coded in place (TIFF G4, a small raw bitmap, a queued
// image), one used twice on a page and again on a later page, and one too
// wide for a JPEG, which is stored as a BMP either way. The owners are let
// go once the book is saved.
TEST_F(PrintImageTest, ImagesCodedBesideThePagesMakeTheBookOfImagesCodedInPlace)
{
    const std::u16string tpl = Template(
        "beside", "[GeneralInformation]\r\nQUIRFileType=1\r\n[JobOptionImage]\r\nColorImageType=1\r\nMonoImageType=1\r\n");
    const std::vector<TestBitmap> bitmaps = {
        MakeBitmap(300, 200, 24, 11), MakeBitmap(400, 200, 1, 12), MakeBitmap(64, 48, 24, 13),
        MakeBitmap(70000, 1, 24, 14), MakeBitmap(120, 90, 24, 15),  MakeBitmap(16, 16, 24, 16),
        MakeBitmap(500, 20, 24, 17),
    };
    const ImageUse uses[] = {
        {1, 0, 100, 100, 400, 300},       {1, 1, 100, 400, 500, 600},       {1, 2, 500, 100, 564, 148},
        {1, 0, 100, 600, 700, 800},       {2, 0, 0, 0, 300, 200},           {2, 3, 0, 300, 2000, 301},
        {2, 4, 0, 400, 120, 490, true},   {3, 5, 0, 0, 16, 16},             {3, 6, 0, 100, 500, 120},
        {3, 2, 600, 0, 664, 48},
    };
    std::vector<std::weak_ptr<const TestBitmap>> owners;
    std::string listed[2];
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "in place");
        CPrnQUIRDoc* doc = Start(held ? "held" : "inplace", tpl);
        CPrnPage* page = nullptr;
        int pageNumber = 0;
        for (const ImageUse& use : uses) {
            if (use.page != pageNumber) {
                if (page)
                    page->EndPage();
                page = doc->NewPage(0, 0, 2100, 2970);
                page->StartPage();
                pageNumber = use.page;
            }
            // Each use hands its own copy of the rows, as the printer side's pages do.
            auto owner = std::make_shared<const TestBitmap>(bitmaps[use.image]);
            ImageRecord r = MakeImage(*owner, use.x0, use.y0, use.x1, use.y1);
            Digest(doc, r, *owner);
            if (use.queued)
                page->QueueImages(&r);
            else if (held)
                page->AddImageHeld(&r, owner);
            else
                page->AddImage(&r);
            if (held)
                owners.push_back(owner);
        }
        page->EndPage();
        ASSERT_EQ(doc->FinalSave(), 0);
        int status = 0;
        listed[held ? 1 : 0] = dravo_test::Shell("python3 '" DRAVO_TEST_DATA "/book_items.py' --reader '" DRAVO_SOURCE_DIR
                                                 "/builder-kernel/package/tests/xda_reader.py' '" + m_book + "'",
                                                 &status);
        ASSERT_EQ(status, 0) << listed[held ? 1 : 0];
        const std::string images = Images(&status);
        ASSERT_EQ(status, 0) << images;
        EXPECT_EQ(Count(images, "IMAGE "), bitmaps.size()) << images;
        EXPECT_EQ(Count(images, "FILE jpg"), 4u) << images;
        EXPECT_EQ(Count(images, "FILE tif"), 1u) << images;
        EXPECT_EQ(Count(images, "REF "), std::size(uses)) << images;
    }
    EXPECT_EQ(listed[1], listed[0]);
    EXPECT_NE(listed[0].find("ITEM /Doc_1/Page_3/"), std::string::npos) << listed[0];
    for (const auto& owner : owners)
        EXPECT_TRUE(owner.expired());
}

// Twenty pages of images saved while printing make the book of the same job
// saved at the end (a template removing blank pages, none here): image A on
// every page but 7, 12 and 18 (public from page 2 on), B on pages 7 and 12
// (in page 7's resources until page 12 draws it: pages 1-6 go at page 9,
// pages 7-16 at page 17), C on page 18 alone, so pages 17-20 wait for the
// save.
TEST_F(PrintImageTest, ImagesOfPagesSavedWhilePrintingMakeTheBookSavedAtTheEnd)
{
    const std::u16string beside = Template("pagesbeside", "[GeneralInformation]\r\nQUIRFileType=1\r\n");
    const std::u16string atEnd =
        Template("pagesatend", "[GeneralInformation]\r\nQUIRFileType=1\r\n[AdvancedInfo]\r\nDeleteBlankPage=1\r\n");
    const TestBitmap bitmaps[] = {MakeBitmap(300, 200, 24, 21), MakeBitmap(200, 300, 24, 22), MakeBitmap(120, 80, 24, 23)};
    std::string listed[2];
    for (const bool flushed : {true, false}) {
        SCOPED_TRACE(flushed ? "saved while printing" : "saved at the end");
        CPrnQUIRDoc* doc = Start(flushed ? "beside" : "atend", flushed ? beside : atEnd);
        for (int number = 1; number <= 20; ++number) {
            CPrnPage* page = doc->NewPage(0, 0, 2100, 2970);
            ASSERT_EQ(page->StartPage(), 0);
            const size_t image = number == 7 || number == 12 ? 1 : number == 18 ? 2 : 0;
            ImageRecord r = MakeImage(bitmaps[image], 100, 100 + 10.0 * number, 400, 300 + 10.0 * number);
            Digest(doc, r, bitmaps[image]);
            page->AddImage(&r);
            ASSERT_EQ(page->EndPage(), 0);
        }
        EXPECT_EQ(doc->BuilderDoc()->GetWrittenPageCount() >= 0, flushed);
        ASSERT_EQ(doc->FinalSave(), 0);
        int status = 0;
        listed[flushed ? 0 : 1] = dravo_test::Shell("python3 '" DRAVO_TEST_DATA "/book_items.py' --reader '" DRAVO_SOURCE_DIR
                                                    "/builder-kernel/package/tests/xda_reader.py' '" + m_book + "'",
                                                    &status);
        ASSERT_EQ(status, 0) << listed[flushed ? 0 : 1];
        const std::string images = Images(&status);
        ASSERT_EQ(status, 0) << images;
        EXPECT_EQ(Count(images, "IMAGE "), 3u) << images;
        EXPECT_EQ(Count(images, "REF "), 20u) << images;
    }
    EXPECT_EQ(listed[0], listed[1]);
    EXPECT_NE(listed[0].find("ITEM /Doc_1/Page_20/"), std::string::npos) << listed[0];
}

// A job ended before its book is saved drops the codings still waiting: no
// image is given bytes after its document went, and every owner is let go.
TEST_F(PrintImageTest, AJobEndedUnsavedDropsItsWaitingCodings)
{
    const std::u16string tpl =
        Template("unsaved", "[GeneralInformation]\r\nQUIRFileType=1\r\n[JobOptionImage]\r\nColorImageType=1\r\n");
    CPrnQUIRDoc* doc = Start("unsaved", tpl);
    std::vector<std::weak_ptr<const TestBitmap>> owners;
    for (int k = 0; k < 12; ++k) {
        CPrnPage* page = doc->NewPage(0, 0, 2100, 2970);
        page->StartPage();
        auto owner = std::make_shared<const TestBitmap>(MakeBitmap(400, 300, 24, uint32_t(40 + k)));
        ImageRecord r = MakeImage(*owner, 0, 0, 400, 300);
        Digest(doc, r, *owner);
        page->AddImageHeld(&r, owner);
        page->EndPage();
        owners.push_back(owner);
    }
    m_builder->DeleteDocument(doc);
    for (const auto& owner : owners)
        EXPECT_TRUE(owner.expired());
    struct stat info {};
    EXPECT_NE(::stat(m_book.c_str(), &info), 0);
}

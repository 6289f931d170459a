// Image objects drawn on several pages are decoded once: the page data and
// the exported pixels of later pages are those a fresh decode gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "content/DecodedImages.h"
#include "content/DocObjectCache.h"
#include "content/Image.h"
#include "hul/HULKernel.h"

namespace {

std::string ObjectStream(const std::string& entries, const std::string& data)
{
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Three pages: each draws image 5 (2 x 2 RGB with a soft mask, 6) twice and
// image 7, whose colour space /CS0 page 1 names RGB and page 2 gray; page 3
// draws image 5 through a form (9) and image 10, a stencil.
std::string SharedImagePages()
{
    const std::string rgb("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);
    const std::string alpha("\x00\x40\x80\xFF", 4);
    const std::string draw = "q 20 0 0 20 10 10 cm /Im0 Do Q q 10 0 0 10 50 50 cm /Im0 Do Q q 5 0 0 5 80 80 cm /Im1 Do Q";
    return BuildPdf(
        {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
         {2, "<< /Type /Pages /Kids [3 0 R 11 0 R 12 0 R] /Count 3 >>"},
         {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
             "/Resources << /XObject << /Im0 5 0 R /Im1 7 0 R >> /ColorSpace << /CS0 /DeviceRGB >> >> >>"},
         {4, ObjectStream("", draw)},
         {5, ObjectStream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                         "/BitsPerComponent 8 /SMask 6 0 R",
                         rgb)},
         {6, ObjectStream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                         "/BitsPerComponent 8",
                         alpha)},
         {7, ObjectStream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /CS0 /BitsPerComponent 8",
                         rgb)},
         {9, ObjectStream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /Im0 5 0 R >> >>",
                         "q 30 0 0 30 0 0 cm /Im0 Do Q")},
         {10, ObjectStream("/Type /XObject /Subtype /Image /Width 8 /Height 2 /ImageMask true", std::string("\xA5\x5A", 2))},
         {11, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
              "/Resources << /XObject << /Im0 5 0 R /Im1 7 0 R >> /ColorSpace << /CS0 /DeviceGray >> >> >>"},
         {12, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 13 0 R "
              "/Resources << /XObject << /Fm0 9 0 R /Im2 10 0 R >> >> >>"},
         {13, ObjectStream("", "/Fm0 Do q 0 1 0 rg 8 0 0 2 5 5 cm /Im2 Do Q")}},
        "/Root 1 0 R");
}

std::string Bytes(const std::vector<uint8_t>& bytes)
{
    std::ostringstream out;
    for (uint8_t b : bytes)
        out << int(b) << ",";
    return out.str();
}

// The image records among objects, those of forms after their form's line.
void DescribeRecords(const CHULDataObjs& objects, std::ostringstream& out)
{
    for (int32_t i = 0; i < objects.GetCount(); ++i) {
        const HUL_DATA_OBJ* object = objects.GetAt(i);
        if (object->kind == HUL_DATA_FORM) {
            out << "form\n";
            DescribeRecords(static_cast<const HUL_DATA_FORM_OBJ*>(object)->objects, out);
            continue;
        }
        if (object->kind != HUL_DATA_IMAGE)
            continue;
        const auto& image = *static_cast<const HUL_DATA_IMAGE_OBJ*>(object);
        out << "record " << image.objectNumber << " " << image.width << "x" << image.height << " "
            << image.bitsPerComponent << " mask " << image.maskKind << " " << Bytes(image.maskHeader) << " "
            << Bytes(image.maskBits);
        for (double v : image.ctm)
            out << " " << v;
        out << "\n";
    }
}

// Everything the page data says of its images: records in order, then the image map.
std::string DescribeImages(CDLPage* page, bool withMap)
{
    CHULDataObjs objects;
    CHULImageResMap images;
    if (page == nullptr || !page->GetPageData(&objects, nullptr, withMap ? &images : nullptr))
        return "no parse";
    std::ostringstream out;
    DescribeRecords(objects, out);
    if (withMap && images.GetMap() != nullptr)
        for (const auto& [number, data] : *images.GetMap())
            out << "image " << number << " " << data->width << "x" << data->height << " " << data->bitsPerComponent
                << " " << data->isMask << " " << data->bitsSize << " " << Bytes(data->header) << " "
                << Bytes(data->bits) << "\n";
    page->ReleasePageData();
    return out.str();
}

// The exported pixels of an image object, or of its mask, on a page.
std::string ExportedPixels(CDLDoc& doc, int32_t pageNumber, int32_t objectNumber, int mask)
{
    CDLPage* page = doc.GetPage(pageNumber);
    const PdfDibHeader* header = nullptr;
    const uint8_t* bits = nullptr;
    if (HUL_DecodePageImage(&doc, page, objectNumber, mask, &header, &bits) == 0)
        return "none";
    const auto* start = reinterpret_cast<const uint8_t*>(header);
    const int64_t stride = DibStride(header->width, header->bitCount);
    const int64_t rows = header->height < 0 ? -int64_t(header->height) : header->height;
    return Bytes(std::vector<uint8_t>(start, start + sizeof(PdfDibHeader))) + "|" +
           Bytes(std::vector<uint8_t>(bits, bits + stride * rows));
}

std::shared_ptr<const CPdfDecodedImage> Entry(size_t bytes)
{
    auto entry = std::make_shared<CPdfDecodedImage>();
    entry->bits.assign(bytes, 1);
    return entry;
}

}  // namespace

TEST(PdfDecodedImages, LaterPagesGetTheDataOfAFreshDecode)
{
    for (const bool withMap : {true, false}) {
        SCOPED_TRACE(withMap ? "with the image map" : "without the image map");
        MemoryDoc shared(SharedImagePages());
        ASSERT_TRUE(shared.opened);
        for (int32_t number = 1; number <= 3; ++number) {
            SCOPED_TRACE("page " + std::to_string(number));
            MemoryDoc fresh(SharedImagePages());
            ASSERT_TRUE(fresh.opened);
            const std::string expected = DescribeImages(fresh.doc.GetPage(number), withMap);
            EXPECT_NE(expected.find("record 5 2x2 24 mask 2"), std::string::npos) << expected;
            EXPECT_EQ(DescribeImages(shared.doc.GetPage(number), withMap), expected);
        }
        // The image whose colour space the pages name apart is decoded on each.
        CPdfDecodedImages& kept = shared.doc.GetObjectCache()->DecodedImages();
        EXPECT_NE(kept.Find(5, 0), nullptr);
        EXPECT_NE(kept.Find(10, 0), nullptr);
        EXPECT_EQ(kept.Find(7, 0), nullptr);
    }
}

TEST(PdfDecodedImages, ExportedPixelsOfAKeptImageAreThoseOfAFreshDecode)
{
    const struct {
        int32_t page, object;
        int mask;
    } cases[] = {{1, 5, 0}, {1, 5, 1}, {2, 5, 0}, {2, 5, 1}, {2, 7, 0}, {3, 10, 0}, {3, 10, 1}, {3, 5, 1}};
    MemoryDoc shared(SharedImagePages());
    ASSERT_TRUE(shared.opened);
    for (int32_t number = 1; number <= 3; ++number)
        ASSERT_NE(DescribeImages(shared.doc.GetPage(number), false), "no parse");
    ASSERT_NE(shared.doc.GetObjectCache()->DecodedImages().Find(5, 0), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page) + " object " + std::to_string(c.object) + " mask " +
                     std::to_string(c.mask));
        MemoryDoc fresh(SharedImagePages());
        ASSERT_TRUE(fresh.opened);
        const std::string expected = ExportedPixels(fresh.doc, c.page, c.object, c.mask);
        EXPECT_EQ(ExportedPixels(shared.doc, c.page, c.object, c.mask), expected);
        if (c.object == 5) {
            EXPECT_NE(expected, "none");
        }
        if (c.object == 10 && c.mask == 1) {
            EXPECT_EQ(expected, "none");  // a stencil has no mask of its own
        }
    }
}

TEST(PdfDecodedImages, KeptRgbRowsAreLentAndOutliveTheStoresEntryUntilThePagesNextDecode)
{
    MemoryDoc fresh(SharedImagePages());
    ASSERT_TRUE(fresh.opened);
    const std::string expected = ExportedPixels(fresh.doc, 1, 5, 0);
    const std::string expectedMask = ExportedPixels(fresh.doc, 1, 5, 1);
    MemoryDoc shared(SharedImagePages());
    ASSERT_TRUE(shared.opened);
    ASSERT_NE(DescribeImages(shared.doc.GetPage(1), false), "no parse");
    CPdfDecodedImages& store = shared.doc.GetObjectCache()->DecodedImages();
    std::shared_ptr<const CPdfDecodedImage> kept = store.Find(5, 0);
    ASSERT_NE(kept, nullptr);
    CDLPage* page = shared.doc.GetPage(1);
    const PdfDibHeader* header = nullptr;
    const uint8_t* bits = nullptr;
    ASSERT_EQ(HUL_DecodePageImage(&shared.doc, page, 5, 0, &header, &bits), 1);
    // The 24-bit rows the store keeps, not a copy of them.
    EXPECT_EQ(bits, kept->bits.data());
    EXPECT_EQ(header->bitCount, 24);
    EXPECT_EQ(header->colorsUsed, 0u);
    store.Clear();
    const uint8_t* entry = kept->bits.data();
    const std::vector<uint8_t> keptBits = kept->bits;
    // The page holds them after the store let them go (and this test its own reference).
    std::weak_ptr<const CPdfDecodedImage> watch = kept;
    kept.reset();
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(bits, entry);
    const int64_t stride = DibStride(header->width, header->bitCount);
    EXPECT_EQ(Bytes(std::vector<uint8_t>(bits, bits + stride * header->height)), Bytes(keptBits));
    const auto* start = reinterpret_cast<const uint8_t*>(header);
    EXPECT_EQ(Bytes(std::vector<uint8_t>(start, start + sizeof(PdfDibHeader))) + "|" +
                  Bytes(std::vector<uint8_t>(bits, bits + stride * header->height)),
              expected);
    // The next decode (a fresh one now: the store is empty) lets them go.
    EXPECT_EQ(ExportedPixels(shared.doc, 1, 5, 1), expectedMask);
    EXPECT_TRUE(watch.expired());
}

TEST(PdfDecodedImages, TheStoreKeepsItsBudgetLettingTheLeastRecentlyUsedGo)
{
    CPdfDecodedImages store(100);
    store.Keep(1, 0, Entry(40));
    store.Keep(2, 0, Entry(40));
    EXPECT_NE(store.Find(1, 0), nullptr);  // 1 is now the most recent
    store.Keep(3, 0, Entry(40));
    EXPECT_EQ(store.Count(), 2u);
    EXPECT_EQ(store.HeldBytes(), 80u);
    EXPECT_EQ(store.Find(2, 0), nullptr);
    EXPECT_NE(store.Find(1, 0), nullptr);
    EXPECT_NE(store.Find(3, 0), nullptr);
    EXPECT_EQ(store.Find(3, 1), nullptr);  // another generation

    // More than half the budget is not kept; keeping a number again replaces it.
    store.Keep(4, 0, Entry(51));
    EXPECT_EQ(store.Find(4, 0), nullptr);
    store.Keep(1, 0, Entry(10));
    EXPECT_EQ(store.HeldBytes(), 50u);
    EXPECT_EQ(store.Find(1, 0)->Bytes(), 10u);

    // An entry handed out stays whole after the store lets it go.
    const auto held = store.Find(3, 0);
    store.Clear();
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_EQ(store.HeldBytes(), 0u);
    EXPECT_EQ(held->Bytes(), 40u);
}

TEST(PdfDecodedImages, AnImageTooLargeToKeepIsRecordedWithoutItsRowsCopiedAndDecodedWhenAskedFor)
{
    // 2400 x 2400 RGB (17 MB of rows, over what the store keeps) in run
    // lengths of 128 bytes, drawn twice on the page.
    constexpr int32_t kSide = 2400;
    std::string rgb;
    for (size_t at = 0; at < size_t(kSide) * kSide * 3; at += 128)
        rgb += std::string{static_cast<char>(257 - 128), '\x60'};
    rgb += "\x80";
    MemoryDoc doc(BuildPdf(
        {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
         {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
         {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
             "/Resources << /XObject << /Im0 5 0 R >> >> >>"},
         {4, ObjectStream("", "q 20 0 0 20 10 10 cm /Im0 Do Q q 10 0 0 10 50 50 cm /Im0 Do Q")},
         {5, ObjectStream("/Type /XObject /Subtype /Image /Width 2400 /Height 2400 /ColorSpace /DeviceRGB "
                          "/BitsPerComponent 8 /Filter /RunLengthDecode",
                          rgb)}},
        "/Root 1 0 R"));
    ASSERT_TRUE(doc.opened);
    CPdfDecodedImages& kept = doc.doc.GetObjectCache()->DecodedImages();
    ASSERT_GT(size_t(kSide) * kSide * 3, kept.MaxEntryBytes());
    const std::string records = DescribeImages(doc.doc.GetPage(1), false);
    // The matrices in the kernel's page space, whose y runs down from the top.
    EXPECT_EQ(records, "record 5 2400x2400 24 mask 0   20 0 0 20 10 -90\n"
                       "record 5 2400x2400 24 mask 0   10 0 0 10 50 -50\n");
    EXPECT_EQ(kept.Find(5, 0), nullptr);
    EXPECT_EQ(kept.HeldBytes(), 0u);
    // Its pixels are decoded when asked for.
    const PdfDibHeader* header = nullptr;
    const uint8_t* bits = nullptr;
    ASSERT_EQ(HUL_DecodePageImage(&doc.doc, doc.doc.GetPage(1), 5, 0, &header, &bits), 1);
    EXPECT_EQ(header->width, kSide);
    EXPECT_EQ(bits[0], 0x60);
    EXPECT_EQ(bits[DibStride(kSide, 24) * kSide - 1 - (DibStride(kSide, 24) - kSide * 3)], 0x60);
}

namespace {

// The colour (blue, green, red) of pixel x of row y (bottom row first) of a
// bitmap of 1, 4, 8 or 24 bits.
std::vector<uint8_t> DibColour(const PdfDibHeader* header, const uint8_t* bits, int64_t x, int64_t y)
{
    const uint8_t* line = bits + y * DibStride(header->width, header->bitCount);
    if (header->bitCount == 24)
        return {line[3 * x], line[3 * x + 1], line[3 * x + 2]};
    const int64_t bit = x * header->bitCount;
    const int64_t index = (line[bit / 8] >> (8 - header->bitCount - bit % 8)) & ((1 << header->bitCount) - 1);
    const uint8_t* entry = DibPalette(header) + 4 * std::min(index, DibPaletteCount(header) - 1);
    return {entry[0], entry[1], entry[2]};
}

}  // namespace

// The kept bitmaps handed out as kept are those the exported decode widens,
// pixel for pixel; they outlive the store's entry while the caller holds them.
TEST(PdfDecodedImages, KeptBitmapsAreSharedAsKeptWithThePixelsOfTheExportedDecode)
{
    MemoryDoc shared(SharedImagePages());
    ASSERT_TRUE(shared.opened);
    HULKeptPageImage kept;
    EXPECT_EQ(HUL_GetKeptPageImage(&shared.doc, 5, &kept), 0);  // nothing parsed yet
    EXPECT_EQ(kept.owner, nullptr);
    for (int32_t number = 1; number <= 3; ++number)
        ASSERT_NE(DescribeImages(shared.doc.GetPage(number), false), "no parse");
    CPdfDecodedImages& store = shared.doc.GetObjectCache()->DecodedImages();
    const struct {
        int32_t object;
        bool mask;
    } cases[] = {{5, true}, {10, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("object " + std::to_string(c.object));
        ASSERT_EQ(HUL_GetKeptPageImage(&shared.doc, c.object, &kept), 1);
        EXPECT_EQ(kept.owner.get(), store.Find(c.object, 0).get());
        EXPECT_TRUE(kept.servesMask);
        EXPECT_EQ(kept.maskHeader != nullptr, c.mask);
        for (const int mask : {0, 1}) {
            if (mask == 1 && !c.mask)
                continue;
            const PdfDibHeader* keptHeader = mask ? kept.maskHeader : kept.header;
            const uint8_t* keptBits = mask ? kept.maskBits : kept.bits;
            const PdfDibHeader* header = nullptr;
            const uint8_t* bits = nullptr;
            ASSERT_EQ(HUL_DecodePageImage(&shared.doc, shared.doc.GetPage(1), c.object, mask, &header, &bits), 1);
            ASSERT_EQ(keptHeader->width, header->width);
            ASSERT_EQ(keptHeader->height, header->height);
            for (int64_t y = 0; y < header->height; ++y)
                for (int64_t x = 0; x < header->width; ++x)
                    EXPECT_EQ(DibColour(keptHeader, keptBits, x, y), DibColour(header, bits, x, y))
                        << "mask " << mask << " at " << x << "," << y;
        }
    }
    // The mask is kept as its 8 grey bits, not widened.
    ASSERT_EQ(HUL_GetKeptPageImage(&shared.doc, 5, &kept), 1);
    EXPECT_EQ(kept.maskHeader->bitCount, 8);
    EXPECT_EQ(kept.maskBits, store.Find(5, 0)->maskBits.data());
    // Image 7 (decoded on each page in its colour space) is not kept; no
    // object, or one that is not an image, gives nothing.
    for (const int32_t object : {7, 0, -1, 4, 99}) {
        EXPECT_EQ(HUL_GetKeptPageImage(&shared.doc, object, &kept), 0) << object;
        EXPECT_EQ(kept.header, nullptr);
        EXPECT_EQ(kept.owner, nullptr);
    }
    EXPECT_EQ(HUL_GetKeptPageImage(nullptr, 5, &kept), 0);
    EXPECT_EQ(HUL_GetKeptPageImage(&shared.doc, 5, nullptr), 0);
    // What the caller holds outlives the store's entry.
    HULKeptPageImage held;
    ASSERT_EQ(HUL_GetKeptPageImage(&shared.doc, 5, &held), 1);
    const std::vector<uint8_t> copy(held.maskBits, held.maskBits + DibStride(2, 8) * 2);
    std::weak_ptr<const void> watch = held.owner;
    store.Clear();
    EXPECT_EQ(HUL_GetKeptPageImage(&shared.doc, 5, &kept), 0);
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(std::vector<uint8_t>(held.maskBits, held.maskBits + copy.size()), copy);
    held = HULKeptPageImage{};
    EXPECT_TRUE(watch.expired());
}

// Which images may pass through as JPEG, asked without reading their bytes:
// never one whose bytes HUL_GetJpegImageBytes would refuse for its
// dictionary or filters.
TEST(PdfDecodedImages, ImagesThatMayPassThroughAsJpegAreToldFromTheirDictionaries)
{
    const std::string jpeg("\xFF\xD8\xFF\xD9", 4);
    const std::string image = "/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 ";
    const struct {
        int32_t object;
        std::string entries, data;
        int may;
    } cases[] = {{4, image + "/ColorSpace /DeviceGray /Filter /DCTDecode", jpeg, 1},
                 {5, image + "/ColorSpace /DeviceRGB /Filter [/DCTDecode]", jpeg, 1},
                 {6, image + "/ColorSpace /DeviceRGB /Filter /DCTDecode /SMask 4 0 R", jpeg, 0},
                 {7, image + "/ColorSpace /DeviceRGB /Filter /DCTDecode /Decode [1 0 1 0 1 0]", jpeg, 0},
                 {8, image + "/ColorSpace /DeviceCMYK /Filter /DCTDecode", jpeg, 0},
                 {9, image + "/ColorSpace /DeviceRGB /Filter [/ASCIIHexDecode /DCTDecode]", "FFD8FFD9>", 0},
                 {10, image + "/ColorSpace /DeviceRGB", "abc", 0},
                 {11, image + "/ColorSpace /DeviceGray /Filter /DCTDecode", "not a JPEG", 1}};
    std::vector<std::pair<int32_t, std::string>> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"}};
    for (const auto& c : cases)
        objects.emplace_back(c.object, ObjectStream(c.entries, c.data));
    MemoryDoc doc(BuildPdf(objects, "/Root 1 0 R"));
    ASSERT_TRUE(doc.opened);
    for (const auto& c : cases) {
        SCOPED_TRACE("object " + std::to_string(c.object));
        EXPECT_EQ(HUL_MayPassJpegImage(&doc.doc, c.object), c.may);
        std::vector<uint8_t> bytes;
        const int passed = HUL_GetJpegImageBytes(&doc.doc, c.object, 1 << 20, &bytes);
        EXPECT_LE(passed, c.may);  // refused for its dictionary: never passed through
        EXPECT_EQ(passed, c.object == 11 ? 0 : c.may);
    }
    EXPECT_EQ(HUL_MayPassJpegImage(&doc.doc, 1), 0);   // not a stream
    EXPECT_EQ(HUL_MayPassJpegImage(&doc.doc, 99), 0);  // no such object
    EXPECT_EQ(HUL_MayPassJpegImage(nullptr, 4), 0);
}

namespace {

struct HeardEntry {
    int32_t object = 0;
    int32_t maskKind = -1;
    HULKeptPageImage kept;
    bool findable = false;  // the store gave the entry while the listener ran
};

struct KeptHearing {
    CDLDoc* doc = nullptr;
    std::vector<HeardEntry> heard;
};

void HearEntry(void* context, int32_t objectNumber, int32_t maskKind, const HULKeptPageImage& kept)
{
    auto* hearing = static_cast<KeptHearing*>(context);
    HeardEntry entry{objectNumber, maskKind, kept, false};
    entry.findable = hearing->doc->GetObjectCache()->DecodedImages().Find(objectNumber, 0).get() == kept.owner.get();
    hearing->heard.push_back(std::move(entry));
}

}  // namespace

// The store's listener hears each entry the data runs keep, once, as it is
// kept (the store gives it already, and is not locked: the listener reads
// it), with the mask kind of its records and the bitmaps HUL_GetKeptPageImage
// gives; an image drawn again, one decoded in its page's colours and the
// runs after the listener is taken away tell nothing.
TEST(PdfDecodedImages, TheListenerHearsEachEntryAsTheRunKeepsIt)
{
    MemoryDoc shared(SharedImagePages());
    ASSERT_TRUE(shared.opened);
    KeptHearing hearing;
    hearing.doc = &shared.doc;
    EXPECT_EQ(HUL_SetKeptImageListener(nullptr, &HearEntry, &hearing), 0);
    ASSERT_EQ(HUL_SetKeptImageListener(&shared.doc, &HearEntry, &hearing), 1);
    for (int32_t number = 1; number <= 3; ++number)
        ASSERT_NE(DescribeImages(shared.doc.GetPage(number), false), "no parse");
    const struct {
        int32_t object;
        int32_t maskKind;
        bool mask;
    } expected[] = {{5, IMAGE_MASK_SOFT, true}, {10, IMAGE_MASK_STENCIL, false}};
    ASSERT_EQ(hearing.heard.size(), std::size(expected));
    for (size_t k = 0; k < std::size(expected); ++k) {
        const HeardEntry& entry = hearing.heard[k];
        SCOPED_TRACE("object " + std::to_string(entry.object));
        EXPECT_EQ(entry.object, expected[k].object);
        EXPECT_EQ(entry.maskKind, expected[k].maskKind);
        EXPECT_TRUE(entry.findable);
        HULKeptPageImage kept;
        ASSERT_EQ(HUL_GetKeptPageImage(&shared.doc, entry.object, &kept), 1);
        EXPECT_EQ(entry.kept.owner.get(), kept.owner.get());
        EXPECT_EQ(entry.kept.header, kept.header);
        EXPECT_EQ(entry.kept.bits, kept.bits);
        EXPECT_EQ(entry.kept.maskHeader, kept.maskHeader);
        EXPECT_EQ(entry.kept.maskBits, kept.maskBits);
        EXPECT_EQ(entry.kept.servesMask, kept.servesMask);
        EXPECT_EQ(entry.kept.maskHeader != nullptr, expected[k].mask);
    }
    // Taken away, it hears no more: the entries kept again after a clear.
    ASSERT_EQ(HUL_SetKeptImageListener(&shared.doc, nullptr, nullptr), 1);
    shared.doc.GetObjectCache()->DecodedImages().Clear();
    ASSERT_NE(DescribeImages(shared.doc.GetPage(1), false), "no parse");
    EXPECT_EQ(shared.doc.GetObjectCache()->DecodedImages().Count(), 1u);
    EXPECT_EQ(hearing.heard.size(), std::size(expected));
}

// The store tells its listener of the entries it keeps only: one past
// MaxEntryBytes is not kept, and not told.
TEST(PdfDecodedImages, OnlyKeptEntriesAreTold)
{
    CPdfDecodedImages store(64);
    std::vector<int32_t> told;
    store.SetKeptListener([&](int32_t number, int32_t generation, const std::shared_ptr<const CPdfDecodedImage>& image) {
        told.push_back(number * 10 + generation);
        EXPECT_EQ(store.Find(number, generation), image);
    });
    for (const size_t bytes : {size_t(16), size_t(33), size_t(32)}) {
        auto image = std::make_shared<CPdfDecodedImage>();
        image->bits.resize(bytes);
        store.Keep(int32_t(bytes), 1, image);
    }
    EXPECT_EQ(told, (std::vector<int32_t>{161, 321}));
    store.SetKeptListener(nullptr);
    store.Keep(7, 0, std::make_shared<CPdfDecodedImage>());
    EXPECT_EQ(told.size(), 2u);
    EXPECT_EQ(store.Count(), 3u);
}

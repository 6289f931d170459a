/*
 * Checks images from the bitmap header to the stored item: which headers are accepted, how a
 * bitmap is laid out as a BMP file, which bitmaps a cluster takes, and what XML and codes result.
 * MakeBitmap builds the bitmaps. The ImageWriting tests write one image without a book, while the
 * ImageBook tests save a book and read items back. The ImagePackage tests write the cluster before
 * its images, because writing the cluster is what binds an image to it and gives it the index that
 * its own element then names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FamilyTestSupport.h"
#include "objects/Bitmap.h"
#include "objects/ImageObject.h"

namespace {

// A bitmap: header, palette and pixel rows.
struct TestBitmap {
    std::vector<uint8_t> info;  // header followed by the palette
    std::vector<uint8_t> bits;

    // Views the front of info as the header, so the pointer holds just as long as info is not
    // resized.
    const QOBBitmapInfoHeader* Header() const { return reinterpret_cast<const QOBBitmapInfoHeader*>(info.data()); }
};

// A bitmap of `bits` bits per pixel with a palette where each entry maps to
// a grey level (grey) or to a colour (not grey), and pixel bytes counting up.
TestBitmap MakeBitmap(int32_t width, int32_t height, uint16_t bitCount, bool grey, uint32_t colorsUsed = 0)
{
    TestBitmap bitmap;
    QOBBitmapInfoHeader header{40, width, height, 1, bitCount, 0, 0, 2835, 2835, colorsUsed, 0};
    // The palette has colorsUsed entries, or the full number for the depth when that is 0: an
    // 8-bit bitmap gets 256 entries with 0 and 4 with 4. Above 8 bits there is no palette.
    uint32_t entries = bitCount <= 8 ? (colorsUsed != 0 ? colorsUsed : 1u << bitCount) : 0;
    bitmap.info.resize(sizeof(header) + 4 * entries);
    std::memcpy(bitmap.info.data(), &header, sizeof(header));
    // The highest index of the depth, not of the palette, so a shortened palette still lies on the
    // full ramp: entry 9 of an 8-bit bitmap has level 9, however many entries there are. Above 8
    // bits the loop does not run and the 1 goes unused.
    uint32_t top = bitCount <= 8 ? (1u << bitCount) - 1 : 1;
    for (uint32_t i = 0; i < entries; ++i) {
        uint8_t* entry = bitmap.info.data() + sizeof(header) + 4 * i;
        uint8_t level = static_cast<uint8_t>(i * 255 / top);
        entry[0] = level;
        // For a coloured palette this byte runs the other way: entry 0 gets 0, 255, 0.
        entry[1] = grey ? level : static_cast<uint8_t>(255 - level);
        entry[2] = level;
    }
    // Rows are padded to a multiple of four bytes: 5 pixels of 8 bits give (40 + 31) / 32 * 4 = 8.
    // The product is taken in 64 bits so that a large width cannot overflow it.
    int64_t row = (int64_t{bitCount} * width + 31) / 32 * 4;
    // A negative height means rows stored from the top down; the buffer needs its magnitude.
    bitmap.bits.resize(static_cast<size_t>(row * (height < 0 ? -height : height)));
    for (size_t i = 0; i < bitmap.bits.size(); ++i)
        bitmap.bits[i] = static_cast<uint8_t>(i * 7);
    return bitmap;
}

// what names the row in a failure message; the fields after it are header values, and accepted is
// the expected verdict.
struct HeaderCase {
    const char* what;
    int32_t width;
    int32_t height;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t colorsUsed;
    uint32_t size;
    bool accepted;
};

// Bitmap sizes come from checked header fields, in 64 bits.
TEST(BitmapHeader, OnlyPlainBitmapsWithinLimitsAreAccepted)
{
    // The last rows are there for the arithmetic. A width of 0x40000000 at 32 bits makes a row of
    // 2^32 bytes, which would wrap to 0 in 32 bits and look harmless. The height -2^31 has no
    // positive counterpart in 32 bits, so it cannot simply be negated there.
    const HeaderCase cases[] = {
        {"8-bit", 3, 2, 8, 0, 0, 40, true},
        {"1-bit top-down", 9, -2, 1, 0, 0, 40, true},
        {"4-bit", 3, 3, 4, 0, 0, 40, true},
        {"16-bit", 2, 2, 16, 0, 0, 40, true},
        {"32-bit", 2, 2, 32, 0, 0, 40, true},
        {"bit count 7", 3, 2, 7, 0, 0, 40, false},
        {"bit count 0", 3, 2, 0, 0, 0, 40, false},
        {"compressed", 3, 2, 8, 1, 0, 40, false},
        {"257 palette entries", 3, 2, 8, 0, 257, 40, false},
        {"width 0", 0, 2, 24, 0, 0, 40, false},
        {"negative width", -5, 2, 24, 0, 0, 40, false},
        {"height 0", 5, 0, 24, 0, 0, 40, false},
        {"other header size", 5, 5, 24, 0, 0, 108, false},
        {"beyond 2 GiB", 0x7fffffff, 0x7fffffff, 32, 0, 0, 40, false},
        {"row overflowing 32 bits", 0x40000000, 1, 32, 0, 0, 40, false},
        {"height -2^31", 1, INT32_MIN, 8, 0, 0, 40, false},
    };
    for (const HeaderCase& c : cases) {
        QOBBitmapInfoHeader header{c.size, c.width, c.height, 1, c.bitCount, c.compression, 0, 0, 0, c.colorsUsed, 0};
        BitmapLayout layout;
        EXPECT_EQ(MeasureBitmap(header, layout), c.accepted) << c.what;
    }
}

TEST(BitmapHeader, RefusedBitmapLeavesNoImageData)
{
    CQOBImage image;
    TestBitmap bitmap = MakeBitmap(4, 4, 8, true);
    auto* header = reinterpret_cast<QOBBitmapInfoHeader*>(bitmap.info.data());
    // Set after the bitmap was built: info still holds 256 entries, so reading 300 would run past
    // its end. The header has to be refused with 5, leaving the image without a bitmap.
    header->colorsUsed = 300;
    EXPECT_EQ(image.SetImageData(bitmap.Header(), bitmap.bits.data()), 5);
    EXPECT_EQ(image.GetBitmap(), nullptr);
    EXPECT_EQ(image.SetImageData(nullptr, bitmap.bits.data()), 5);
}

// The pixels start at 14 bytes of file header plus 40 of info header plus 4 palette entries of 4
// bytes, which is 70. Two rows of 3 pixels, each padded to 4 bytes, add 8, so the file has 78
// bytes.
TEST(BitmapHeader, BmpFileLayout)
{
    CQOBImage image;
    TestBitmap bitmap = MakeBitmap(3, 2, 8, true, 4);
    ASSERT_EQ(image.SetImageData(bitmap.Header(), bitmap.bits.data()), 0);
    const uint8_t* file = image.GetBitmap();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::memcmp(file, "BM", 2), 0);
    uint32_t size = 0;
    uint32_t offset = 0;
    // Copied out rather than read through a pointer, because the size at byte 2 and the pixel
    // offset at byte 10 need not be aligned for a 32-bit read.
    std::memcpy(&size, file + 2, 4);
    std::memcpy(&offset, file + 10, 4);
    EXPECT_EQ(offset, 54u + 16u);
    EXPECT_EQ(size, 54u + 16u + 8u);
    EXPECT_EQ(static_cast<int32_t>(size), image.GetBitmapSize());
    EXPECT_EQ(std::memcmp(file + offset, bitmap.bits.data(), bitmap.bits.size()), 0);
    EXPECT_EQ(BmpBits(file), file + offset);
}

// depth is the bit depth the cluster would use, or -1 when it does not take the bitmap.
struct DepthCase {
    const char* what;
    int32_t width;
    int32_t height;
    uint16_t bitCount;
    bool grey;
    int32_t depth;
};

// Palettised 1- and 8-bit bitmaps are clustered as grey only when their
// palette is the grey ramp.
TEST(ImageCluster, WhichBitmapsTheClusterTakes)
{
    // The limits work separately. 200 by 200 pixels of 24 bits make 120000 bytes, above 65535. The
    // row 70000 pixels wide has just 8752 bytes at 1 bit, so it is the width that rules it out.
    // The 4-bit bitmap is refused although its palette is grey.
    const DepthCase cases[] = {
        {"24-bit", 10, 10, 24, false, 24},
        {"grey 8-bit", 10, 10, 8, true, 8},
        {"coloured 8-bit palette", 10, 10, 8, false, -1},
        {"black and white", 16, 4, 1, true, 1},
        {"two colours", 16, 4, 1, false, -1},
        {"4-bit", 10, 10, 4, true, -1},
        {"32-bit", 10, 10, 32, false, -1},
        {"top-down rows", 10, -10, 24, false, -1},
        {"more than 65535 pixel bytes", 200, 200, 24, false, -1},
        {"wider than the cluster allows", 70000, 1, 1, true, -1},
    };
    for (const DepthCase& c : cases) {
        CQOBImage image;
        TestBitmap bitmap = MakeBitmap(c.width, c.height, c.bitCount, c.grey);
        // The image accepts these bitmaps, even those the cluster refuses: -1 is a matter of
        // clustering and not an error.
        ASSERT_EQ(image.SetImageData(bitmap.Header(), bitmap.bits.data()), 0) << c.what;
        EXPECT_EQ(image.GetClusterBitDepth(), c.depth) << c.what;
    }
    CQOBImage none;
    EXPECT_EQ(none.GetClusterBitDepth(), -1);
}

// Sixteen entries of an 8-bit palette are enough as long as they lie on the ramp. One changed bit
// in one byte of entry 9, turning 9 into 8, is enough to fail the check.
TEST(ImageCluster, GreyRampNeedsEveryEntryOnTheRamp)
{
    TestBitmap bitmap = MakeBitmap(2, 2, 8, true, 16);
    QOBBitmapInfoHeader header = *bitmap.Header();
    // Points into info, so the bit flipped there below is seen through this pointer without
    // fetching it again.
    const uint8_t* palette = bitmap.info.data() + sizeof(header);
    EXPECT_TRUE(IsGreyRampPalette(header, palette, 16));
    bitmap.info[sizeof(header) + 4 * 9 + 1] ^= 1;
    EXPECT_FALSE(IsGreyRampPalette(header, palette, 16));
}

// An image of ID 9.
class ImageWriting : public testing::Test
{
protected:
    void SetUp() override { m_image.SetID(9); }

    std::string Write(int32_t* code)
    {
        return WriteInElement(
            u"Image", [&](IXmlWriter* w) { return WriteImageElement(w, &m_image, QOB_SUBSET_FULL, QOB_VERSION_12); },
            code);
    }

    CQOBImage m_image;
};

struct SizeCase {
    int32_t width;
    int32_t height;
    double unitWidth;
    double unitHeight;
    int32_t code;
};

// The image has no data, so a row whose sizes and units are valid gets as far as 4152; the others
// stop earlier, at 4151 for a negative size and 4150 for a unit of 0 or below. The unit 1.00005 is
// close enough to 1 to be left out.
TEST_F(ImageWriting, SizesAndUnits)
{
    const SizeCase cases[] = {
        {0, 0, 1, 1, 4152}, {-1, 0, 1, 1, 4151}, {0, -3, 1, 1, 4151},
        {0, 0, 1.00005, 1, 4152}, {0, 0, 0, 1, 4150}, {0, 0, 1, -2, 4150},
    };
    for (const SizeCase& c : cases) {
        m_image.SetWidth(c.width);
        m_image.SetHeight(c.height);
        m_image.SetUnitWidth(c.unitWidth);
        m_image.SetUnitHeight(c.unitHeight);
        int32_t code = -1;
        std::string xml = Write(&code);
        EXPECT_EQ(code, c.code) << c.width << " " << c.height << " " << c.unitWidth << " " << c.unitHeight;
        EXPECT_EQ(AttributeOf(xml, "Image", "UnitWidth"), "<none>");
    }
}

// Being bound is not enough: without a colour space the write fails with 4153, and once that is
// set the same image is written. The height was not set and gives no attribute, while the unit
// height 0.5 differs from 1 and does.
TEST_F(ImageWriting, BoundImageNamesItsClusterEntry)
{
    m_image.SetWidth(20);
    m_image.SetUnitHeight(0.5);
    m_image.BindImageToCluster(4, 257);
    int32_t code = -1;
    std::string xml = Write(&code);
    EXPECT_EQ(code, 4153);
    m_image.SetClusterColorSpace(3);
    xml = Write(&code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(xml,
              "<Image ID=\"9\" Width=\"20\" UnitHeight=\"0.5\"><Data><ImageFileEx BaseRef=\"4\" Index=\"257\" "
              "ColorSpace=\"3\"/></Data></Image>");
}

// An image has one source at a time. The JPEG file removes the bitmap, and the null store then
// removes the file, so the write finds no data and gives 4152.
TEST_F(ImageWriting, LaterImageDataReplacesEarlier)
{
    TestBitmap bitmap = MakeBitmap(2, 2, 24, false);
    m_image.SetImageData(bitmap.Header(), bitmap.bits.data());
    uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xD9};
    QOBNamedBuffer file{u"jpg", 4, jpeg};
    const QOBNamedBuffer* copy = m_image.SetImageData(&file);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(m_image.GetBitmap(), nullptr);
    EXPECT_EQ(m_image.GetClusterBitDepth(), -1);
    m_image.SetImageData(static_cast<IQOBDataPackage*>(nullptr), 1);
    int32_t code = -1;
    Write(&code);
    EXPECT_EQ(code, 4152);
}

class ImageBook : public BookTest
{
protected:
    // Uses EXPECT because an ASSERT can stand only in a function that returns void.
    CQOBImage* AddImage()
    {
        auto* image = Make<CQOBImage>(QOB_KIND_IMAGE);
        EXPECT_NE(image, nullptr);
        m_res->AddObject(image);
        return image;
    }
};

// An item's name is made of the image ID, the role and the name given in the buffer, which serves
// as the extension. The XML repeats these names, with the substitution ahead of the data.
TEST_F(ImageBook, PictureFilesAndSubstitutionsBecomeItems)
{
    CQOBImage* image = AddImage();
    uint8_t picture[] = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 0xFF, 0xD9};
    QOBNamedBuffer file{u"jpg", sizeof(picture), picture};
    image->SetImageData(&file);
    uint8_t png[] = {0x89, 'P', 'N', 'G'};
    QOBNamedBuffer substitution{u"png", sizeof(png), png};
    image->SetSubstitution(&substitution);
    int32_t id = image->GetID();
    ASSERT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    std::string prefix = "Image_" + std::to_string(id) + "_";
    // The strings are built with an explicit length, because the bytes are binary and not text
    // with a terminator.
    EXPECT_EQ(ResItem(prefix + "ImageFile.jpg"), std::string(reinterpret_cast<char*>(picture), sizeof(picture)));
    EXPECT_EQ(ResItem(prefix + "Substitution.png"), std::string(reinterpret_cast<char*>(png), sizeof(png)));
    std::string res = PageRes();
    EXPECT_NE(res.find("<Substitution>" + prefix + "Substitution.png</Substitution><Data><ImageFile>" + prefix +
                       "ImageFile.jpg</ImageFile></Data>"),
              std::string::npos)
        << res;
}

// A substitution does not stand in for image data: with nothing else set, the save still fails
// with 4152.
TEST_F(ImageBook, SubstitutionIsStoredBeforeMissingDataFails)
{
    CQOBImage* image = AddImage();
    uint8_t png[] = {1, 2};
    QOBNamedBuffer substitution{u"png", sizeof(png), png};
    image->SetSubstitution(&substitution);
    EXPECT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_11), 4152);
}

// The buffer's name becomes part of an item name, where a separator would lead to another place in
// the package. The refusal, 5, is expected from the save.
TEST_F(ImageBook, ExtensionWithAPathSeparatorIsRefused)
{
    CQOBImage* image = AddImage();
    uint8_t bytes[] = {1};
    QOBNamedBuffer file{u"../x", sizeof(bytes), bytes};
    image->SetImageData(&file);
    EXPECT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 5);
}

// An image store that hands out one item or refuses it.
class OneItemStore : public IQOBDataPackage
{
public:
    bool GetItemFormat(int32_t index, QOBNamedBuffer* record) override
    {
        // Counts refused requests as well as those that are met.
        ++asked;
        if (refuse || index != 1)
            return false;
        // Eight bytes are the three characters and the terminator, at two bytes each.
        std::memcpy(record->name, u"png", 8);
        record->count = sizeof(bytes);
        // Points at the store's own array, so the store has to outlive the use of the record.
        record->data = bytes;
        return true;
    }
    void ReleaseItem(int32_t index) override { ++released; }

    bool refuse = false;
    int asked = 0;
    int released = 0;
    uint8_t bytes[3] = {9, 8, 7};
};

// One request and one release: an item that was handed out is given back once the save is done,
// and it is not fetched twice.
TEST_F(ImageBook, StoreItemsAreFetchedAndReleased)
{
    OneItemStore store;
    CQOBImage* image = AddImage();
    image->SetImageData(&store, 1);
    ASSERT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    EXPECT_EQ(store.asked, 1);
    EXPECT_EQ(store.released, 1);
    EXPECT_EQ(ResItem("Image_" + std::to_string(image->GetID()) + "_ImageFile.png"), std::string("\x09\x08\x07"));
}

// A refusal by the store gives 1. The store would still refuse in the second save, yet the code is
// 4153, so the index -2 is rejected before the store's answer counts.
TEST_F(ImageBook, StoreThatRefusesTheItemFailsTheSave)
{
    OneItemStore store;
    store.refuse = true;
    CQOBImage* image = AddImage();
    image->SetImageData(&store, 1);
    EXPECT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 1);
    image->SetImageData(&store, -2);
    EXPECT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 4153);
}

// With a coloured palette the bitmap cannot join a cluster, so it is stored as a file of its own.
TEST_F(ImageBook, PalettisedBitmapIsStoredAsABmpFileWithItsPalette)
{
    CQOBImage* image = AddImage();
    TestBitmap bitmap = MakeBitmap(5, 3, 8, false);
    ASSERT_EQ(image->SetImageData(bitmap.Header(), bitmap.bits.data()), 0);
    std::string expected(reinterpret_cast<const char*>(image->GetBitmap()), image->GetBitmapSize());
    ASSERT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    std::string stored = ResItem("Image_" + std::to_string(image->GetID()) + "_ImageFile.bmp");
    EXPECT_EQ(stored, expected);
    // The palette starts at byte 54 of the file, after the 14 and 40 header bytes, and at byte 40
    // of info. 256 entries of 4 bytes make 1024.
    EXPECT_EQ(stored.compare(54, 1024, reinterpret_cast<const char*>(bitmap.info.data()) + 40, 1024), 0);
}

// Images of different depth go into different groups of the cluster. The grey image, added first,
// gets index 1 and the 24-bit one 257, where the second group begins. The null image is ignored,
// so two remain.
TEST(ImagePackage, GroupsByDepthInVersion12AndRefuses4Bit)
{
    TestBitmap grey = MakeBitmap(4, 4, 8, true);
    TestBitmap rgb = MakeBitmap(4, 4, 24, false);
    TestBitmap nibble = MakeBitmap(4, 4, 4, true);
    CQOBImage first, second, third;
    first.SetID(10);
    second.SetID(11);
    first.SetImageData(grey.Header(), grey.bits.data());
    second.SetImageData(rgb.Header(), rgb.bits.data());
    third.SetImageData(nibble.Header(), nibble.bits.data());
    CQOBImagePackage cluster;
    cluster.SetID(6);
    AddImageToCluster(&first, &cluster);
    AddImageToCluster(&second, &cluster);
    AddImageToCluster(nullptr, &cluster);
    EXPECT_EQ(cluster.GetImages().size(), 2u);
    int32_t code = -1;
    // Without a package writer storing fails, after the images were bound.
    WriteInElement(u"ImageFileCluster", [&](IXmlWriter* w) { return WriteImagePackageElement(w, &cluster, QOB_VERSION_12); },
                   &code);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(first.IsBound());
    EXPECT_TRUE(second.IsBound());
    // Set by hand, because a bound image without a colour space fails with 4153.
    first.SetClusterColorSpace(1);
    second.SetClusterColorSpace(1);
    std::string xml = WriteInElement(
        u"Image", [&](IXmlWriter* w) { return WriteImageElement(w, &second, QOB_SUBSET_FULL, QOB_VERSION_12); }, &code);
    EXPECT_EQ(AttributeOf(xml, "ImageFileEx", "Index"), "257") << xml;
    xml = WriteInElement(
        u"Image", [&](IXmlWriter* w) { return WriteImageElement(w, &first, QOB_SUBSET_FULL, QOB_VERSION_12); }, &code);
    EXPECT_EQ(AttributeOf(xml, "ImageFileEx", "Index"), "1") << xml;

    // A 4-bit bitmap stops the cluster with 4154, and the image stays unbound.
    CQOBImagePackage fourBit;
    fourBit.SetID(7);
    AddImageToCluster(&third, &fourBit);
    WriteInElement(u"ImageFileCluster", [&](IXmlWriter* w) { return WriteImagePackageElement(w, &fourBit, QOB_VERSION_12); },
                   &code);
    EXPECT_EQ(code, 4154);
    EXPECT_FALSE(third.IsBound());
}

// A second save clusters the bitmap again: the image names the entry of
// the cluster of the write that wrote it last.
TEST(ImagePackage, BoundBitmapJoinsTheClusterOfALaterWrite)
{
    TestBitmap grey = MakeBitmap(4, 4, 8, true);
    TestBitmap rgb = MakeBitmap(4, 4, 24, false);
    CQOBImage image, other;
    image.SetID(10);
    image.SetImageData(grey.Header(), grey.bits.data());
    other.SetImageData(rgb.Header(), rgb.bits.data());
    CQOBImagePackage first, second;
    first.SetID(6);
    second.SetID(7);
    int32_t code = -1;
    image.AttachToImageCluster(&first, 3);
    WriteInElement(u"ImageFileCluster", [&](IXmlWriter* w) { return WriteImagePackageElement(w, &first, QOB_VERSION_12); },
                   &code);
    ASSERT_TRUE(image.IsBound());
    // Binding does not use up the bitmap: it stays on the image with its depth, which lets a later
    // write cluster it again.
    EXPECT_NE(image.GetBitmap(), nullptr);
    EXPECT_EQ(image.GetClusterBitDepth(), 8);

    // The 24-bit image joins first this time, so the grey one falls into the second group and gets
    // 257. Groups are numbered by arrival and not by depth.
    other.AttachToImageCluster(&second, 4);
    image.AttachToImageCluster(&second, 3);
    WriteInElement(u"ImageFileCluster", [&](IXmlWriter* w) { return WriteImagePackageElement(w, &second, QOB_VERSION_12); },
                   &code);
    std::string xml = WriteInElement(
        u"Image", [&](IXmlWriter* w) { return WriteImageElement(w, &image, QOB_SUBSET_FULL, QOB_VERSION_12); }, &code);
    EXPECT_EQ(AttributeOf(xml, "ImageFileEx", "BaseRef"), "7") << xml;
    EXPECT_EQ(AttributeOf(xml, "ImageFileEx", "Index"), "257") << xml;

    // A write that cannot cluster it (no colour space) stores the bitmap itself.
    image.AttachToImageCluster(&first, 0);
    // Attaching without a colour space also undoes the earlier binding, so the image no longer
    // names the entry in the second cluster.
    EXPECT_FALSE(image.IsBound());
}

// A cluster with no images and one whose image has no bitmap fail alike, with 1: an image counts
// here only through its bitmap.
TEST(ImagePackage, ClusterWithoutBitmapsFails)
{
    CQOBImage image;
    CQOBImagePackage cluster;
    cluster.SetID(2);
    int32_t code = -1;
    WriteInElement(u"ImageFileCluster", [&](IXmlWriter* w) { return WriteImagePackageElement(w, &cluster, QOB_VERSION_11); },
                   &code);
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(cluster.HasContent());
    AddImageToCluster(&image, &cluster);
    WriteInElement(u"ImageFileCluster", [&](IXmlWriter* w) { return WriteImagePackageElement(w, &cluster, QOB_VERSION_11); },
                   &code);
    EXPECT_EQ(code, 1);
}

}  // namespace

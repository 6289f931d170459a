// The shared image library: a bitmap file in memory coded as JPEG and PNG,
// read back by its size; bad bytes and paths fail without a file.
#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/FreeImageCalls.h"
#include "platform/ImageLibrary.h"
#include "platform/TempNames.h"

namespace {

// A 24-bit bottom-up bitmap file of width x height in a colour gradient.
std::vector<uint8_t> BitmapFile(int width, int height)
{
    // Each row is padded to a multiple of four bytes, as the bitmap format asks: width 37 takes
    // 111 bytes and a stride of 112, width 40 takes 120 with no padding.
    const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u;
    const uint32_t image = stride * uint32_t(height);
    // The 54 bytes are a file header of 14 and an information header of 40. Fields not written
    // below stay zero, among them the compression (none), and so do the padding bytes of the rows.
    std::vector<uint8_t> bytes(54 + image, 0);
    // Writes the value low byte first whatever the host's byte order, since bitmap fields are
    // little-endian.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            bytes[at + k] = uint8_t(v >> (8 * k));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, uint32_t(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    // A positive height marks the rows as bottom-up, so y = 0 in the loop below is the bottom row
    // of the picture.
    put32(22, uint32_t(height));
    // Planes and bits a pixel are 16-bit fields. Both values fit the low byte, and the high bytes
    // are already zero.
    bytes[26] = 1;
    bytes[28] = 24;
    put32(34, image);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A pixel is stored blue, green, red. Blue grows by 4 a column and green by 4 a row,
            // so a shifted, swapped or flipped row differs from the right one.
            uint8_t* p = bytes.data() + 54 + size_t(y) * stride + size_t(x) * 3;
            p[0] = uint8_t(x * 4);
            p[1] = uint8_t(y * 4);
            p[2] = 128;
        }
    return bytes;
}

// Asks the dynamic loader which objects are mapped now, so the answer can change between two calls
// in one process.
bool ImageLibraryMapped()
{
    bool found = false;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            // The match is on part of the path, so the folder and a version suffix do not matter.
            // The name may be null and is tested first.
            if (info->dlpi_name && std::strstr(info->dlpi_name, "libfreeimage"))
                *static_cast<bool*>(data) = true;
            // Zero lets the walk go on to the next object; another value would end it.
            return 0;
        },
        &found);
    return found;
}

// In a process of its own: the start maps nothing, the first call maps the
// library (and starts it, as a started suite asks).
TEST(ImageLibraryDeathTest, TheFirstCallMapsTheLibraryNotTheStart)
{
    // The threadsafe style runs the test program anew for the child. A plain fork would inherit a
    // library that an earlier test had already mapped, and the first check would fail.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each step that goes wrong sets a bit of its own, so the exit code names the failures: 12
    // would be 4 + 8, no memory stream and no library mapped after the call. _Exit ends the child
    // without running exit handlers or static destructors.
    EXPECT_EXIT(
        {
            int faults = ImageLibraryMapped() ? 1 : 0;
            platform::StartImageLibrary();
            faults |= ImageLibraryMapped() ? 2 : 0;
            FIMEMORY* memory = platform::fi::OpenMemory(nullptr, 0);
            faults |= memory == nullptr ? 4 : 0;
            platform::fi::CloseMemory(memory);
            faults |= ImageLibraryMapped() ? 0 : 8;
            faults |= platform::fi::FIFSupportsWriting(FIF_PNG) ? 0 : 16;
            platform::StopImageLibrary();
            std::_Exit(faults);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ImageLibrary, CodesBitmapBytesAndReadsTheSizeBack)
{
    std::error_code ec;
    const std::string folder = platform::CreateTempFolder("", "imagelib", ec);
    ASSERT_FALSE(folder.empty()) << ec.message();
    // The result is kept so that the stop at the end is asked for only when this start reported
    // success.
    const bool started = platform::StartImageLibrary();
    // Unequal sides show up a swapped width and height, and 37 pixels give rows that need a
    // padding byte.
    const std::vector<uint8_t> bmp = BitmapFile(37, 21);
    struct Case {
        const char* name;
        int32_t format;
    };
    for (const Case c : {Case {"a.jpg", platform::kImageJpeg}, Case {"a.png", 13}, Case {"a.bmp", platform::kImageBmp}}) {
        const std::u16string path = platform::Utf8ToUtf16(folder + "/" + c.name).value();
        // An assertion that ends the test, because the size below can only be read from a file
        // that was written.
        ASSERT_TRUE(platform::ConvertImageBytes(bmp.data(), bmp.size(), platform::kImageBmp, path.c_str(), c.format, 0))
            << c.name;
        int32_t width = 0, height = 0;
        EXPECT_TRUE(platform::ReadImageSize(path.c_str(), c.format, width, height)) << c.name;
        EXPECT_EQ(width, 37);
        EXPECT_EQ(height, 21);
    }
    const std::u16string bad = platform::Utf8ToUtf16(folder + "/bad.jpg").value();
    // The bytes carry the right "BM" signature but end inside the file header, so a look at the
    // signature alone would not refuse them.
    const uint8_t junk[] = {'B', 'M', 0, 1, 2, 3};
    EXPECT_FALSE(platform::ConvertImageBytes(junk, sizeof junk, platform::kImageBmp, bad.c_str(), platform::kImageJpeg, 0));
    // The bitmap is the good one from above, so the empty path is the one cause of failure here.
    EXPECT_FALSE(platform::ConvertImageBytes(bmp.data(), bmp.size(), platform::kImageBmp, u"", platform::kImageJpeg, 0));
    EXPECT_FALSE(platform::ConvertImageBytes(nullptr, 0, platform::kImageBmp, bad.c_str(), platform::kImageJpeg, 0));
    struct stat info {};
    // stat fails when there is no such file: neither of the refused conversions to this path left
    // an empty or partial one behind. The size read that follows relies on that.
    EXPECT_NE(::stat((folder + "/bad.jpg").c_str(), &info), 0);
    int32_t w = 0, h = 0;
    EXPECT_FALSE(platform::ReadImageSize(bad.c_str(), platform::kImageJpeg, w, h));
    if (started) {
        EXPECT_TRUE(platform::StopImageLibrary());
    }
    std::system(("rm -rf '" + folder + "'").c_str());
}

// A bitmap information header of 40 bytes (one plane), followed by room for
// `palette` colour entries of four bytes.
std::vector<uint8_t> InfoHeader(int32_t width, int32_t height, uint16_t bits, size_t palette = 0)
{
    // Palette entry k starts at byte 40 + 4 * k, so the second one is at 44. Entries begin as
    // zero, which is black, and callers fill in what they need.
    std::vector<uint8_t> header(40 + 4 * palette, 0);
    const uint32_t size = 40;
    const uint16_t planes = 1;
    std::memcpy(&header[0], &size, 4);
    std::memcpy(&header[4], &width, 4);
    // The height is signed: a negative one says that the rows run top-down.
    std::memcpy(&header[8], &height, 4);
    std::memcpy(&header[12], &planes, 2);
    std::memcpy(&header[14], &bits, 2);
    return header;
}

}  // namespace

TEST(ImageLibrary, DecodedBitmapsCodeIntoMemory)
{
    platform::StartImageLibrary();
    // 40 pixels of three bytes make 120, already a multiple of four, so the rows have no padding
    // and come to 120 * 30 = 3600 bytes.
    const std::vector<uint8_t> file = BitmapFile(40, 30);
    auto image = platform::DecodedImage::FromBytes(file.data(), file.size(), platform::kImageBmp);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Width(), 40);
    EXPECT_EQ(image->Height(), 30);
    EXPECT_EQ(image->BitsPerPixel(), 24);
    size_t headerBytes = 0, rowBytes = 0;
    image->Header(headerBytes);
    const uint8_t* rows = image->Rows(rowBytes);
    // A 24-bit image has no palette, so the header is the bare 40 bytes.
    EXPECT_EQ(headerBytes, 40u);
    ASSERT_EQ(rowBytes, 120u * 30u);
    // The rows are the file's, bottom row first.
    EXPECT_EQ(std::memcmp(rows, file.data() + 54, rowBytes), 0);
    std::vector<uint8_t> png, jpeg, tiff;
    ASSERT_TRUE(image->Encode(platform::kImagePng, 0, png));
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG", 4), 0);
    ASSERT_TRUE(image->Encode(platform::kImageJpeg, 60, jpeg));
    // FF D8 is the start of image marker that opens a JPEG.
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    ASSERT_TRUE(image->Encode(platform::kImageTiff, 0, tiff));
    // A TIFF opens with "II" or "MM" for its byte order, and either one is accepted.
    EXPECT_TRUE(tiff[0] == 'I' || tiff[0] == 'M');
    auto again = platform::DecodedImage::FromBytes(png.data(), png.size(), platform::kImagePng);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Width(), 40);
    const uint8_t junk[] = {'B', 'M', 0, 0};
    EXPECT_FALSE(platform::DecodedImage::FromBytes(junk, sizeof junk, platform::kImageBmp));
    EXPECT_FALSE(platform::DecodedImage::FromBytes(nullptr, 0, platform::kImageBmp));
}

TEST(ImageLibrary, BitmapsUsedInPlaceCodeAsTheirCopies)
{
    // Bottom-up bitmaps of 1, 24 and 32 bits taken without a copy: the same
    // header, palette and rows as a copy, the rows where they were, and every
    // format codes the same bytes; top-down rows and palettes of 4 and 8 bits
    // are left to the copy.
    platform::StartImageLibrary();
    for (uint16_t bits : {1, 24, 32}) {
        const int32_t width = 37, height = 11;
        // Rounds the row's bits up to whole 32-bit words. For 37 pixels that is 8 bytes at 1 bit,
        // 112 at 24 bits and 148 at 32 bits.
        const size_t stride = (size_t(width) * bits + 31) / 32 * 4;
        const uint32_t colours = bits <= 8 ? 2 : 0;  // fewer entries than the depth holds
        std::vector<uint8_t> header = InfoHeader(width, height, bits, colours);
        // Byte 32 holds the number of palette entries in use.
        std::memcpy(&header[32], &colours, 4);
        if (colours) {
            // Entries are blue, green, red and an unused byte. The two colours are neither black
            // nor white, so a palette that was dropped or replaced by a default shows in the
            // comparison of headers.
            header[40] = 10, header[41] = 20, header[42] = 30;
            header[44] = 200, header[45] = 150, header[46] = 100;
        }
        std::vector<uint8_t> rows(stride * height);
        // The pattern also fills the padding at the end of the rows, so the comparisons below
        // cover those bytes too.
        for (size_t k = 0; k < rows.size(); ++k)
            rows[k] = uint8_t(k * 37 + 5);
        auto copied = platform::DecodedImage::FromBitmap(header.data(), rows.data());
        // This image points into the vector of rows, as the pointer check below confirms, so the
        // vector must outlive it and keep its storage.
        auto inPlace = platform::DecodedImage::FromBitmapRows(header.data(), rows.data());
        ASSERT_TRUE(copied && inPlace) << bits;
        size_t a = 0, b = 0;
        const uint8_t* ha = copied->Header(a);
        const uint8_t* hb = inPlace->Header(b);
        // The header sizes are compared before the calls to Rows below, which store the size of
        // the rows in the same variables.
        ASSERT_EQ(a, b) << bits;
        EXPECT_EQ(std::memcmp(ha, hb, a), 0) << bits;
        EXPECT_EQ(inPlace->Rows(b), rows.data()) << bits;
        EXPECT_EQ(std::memcmp(copied->Rows(a), rows.data(), rows.size()), 0) << bits;
        for (int32_t format : {platform::kImageBmp, platform::kImagePng, platform::kImageJpeg})
            for (int32_t flags : {0, 60}) {
                std::vector<uint8_t> one, two;
                // A format may refuse a depth, so success is not demanded here. The two images
                // must agree on the answer and on the bytes, whichever it is.
                const bool ok = copied->Encode(format, flags, one);
                EXPECT_EQ(inPlace->Encode(format, flags, two), ok) << bits << " " << format;
                EXPECT_TRUE(one == two) << bits << " " << format << " " << flags;
            }
        // CCITT coding is for two-level pictures, so the other depths are not tried with it.
        if (bits == 1) {
            std::vector<uint8_t> one, two;
            ASSERT_TRUE(copied->Encode(platform::kImageTiff, 0x2000, one));  // CCITT G4
            ASSERT_TRUE(inPlace->Encode(platform::kImageTiff, 0x2000, two));
            EXPECT_TRUE(one == two);
        }
        // Coding leaves the rows as they were.
        EXPECT_EQ(std::memcmp(copied->Rows(a), rows.data(), rows.size()), 0) << bits;
    }
    std::vector<uint8_t> top = InfoHeader(4, -2, 24);
    const uint8_t rows[32] = {};
    EXPECT_FALSE(platform::DecodedImage::FromBitmapRows(top.data(), rows));
    // The height is made positive again, so that the refusal after this is owed to the depth of 8
    // bits and not to the row order.
    const int32_t up = 2;
    const uint16_t eight = 8;
    std::memcpy(&top[8], &up, 4);
    std::memcpy(&top[14], &eight, 2);
    EXPECT_FALSE(platform::DecodedImage::FromBitmapRows(top.data(), rows));
    EXPECT_FALSE(platform::DecodedImage::FromBitmapRows(nullptr, rows));
}

TEST(ImageLibrary, RowsAloneCodeOnlyPlainBottomUpTwentyFourBitBitmaps)
{
    // Each case after the first changes a single field of the plain one, so a wrong answer points
    // at the check concerned.
    struct Case {
        const char* name;
        int32_t width, height;
        uint16_t bits;
        uint32_t size, compression;
        int32_t quality;
    } cases[] = {
        {"plain", 8, 4, 24, 40, 0, 60},       {"top-down", 8, -4, 24, 40, 0, 60}, {"32 bits", 8, 4, 32, 40, 0, 60},
        {"8 bits", 8, 4, 8, 40, 0, 60},       {"no width", 0, 4, 24, 40, 0, 60},  {"short header", 8, 4, 24, 12, 0, 60},
        {"compressed", 8, 4, 24, 40, 1, 60},  {"not plain", 8, 4, 24, 40, 0, 0x4000 | 60},
    };
    // 512 bytes, more than the largest case needs: 8 pixels of 32 bits in 4 rows take 128.
    std::vector<uint8_t> rows(32 * 4 * 4, 0x80);
    for (const Case& c : cases) {
        std::vector<uint8_t> header(40, 0);
        std::memcpy(&header[0], &c.size, 4);
        std::memcpy(&header[4], &c.width, 4);
        std::memcpy(&header[8], &c.height, 4);
        const uint16_t planes = 1;
        std::memcpy(&header[12], &planes, 2);
        std::memcpy(&header[14], &c.bits, 2);
        std::memcpy(&header[16], &c.compression, 4);
        // Starts with one byte in it, so the check for emptiness proves that a refusal clears the
        // output and does not just leave it alone.
        std::vector<uint8_t> out{1};
        const bool coded = platform::EncodeBitmapRowsJpeg(header.data(), rows.data(), c.quality, out);
        // The expected answer hangs on the label: the case named "plain" is the one that must be
        // coded, so renaming it breaks the test.
        EXPECT_EQ(coded, std::string(c.name) == "plain") << c.name;
        EXPECT_EQ(out.empty(), !coded) << c.name;
    }
    std::vector<uint8_t> out;
    EXPECT_FALSE(platform::EncodeBitmapRowsJpeg(nullptr, rows.data(), 60, out));
}

TEST(ImageLibrary, JpegsOfTwentyFourBitsAreTheLibrarysBytes)
{
    // At a plain quality 24-bit images are coded by libjpeg directly; the
    // library's own coder (asked through its 4:2:0 flag, its default) gives
    // the same bytes, resolution included.
    platform::StartImageLibrary();
    // Sizes of 1, 17 and 9 leave partly filled blocks at the right and bottom edges, where both
    // coders must pad alike; 640 x 480 divides evenly into 16 x 16 units.
    for (int32_t width : {1, 17, 640})
        for (int32_t height : {1, 9, 480}) {
            const size_t stride = (size_t(width) * 24 + 31) / 32 * 4;
            std::vector<uint8_t> header = InfoHeader(width, height, 24);
            const int32_t perMeter = 11811;  // 300 dpi
            // Bytes 24 and 28 hold the horizontal and vertical resolution in pixels per metre: 300
            // / 0.0254 is about 11811.
            std::memcpy(&header[24], &perMeter, 4);
            std::memcpy(&header[28], &perMeter, 4);
            std::vector<uint8_t> rows(stride * size_t(height));
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x) {
                    uint8_t* p = rows.data() + size_t(y) * stride + 3 * size_t(x);
                    p[0] = uint8_t(x * 3), p[1] = uint8_t(y * 5 + x), p[2] = uint8_t(255 - y);  // blue, green, red
                }
            auto image = platform::DecodedImage::FromBitmapRows(header.data(), rows.data());
            ASSERT_TRUE(image);
            // 127 lies above the usual scale that ends at 100, and the coders must agree there as
            // well.
            for (int32_t quality : {0, 1, 60, 100, 127}) {
                std::vector<uint8_t> direct, library;
                ASSERT_TRUE(image->Encode(platform::kImageJpeg, quality, direct)) << quality;
                // The flag is a bit above the quality, which stays readable in the low bits. The
                // "not plain" case of the test before shows EncodeBitmapRowsJpeg refusing the same
                // bit.
                ASSERT_TRUE(image->Encode(platform::kImageJpeg, quality | 0x4000, library)) << quality;
                EXPECT_TRUE(direct == library) << width << "x" << height << " quality " << quality;
                // The same bytes from the rows alone, the library not asked.
                std::vector<uint8_t> alone;
                ASSERT_TRUE(platform::EncodeBitmapRowsJpeg(header.data(), rows.data(), quality, alone)) << quality;
                EXPECT_TRUE(alone == direct) << width << "x" << height << " quality " << quality;
            }
            // What it codes decodes to the image's size and colours.
            std::vector<uint8_t> coded;
            ASSERT_TRUE(image->Encode(platform::kImageJpeg, 100, coded));
            auto back = platform::DecodedImage::FromBytes(coded.data(), coded.size(), platform::kImageJpeg);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->Width(), width);
            EXPECT_EQ(back->Height(), height);
            // The tolerance takes up the rounding between units, as 11811 pixels per metre are
            // 299.9994 dots per inch.
            EXPECT_NEAR(back->DotsPerInchX(), 300, 1);
            size_t n = 0;
            const uint8_t* got = back->Rows(n);
            // At x = 0 and y = 0 the source pixel is blue 0, green 0, red 255. The coding loses
            // detail even at quality 100, hence a margin of 8 levels.
            if (width == 640 && height == 480) {
                // The bottom-left pixel: (0, 5 * 0 ... ) of the first memory row.
                EXPECT_NEAR(got[0], rows[0], 8);
                EXPECT_NEAR(got[1], rows[1], 8);
                EXPECT_NEAR(got[2], rows[2], 8);
            }
        }
}

TEST(ImageLibrary, BitmapsInMemoryKeepTheirRowsAndPalette)
{
    platform::StartImageLibrary();
    const std::vector<uint8_t> file = BitmapFile(10, 4);
    // Skips the file header of 14 bytes, as FromBitmap takes the information header and the rows
    // apart.
    const uint8_t* header = file.data() + 14;
    const uint8_t* rows = file.data() + 54;
    auto bottomUp = platform::DecodedImage::FromBitmap(header, rows);
    ASSERT_TRUE(bottomUp);
    size_t bytes = 0;
    // Ten pixels take 30 bytes and a stride of 32, so this compares the padding too.
    EXPECT_EQ(std::memcmp(bottomUp->Rows(bytes), rows, 4 * 32), 0);
    // The same rows top-down: FreeImage's rows come out reversed.
    std::vector<uint8_t> topHeader(header, header + 40);
    const int32_t negative = -4;
    std::memcpy(&topHeader[8], &negative, 4);
    auto topDown = platform::DecodedImage::FromBitmap(topHeader.data(), rows);
    ASSERT_TRUE(topDown);
    // Row 0 of the result must be row 3 of the input, row 1 must be row 2, and so on. Only the 30
    // bytes of pixels are compared, not the two of padding.
    const uint8_t* turned = topDown->Rows(bytes);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(std::memcmp(turned + y * 32, rows + (3 - y) * 32, 30), 0) << y;
    // A palette of two entries on one bit a pixel.
    std::vector<uint8_t> mono = InfoHeader(9, 2, 1, 2);
    // Makes the second entry white; the first stays black.
    mono[44] = mono[45] = mono[46] = 255;
    // Nine pixels need two bytes, padded to four. AA 80 gives 1 and 0 in turn starting with 1, and
    // 55 00 the same starting with 0, so the ninth pixel tests the bit past the first byte.
    const uint8_t monoRows[8] = {0xAA, 0x80, 0, 0, 0x55, 0, 0, 0};
    auto picture = platform::DecodedImage::FromBitmap(mono.data(), monoRows);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->BitsPerPixel(), 1);
    size_t headerBytes = 0;
    const uint8_t* withPalette = picture->Header(headerBytes);
    // 40 bytes of header and two entries of four bytes, though the header's own count of colours
    // is zero, which stands for the full palette of the depth.
    ASSERT_EQ(headerBytes, 48u);
    EXPECT_EQ(withPalette[44], 255);
    EXPECT_EQ(std::memcmp(picture->Rows(bytes), monoRows, 8), 0);
    // Compressed or 16-bit bitmaps are not taken.
    std::vector<uint8_t> sixteen(header, header + 40);
    // Changes the low byte of the depth from 24 to 16; the rest is the header that was accepted
    // above.
    sixteen[14] = 16;
    EXPECT_FALSE(platform::DecodedImage::FromBitmap(sixteen.data(), rows));
}

TEST(ImageLibrary, SavedFilesHoldNothingTheCoderDidNotWrite)
{
    // A CCITT TIFF whose strip ends on an odd offset gets a byte that aligns
    // its directory: it is zero, never what the heap held (the sanitizer's
    // allocator fills new blocks), and every save of one image is the same.
    platform::StartImageLibrary();
    // Counts the pictures whose file had the aligning byte, so that the test cannot pass without
    // having looked at one.
    size_t aligned = 0;
    for (int32_t width : {64, 100, 333, 800})
        for (int32_t height : {10, 77, 300}) {
            const size_t stride = (size_t(width) + 31) / 32 * 4;
            std::vector<uint8_t> header = InfoHeader(width, height, 1, 2);
            const uint32_t colours = 2;
            std::memcpy(&header[32], &colours, 4);
            header[44] = header[45] = header[46] = 0xFF;
            std::vector<uint8_t> rows(stride * size_t(height));
            // Within a row one byte in seven is 0F and the others F0, and the place shifts from
            // row to row, which gives the coder edges that do not line up.
            for (size_t k = 0; k < rows.size(); ++k)
                rows[k] = uint8_t((k * 37 + k / stride * 11) % 7 == 0 ? 0x0F : 0xF0);
            auto image = platform::DecodedImage::FromBitmapRows(header.data(), rows.data());
            ASSERT_TRUE(image);
            std::vector<uint8_t> first, again;
            ASSERT_TRUE(image->Encode(platform::kImageTiff, platform::kImageTiffCcittG4, first));
            ASSERT_TRUE(image->Encode(platform::kImageTiff, platform::kImageTiffCcittG4, again));
            EXPECT_TRUE(first == again) << width << "x" << height;
            ASSERT_GE(first.size(), 8u);
            // "I" means little-endian fields, which the plain copies below rely on, along with a
            // little-endian host.
            ASSERT_EQ(first[0], 'I');
            uint32_t directory = 0;
            // Bytes 4 to 7 of the TIFF header hold the offset of the first directory.
            std::memcpy(&directory, &first[4], 4);
            // The strip's end, from the directory's StripOffsets and StripByteCounts.
            ASSERT_LE(size_t(directory) + 2, first.size());
            uint16_t entries = 0;
            std::memcpy(&entries, &first[directory], 2);
            uint32_t offset = 0, count = 0;
            // The directory is a 16-bit count followed by entries of 12 bytes. The bound stops the
            // walk before an entry that would run past the end of the file.
            for (uint16_t e = 0; e < entries && size_t(directory) + 2 + 12 * (e + 1) <= first.size(); ++e) {
                const uint8_t* entry = &first[directory + 2 + 12 * size_t(e)];
                uint16_t tag = 0;
                std::memcpy(&tag, entry, 2);
                // An entry is a tag, a type, a count and, at byte 8, the value. The value is there
                // itself when the picture has a single strip; for several it would be the offset
                // of a list.
                if (tag == 273)
                    std::memcpy(&offset, entry + 8, 4);
                if (tag == 279)
                    std::memcpy(&count, entry + 8, 4);
            }
            // True when one byte lies between strip and directory: a strip at 8 of 101 bytes ends
            // at 109, the directory starts at 110, and byte 109 is the filler to check.
            if (offset + count + 1 == directory) {
                ++aligned;
                EXPECT_EQ(first[offset + count], 0) << width << "x" << height;
            }
        }
    EXPECT_GT(aligned, 0u);
}

// The JPEG header read from the markers alone, against the image library's
// own header load of the same bytes: every file it answers must give the
// library's size and resolution; files that are not plain are left to it.
#include <optional>

#include "EngineTestSupport.h"
#include "engines/ImageEngine.h"
#include "engines/JpegHeader.h"
#include "engines/RasterBitmap.h"
#include "platform/FreeImageCalls.h"
#include "quircore/ConvertOptions.h"

namespace {

struct LibraryHeader {
    uint32_t width, height, dotsPerMetreX, dotsPerMetreY;
};

std::optional<LibraryHeader> LibraryLoad(const std::string& bytes)
{
    FIMEMORY* memory = platform::fi::OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                                                DWORD(bytes.size()));
    FIBITMAP* bitmap = platform::fi::LoadFromMemory(FIF_JPEG, memory, FIF_LOAD_NOPIXELS);
    platform::fi::CloseMemory(memory);
    if (!bitmap)
        return std::nullopt;
    LibraryHeader header{platform::fi::GetWidth(bitmap), platform::fi::GetHeight(bitmap),
                         platform::fi::GetDotsPerMeterX(bitmap), platform::fi::GetDotsPerMeterY(bitmap)};
    platform::fi::Unload(bitmap);
    return header;
}

std::optional<JpegHeader> Probe(const std::string& bytes)
{
    JpegHeader header;
    if (!ReadPlainJpegHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), header))
        return std::nullopt;
    return header;
}

// The offset of the first segment with the marker (its 0xFF byte), or npos.
size_t FindSegment(const std::string& jpeg, uint8_t marker)
{
    size_t at = 2;
    while (at + 4 <= jpeg.size() && uint8_t(jpeg[at]) == 0xFF) {
        if (uint8_t(jpeg[at + 1]) == marker)
            return at;
        if (uint8_t(jpeg[at + 1]) == 0xDA)
            break;
        at += 2 + (size_t(uint8_t(jpeg[at + 2])) << 8 | uint8_t(jpeg[at + 3]));
    }
    return std::string::npos;
}

std::string Segment(uint8_t marker, const std::string& payload)
{
    const size_t length = payload.size() + 2;
    return std::string{char(0xFF), char(marker), char(length >> 8), char(length & 0xFF)} + payload;
}

// A JFIF segment of the unit and densities.
std::string Jfif(uint8_t unit, uint16_t x, uint16_t y)
{
    return Segment(0xE0, std::string("JFIF\0\x01\x02", 7) + char(unit) + char(x >> 8) + char(x & 0xFF) +
                             char(y >> 8) + char(y & 0xFF) + std::string(2, '\0'));
}

// The JPEG with its JFIF segment replaced (or removed, with an empty one).
std::string WithJfif(const std::string& jpeg, const std::string& jfif)
{
    size_t at = FindSegment(jpeg, 0xE0);
    EXPECT_NE(at, std::string::npos);
    const size_t length = 2 + (size_t(uint8_t(jpeg[at + 2])) << 8 | uint8_t(jpeg[at + 3]));
    return jpeg.substr(0, at) + jfif + jpeg.substr(at + length);
}

class JpegHeaderTest : public EngineTest
{
protected:
    std::string Make(const std::string& arguments)
    {
        const std::string path = Path("made.jpg");
        RunOk("convert " + arguments + " " + Quote("jpg:" + path));
        return ReadFile(path);
    }

    // The probe answers and agrees with the library.
    void ExpectAgrees(const std::string& jpeg, const std::string& what)
    {
        std::optional<LibraryHeader> library = LibraryLoad(jpeg);
        std::optional<JpegHeader> probe = Probe(jpeg);
        ASSERT_TRUE(library) << what;
        ASSERT_TRUE(probe) << what;
        EXPECT_EQ(probe->width, library->width) << what;
        EXPECT_EQ(probe->height, library->height) << what;
        EXPECT_EQ(probe->dotsPerMetreX, library->dotsPerMetreX) << what;
        EXPECT_EQ(probe->dotsPerMetreY, library->dotsPerMetreY) << what;
    }
};

TEST_F(JpegHeaderTest, PlainFilesGiveTheLibrarysSizeAndResolution)
{
    const char* const kinds[] = {
        "-size 64x48 gradient:blue-yellow -quality 90",
        "-size 33x17 gradient:red-blue -colorspace Gray",
        "-size 40x30 plasma:fractal -seed 2 -interlace Plane",
        "-size 41x29 gradient:green-red -sampling-factor 2x2",
        "-size 41x29 gradient:green-red -sampling-factor 1x1 -define jpeg:restart-interval=1",
        "-size 20x20 xc:white -set comment 'a comment'",
    };
    for (const char* kind : kinds) {
        const std::string jpeg = Make(kind);
        ExpectAgrees(jpeg, kind);
        // Every JFIF unit, densities at their limits, and no JFIF at all.
        for (uint8_t unit : {0, 1, 2, 3})
            for (uint16_t density : {0, 1, 72, 96, 150, 300, 599, 65535})
                ExpectAgrees(WithJfif(jpeg, Jfif(unit, density, uint16_t(density / 2 + 1))),
                             std::string(kind) + " unit " + std::to_string(unit) + " density " +
                                 std::to_string(density));
        ExpectAgrees(WithJfif(jpeg, ""), std::string(kind) + " without JFIF");
    }
    // Made with a resolution of its own, and with an Exif block beside the JFIF one.
    ExpectAgrees(Make("-size 30x20 xc:red -units PixelsPerInch -density 150"), "150 dpi");
    ExpectAgrees(Make("-size 30x20 xc:red -units PixelsPerCentimeter -density 59"), "59 per cm");
    const std::string plain = Make("-size 30x20 xc:red -units PixelsPerInch -density 200");
    const std::string exif = Segment(0xE1, std::string("Exif\0\0MM\0*\0\0\0\x08\0\0", 16));
    ExpectAgrees(plain.substr(0, 2) + exif + plain.substr(2), "with an Exif block");
}

TEST_F(JpegHeaderTest, FilesThatAreNotPlainAreLeftToTheLibrary)
{
    const std::string jpeg = Make("-size 64x48 gradient:blue-yellow");
    ASSERT_TRUE(Probe(jpeg));
    const size_t frame = FindSegment(jpeg, 0xC0), huffman = FindSegment(jpeg, 0xC4),
                 quant = FindSegment(jpeg, 0xDB), jfif = FindSegment(jpeg, 0xE0);
    ASSERT_NE(frame, std::string::npos);
    ASSERT_NE(huffman, std::string::npos);
    ASSERT_NE(quant, std::string::npos);
    const size_t scan = jpeg.find("\xFF\xDA", frame);
    ASSERT_NE(scan, std::string::npos);
    auto patched = [&](size_t at, char value) {
        std::string copy = jpeg;
        copy[at] = value;
        return copy;
    };
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"CMYK", Make("-size 20x20 xc:red -colorspace CMYK")},
        {"not a JPEG", "GIF89a" + jpeg.substr(6)},
        {"bytes between segments", jpeg.substr(0, jfif) + "xy" + jpeg.substr(jfif)},
        {"12-bit samples", patched(frame + 4, 12)},
        {"no height", patched(frame + 5, 0).replace(frame + 6, 1, 1, '\0')},
        {"arithmetic coding", patched(frame + 1, char(0xC9))},
        {"lossless coding", patched(frame + 1, char(0xC3))},
        {"a frame of the wrong length", patched(frame + 3, char(uint8_t(jpeg[frame + 3]) + 1))},
        {"a sampling factor of 5", patched(frame + 11, 0x51)},
        {"a quantisation table number of 4", patched(quant + 4, 0x04)},
        {"a Huffman table of 300 codes", patched(huffman + 5 + 15, char(0xFF)).replace(huffman + 5 + 14, 1, 1, char(0xFF))},
        {"a Huffman table class of 2", patched(huffman + 4, 0x20)},
        {"a scan of an unknown component", patched(scan + 5, 9)},
        {"a scan before the frame", jpeg.substr(0, frame) + jpeg.substr(scan)},
        {"two frames", jpeg.substr(0, scan) + jpeg.substr(frame, 2 + 17) + jpeg.substr(scan)},
        {"two JFIF segments", jpeg.substr(0, 2) + Jfif(1, 300, 300) + jpeg.substr(2)},
        {"a JFIF segment cut short", WithJfif(jpeg, Segment(0xE0, std::string("JFIF\0\x01", 6)))},
        {"a restart interval of the wrong length", jpeg.substr(0, scan) + Segment(0xDD, "abc") + jpeg.substr(scan)},
        {"a reserved marker", jpeg.substr(0, scan) + Segment(0xF0, "ab") + jpeg.substr(scan)},
        {"tables only", jpeg.substr(0, frame) + "\xFF\xD9"},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Probe(c.bytes)) << c.name;
    // Cut anywhere before the end of the scan's header: never answered.
    const size_t scanEnd = scan + 2 + (size_t(uint8_t(jpeg[scan + 2])) << 8 | uint8_t(jpeg[scan + 3]));
    for (size_t size = 0; size < scanEnd; ++size)
        EXPECT_FALSE(Probe(jpeg.substr(0, size))) << "cut at " << size;
    EXPECT_TRUE(Probe(jpeg.substr(0, scanEnd)));
}

// A page kept as it is (pass-through) is made ready from the markers with
// the size and place the image library's header gives, from bytes in memory
// or from its file; a file the markers cannot answer goes through the
// library as before, and one without its end still gives no page.
TEST_F(JpegHeaderTest, KeptPagesAreSizedAsTheLibrarySizesThem)
{
    const std::string plain = Make("-size 64x48 gradient:blue-yellow");
    struct Case {
        const char* name;
        std::string bytes;
        bool page;
    } cases[] = {
        {"300 dpi", WithJfif(plain, Jfif(1, 300, 300)), true},
        {"dots per centimetre", WithJfif(plain, Jfif(2, 59, 118)), true},
        {"no JFIF", WithJfif(plain, ""), true},
        {"CMYK, through the library", Make("-size 30x20 xc:red -colorspace CMYK -density 200"), true},
        {"no end", plain.substr(0, plain.size() - 2), false},
    };
    ConvertOptions options;
    options.NoReCompressLossyImage = 1;
    CImage2QUIREngine engine;
    engine.options = &options;
    const double unit = 0.1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Path("page.jpg");
        WriteFile(file, c.bytes);
        const std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        for (bool inMemory : {true, false}) {
            SCOPED_TRACE(inMemory ? "in memory" : "from its file");
            CImage2QUIREngine::PreparedPage page;
            engine.PreparePage(U16(file).c_str(), FIF_JPEG, inMemory ? &bytes : nullptr, unit, page, true);
            ASSERT_EQ(page.loaded, c.page);
            if (!c.page)
                continue;
            BitmapPtr header = LoadBitmapFromMemory(bytes.data(), bytes.size(), FIF_JPEG, true);
            ASSERT_TRUE(header);
            const QOBRect rect = ComputePageRect(header.get(), unit);
            EXPECT_EQ(page.rect.right, rect.right);
            EXPECT_EQ(page.rect.bottom, rect.bottom);
            EXPECT_EQ(page.width, int32_t(platform::fi::GetWidth(header.get())));
            EXPECT_EQ(page.height, int32_t(platform::fi::GetHeight(header.get())));
            EXPECT_FALSE(page.encoded);
            EXPECT_TRUE(page.stored.empty());
            EXPECT_EQ(page.storedFormat, FIF_JPEG);
            // Only bytes in memory name the picture, so that a page met again is stored once.
            EXPECT_EQ(page.key.empty(), !inMemory);
        }
    }
}

}  // namespace

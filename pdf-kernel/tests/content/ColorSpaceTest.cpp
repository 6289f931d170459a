// Colour spaces, the factory, image colour maps and the CMYK routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PdfTestSupport.h"
#include "hul/PdfColorSpace.h"
#include "hul/PdfPixels.h"
#include "hul/PdfPlatform.h"

namespace {

const std::string kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const std::string kPages = "<< /Type /Pages /Kids [] /Count 0 >>";

// A document whose object 3 is the colour-space value (more objects may follow).
struct SpaceDoc {
    // Objects 1 to 3 are taken, so the numbers in more start at 4. Nothing in the page tree refers
    // to object 3; it is only reached by number in Make.
    explicit SpaceDoc(const std::string& value, const std::vector<std::pair<int, std::string>>& more = {})
    {
        std::vector<std::pair<int, std::string>> objects = {{1, kCatalog}, {2, kPages}, {3, value}};
        objects.insert(objects.end(), more.begin(), more.end());
        doc = std::make_unique<MemoryDoc>(BuildPdf(objects, "/Root 1 0 R"));
    }
    // The caller owns the space. A null result means the factory refused the value, which is what
    // the refusal test looks for.
    std::unique_ptr<CPdfColorSpace> Make() const
    {
        return std::unique_ptr<CPdfColorSpace>(PdfCreateColorSpace(doc->doc.GetXRef()->Fetch(3, 0)));
    }
    // Held by pointer because the object list has to be put together in the constructor's body
    // before the document can be built from it.
    std::unique_ptr<MemoryDoc> doc;
};

// Compares as many values as want holds, so got must have at least that many and an empty want
// checks nothing. A tolerance of 0 asks for equal values.
void ExpectNear(const std::vector<double>& want, const double* got, double tolerance, const std::string& what)
{
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(want[i], got[i], tolerance) << what << " [" << i << "]";
}

// An exponential function with exponent 1, so it runs in a straight line from C0 to C1: input 1
// gives {0, 1, 0.5, 0}.
const std::string kTint2 = "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0.5 0] /N 1 >>";

}  // namespace

TEST(ColorSpaces, ConversionsOfEveryFamily)
{
    // Gray is expected as 0.299 R + 0.587 G + 0.114 B, so {0, 1, 0} gives 0.587. CMYK takes K as 1
    // minus the largest component and subtracts it from the other inks without scaling them up:
    // {0.1, 0.2, 0.3} gives K 0.7, then C = 1 - 0.1 - 0.7 = 0.2, M 0.1 and Y 0. Inputs out of
    // range are held to it: 1.4 in DeviceGray is white.
    const struct {
        const char* value;
        std::vector<double> in;
        // Left empty where the RGB result is not compared, as for the Separation case. Its gray is
        // still checked: the inks {0, 1, 0.5, 0} give 1 - 0.587 - 0.114 * 0.5.
        std::vector<double> rgb;
        double gray;
        std::vector<double> cmyk;
        int32_t family;
    } cases[] = {
        {"/DeviceGray", {0.3}, {0.3, 0.3, 0.3}, 0.3, {0, 0, 0, 0.7}, PDFCS_DEVICEGRAY},
        {"/G", {1.4}, {1, 1, 1}, 1, {0, 0, 0, 0}, PDFCS_DEVICEGRAY},
        {"/DeviceRGB", {1, 0.5, 0.25}, {1, 0.5, 0.25}, 0.6215, {0, 0.5, 0.75, 0}, PDFCS_DEVICERGB},
        {"[/CalRGB << /Matrix [0.4 0.2 0 0.3 0.7 0.1 0.2 0.1 0.9] >>]", {1, 0.5, 0.25}, {1, 0.5, 0.25}, 0.6215,
         {0, 0.5, 0.75, 0}, PDFCS_CALRGB},
        {"[/CalGray << /Gamma 2.2 >>]", {0.3}, {0.3, 0.3, 0.3}, 0.3, {0, 0, 0, 0.7}, PDFCS_CALGRAY},
        {"[/Lab << /WhitePoint [0.9505 1.0 1.089] >>]", {100, 0, 0}, {1, 1, 1}, 1, {0, 0, 0, 0}, PDFCS_LAB},
        {"[/Lab << /WhitePoint [0.9505 1.0 1.089] >>]", {0, 0, 0}, {0, 0, 0}, 0, {0, 0, 0, 1}, PDFCS_LAB},
        {"[/Indexed /DeviceRGB 1 <FF000000FF00>]", {1}, {0, 1, 0}, 0.587, {1, 0, 1, 0}, PDFCS_INDEXED},
        {"[/Indexed /DeviceRGB 1 <FF000000FF00>]", {0.4}, {1, 0, 0}, 0.299, {0, 1, 1, 0}, PDFCS_INDEXED},
        // Beyond hival: the last entry; below 0: the first.
        {"[/Indexed /DeviceRGB 1 <FF000000FF00>]", {7}, {0, 1, 0}, 0.587, {1, 0, 1, 0}, PDFCS_INDEXED},
        {"[/Indexed /DeviceRGB 1 <FF000000FF00>]", {-9}, {1, 0, 0}, 0.299, {0, 1, 1, 0}, PDFCS_INDEXED},
        {"[/Pattern]", {}, {0, 0, 0}, 0, {0, 0, 0, 1}, PDFCS_PATTERN},
        {"[/Pattern /DeviceRGB]", {0, 1, 0}, {0, 1, 0}, 0.587, {1, 0, 1, 0}, PDFCS_PATTERN},
        {"[/Separation /Spot /DeviceCMYK 4 0 R]", {1}, {}, 1 - 0.587 - 0.057, {0, 1, 0.5, 0}, PDFCS_SEPARATION},
        {"[/DeviceN [/A /B] /DeviceRGB 5 0 R]", {0.2, 0.9}, {0.2, 0, 0}, 0.299 * 0.2, {0, 0.2, 0.2, 0.8},
         PDFCS_DEVICEN},
        {"[/ICCBased 6 0 R]", {0.1, 0.2, 0.3}, {0.1, 0.2, 0.3}, 0.1 * 0.299 + 0.2 * 0.587 + 0.3 * 0.114,
         {0.2, 0.1, 0, 0.7}, PDFCS_ICCBASED},
    };
    // For the DeviceN case. With 0.2 and 0.9 on the stack, pop drops 0.9 and the two zeros follow,
    // leaving {0.2, 0, 0} as the RGB colour.
    const std::string program = "{ pop 0 0 }";
    const std::vector<std::pair<int, std::string>> more = {
        {4, kTint2},
        {5, "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Length " +
                std::to_string(program.size()) + " >>\nstream\n" + program + "\nendstream"},
        {6, "<< /N 3 /Length 0 >>\nstream\n\nendstream"},
    };
    for (const auto& c : cases) {
        SpaceDoc doc(c.value, more);
        auto space = doc.Make();
        ASSERT_NE(nullptr, space) << c.value;
        EXPECT_EQ(c.family, space->GetFamily()) << c.value;
        // Filled with zeros and larger than any input in the table, so that the Pattern case
        // without components still passes a readable buffer.
        double in[8] = {};
        std::copy(c.in.begin(), c.in.end(), in);
        double rgb[3];
        // Starts outside the valid range, so a GetGray that writes nothing is noticed.
        double gray = -1;
        double cmyk[4];
        space->GetRGB(in, rgb, false);
        space->GetGray(in, &gray);
        space->GetCMYK(in, cmyk);
        if (!c.rgb.empty())
            ExpectNear(c.rgb, rgb, 0.002, std::string(c.value) + " rgb");
        EXPECT_NEAR(c.gray, gray, 0.002) << c.value;
        ExpectNear(c.cmyk, cmyk, 0.002, std::string(c.value) + " cmyk");
        // A copy converts the same.
        std::unique_ptr<CPdfColorSpace> copy(space->Copy());
        double again[3];
        copy->GetRGB(in, again, false);
        // Tolerance 0: the copy has to give the same doubles, not merely close ones.
        ExpectNear({rgb[0], rgb[1], rgb[2]}, again, 0, std::string(c.value) + " copy");
    }
}

TEST(ColorSpaces, DeviceCmykWhiteShortcutGrayAndFastPath)
{
    CPdfDeviceCMYKColorSpace cmyk;
    double rgb[3];
    // A trace of black this small must give pure white. The tolerance of 0 matters, since a normal
    // conversion could land slightly below 1 and pass a looser check.
    const double nearlyBlank[4] = {0, 0, 0, 0.00005};
    cmyk.GetRGB(nearlyBlank, rgb, false);
    ExpectNear({1, 1, 1}, rgb, 0, "blank");
    // 1 - 0.299 * 0.5 - 0.8 = 0.0505: each ink takes its share from white and black counts in
    // full.
    const double k[4] = {0.5, 0, 0, 0.8};
    double gray = 0;
    cmyk.GetGray(k, &gray);
    EXPECT_NEAR(0.0505, gray, 1e-9);
    // The fast path interpolates the corner colours.
    const double yellow[4] = {0, 0, 1, 0};
    // The last argument selects the fast path. Inputs of only 0 and 1 sit on a corner, so one
    // corner colour has all the weight and comes back unmixed.
    cmyk.GetRGB(yellow, rgb, true);
    ExpectNear({1, 0.949, 0}, rgb, 0.001, "corners");
}

TEST(ColorSpaces, FactoryRefusesWhatItCannotUse)
{
    // Among the reasons are families that need an array but come as a bare name, an index table
    // that is too short (hival 2 needs 3 entries of 3 bytes, and 3 bytes are given), and a hival
    // that is negative, above 255 or not whole. The case with 1.5 has six bytes, enough for hival
    // 1, so it is the fraction that is refused. A string that spells a family name is not taken
    // for the name.
    const char* refused[] = {
        "/Indexed",
        "/Lab",
        "[/Indexed /DeviceRGB 2 <FF0000>]",
        "[/Indexed /DeviceRGB -1 <FF0000>]",
        "[/Indexed /DeviceRGB 300 <FF0000>]",
        "[/Indexed /DeviceRGB 1.5 <FF0000FF0000>]",
        "[/Indexed /DeviceRGB 1 7]",
        "[/ICCBased 7 0 R]",
        "[/ICCBased 8 0 R]",
        "[/Separation /Spot /DeviceCMYK 9]",
        "[/DeviceN [/Cyan 5] /DeviceCMYK 4 0 R]",
        "[/DeviceN [/A /B /C /D /E /F /G /H /I] /DeviceCMYK 4 0 R]",
        "[/Pattern /Foo]",
        "[/Pattern /DeviceRGB /DeviceRGB]",
        "[/Unknown]",
        "[5]",
        "<< /A 1 >>",
        "(DeviceRGB)",
    };
    // Object 7 asks for 2 components and object 8 for 9. The valid Alternate in object 8 does not
    // rescue it.
    const std::vector<std::pair<int, std::string>> more = {
        {4, kTint2},
        {7, "<< /N 2 /Length 0 >>\nstream\n\nendstream"},
        {8, "<< /N 9 /Alternate /DeviceRGB /Length 0 >>\nstream\n\nendstream"},
    };
    for (const char* value : refused) {
        SpaceDoc doc(value, more);
        EXPECT_EQ(nullptr, doc.Make()) << value;
    }
    // The same form as above, now with a valid N of 3 and a Range of its own.
    SpaceDoc icc("[/ICCBased 7 0 R]", {{7, "<< /N 3 /Range [0 2 0 4 -1 1] /Length 0 >>\nstream\n\nendstream"}});
    auto space = icc.Make();
    ASSERT_NE(nullptr, space);
    double low[8];
    double width[8];
    // Ranges come back as a lowest value and a width, not as a pair of ends: the last pair, -1 to
    // 1, becomes low -1 and width 2. The 255 has no effect on an ICC space with its own Range.
    space->GetDefaultRanges(low, width, 255);
    ExpectNear({0, 0, -1}, low, 0, "icc low");
    ExpectNear({2, 4, 2}, width, 0, "icc width");
    // The stream names no Alternate, so the three components alone lead to DeviceRGB.
    EXPECT_EQ(PDFCS_DEVICERGB, static_cast<CPdfICCBasedColorSpace*>(space.get())->GetAlternate()->GetFamily());
}

TEST(ImageColorMaps, LookupsDecodeSharingAndClamps)
{
    SpaceDoc doc("[/Indexed /DeviceRGB 1 <FF000000FF00>]", {{4, "[1 0]"}, {5, "[0 1 0 1 0 1 0 1]"}});
    CILXRefTable* xref = doc.doc->doc.GetXRef();
    // The cache is reached through the document's object table, so maps are shared within a
    // document.
    CPdfImageColorMapCache* cache = xref->GetImageColorMaps();
    CPdfColorSpace* indexed = PdfCreateColorSpace(xref->Fetch(3, 0));
    ASSERT_NE(nullptr, indexed);
    // Spaces given to a map are counted. The test takes a reference of its own first and drops it
    // with Release at the end, instead of holding the space in a unique_ptr as SpaceDoc does.
    indexed->AddRef();
    // The arguments are the bits per sample, the Decode array and the space. Decode [1 0] turns
    // the samples round: 0 leads to entry 1, green, and 1 to entry 0, red.
    CPdfImageColorMap* inverted = PdfGetImageColorMap(cache, 1, xref->Fetch(4, 0), indexed);
    ASSERT_NE(nullptr, inverted);
    double rgb[3];
    const uint8_t zero = 0;
    const uint8_t one = 1;
    const uint8_t beyond = 200;  // a sample above hival takes the last entry
    inverted->GetRGB(&zero, rgb, false);
    ExpectNear({0, 1, 0}, rgb, 0, "sample 0 with Decode [1 0]");
    inverted->GetRGB(&one, rgb, false);
    ExpectNear({1, 0, 0}, rgb, 0, "sample 1 with Decode [1 0]");
    // 200 is far above what one bit can hold and gets the colour of sample 1, the highest valid
    // one. With this Decode that is entry 0, so the answer is red and not the green of the last
    // palette entry.
    inverted->GetRGB(&beyond, rgb, false);
    ExpectNear({1, 0, 0}, rgb, 0, "sample beyond");
    // The same bits, Decode and space give the map already made. Each request adds a reference, so
    // both pointers are released.
    CPdfImageColorMap* again = PdfGetImageColorMap(cache, 1, xref->Fetch(4, 0), indexed);
    EXPECT_EQ(inverted, again);
    EXPECT_EQ(1u, cache->Size());
    again->Release();
    inverted->Release();

    CPdfDeviceGrayColorSpace* gray = new CPdfDeviceGrayColorSpace();
    gray->AddRef();
    // The empty handle stands for no Decode, and the sample is simply divided by 255: 51 / 255 =
    // 0.2.
    CPdfImageColorMap* plain = PdfGetImageColorMap(cache, 8, CHULObjectHandle(), gray);
    ASSERT_NE(nullptr, plain);
    const uint8_t sample = 51;
    plain->GetRGB(&sample, rgb, false);
    ExpectNear({0.2, 0.2, 0.2}, rgb, 1e-12, "gray 51");
    plain->Release();
    CPdfDeviceRGBColorSpace* rgbSpace = new CPdfDeviceRGBColorSpace();
    rgbSpace->AddRef();
    EXPECT_EQ(nullptr, PdfGetImageColorMap(cache, 8, xref->Fetch(5, 0), rgbSpace));  // 4 pairs for 3 components
    EXPECT_EQ(nullptr, PdfGetImageColorMap(cache, 3, CHULObjectHandle(), rgbSpace));  // bits
    // The two maps are still counted although the test has released them, so the cache holds
    // references of its own. The two refused requests left nothing behind.
    EXPECT_EQ(2u, cache->Size());
    rgbSpace->Release();
    gray->Release();
    indexed->Release();

    // Maps are the document's: threads of one document share them under a lock.
    CPdfDeviceCMYKColorSpace* cmyk = new CPdfDeviceCMYKColorSpace();
    cmyk->AddRef();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                CPdfImageColorMap* map = PdfGetImageColorMap(cache, 8, CHULObjectHandle(), cmyk);
                if (map)
                    map->Release();
            }
        });
    // The threads use cache and cmyk by reference, so they must have ended before the size is read
    // and the space released.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(3u, cache->Size());
    cmyk->Release();
}

TEST(CmykRoutines, TableGridCacheAndCorners)
{
    std::vector<uint8_t> table(CPdfCmykTable::kBytes);
    // As 7 and 251 share no factor, any 251 bytes in a row are all different, and a wrong offset
    // of a few entries shows up as a wrong value.
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<uint8_t>(i * 7 % 251);
    CPdfCmykTableConverter converter(table.data());
    uint8_t c = 0, m = 0, y = 0, k = 0;
    // The conversion works in place: c, m and y come back as the three colour bytes. That is why
    // all four are set again before the next call.
    converter.ConvertRow8(&c, &m, &y, &k, 1);
    EXPECT_EQ(table[0], c);
    EXPECT_EQ(table[1], m);
    EXPECT_EQ(table[2], y);
    c = 16, m = 32, y = 48, k = 64;
    converter.ConvertRow8(&c, &m, &y, &k, 1);
    // Nodes lie 16 apart, so the inputs are nodes 1, 2, 3 and 4 of their axes. An axis has 17
    // nodes of 3 bytes: one step in k moves 3 bytes, in y 51, in m 867 and in c 14739. Being
    // exactly on a node, the result is the table's own bytes, with no interpolation.
    const size_t at = 14739 + 2 * 867 + 3 * 51 + 4 * 3;
    EXPECT_EQ(table[at], c);
    EXPECT_EQ(table[at + 1], m);
    EXPECT_EQ(table[at + 2], y);

    // Cache answers are told from fresh conversions by changing the table after them.
    auto fresh = [&](std::array<uint8_t, 4> cmyk) {
        converter.ConvertRow8(&cmyk[0], &cmyk[1], &cmyk[2], &cmyk[3], 1);
        return std::array<uint8_t, 3>{cmyk[0], cmyk[1], cmyk[2]};
    };
    auto cached = [](CmykCache& cache, std::array<uint8_t, 4> cmyk) {
        std::array<uint8_t, 3> rgb{};
        EXPECT_TRUE(cache.Convert(cmyk[0], cmyk[1], cmyk[2], cmyk[3], rgb.data()));
        return rgb;
    };
    // The converter reads the table through the pointer it was given, so the change reaches it at
    // once. Doing the XOR twice restores the bytes, and so each block below calls this in pairs.
    auto changeTable = [&] {
        for (uint8_t& byte : table)
            byte ^= 0x5A;
    };
    {
        // Within 2 of a cached colour in every channel: the cached colour; 3 away: converted afresh.
        CmykCache cache(&converter);
        const auto first = cached(cache, {10, 20, 30, 40});
        changeTable();
        // The differences are 2, 1, 1 and 1, all within the limit. The next line shows that a real
        // conversion would now give something else, so the equal result can only have come from
        // the cache.
        EXPECT_EQ(first, cached(cache, {12, 21, 31, 41}));
        EXPECT_NE(first, fresh({12, 21, 31, 41}));
        // Only the first channel is 3 away from the cached colour, and that is enough for a new
        // conversion.
        EXPECT_EQ(fresh({13, 20, 30, 40}), cached(cache, {13, 20, 30, 40}));
        changeTable();
    }
    {
        // After four misses the fourth colour has taken position 0: the first is converted afresh,
        // the second and the fourth still come from the cache.
        CmykCache cache(&converter);
        // Any two of these differ by at least 90 in some channel, so none can be answered from
        // another's entry and all four are misses.
        const std::array<std::array<uint8_t, 4>, 4> colours = {
            {{10, 20, 30, 40}, {100, 20, 30, 40}, {10, 120, 30, 40}, {10, 20, 130, 40}}};
        std::array<std::array<uint8_t, 3>, 4> results;
        for (size_t i = 0; i < colours.size(); ++i)
            results[i] = cached(cache, colours[i]);
        changeTable();
        // The two expected hits are asked for before colour 0. That one is a miss and takes a
        // position itself, which could push out an entry still to be checked.
        EXPECT_EQ(results[3], cached(cache, colours[3]));
        EXPECT_EQ(results[1], cached(cache, colours[1]));
        EXPECT_EQ(fresh(colours[0]), cached(cache, colours[0]));
        EXPECT_NE(results[0], fresh(colours[0]));
        changeTable();
    }
    // Without a converter there is nothing to fill the cache from, and Convert reports false.
    CmykCache none(nullptr);
    uint8_t bytes[3];
    EXPECT_FALSE(none.Convert(1, 2, 3, 4, bytes));

    float rgb[3];
    // Full ink in all four channels is the black corner.
    CmykToRgbCorners(1, 1, 1, 1, rgb);
    EXPECT_FLOAT_EQ(0, rgb[0]);
    CmykToRgbCorners(0, 0, 1, 0, rgb);
    // The same yellow corner that the fast path of the DeviceCMYK space gives above.
    EXPECT_NEAR(0.949, rgb[1], 1e-4);

    uint8_t pixels[8] = {100, 150, 200, 0, 255, 255, 255, 0};
    // Source and target are the same buffer, and the count is in pixels of four bytes. For the
    // first pixel 29900 + 88050 + 22800 = 140750, times 0.001 is 140.75, cut to 140. White gives
    // 255.
    LuminanceToAlpha(pixels, pixels, 2);
    EXPECT_EQ(static_cast<uint8_t>((299 * 100 + 587 * 150 + 114 * 200) * 0.001), pixels[3]);
    EXPECT_EQ(255, pixels[7]);
}

TEST(CmykRoutines, BilinearScalingClampsPaletteIndices)
{
    PdfDibHeader* source = nullptr;
    uint8_t* sourceBits = nullptr;
    // A picture of 2 x 1 pixels at 8 bits with two palette entries. An entry is four bytes
    // starting with blue, so 4 + 2 is the red of entry 1.
    ASSERT_TRUE(DibCreate(2, 1, 8, 2, &source, &sourceBits));
    uint8_t* palette = DibPalette(source);
    palette[0] = 10;  // entry 0: blue 10
    palette[4 + 2] = 200;  // entry 1: red 200
    sourceBits[0] = 0;
    sourceBits[1] = 250;  // beyond the two entries: the last
    PdfDibHeader* target = nullptr;
    uint8_t* targetBits = nullptr;
    ASSERT_TRUE(DibCreate(4, 1, 24, 0, &target, &targetBits));
    // Factors 2 and 1, region from 0, 0 with limits 4 and 1. Target column 3 falls on source
    // position 1.5, where the right neighbour is held to the last pixel, so it is pure entry 1 and
    // its red is not mixed.
    ASSERT_TRUE(ScaleImageBilinear(source, sourceBits, target, targetBits, 2, 1, 0, 0, 4, 1));
    EXPECT_EQ(10, targetBits[0]);      // blue of entry 0
    EXPECT_EQ(200, targetBits[3 * 3 + 2]);  // red of the clamped entry
    // A factor of 0 has no source position to divide out and is refused.
    EXPECT_FALSE(ScaleImageBilinear(source, sourceBits, target, targetBits, 0, 1, 0, 0, 4, 1));
    // The header and the bits are separate blocks, and both are the caller's to free.
    std::free(source);
    std::free(sourceBits);
    std::free(target);
    std::free(targetBits);
}

namespace {

// Frees both blocks on every way out of a test, including a failed assertion. Pass it by
// reference: a copy would free the same blocks a second time.
struct OwnedDib {
    PdfDibHeader* header = nullptr;
    uint8_t* bits = nullptr;
    ~OwnedDib()
    {
        std::free(header);
        std::free(bits);
    }
};

// The destination after a scaling by one variant (0xAB where it writes nothing), or empty when it refuses.
std::vector<uint8_t> Scaled(PdfScaleImageBilinear scale, const OwnedDib& source, int32_t width, int32_t height,
                            double fx, double fy, int32_t left, int32_t top, int32_t widthLimit, int32_t heightLimit)
{
    OwnedDib target;
    // A target that cannot be made also gives an empty result, the same as a refusal.
    if (!DibCreate(width, height, 24, 0, &target.header, &target.bits))
        return {};
    const size_t bytes = static_cast<size_t>(DibStride(width, 24) * height);
    // The marker covers the whole target, padding included, so that bytes left alone by a variant
    // have a known value and buffers can be compared in full.
    std::memset(target.bits, 0xAB, bytes);
    if (!scale(source.header, source.bits, target.header, target.bits, fx, fy, left, top, widthLimit, heightLimit))
        return {};
    return std::vector<uint8_t>(target.bits, target.bits + bytes);
}

}  // namespace

// The vector variant against the plain one, byte for byte, over odd widths,
// single pixels, regions, palettes with indices beyond their entries, and
// factors below 1 or negative; and the plain one within 1 of exact blending.
TEST(CmykRoutines, BilinearVariantsGiveTheSameBytes)
{
    // bits, size and palette entries of the source, then the target size, the factors and the
    // region. Some limits go past the target, such as 4000 for a width of 3302, and must be cut to
    // it. A factor of 0.5 both ways at 24 bits is the one refused case, while 0.61 by 7/3 and the
    // 1-bit picture at 20/64 are carried out.
    const struct {
        int32_t bits, sw, sh, palette;
        int32_t dw, dh;
        double fx, fy;
        int32_t left, top, widthLimit, heightLimit;
        bool done;
    } cases[] = {
        {24, 1, 1, 0, 5, 3, 5, 3, 0, 0, 5, 3, true},
        {24, 7, 5, 0, 13, 9, 13.0 / 7, 9.0 / 5, 0, 0, 13, 9, true},
        {24, 33, 17, 0, 50, 40, 1.5, 1.5, 3, 2, 41, 30, true},
        {24, 100, 3, 0, 61, 7, 0.61, 7.0 / 3, 0, 0, 61, 7, true},
        {24, 3001, 2, 0, 3302, 3, 1.1, 1.5, 0, 0, 4000, 4000, true},
        {24, 2, 2, 0, 9, 9, -1.5, 4, 0, 0, 9, 9, true},
        {24, 40, 40, 0, 20, 20, 0.5, 0.5, 0, 0, 20, 20, false},
        {8, 37, 11, 200, 90, 20, 90.0 / 37, 20.0 / 11, 0, 0, 90, 20, true},
        {8, 1, 1, 1, 3, 3, 3, 3, 0, 0, 3, 3, true},
        {4, 9, 9, 16, 23, 23, 23.0 / 9, 23.0 / 9, 1, 1, 100, 100, true},
        {4, 5, 3, 3, 11, 6, 2.2, 2, 0, 0, 11, 6, true},
        {1, 70, 5, 2, 111, 9, 111.0 / 70, 9.0 / 5, 0, 0, 111, 9, true},
        {1, 64, 64, 2, 20, 20, 20.0 / 64, 20.0 / 64, 0, 0, 20, 20, true},
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.bits) + " bits " + std::to_string(c.sw) + "x" +
                                 std::to_string(c.sh) + " to " + std::to_string(c.dw) + "x" + std::to_string(c.dh);
        OwnedDib source;
        ASSERT_TRUE(DibCreate(c.sw, c.sh, c.bits, c.palette, &source.header, &source.bits)) << what;
        const int64_t stride = DibStride(c.sw, c.bits);
        // A fixed mixing pattern rather than random numbers, so a failure repeats. At 4 bits with
        // 3 entries it also produces indices beyond the palette.
        for (int64_t i = 0; i < stride * c.sh; ++i)
            source.bits[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
        for (int32_t i = 0; i < 4 * c.palette; ++i)
            DibPalette(source.header)[i] = static_cast<uint8_t>(i * 37 + 11);
        const std::vector<uint8_t> plain =
            Scaled(ScaleImageBilinearPlain, source, c.dw, c.dh, c.fx, c.fy, c.left, c.top, c.widthLimit, c.heightLimit);
        const std::vector<uint8_t> vector = Scaled(ScaleImageBilinearVector, source, c.dw, c.dh, c.fx, c.fy, c.left,
                                                   c.top, c.widthLimit, c.heightLimit);
        // Tells a refusal from a result, so that two variants that both refuse by mistake do not
        // pass as equal.
        EXPECT_EQ(c.done, !plain.empty()) << what;
        // Compares the marker bytes too, so a variant that writes outside the region where the
        // other does not is caught.
        EXPECT_TRUE(plain == vector) << what;
        if (plain.empty())
            continue;
        // Exact blending of the palette colours (or pixels), truncated.
        auto sample = [&](int64_t x, int64_t y, int ch) {
            const uint8_t* row = source.bits + y * stride;
            if (c.bits == 24)
                return static_cast<double>(row[3 * x + ch]);
            // Palette indices are packed from the left: at 4 bits an even x is the high half of
            // the byte, and at 1 bit x = 0 is the top bit.
            const uint32_t index = c.bits == 8 ? row[x]
                                   : c.bits == 4 ? (x & 1 ? row[x >> 1] & 15 : row[x >> 1] >> 4)
                                                 : (row[x >> 3] >> (7 - (x & 7))) & 1;
            // An index beyond the entries is read as the last one, the rule the scalers are held
            // to as well.
            return static_cast<double>(DibPalette(source.header)[4 * std::min(index, uint32_t(c.palette - 1)) + ch]);
        };
        const int64_t dStride = DibStride(c.dw, 24);
        int worst = 0;
        // Only the part of the region inside the target is checked: left 3 with a limit of 41
        // covers columns 3 to 43 of 50.
        for (int64_t y = c.top; y < std::min(c.dh, c.top + c.heightLimit); ++y)
            for (int64_t x = c.left; x < std::min(c.dw, c.left + c.widthLimit); ++x) {
                // The position counts from column 0 of the target, not from the region's left
                // edge. A region is thus a window on the full scaling and does not shift the
                // picture.
                const double sx = x / c.fx;
                const double sy = y / c.fy;
                // Negative factors give positions below 0: at -1.5, column 8 lies at -5.33 and is
                // held to source column 0.
                const int64_t x0 = std::clamp<int64_t>(static_cast<int64_t>(sx), 0, c.sw - 1);
                const int64_t y0 = std::clamp<int64_t>(static_cast<int64_t>(sy), 0, c.sh - 1);
                const int64_t x1 = std::min<int64_t>(x0 + 1, c.sw - 1);
                const int64_t y1 = std::min<int64_t>(y0 + 1, c.sh - 1);
                // floor rather than a cast keeps the weight between 0 and 1 for negative positions
                // as well: -5.33 gives 0.67, where a cast would give -0.33. These two hide nothing
                // of the case's own factors, which are read as c.fx and c.fy.
                const double fx = sx - std::floor(sx);
                const double fy = sy - std::floor(sy);
                for (int ch = 0; ch < 3; ++ch) {
                    const double exact = fx * ((1 - fy) * sample(x1, y0, ch) + fy * sample(x1, y1, ch)) +
                                         (1 - fx) * ((1 - fy) * sample(x0, y0, ch) + fy * sample(x0, y1, ch));
                    worst = std::max(worst, std::abs(plain[y * dStride + 3 * x + ch] - static_cast<int>(exact)));
                }
            }
        // One step of difference is allowed because the scalers need not round as the doubles here
        // do.
        EXPECT_LE(worst, 1) << what;
    }
}

// The routine table is made once and takes the vector scaler where the processor has it.
TEST(CmykRoutines, RoutineTableChoosesTheVectorScalerBySse3)
{
    const PdfPixelRoutines* routines = GetPixelRoutines();
    ASSERT_NE(nullptr, routines);
    // The same pointer on a second call: the table is shared, not built again.
    EXPECT_EQ(routines, GetPixelRoutines());
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_TRUE(routines->sse2);
    // The table's sse3 flag alone is not enough. SSSE3 is asked of the processor as well, since a
    // machine may have the first without the second.
    const bool vector = routines->sse3 && __builtin_cpu_supports("ssse3");
#else
    const bool vector = false;
#endif
    // Compares function addresses, so it shows which variant was chosen without running it.
    EXPECT_EQ(vector ? &ScaleImageBilinearVector : &ScaleImageBilinearPlain, routines->scaleImageBilinear);
    EXPECT_EQ(&LuminanceToAlpha, routines->luminanceToAlpha);
}

TEST(CmykRoutines, BilinearDoublingRepeatsTheLastSamples)
{
    OwnedDib source;
    ASSERT_TRUE(DibCreate(2, 2, 24, 0, &source.header, &source.bits));
    // The values of neighbouring pixels add up to even numbers, so the half-way check below is
    // exact and no rounding rule comes into it.
    const uint8_t pixels[2][6] = {{0, 0, 0, 200, 100, 40}, {40, 80, 120, 240, 160, 80}};
    for (int y = 0; y < 2; ++y)
        std::memcpy(source.bits + y * DibStride(2, 24), pixels[y], 6);
    // The last of the three is the general entry point, which has to agree with both variants.
    for (PdfScaleImageBilinear scale : {ScaleImageBilinearPlain, ScaleImageBilinearVector, ScaleImageBilinear}) {
        const std::vector<uint8_t> out = Scaled(scale, source, 4, 4, 2, 2, 0, 0, 4, 4);
        // Four rows of 12 bytes: four pixels of three bytes fill a row without padding, which is
        // why rows can be addressed as multiples of 12 below.
        ASSERT_EQ(size_t{4 * 12}, out.size());
        // Column 3 and row 3 repeat column 1 and row 1; column 1 is half way.
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_EQ(pixels[0][3 + ch], out[9 + ch]);
            EXPECT_EQ(pixels[1][3 + ch], out[3 * 12 + 9 + ch]);
            EXPECT_EQ(pixels[1][ch], out[3 * 12 + ch]);
            // Column 1 falls on source position 0.5: (0 + 200) / 2 = 100 for the first channel,
            // then 50 and 20.
            EXPECT_EQ((pixels[0][ch] + pixels[0][3 + ch]) / 2, out[3 + ch]);
        }
    }
}

namespace {

// The generated table's bytes, or empty when it is missing.
std::string LoadTable()
{
    CPdfCmykTable table;
    if (!table.Init(PdfResourceFolder() + "cmyk2rgb.dat") || !table.Data())
        return {};
    // Copied out because the table object ends with this function. The length is given since the
    // data may contain zero bytes.
    return std::string(reinterpret_cast<const char*>(table.Data()), CPdfCmykTable::kBytes);
}

}  // namespace

TEST(CmykRoutines, ConvertRow8AgreesWithLcmsAtNodesAndInterpolatesBetween)
{
    const std::string table = LoadTable();
    if (table.empty())
        GTEST_SKIP() << "the generated table is missing";
    CPdfCmykTableConverter converter(reinterpret_cast<const uint8_t*>(table.data()));
    // Grid nodes against lcms2's own transform of the same profiles.
    if (!RunCommand("command -v transicc").empty()) {
        for (int i = 0; i < 24; ++i) {
            // Node numbers from 0 to 15 on each axis. Times 16 they are at most 240 and fit a
            // byte, and they lie exactly on the grid, so interpolation plays no part in this
            // comparison.
            const std::array<int, 4> node = {(i * 5) % 16, (i * 7 + 3) % 16, (i * 11 + 5) % 16, (i * 3 + 1) % 16};
            std::string input;
            for (int v : node)
                input += std::to_string(v * 16 * 100.0 / 255) + " ";
            std::istringstream line(RunCommand("echo '" + input +
                                               "' | transicc -i /usr/share/color/icc/ghostscript/default_cmyk.icc "
                                               "-o '*sRGB' -n 2>/dev/null | grep -E '^[0-9]' | tail -1"));
            double want[3];
            if (!(line >> want[0] >> want[1] >> want[2]))
                break;
            uint8_t c = static_cast<uint8_t>(node[0] * 16), m = static_cast<uint8_t>(node[1] * 16),
                    y = static_cast<uint8_t>(node[2] * 16), k = static_cast<uint8_t>(node[3] * 16);
            converter.ConvertRow8(&c, &m, &y, &k, 1);
            EXPECT_NEAR(want[0], c, 1.5) << node[0] << " " << node[1] << " " << node[2] << " " << node[3];
            EXPECT_NEAR(want[1], m, 1.5);
            EXPECT_NEAR(want[2], y, 1.5);
        }
    }
    // Between the nodes, against cmyk_interpolation.py (python3, apart from the
    // converter): the converter's stepped interpolation (the inputs in order of
    // their weights, each a linear step from the value so far to the next node)
    // in integers by its rounding rule gives the same bytes; in exact arithmetic
    // it is within 2 (the rule rounds differences toward zero, which drifts by
    // about 1 a step when values rise). A multilinear interpolation of the same
    // cells is further off (7 on these samples): the stepped walk does not follow
    // a cell's linear part, and the table's cells are curved.
    const std::string folder = MakeTempFolder("cmyk-steps-");
    ASSERT_FALSE(folder.empty());
    {
        // The inner block closes the stream at its end, so the samples are all on disk before the
        // script reads them.
        std::ofstream samples(folder + "/samples.txt");
        for (int i = 0; i < 1500; ++i) {
            // The multipliers are odd, so each channel runs through all 256 values before it
            // repeats, and 1500 samples cover them.
            const int v[4] = {(i * 37) % 256, (i * 91 + 17) % 256, (i * 53 + 101) % 256, (i * 29 + 7) % 256};
            // Every fifth sample with equal weights in two inputs, where the order's ties decide.
            uint8_t px[4] = {static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]),
                             static_cast<uint8_t>(i % 5 ? v[2] : (v[2] & 0xF0) | (v[0] & 15)),
                             static_cast<uint8_t>(v[3])};
            // The inputs are written before the conversion replaces them, giving lines of seven
            // numbers: four in, three out. Without int{} the bytes would be written as characters.
            samples << int{px[0]} << ' ' << int{px[1]} << ' ' << int{px[2]} << ' ' << int{px[3]};
            converter.ConvertRow8(&px[0], &px[1], &px[2], &px[3], 1);
            samples << ' ' << int{px[0]} << ' ' << int{px[1]} << ' ' << int{px[2]} << '\n';
        }
    }
    int status = 0;
    std::istringstream result(RunCommand("/usr/bin/python3 " + std::string(DRAVO_SOURCE_DIR) +
                                             "/pdf-kernel/tests/tools/cmyk_interpolation.py " + PdfResourceFolder() +
                                             "cmyk2rgb.dat " + folder + "/samples.txt",
                                         &status));
    // Removed before the assertions, which may leave the function. The script's output is already
    // held in result.
    RunCommand("rm -rf " + folder);
    ASSERT_EQ(0, status);
    std::string label1, label2, label3;
    int rule = -1, stepped = -1, multilinear = -1;
    // The order of the three pairs of label and number is the script's; the labels are read only
    // to get past them.
    ASSERT_TRUE(result >> label1 >> rule >> label2 >> stepped >> label3 >> multilinear);
    EXPECT_EQ(0, rule);
    EXPECT_LE(stepped, 2);
    EXPECT_LE(multilinear, 7);
}

// A CMYK TIFF (raw samples through raw2tiff) converted by tificc with the
// profiles the table was made from, against ConvertRow8 on the same samples.
TEST(CmykRoutines, ConvertRow8AgreesWithTificcOnACmykTiff)
{
    const std::string table = LoadTable();
    if (table.empty())
        GTEST_SKIP() << "the generated table is missing";
    // The command prints the name of any tool it does not find, so empty output means that all
    // three are there.
    if (!RunCommand("for t in tificc raw2tiff convert; do command -v $t >/dev/null || echo $t; done").empty())
        GTEST_SKIP() << "tificc, raw2tiff or convert is missing";
    // The same 32 is written out in the raw2tiff command below, and the two have to change
    // together.
    constexpr int kSide = 32;
    std::string cmyk(kSide * kSide * 4, '\0');
    for (int i = 0; i < kSide * kSide; ++i) {
        cmyk[4 * i] = static_cast<char>((i * 37) % 256);
        cmyk[4 * i + 1] = static_cast<char>((i * 91 + 17) % 256);
        cmyk[4 * i + 2] = static_cast<char>((i * 53 + 101) % 256);
        cmyk[4 * i + 3] = static_cast<char>((i * 29 + 7) % 256);
    }
    const std::string folder = MakeTempFolder("cmyk-tificc-");
    ASSERT_FALSE(folder.empty());
    {
        // Binary mode and the closing brace both matter: the bytes must not be altered, and they
        // must be on disk before raw2tiff starts.
        std::ofstream raw(folder + "/in.raw", std::ios::binary);
        raw << cmyk;
    }
    int status = 0;
    // The steps are joined with &&, so a failing tool ends the chain and shows in status. The last
    // one writes bare 8-bit RGB to its output, which is the returned string.
    const std::string rgb = RunCommand(
        "cd " + folder + " && raw2tiff -w 32 -l 32 -b 4 -d byte -p cmyk -c none in.raw in.tif && "
        "tificc -i /usr/share/color/icc/ghostscript/default_cmyk.icc -o '*sRGB' in.tif out.tif 2>/dev/null && "
        "convert out.tif -depth 8 rgb:-", &status);
    RunCommand("rm -rf " + folder);
    ASSERT_EQ(0, status);
    // 32 * 32 * 3 = 3072 bytes. Checked before the loop, which indexes rgb by pixel and would
    // otherwise read past a short result.
    ASSERT_EQ(size_t{kSide * kSide * 3}, rgb.size());
    CPdfCmykTableConverter converter(reinterpret_cast<const uint8_t*>(table.data()));
    int worst = 0;
    for (int i = 0; i < kSide * kSide; ++i) {
        uint8_t px[4];
        std::memcpy(px, cmyk.data() + 4 * i, 4);
        converter.ConvertRow8(&px[0], &px[1], &px[2], &px[3], 1);
        // Characters may be signed, so the tool's bytes go through uint8_t first; 200 would
        // otherwise count as -56.
        for (int ch = 0; ch < 3; ++ch)
            worst = std::max(worst, std::abs(px[ch] - static_cast<uint8_t>(rgb[3 * i + ch])));
    }
    // lcms2 interpolates its own grid of the transform, the converter the
    // table's 17^4 nodes: 5 apart at most on these samples.
    EXPECT_LE(worst, 6);
}

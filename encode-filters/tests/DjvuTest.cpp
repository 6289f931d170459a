// DjVu (types 12 to 17): djvulibre's tools read the files; JB2 at loss level
// 0 round-trips bit for bit; a failing, hanging or silent encoder gives 0
// and leaves no file behind.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <dirent.h>

namespace {

using pctest::Bytes;
using pctest::Quote;

// Leaves the file as x.djvu, which the photo test then hands to ddjvu. A failing djvudump is
// recorded without stopping the test, and whatever it printed is returned.
std::string Dump(const pctest::ScratchDir& dir, const Bytes& djvu) {
    pctest::WriteFile(dir.Path("x.djvu"), djvu);
    std::string out;
    EXPECT_EQ(pctest::Run("djvudump " + Quote(dir.Path("x.djvu")) + " 2>&1", &out), 0);
    return out;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one character after the last hit, so overlapping matches would count as
    // well.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// -1 stands for images that cannot be compared and 99 for identical ones, where the division by
// the squared error would fail. The pixel count sits in the numerator, which is the same as
// dividing by the mean error.
double Psnr(const Bytes& a, const Bytes& b) {
    if (a.size() != b.size() || a.empty())
        return -1;
    double se = 0;
    for (size_t i = 0; i < a.size(); ++i)
        se += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return se == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(a.size()) / se);
}

TEST(DjvuPhoto, DjvulibreReadsColourAndGreyPages) {
    pctest::ScratchDir dir;
    struct Case {
        const char* kind;
        uint32_t w, h;
        uint32_t targets[3];
    };
    // The targets cover zeros, three rising values inside the range, and a repeated 35 followed by
    // 60, which is above the upper limit.
    for (const Case c : {Case{"color", 240, 180, {0, 0, 0}}, Case{"gray", 203, 77, {0, 0, 0}},
                         Case{"color", 160, 120, {20, 30, 44}}, Case{"gray", 64, 64, {35, 35, 60}},
                         Case{"color", 1, 1, {0, 0, 0}}}) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        const pctest::Raster r = pctest::MakeRaster(dir, c.kind, c.w, c.h);
        EncodeImageInfo info = pctest::ImageInfo(r.width, r.height, r.components);
        // Colour and grey pages have separate target arrays, so the case's values must go into the
        // one that matches the component count.
        uint32_t* targets = r.components == 3 ? info.ColorTargets : info.GrayTargets;
        std::copy_n(c.targets, 3, targets);
        // 77 is neither 0 nor any target in the cases, so the checks below pass only if the
        // encoder overwrites the field.
        info.BitsPerPixel = 77;
        const Bytes djvu = pctest::EncodeWith(PIXELCODEC_DJVU_PHOTO_2, r.pixels, &info);
        // Guards the eight-byte slice taken next.
        ASSERT_GT(djvu.size(), 16u);
        EXPECT_EQ(pctest::ToString(Bytes(djvu.begin(), djvu.begin() + 8)), "AT&TFORM");
        EXPECT_EQ(info.InputSize, r.pixels.size());
        // The targets used: clamped to 16..50, zeros for c44's defaults.
        if (c.targets[0] == 0) {
            EXPECT_EQ(info.BitsPerPixel, 0u);
        } else {
            // The first target comes back in BitsPerPixel and the third in PhotoTarget3: 20, 30,
            // 44 gives 20 and 44, while 35, 35, 60 gives 35 and 50.
            EXPECT_EQ(info.BitsPerPixel, std::clamp(c.targets[0], 16u, 50u));
            EXPECT_EQ(info.PhotoTarget3, std::clamp(c.targets[2], 16u, 50u));
        }
        const std::string dump = Dump(dir, djvu);
        EXPECT_NE(dump.find("FORM:DJVU"), std::string::npos) << dump;
        EXPECT_NE(dump.find("100 dpi"), std::string::npos) << dump;
        EXPECT_EQ(Count(dump, "INFO"), 1u) << dump;
        // At most one chunk per target is expected, and at least one is needed for a picture.
        EXPECT_GE(Count(dump, "BG44"), 1u) << dump;
        EXPECT_LE(Count(dump, "BG44"), 3u) << dump;
        ASSERT_EQ(pctest::Run("ddjvu -format=pnm " + Quote(dir.Path("x.djvu")) + " " + Quote(dir.Path("x.pnm")) +
                              " 2>&1"),
                  0);
        pctest::Raster back;
        ASSERT_TRUE(pctest::ReadPnm(dir.Path("x.pnm"), back));
        EXPECT_EQ(back.width, r.width);
        EXPECT_EQ(back.height, r.height);
        // The raster has one byte per pixel, so a three-channel result must be reduced before the
        // sizes can match. Any channel would do when they are equal; this takes the middle one.
        if (r.components == 1 && back.components == 3) {  // grey coded as equal channels
            Bytes grey;
            for (size_t i = 0; i < back.pixels.size(); i += 3)
                grey.push_back(back.pixels[i + 1]);
            back.pixels = grey;
        }
        // Leaves out just the 1 x 1 page, for which decoding to the right size is enough.
        if (c.w * c.h > 1000) {
            EXPECT_GT(Psnr(back.pixels, r.pixels), 20.0);
        }
    }
    // Two targets equal: fewer chunks, still a page.
    const pctest::Raster r = pctest::MakeRaster(dir, "color", 80, 60);
    EncodeImageInfo info = pctest::ImageInfo(80, 60, 3);
    // With three equal targets there is one quality step, hence a single chunk.
    info.ColorTargets[0] = info.ColorTargets[1] = info.ColorTargets[2] = 30;
    const std::string dump = Dump(dir, pctest::EncodeWith(PIXELCODEC_DJVU_PHOTO_1, r.pixels, &info));
    EXPECT_EQ(Count(dump, "BG44"), 1u) << dump;
}

TEST(DjvuPhoto, RequestsOfTheWrongSizeAreRefused) {
    // 14999 bytes: one less than 100 x 50 in colour or 100 x 150 in grey needs. It is more than
    // the 10000 bytes of the two-component request, so that one has to fail on its component
    // count, and the 0 x 0 request on its dimensions.
    const Bytes data(100 * 50 * 3 - 1, 90);
    for (int32_t mode : {0, 1}) {
        EncodeImageInfo colour = pctest::ImageInfo(100, 50, 3);  // one byte short of colour
        EXPECT_TRUE(pctest::EncodeWith(PIXELCODEC_DJVU_PHOTO_1, data, &colour, mode).empty());
        EncodeImageInfo twoComponents = pctest::ImageInfo(100, 50, 2);
        EXPECT_TRUE(pctest::EncodeWith(PIXELCODEC_DJVU_PHOTO_1, data, &twoComponents, mode).empty());
        EncodeImageInfo grey = pctest::ImageInfo(100, 150, 1);  // short of rows
        EXPECT_TRUE(pctest::EncodeWith(PIXELCODEC_DJVU_PHOTO_3, data, &grey, mode).empty());
        EncodeImageInfo empty = pctest::ImageInfo(0, 0, 3);
        EXPECT_TRUE(pctest::EncodeWith(PIXELCODEC_DJVU_PHOTO_3, data, &empty, mode).empty());
    }
}

// Delivers the page twice, as the filled raster and as a copy of its pixels; the tests here use
// the raster because they also need its size.
Bytes DecodePbm(const pctest::ScratchDir& dir, const Bytes& djvu, pctest::Raster& back) {
    pctest::WriteFile(dir.Path("b.djvu"), djvu);
    EXPECT_EQ(pctest::Run("ddjvu -format=pbm " + Quote(dir.Path("b.djvu")) + " " + Quote(dir.Path("b.pbm")) + " 2>&1"),
              0);
    EXPECT_TRUE(pctest::ReadPnm(dir.Path("b.pbm"), back));
    return back.pixels;
}

TEST(DjvuBitonal, LosslessPagesRoundTripBitForBit) {
    pctest::ScratchDir dir;
    struct Case {
        const char* kind;
        uint32_t w, h;
    };
    // 640 and 64 fill whole bytes, while 203 leaves 3 bits in the last byte of a row and 1 leaves
    // a single bit. The white page has no marks to code.
    for (const Case c : {Case{"text", 640, 240}, Case{"mono", 203, 77}, Case{"white", 64, 32}, Case{"mono", 1, 1}}) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        const pctest::Raster r = pctest::MakeRaster(dir, c.kind, c.w, c.h);
        EncodeImageInfo info = pctest::ImageInfo(r.width, r.height, 1);
        const Bytes djvu = pctest::EncodeWith(PIXELCODEC_DJVU_BITONAL_1, pctest::MonoInput(r), &info);
        ASSERT_GT(djvu.size(), 16u);
        const std::string dump = Dump(dir, djvu);
        EXPECT_NE(dump.find("FORM:DJVU"), std::string::npos) << dump;
        EXPECT_NE(dump.find("300 dpi"), std::string::npos) << dump;
        EXPECT_EQ(Count(dump, "INFO"), 1u);
        EXPECT_EQ(Count(dump, "Sjbz"), 1u) << dump;
        pctest::Raster back;
        DecodePbm(dir, djvu, back);
        EXPECT_EQ(back.width, r.width);
        EXPECT_EQ(back.height, r.height);
        // Compares whole bytes, so the padding bits at the row ends must match too.
        EXPECT_EQ(back.pixels, r.pixels);
    }
}

TEST(DjvuBitonal, LossLevelsEraseTinySpecksAndStillDecode) {
    pctest::ScratchDir dir;
    // Glyph-like blocks plus isolated 1-pixel and 2 x 2 specks.
    const uint32_t w = 320, h = 100;
    pctest::Raster page = pctest::MakeRaster(dir, "text", w, h);
    // The leftmost pixel is the high bit, and w / 8 is the exact row length because 320 is a
    // multiple of 8. Pixel (300, 90) is mask 0x08 in byte 90 x 40 + 37 = 3637.
    auto set = [&](uint32_t x, uint32_t y) { page.pixels[y * (w / 8) + x / 8] |= uint8_t(0x80 >> (x % 8)); };
    set(300, 90);
    set(310, 5);
    set(311, 5);
    set(310, 6);
    set(311, 6);  // 4 pixels: kept
    set(5, 95);
    set(6, 95);  // 2 pixels: erased
    for (uint32_t loss : {1u, 2u, 50u}) {
        SCOPED_TRACE(loss);
        EncodeImageInfo info = pctest::ImageInfo(w, h, 1);
        info.LossLevel = loss;
        const Bytes djvu = pctest::EncodeWith(PIXELCODEC_DJVU_BITONAL_3, pctest::MonoInput(page), &info);
        ASSERT_GT(djvu.size(), 16u);
        pctest::Raster back;
        DecodePbm(dir, djvu, back);
        // The inverse of set, with the same bit order and row length.
        auto get = [&](uint32_t x, uint32_t y) { return (back.pixels[y * (w / 8) + x / 8] >> (7 - x % 8)) & 1; };
        EXPECT_EQ(get(300, 90), 0);
        EXPECT_EQ(get(5, 95), 0);
        // Higher levels may alter the glyphs, so an exact page is expected at level 1 only; the
        // others must still lose the two small specks.
        if (loss == 1) {  // lossless coding of the cleaned page
            EXPECT_EQ(get(310, 5), 1);
            // Removes the single pixel and the pair (masks 0x04 and 0x02 in the first byte of row
            // 95) and nothing else. The comparison therefore also relies on the generated text
            // having no specks small enough to be erased.
            Bytes expected = page.pixels;
            expected[90 * (w / 8) + 300 / 8] &= uint8_t(~(0x80 >> (300 % 8)));
            expected[95 * (w / 8) + 0] &= uint8_t(~(0x80 >> 5) & ~(0x80 >> 6));
            EXPECT_EQ(back.pixels, expected);
        }
    }
}

// A settings file that points the encoders at fake programs.
class FakeDjvuTools : public ::testing::Test {
protected:
    void SetUp() override {
        // Whether the variable existed is kept apart from its value, so that TearDown can tell an
        // unset variable from an empty one.
        const char* old = std::getenv("DRAVO_REGISTRY");
        m_hadRegistry = old != nullptr;
        if (old)
            m_oldRegistry = old;
        // Points the tool folder at this scratch folder and sets the time limit to one second,
        // which keeps the hanging case short.
        pctest::WriteFile(m_dir.Path("registry.ini"), "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\PixelCodec]\n"
                                                      "DjVuToolFolder = \"" + m_dir.path() + "\"\n"
                                                      "DjVuToolSeconds = dword:00000001\n");
        setenv("DRAVO_REGISTRY", m_dir.Path("registry.ini").c_str(), 1);
    }
    // The environment belongs to the whole process, so without this the tests that run later would
    // still be sent to the fake programs.
    void TearDown() override {
        if (m_hadRegistry)
            setenv("DRAVO_REGISTRY", m_oldRegistry.c_str(), 1);
        else
            unsetenv("DRAVO_REGISTRY");
    }
    void Tool(const std::string& script) {
        // Both encoders get the same script, so one call covers photo and bitonal pages. The
        // execute bit is needed to start them; otherwise a case would fail for the wrong reason.
        for (const char* name : {"c44", "cjb2"}) {
            pctest::WriteFile(m_dir.Path(name), "#!/bin/sh\n" + script + "\n");
            ASSERT_EQ(pctest::Run("chmod 755 " + Quote(m_dir.Path(name))), 0);
        }
    }
    // Entries left in the private temporary folder by the encoders.
    static size_t LeftOver() {
        const char* run = std::getenv("XDG_RUNTIME_DIR");
        const std::string folder = std::string(run ? run : "/nonexistent") + "/Dravo";
        size_t n = 0;
        // A folder that does not exist counts as no leftovers.
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* e = readdir(d))
                if (std::string(e->d_name).rfind("pixelcodec-", 0) == 0)
                    ++n;
            closedir(d);
        }
        return n;
    }

    pctest::ScratchDir m_dir;
    bool m_hadRegistry = false;
    std::string m_oldRegistry;
};

TEST_F(FakeDjvuTools, FailingHangingOrSilentEncodersGiveZero) {
    struct Case {
        const char* name;
        const char* script;
    };
    // Exec turns the shell itself into sleep, so there is no child process to outlive it. The
    // empty loop over the arguments ends with the last one in $last, and the script writes its
    // junk to that path. The "exit 0" case shows that a good exit status is not enough without a
    // file.
    const Case cases[] = {
        {"fails", "exit 3"},
        {"hangs past the limit", "exec sleep 30"},
        {"writes no file", "exit 0"},
        {"writes no DjVu file", "for last; do :; done; echo not-a-djvu-file-at-all > \"$last\""},
        {"dies by a signal", "kill -9 $$"},
    };
    // Both buffers have the exact size for 32 x 32 pixels, 1024 bytes and 4 x 32 bytes, so the
    // empty results come from the tools and not from a size check.
    const Bytes grey(32 * 32, 100), mono(4 * 32, 0x0F);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tool(c.script);
        for (int32_t mode : {0, 1}) {
            const auto start = std::chrono::steady_clock::now();
            EncodeImageInfo photo = pctest::ImageInfo(32, 32, 1);
            EXPECT_TRUE(pctest::EncodeWith(PIXELCODEC_DJVU_PHOTO_1, grey, &photo, mode).empty());
            EncodeImageInfo bitonal = pctest::ImageInfo(32, 32, 1);
            EXPECT_TRUE(pctest::EncodeWith(PIXELCODEC_DJVU_BITONAL_1, mono, &bitonal, mode).empty());
            // Covers both encodes. Two limits of one second fit easily, while waiting for the
            // 30-second sleep would not.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
            EXPECT_EQ(LeftOver(), 0u);
        }
    }
    // A folder without the programs.
    unsetenv("DRAVO_REGISTRY");
    // An encoder that fell back to programs installed elsewhere would return a page here.
    pctest::WriteFile(m_dir.Path("registry.ini"), "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\PixelCodec]\n"
                                                  "DjVuToolFolder = \"/nonexistent\"\n");
    setenv("DRAVO_REGISTRY", m_dir.Path("registry.ini").c_str(), 1);
    EncodeImageInfo photo = pctest::ImageInfo(32, 32, 1);
    EXPECT_TRUE(pctest::EncodeWith(PIXELCODEC_DJVU_PHOTO_1, grey, &photo).empty());
    EXPECT_EQ(LeftOver(), 0u);
}

}  // namespace

// The suite's PNG writer: bitmaps of every depth it takes coded at a
// streamed and a gathered level, read back by libpng (through the image
// library) pixel for pixel as the image library's own PNG of them, with the
// same colour type and palette; what it leaves to the image library, and
// rows it refuses.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/FilterHelpers.h"
#include "platform/FreeImageCalls.h"
#include "platform/ImageLibrary.h"
#include "platform/PngWriter.h"

namespace {

namespace fi = platform::fi;

// Codes bitmaps and raw rows with platform::EncodePngBitmap and platform::WritePng and checks the
// results. MakeBitmap builds a repeatable picture, LibraryPng has the image library code the same
// one, ReadPng decodes either PNG, and HeaderTail and SamePixels compare the two sides. Tests on
// rows skip the image library and compare byte for byte, or check that a refusal leaves the output
// vector alone. The filter helper threads are shared by the whole process, so tests that look at
// them first wait in SettledFilterTasks until none is busy. Bitmaps are freed through this
// deleter.
struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const { fi::Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

// Black runs from black at entry 0 up to white, White is the same ramp reversed, and Colours is no
// grey ramp at all. None goes with the depths that have no palette.
enum class Palette { None, Black, White, Colours };

// A bitmap of the depth filled with a pattern that every filter wins on
// some rows: flat bands, ramps, noise.
Bitmap MakeBitmap(unsigned width, unsigned height, unsigned bpp, Palette palette, bool opaque = true)
{
    Bitmap bitmap(fi::Allocate(int(width), int(height), int(bpp), FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                               FI_RGBA_BLUE_MASK));
    if (!bitmap)
        return bitmap;
    // Null above 8 bits, so the 24 and 32-bit bitmaps skip this and `palette` has no effect on
    // them.
    if (RGBQUAD* entries = fi::GetPalette(bitmap.get())) {
        const unsigned count = 1u << bpp;
        for (unsigned i = 0; i < count; ++i) {
            // Spreads the entries evenly over 0 to 255: at 4 bits the step is 255 / 15 = 17, so
            // entry 3 is 51; at 1 bit the two entries are 0 and 255.
            const uint8_t grey = uint8_t(count == 1 ? 0 : i * 255 / (count - 1));
            const uint8_t value = palette == Palette::White ? uint8_t(255 - grey) : grey;
            // The products wrap at 256 on purpose of variety: entry 1 is (37, 244, 108), and entry
            // 7 has red 259 - 256 = 3.
            entries[i].rgbRed = palette == Palette::Colours ? uint8_t(i * 37) : value;
            entries[i].rgbGreen = palette == Palette::Colours ? uint8_t(255 - i * 11) : value;
            entries[i].rgbBlue = palette == Palette::Colours ? uint8_t(i * 101 + 7) : value;
        }
    }
    // A fixed seed gives the same picture for the same arguments on every run, so a failure can be
    // repeated.
    std::mt19937 noise(7);
    // The pitch counts the padding that rounds a row up to 4 bytes, so padding gets pattern bytes
    // too. SamePixels leaves those bytes out of its comparison.
    const unsigned pitch = fi::GetPitch(bitmap.get());
    for (unsigned y = 0; y < height; ++y) {
        uint8_t* row = fi::GetScanLine(bitmap.get(), int(y));
        for (unsigned x = 0; x < pitch; ++x) {
            uint8_t value = 0;
            switch (y % 4) {
            case 0: value = uint8_t(x / 7); break;
            case 1: value = uint8_t(x * 3 + y); break;
            case 2: value = uint8_t(noise()); break;
            default: value = uint8_t(200 - (x % 5) * 9); break;
            }
            row[x] = value;
        }
        // Runs after the pattern because it overwrites every fourth byte, the alpha. When not
        // opaque, alpha varies even in a bitmap one pixel wide: there it is y, 0 to 22 for 23
        // rows, so it never looks opaque.
        if (bpp == 32)
            for (unsigned x = 0; x < width; ++x)
                row[4 * x + 3] = opaque ? 255 : uint8_t(x * 9 + y);
    }
    // The two resolutions differ so that swapping the axes would show in SamePixels.
    fi::SetDotsPerMeterX(bitmap.get(), 5905);
    fi::SetDotsPerMeterY(bitmap.get(), 3937);
    return bitmap;
}

// Returns an empty vector when saving fails, which callers see as a failed assertion or an
// unreadable PNG.
std::vector<uint8_t> LibraryPng(FIBITMAP* bitmap, int flags)
{
    std::vector<uint8_t> out;
    FIMEMORY* memory = fi::OpenMemory(nullptr, 0);
    if (memory && fi::SaveToMemory(FIF_PNG, bitmap, memory, flags)) {
        BYTE* data = nullptr;
        DWORD size = 0;
        // The pointer refers to the memory stream's own buffer, so the bytes must be copied out
        // before CloseMemory.
        if (fi::AcquireMemory(memory, &data, &size))
            out.assign(data, data + size);
    }
    fi::CloseMemory(memory);
    return out;
}

Bitmap ReadPng(std::vector<uint8_t>& png)
{
    // The stream reads straight from the vector, which must stay unchanged until the stream is
    // closed. The loaded bitmap has its own pixels and outlives both.
    FIMEMORY* memory = fi::OpenMemory(png.data(), DWORD(png.size()));
    Bitmap bitmap(memory ? fi::LoadFromMemory(FIF_PNG, memory, 0) : nullptr);
    fi::CloseMemory(memory);
    return bitmap;
}

// The PNG's IHDR fields after width and height: depth, colour type and the rest.
std::vector<uint8_t> HeaderTail(const std::vector<uint8_t>& png)
{
    // The signature takes 8 bytes, the chunk's length and type 8, width and height 8, so the depth
    // is at offset 24 and the interlace method at 28. Anything shorter gives an empty vector, and
    // two empty ones compare equal, so check first that the PNGs have content.
    return png.size() >= 29 ? std::vector<uint8_t>(png.begin() + 24, png.begin() + 29) : std::vector<uint8_t>{};
}

bool SamePixels(FIBITMAP* a, FIBITMAP* b)
{
    if (fi::GetWidth(a) != fi::GetWidth(b) || fi::GetHeight(a) != fi::GetHeight(b) || fi::GetBPP(a) != fi::GetBPP(b))
        return false;
    // Rounds the row's bits up to whole bytes and leaves out the padding: 37 pixels at 1 bit are
    // (37 + 7) / 8 = 5 bytes, though the row occupies 8.
    const size_t bytes = (size_t(fi::GetWidth(a)) * fi::GetBPP(a) + 7) / 8;
    for (unsigned y = 0; y < fi::GetHeight(a); ++y)
        if (std::memcmp(fi::GetScanLine(a, int(y)), fi::GetScanLine(b, int(y)), bytes) != 0)
            return false;
    // The palette's size is 4 bytes shifted by the depth: 8 bytes at 1 bit, 64 at 4 bits, 1024 at
    // 8 bits. Equal indices mean equal pixels only if the palettes match as well.
    if (fi::GetBPP(a) <= 8)
        return std::memcmp(fi::GetPalette(a), fi::GetPalette(b), sizeof(RGBQUAD) << fi::GetBPP(a)) == 0;
    return fi::GetDotsPerMeterX(a) == fi::GetDotsPerMeterX(b) && fi::GetDotsPerMeterY(a) == fi::GetDotsPerMeterY(b);
}

TEST(PngWriter, BitmapsReadBackAsTheImageLibrarysOwnPng)
{
    // Must come before the first fi:: call. Each test that uses bitmaps calls it for itself, so
    // any of them can be run alone.
    platform::StartImageLibrary();
    struct Case {
        const char* name;
        unsigned bpp;
        Palette palette;
        bool opaque;
    };
    const Case cases[] = {
        {"RGB", 24, Palette::None, true},           {"RGB from 32 bits", 32, Palette::None, true},
        {"RGBA", 32, Palette::None, false},         {"grey", 8, Palette::Black, true},
        {"grey, white as 0", 8, Palette::White, true}, {"palette of 256", 8, Palette::Colours, true},
        {"palette of 16", 4, Palette::Colours, true}, {"grey of 16", 4, Palette::Black, true},
        {"black and white", 1, Palette::Black, true}, {"white and black", 1, Palette::White, true},
        {"two colours", 1, Palette::Colours, true},
    };
    // The widths cover rows that end inside a byte and rows with padding: 6 pixels take 6 bits at
    // 1 bit a pixel, while at 24 bits they take 18 bytes padded to 20.
    for (const Case& c : cases)
        for (unsigned width : {1u, 4u, 6u, 37u, 300u})
            for (int flags : {2, 0 /* level 6 */, 9, PNG_Z_NO_COMPRESSION}) {
                const std::string label = std::string(c.name) + " " + std::to_string(width) + " flags " +
                                          std::to_string(flags);
                Bitmap source = MakeBitmap(width, 23, c.bpp, c.palette, c.opaque);
                ASSERT_TRUE(source) << label;
                std::vector<uint8_t> ours, theirs = LibraryPng(source.get(), flags);
                ASSERT_TRUE(platform::EncodePngBitmap(source.get(), flags, ours)) << label;
                ASSERT_FALSE(theirs.empty()) << label;
                // Pixels alone would not show a different choice of format, such as a grey picture
                // stored with a palette, so the header fields are compared separately.
                EXPECT_EQ(HeaderTail(ours), HeaderTail(theirs)) << label;
                Bitmap ourRead = ReadPng(ours), theirRead = ReadPng(theirs);
                ASSERT_TRUE(ourRead && theirRead) << label;
                EXPECT_TRUE(SamePixels(ourRead.get(), theirRead.get())) << label;
            }
}

TEST(PngWriter, PicturesThatDoNotShrinkAndLargeOnesAreWhole)
{
    // Noise does not shrink (the gathered level's second, bounded pass);
    // a tall picture needs several data chunks.
    platform::StartImageLibrary();
    for (unsigned height : {64u, 2000u}) {
        Bitmap source(fi::Allocate(700, int(height), 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
        ASSERT_TRUE(source);
        std::mt19937 noise(height);
        for (unsigned y = 0; y < height; ++y) {
            uint8_t* row = fi::GetScanLine(source.get(), int(y));
            // 700 pixels of 3 bytes make 2100, already a multiple of 4, so the noise fills the
            // whole row and there is no padding.
            for (unsigned x = 0; x < 2100; ++x)
                row[x] = uint8_t(noise());
        }
        for (int flags : {2, 6}) {
            std::vector<uint8_t> png;
            ASSERT_TRUE(platform::EncodePngBitmap(source.get(), flags, png)) << height << " " << flags;
            // Random bytes cannot be squeezed below their own size, and PNG adds a filter byte to
            // each row, so a smaller file would mean lost data.
            EXPECT_GT(png.size(), size_t(2100) * height);
            Bitmap read = ReadPng(png);
            ASSERT_TRUE(read);
            std::vector<uint8_t> theirs = LibraryPng(source.get(), flags);
            Bitmap theirRead = ReadPng(theirs);
            ASSERT_TRUE(theirRead);
            EXPECT_TRUE(SamePixels(read.get(), theirRead.get())) << height << " " << flags;
        }
    }
}

TEST(PngWriter, LargePicturesFilteredInBlocksCodeTheSameBytesHoweverManyThreadsHelp)
{
    // Pictures of several row blocks, coded alone (helpers on every free
    // core) and by six threads at once (the cores shared out, some coded on
    // their caller only): the same bytes each time, the pixels of the source.
    platform::StartImageLibrary();
    struct Case {
        unsigned width, height, bpp;
        Palette palette;
        bool opaque;
    };
    for (const Case& c : {Case{1500, 700, 24, Palette::None, true}, Case{861, 471, 32, Palette::None, false},
                          Case{2400, 1100, 8, Palette::Black, true}}) {
        const std::string label = std::to_string(c.width) + "x" + std::to_string(c.height) + "x" +
                                  std::to_string(c.bpp);
        Bitmap source = MakeBitmap(c.width, c.height, c.bpp, c.palette, c.opaque);
        ASSERT_TRUE(source) << label;
        std::vector<uint8_t> alone;
        ASSERT_TRUE(platform::EncodePngBitmap(source.get(), 6, alone)) << label;
        std::vector<uint8_t> theirs = LibraryPng(source.get(), 6);
        Bitmap read = ReadPng(alone), theirRead = ReadPng(theirs);
        ASSERT_TRUE(read && theirRead) << label;
        // Ties `alone` to the library's pixels; the runs below then need only match its bytes.
        EXPECT_TRUE(SamePixels(read.get(), theirRead.get())) << label;

        // Sized before any thread starts, since each thread writes to its own element by reference
        // and a growing vector would move them.
        std::vector<std::vector<uint8_t>> together(6);
        // char rather than bool: vector<bool> packs flags into shared bytes, and threads setting
        // neighbouring flags would race.
        std::vector<char> coded(together.size(), 0);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < together.size(); ++i)
            threads.emplace_back([&, i] { coded[i] = platform::EncodePngBitmap(source.get(), 6, together[i]); });
        // Every thread is joined before a result is read. No assertion may return between the
        // start and the join, because destroying a joinable std::thread ends the program.
        for (std::thread& thread : threads)
            thread.join();
        for (size_t i = 0; i < together.size(); ++i) {
            EXPECT_TRUE(coded[i]) << label << " thread " << i;
            EXPECT_EQ(together[i], alone) << label << " thread " << i;
        }
    }
}

TEST(PngWriter, RowsFromASourceCodeTheBytesOfTheRowsInMemory)
{
    // Streamed (level 2) and gathered in blocks filtered on several threads
    // (level 6): a source asked for rows in any order, beside itself, gives
    // the bytes of the same rows held in PNG's order.
    struct Case {
        uint32_t width, height;
        uint8_t colourType;
        int level;
    };
    for (const Case& c : {Case{861, 471, 6, 6}, Case{700, 488, 2, 6}, Case{33, 7, 6, 2}, Case{5, 3, 0, 4}}) {
        const std::string label = std::to_string(c.width) + "x" + std::to_string(c.height) + " type " +
                                  std::to_string(c.colourType) + " level " + std::to_string(c.level);
        // Samples a pixel by PNG colour type: 6 is RGBA, 2 is RGB and 0 is grey.
        const size_t channels = c.colourType == 6 ? 4 : c.colourType == 2 ? 3 : 1;
        const size_t rowBytes = c.width * channels;
        std::vector<uint8_t> pixels(rowBytes * c.height);
        std::mt19937 random(c.width);
        // The left half of each row holds runs that compress well, the value changing every 16 * 7
        // = 112 bytes, and the right half holds noise, so a row mixes both kinds of data.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(i % rowBytes < rowBytes / 2 ? (i / 7) & 0xF0 : random());
        platform::PngRows rows;
        rows.width = c.width;
        rows.height = c.height;
        rows.colourType = c.colourType;
        rows.top = pixels.data();
        rows.stride = ptrdiff_t(rowBytes);
        rows.dotsPerMetreX = rows.dotsPerMetreY = 2835;
        std::vector<uint8_t> held, sourced;
        ASSERT_TRUE(platform::WritePng(rows, c.level, held)) << label;
        // With no rows in memory the second run can get its pixels only from the source.
        rows.top = nullptr;
        std::atomic<uint32_t> asked{0};
        // May be called from several threads at once, so it only reads `pixels`, writes to the
        // caller's buffer and counts atomically. The ASSERT returns from the lambda alone, not
        // from the test.
        rows.source = [&](uint32_t y, uint8_t* out) {
            ASSERT_LT(y, c.height);
            asked.fetch_add(1);
            std::memcpy(out, pixels.data() + y * rowBytes, rowBytes);
        };
        ASSERT_TRUE(platform::WritePng(rows, c.level, sourced)) << label;
        EXPECT_EQ(sourced, held) << label;
        // At least, not exactly: a row may be asked for more than once.
        EXPECT_GE(asked.load(), c.height) << label;
    }
}

// The process's filter helpers once none has a task (at most 3 s): a
// helper counts its task over just after the picture's caller goes on.
size_t SettledFilterTasks()
{
    const platform::CKeptThreads& helpers = platform::FilterHelpers();
    // A steady clock keeps the limit right if the system time is changed. On timeout the count
    // still busy is returned, and the callers' comparison with 0 reports it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (helpers.Busy() != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return helpers.Busy();
}

TEST(PngWriter, PicturesOneAfterAnotherAreFilteredByTheHelpersTheFirstStarted)
{
    platform::StartImageLibrary();
    Bitmap source = MakeBitmap(1500, 700, 24, Palette::None);
    ASSERT_TRUE(source);
    std::vector<uint8_t> first;
    ASSERT_TRUE(platform::EncodePngBitmap(source.get(), 6, first));
    ASSERT_EQ(SettledFilterTasks(), 0u);
    // Threads the first picture (or an earlier test) started, idle now.
    const size_t started = platform::FilterHelpers().Started();
    for (int i = 0; i < 6; ++i) {
        std::vector<uint8_t> again;
        ASSERT_TRUE(platform::EncodePngBitmap(source.get(), 6, again)) << i;
        EXPECT_EQ(again, first) << i;
        // Waiting here lets every picture begin with idle helpers; otherwise the count of started
        // threads below would depend on timing.
        ASSERT_EQ(SettledFilterTasks(), 0u) << i;
    }
    EXPECT_EQ(platform::FilterHelpers().Started(), started);
}

TEST(PngWriter, APictureWhoseRowsFailMidwayIsRefusedWithNoHelperLeftOnIt)
{
    // Rows from a source that runs out of memory at one row (the first, one
    // in the middle, the last), streamed and gathered in blocks filtered by
    // helpers: no PNG, `out` as it was, and no helper still at work.
    struct Case {
        uint32_t failing;
        int level;
    };
    constexpr uint32_t kWidth = 900, kHeight = 600;
    for (const Case& c : {Case{0, 6}, Case{kHeight / 2, 6}, Case{kHeight - 1, 6}, Case{kHeight / 2, 2}}) {
        const std::string label = "row " + std::to_string(c.failing) + " level " + std::to_string(c.level);
        platform::PngRows rows;
        rows.width = kWidth;
        rows.height = kHeight;
        rows.colourType = 6;
        std::atomic<uint32_t> asked{0};
        // The throw may happen on a helper thread, where an exception leaving the thread's
        // function would end the program. It has to reach the caller as a false result instead.
        rows.source = [&](uint32_t y, uint8_t* out) {
            asked.fetch_add(1);
            if (y == c.failing)
                throw std::bad_alloc();
            for (uint32_t x = 0; x < kWidth * 4; ++x)
                out[x] = uint8_t(x * 7 + y);
        };
        std::vector<uint8_t> out = {9, 8, 7};
        EXPECT_FALSE(platform::WritePng(rows, c.level, out)) << label;
        EXPECT_EQ(out, (std::vector<uint8_t>{9, 8, 7})) << label;
        // How many rows were asked for before the failure depends on the threads' timing, so only
        // the first call is certain.
        EXPECT_GE(asked.load(), 1u) << label;
        // The source refers to `asked` and `c`, which end with this pass of the loop, so a helper
        // still working on the picture would use dead objects.
        EXPECT_EQ(SettledFilterTasks(), 0u) << label;
    }
}

TEST(PngWriter, WhatItLeavesToTheImageLibraryAndRowsItRefuses)
{
    platform::StartImageLibrary();
    Bitmap rgb = MakeBitmap(20, 10, 24, Palette::None);
    // Passed to every refused EncodePngBitmap call below and compared once after the last, so a
    // write by any of them shows.
    std::vector<uint8_t> untouched = {1, 2, 3};
    // Interlacing and flags the library reads otherwise.
    EXPECT_FALSE(platform::EncodePngBitmap(rgb.get(), PNG_INTERLACED, untouched));
    EXPECT_FALSE(platform::EncodePngBitmap(rgb.get(), 0x40, untouched));
    EXPECT_FALSE(platform::EncodePngBitmap(nullptr, 0, untouched));
    // Depths PNG has no form for here.
    Bitmap sixteen(fi::Allocate(20, 10, 16, 0x7c00, 0x03e0, 0x001f));
    ASSERT_TRUE(sixteen);
    EXPECT_FALSE(platform::EncodePngBitmap(sixteen.get(), 0, untouched));
    EXPECT_EQ(untouched, (std::vector<uint8_t>{1, 2, 3}));

    const uint8_t row[12] = {};
    platform::PngRows rows;
    rows.width = 4;
    rows.height = 1;
    rows.top = row;
    rows.stride = 12;
    std::vector<uint8_t> out;
    // Shows the unchanged rows are accepted, so each refusal below comes from the one field
    // altered.
    EXPECT_TRUE(platform::WritePng(rows, 2, out));
    // The plus turns each lambda into a plain function pointer, giving the list a single element
    // type. The last width, 2^31, is one more than PNG allows.
    for (auto broken : {+[](platform::PngRows& r) { r.width = 0; }, +[](platform::PngRows& r) { r.top = nullptr; },
                        +[](platform::PngRows& r) { r.colourType = 4; }, +[](platform::PngRows& r) { r.bitDepth = 16; },
                        +[](platform::PngRows& r) { r.colourType = 3; },  // no palette
                        +[](platform::PngRows& r) { r.width = 0x80000000u; }}) {
        // A fresh copy each time, so that one broken field does not carry over to the next case.
        platform::PngRows bad = rows;
        broken(bad);
        std::vector<uint8_t> kept = {9};
        EXPECT_FALSE(platform::WritePng(bad, 2, kept));
        EXPECT_EQ(kept, std::vector<uint8_t>{9});
    }
    // 13 and -1 lie just outside libdeflate's levels, 0 to 12.
    EXPECT_FALSE(platform::WritePng(rows, 13, out));
    EXPECT_FALSE(platform::WritePng(rows, -1, out));
}

}  // namespace

#include "platform/GdiPrinterDc.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

#include <cstdlib>
#include <cstring>

#include <fstream>
#include <sstream>

#include <fcntl.h>

#include "platform/Folders.h"
#include "platform/GdiRaster.h"
#include "platform/Process.h"
#include "platform/TempNames.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Listing(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A grey raster of a PostScript page rendered by Ghostscript at dpi.
struct Gray {
    int width = 0, height = 0, components = 1;
    std::string pixels;
    int At(int x, int y, int c = 0) const
    {
        return uint8_t(pixels[(size_t(y) * size_t(width) + size_t(x)) * size_t(components) + size_t(c)]);
    }
};

Gray Render(const std::string& ps, int dpi, const std::string& folder, std::string* errors, bool colour = false)
{
    const std::string out = folder + "/page.pgm", err = folder + "/gs.err";
    platform::ProcessOptions options;
    options.standardOutput = err;
    options.standardError = err;
    std::error_code ec;
    auto rc = platform::RunProcess({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", colour ? "-sDEVICE=ppmraw" : "-sDEVICE=pgmraw",
                                    "-r" + std::to_string(dpi), "-dFirstPage=1", "-dLastPage=1",
                                    "-sOutputFile=" + out, ps},
                                   options, 60000, ec);
    *errors = ReadAll(err) + (rc && *rc == 0 ? "" : " (gs failed)");
    Gray g;
    std::istringstream in(ReadAll(out));
    std::string magic;
    int maxval = 0;
    in >> magic;
    // Ghostscript names itself in a comment line after the magic.
    while (in >> std::ws && in.peek() == '#')
        in.ignore(1 << 20, '\n');
    in >> g.width >> g.height >> maxval;
    in.get();
    g.pixels.assign(std::istreambuf_iterator<char>(in), {});
    ::unlink(out.c_str());
    ::unlink(err.c_str());
    g.components = colour ? 3 : 1;
    if (magic != (colour ? "P6" : "P5") || g.pixels.size() != size_t(g.width) * size_t(g.height) * size_t(g.components))
        g = Gray{};
    return g;
}

class PrinterDcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::error_code ec;
        folder_ = platform::CreateTempFolder("", "printer-dc.", ec);
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override
    {
        for (const auto& name : Listing(folder_))
            ::unlink((folder_ + "/" + name).c_str());
        ::rmdir(folder_.c_str());
    }
    static int PassThrough(CGdiPrinterDc& dc, const std::string& text)
    {
        std::vector<uint8_t> buffer(2 + text.size());
        const uint16_t n = uint16_t(text.size());
        std::memcpy(buffer.data(), &n, 2);
        std::memcpy(buffer.data() + 2, text.data(), text.size());
        return dc.Escape(GDI_POSTSCRIPT_PASSTHROUGH, int32_t(text.size()), buffer.data(), nullptr);
    }
    std::string folder_;
};

TEST_F(PrinterDcTest, PagesOfRasterAndPassThroughRenderInDeviceSpace)
{
    auto dc = CGdiPrinterDc::Create({100, 80, 72, true});
    ASSERT_NE(dc, nullptr);
    const std::string spool = folder_ + "/job.ps";
    ASSERT_GT(dc->StartDoc("two (pages)\n", {"", spool}), 0);
    for (int page = 0; page < 2; ++page) {
        ASSERT_GT(dc->StartPage(), 0);
        // GDI: a black box at (10, 10)-(30, 20) through a region.
        auto black = GdiCreateSolidBrush(0);
        CGdiRegion box(10, 10, 30, 20);
        ASSERT_TRUE(GdiFillRgn(*dc, box, *black));
        // Pass-through: a box at (60, 50)-(80, 70) in pixels, y downwards.
        EXPECT_EQ(PassThrough(*dc, "\n0 setgray 60 50 20 20 rectfill\n"), 32);
        EXPECT_GT(dc->EndPage(), 0);
    }
    EXPECT_EQ(dc->EndDoc(), 1);
    EXPECT_EQ(dc->PagesPrinted(), 2);
    EXPECT_EQ(Listing(folder_), std::vector<std::string>{"job.ps"});  // nothing left beside it
    const std::string ps = ReadAll(spool);
    EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0\n", 0), 0u);
    EXPECT_NE(ps.find("%%Title: two (pages)_\n"), std::string::npos);
    EXPECT_NE(ps.find("%%Pages: 2\n"), std::string::npos);
    std::string errors;
    const Gray g = Render(spool, 72, folder_, &errors);
    EXPECT_EQ(errors, "");
    ASSERT_EQ(g.width, 100);
    ASSERT_EQ(g.height, 80);
    EXPECT_LT(g.At(15, 15), 64);   // the GDI box
    EXPECT_LT(g.At(29, 19), 64);
    EXPECT_GT(g.At(31, 15), 192);
    EXPECT_GT(g.At(15, 21), 192);
    EXPECT_LT(g.At(65, 55), 64);   // the pass-through box, y downwards
    EXPECT_GT(g.At(65, 45), 192);
    EXPECT_GT(g.At(5, 75), 192);
}

TEST_F(PrinterDcTest, RasterBoxRunsAndLiteralsComeBackExactly)
{
    // Grey levels of every kind of run: noise (literals), runs longer than
    // 128, pairs, single bytes, inside a box off the page's edges; every
    // sample comes back where it was.
    auto dc = CGdiPrinterDc::Create({300, 40, 72, false});
    const std::string spool = folder_ + "/runs.ps";
    ASSERT_GT(dc->StartDoc("runs", {"", spool}), 0);
    ASSERT_GT(dc->StartPage(), 0);
    CGdiBitmap* page = dc->CurrentBitmap();
    ASSERT_NE(page, nullptr);
    uint32_t seed = 7;
    auto level = [](uint32_t v) { return v << 16 | v << 8 | v; };
    for (int32_t y = 5; y < 35; ++y)
        for (int32_t x = 7; x < 290; ++x) {
            seed = seed * 1103515245u + 12345u;
            uint32_t v = 0;
            if (x < 60)
                v = (seed >> 16) & 0xFF;          // noise
            else if (x < 250)
                v = y % 3 == 0 ? 0x20 : 0xFF;     // a run of 190
            else
                v = (x / 2) % 2 ? 0x80 : 0x40;    // pairs
            page->SetRgb(x, y, level(v));
        }
    page->SetRgb(150, 20, level(0x11));  // a single byte inside a run
    std::vector<uint8_t> expected(size_t(300) * 40);
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 300; ++x)
            expected[size_t(y) * 300 + size_t(x)] = uint8_t(page->GetRgb(x, y));
    EXPECT_EQ(dc->EndDoc(), 1);
    std::string errors;
    const Gray g = Render(spool, 72, folder_, &errors);
    EXPECT_EQ(errors, "");
    ASSERT_EQ(g.width, 300);
    ASSERT_EQ(g.height, 40);
    int64_t differ = 0;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 300; ++x)
            // Ghostscript's grey conversion may lose the lowest bit.
            differ += std::abs(int(g.At(x, y)) - int(expected[size_t(y) * 300 + size_t(x)])) > 1;
    EXPECT_EQ(differ, 0);
    EXPECT_NE(ReadAll(spool).find("7 5 translate 283 30 scale"), std::string::npos);  // the inked box only
}

TEST_F(PrinterDcTest, RunsOfEveryLengthEndWhereTheirBytesChange)
{
    // Row y: a run of y + 1 bytes of one grey, then another grey, then the
    // first again to the row's end (runs past 128 are split), so that every
    // run length from 1 to 140 ends at every place in an eight-byte word.
    constexpr int32_t kWidth = 200, kRows = 140;
    auto dc = CGdiPrinterDc::Create({kWidth, kRows, 72, false});
    const std::string spool = folder_ + "/lengths.ps";
    ASSERT_GT(dc->StartDoc("lengths", {"", spool}), 0);
    ASSERT_GT(dc->StartPage(), 0);
    CGdiBitmap* page = dc->CurrentBitmap();
    ASSERT_NE(page, nullptr);
    auto level = [](uint32_t v) { return v << 16 | v << 8 | v; };
    std::vector<uint8_t> expected(size_t(kWidth) * kRows);
    for (int32_t y = 0; y < kRows; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint8_t v = x <= y ? 0x30 : x == y + 1 ? 0x90 : 0x30;
            page->SetRgb(x, y, level(v));
            expected[size_t(y) * kWidth + size_t(x)] = v;
        }
    EXPECT_EQ(dc->EndDoc(), 1);
    std::string errors;
    const Gray g = Render(spool, 72, folder_, &errors);
    EXPECT_EQ(errors, "");
    ASSERT_EQ(g.width, kWidth);
    ASSERT_EQ(g.height, kRows);
    int64_t differ = 0;
    for (int32_t y = 0; y < kRows; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            differ += std::abs(int(g.At(x, y)) - int(expected[size_t(y) * kWidth + size_t(x)])) > 1;
    EXPECT_EQ(differ, 0);
}

TEST_F(PrinterDcTest, APageNothingDrawsOnSendsNoRaster)
{
    // Pass-through only: the page raster is never filled, and the page holds
    // no image; a page with one pixel drawn holds one.
    auto dc = CGdiPrinterDc::Create({2000, 3000, 300, true});
    const std::string spool = folder_ + "/empty.ps";
    ASSERT_GT(dc->StartDoc("empty", {"", spool}), 0);
    ASSERT_GT(dc->StartPage(), 0);
    EXPECT_GT(PassThrough(*dc, "newpath 0 0 moveto 100 100 lineto stroke\n"), 0);
    ASSERT_NE(dc->CurrentBitmap(), nullptr);
    EXPECT_TRUE(dc->CurrentBitmap()->Untouched());
    ASSERT_GT(dc->EndPage(), 0);
    ASSERT_GT(dc->StartPage(), 0);
    EXPECT_TRUE(dc->CurrentBitmap()->Untouched());
    dc->SetPixel(10, 20, 0);
    EXPECT_FALSE(dc->CurrentBitmap()->Untouched());
    EXPECT_EQ(dc->EndDoc(), 1);
    const std::string job = ReadAll(spool);
    const size_t second = job.find("%%Page: 2 2");
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(job.find("DrvRaster"), job.find("DrvRaster", second)) << "page 1 holds a raster";
    EXPECT_NE(job.find("10 20 translate 1 1 scale"), std::string::npos);
    std::string errors;
    Render(spool, 30, folder_, &errors);
    EXPECT_EQ(errors, "");
}

TEST_F(PrinterDcTest, ColourRasterKeepsItsChannels)
{
    auto dc = CGdiPrinterDc::Create({20, 20, 72, false});
    const std::string spool = folder_ + "/colour.ps";
    ASSERT_GT(dc->StartDoc("colour", {"", spool}), 0);
    ASSERT_GT(dc->StartPage(), 0);
    CGdiRegion box(0, 10, 20, 20);
    ASSERT_TRUE(GdiFillRgn(*dc, box, *GdiCreateSolidBrush(0xFF0000)));  // COLORREF blue
    EXPECT_EQ(dc->EndDoc(), 1);
    std::string errors;
    const Gray g = Render(spool, 72, folder_, &errors, true);
    EXPECT_EQ(errors, "");
    ASSERT_EQ(g.width, 20);
    EXPECT_GT(g.At(5, 5, 0), 250);
    EXPECT_LT(g.At(5, 15, 0), 10);
    EXPECT_LT(g.At(5, 15, 1), 10);
    EXPECT_GT(g.At(5, 15, 2), 245);
}

TEST_F(PrinterDcTest, ColourRowsComeBackPixelByPixel)
{
    // Boxes of 1 to 6 pixels a row and one of 41, each pixel its own colour:
    // every channel of every pixel comes back where it was.
    const std::string spool = folder_ + "/pixels.ps";
    auto colour = [](int32_t x, int32_t y) {
        return uint32_t(x * 5 + y) << 16 | uint32_t(100 + x) << 8 | uint32_t(250 - x * 3 - y);
    };
    for (int32_t width : {1, 2, 3, 4, 5, 6, 41}) {
        auto dc = CGdiPrinterDc::Create({48, 4, 72, false});
        ASSERT_GT(dc->StartDoc("pixels", {"", spool}), 0);
        ASSERT_GT(dc->StartPage(), 0);
        CGdiBitmap* page = dc->CurrentBitmap();
        for (int32_t y = 1; y < 3; ++y)
            for (int32_t x = 0; x < width; ++x)
                page->SetRgb(3 + x, y, colour(x, y));
        EXPECT_EQ(dc->EndDoc(), 1);
        std::string errors;
        const Gray g = Render(spool, 72, folder_, &errors, true);
        EXPECT_EQ(errors, "");
        ASSERT_EQ(g.width, 48);
        ASSERT_EQ(g.height, 4);
        for (int32_t y = 1; y < 3; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t want = colour(x, y);
                EXPECT_EQ(g.At(3 + x, y, 0), int(want >> 16 & 0xFF)) << width << ": " << x << "," << y;
                EXPECT_EQ(g.At(3 + x, y, 1), int(want >> 8 & 0xFF)) << width << ": " << x << "," << y;
                EXPECT_EQ(g.At(3 + x, y, 2), int(want & 0xFF)) << width << ": " << x << "," << y;
            }
    }
}

TEST_F(PrinterDcTest, OneColouredPixelAnywhereMakesTheRasterColour)
{
    // A grey box of 40 pixels a row; one pixel of it coloured in one channel,
    // at every place of the row: the page goes as a colour image, and as a
    // grey one without it.
    const std::string spool = folder_ + "/colours.ps";
    for (int32_t at = -1; at < 40; ++at)
        for (int channel = 0; channel < 3; ++channel) {
            if (at < 0 && channel > 0)
                continue;
            auto dc = CGdiPrinterDc::Create({60, 4, 72, false});
            ASSERT_GT(dc->StartDoc("colours", {"", spool}), 0);
            ASSERT_GT(dc->StartPage(), 0);
            CGdiBitmap* page = dc->CurrentBitmap();
            for (int32_t x = 10; x < 50; ++x)
                page->SetRgb(x, 2, 0x505050);
            if (at >= 0)
                page->SetRgb(10 + at, 2, 0x505050 ^ (0x01u << (8 * channel)));
            EXPECT_EQ(dc->EndDoc(), 1);
            const std::string job = ReadAll(spool);
            EXPECT_EQ(job.find("colorimage") != std::string::npos, at >= 0) << at << " " << channel;
            EXPECT_NE(job.find("10 2 translate 40 1 scale"), std::string::npos) << at;
        }
}

TEST_F(PrinterDcTest, EscapesFollowTheSetting)
{
    struct Case {
        bool offers;
        int query, passInPage, passOutside;
    };
    for (Case c : {Case{true, 1, 3, GDI_SP_ERROR}, Case{false, 0, GDI_SP_ERROR, GDI_SP_ERROR}}) {
        auto dc = CGdiPrinterDc::Create({10, 10, 72, c.offers});
        int32_t code = GDI_POSTSCRIPT_PASSTHROUGH;
        EXPECT_EQ(dc->Escape(GDI_QUERYESCSUPPORT, 4, &code, nullptr), c.query);
        code = 19;  // the other platform's pass-through is not offered
        EXPECT_EQ(dc->Escape(GDI_QUERYESCSUPPORT, 4, &code, nullptr), 0);
        EXPECT_EQ(PassThrough(*dc, "abc"), c.passOutside);
        ASSERT_GT(dc->StartDoc("t", {"", folder_ + "/e.ps"}), 0);
        EXPECT_EQ(PassThrough(*dc, "abc"), c.passOutside);
        ASSERT_GT(dc->StartPage(), 0);
        EXPECT_EQ(PassThrough(*dc, "abc"), c.passInPage);
        dc->AbortDoc();
    }
    EXPECT_TRUE(Listing(folder_).empty());
}

TEST_F(PrinterDcTest, PagesKeepTheirOrderSizesAndPassThrough)
{
    // Every page comes out in its place, at the size it was started with,
    // with its raster's box and then its own pass-through.
    auto dc = CGdiPrinterDc::Create({60, 40, 72, true});
    ASSERT_NE(dc, nullptr);
    const std::string spool = folder_ + "/pages.ps";
    ASSERT_GT(dc->StartDoc("pages", {"", spool}), 0);
    constexpr int kPages = 7;
    for (int page = 1; page <= kPages; ++page) {
        ASSERT_TRUE(dc->SetPageSize(50 + 10 * page, 40 + page));
        ASSERT_GT(dc->StartPage(), 0);
        auto grey = GdiCreateSolidBrush(0x101010u * uint32_t(page));
        CGdiRegion box(2, 3, 4 + page, 9);
        ASSERT_TRUE(GdiFillRgn(*dc, box, *grey));
        const std::string marker = "\n%marker of page " + std::to_string(page) + "\n";
        EXPECT_EQ(PassThrough(*dc, marker), int(marker.size()));
        EXPECT_GT(dc->EndPage(), 0);
    }
    EXPECT_EQ(dc->EndDoc(), 1);
    EXPECT_EQ(dc->PagesPrinted(), kPages);
    const std::string ps = ReadAll(spool);
    size_t at = 0;
    for (int page = 1; page <= kPages; ++page) {
        const std::string head = "%%Page: " + std::to_string(page) + " " + std::to_string(page) + "\n";
        const size_t here = ps.find(head, at);
        ASSERT_NE(here, std::string::npos) << page;
        char size[80];
        std::snprintf(size, sizeof size, "<< /PageSize [%.4f %.4f] >>", 50.0 + 10 * page, 40.0 + page);
        EXPECT_EQ(ps.find(size, here), here + head.size()) << page;
        // The raster's box, then the page's own pass-through, before the next page.
        const size_t raster = ps.find("gsave 2 3 translate " + std::to_string(2 + page) + " 6 scale", here);
        const size_t marker = ps.find("%marker of page " + std::to_string(page) + "\n", here);
        const size_t next = ps.find("%%Page: ", here + head.size());
        EXPECT_LT(raster, marker) << page;
        EXPECT_LT(marker, next) << page;
        at = here + head.size();
    }
    EXPECT_NE(ps.find("%%Pages: " + std::to_string(kPages) + "\n%%EOF\n"), std::string::npos);
}

TEST_F(PrinterDcTest, TheRasterGoesAsBandsOfItsInkedRows)
{
    // Bands of 256 rows: a white band is left out, a box across a band's
    // edge goes as two images, each band as the box of its own ink, grey or
    // in colour by itself.
    auto dc = CGdiPrinterDc::Create({120, 800, 72, true});
    ASSERT_NE(dc, nullptr);
    const std::string spool = folder_ + "/bands.ps";
    ASSERT_GT(dc->StartDoc("bands", {"", spool}), 0);
    ASSERT_GT(dc->StartPage(), 0);
    auto black = GdiCreateSolidBrush(0);
    auto red = GdiCreateSolidBrush(0x0000FF);
    CGdiRegion top(10, 20, 30, 40), edge(50, 250, 70, 262), low(5, 600, 100, 611);
    ASSERT_TRUE(GdiFillRgn(*dc, top, *black));
    ASSERT_TRUE(GdiFillRgn(*dc, edge, *black));
    ASSERT_TRUE(GdiFillRgn(*dc, low, *red));
    EXPECT_GT(dc->EndPage(), 0);
    EXPECT_EQ(dc->EndDoc(), 1);
    const std::string ps = ReadAll(spool);
    std::vector<std::string> images;
    for (size_t at = ps.find("gsave "); at != std::string::npos; at = ps.find("gsave ", at + 1)) {
        const bool colour = ps.find("colorimage", at) < ps.find("~>", at);
        images.push_back(ps.substr(at, ps.find('\n', at) - at) + (colour ? " colour" : " grey"));
    }
    const std::vector<std::string> expected = {
        "gsave 10 20 translate 60 236 scale grey",   // rows 20-255: the top box and the edge box's first rows
        "gsave 50 256 translate 20 6 scale grey",    // rows 256-261 of the edge box
        "gsave 5 600 translate 95 11 scale colour",  // band 512-767; band 768- is white
    };
    EXPECT_EQ(images, expected);
}

TEST_F(PrinterDcTest, APageOfTheSameSizeStartsWhiteAfterTheOneBefore)
{
    // The raster of a page sent serves the next page of its size, white
    // again: page 2 shows only its own box, page 3 (nothing drawn) no raster,
    // page 4 (another size) only its box.
    auto dc = CGdiPrinterDc::Create({300, 600, 72, true});
    ASSERT_NE(dc, nullptr);
    const std::string spool = folder_ + "/again.ps";
    ASSERT_GT(dc->StartDoc("again", {"", spool}), 0);
    auto grey = GdiCreateSolidBrush(0x808080);
    const GdiRect boxes[] = {{10, 20, 290, 590}, {100, 300, 120, 310}, {0, 0, 0, 0}, {5, 5, 9, 9}};
    for (int page = 0; page < 4; ++page) {
        if (page == 3) {
            ASSERT_TRUE(dc->SetPageSize(300, 601));
        }
        ASSERT_GT(dc->StartPage(), 0);
        const GdiRect& b = boxes[page];
        if (b.right > b.left) {
            CGdiRegion box(b.left, b.top, b.right, b.bottom);
            ASSERT_TRUE(GdiFillRgn(*dc, box, *grey));
        }
        EXPECT_GT(dc->EndPage(), 0);
    }
    EXPECT_EQ(dc->EndDoc(), 1);
    const std::string ps = ReadAll(spool);
    std::vector<std::vector<std::string>> pages;
    for (size_t at = ps.find("%%Page: "); at != std::string::npos; at = ps.find("%%Page: ", at + 1)) {
        pages.emplace_back();
        const size_t end = ps.find("showpage", at);
        for (size_t g = ps.find("gsave ", at); g < end; g = ps.find("gsave ", g + 1))
            pages.back().push_back(ps.substr(g, ps.find(" scale", g) - g));
    }
    const std::vector<std::vector<std::string>> expected = {
        {"gsave 10 20 translate 280 236", "gsave 10 256 translate 280 256", "gsave 10 512 translate 280 78"},
        {"gsave 100 300 translate 20 10"},
        {},
        {"gsave 5 5 translate 4 4"},
    };
    EXPECT_EQ(pages, expected);
}

TEST_F(PrinterDcTest, PagesCodedWhileTheNextIsDrawnKeepTheirOwnInk)
{
    // A page's raster is coded while the next page is drawn on another one,
    // and comes back white for the page after: every page shows its own box
    // only, band by band, whichever raster it was drawn on.
    auto dc = CGdiPrinterDc::Create({400, 700, 72, true});
    ASSERT_NE(dc, nullptr);
    const std::string spool = folder_ + "/overlap.ps";
    ASSERT_GT(dc->StartDoc("overlap", {"", spool}), 0);
    auto grey = GdiCreateSolidBrush(0x404040);
    const GdiRect boxes[] = {{0, 0, 400, 700}, {30, 100, 60, 600}, {0, 0, 0, 0},
                             {300, 250, 390, 270}, {1, 1, 2, 2}, {10, 500, 390, 699}};
    std::vector<std::vector<std::string>> expected;
    for (const GdiRect& b : boxes) {
        ASSERT_GT(dc->StartPage(), 0);
        expected.emplace_back();
        if (b.right > b.left) {
            CGdiRegion box(b.left, b.top, b.right, b.bottom);
            ASSERT_TRUE(GdiFillRgn(*dc, box, *grey));
            for (int32_t top = b.top; top < b.bottom; top = (top / 256 + 1) * 256) {
                const int32_t bottom = std::min(b.bottom, (top / 256 + 1) * 256);
                expected.back().push_back("gsave " + std::to_string(b.left) + " " + std::to_string(top) +
                                          " translate " + std::to_string(b.right - b.left) + " " +
                                          std::to_string(bottom - top));
            }
        }
        EXPECT_GT(dc->EndPage(), 0);
    }
    EXPECT_EQ(dc->EndDoc(), 1);
    EXPECT_EQ(dc->PagesPrinted(), int(std::size(boxes)));
    const std::string ps = ReadAll(spool);
    std::vector<std::vector<std::string>> pages;
    for (size_t at = ps.find("%%Page: "); at != std::string::npos; at = ps.find("%%Page: ", at + 1)) {
        pages.emplace_back();
        const size_t end = ps.find("showpage", at);
        for (size_t g = ps.find("gsave ", at); g < end; g = ps.find("gsave ", g + 1))
            pages.back().push_back(ps.substr(g, ps.find(" scale", g) - g));
    }
    EXPECT_EQ(pages, expected);
    // The first page, drawn all over, renders all grey.
    const std::string firstPage = folder_ + "/first.ps";
    std::ofstream(firstPage, std::ios::binary) << ps.substr(0, ps.find("%%Page: 2 ")) << "%%EOF\n";
    std::string errors;
    const Gray first = Render(firstPage, 72, folder_, &errors);
    EXPECT_TRUE(errors.empty()) << errors;
    ASSERT_EQ(first.width, 400);
    EXPECT_EQ(first.At(0, 0), 0x40);
    EXPECT_EQ(first.At(399, 699), 0x40);
}

TEST_F(PrinterDcTest, JobsDroppedWhileAPageIsCodedLeaveNothing)
{
    // A document dropped (AbortDoc, a new StartDoc refused meanwhile, the
    // destructor) while its last page is still being coded writes nothing,
    // and the DC prints the next document whole.
    auto dc = CGdiPrinterDc::Create({2000, 3000, 300, true});
    ASSERT_NE(dc, nullptr);
    auto black = GdiCreateSolidBrush(0);
    auto page = [&](int32_t inset) {
        ASSERT_GT(dc->StartPage(), 0);
        CGdiRegion box(inset, inset, 2000 - inset, 3000 - inset);
        ASSERT_TRUE(GdiFillRgn(*dc, box, *black));
        ASSERT_GT(dc->EndPage(), 0);
    };
    ASSERT_GT(dc->StartDoc("dropped", {"", folder_ + "/dropped.ps"}), 0);
    page(0);
    page(5);
    EXPECT_LE(dc->StartDoc("again", {"", folder_ + "/again.ps"}), 0);
    dc->AbortDoc();
    EXPECT_TRUE(Listing(folder_).empty());
    ASSERT_GT(dc->StartDoc("kept", {"", folder_ + "/kept.ps"}), 0);
    page(7);
    EXPECT_EQ(dc->EndDoc(), 1);
    EXPECT_EQ(Listing(folder_), std::vector<std::string>{"kept.ps"});
    const std::string ps = ReadAll(folder_ + "/kept.ps");
    EXPECT_NE(ps.find("%%Page: 1 1\n"), std::string::npos);
    EXPECT_EQ(ps.find("%%Page: 2 "), std::string::npos);
    EXPECT_NE(ps.find("gsave 7 7 translate 1986 249 scale"), std::string::npos);
    ASSERT_GT(dc->StartDoc("destroyed", {"", folder_ + "/destroyed.ps"}), 0);
    page(0);
    dc.reset();
    EXPECT_EQ(Listing(folder_), std::vector<std::string>{"kept.ps"});
}

TEST_F(PrinterDcTest, InkReachedThroughAPixelOrTheBitsIsSent)
{
    // Only rows handed out since the page began are scanned for ink: a pixel
    // set on page 1, and bits written through the DIB section on page 2 (the
    // raster of page 1 again), both go out.
    auto dc = CGdiPrinterDc::Create({64, 600, 72, true});
    ASSERT_NE(dc, nullptr);
    const std::string spool = folder_ + "/reached.ps";
    ASSERT_GT(dc->StartDoc("reached", {"", spool}), 0);
    ASSERT_GT(dc->StartPage(), 0);
    dc->CurrentBitmap()->SetRgb(7, 300, 0);
    EXPECT_GT(dc->EndPage(), 0);
    ASSERT_GT(dc->StartPage(), 0);
    GdiDibSection dib;
    ASSERT_TRUE(dc->CurrentBitmap()->GetDibSection(dib));
    // Bottom-up rows: row 40 from the top, pixels 3 and 4.
    uint8_t* row = dib.bits + int64_t(dib.height > 0 ? dib.height - 1 - 40 : 40) * dib.rowBytes;
    std::memset(row + 9, 0, 6);
    EXPECT_GT(dc->EndPage(), 0);
    EXPECT_EQ(dc->EndDoc(), 1);
    const std::string ps = ReadAll(spool);
    std::vector<std::string> images;
    for (size_t at = ps.find("gsave "); at != std::string::npos; at = ps.find("gsave ", at + 1))
        images.push_back(ps.substr(at, ps.find(" scale", at) - at));
    const std::vector<std::string> expected = {"gsave 7 300 translate 1 1", "gsave 3 40 translate 2 1"};
    EXPECT_EQ(images, expected);
}

TEST_F(PrinterDcTest, StateErrorsAndRefusedSetups)
{
    EXPECT_EQ(CGdiPrinterDc::Create({0, 10, 72, true}), nullptr);
    EXPECT_EQ(CGdiPrinterDc::Create({10, 40000, 72, true}), nullptr);
    EXPECT_EQ(CGdiPrinterDc::Create({10, 10, 0, true}), nullptr);
    auto dc = CGdiPrinterDc::Create({10, 10, 72, true});
    EXPECT_LE(dc->StartPage(), 0);
    EXPECT_LE(dc->EndPage(), 0);
    EXPECT_LE(dc->EndDoc(), 0);
    ASSERT_GT(dc->StartDoc("t", {"", folder_ + "/s.ps"}), 0);
    EXPECT_LE(dc->StartDoc("t", {"", folder_ + "/s.ps"}), 0);
    ASSERT_GT(dc->StartPage(), 0);
    EXPECT_LE(dc->StartPage(), 0);
    EXPECT_EQ(dc->EndDoc(), 1);  // ends the open page
    EXPECT_EQ(dc->PagesPrinted(), 1);
    EXPECT_EQ(Listing(folder_), std::vector<std::string>{"s.ps"});
}

TEST_F(PrinterDcTest, ASpoolPrintedAgainHoldsTheNewJobAlone)
{
    const std::string spool = folder_ + "/again.ps";
    for (const char* title : {"first job", "second job"}) {
        auto dc = CGdiPrinterDc::Create({10, 10, 72, true});
        ASSERT_GT(dc->StartDoc(title, {"", spool}), 0);
        ASSERT_GT(dc->StartPage(), 0);
        EXPECT_EQ(dc->EndDoc(), 1);
    }
    const std::string ps = ReadAll(spool);
    EXPECT_NE(ps.find("%%Title: second job"), std::string::npos);
    EXPECT_EQ(ps.find("first job"), std::string::npos);
    EXPECT_EQ(Listing(folder_), std::vector<std::string>{"again.ps"});
}

TEST_F(PrinterDcTest, FailedJobsLeaveNoFilesAndKeepTheOldSpool)
{
    // A spool folder that does not exist: StartDoc fails.
    auto dc = CGdiPrinterDc::Create({10, 10, 72, true});
    EXPECT_LE(dc->StartDoc("t", {"", folder_ + "/missing/s.ps"}), 0);
    EXPECT_FALSE(dc->LastMessage().empty());
    // A spool path that is a folder: the rename fails, the job file goes.
    const std::string sub = folder_ + "/taken";
    ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
    ::close(::open((sub + "/keep").c_str(), O_CREAT | O_WRONLY, 0600));
    ASSERT_GT(dc->StartDoc("t", {"", sub}), 0);
    ASSERT_GT(dc->StartPage(), 0);
    EXPECT_EQ(dc->EndDoc(), GDI_SP_ERROR);
    EXPECT_FALSE(dc->LastMessage().empty());
    EXPECT_EQ(Listing(folder_), std::vector<std::string>{"taken"});
    EXPECT_EQ(Listing(sub), std::vector<std::string>{"keep"});
    ::unlink((sub + "/keep").c_str());
    ::rmdir(sub.c_str());
    // A queue the server does not have (or no server): refused, nothing left.
    std::error_code ec;
    const std::string privateFolder = platform::PrivateTempFolder(ec);
    auto jobFiles = [&] {
        int n = 0;
        for (const auto& name : Listing(privateFolder))
            n += name.rfind("print-job.", 0) == 0;
        return n;
    };
    const int before = jobFiles();
    ASSERT_GT(dc->StartDoc("t", {"no-such-queue-for-this-test", ""}), 0);
    ASSERT_GT(dc->StartPage(), 0);
    EXPECT_EQ(dc->EndDoc(), GDI_SP_ERROR);
    EXPECT_FALSE(dc->LastMessage().empty());
    EXPECT_EQ(jobFiles(), before);
    // Dropped jobs (AbortDoc, the destructor) leave nothing either.
    ASSERT_GT(dc->StartDoc("t", {"", folder_ + "/dropped.ps"}), 0);
    ASSERT_GT(dc->StartPage(), 0);
    dc.reset();
    EXPECT_TRUE(Listing(folder_).empty());
}

}  // namespace

namespace {

// Prints pages of the given sizes, a few marks on each, announcing to the
// DC the size given for each page (0 x 0: nothing announced); the spool's text.
std::string PrintAnnounced(const std::string& spool, const std::vector<std::pair<int32_t, int32_t>>& sizes,
                           const std::vector<std::pair<int32_t, int32_t>>& announced)
{
    auto dc = CGdiPrinterDc::Create({sizes[0].first, sizes[0].second, 72, true});
    EXPECT_NE(dc, nullptr);
    if (!dc || dc->StartDoc("announced", {"", spool}) <= 0)
        return {};
    for (size_t page = 0; page < sizes.size(); ++page) {
        EXPECT_TRUE(dc->SetPageSize(sizes[page].first, sizes[page].second));
        EXPECT_GT(dc->StartPage(), 0);
        if (announced[page].first > 0)
            dc->AnnounceNextPage(announced[page].first, announced[page].second);
        auto ink = GdiCreateSolidBrush(0x203040u + 0x010101u * uint32_t(page));
        CGdiRegion box(1 + int32_t(page), 2, 9 + int32_t(page), 5 + int32_t(page));
        EXPECT_TRUE(GdiFillRgn(*dc, box, *ink));
        dc->SetPixel(sizes[page].first - 1, sizes[page].second - 1, 0x000080);
        EXPECT_GT(dc->EndPage(), 0);
    }
    EXPECT_EQ(dc->EndDoc(), 1);
    return ReadAll(spool);
}

}  // namespace

TEST_F(PrinterDcTest, AnnouncedPagesPrintAsUnannouncedOnes)
{
    // A raster made ready for an announced page is white and of the page's
    // size; one announced wrongly, or for a page that never comes, is left
    // out. Every job's PostScript is the one printed without announcements.
    using Sizes = std::vector<std::pair<int32_t, int32_t>>;
    struct Case {
        const char* name;
        Sizes sizes, announced;
    };
    const Case cases[] = {
        {"same sizes", {{40, 30}, {40, 30}, {40, 30}, {40, 30}}, {{40, 30}, {40, 30}, {40, 30}, {0, 0}}},
        {"sizes changing", {{40, 30}, {50, 20}, {40, 30}, {50, 20}}, {{50, 20}, {40, 30}, {50, 20}, {0, 0}}},
        {"announced wrongly", {{40, 30}, {40, 30}, {60, 30}}, {{70, 10}, {30, 30}, {40, 31}}},
        {"announced past the last page", {{40, 30}}, {{40, 30}}},
    };
    for (const Case& c : cases) {
        const std::string plain = PrintAnnounced(folder_ + "/plain.ps", c.sizes, Sizes(c.sizes.size(), {0, 0}));
        const std::string announced = PrintAnnounced(folder_ + "/announced.ps", c.sizes, c.announced);
        ASSERT_NE(plain.find("%%Pages: " + std::to_string(c.sizes.size())), std::string::npos) << c.name;
        EXPECT_EQ(announced, plain) << c.name;
    }
    ::unlink((folder_ + "/plain.ps").c_str());
    ::unlink((folder_ + "/announced.ps").c_str());
}

TEST_F(PrinterDcTest, AJobDroppedWhileARasterIsMadeLeavesNothing)
{
    auto dc = CGdiPrinterDc::Create({400, 300, 72, true});
    const std::string spool = folder_ + "/dropped.ps";
    ASSERT_GT(dc->StartDoc("dropped", {"", spool}), 0);
    ASSERT_GT(dc->StartPage(), 0);
    dc->AnnounceNextPage(400, 300);
    dc->AbortDoc();
    EXPECT_TRUE(Listing(folder_).empty());
    // The DC prints again afterwards.
    ASSERT_GT(dc->StartDoc("again", {"", spool}), 0);
    ASSERT_GT(dc->StartPage(), 0);
    dc->AnnounceNextPage(400, 300);
    ASSERT_GT(dc->EndPage(), 0);
    ASSERT_GT(dc->StartPage(), 0);
    EXPECT_FALSE(dc->CurrentBitmap()->RowReached(0));
    EXPECT_EQ(dc->EndDoc(), 1);
    EXPECT_EQ(Listing(folder_), std::vector<std::string>{"dropped.ps"});
}

// The PDF kernel's two save variants next to their peers on the same files.
// Embedding fonts: 200 pages of text in three TrueType fonts without
// programs, saved with substitutes embedded, next to Ghostscript's
// pdfwrite with EmbedAllFonts and SubsetFonts (target: at least as fast;
// counter: pages per second). Re-encoding images: 4 pages with a colour and
// a bilevel image each, saved with DjVu types 12 and 15, next to c44 and
// cjb2 run directly on the same bitmaps (target: at most 20% more).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hul/Document.h"
#include "hul/HULKernel.h"
#include "pixelcodec/PixelCodec.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"

namespace {

// Writes two synthetic PDFs and matching loose bitmaps into a temporary folder, then times the
// kernel's saves and the external tools on them. TheFiles() makes the inputs on first use, before
// a timed loop starts, and also brackets the kernel's lifetime with HUL_Initialize and
// HUL_Destroy. The PDFs are put together as lists of object bodies whose position decides their
// object number, so references are worked out from the list's size while it grows. Outputs go to
// fixed names in the same folder, and each iteration writes them again.
constexpr int kTextPages = 200;
constexpr int kImagePages = 4;
constexpr int kColorWidth = 800, kColorHeight = 600;
constexpr int kBitsWidth = 1600, kBitsHeight = 1200;

// Length counts only the data, not the line break added before endstream. The data may hold zero
// bytes, as its size comes from the string and not from a terminator.
std::string Stream(const std::string& dict, const std::string& data)
{
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// bodies[i] becomes object i + 1, and bodies[0] has to be the catalog because the trailer names
// object 1 as the root.
void WriteFile(const std::string& path, const std::vector<std::string>& bodies)
{
    std::string out = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < bodies.size(); ++i) {
        // The offset must be taken before the object is appended. The header is 9 bytes long, so
        // object 1 starts at 9 and its table row reads 0000000009 00000 n.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    // The count is one more than the bodies because entry 0, the head of the free list, comes
    // first.
    out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    char row[32];
    for (size_t offset : offsets) {
        // The format requires rows of exactly 20 bytes, so the space before the line break is
        // needed: 10 digits, a space, 5 digits, a space, n, a space and the break.
        std::snprintf(row, sizeof(row), "%010zu 00000 n \n", offset);
        out += row;
    }
    out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
}

// Each channel gets its own slope, and the mask wraps the sum into a byte. For x = 100, y = 10 the
// term x * y / 97 is 10, so the channels are 140, 230 and 320 & 255 = 64.
uint8_t ColorSample(int x, int y, int c)
{
    return static_cast<uint8_t>((x * (c + 1) + y * (3 - c) + (x * y) / 97) & 255);
}

// Marks one in three of the 12 x 20 cells, shifted from row to row, plus thin diagonals 57 pixels
// apart. (12, 40) is set as 1 + 2 divides by 3; (12, 20) is not, with 1 + 1 = 2 and a difference
// of -8.
bool BitSample(int x, int y)
{
    return ((x / 12 + y / 20) % 3 == 0) || ((x - y) % 57 == 0);
}

class Files {
public:
    Files()
    {
        std::error_code ec;
        m_root = platform::CreateTempFolder("", "bench-save-", ec);
        // Has to come before a benchmark opens a CDLDoc. The benchmarks get that order by calling
        // TheFiles() first.
        HUL_Initialize(nullptr, nullptr);
        MakeTextFile();
        MakeImageFile();
    }
    ~Files()
    {
        // Runs at program exit, when the documents, local to the loop bodies, are already gone.
        HUL_Destroy();
        std::filesystem::remove_all(m_root);
    }
    std::string Path(const std::string& name) const { return m_root + "/" + name; }

private:
    // Lays out one page tree whose pages share three fonts. The page tree node is filled in last,
    // since its Kids list is known only after the loop.
    void MakeTextFile()
    {
        // 1 catalog, 2 pages, 3-5 fonts, then (page, content) pairs.
        std::vector<std::string> bodies(5);
        bodies[0] = "<< /Type /Catalog /Pages 2 0 R >>";
        std::string kids;
        // The font dictionaries carry no descriptor and no font program. Each lists 95 widths of
        // 556, one for each code from 32 to 126, and that count must agree with FirstChar and
        // LastChar.
        const char* faces[] = {"Arial", "TimesNewRoman", "CourierNew"};
        for (int f = 0; f < 3; ++f)
            bodies[2 + f] = std::string("<< /Type /Font /Subtype /TrueType /BaseFont /") + faces[f] +
                            " /Encoding /WinAnsiEncoding /FirstChar 32 /LastChar 126 /Widths [" +
                            [] { std::string w; for (int i = 32; i <= 126; ++i) w += "556 "; return w; }() + "] >>";
        for (int p = 0; p < kTextPages; ++p) {
            // With a leading of 14, the 45 lines run from y = 760 down to 760 - 44 * 14 = 144, so
            // they stay on the page. The font changes with each line, so every page uses all
            // three. The text has no brackets or backslashes, which would need escaping in a PDF
            // string.
            std::string text = "BT 14 TL 50 760 Td\n";
            for (int line = 0; line < 45; ++line)
                text += "/F" + std::to_string(line % 3 + 1) + " 11 Tf (Line " + std::to_string(line) + " of page " +
                        std::to_string(p + 1) + ": the quick brown fox jumps over the lazy dog) Tj T*\n";
            text += "ET";
            // Must be computed before the two pushes: the first page is object 6 with its content
            // in 7, the second is 8 with 9.
            const int pageNumber = static_cast<int>(bodies.size()) + 1;
            bodies.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(pageNumber + 1) + " 0 R >>");
            bodies.push_back(Stream("", text));
            kids += std::to_string(pageNumber) + " 0 R ";
        }
        // The pages inherit the page size and the fonts from this node, so their own dictionaries
        // leave them out.
        bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kTextPages) +
                    " /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R /F2 4 0 R /F3 5 0 R >> >> >>";
        WriteFile(Path("text.pdf"), bodies);
    }

    void MakeImageFile()
    {
        // ppm holds only the file header. The samples in rgb go unchanged into both the PPM and
        // the PDF stream: 800 * 600 * 3 = 1,440,000 bytes.
        std::string rgb, ppm = "P6\n" + std::to_string(kColorWidth) + " " + std::to_string(kColorHeight) + "\n255\n";
        for (int y = 0; y < kColorHeight; ++y)
            for (int x = 0; x < kColorWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb += static_cast<char>(ColorSample(x, y, c));
        // Rounds up to whole bytes, as both PBM and PDF start each row on a byte boundary; 1600
        // pixels take 200 bytes.
        const int rowBytes = (kBitsWidth + 7) / 8;
        std::string bits(static_cast<size_t>(rowBytes) * kBitsHeight, '\0');
        // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x80 >> 2 = 0x20 in byte
        // 1 of the row.
        for (int y = 0; y < kBitsHeight; ++y)
            for (int x = 0; x < kBitsWidth; ++x)
                if (BitSample(x, y))
                    bits[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<char>(0x80 >> (x % 8));
        // The same bitmaps for the tools (PBM: 1 is black, as the PDF's DeviceGray 1 bit with Decode [1 0]).
        std::FILE* f = std::fopen(Path("color.ppm").c_str(), "wb");
        std::fwrite(ppm.data(), 1, ppm.size(), f);
        std::fwrite(rgb.data(), 1, rgb.size(), f);
        std::fclose(f);
        const std::string pbm = "P4\n" + std::to_string(kBitsWidth) + " " + std::to_string(kBitsHeight) + "\n";
        f = std::fopen(Path("bits.pbm").c_str(), "wb");
        std::fwrite(pbm.data(), 1, pbm.size(), f);
        std::fwrite(bits.data(), 1, bits.size(), f);
        std::fclose(f);

        std::vector<std::string> bodies(2);
        bodies[0] = "<< /Type /Catalog /Pages 2 0 R >>";
        std::string kids;
        for (int p = 0; p < kImagePages; ++p) {
            // Each page takes four objects, pushed in the order these numbers assume: page n,
            // content n + 1, colour image n + 2, bilevel image n + 3. The first page is 3, the
            // next 7. Every page has its own copies of both images, so the file holds eight.
            const int n = static_cast<int>(bodies.size()) + 1;
            bodies.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(n + 1) +
                             " 0 R /Resources << /XObject << /C " + std::to_string(n + 2) + " 0 R /B " +
                             std::to_string(n + 3) + " 0 R >> >> >>");
            // The matrices scale each image's unit square to 400 x 300 points, the colour one
            // above the bilevel one. Each q and Q pair keeps the first matrix from affecting the
            // second.
            bodies.push_back(Stream("", "q 400 0 0 300 100 450 cm /C Do Q q 400 0 0 300 100 50 cm /B Do Q"));
            bodies.push_back(Stream("/Type /XObject /Subtype /Image /Width " + std::to_string(kColorWidth) +
                                        " /Height " + std::to_string(kColorHeight) +
                                        " /ColorSpace /DeviceRGB /BitsPerComponent 8",
                                    rgb));
            bodies.push_back(Stream("/Type /XObject /Subtype /Image /Width " + std::to_string(kBitsWidth) +
                                        " /Height " + std::to_string(kBitsHeight) +
                                        " /ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]",
                                    bits));
            kids += std::to_string(n) + " 0 R ";
        }
        bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kImagePages) +
                    " /MediaBox [0 0 612 792] >>";
        WriteFile(Path("images.pdf"), bodies);
    }

    std::string m_root;
};

Files& TheFiles()
{
    // Built on the first call only; whichever benchmark runs first pays for it outside its timed
    // loop.
    static Files files;
    return files;
}

std::u16string Wide(const std::string& path)
{
    return platform::Utf8ToUtf16(path).value_or(std::u16string());
}

void BM_EmbedFonts(benchmark::State& state)
{
    Files& files = TheFiles();
    for (auto _ : state) {
        CDLDoc doc;
        // The save is tried only after a successful open. Opening is part of the measured time,
        // just as Ghostscript reads its input on each run.
        if (!doc.OpenFile(Wide(files.Path("text.pdf")).c_str()) ||
            !doc.EmbedFontsAndSave(Wide(files.Path("embedded.pdf")).c_str())) {
            state.SkipWithError("the save with embedded fonts failed");
            break;
        }
    }
    // kIsRate divides the total by the elapsed time: 5 iterations of 200 pages in 2 seconds give
    // 500 pages/s.
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(kTextPages) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmbedFonts)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_GhostscriptEmbed(benchmark::State& state)
{
    Files& files = TheFiles();
    const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dEmbedAllFonts=true "
                                "-dSubsetFonts=true -sOutputFile='" + files.Path("gs.pdf") + "' '" +
                                files.Path("text.pdf") + "' >/dev/null 2>&1";
    for (auto _ : state)
        benchmark::DoNotOptimize(std::system(command.c_str()));
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(kTextPages) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GhostscriptEmbed)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RecodeImages(benchmark::State& state)
{
    Files& files = TheFiles();
    for (auto _ : state) {
        CDLDoc doc;
        // The braces zero the fields that are not set below. The request only points to info, so
        // info has to live until the save returns.
        EncodeImageInfo info{};
        EncodeRequest request{};
        request.Image = &info;
        request.ColorType = 12;
        request.GrayType = 12;
        request.MonoType = 15;
        if (!doc.OpenFile(Wide(files.Path("images.pdf")).c_str()) ||
            !doc.SaveWithRecodedImages(Wide(files.Path("recoded.pdf")).c_str(), &request, nullptr)) {
            state.SkipWithError("the save with re-encoded images failed");
            break;
        }
    }
}
BENCHMARK(BM_RecodeImages)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_C44AndCjb2(benchmark::State& state)
{
    Files& files = TheFiles();
    const std::string c44 = "c44 -dpi 100 -gamma 2.2 -crcbnormal '" + files.Path("color.ppm") + "' '" +
                            files.Path("color.djvu") + "' >/dev/null 2>&1";
    const std::string cjb2 = "cjb2 -dpi 300 '" + files.Path("bits.pbm") + "' '" + files.Path("bits.djvu") +
                             "' >/dev/null 2>&1";
    // Both tools run once per page, so an iteration encodes as many bitmaps as images.pdf
    // contains. The time includes starting eight commands.
    for (auto _ : state)
        for (int p = 0; p < kImagePages; ++p) {
            benchmark::DoNotOptimize(std::system(c44.c_str()));
            benchmark::DoNotOptimize(std::system(cjb2.c_str()));
        }
}
BENCHMARK(BM_C44AndCjb2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

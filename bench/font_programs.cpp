// Font program conversion: the embedded Type 1 fonts of TeX documentation
// PDFs (extracted by `mutool extract`), each converted to a TrueType font
// of all the glyphs it holds, as the PDF engine converts and subsets a
// document's fonts. Reports fonts and glyphs per second.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "TexDocumentation.h"
#include "fonts/FontProgramConverter.h"
#include "platform/TempNames.h"

namespace {

// TexFonts extracts the fonts once, pairs each program's bytes with the glyph names FreeType reads
// from it, and keeps the list for the whole run. The benchmark then converts the entire list in
// each iteration, so extraction and name lookup stay outside the measured time. An empty list
// makes it skip with an error.
struct TexFont {
    std::vector<uint8_t> program;
    std::vector<ttf::ProgramGlyph> glyphs;
};

// The glyph names of a program, .notdef left out.
std::vector<ttf::ProgramGlyph> GlyphsOf(FT_Library library, const std::vector<uint8_t>& program)
{
    std::vector<ttf::ProgramGlyph> glyphs;
    FT_Face face = nullptr;
    // FreeType reads the caller's bytes in place, so program must outlive the face. A program it
    // cannot open yields an empty list, which TexFonts drops.
    if (FT_New_Memory_Face(library, program.data(), FT_Long(program.size()), 0, &face) != 0)
        return glyphs;
    char name[128];
    // Index 0 is .notdef, so the loop starts at 1.
    for (FT_Long index = 1; index < face->num_glyphs; ++index)
        if (FT_Get_Glyph_Name(face, FT_UInt(index), name, sizeof name) == 0)
            glyphs.push_back(ttf::ProgramGlyph{0, name, 0});
    FT_Done_Face(face);
    return glyphs;
}

// The Type 1 fonts (".pfa" from mutool) of the first PDFs of the TeX documentation.
const std::vector<TexFont>& TexFonts()
{
    static const std::vector<TexFont> fonts = [] {
        std::vector<TexFont> out;
        std::error_code ec;
        const std::string folder = platform::CreateTempFolder("", "font_programs_bench_", ec);
        std::vector<std::string> sources;
        // With the error_code a missing documentation folder gives an empty range instead of an
        // exception. A failed file_size returns the largest value and so fails the size test.
        for (const auto& entry : std::filesystem::recursive_directory_iterator("/usr/share/doc/texlive-doc", ec))
            if (entry.path().extension() == ".pdf" && entry.file_size(ec) < 2000000)
                sources.push_back(entry.path().string());
        // Directory order is unspecified; sorting makes the choice of the first PDFs repeatable.
        std::sort(sources.begin(), sources.end());
        // The minimum keeps resize from adding empty paths: 300 sources become 24, but 10 stay 10.
        sources.resize(std::min<size_t>(sources.size(), 24));
        // mutool extract writes into the current directory, hence the cd; the rm then clears
        // images and other font formats.
        for (const std::string& source : sources)
            std::system(("cd " + BenchQuote(folder) + " && mutool extract " + BenchQuote(source) +
                         " >/dev/null 2>&1 && rm -f *.png *.jpg *.pam *.pnm *.tif *.jpx *.cid *.cff *.ttf *.otf")
                            .c_str());
        FT_Library library = nullptr;
        FT_Init_FreeType(&library);
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            if (entry.path().extension() != ".pfa")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            TexFont font;
            font.program.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            font.glyphs = GlyphsOf(library, font.program);
            if (!font.glyphs.empty())
                out.push_back(std::move(font));
        }
        FT_Done_FreeType(library);
        // The programs are in memory by now, so the extracted files are no longer needed.
        std::filesystem::remove_all(folder, ec);
        return out;
    }();
    return fonts;
}

void BM_ConvertTexType1Fonts(benchmark::State& state)
{
    const std::vector<TexFont>& fonts = TexFonts();
    if (fonts.empty()) {
        state.SkipWithError("no Type 1 fonts in the TeX documentation");
        return;
    }
    size_t glyphs = 0, bytes = 0, failed = 0;
    std::vector<uint8_t> out;
    for (auto _ : state) {
        // Reset for each pass, so after the loop the counts describe one pass over the fonts.
        glyphs = bytes = failed = 0;
        for (const TexFont& font : fonts) {
            if (!ttf::ConvertFontProgramToTrueType(font.program.data(), font.program.size(),
                                                   ttf::FontProgramKind::Type1, font.glyphs, &out))
                ++failed;
            glyphs += font.glyphs.size();
            bytes += out.size();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * fonts.size()));
    state.counters["fonts"] = double(fonts.size());
    state.counters["failed"] = double(failed);
    // This kind of rate multiplies by the iterations itself: 1,000 glyphs a pass, 10 passes in 2
    // seconds, gives 5,000 per second.
    state.counters["glyphs/s"] = benchmark::Counter(double(glyphs), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["output bytes"] = double(bytes);
}
BENCHMARK(BM_ConvertTexType1Fonts)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// What each part of a font subset costs, per kind of program: the face's
// open by FreeType, the glyphs' outlines converted to quadratic TrueType
// outlines (per glyph), and the TrueType font written from converted
// outlines; for a TrueType program its subset by glyph id. The programs are
// the ones the font tests use (a TeX Type 1 subset, a URW Type 1 font, bare
// and OpenType CFF, a CID-keyed CFF subset, Liberation Sans), each with all
// its glyphs, as a document that shows every glyph of an embedded subset.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TrueTypeReader.h"
#include "fonts/FontProgramConverter.h"

namespace {

struct PartsProgram {
    const char* label;
    std::vector<uint8_t> bytes;
    ttf::FontProgramKind kind;
    std::vector<ttf::ProgramGlyph> glyphs;
};

std::vector<uint8_t> PartsBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The "CFF " table of an OpenType file: the bare program.
std::vector<uint8_t> PartsCffTable(const std::vector<uint8_t>& font)
{
    auto u16 = [&](size_t at) { return size_t(font[at]) << 8 | font[at + 1]; };
    auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    for (size_t i = 0, count = font.size() >= 12 ? u16(4) : 0; i < count && 28 + 16 * i <= font.size(); ++i) {
        const size_t record = 12 + 16 * i;
        if (font[record] == 'C' && font[record + 1] == 'F' && font[record + 2] == 'F' && font[record + 3] == ' ') {
            const size_t offset = u32(record + 8), length = u32(record + 12);
            if (offset <= font.size() && length <= font.size() - offset)
                return {font.begin() + long(offset), font.begin() + long(offset + length)};
        }
    }
    return {};
}

// Every glyph but .notdef: by name where the program names them, else by CID
// (or glyph index).
std::vector<ttf::ProgramGlyph> PartsGlyphs(const std::vector<uint8_t>& program)
{
    std::vector<ttf::ProgramGlyph> glyphs;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return glyphs;
    if (FT_New_Memory_Face(library, program.data(), FT_Long(program.size()), 0, &face) == 0) {
        char name[128];
        for (FT_Long index = 1; index < face->num_glyphs; ++index) {
            ttf::ProgramGlyph glyph;
            glyph.cid = uint32_t(index);
            glyph.code = uint32_t(index);
            if (FT_HAS_GLYPH_NAMES(face) && FT_Get_Glyph_Name(face, FT_UInt(index), name, sizeof name) == 0)
                glyph.name = name;
            glyphs.push_back(glyph);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return glyphs;
}

const std::vector<PartsProgram>& PartsPrograms()
{
    static const std::vector<PartsProgram> programs = [] {
        const std::string data = std::string(DRAVO_SOURCE_DIR) + "/conversion-core/tests/fonts/data/";
        std::vector<PartsProgram> out = {
            {"Type 1, TeX subset", PartsBytes(data + "cmss9-subset.fontfile"), ttf::FontProgramKind::Type1, {}},
            {"Type 1, URW font", PartsBytes("/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1"),
             ttf::FontProgramKind::Type1, {}},
            {"bare CFF", PartsCffTable(PartsBytes("/usr/share/fonts/opentype/urw-base35/C059-Italic.otf")),
             ttf::FontProgramKind::Cff, {}},
            {"OpenType CFF", PartsBytes("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"),
             ttf::FontProgramKind::OpenType, {}},
            {"CID-keyed CFF subset", PartsBytes(data + "lmroman10-subset.cidcff"), ttf::FontProgramKind::CidCff, {}},
            {"TrueType", PartsBytes("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"),
             ttf::FontProgramKind::TrueType, {}},
        };
        for (PartsProgram& program : out) {
            // The glyphs the program holds (a subset's other CIDs are empty slots).
            for (const ttf::ProgramGlyph& glyph : PartsGlyphs(program.bytes)) {
                ttf::ConvertedOutlines alone;
                if (program.kind == ttf::FontProgramKind::TrueType ||
                    (ttf::ConvertFontProgramOutlines(program.bytes.data(), program.bytes.size(), program.kind,
                                                     {glyph}, &alone) &&
                     !alone.glyphs.empty() && !alone.glyphs[0].points.empty()))
                    program.glyphs.push_back(glyph);
            }
        }
        return out;
    }();
    return programs;
}

const PartsProgram* PartsProgramOf(benchmark::State& state)
{
    const auto& programs = PartsPrograms();
    const PartsProgram& program = programs[size_t(state.range(0))];
    state.SetLabel(program.label);
    if (program.bytes.empty() || program.glyphs.empty()) {
        state.SkipWithError("program missing");
        return nullptr;
    }
    return &program;
}

void PartsCounters(benchmark::State& state, const PartsProgram& program)
{
    state.counters["glyphs"] = double(program.glyphs.size());
    state.counters["per glyph"] = benchmark::Counter(double(program.glyphs.size()),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// The face's open by FreeType (a library of its own, as each conversion has).
void BM_SubsetPartOpen(benchmark::State& state)
{
    const PartsProgram* program = PartsProgramOf(state);
    if (!program)
        return;
    for (auto _ : state) {
        FT_Library library = nullptr;
        FT_Face face = nullptr;
        FT_Init_FreeType(&library);
        FT_New_Memory_Face(library, program->bytes.data(), FT_Long(program->bytes.size()), 0, &face);
        benchmark::DoNotOptimize(face);
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
}

// The open and every glyph's outline converted (judged, no font written).
void BM_SubsetPartOpenAndConvert(benchmark::State& state)
{
    const PartsProgram* program = PartsProgramOf(state);
    if (!program || program->kind == ttf::FontProgramKind::TrueType)
        return;
    for (auto _ : state) {
        ttf::ConvertedOutlines kept;
        benchmark::DoNotOptimize(ttf::ConvertFontProgramOutlines(program->bytes.data(), program->bytes.size(),
                                                                 program->kind, program->glyphs, &kept));
    }
    PartsCounters(state, *program);
}

// The open and the font written from outlines converted before.
void BM_SubsetPartOpenAndWrite(benchmark::State& state)
{
    const PartsProgram* program = PartsProgramOf(state);
    if (!program || program->kind == ttf::FontProgramKind::TrueType)
        return;
    ttf::ConvertedOutlines kept;
    ttf::ConvertFontProgramOutlines(program->bytes.data(), program->bytes.size(), program->kind, program->glyphs,
                                    &kept);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ttf::ConvertFontProgramToTrueType(program->bytes.data(), program->bytes.size(),
                                                                   program->kind, program->glyphs, &out, nullptr,
                                                                   &kept));
    }
    state.counters["bytes"] = double(out.size());
    PartsCounters(state, *program);
}

// A TrueType program's subset by glyph id, every glyph.
void BM_SubsetPartTrueType(benchmark::State& state)
{
    const PartsProgram* program = PartsProgramOf(state);
    if (!program || program->kind != ttf::FontProgramKind::TrueType)
        return;
    std::vector<uint32_t> codes, ids;
    for (const ttf::ProgramGlyph& glyph : program->glyphs) {
        codes.push_back(0);
        ids.push_back(glyph.cid);
    }
    std::vector<uint8_t> out;
    for (auto _ : state) {
        ttf::CTTFReader reader;
        reader.OpenMemory(program->bytes.data(), program->bytes.size());
        reader.AddGlyphs(codes.data(), ids.data(), codes.size());
        benchmark::DoNotOptimize(reader.WriteSubset(out));
    }
    state.counters["bytes"] = double(out.size());
    PartsCounters(state, *program);
}

BENCHMARK(BM_SubsetPartOpen)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SubsetPartOpenAndConvert)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SubsetPartOpenAndWrite)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SubsetPartTrueType)->Arg(5)->Unit(benchmark::kMicrosecond);

}  // namespace

// Font programs through the converter to TrueType. The first byte picks the
// program kind (and, by its high bit, whether failing glyphs are left
// empty), the second how many glyphs are asked for (at most 8); the rest is
// the program. Without the high bit, the conversion judged without writing
// its font must answer as the written one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fonts/FontProgramConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // FreeType's work grows with the program; keep each run short.
    if (size < 3 || size > 65536)
        return 0;
    auto kind = static_cast<ttf::FontProgramKind>(data[0] % 5 + 1);
    static const char* const kNames[] = {"a", "sound", ".notdef", "space", "g", "ff", "damaged", "A"};
    std::vector<ttf::ProgramGlyph> glyphs;
    for (uint32_t i = 0; i < data[1] % 9u; ++i)
        glyphs.push_back(ttf::ProgramGlyph{27 + 7 * i, kNames[i], 'a' + i});
    std::vector<uint8_t> out;
    std::vector<size_t> emptied;
    const bool written =
        ttf::ConvertFontProgramToTrueType(data + 2, size - 2, kind, glyphs, &out, data[0] & 0x80 ? &emptied : nullptr);
    // Judged without writing, a conversion that leaves no glyph empty
    // answers as the written one.
    if (!(data[0] & 0x80) &&
        ttf::ConvertFontProgramOutlines(data + 2, size - 2, kind, glyphs, nullptr) != written)
        __builtin_trap();
    return 0;
}

// Fuzzes the reader of a font's 'name' table.
#include <cstddef>
#include <cstdint>

#include "settings/FontNameTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ParsePostScriptName(data, size);
    EnumeratedFont font;
    font.faceName = u"Fuzz Face";
    font.nameTable.assign(data, data + size);
    CPSAndTTFontName::GetPSName(font);
    return 0;
}

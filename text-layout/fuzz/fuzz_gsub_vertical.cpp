// The GSUB parser of vertical forms over arbitrary tables.
#include <cstdint>
#include <cstdlib>

#include "font/GsubVertical.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ostral::VerticalSubstitution v = ostral::ParseVerticalSubstitution(data, size);
    for (int glyph = 0; glyph < 64; ++glyph) {
        bool found = false;
        v.Lookup(glyph, &found);
    }
    return 0;
}

// The TrueType reader and subset writer over hostile font files: the first
// byte picks the options (vertical forms, character map, collection member),
// the rest is the font.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "TrueTypeReader.h"

namespace {

// An input reaches the reader as an anonymous in-memory file, named by its /proc/self/fd path. If
// the font opens, characters and glyphs are registered and a subset goes to a per-process file
// that is removed afterwards. Wide turns each byte into one UTF-16 unit, which is right for the
// ASCII paths used here.
std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // Options 0x0B, for example, sets bit 0, gives omitCmap 0 and faceIndex 2.
    const uint8_t options = data[0];
    int fd = memfd_create("font", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (size > 1 && write(fd, data + 1, size - 1) != ssize_t(size - 1)) {
        close(fd);
        return 0;
    }
    const std::string input = "/proc/self/fd/" + std::to_string(fd);
    static const std::string output = "/tmp/fuzz_zem_truetype-" + std::to_string(getpid()) + ".ttf";
    {
        // The inner block destroys the reader before the descriptor is closed and the output
        // removed.
        ttf::CTTFReader reader(options & 1);
        reader.omitCmap = (options & 2) ? 0 : 1;
        reader.faceIndex = (options >> 2) & 3;
        if (reader.OpenFont(Wide(input)) == 0) {
            static const uint32_t codes[] = {0x20, 0x41, 0x61, 0xE9, 0x3001, 0x4E2D, 0xFF08, 0x1F600};
            reader.AddCharCodes(codes, sizeof codes / sizeof codes[0]);
            uint32_t glyphs[8];
            for (uint32_t i = 0; i < 8; ++i) {
                glyphs[i] = i * 3;
                uint32_t substitute = 0;
                reader.SubstituteVertical(glyphs[i], substitute);
            }
            reader.AddGlyphs(codes, glyphs, 8);
            reader.SetOutputPath(Wide(output));
            reader.WriteSubset();
        }
    }
    close(fd);
    std::remove(output.c_str());
    return 0;
}

// Arbitrary bytes as a JPEG decoded straight into the PNG writer: refused or
// coded, never read out of bounds; a coded picture is a whole PNG file.
#include "platform/JpegToPng.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> png;
    if (platform::CodeJpegAsPng(data, size, 5906, 5906, 2, png)) {
        static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        if (png.size() < 8 + 25 + 12 || std::memcmp(png.data(), kSignature, 8) != 0 ||
            std::memcmp(png.data() + png.size() - 8, "IEND", 4) != 0)
            __builtin_trap();
    }
    return 0;
}

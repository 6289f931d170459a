// JPEG bytes through the marker reader of pictures kept as they are.
#include <cstddef>
#include <cstdint>

#include "engines/JpegHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    JpegHeader header;
    if (ReadPlainJpegHeader(data, size, header) &&
        (header.width == 0 || header.height == 0 || (header.components != 1 && header.components != 3)))
        __builtin_trap();
    return 0;
}

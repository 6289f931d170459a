// Every reading export of the ZID library over a hostile file.
#include "FuzzZidFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string path = FuzzWriteZid(data, size);
    FuzzReadAll(path.c_str());
    return 0;
}

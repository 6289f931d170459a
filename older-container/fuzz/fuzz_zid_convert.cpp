// Convert2XTo40 over a hostile file (a copy of the input), then the readers
// over what it wrote.
#include "FuzzZidFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string path = FuzzWriteZid(data, size);
    Convert2XTo40(path.c_str());
    FuzzReadAll(path.c_str());
    return 0;
}

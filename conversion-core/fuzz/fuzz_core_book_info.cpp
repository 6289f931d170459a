// Book-information records as the older-container library may hand them over.
#include <cstddef>
#include <cstdint>

#include "core/OlderContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZidBookInfo info;
    ParseZidBookInfo(data, size, info);
    return 0;
}

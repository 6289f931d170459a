// A CipherWrap that lacks "MYBase64Decode": only the release entry.
#include <cstdlib>

#include "platform/Export.h"

DRAVO_EXPORT void DeleteBuffer(unsigned char** buffer)
{
    if (buffer != nullptr) {
        std::free(*buffer);
        *buffer = nullptr;
    }
}

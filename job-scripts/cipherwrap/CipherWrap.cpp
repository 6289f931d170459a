// libCipherWrap.so: the key decoding that job scripts rely on, over the crypto
// facade's Base64. Buffers come from the C allocator and go back through
// DeleteBuffer.
#include <cstdint>
#include <cstdlib>

#include "base/Crypto.h"
#include "platform/Export.h"

// Decodes Base64 text (white space skipped). On success *out receives a new
// buffer of *outLength bytes; on failure *out stays null and *outLength 0.
DRAVO_EXPORT int MYBase64Decode(const char* text, int length, unsigned char** out, int* outLength)
{
    if (out == nullptr || outLength == nullptr)
        return VelmontBadArguments;
    *out = nullptr;
    *outLength = 0;
    if (text == nullptr || length < 0)
        return VelmontBadArguments;
    if (length == 0)
        return VelmontOk;
    uint8_t* data = nullptr;
    int count = 0;
    const int result = Velmont_DecodeBase64(text, length, 0, &data, &count);
    if (result == VelmontOk) {
        *out = data;
        *outLength = count;
    }
    return result;
}

// Frees a buffer from MYBase64Decode and nulls the pointer.
DRAVO_EXPORT void DeleteBuffer(unsigned char** buffer)
{
    if (buffer == nullptr)
        return;
    std::free(*buffer);
    *buffer = nullptr;
}

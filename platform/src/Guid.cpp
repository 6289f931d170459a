/*
 * Makes random version 4 GUIDs from the kernel's generator and writes GUIDs as braced uppercase
 * hex text. Both treat the first three fields as little-endian.
 */
#include "platform/Guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace platform {

bool NewGuid(uint8_t out[16]) {
    uint8_t bytes[16];
    size_t have = 0;
    while (have < sizeof bytes) {
        ssize_t got = getrandom(bytes + have, sizeof bytes - have, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // getrandom may give fewer bytes than asked for, so the next round fills the rest.
        have += static_cast<size_t>(got);
    }
    bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0F) | 0x40);  // version 4, high byte of field 3
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    // Copied only once complete, so a failure leaves out untouched.
    std::memcpy(out, bytes, sizeof bytes);
    return true;
}

std::string GuidToText(const uint8_t guid[16]) {
    static const char kHex[] = "0123456789ABCDEF";
    // Byte order of the text: the little-endian fields reversed, then the rest.
    static const int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::string text = "{";
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        // Leading bytes 01 02 03 04 come out as 04030201.
        uint8_t b = guid[kOrder[i]];
        text += kHex[b >> 4];
        text += kHex[b & 0x0F];
    }
    text += '}';
    return text;
}

}  // namespace platform

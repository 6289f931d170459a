// The FFN media cipher. Files written by every earlier version depend on it,
// so it is kept as it is: RC4 under one fixed key, restarted every 2048 bytes.
// With a key that ships in the library it hides media from casual viewing
// and protects nothing.
#include <algorithm>

#include "ZidFormat.h"
#include "base/Rc4.h"

namespace zid {

namespace {

constexpr size_t kFfnBlockBytes = 2048;
// The media key is the table with every byte XORed with the mask.
constexpr uint8_t kFfnKeyTable[16] = {0x6B, 0x0E, 0xD9, 0x34, 0xA2, 0x5F, 0x17, 0xC8,
                                      0x91, 0x3D, 0x7A, 0xE4, 0x28, 0xB6, 0x43, 0xFD};
constexpr uint8_t kFfnKeyMask = 0x5A;

}  // namespace

void ApplyFFNCipher(const uint8_t* in, size_t length, uint8_t* out)
{
    uint8_t key[16];
    for (size_t k = 0; k < sizeof key; ++k)
        key[k] = kFfnKeyTable[k] ^ kFfnKeyMask;
    uint8_t fresh[256];
    Rc4SetKey(key, sizeof key, fresh);
    for (size_t at = 0; at < length; at += kFfnBlockBytes) {
        uint8_t state[256];
        std::copy(fresh, fresh + 256, state);
        uint8_t i = 0;
        uint8_t j = 0;
        const size_t n = std::min(kFfnBlockBytes, length - at);
        Rc4Stream(state, &i, &j, in + at, out + at, static_cast<int64_t>(n));
    }
}

}  // namespace zid

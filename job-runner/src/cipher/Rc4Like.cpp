/*
 * Enciphers or deciphers a buffer: the keystream depends on the key alone and is XORed in, so the
 * same call undoes itself.
 */
#include <crypto++/secblock.h>

#include "cipher/SettingsCipher.h"

void Rc4LikeCrypt(const uint8_t* key, int32_t keyLength, const uint8_t* in, uint8_t* out, int32_t size)
{
    CryptoPP::SecByteBlock state(256);
    CryptoPP::SecByteBlock keyBytes(256);
    for (int i = 0; i < 256; ++i) {
        state[i] = static_cast<uint8_t>(i);
        // A short key is repeated: with keyLength 5, keyBytes[7] is key[2]. Key bytes past the
        // 256th are not read.
        keyBytes[i] = key[i % keyLength];
    }
    unsigned j = 0;
    for (int i = 0; i < 256; ++i) {
        j = (j + state[i] + keyBytes[i]) & 0xFF;
        state[i] = state[j];
    }
    unsigned x = 0;
    unsigned y = 0;
    for (int32_t n = 0; n < size; ++n) {
        x = (x + 1) & 0xFF;
        y = (y + state[x]) & 0xFF;
        const uint8_t swap = state[x];
        state[x] = state[y];
        state[y] = swap;
        out[n] = in[n] ^ state[(state[x] + state[y]) & 0xFF];
    }
}

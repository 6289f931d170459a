#pragma once
// The suite's one RC4 core: the key schedule and the keystream step over a
// state the caller keeps, so a stream can be continued across calls. The PDF
// kernel's security handler, the older container's media cipher and
// CRC4CryptoEngine are built on it, and so is Velmont_Rc4 (Crypto.h), the
// facade's whole-buffer form.
#include <cstdint>

// The RC4 key schedule over length key bytes (key index taken modulo length):
// state becomes the permutation. No key (null or length <= 0) leaves the
// identity permutation.
void Rc4SetKey(const uint8_t* key, int32_t length, uint8_t state[256]);

// One keystream step: i += 1, j += state[i], swap, and byte XORed with
// state[state[i] + state[j]].
inline uint8_t Rc4Crypt(uint8_t state[256], uint8_t* i, uint8_t* j, uint8_t byte)
{
    const uint8_t a = static_cast<uint8_t>(*i + 1);
    const uint8_t sa = state[a];
    const uint8_t b = static_cast<uint8_t>(*j + sa);
    const uint8_t sb = state[b];
    state[a] = sb;
    state[b] = sa;
    *i = a;
    *j = b;
    return byte ^ state[static_cast<uint8_t>(sa + sb)];
}

// Continues the keystream of state, i and j over count bytes of in into out
// (out may be in).
void Rc4Stream(uint8_t state[256], uint8_t* i, uint8_t* j, const uint8_t* in, uint8_t* out, int64_t count);

// RC4 under key from a fresh state over count bytes of in into out (out may be in).
void Rc4Apply(const uint8_t* key, int32_t keyLength, const uint8_t* in, uint8_t* out, int64_t count);

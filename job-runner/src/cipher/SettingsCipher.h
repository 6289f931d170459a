#pragma once
// The cipher helpers through which INI files may be kept enciphered and
// written as Base64 text: encipher and decipher a buffer, Base64-encode a
// buffer and decode a text. The block ciphers, their modes and the Base64
// coder are Crypto++'s.
//
// Every result buffer is new, allocated with malloc and freed by the caller
// with free. On any failure the out arguments are left untouched. The
// functions keep no state; any thread may call them.
#include <cstdint>

// Selector: bits 0-7 the cipher, bits 16-23 the mode of the block ciphers.
inline constexpr uint32_t kCipherDesEde3 = 0;  // triple DES, 24-byte key
inline constexpr uint32_t kCipherCast128 = 2;  // 5 to 16-byte key
inline constexpr uint32_t kCipherIdea = 5;     // 16-byte key
inline constexpr uint32_t kCipherRc4Like = 7;  // the RC4-type stream cipher; mode bits do not apply
inline constexpr uint32_t kCipherRc5 = 8;      // RC5-32 with 12 rounds, 0 to 255-byte key

inline constexpr uint32_t kCipherModeOfb = 3u << 16;
inline constexpr uint32_t kCipherModeCfb = 4u << 16;  // full-block feedback
// Any other mode value: CBC with ciphertext stealing (output as long as the
// input; the input must hold at least one block).

enum SettingsCipherResult : int {
    kCipherOk = 0,
    kCipherRefused = 1,      // unknown cipher number; Base64: failure inside the coder
    kCipherNoMemory = 2,     // the result buffer could not be allocated
    kCipherBadInput = 3,     // key, initialisation vector or data unfit for the cipher and
                             // mode: a wrong key length, no IV, or an input shorter than one
                             // block in CBC with ciphertext stealing
};

// iv: 8 bytes (the block size of every block cipher here); `unused` is not read.
int EncipherBuffer(const uint8_t* data, int32_t size, const uint8_t* key, int32_t keyLength, const uint8_t* iv,
                   int32_t unused, uint8_t** out, int32_t* outSize, uint32_t selector);
int DecipherBuffer(const uint8_t* data, int32_t size, const uint8_t* key, int32_t keyLength, const uint8_t* iv,
                   int32_t unused, uint8_t** out, int32_t* outSize, uint32_t selector);

// A zero-terminated Base64 text; lineBreaks != 0 asks for a line break
// every 72 characters. outLength excludes the terminator.
int Base64EncodeBuffer(const uint8_t* data, int32_t size, int lineBreaks, char** outText, int32_t* outLength);
// Characters outside the Base64 alphabet are skipped.
int Base64DecodeBuffer(const char* text, int32_t length, uint8_t** out, int32_t* outSize);

// The RC4-type stream cipher of selector 7 on its own: its key schedule sets
// S[i] = S[j] without exchanging; the output step is RC4's. keyLength > 0.
void Rc4LikeCrypt(const uint8_t* key, int32_t keyLength, const uint8_t* in, uint8_t* out, int32_t size);

#pragma once
// Crypto facade: plain functions over libcrypto for symmetric ciphers, digests,
// HMAC, RC4 and random bytes. Base64, keys and ECIES have headers of their own
// (CryptoBase64.h, CryptoKeys.h, CryptoBigNum.h, CryptoEcies.h), all included here.
//
// Contract shared by every function: the result is one of the VelmontResult
// codes; output buffers are new malloc blocks owned by the caller, who releases
// them with free. On failure an output pointer is left null unless a function
// says otherwise. The facade keeps no state of its own and may be used from any
// thread.

#include <cstdint>

enum VelmontResult : int {
  VelmontOk = 0,
  VelmontBadArguments = 1,
  VelmontNoMemory = 2,
  VelmontReadError = 3,    // reading a file; ECIES: the MAC does not match
  VelmontDecodeError = 4,  // key blob or Base64 text cannot be decoded; key generation
  VelmontOpenError = 5,    // file cannot be opened; RSA signature size; ECIES cipher step
  VelmontLibraryError = 6,
  VelmontUnsupported = 7,  // unknown algorithm, digest or key type
  VelmontSignFailed = 106, // ECDSA signature could not be made
};

// Symmetric algorithm ids. For AES the high half chooses the mode and the key
// length chooses AES-128, -192 or -256; the low half is not looked at.
enum VelmontCipherId : int {
  VelmontAesCtr = 0,
  VelmontAesCbc = 0x10000,
  VelmontDes3Cbc = 0x3000a,
  VelmontDes3Cfb = 0x4000a,  // 64-bit CFB
  VelmontDes3Ofb = 0x5000a,
};

// Digest ids. MD4 is offered for buffers only.
enum VelmontDigestId : int {
  VelmontSha1 = 0,
  VelmontMd5 = 256,
  VelmontSha256 = 512,
  VelmontMd4 = 768,
  VelmontSha384 = 1280,
  VelmontSha512 = 1536,
};

// AES: 16-byte IV (the initial counter block in counter mode), key of 16, 24 or
// 32 bytes. CBC encryption fills the last block with zero bytes, so its output
// is the length rounded up to 16; CBC decryption needs whole blocks. Triple DES:
// a key of at least 24 bytes (three DES keys in order), an IV of at least 8 bytes
// (the first 8 are used), output as long as the input; CBC needs whole 8-byte
// blocks.
int Velmont_Encrypt(const uint8_t* data, int length, const uint8_t* key, int keyLength,
                    const uint8_t* iv, int ivLength, uint8_t** out, int* outLength, int algorithm);
int Velmont_Decrypt(const uint8_t* data, int length, const uint8_t* key, int keyLength,
                    const uint8_t* iv, int ivLength, uint8_t** out, int* outLength, int algorithm);

// The stream modes (AES counter mode, Triple DES CFB and OFB) into a buffer of the
// caller's: `out` holds at least `length` bytes and may be `data` itself. Other
// algorithms give VelmontUnsupported.
int Velmont_CryptInto(int encrypt, const uint8_t* data, int length, const uint8_t* key, int keyLength,
                      const uint8_t* iv, int ivLength, uint8_t* out, int algorithm);

int Velmont_Digest(const uint8_t* data, int length, uint8_t** out, int* outLength, int digestId);
// path is UTF-8.
int Velmont_DigestFile(const char* path, uint8_t** out, int* outLength, int digestId);

// id: VelmontSha1 or VelmontMd5.
int Velmont_Hmac(const uint8_t* key, int keyLength, const uint8_t* data, int length,
                 uint8_t** out, int* outLength, int id);

// out receives a block of length bytes.
int Velmont_Rc4(const uint8_t* data, int length, const uint8_t* key, int keyLength, uint8_t** out);

// Random bytes from the library's generator; a seed, when given, is added to
// the generator first.
int Velmont_RandomBytes(uint8_t** out, int length, const uint8_t* seed, int seedLength);
// A zero-terminated text of length printable characters ('!' to '~').
int Velmont_RandomText(char** outText, int length, const uint8_t* seed, int seedLength);

#include "base/CryptoBase64.h"
#include "base/CryptoBigNum.h"
#include "base/CryptoKeys.h"
#include "base/CryptoEcies.h"

#pragma once
// ECIES over EC keys of the crypto facade. Results and ownership as in Crypto.h.
//
// Message layout (all lengths little-endian 32-bit):
//   offset 0      1 byte   1 (not examined when reading)
//   offset 1      4 bytes  P, length of the ephemeral public point
//   offset 5      P bytes  ephemeral public point, compressed (SEC 1)
//   offset 5+P    4 bytes  M, length of the MAC (20)
//   offset 9+P    M bytes  HMAC-SHA-1 of the ciphertext
//   offset 9+P+M  n bytes  AES-128 in counter mode (zero IV) of the n plaintext bytes
// The AES key and the MAC key are the first 16 and the next 20 bytes that
// Ecies_Kdf derives from the ECDH secret of the ephemeral and the recipient key.

#include <cstddef>
#include <cstdint>
#include <openssl/types.h>

// publicKey: an EC key with its public point; the ephemeral key is made on its curve.
int Ecies_Encrypt(const uint8_t* plaintext, int length, EVP_PKEY* publicKey, uint8_t** out, int* outLength);
// Lengths that point outside the message and points off the key's curve are
// refused with VelmontDecodeError; a MAC that does not match gives VelmontReadError.
int Ecies_Decrypt(const uint8_t* message, int length, EVP_PKEY* privateKey, uint8_t** out, int* outLength);

// ANSI X9.63 key derivation with SHA-1 and no shared information: fills out
// with outLength bytes derived from the secret. VelmontOk or VelmontReadError.
int Ecies_Kdf(const uint8_t* secret, size_t secretLength, uint8_t* out, size_t outLength);

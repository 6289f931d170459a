#pragma once
// Key pairs, public-key encryption, signatures and ECDH. Results and ownership
// as in Crypto.h.
//
// Key type: the low 16 bits choose the family, the high half a size.
//   EC (low 0): high half 0 secp192k1, 1 secp256k1, 2 secp384r1, 3 secp521r1;
//     any other curve is refused with VelmontUnsupported.
//   RSA (low 1): whole value below 0x10000 1024 bits, 0x1xxxx 2048 bits,
//     0x2xxxx 512 bits, others refused; public exponent 65537.
//   RSA with the private key (low 2, public-key operations only): encryption
//     with the private key and decryption with the public key, PKCS #1 v1.5
//     block type 1.
//
// Key blobs:
//   EC private: the private scalar, big-endian, without leading zero bytes.
//   EC public: the public point, uncompressed (0x04, X, Y).
//   RSA: byte 1; three little-endian 32-bit lengths A, B, C; then A bytes of the
//     modulus, B of the public exponent and C of the private exponent (big-endian;
//     C is 0 in a public blob).

#include <cstdint>

enum VelmontKeyType : int {
  VelmontKeyEc = 0,
  VelmontKeyRsa = 1,
  VelmontKeyRsaPrivateMode = 2,
  VelmontCurveSecp192k1 = 0x00000,
  VelmontCurveSecp256k1 = 0x10000,
  VelmontCurveSecp384r1 = 0x20000,
  VelmontCurveSecp521r1 = 0x30000,
  VelmontRsa1024 = 0x00000,
  VelmontRsa2048 = 0x10000,
  VelmontRsa512 = 0x20000,
};

// The library's curve identifier for an EC key type; 0 for an unknown curve.
int Velmont_CurveNid(int keyType);

// The seed, when given, is added to the generator before an EC key is made.
int Velmont_GenerateKeyPair(uint8_t** privateBlob, int* privateLength, uint8_t** publicBlob,
                            int* publicLength, const uint8_t* seed, int seedLength, int keyType);

// Builds an RSA blob from n, e and (when dLength > 0) d; returns its size, or -1
// when n or e is missing or memory runs out.
int Velmont_PackKeyBlob(const uint8_t* n, int nLength, const uint8_t* e, int eLength,
                        const uint8_t* d, int dLength, uint8_t** outBlob);

// EC: ECIES (CryptoEcies.h). RSA: PKCS #1 v1.5 padding.
int Velmont_PublicEncrypt(const uint8_t* data, int length, const uint8_t* keyBlob, int keyLength,
                          uint8_t** out, int* outLength, int keyType);
int Velmont_PrivateDecrypt(const uint8_t* data, int length, const uint8_t* keyBlob, int keyLength,
                           uint8_t** out, int* outLength, int keyType);

// EC: ECDSA over the SHA-256 digest of the data, DER-encoded signature.
// RSA: the data itself encrypted with the private key in PKCS #1 v1.5 block
// type 1 (no digest structure); the data must fit the key.
int Velmont_Sign(const uint8_t* data, int length, const uint8_t* privateKey, int keyLength,
                 uint8_t** signature, int* signatureLength, int keyType);
// Returns VelmontOk when the check ran; *valid is 1 when the signature holds.
int Velmont_Verify(const uint8_t* message, int length, const uint8_t* publicKey, int keyLength,
                   const uint8_t* signature, int signatureLength, int keyType, int* valid);

// ECDH of the private key with the public point; the 20-byte result is the
// SHA-1 of the shared secret.
int Velmont_ComputeSharedKey(const uint8_t* publicKey, int publicLength, const uint8_t* privateKey,
                             int privateLength, uint8_t** outKey, int* outLength, int keyType);

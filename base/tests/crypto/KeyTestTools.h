/*
 * Makes key pairs for the crypto tests, lists the curves they run on and takes RSA blobs apart. A
 * row of kCurves supplies the key type for GenerateKeyPair, the field size that expected lengths
 * are computed from, and whether the independent checker can be asked. SplitRsaBlob turns a blob
 * from such a pair into hex text, ready for comparisons and checker commands.
 */
#pragma once
// Key pairs for the key, signature and ECIES tests, and the curves they run on.

#include <gtest/gtest.h>

#include "CryptoTestTools.h"
#include "base/Crypto.h"

namespace cryptotest {

struct KeyPair {
  Bytes privateBlob;
  Bytes publicBlob;
};

// A failure is recorded but does not stop the test, so callers still receive a pair, whose blobs
// may then be unusable.
inline KeyPair GenerateKeyPair(int keyType) {
  uint8_t* privateBlob = nullptr;
  uint8_t* publicBlob = nullptr;
  int privateLength = 0, publicLength = 0;
  int rc = Velmont_GenerateKeyPair(&privateBlob, &privateLength, &publicBlob, &publicLength, nullptr, 0, keyType);
  KeyPair pair{Take(privateBlob, privateLength), Take(publicBlob, publicLength)};
  if (rc != VelmontOk)
    ADD_FAILURE() << "key generation failed with " << rc;
  return pair;
}

struct Curve {
  const char* name;
  int keyType;
  // Bytes of one coordinate, rounded up: 521 bits need 66.
  size_t fieldBytes;
  bool pythonKnowsIt;  // the checker's library offers the curve
};

inline const Curve kCurves[] = {
    {"secp192k1", VelmontKeyEc | VelmontCurveSecp192k1, 24, false},
    {"secp256k1", VelmontKeyEc | VelmontCurveSecp256k1, 32, true},
    {"secp384r1", VelmontKeyEc | VelmontCurveSecp384r1, 48, true},
    {"secp521r1", VelmontKeyEc | VelmontCurveSecp521r1, 66, true},
};

// GoogleTest accepts only letters, digits and underscores in these names, so new curve names must
// keep to them.
inline std::string CurveName(const testing::TestParamInfo<Curve>& info) { return info.param.name; }

// The RSA blob's three numbers as hex.
struct RsaNumbers {
  std::string n, e, d;
};

// The header is 13 bytes: one byte and three little-endian lengths. With a 64-byte n and 3-byte e,
// the numbers start at 13, 77 and 80. Nothing is bounds-checked, so pass only well-formed blobs.
inline RsaNumbers SplitRsaBlob(const Bytes& blob) {
  auto le32 = [&](size_t at) {
    return size_t(blob[at]) | size_t(blob[at + 1]) << 8 | size_t(blob[at + 2]) << 16 | size_t(blob[at + 3]) << 24;
  };
  size_t a = le32(1), b = le32(5), c = le32(9);
  auto part = [&](size_t at, size_t size) { return Hex(Bytes(blob.begin() + at, blob.begin() + at + size)); };
  return {part(13, a), part(13 + a, b), part(13 + a + b, c)};
}

}  // namespace cryptotest

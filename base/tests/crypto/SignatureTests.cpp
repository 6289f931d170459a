// ECDSA and RSA signatures.

#include <gtest/gtest.h>

#include "KeyTestTools.h"

using namespace cryptotest;

namespace {

// Both outputs start as null and zero, so a refused call that writes neither still hands defined
// values to Take. The caller's signature is replaced whatever the return code, which lets the
// refusal test look for an empty one.
int Sign(const Bytes& data, const Bytes& key, int keyType, Bytes* signature) {
  uint8_t* out = nullptr;
  int outLength = 0;
  int rc = Velmont_Sign(data.data(), data.size(), key.data(), key.size(), &out, &outLength, keyType);
  *signature = Take(out, outLength);
  return rc;
}

// -1 when the check did not run.
int Verify(const Bytes& data, const Bytes& key, const Bytes& signature, int keyType, int* rc = nullptr) {
  int valid = -1;
  int result = Velmont_Verify(data.data(), data.size(), key.data(), key.size(), signature.data(), signature.size(),
                              keyType, &valid);
  if (rc)
    *rc = result;
  // A failed call yields -1 whatever it wrote to valid, so expecting 0 passes only if the check
  // ran and rejected the signature.
  return result == VelmontOk ? valid : -1;
}

class Ecdsa : public testing::TestWithParam<Curve> {};

TEST_P(Ecdsa, SignsTheDigestOfAllTheData) {
  const Curve& c = GetParam();
  KeyPair pair = GenerateKeyPair(c.keyType);
  // Longer than any curve's order, so a change at the end is outside the
  // bytes the order could hold.
  Bytes data = Pattern(200);
  Bytes signature;
  ASSERT_EQ(VelmontOk, Sign(data, pair.privateBlob, c.keyType, &signature));
  EXPECT_EQ(1, Verify(data, pair.publicBlob, signature, c.keyType));

  Bytes tailChanged = data;
  tailChanged.back() ^= 1;
  EXPECT_EQ(0, Verify(tailChanged, pair.publicBlob, signature, c.keyType));
  Bytes headChanged = data;
  headChanged.front() ^= 1;
  EXPECT_EQ(0, Verify(headChanged, pair.publicBlob, signature, c.keyType));
  Bytes badSignature = signature;
  badSignature[badSignature.size() / 2] ^= 0x40;
  EXPECT_EQ(0, Verify(data, pair.publicBlob, badSignature, c.keyType));
  // A cut-off ECDSA signature is a mismatch with a successful return, unlike a cut-off RSA
  // signature, which the tests below expect to end in VelmontOpenError.
  EXPECT_EQ(0, Verify(data, pair.publicBlob, Bytes(signature.begin(), signature.end() - 1), c.keyType));
  EXPECT_EQ(0, Verify(data, GenerateKeyPair(c.keyType).publicBlob, signature, c.keyType)) << "another key";

  if (!c.pythonKnowsIt || !HavePythonCrypto())
    return;
  std::string args = "ecdsa-verify " + std::string(c.name) + " " + Hex(pair.publicBlob) + " " + Hex(signature) + " ";
  // Both commands go to one checker run, which answers a line for each in order, so Python must
  // accept the signature and also reject the changed data.
  EXPECT_EQ("valid\ninvalid\n", RunChecker({args + Hex(data), args + Hex(tailChanged)}));
}

INSTANTIATE_TEST_SUITE_P(Curves, Ecdsa, testing::ValuesIn(kCurves), CurveName);

TEST(Ecdsa, RefusesBadArgumentsKeysAndTypes) {
  KeyPair pair = GenerateKeyPair(VelmontKeyEc);
  Bytes data = Pattern(10), signature;
  EXPECT_EQ(VelmontBadArguments, Sign(Bytes{}, pair.privateBlob, VelmontKeyEc, &signature));
  EXPECT_EQ(VelmontBadArguments, Sign(data, Bytes{}, VelmontKeyEc, &signature));
  EXPECT_EQ(VelmontDecodeError, Sign(data, pair.publicBlob, VelmontKeyEc, &signature)) << "scalar beyond the order";
  EXPECT_EQ(VelmontUnsupported, Sign(data, pair.privateBlob, VelmontKeyRsaPrivateMode, &signature));
  // An extra bit makes the type unknown; it is not masked off to leave VelmontKeyEc.
  EXPECT_EQ(VelmontUnsupported, Sign(data, pair.privateBlob, VelmontKeyEc | 0x80000, &signature));
  EXPECT_TRUE(signature.empty());

  ASSERT_EQ(VelmontOk, Sign(data, pair.privateBlob, VelmontKeyEc, &signature));
  int rc = 0;
  Verify(data, pair.privateBlob, signature, VelmontKeyEc, &rc);
  EXPECT_EQ(VelmontDecodeError, rc) << "a scalar is not a point";
  Verify(data, pair.publicBlob, Bytes{}, VelmontKeyEc, &rc);
  EXPECT_EQ(VelmontBadArguments, rc);
  Verify(data, pair.publicBlob, signature, 7, &rc);
  EXPECT_EQ(VelmontUnsupported, rc);
  int valid = 0;
  // Calls the library directly, since the helper can pass neither a null result pointer nor a null
  // data pointer with a length of 10.
  EXPECT_EQ(VelmontBadArguments, Velmont_Verify(data.data(), data.size(), pair.publicBlob.data(),
                                                pair.publicBlob.size(), signature.data(), signature.size(),
                                                VelmontKeyEc, nullptr));
  EXPECT_EQ(VelmontBadArguments, Velmont_Verify(nullptr, 10, pair.publicBlob.data(), pair.publicBlob.size(),
                                                signature.data(), signature.size(), VelmontKeyEc, &valid));
}

// The key pair is generated once for the suite and shared by its tests through s_pair, so a test
// must only read it. SetUpTestSuite creates it before the first test and TearDownTestSuite deletes
// it after the last.
class RsaSignature : public testing::Test {
protected:
  static void SetUpTestSuite() { s_pair = new KeyPair(GenerateKeyPair(kType)); }
  static void TearDownTestSuite() { delete s_pair; }
  // The key size is ored into the type: 512 bits give the 64-byte signature asserted below.
  static constexpr int kType = VelmontKeyRsa | VelmontRsa512;
  static KeyPair* s_pair;
};
KeyPair* RsaSignature::s_pair = nullptr;

TEST_F(RsaSignature, EncryptsTheDataItselfWithBlockTypeOne) {
  Bytes digest = Pattern(32, 4), signature;
  ASSERT_EQ(VelmontOk, Sign(digest, s_pair->privateBlob, kType, &signature));
  ASSERT_EQ(64u, signature.size());
  EXPECT_EQ(1, Verify(digest, s_pair->publicBlob, signature, kType));
  Bytes other = digest;
  other[0] ^= 1;
  EXPECT_EQ(0, Verify(other, s_pair->publicBlob, signature, kType));
  EXPECT_EQ(0, Verify(Bytes(digest.begin(), digest.end() - 1), s_pair->publicBlob, signature, kType));

  if (!HavePythonCrypto())
    return;
  // Opening the signature with the public modulus and exponent gives back the 32 bytes themselves.
  // No digest is taken on the way, unlike ECDSA, so a caller with longer data has to hash it
  // first.
  RsaNumbers numbers = SplitRsaBlob(s_pair->publicBlob);
  EXPECT_EQ(Hex(digest) + "\n", RunChecker("rsa-recover " + numbers.n + " " + numbers.e + " " + Hex(signature)));
}

TEST_F(RsaSignature, RefusesWrongSizesAndKeys) {
  Bytes digest = Pattern(32, 4), signature;
  ASSERT_EQ(VelmontOk, Sign(digest, s_pair->privateBlob, kType, &signature));
  int rc = 0;
  Verify(digest, s_pair->publicBlob, Bytes(signature.begin(), signature.end() - 1), kType, &rc);
  EXPECT_EQ(VelmontOpenError, rc) << "signature one byte shorter than the key";
  // Changed bits scramble the whole recovered block, so the call ends in an error. An intact
  // signature over other data returns normally with valid at 0.
  Bytes garbled = signature;
  garbled[10] ^= 0x55;
  Verify(digest, s_pair->publicBlob, garbled, kType, &rc);
  EXPECT_EQ(VelmontBadArguments, rc) << "nothing decrypted";
  // PKCS #1 v1.5 padding takes at least 11 bytes, so a 64-byte key holds up to 53: 32 fits and 60
  // does not.
  Bytes tooLong;
  EXPECT_EQ(VelmontBadArguments, Sign(Pattern(60), s_pair->privateBlob, kType, &tooLong))
      << "data longer than the key holds";
  EXPECT_EQ(VelmontDecodeError, Sign(digest, s_pair->publicBlob, kType, &tooLong));
}

}  // namespace

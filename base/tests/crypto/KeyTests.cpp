// Key pairs and the key-blob readers.

#include <gtest/gtest.h>

#include <cstring>
#include <openssl/bn.h>

#include "KeyTestTools.h"

using namespace cryptotest;

namespace {

class EcKeyPair : public testing::TestWithParam<Curve> {};

TEST_P(EcKeyPair, BlobsAreTheScalarAndTheUncompressedPoint) {
  const Curve& c = GetParam();
  KeyPair pair = GenerateKeyPair(c.keyType);
  // The prefix byte 4 is followed by x and y at full field width, so secp521r1 gives 1 + 2 * 66 =
  // 133 bytes.
  ASSERT_EQ(1 + 2 * c.fieldBytes, pair.publicBlob.size());
  EXPECT_EQ(4, pair.publicBlob[0]);
  ASSERT_FALSE(pair.privateBlob.empty());
  // The scalar is stored without leading zero bytes, so its length varies from key to key and may
  // fall below the field size. Code that reads it must not assume a fixed width.
  EXPECT_LE(pair.privateBlob.size(), c.fieldBytes);
  EXPECT_NE(0, pair.privateBlob[0]) << "no leading zero bytes";
  if (!c.pythonKnowsIt || !HavePythonCrypto())
    return;
  EXPECT_EQ(Hex(pair.publicBlob) + "\n",
            RunChecker(std::string("ec-public-point ") + c.name + " " + Hex(pair.privateBlob)));
}

INSTANTIATE_TEST_SUITE_P(Curves, EcKeyPair, testing::ValuesIn(kCurves), CurveName);

// The same seed goes into both calls and the private keys must still differ: a seed does not
// determine the key, so generation cannot be made repeatable this way. VelmontKeyEc without curve
// bits is accepted as a key type here.
TEST(EcKeyPair, SeededGenerationStillDiffers) {
  Bytes seed = Pattern(16);
  uint8_t *first = nullptr, *second = nullptr, *pub1 = nullptr, *pub2 = nullptr;
  int l1 = 0, l2 = 0, p1 = 0, p2 = 0;
  ASSERT_EQ(VelmontOk, Velmont_GenerateKeyPair(&first, &l1, &pub1, &p1, seed.data(), 16, VelmontKeyEc));
  ASSERT_EQ(VelmontOk, Velmont_GenerateKeyPair(&second, &l2, &pub2, &p2, seed.data(), 16, VelmontKeyEc));
  EXPECT_NE(Hex(Take(first, l1)), Hex(Take(second, l2)));
  Take(pub1, p1);
  Take(pub2, p2);
}

TEST(KeyTypes, UnknownCurvesAndFamiliesAreRefused) {
  const int unknownCurve = VelmontKeyEc | 0x40000;
  EXPECT_EQ(0, Velmont_CurveNid(unknownCurve));
  uint8_t *priv = nullptr, *pub = nullptr;
  int privLength = 0, pubLength = 0;
  // VelmontKeyRsaPrivateMode selects a way of encrypting and is no type to generate keys for, so
  // it is refused along with the unknown values. Its cast gives all list entries the one type the
  // loop needs.
  for (int keyType : {unknownCurve, VelmontKeyEc | 0x7fff0000, 3, int(VelmontKeyRsaPrivateMode), VelmontKeyRsa | 0x30000}) {
    EXPECT_EQ(VelmontUnsupported,
              Velmont_GenerateKeyPair(&priv, &privLength, &pub, &pubLength, nullptr, 0, keyType))
        << std::hex << keyType;
    // The pointers are not reset between rounds, so a write by any earlier refused call would show
    // here too.
    EXPECT_EQ(nullptr, priv);
    EXPECT_EQ(nullptr, pub);
  }
}

struct RsaSize {
  const char* name;
  int keyType;
  size_t modulusBytes;
};

class RsaKeyPair : public testing::TestWithParam<RsaSize> {};

TEST_P(RsaKeyPair, BlobsCarryTheNumbersAndTheirLengths) {
  KeyPair pair = GenerateKeyPair(GetParam().keyType);
  RsaNumbers priv = SplitRsaBlob(pair.privateBlob);
  RsaNumbers pub = SplitRsaBlob(pair.publicBlob);
  EXPECT_EQ(1, pair.privateBlob[0]);
  EXPECT_EQ(1, pair.publicBlob[0]);
  // Hex takes two digits per byte, so a 1024-bit modulus must give 256 digits; a shorter one would
  // mean that the modulus lost its full width.
  EXPECT_EQ(2 * GetParam().modulusBytes, priv.n.size());
  // The public exponent 65537, stored in three bytes.
  EXPECT_EQ("010001", priv.e);
  EXPECT_FALSE(priv.d.empty());
  EXPECT_EQ(priv.n, pub.n);
  EXPECT_EQ(priv.e, pub.e);
  // A public blob keeps the third length field but sets it to zero, so SplitRsaBlob finds an empty
  // d.
  EXPECT_EQ("", pub.d);
  // The sizes count hex digits and are halved to get bytes. For RSA-512 the public blob has 13 +
  // (128 + 6) / 2 = 80 bytes.
  EXPECT_EQ(13 + (priv.n.size() + priv.e.size() + priv.d.size()) / 2, pair.privateBlob.size());
  EXPECT_EQ(13 + (pub.n.size() + pub.e.size()) / 2, pair.publicBlob.size());
}

INSTANTIATE_TEST_SUITE_P(Sizes, RsaKeyPair,
                         testing::Values(RsaSize{"Rsa1024", VelmontKeyRsa | VelmontRsa1024, 128},
                                         RsaSize{"Rsa2048", VelmontKeyRsa | VelmontRsa2048, 256},
                                         RsaSize{"Rsa512", VelmontKeyRsa | VelmontRsa512, 64}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PackKeyBlob, WritesVersionLengthsAndNumbers) {
  const uint8_t n[] = {0xc1, 0xc2, 0xc3}, e[] = {1, 0, 1}, d[] = {0xd1, 0xd2};
  uint8_t* blob = nullptr;
  int size = Velmont_PackKeyBlob(n, 3, e, 3, d, 2, &blob);
  // The literal is split by field: version byte, three little-endian lengths, then n, e and d
  // without separators.
  EXPECT_EQ("01" "03000000" "03000000" "02000000" "c1c2c3" "010001" "d1d2", Hex(Take(blob, size)));
  // Leaving out d is allowed and gives a public blob of 13 + 3 + 3 = 19 bytes. Leaving out n or e
  // is not, and returns -1 instead of a size.
  size = Velmont_PackKeyBlob(n, 3, e, 3, nullptr, 0, &blob);
  EXPECT_EQ("01" "03000000" "03000000" "00000000" "c1c2c3" "010001", Hex(Take(blob, size)));
  EXPECT_EQ(-1, Velmont_PackKeyBlob(nullptr, 3, e, 3, nullptr, 0, &blob));
  EXPECT_EQ(-1, Velmont_PackKeyBlob(n, 3, nullptr, 3, nullptr, 0, &blob));
  EXPECT_EQ(nullptr, blob);
}

// RSA blobs whose lengths point outside the blob are refused before any use.
class RsaBlobReader : public testing::Test {
protected:
  static void SetUpTestSuite() { s_pair = new KeyPair(GenerateKeyPair(VelmontKeyRsa | VelmontRsa512)); }
  static void TearDownTestSuite() { delete s_pair; }

  // Works on a copy, so the shared pair stays good, and returns it so that calls can be nested to
  // patch two length fields at once.
  static Bytes WithLength(Bytes blob, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
      blob[at + i] = static_cast<uint8_t>(value >> (8 * i));
    return blob;
  }
  // Reports only the return code for a given blob. The 10 data bytes are a size the intact key
  // accepts, so a refusal is down to the blob.
  static int Encrypt(const Bytes& blob) {
    Bytes data = Pattern(10);
    uint8_t* out = nullptr;
    int outLength = 0;
    int rc = Velmont_PublicEncrypt(data.data(), data.size(), blob.data(), blob.size(), &out, &outLength,
                                   VelmontKeyRsa);
    Take(out, outLength);
    return rc;
  }
  // Same idea as Encrypt, but signing needs the private exponent, so this reaches the checks on d.
  static int Sign(const Bytes& blob) {
    Bytes data = Pattern(10);
    uint8_t* out = nullptr;
    int outLength = 0;
    int rc = Velmont_Sign(data.data(), data.size(), blob.data(), blob.size(), &out, &outLength, VelmontKeyRsa);
    Take(out, outLength);
    return rc;
  }
  static KeyPair* s_pair;
};
KeyPair* RsaBlobReader::s_pair = nullptr;

TEST_F(RsaBlobReader, RefusesLengthsOutsideTheBlob) {
  const Bytes& pub = s_pair->publicBlob;
  // Length of the modulus: the blob less its 13-byte header and the 3-byte exponent, 80 - 16 = 64.
  const uint32_t a = static_cast<uint32_t>(pub.size() - 13 - 3);
  // The untouched blob must work first; otherwise the refusals below would say nothing about the
  // changes made to it.
  ASSERT_EQ(VelmontOk, Encrypt(pub));
  // The two 0x80000000 lengths add up to zero in 32 bits, so a 32-bit sum would see only the 64
  // modulus bytes and find that they fit. The empty modulus gives its 64 bytes to the exponent, 0
  // + 67, so the total still matches the blob and only the check for emptiness can refuse it.
  const struct {
    const char* name;
    Bytes blob;
  } cases[] = {
      {"header only", Bytes(pub.begin(), pub.begin() + 13)},
      {"shorter than its header", Bytes(pub.begin(), pub.begin() + 12)},
      {"last byte cut", Bytes(pub.begin(), pub.end() - 1)},
      {"modulus one byte too long", WithLength(pub, 1, a + 1)},
      {"modulus length all ones", WithLength(pub, 1, 0xFFFFFFFF)},
      {"exponent length all ones", WithLength(pub, 5, 0xFFFFFFFF)},
      {"lengths that wrap in 32 bits", WithLength(WithLength(pub, 5, 0x80000000), 9, 0x80000000)},
      {"empty modulus", WithLength(WithLength(pub, 1, 0), 5, 3 + a)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VelmontDecodeError, Encrypt(c.blob)) << c.name;
}

TEST_F(RsaBlobReader, RefusesNumbersNoRealKeyHas) {
  // Builds blobs whose lengths are consistent, so the refusals below come from the numbers
  // themselves and not from the bounds checks.
  auto pack = [](const Bytes& n, const Bytes& e) {
    uint8_t* blob = nullptr;
    int size = Velmont_PackKeyBlob(n.data(), n.size(), e.data(), e.size(), nullptr, 0, &blob);
    return Take(blob, size);
  };
  Bytes e = {1, 0, 1};
  // 2049 bytes are 16392 bits, one byte above the limit. The first byte is then set to 0xc5 so
  // that the top bit is set and the number really has that many bits.
  Bytes n = Pattern(2049, 1);
  n[0] = 0xc5;
  EXPECT_EQ(VelmontDecodeError, Encrypt(pack(n, e))) << "modulus above 16384 bits";
  EXPECT_EQ(VelmontDecodeError, Encrypt(pack({0xc1, 0x02}, e))) << "exponent longer than the modulus";
}

TEST_F(RsaBlobReader, PrivateUseNeedsThePrivateExponent) {
  EXPECT_EQ(VelmontOk, Sign(s_pair->privateBlob));
  // The public blob is well formed, but its d has length zero, which is enough for encrypting and
  // not for signing.
  EXPECT_EQ(VelmontDecodeError, Sign(s_pair->publicBlob));
  Bytes priv = s_pair->privateBlob;
  // With the last byte gone, d ends one byte past the blob.
  EXPECT_EQ(VelmontDecodeError, Sign(Bytes(priv.begin(), priv.end() - 1)));
  EXPECT_EQ(VelmontDecodeError, Sign(WithLength(priv, 9, 0xFFFFFFF0)));
}

TEST(EcBlobReader, RefusesPointsOffTheCurveAndScalarsOutOfRange) {
  const int type = VelmontKeyEc | VelmontCurveSecp256k1;
  KeyPair pair = GenerateKeyPair(type);
  Bytes offCurve = pair.publicBlob;
  // Changes the lowest bit of y and leaves x as it was, so the length and prefix stay right and
  // only the curve equation fails.
  offCurve.back() ^= 1;
  Bytes compressedTooLong = pair.publicBlob;
  // Prefix 2 announces a compressed point of 33 bytes, while 65 are present.
  compressedTooLong[0] = 2;
  // The group order of secp256k1. Valid scalars run from 1 to the order less one, so this is the
  // smallest value that is too large; zero, in the list below, is the other edge.
  const Bytes order = FromHex("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141");
  Bytes data = Pattern(32);
  uint8_t* out = nullptr;
  int outLength = 0;
  // Zero bytes in front of a point are tolerated, so the all-zero blobs check that zeros with no
  // point behind them are not.
  for (const Bytes& pub : {offCurve, compressedTooLong, Bytes{4}, Bytes(65, 0), Bytes{0, 0, 0}}) {
    EXPECT_EQ(VelmontDecodeError,
              Velmont_PublicEncrypt(data.data(), data.size(), pub.data(), pub.size(), &out, &outLength, type))
        << Hex(pub);
    EXPECT_EQ(nullptr, out);
  }
  for (const Bytes& priv : {Bytes(32, 0), order, Bytes(40, 0xff)}) {
    EXPECT_EQ(VelmontDecodeError,
              Velmont_Sign(data.data(), data.size(), priv.data(), priv.size(), &out, &outLength, type))
        << Hex(priv);
    EXPECT_EQ(nullptr, out);
  }
}

// Blobs are read as big-endian numbers, where zeros in front do not change the value. Encrypting
// with the padded public key and decrypting with the padded private key must give the data back,
// so both readers are covered by one round trip.
TEST(EcBlobReader, LeadingZeroBytesOfTheNumberAreAccepted) {
  const int type = VelmontKeyEc | VelmontCurveSecp256k1;
  KeyPair pair = GenerateKeyPair(type);
  Bytes data = Pattern(20);
  Bytes padded(2, 0);
  padded.insert(padded.end(), pair.publicBlob.begin(), pair.publicBlob.end());
  uint8_t* out = nullptr;
  int outLength = 0;
  ASSERT_EQ(VelmontOk, Velmont_PublicEncrypt(data.data(), data.size(), padded.data(), padded.size(), &out,
                                             &outLength, type));
  Bytes message = Take(out, outLength);
  // assign drops the padded public key before the private one is built in the same buffer.
  padded.assign(3, 0);
  padded.insert(padded.end(), pair.privateBlob.begin(), pair.privateBlob.end());
  ASSERT_EQ(VelmontOk, Velmont_PrivateDecrypt(message.data(), message.size(), padded.data(), padded.size(), &out,
                                              &outLength, type));
  EXPECT_EQ(Hex(data), Hex(Take(out, outLength)));
}

class SharedKey : public testing::TestWithParam<Curve> {};

TEST_P(SharedKey, BothSidesDeriveTheSameTwentyBytes) {
  const Curve& c = GetParam();
  KeyPair alice = GenerateKeyPair(c.keyType), bob = GenerateKeyPair(c.keyType);
  // Uses EXPECT because a fatal ASSERT cannot be used in a lambda that returns a value. After a
  // failure the result may be empty, which the size check on the first key catches.
  auto shared = [&](const KeyPair& own, const KeyPair& peer) {
    uint8_t* out = nullptr;
    int outLength = 0;
    EXPECT_EQ(VelmontOk, Velmont_ComputeSharedKey(peer.publicBlob.data(), peer.publicBlob.size(),
                                                  own.privateBlob.data(), own.privateBlob.size(), &out,
                                                  &outLength, c.keyType));
    return Take(out, outLength);
  };
  Bytes key = shared(alice, bob);
  // The length is the same on every curve: the secret is hashed with SHA-1, as the checker command
  // below does, and that digest has 20 bytes.
  ASSERT_EQ(20u, key.size());
  EXPECT_EQ(Hex(key), Hex(shared(bob, alice)));
  if (c.pythonKnowsIt && HavePythonCrypto()) {
    EXPECT_EQ(Hex(key) + "\n", RunChecker(std::string("ecdh-sha1 ") + c.name + " " + Hex(alice.privateBlob) + " " +
                                          Hex(bob.publicBlob)));
  }
}

INSTANTIATE_TEST_SUITE_P(Curves, SharedKey, testing::ValuesIn(kCurves), CurveName);

TEST(SharedKey, RefusesBadKeysAndTypes) {
  KeyPair pair = GenerateKeyPair(VelmontKeyEc);
  uint8_t* out = nullptr;
  int outLength = 0;
  Bytes bad = pair.publicBlob;
  // Byte 0 is the prefix, so byte 5 lies inside x and the point no longer fits the curve.
  bad[5] ^= 1;
  EXPECT_EQ(VelmontDecodeError, Velmont_ComputeSharedKey(bad.data(), bad.size(), pair.privateBlob.data(),
                                                         pair.privateBlob.size(), &out, &outLength, VelmontKeyEc));
  EXPECT_EQ(VelmontUnsupported,
            Velmont_ComputeSharedKey(pair.publicBlob.data(), pair.publicBlob.size(), pair.privateBlob.data(),
                                     pair.privateBlob.size(), &out, &outLength, VelmontKeyRsa));
  EXPECT_EQ(VelmontUnsupported,
            Velmont_ComputeSharedKey(pair.publicBlob.data(), pair.publicBlob.size(), pair.privateBlob.data(),
                                     pair.privateBlob.size(), &out, &outLength, 0x50000));
  EXPECT_EQ(VelmontBadArguments, Velmont_ComputeSharedKey(nullptr, 0, pair.privateBlob.data(),
                                                          pair.privateBlob.size(), &out, &outLength, VelmontKeyEc));
  // All four refused calls share out, so this one check covers them together.
  EXPECT_EQ(nullptr, out);
}

TEST(BigNum, Rfc3526PrimesBySize) {
  for (int bits : {1536, 2048, 3072, 4096, 6144, 8192}) {
    BIGNUM* prime = Velmont_BigNumRfc3526Prime(bits);
    ASSERT_NE(nullptr, prime) << bits;
    EXPECT_EQ(bits, BN_num_bits(prime));
    BIGNUM* copy = Velmont_BigNumNew();
    // The copy function returns its destination, which the comparison relies on. Copy and prime
    // are separate numbers, and each is freed on its own.
    ASSERT_EQ(copy, Velmont_BigNumCopy(copy, prime));
    EXPECT_EQ(0, Velmont_BigNumCompare(copy, prime));
    EXPECT_FALSE(Velmont_BigNumIsZero(copy));
    Velmont_BigNumFree(copy);
    Velmont_BigNumFree(prime);
  }
  // RFC 3526 defines no 1024-bit group, so this size, like zero, gives null instead of a nearby
  // prime.
  EXPECT_EQ(nullptr, Velmont_BigNumRfc3526Prime(1024));
  EXPECT_EQ(nullptr, Velmont_BigNumRfc3526Prime(0));
}

}  // namespace

// ECIES messages: round trips, layout read by an independent reader, and
// messages whose fields are damaged, cut or oversized.

#include <gtest/gtest.h>

#include "KeyTestTools.h"

using namespace cryptotest;

namespace {

// Runs one public-key encryption and hands the output back as Bytes. The out pointer starts as
// null and goes through Take whatever the return code is, so after a failure *message is replaced
// as well and keeps nothing from an earlier call.
int Encrypt(const Bytes& data, const Bytes& publicBlob, int keyType, Bytes* message) {
  uint8_t* out = nullptr;
  int outLength = 0;
  int rc = Velmont_PublicEncrypt(data.data(), data.size(), publicBlob.data(), publicBlob.size(), &out, &outLength,
                                 keyType);
  *message = Take(out, outLength);
  return rc;
}

// Counterpart of Encrypt that also checks a rule of the library on each call: a failed decryption
// must leave the output pointer null. Every test that decrypts through this helper therefore
// checks that rule as well as the return code.
int Decrypt(const Bytes& message, const Bytes& privateBlob, int keyType, Bytes* data) {
  uint8_t* out = nullptr;
  int outLength = 0;
  int rc = Velmont_PrivateDecrypt(message.data(), message.size(), privateBlob.data(), privateBlob.size(), &out,
                                  &outLength, keyType);
  // Has to come before Take is given the pointer, while out still holds exactly what the library
  // left in it.
  bool noOutputOnFailure = rc == VelmontOk || out == nullptr;
  EXPECT_TRUE(noOutputOnFailure) << "failure " << rc << " left an output";
  *data = Take(out, outLength);
  return rc;
}

// Each byte is widened to uint32_t before its shift, because a byte of 0x80 or more shifted by 24
// would not fit a signed int. The bytes 21 00 00 00 read as 33. There is no bounds check, so four
// bytes must exist from at on.
uint32_t Le32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Takes the message by value, so the caller's good copy stays intact and the total size never
// changes; only the length field lies. Writing 32 at offset 1 stores 20 00 00 00.
Bytes WithLe32(Bytes b, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    b[at + i] = static_cast<uint8_t>(value >> (8 * i));
  return b;
}

class Ecies : public testing::TestWithParam<Curve> {};

TEST_P(Ecies, RoundTripsInTheDocumentedLayout) {
  const Curve& c = GetParam();
  KeyPair pair = GenerateKeyPair(c.keyType);
  std::vector<std::string> checks;
  std::string expected;
  for (size_t size : {1, 16, 1000}) {
    Bytes data = Pattern(size, 3), message, back;
    ASSERT_EQ(VelmontOk, Encrypt(data, pair.publicBlob, c.keyType, &message));
    // A compressed point is one prefix byte plus the x coordinate: 33 bytes on secp256k1, 67 on
    // secp521r1.
    const size_t p = 1 + c.fieldBytes;
    // The 9 is the first byte plus two 4-byte length fields, and 20 is the MAC. The ciphertext is
    // as long as the data, so 16 bytes on secp256k1 give 9 + 33 + 20 + 16 = 78. This must be an
    // ASSERT, since the lines below index into the message.
    ASSERT_EQ(9 + p + 20 + size, message.size());
    EXPECT_EQ(1, message[0]);
    EXPECT_EQ(p, Le32(message, 1));
    EXPECT_TRUE(message[5] == 2 || message[5] == 3) << "compressed point";
    EXPECT_EQ(20u, Le32(message, 5 + p));
    ASSERT_EQ(VelmontOk, Decrypt(message, pair.privateBlob, c.keyType, &back));
    EXPECT_EQ(Hex(data), Hex(back));
    // Checker requests are gathered here and run together after the loop. The expected text grows
    // by one line per request, so both must be added to in the same order.
    checks.push_back(std::string("ecies-decrypt ") + c.name + " " + Hex(pair.privateBlob) + " " + Hex(message));
    expected += Hex(data) + "\n";
  }
  // Curves the checker lacks, here secp192k1, still get the layout and round-trip checks above.
  if (c.pythonKnowsIt && HavePythonCrypto()) {
    EXPECT_EQ(expected, RunChecker(checks)) << "independent reader";
  }
}

INSTANTIATE_TEST_SUITE_P(Curves, Ecies, testing::ValuesIn(kCurves), CurveName);

// Gives each test a fresh key pair and a good message to damage. With 50 data bytes the message is
// laid out as: first byte at 0, point length at 1, point at 5, MAC length at 38, MAC at 42,
// ciphertext at 62, end at 112.
class EciesMessage : public testing::Test {
protected:
  static constexpr int kType = VelmontKeyEc | VelmontCurveSecp256k1;
  static constexpr size_t kPoint = 33;
  static constexpr size_t kMacAt = 9 + kPoint;
  static constexpr size_t kCipherAt = kMacAt + 20;

  void SetUp() override {
    m_pair = GenerateKeyPair(kType);
    m_data = Pattern(50, 8);
    ASSERT_EQ(VelmontOk, Encrypt(m_data, m_pair.publicBlob, kType, &m_message));
    // The offsets used by the tests hold only for this size, 62 + 50 = 112. A fatal failure in
    // SetUp keeps the test body from running on a message of another shape.
    ASSERT_EQ(kCipherAt + m_data.size(), m_message.size());
  }
  int DecryptCode(const Bytes& message) {
    Bytes data;
    return Decrypt(message, m_pair.privateBlob, kType, &data);
  }

  KeyPair m_pair;
  Bytes m_data;
  Bytes m_message;
};

TEST_F(EciesMessage, DamagedContentIsRefused) {
  const struct {
    const char* name;
    size_t at;
    int expected;
  } cases[] = {
      {"ciphertext", kCipherAt + 10, VelmontReadError},
      {"last ciphertext byte", kCipherAt + 49, VelmontReadError},
      {"MAC", kMacAt + 3, VelmontReadError},
      {"point prefix", 5, VelmontDecodeError},
  };
  for (const auto& c : cases) {
    Bytes damaged = m_message;
    // Bit 4 turns the point prefix 2 or 3 into 0x12 or 0x13, neither of which is a point format.
    // Flipping bit 0 would only swap 2 and 3, and the point would still decode.
    damaged[c.at] ^= 0x10;
    EXPECT_EQ(c.expected, DecryptCode(damaged)) << c.name;
  }
  Bytes other;
  // The message is intact and decodes under any key of the curve, so the wrong recipient shows up
  // with the same code as a damaged MAC.
  EXPECT_EQ(VelmontReadError, Decrypt(m_message, GenerateKeyPair(kType).privateBlob, kType, &other))
      << "another recipient's key";
}

TEST_F(EciesMessage, FirstByteIsNotExamined) {
  Bytes message = m_message, data;
  // Encryption writes 1 here. Decryption still succeeds with another value, so the byte is not
  // covered by the MAC either.
  message[0] = 0x7f;
  ASSERT_EQ(VelmontOk, Decrypt(message, m_pair.privateBlob, kType, &data));
  EXPECT_EQ(Hex(m_data), Hex(data));
}

TEST_F(EciesMessage, EveryCutMessageIsRefused) {
  // Starts at 1 because an empty message is a bad argument, not a decoding error. The answer
  // changes at 62 bytes, where the MAC is whole and the ciphertext is empty; 61 bytes still fail
  // to decode.
  for (size_t size = 1; size < m_message.size(); ++size) {
    // Cut inside the fields: refused as undecodable; inside the ciphertext: the MAC fails.
    int expected = size < kCipherAt ? VelmontDecodeError : VelmontReadError;
    EXPECT_EQ(expected, DecryptCode(Bytes(m_message.begin(), m_message.begin() + size))) << size << " bytes";
  }
}

TEST_F(EciesMessage, LengthFieldsOutsideTheMessageAreRefused) {
  const uint32_t size = static_cast<uint32_t>(m_message.size());
  // With a size of 112, a point length of 104 leaves 3 bytes where the 4-byte MAC length should
  // be. The MAC starts at 42, so 71 ends one byte past the message and 70 ends exactly with it,
  // leaving an empty ciphertext. The wrapping value is 0xFFFFFFD7: adding 42 gives 1 in 32 bits,
  // which a naive sum would accept. Lengths 70 and 19 stay within the message, so they fail as
  // read errors instead of decode errors.
  const struct {
    const char* name;
    size_t at;
    uint32_t value;
    int expected;
  } cases[] = {
      {"point length all ones", 1, 0xFFFFFFFF, VelmontDecodeError},
      {"point length of the whole message", 1, size, VelmontDecodeError},
      {"point length leaving no room for M", 1, size - 5 - 3, VelmontDecodeError},
      {"point length one short", 1, kPoint - 1, VelmontDecodeError},
      {"MAC length all ones", 5 + kPoint, 0xFFFFFFFF, VelmontDecodeError},
      {"MAC length one past the end", 5 + kPoint, size - uint32_t(kMacAt) + 1, VelmontDecodeError},
      {"MAC length that wraps the sum", 5 + kPoint, 0xFFFFFFFF - uint32_t(kMacAt) + 2, VelmontDecodeError},
      {"MAC length to the end", 5 + kPoint, size - uint32_t(kMacAt), VelmontReadError},
      {"MAC length 19", 5 + kPoint, 19, VelmontReadError},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, DecryptCode(WithLe32(m_message, c.at, c.value))) << c.name;
}

TEST_F(EciesMessage, BadArgumentsAndKeys) {
  Bytes data;
  EXPECT_EQ(VelmontBadArguments, Decrypt(Bytes{}, m_pair.privateBlob, kType, &data));
  // A private scalar of zero is outside the valid range, so the key is refused before the good
  // message matters.
  EXPECT_EQ(VelmontDecodeError, Decrypt(m_message, Bytes(32, 0), kType, &data));
  EXPECT_EQ(VelmontUnsupported, Decrypt(m_message, m_pair.privateBlob, kType | 0x40000, &data));
  EXPECT_EQ(VelmontUnsupported, Decrypt(m_message, m_pair.privateBlob, 5, &data));
  Bytes message;
  EXPECT_EQ(VelmontBadArguments, Encrypt(Bytes{}, m_pair.publicBlob, kType, &message));
  // Called directly because the Encrypt helper always supplies real output pointers.
  EXPECT_EQ(VelmontBadArguments, Ecies_Encrypt(m_data.data(), m_data.size(), nullptr, nullptr, nullptr));
  uint8_t* out = nullptr;
  int outLength = 0;
  EXPECT_EQ(VelmontBadArguments, Ecies_Decrypt(m_message.data(), m_message.size(), nullptr, &out, &outLength));
  EXPECT_EQ(nullptr, out);
}

TEST(EciesKdf, AgreesWithAnIndependentDerivation) {
  if (!HavePythonCrypto())
    GTEST_SKIP() << "python3 with the cryptography package not found";
  Bytes secret = Pattern(32, 6);
  std::vector<std::string> checks;
  std::string derived;
  // The sizes run from a single byte to more than the 32 bytes of the secret, so the output is not
  // tied to the secret's length.
  for (size_t size : {1, 20, 36, 41}) {
    Bytes out(size);
    ASSERT_EQ(VelmontOk, Ecies_Kdf(secret.data(), secret.size(), out.data(), out.size()));
    checks.push_back("kdf " + Hex(secret) + " " + std::to_string(size));
    derived += Hex(out) + "\n";
  }
  EXPECT_EQ(derived, RunChecker(checks));
  Bytes out(4);
  EXPECT_EQ(VelmontReadError, Ecies_Kdf(nullptr, 0, out.data(), 4));
}

// One RSA-512 pair serves the whole suite, made before its first test and deleted after its last.
// Tests share it and must only read it.
class RsaCipher : public testing::Test {
protected:
  static void SetUpTestSuite() { s_pair = new KeyPair(GenerateKeyPair(VelmontKeyRsa | VelmontRsa512)); }
  static void TearDownTestSuite() { delete s_pair; }
  static KeyPair* s_pair;
};
KeyPair* RsaCipher::s_pair = nullptr;

TEST_F(RsaCipher, BothModesRoundTripAndOpenIndependently) {
  RsaNumbers numbers = SplitRsaBlob(s_pair->privateBlob);
  // The key members are references into s_pair, so the table is valid only while the suite's pair
  // lives. In the second mode the roles swap: the private blob encrypts and the public one opens,
  // which is why the checker gets e there instead of d.
  const struct {
    const char* name;
    int keyType;
    const Bytes& encryptKey;
    const Bytes& decryptKey;
    std::string checker;
  } modes[] = {
      {"public key encrypts", VelmontKeyRsa, s_pair->publicBlob, s_pair->privateBlob,
       "rsa-decrypt " + numbers.n + " " + numbers.d},
      {"private key encrypts", VelmontKeyRsaPrivateMode, s_pair->privateBlob, s_pair->publicBlob,
       "rsa-recover " + numbers.n + " " + numbers.e},
  };
  // 40 bytes stay below the 64-byte modulus, so the result is a single 64-byte block.
  Bytes data = Pattern(40, 2);
  for (const auto& m : modes) {
    Bytes cipher, back;
    ASSERT_EQ(VelmontOk, Encrypt(data, m.encryptKey, m.keyType, &cipher)) << m.name;
    EXPECT_EQ(64u, cipher.size());
    ASSERT_EQ(VelmontOk, Decrypt(cipher, m.decryptKey, m.keyType, &back)) << m.name;
    EXPECT_EQ(Hex(data), Hex(back));
    // Decrypt overwrites back even on failure, so this step has to follow the comparison with
    // data.
    Bytes damaged = cipher;
    damaged[3] ^= 1;
    EXPECT_EQ(VelmontBadArguments, Decrypt(damaged, m.decryptKey, m.keyType, &back)) << m.name;
    if (HavePythonCrypto()) {
      EXPECT_EQ(Hex(data) + "\n", RunChecker(m.checker + " " + Hex(cipher))) << m.name;
    }
  }
}

}  // namespace

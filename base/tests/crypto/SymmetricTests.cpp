// Symmetric ciphers against the openssl command on the same keys and IVs.

#include <gtest/gtest.h>

#include "CryptoTestTools.h"
#include "base/Crypto.h"

using namespace cryptotest;

namespace {

// The name becomes the test's suffix, so it must be unique and made of letters, digits or
// underscores. The id and opensslCipher have to name the same cipher for the two sides to agree.
struct CipherCase {
  const char* name;
  int id;
  const char* opensslCipher;
  int keyLength;
  int ivLength;
  int dataLength;
};

// The AES IV's low half crosses a 64-bit boundary after two blocks, so the
// whole 128-bit counter block must be incremented.
const Bytes kIv = FromHex("0001020304050607fffffffffffffffe");

// The high half of an AES id selects the mode and the low half is ignored: 2 and 0x1234 still mean
// CTR, 0x10002 means CBC. The AES key size comes from keyLength. CBC lengths are whole blocks
// because openssl runs with -nopad, while CTR, CFB and OFB may end in a partial one.
const CipherCase kCipherCases[] = {
    {"AesCtr128", VelmontAesCtr, "aes-128-ctr", 16, 16, 100},
    {"AesCtr192", VelmontAesCtr, "aes-192-ctr", 24, 16, 33},
    {"AesCtr256", 2, "aes-256-ctr", 32, 16, 1},
    {"AesCtrLowBitsIgnored", 0x1234, "aes-128-ctr", 16, 16, 40},
    {"AesCbc128", VelmontAesCbc, "aes-128-cbc", 16, 16, 64},
    {"AesCbc256", 0x10002, "aes-256-cbc", 32, 16, 48},
    {"Des3Cbc", VelmontDes3Cbc, "des-ede3-cbc", 24, 8, 64},
    {"Des3Cfb", VelmontDes3Cfb, "des-ede3-cfb", 24, 8, 37},
    {"Des3Ofb", VelmontDes3Ofb, "des-ede3-ofb", 24, 8, 37},
};

class CipherAgreesWithOpenssl : public testing::TestWithParam<CipherCase> {};

TEST_P(CipherAgreesWithOpenssl, EncryptsAsOpensslAndDecryptsBack) {
  if (!HaveOpenssl())
    GTEST_SKIP() << "openssl command not found";
  const CipherCase& c = GetParam();
  Bytes key = Pattern(c.keyLength, 7);
  // Triple DES takes just the first 8 bytes of kIv.
  Bytes iv(kIv.begin(), kIv.begin() + c.ivLength);
  Bytes plain = Pattern(c.dataLength, 99);

  uint8_t* out = nullptr;
  int outLength = 0;
  ASSERT_EQ(VelmontOk, Velmont_Encrypt(plain.data(), plain.size(), key.data(), key.size(), iv.data(), iv.size(),
                                       &out, &outLength, c.id));
  // The decryption below reuses out, so the cipher bytes must be taken first.
  Bytes cipher = Take(out, outLength);

  TempDir dir;
  WriteFile(dir.Path("plain"), plain);
  int status = -1;
  RunCommand("openssl enc -" + std::string(c.opensslCipher) + " -nopad -K " + Hex(key) + " -iv " + Hex(iv) +
                 " -in " + dir.Path("plain") + " -out " + dir.Path("cipher") + " 2>&1",
             &status);
  ASSERT_EQ(0, status);
  EXPECT_EQ(Hex(ReadFile(dir.Path("cipher"))), Hex(cipher));

  ASSERT_EQ(VelmontOk, Velmont_Decrypt(cipher.data(), cipher.size(), key.data(), key.size(), iv.data(), iv.size(),
                                       &out, &outLength, c.id));
  EXPECT_EQ(Hex(plain), Hex(Take(out, outLength)));
}

INSTANTIATE_TEST_SUITE_P(Ciphers, CipherAgreesWithOpenssl, testing::ValuesIn(kCipherCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Padding is plain zeros with no length marker: 17 bytes grow to 32, and decryption returns all 32
// with 15 zeros at the end. A caller needing the true length must keep it elsewhere.
TEST(AesCbc, FillsTheLastBlockWithZeroBytes) {
  Bytes key = Pattern(16, 1);
  Bytes plain = Pattern(17, 2);
  uint8_t* out = nullptr;
  int outLength = 0;
  ASSERT_EQ(VelmontOk, Velmont_Encrypt(plain.data(), 17, key.data(), 16, kIv.data(), 16, &out, &outLength,
                                       VelmontAesCbc));
  Bytes cipher = Take(out, outLength);
  // Asserted, as the decryption below passes 32 as the length and would read past a shorter
  // buffer.
  ASSERT_EQ(32u, cipher.size());

  ASSERT_EQ(VelmontOk, Velmont_Decrypt(cipher.data(), 32, key.data(), 16, kIv.data(), 16, &out, &outLength,
                                       VelmontAesCbc));
  Bytes padded = plain;
  padded.resize(32, 0);
  EXPECT_EQ(Hex(padded), Hex(Take(out, outLength)));

  if (!HaveOpenssl())
    return;
  TempDir dir;
  WriteFile(dir.Path("padded"), padded);
  // With no -out, openssl writes the cipher to standard output. Error output is not merged in as
  // it was above, since it would mix with the bytes.
  std::string hex = Hex(BytesOf(RunCommand("openssl enc -aes-128-cbc -nopad -K " + Hex(key) + " -iv " + Hex(kIv) +
                                           " -in " + dir.Path("padded"))));
  EXPECT_EQ(hex, Hex(cipher));
}

struct RefusedCase {
  const char* name;
  bool encrypt;
  int id;
  int keyLength;
  int ivLength;
  int dataLength;
  int expected;
};

// Some rows fix the order and extent of the checks. The last has zero lengths and still expects
// VelmontUnsupported, so the id is checked first. AES keys of 10 and 12 bytes give
// VelmontUnsupported, but 8 and 40 give VelmontLibraryError. A partial AES CBC block is refused on
// decryption alone, as encryption fills it up; Triple DES CBC refuses 12 bytes, one and a half
// blocks, in both directions.
const RefusedCase kRefusedCases[] = {
    {"AesShortIv", true, VelmontAesCtr, 16, 8, 16, VelmontBadArguments},
    {"AesTwelveByteKey", true, VelmontAesCtr, 12, 16, 16, VelmontUnsupported},
    {"AesTenByteKey", true, VelmontAesCtr, 10, 16, 16, VelmontUnsupported},
    {"AesEightByteKey", true, VelmontAesCtr, 8, 16, 16, VelmontLibraryError},
    {"AesFortyByteKey", true, VelmontAesCbc, 40, 16, 16, VelmontLibraryError},
    {"AesEmptyData", true, VelmontAesCtr, 16, 16, 0, VelmontBadArguments},
    {"AesEmptyKey", true, VelmontAesCtr, 0, 16, 16, VelmontBadArguments},
    {"AesCbcPartialBlockDecrypt", false, VelmontAesCbc, 16, 16, 17, VelmontBadArguments},
    {"Des3ShortKey", true, VelmontDes3Cfb, 16, 8, 16, VelmontBadArguments},
    {"Des3ShortIv", true, VelmontDes3Ofb, 24, 4, 16, VelmontBadArguments},
    {"Des3CbcPartialBlock", true, VelmontDes3Cbc, 24, 8, 12, VelmontBadArguments},
    {"Des3CbcPartialBlockDecrypt", false, VelmontDes3Cbc, 24, 8, 12, VelmontBadArguments},
    {"UnknownHighHalf", true, 0x20000, 16, 16, 16, VelmontUnsupported},
    {"Des3NeighbourId", true, 0x3000b, 24, 8, 16, VelmontUnsupported},
    {"Des3UnknownMode", false, 0x6000a, 24, 8, 16, VelmontUnsupported},
    {"UnknownIdBeforeArguments", true, 0x7fff0000, 0, 0, 0, VelmontUnsupported},
};

class CipherRefuses : public testing::TestWithParam<RefusedCase> {};

TEST_P(CipherRefuses, GivesItsCodeAndNoOutput) {
  const RefusedCase& c = GetParam();
  // One spare byte keeps data() non-null when a case's length is 0, so the refusal comes from the
  // length and not from a null pointer.
  Bytes key = Pattern(c.keyLength + 1, 3);
  Bytes iv = Pattern(c.ivLength + 1, 4);
  Bytes data = Pattern(c.dataLength + 1, 5);
  // Starting from a real pointer and 77 proves that the refused call itself clears both outputs.
  uint8_t sentinel = 0;
  uint8_t* out = &sentinel;
  int outLength = 77;
  auto call = c.encrypt ? Velmont_Encrypt : Velmont_Decrypt;
  EXPECT_EQ(c.expected, call(data.data(), c.dataLength, key.data(), c.keyLength, iv.data(), c.ivLength, &out,
                             &outLength, c.id));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(0, outLength);
}

INSTANTIATE_TEST_SUITE_P(Ciphers, CipherRefuses, testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Cipher, NullPointersAreBadArguments) {
  Bytes key = Pattern(16), iv = Pattern(16), data = Pattern(16);
  uint8_t* out = nullptr;
  int outLength = 0;
  // Id 0 shares its high half with 2 and 0x1234, so it means AES CTR and the 16-byte arguments
  // would be accepted; the null pointer is the one thing wrong in each call.
  EXPECT_EQ(VelmontBadArguments, Velmont_Encrypt(nullptr, 16, key.data(), 16, iv.data(), 16, &out, &outLength, 0));
  EXPECT_EQ(VelmontBadArguments, Velmont_Encrypt(data.data(), 16, nullptr, 16, iv.data(), 16, &out, &outLength, 0));
  EXPECT_EQ(VelmontBadArguments, Velmont_Decrypt(data.data(), 16, key.data(), 16, nullptr, 16, &out, &outLength, 0));
  EXPECT_EQ(VelmontBadArguments, Velmont_Encrypt(data.data(), 16, key.data(), 16, iv.data(), 16, nullptr, &outLength, 0));
  EXPECT_EQ(VelmontBadArguments, Velmont_Encrypt(data.data(), 16, key.data(), 16, iv.data(), 16, &out, nullptr, 0));
}

}  // namespace

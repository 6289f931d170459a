// Digests and HMAC against the openssl command.

#include <gtest/gtest.h>

#include "CryptoTestTools.h"
#include "base/Crypto.h"

using namespace cryptotest;

namespace {

// Pairs the facade's `id` with the name the openssl command uses for the same digest; `size` is
// the digest's length in bytes, half that of its hex text.
struct DigestCase {
  const char* name;
  int id;
  const char* opensslName;
  size_t size;
  bool legacy;  // needs the library's legacy provider
};

const DigestCase kDigests[] = {
    {"Sha1", VelmontSha1, "sha1", 20, false},
    {"Md5", VelmontMd5, "md5", 16, false},
    {"Sha256", VelmontSha256, "sha256", 32, false},
    {"Md4", VelmontMd4, "md4", 16, true},
    {"Sha384", VelmontSha384, "sha384", 48, false},
    {"Sha512", VelmontSha512, "sha512", 64, false},
};

// The hex digest that `openssl dgst -r` prints for a file.
std::string OpensslDigest(const DigestCase& c, const std::string& path, const std::string& extra = "") {
  // Naming any provider stops openssl from loading the default one by itself, so both are named.
  std::string providers = c.legacy ? " -provider legacy -provider default" : "";
  std::string line = RunCommand("openssl dgst -" + std::string(c.opensslName) + providers + extra + " -r " + path);
  // With -r the line starts with the digest, then a blank and the file name. If the command
  // printed nothing, the result is an empty string, which matches no digest.
  return line.substr(0, line.find(' '));
}

class DigestAgreesWithOpenssl : public testing::TestWithParam<DigestCase> {
protected:
  // A skip in SetUp also keeps the test body from running, so the bodies need no check of their
  // own.
  void SetUp() override {
    if (!HaveOpenssl() || (GetParam().legacy && !HaveLegacyProvider()))
      GTEST_SKIP() << "openssl command or its legacy provider not found";
  }
  // gtest builds a new fixture object for each test, so each one has its own folder.
  TempDir m_dir;
};

TEST_P(DigestAgreesWithOpenssl, OfBuffers) {
  const DigestCase& c = GetParam();
  // The empty buffer is a valid input: its data() may be null, and with size 0 the call must still
  // succeed and give the digest of an empty message.
  for (const Bytes& data : {BytesOf("abc"), Pattern(1000), Bytes{}}) {
    WriteFile(m_dir.Path("data"), data);
    uint8_t* out = nullptr;
    int outLength = 0;
    ASSERT_EQ(VelmontOk, Velmont_Digest(data.data(), data.size(), &out, &outLength, c.id));
    ASSERT_EQ(c.size, size_t(outLength));
    EXPECT_EQ(OpensslDigest(c, m_dir.Path("data")), Hex(Take(out, outLength))) << data.size() << " bytes";
  }
}

TEST_P(DigestAgreesWithOpenssl, OfFilesReadInBlocks) {
  const DigestCase& c = GetParam();
  WriteFile(m_dir.Path("data"), Pattern(3000));
  uint8_t* out = nullptr;
  int outLength = 0;
  int rc = Velmont_DigestFile(m_dir.Path("data").c_str(), &out, &outLength, c.id);
  // For MD4 the refusal is the whole expectation. The test stops here because there is no digest
  // to compare.
  if (c.id == VelmontMd4) {
    EXPECT_EQ(VelmontUnsupported, rc) << "MD4 is offered for buffers only";
    EXPECT_EQ(nullptr, out);
    return;
  }
  ASSERT_EQ(VelmontOk, rc);
  ASSERT_EQ(c.size, size_t(outLength));
  EXPECT_EQ(OpensslDigest(c, m_dir.Path("data")), Hex(Take(out, outLength)));
}

INSTANTIATE_TEST_SUITE_P(Digests, DigestAgreesWithOpenssl, testing::ValuesIn(kDigests),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Digest, RefusesUnknownIdsAndBadArguments) {
  Bytes data = Pattern(10);
  uint8_t* out = nullptr;
  int outLength = 0;
  // Ids are plain ints, so a caller can pass values that name no digest; these must give
  // VelmontUnsupported and leave `out` null.
  EXPECT_EQ(VelmontUnsupported, Velmont_Digest(data.data(), 10, &out, &outLength, 1));
  EXPECT_EQ(VelmontUnsupported, Velmont_Digest(data.data(), 10, &out, &outLength, 1024));
  // Null data is refused here because the length is 10; with length 0 an empty buffer is accepted,
  // as OfBuffers shows.
  EXPECT_EQ(VelmontBadArguments, Velmont_Digest(nullptr, 10, &out, &outLength, VelmontSha1));
  EXPECT_EQ(VelmontBadArguments, Velmont_Digest(data.data(), -1, &out, &outLength, VelmontSha1));
  EXPECT_EQ(VelmontBadArguments, Velmont_Digest(data.data(), 10, nullptr, &outLength, VelmontSha1));
  // The calls share `out`, so one check at the end covers all those that were given it.
  EXPECT_EQ(nullptr, out);
}

// Pins down that the code for a missing file depends on the digest: SHA-1 gives VelmontOpenError,
// MD5 and SHA-256 give VelmontLibraryError. A caller therefore cannot rely on VelmontOpenError
// alone to notice a missing file. For MD4 and an unknown id the unsupported digest is reported,
// not the missing file.
TEST(DigestFile, MissingFileGivesTheCodeOfItsDigest) {
  TempDir dir;
  const std::string missing = dir.Path("missing");
  const struct {
    int id;
    int expected;
  } cases[] = {{VelmontSha1, VelmontOpenError},
               {VelmontMd5, VelmontLibraryError},
               {VelmontSha256, VelmontLibraryError},
               {VelmontMd4, VelmontUnsupported},
               {1, VelmontUnsupported}};
  for (const auto& c : cases) {
    // Declared inside the loop so that each case starts from null and its check cannot be affected
    // by the case before.
    uint8_t* out = nullptr;
    int outLength = 0;
    EXPECT_EQ(c.expected, Velmont_DigestFile(missing.c_str(), &out, &outLength, c.id)) << "id " << c.id;
    EXPECT_EQ(nullptr, out);
  }
  uint8_t* out = nullptr;
  int outLength = 0;
  EXPECT_EQ(VelmontBadArguments, Velmont_DigestFile(nullptr, &out, &outLength, VelmontSha1));
}

// For SHA-256 a failed read gives the same code as a missing file. The null `out` shows that no
// digest of a partly read file is handed out.
TEST(DigestFile, ReadErrorIsNotADigest) {
  // Reading a folder fails after it opens.
  TempDir dir;
  uint8_t* out = nullptr;
  int outLength = 0;
  EXPECT_EQ(VelmontLibraryError, Velmont_DigestFile(dir.Path("").c_str(), &out, &outLength, VelmontSha256));
  EXPECT_EQ(nullptr, out);
}

// Same layout as DigestCase without the legacy flag, since neither HMAC digest needs that
// provider.
struct HmacCase {
  const char* name;
  int id;
  const char* opensslName;
  size_t size;
};

class HmacAgreesWithOpenssl : public testing::TestWithParam<HmacCase> {};

// SHA-1 and MD5 both work on blocks of 64 bytes, so the 20-byte key is used as it is, padded with
// zeros, and the 100-byte key takes the path that hashes it first.
TEST_P(HmacAgreesWithOpenssl, WithShortAndLongKeys) {
  if (!HaveOpenssl())
    GTEST_SKIP() << "openssl command not found";
  const HmacCase& c = GetParam();
  TempDir dir;
  Bytes data = Pattern(777, 3);
  WriteFile(dir.Path("data"), data);
  // A key longer than the hash block is hashed first.
  for (const Bytes& key : {Pattern(20, 1), Pattern(100, 2)}) {
    uint8_t* out = nullptr;
    int outLength = 0;
    ASSERT_EQ(VelmontOk, Velmont_Hmac(key.data(), key.size(), data.data(), data.size(), &out, &outLength, c.id));
    ASSERT_EQ(c.size, size_t(outLength));
    // The key is passed as hex because its raw bytes include values that a shell command line
    // could not carry unchanged.
    std::string line = RunCommand("openssl dgst -" + std::string(c.opensslName) + " -mac HMAC -macopt hexkey:" +
                                  Hex(key) + " -r " + dir.Path("data"));
    EXPECT_EQ(line.substr(0, line.find(' ')), Hex(Take(out, outLength))) << key.size() << "-byte key";
  }
}

INSTANTIATE_TEST_SUITE_P(Hmac, HmacAgreesWithOpenssl,
                         testing::Values(HmacCase{"Sha1", VelmontSha1, "sha1", 20},
                                         HmacCase{"Md5", VelmontMd5, "md5", 16}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Hmac, RefusesUnknownIdsAndBadArguments) {
  Bytes key = Pattern(16), data = Pattern(16);
  uint8_t* out = nullptr;
  int outLength = 0;
  // HMAC takes fewer digests than Velmont_Digest: SHA-256 is refused here although it is a valid
  // id there.
  EXPECT_EQ(VelmontUnsupported, Velmont_Hmac(key.data(), 16, data.data(), 16, &out, &outLength, VelmontSha256));
  EXPECT_EQ(VelmontUnsupported, Velmont_Hmac(key.data(), 16, data.data(), 16, &out, &outLength, 1));
  EXPECT_EQ(VelmontBadArguments, Velmont_Hmac(nullptr, 16, data.data(), 16, &out, &outLength, VelmontSha1));
  EXPECT_EQ(VelmontBadArguments, Velmont_Hmac(key.data(), 16, nullptr, 16, &out, &outLength, VelmontSha1));
  // A key of length zero is refused even when its pointer is valid.
  EXPECT_EQ(VelmontBadArguments, Velmont_Hmac(key.data(), 0, data.data(), 16, &out, &outLength, VelmontSha1));
  EXPECT_EQ(nullptr, out);
}

}  // namespace

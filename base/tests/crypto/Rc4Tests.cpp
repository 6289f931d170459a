// RC4 against a published test vector, the openssl command and a reference
// implementation written here for keys of any length.

#include <gtest/gtest.h>

#include <numeric>

#include "CryptoTestTools.h"
#include "base/Crypto.h"

using namespace cryptotest;

namespace {

// Plain RC4: key setup over a 256-entry table, then one table byte XORed into each data byte. The
// key must not be empty, because its length is used as a divisor.
Bytes ReferenceRc4(const Bytes& key, const Bytes& data) {
  uint8_t s[256];
  std::iota(s, s + 256, 0);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + key[i % key.size()]) & 255;
    std::swap(s[i], s[j]);
  }
  Bytes out(data.size());
  for (size_t n = 0, i = 0, j = 0; n < data.size(); ++n) {
    i = (i + 1) & 255;
    j = (j + s[i]) & 255;
    std::swap(s[i], s[j]);
    out[n] = data[n] ^ s[(s[i] + s[j]) & 255];
  }
  return out;
}

// Velmont_Rc4 reports no output length; RC4 keeps the size, so the data's length is used.
Bytes FacadeRc4(const Bytes& key, const Bytes& data) {
  uint8_t* out = nullptr;
  EXPECT_EQ(VelmontOk, Velmont_Rc4(data.data(), data.size(), key.data(), key.size(), &out));
  return Take(out, data.size());
}

TEST(Rc4, MatchesThePublishedFortyBitKeyStream) {
  // XOR with zeros leaves the bare key stream, which can be compared with the vector directly.
  Bytes zeros(16, 0);
  EXPECT_EQ("b2396305f03dc027ccc3524a0a1118a8", Hex(FacadeRc4(FromHex("0102030405"), zeros)));
}

TEST(Rc4, MatchesTheReferenceForAnyKeyLength) {
  Bytes data = Pattern(1000, 9);
  // Key setup takes 256 steps, so 255 is the last length that wraps, 256 is used exactly once, and
  // the final 44 bytes of the 300-byte key have no effect.
  for (size_t keyLength : {1, 5, 16, 255, 256, 300}) {
    Bytes key = Pattern(keyLength, 17);
    EXPECT_EQ(Hex(ReferenceRc4(key, data)), Hex(FacadeRc4(key, data))) << keyLength << "-byte key";
  }
}

TEST(Rc4, AgreesWithOpenssl) {
  if (!HaveLegacyProvider())
    GTEST_SKIP() << "openssl command or its legacy provider not found";
  TempDir dir;
  Bytes key = Pattern(16, 5);
  Bytes data = Pattern(500, 6);
  WriteFile(dir.Path("data"), data);
  // The enc command expects a 16-byte key in hex for -rc4. RC4 lives in OpenSSL's legacy provider,
  // which has to be named; naming it means the default one must be listed too.
  std::string cipher = RunCommand("openssl enc -rc4 -provider legacy -provider default -K " + Hex(key) + " -in " +
                                  dir.Path("data"));
  EXPECT_EQ(Hex(BytesOf(cipher)), Hex(FacadeRc4(key, data)));
}

TEST(Rc4, RefusesBadArguments) {
  Bytes key = Pattern(5), data = Pattern(5);
  uint8_t* out = nullptr;
  EXPECT_EQ(VelmontBadArguments, Velmont_Rc4(nullptr, 5, key.data(), 5, &out));
  EXPECT_EQ(VelmontBadArguments, Velmont_Rc4(data.data(), 0, key.data(), 5, &out));
  EXPECT_EQ(VelmontBadArguments, Velmont_Rc4(data.data(), 5, nullptr, 5, &out));
  EXPECT_EQ(VelmontBadArguments, Velmont_Rc4(data.data(), 5, key.data(), 0, &out));
  EXPECT_EQ(VelmontBadArguments, Velmont_Rc4(data.data(), 5, key.data(), 5, nullptr));
  // The pointer is shared by the refused calls, so one check at the end covers them.
  EXPECT_EQ(nullptr, out);
}

}  // namespace

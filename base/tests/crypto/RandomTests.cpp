// Random bytes and random printable text.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "CryptoTestTools.h"
#include "base/Crypto.h"

using namespace cryptotest;

namespace {

TEST(RandomBytes, FillsTheRequestedLengthWithOrWithoutSeed) {
  Bytes seed = Pattern(32);
  std::vector<Bytes> draws;
  // The casts give both entries one pointer type, as the list needs. A null seed is passed with
  // length 0, the other with its 32 bytes.
  for (const uint8_t* s : {static_cast<const uint8_t*>(nullptr), static_cast<const uint8_t*>(seed.data())}) {
    uint8_t* out = nullptr;
    ASSERT_EQ(VelmontOk, Velmont_RandomBytes(&out, 64, s, s ? 32 : 0));
    draws.push_back(Take(out, 64));
  }
  EXPECT_NE(draws[0], draws[1]) << "two draws gave the same 64 bytes";
}

TEST(RandomBytes, RefusesBadArguments) {
  uint8_t* out = nullptr;
  EXPECT_EQ(VelmontBadArguments, Velmont_RandomBytes(&out, 0, nullptr, 0));
  // Lengths are signed, so a negative one must be refused and not converted to a huge size.
  EXPECT_EQ(VelmontBadArguments, Velmont_RandomBytes(&out, -5, nullptr, 0));
  EXPECT_EQ(VelmontBadArguments, Velmont_RandomBytes(nullptr, 5, nullptr, 0));
  EXPECT_EQ(nullptr, out);
}

TEST(RandomText, IsPrintableAndOfTheRequestedLength) {
  // Length 0 is valid here, unlike for random bytes, and must give an empty string instead of
  // null.
  for (int length : {0, 1, 7, 4000}) {
    char* text = nullptr;
    ASSERT_EQ(VelmontOk, Velmont_RandomText(&text, length, nullptr, 0));
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(size_t(length), std::strlen(text));
    for (int i = 0; i < length; ++i) {
      ASSERT_GE(text[i], '!');
      ASSERT_LE(text[i], '~');
    }
    // The caller owns the text and releases it with free.
    std::free(text);
  }
}

TEST(RandomText, SpreadsOverThePrintableRange) {
  char* text = nullptr;
  ASSERT_EQ(VelmontOk, Velmont_RandomText(&text, 20000, nullptr, 0));
  std::set<char> used(text, text + 20000);
  std::free(text);
  // From '!' to '~' there are 94 characters, each expected about 213 times in 20000 draws, so a
  // fair generator practically always passes 90.
  EXPECT_GT(used.size(), 90u);
}

}  // namespace

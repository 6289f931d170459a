// Velmont_RandomBytes and Velmont_RandomText.

#include "base/Crypto.h"

#include <cmath>
#include <openssl/rand.h>

#include "OpenSslPtr.h"

namespace {

constexpr uint32_t kTextModulus = 0x3FFFFFFF;
constexpr int kPrintableFirst = 33;  // '!'
constexpr int kPrintableSpan = 94;   // '!' to '~'

// The caller's seed is optional and is only mixed into the library's generator, so equal seeds do
// not give equal output.
void AddSeed(const uint8_t* seed, int seedLength) {
  if (seed != nullptr && seedLength > 0)
    RAND_seed(seed, seedLength);
}

}  // namespace

// The caller owns the block on VelmontOk. On each failure after the first check *out is null.
int Velmont_RandomBytes(uint8_t** out, int length, const uint8_t* seed, int seedLength) {
  if (out == nullptr)
    return VelmontBadArguments;
  *out = nullptr;
  if (length <= 0)
    return VelmontBadArguments;
  velmont::Block bytes = velmont::NewBlock(length);
  if (!bytes)
    return VelmontNoMemory;
  AddSeed(seed, seedLength);
  if (RAND_bytes(bytes.get(), length) != 1)
    return VelmontLibraryError;
  *out = bytes.release();
  return VelmontOk;
}

int Velmont_RandomText(char** outText, int length, const uint8_t* seed, int seedLength) {
  if (outText == nullptr)
    return VelmontBadArguments;
  *outText = nullptr;
  // A length of 0 is allowed and gives an empty string. The upper bound keeps length + 3 below
  // from overflowing an int.
  if (length < 0 || length > INT32_MAX - 3)
    return VelmontBadArguments;
  // Character i comes from the four random bytes starting at i.
  velmont::Block bytes = velmont::NewBlock(static_cast<size_t>(length) + 3);
  velmont::Block text = velmont::NewBlock(static_cast<size_t>(length) + 1);
  if (!bytes || !text)
    return VelmontNoMemory;
  AddSeed(seed, seedLength);
  if (RAND_bytes(bytes.get(), length + 3) != 1)
    return VelmontLibraryError;
  const uint8_t* b = bytes.get();
  for (int i = 0; i < length; ++i) {
    uint32_t v = uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 | uint32_t(b[i + 2]) << 16 | uint32_t(b[i + 3]) << 24;
    // The remainder is always less than the modulus, so share stays below 1 and the floor is at
    // most 93, which gives 33 + 93 = 126, '~'. A v of 0x20000000 gives a share just over 0.5, then
    // 47, then character 80, 'P'.
    double share = double(v % kTextModulus) / double(kTextModulus);
    text.get()[i] = static_cast<uint8_t>(kPrintableFirst + static_cast<int>(std::floor(share * kPrintableSpan)));
  }
  text.get()[length] = 0;
  // The text can be worked out from these bytes, so they are wiped before the block is freed.
  OPENSSL_cleanse(bytes.get(), static_cast<size_t>(length) + 3);
  *outText = reinterpret_cast<char*>(text.release());
  return VelmontOk;
}

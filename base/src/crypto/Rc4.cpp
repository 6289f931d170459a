// Velmont_Rc4: RC4 of a buffer under a key of any length, over the suite's
// RC4 core (base/Rc4.h).

#include "base/Crypto.h"

#include "LegacyAlgorithms.h"
#include "base/Rc4.h"

namespace {
// RC4 uses at most this many key bytes.
constexpr int kRc4MaxKeyLength = 256;
}  // namespace

int Velmont_Rc4(const uint8_t* data, int length, const uint8_t* key, int keyLength, uint8_t** out) {
  if (out == nullptr)
    return VelmontBadArguments;
  *out = nullptr;
  if (data == nullptr || key == nullptr || length <= 0 || keyLength <= 0)
    return VelmontBadArguments;
  if (keyLength > kRc4MaxKeyLength)
    keyLength = kRc4MaxKeyLength;
  velmont::Block result = velmont::NewBlock(length);
  if (!result)
    return VelmontNoMemory;
  Rc4Apply(key, keyLength, data, result.get(), length);
  *out = result.release();
  return VelmontOk;
}

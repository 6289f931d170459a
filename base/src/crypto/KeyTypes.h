#pragma once
// Splitting a key type into its family and size.

#include "base/CryptoKeys.h"

namespace velmont {

inline int KeyFamily(int keyType) { return keyType & 0xFFFF; }

// RSA modulus bits for an RSA key type; 0 for an unknown size.
inline int RsaBits(int keyType) {
  uint32_t value = static_cast<uint32_t>(keyType);
  if (value < 0x10000)
    return 1024;
  if (value < 0x20000)
    return 2048;
  if (value < 0x30000)
    return 512;
  return 0;
}

}  // namespace velmont

#pragma once
// Reading and writing the facade's key blobs (layout in base/CryptoKeys.h).
// Readers check every length against the blob before using it and give a null
// key for a blob that cannot be read.

#include <vector>

#include "OpenSslPtr.h"

namespace velmont {

// curveNid: the library's curve identifier.
PkeyPtr ReadEcPublicKey(const uint8_t* blob, int length, int curveNid);
// The public point is computed from the scalar, which must lie in [1, order - 1].
PkeyPtr ReadEcPrivateKey(const uint8_t* blob, int length, int curveNid);
// needPrivate: the blob must carry d.
PkeyPtr ReadRsaKey(const uint8_t* blob, int length, bool needPrivate);

// The EC key's public point, uncompressed; empty on failure.
std::vector<uint8_t> EcPublicPoint(const EVP_PKEY* key);
// The curve of an EC key; null on failure.
GroupPtr EcGroup(const EVP_PKEY* key);
// An EC key on the curve with the given public point, encoded in any SEC 1 form.
PkeyPtr EcKeyFromPoint(const EC_GROUP* group, const uint8_t* point, size_t length);

// A big-endian number's bytes without leading zero bytes (empty for zero).
std::vector<uint8_t> BigNumBytes(const BIGNUM* number);
// A key's big-number parameter; null when the key has none.
BigNumPtr KeyBigNum(const EVP_PKEY* key, const char* name);

// A new malloc block holding bytes; null when memory runs out.
Block CopyToBlock(const std::vector<uint8_t>& bytes);

}  // namespace velmont

/*
 * Converts RSA and EC keys between byte blobs and library key objects. An RSA blob is a 13-byte
 * header with three little-endian lengths, followed by n, e and d; an EC blob is a bare point or
 * scalar. Both EC readers obtain a point, by decoding or by multiplication, and end in
 * EcKeyFromParts. In the other direction, parameters are read out of a key, turned into byte
 * vectors and copied into malloc blocks. Failures surface as null pointers, empty vectors or, when
 * packing, -1, so each step's result must be tested before the next.
 */
#include "KeyBlob.h"

#include <cstring>
#include <openssl/core_names.h>
#include <openssl/objects.h>

#include "base/Crypto.h"

namespace velmont {
namespace {

// One version byte and three 4-byte lengths, for n, e and d: 1 + 3 * 4 = 13.
constexpr size_t kRsaHeaderSize = 13;
// The library's own limit for RSA moduli (16384 bits); a larger one in a blob
// would only cost time.
constexpr uint64_t kRsaMaxModulusBytes = 2048;

// Each byte is widened before its shift, so a high bit in p[3] does not overflow a signed int.
// Reading by bytes also needs no alignment.
uint32_t ReadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Lowest byte first: 256 is stored as 00 01 00 00, which ReadLe32 turns back into 256.
void WriteLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The first call, without a buffer, only measures. The result is empty unless the second call
// writes exactly that many bytes.
std::vector<uint8_t> EncodePoint(const EC_GROUP* group, const EC_POINT* point, point_conversion_form_t form) {
  size_t size = EC_POINT_point2oct(group, point, form, nullptr, 0, nullptr);
  std::vector<uint8_t> bytes(size);
  if (size == 0 || EC_POINT_point2oct(group, point, form, bytes.data(), size, nullptr) != size)
    bytes.clear();
  return bytes;
}

// Builds an EC key from its curve, public point and (optional) private scalar.
PkeyPtr EcKeyFromParts(const EC_GROUP* group, const EC_POINT* point, const BIGNUM* scalar) {
  std::vector<uint8_t> encoded = EncodePoint(group, point, POINT_CONVERSION_UNCOMPRESSED);
  const char* curve = OBJ_nid2sn(EC_GROUP_get_curve_name(group));
  ParamBldPtr build(OSSL_PARAM_BLD_new());
  if (encoded.empty() || curve == nullptr || !build ||
      OSSL_PARAM_BLD_push_utf8_string(build.get(), OSSL_PKEY_PARAM_GROUP_NAME, curve, 0) != 1 ||
      OSSL_PARAM_BLD_push_octet_string(build.get(), OSSL_PKEY_PARAM_PUB_KEY, encoded.data(), encoded.size()) != 1 ||
      (scalar != nullptr && OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_PRIV_KEY, scalar) != 1))
    return nullptr;
  // The builder refers to the encoded point and the scalar until this call copies them, so both
  // must still be alive here.
  ParamsPtr params(OSSL_PARAM_BLD_to_param(build.get()));
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  EVP_PKEY* key = nullptr;
  // Without a scalar the selection must be the public key alone, since no private parameter was
  // pushed.
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &key, scalar ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
    return nullptr;
  return PkeyPtr(key);
}

}  // namespace

PkeyPtr EcKeyFromPoint(const EC_GROUP* group, const uint8_t* point, size_t length) {
  PointPtr p(EC_POINT_new(group));
  // The library checks that a decoded point lies on the curve.
  if (!p || length == 0 || EC_POINT_oct2point(group, p.get(), point, length, nullptr) != 1 ||
      EC_POINT_is_at_infinity(group, p.get()))
    return nullptr;
  return EcKeyFromParts(group, p.get(), nullptr);
}

PkeyPtr ReadEcPublicKey(const uint8_t* blob, int length, int curveNid) {
  if (blob == nullptr || length <= 0)
    return nullptr;
  GroupPtr group(EC_GROUP_new_by_curve_name(curveNid));
  if (!group)
    return nullptr;
  // The blob is the point taken as one number: leading zero bytes carry nothing.
  size_t size = static_cast<size_t>(length);
  // A SEC 1 point starts with a nonzero form byte (02, 03 or 04), so stripping stops there. An
  // all-zero blob shrinks to length 0, which EcKeyFromPoint refuses.
  while (size > 0 && *blob == 0) {
    ++blob;
    --size;
  }
  return EcKeyFromPoint(group.get(), blob, size);
}

PkeyPtr ReadEcPrivateKey(const uint8_t* blob, int length, int curveNid) {
  if (blob == nullptr || length <= 0)
    return nullptr;
  GroupPtr group(EC_GROUP_new_by_curve_name(curveNid));
  BigNumPtr scalar(BN_bin2bn(blob, length, nullptr));
  if (!group || !scalar || BN_is_zero(scalar.get()) || BN_cmp(scalar.get(), EC_GROUP_get0_order(group.get())) >= 0)
    return nullptr;
  PointPtr point(EC_POINT_new(group.get()));
  // With only the first scalar given, this multiplies the curve's generator, which yields the
  // public point.
  if (!point || EC_POINT_mul(group.get(), point.get(), scalar.get(), nullptr, nullptr, nullptr) != 1)
    return nullptr;
  return EcKeyFromParts(group.get(), point.get(), scalar.get());
}

PkeyPtr ReadRsaKey(const uint8_t* blob, int length, bool needPrivate) {
  if (blob == nullptr || length < static_cast<int>(kRsaHeaderSize))
    return nullptr;
  // Byte 0 is the format version and is not examined.
  uint64_t a = ReadLe32(blob + 1);
  uint64_t b = ReadLe32(blob + 5);
  uint64_t c = ReadLe32(blob + 9);
  // The sum is taken in 64 bits, so three 32-bit lengths cannot wrap around. With a = 256, b = 3
  // and c = 256 the blob needs 13 + 515 = 528 bytes; longer blobs pass and the extra bytes are
  // ignored.
  if (kRsaHeaderSize + a + b + c > static_cast<uint64_t>(length) || a == 0 || b == 0 || (needPrivate && c == 0) ||
      a > kRsaMaxModulusBytes || b > a || c > a)
    return nullptr;
  const uint8_t* p = blob + kRsaHeaderSize;
  BigNumPtr n(BN_bin2bn(p, static_cast<int>(a), nullptr));
  BigNumPtr e(BN_bin2bn(p + a, static_cast<int>(b), nullptr));
  // d is read whenever the blob has one, even if needPrivate is false; the result is then a full
  // key pair.
  BigNumPtr d(c > 0 ? BN_bin2bn(p + a + b, static_cast<int>(c), nullptr) : nullptr);
  ParamBldPtr build(OSSL_PARAM_BLD_new());
  if (!n || !e || (c > 0 && !d) || !build || OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
      OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1 ||
      (d && OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_D, d.get()) != 1))
    return nullptr;
  ParamsPtr params(OSSL_PARAM_BLD_to_param(build.get()));
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* key = nullptr;
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &key, d ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
    return nullptr;
  return PkeyPtr(key);
}

// Goes from the key's group name to a curve identifier and builds a new group, owned by the
// caller. A curve without a known short name gives null.
GroupPtr EcGroup(const EVP_PKEY* key) {
  char name[80];
  size_t size = 0;
  if (EVP_PKEY_get_group_name(key, name, sizeof name, &size) != 1)
    return nullptr;
  int nid = OBJ_sn2nid(name);
  return GroupPtr(nid != NID_undef ? EC_GROUP_new_by_curve_name(nid) : nullptr);
}

std::vector<uint8_t> EcPublicPoint(const EVP_PKEY* key) {
  GroupPtr group = EcGroup(key);
  size_t size = 0;
  if (!group || EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, nullptr, 0, &size) != 1)
    return {};
  std::vector<uint8_t> encoded(size);
  if (EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, encoded.data(), size, &size) != 1)
    return {};
  // Decoding and encoding again fixes the form: the key may hand out a compressed point, but
  // callers get 04, X, Y, which is 65 bytes on a 256-bit curve.
  PointPtr point(EC_POINT_new(group.get()));
  if (!point || EC_POINT_oct2point(group.get(), point.get(), encoded.data(), size, nullptr) != 1)
    return {};
  return EncodePoint(group.get(), point.get(), POINT_CONVERSION_UNCOMPRESSED);
}

// 65537 becomes 01 00 01. Because leading zeros are dropped, the length can vary between keys of
// the same size.
std::vector<uint8_t> BigNumBytes(const BIGNUM* number) {
  std::vector<uint8_t> bytes(BN_num_bytes(number));
  BN_bn2bin(number, bytes.data());
  return bytes;
}

BigNumPtr KeyBigNum(const EVP_PKEY* key, const char* name) {
  // Must start as null, so that the library allocates the number; the returned pointer then owns
  // it.
  BIGNUM* number = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &number) != 1)
    return nullptr;
  return BigNumPtr(number);
}

// An empty vector still gives a non-null block, because NewBlock allocates at least one byte; null
// therefore means only a failed allocation.
Block CopyToBlock(const std::vector<uint8_t>& bytes) {
  Block block = NewBlock(bytes.size());
  if (block && !bytes.empty())
    std::memcpy(block.get(), bytes.data(), bytes.size());
  return block;
}

}  // namespace velmont

// Returns the blob's size, or -1 with a null blob. A dLength of 0 packs a public key, and d may
// then be null: 256 bytes of n and 3 of e give 13 + 259 = 272.
int Velmont_PackKeyBlob(const uint8_t* n, int nLength, const uint8_t* e, int eLength, const uint8_t* d,
                        int dLength, uint8_t** outBlob) {
  if (outBlob == nullptr)
    return -1;
  *outBlob = nullptr;
  if (n == nullptr || e == nullptr || nLength < 0 || eLength < 0 || dLength < 0 || (dLength > 0 && d == nullptr))
    return -1;
  uint64_t total = velmont::kRsaHeaderSize + uint64_t(nLength) + uint64_t(eLength) + uint64_t(dLength);
  // The size is returned as an int, so a larger total has to be refused before allocating.
  if (total > INT32_MAX)
    return -1;
  velmont::Block blob = velmont::NewBlock(total);
  if (!blob)
    return -1;
  uint8_t* p = blob.get();
  p[0] = 1;
  velmont::WriteLe32(p + 1, nLength);
  velmont::WriteLe32(p + 5, eLength);
  velmont::WriteLe32(p + 9, dLength);
  p += velmont::kRsaHeaderSize;
  std::memcpy(p, n, nLength);
  std::memcpy(p + nLength, e, eLength);
  if (dLength > 0)
    std::memcpy(p + nLength + eLength, d, dLength);
  *outBlob = blob.release();
  return static_cast<int>(total);
}

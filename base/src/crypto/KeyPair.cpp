// Velmont_CurveNid and Velmont_GenerateKeyPair.

#include "base/Crypto.h"

#include <openssl/core_names.h>
#include <openssl/objects.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include "KeyBlob.h"
#include "KeyTypes.h"

namespace {

using velmont::Block;
using velmont::PkeyPtr;

// Holds the caller's four output addresses without owning them. Velmont_GenerateKeyPair has
// checked that none is null, so the generators need not.
struct KeyPairOut {
  uint8_t** privateBlob;
  int* privateLength;
  uint8_t** publicBlob;
  int* publicLength;

  // Called only once both blobs exist, so the caller gets a whole pair or the cleared outputs.
  // Releasing the blocks passes their ownership to the caller.
  int Hand(Block privateKey, int privateSize, Block publicKey, int publicSize) {
    *privateBlob = privateKey.release();
    *privateLength = privateSize;
    *publicBlob = publicKey.release();
    *publicLength = publicSize;
    return VelmontOk;
  }
};

// The private blob is the bare scalar without leading zeros, the public one the uncompressed
// point; ReadEcPrivateKey and ReadEcPublicKey take these forms.
int GenerateEc(KeyPairOut out, const uint8_t* seed, int seedLength, int keyType) {
  int nid = Velmont_CurveNid(keyType);
  if (nid == NID_undef)
    return VelmontUnsupported;
  // The seed is mixed into the library's random generator and does not replace its state, so the
  // same seed does not reproduce a key.
  if (seed != nullptr && seedLength > 0)
    RAND_seed(seed, seedLength);
  velmont::PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  if (!ctx)
    return VelmontNoMemory;
  EVP_PKEY* generated = nullptr;
  if (EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_group_name(ctx.get(), OBJ_nid2sn(nid)) != 1 ||
      EVP_PKEY_generate(ctx.get(), &generated) != 1)
    return VelmontLibraryError;
  PkeyPtr key(generated);

  std::vector<uint8_t> point = velmont::EcPublicPoint(key.get());
  velmont::BigNumPtr scalar = velmont::KeyBigNum(key.get(), OSSL_PKEY_PARAM_PRIV_KEY);
  if (point.empty() || !scalar)
    return VelmontLibraryError;
  std::vector<uint8_t> scalarBytes = velmont::BigNumBytes(scalar.get());
  Block publicBlob = velmont::CopyToBlock(point);
  Block privateBlob = velmont::CopyToBlock(scalarBytes);
  // Clears the temporary copy of the private scalar before any return. The vector keeps its size,
  // which is still used below.
  OPENSSL_cleanse(scalarBytes.data(), scalarBytes.size());
  if (!publicBlob || !privateBlob)
    return VelmontNoMemory;
  return out.Hand(std::move(privateBlob), static_cast<int>(scalarBytes.size()), std::move(publicBlob),
                  static_cast<int>(point.size()));
}

// An RSA blob of the key's n, e and, when withPrivate, d.
int PackRsa(const EVP_PKEY* key, bool withPrivate, Block& blob, int& size) {
  velmont::BigNumPtr n = velmont::KeyBigNum(key, OSSL_PKEY_PARAM_RSA_N);
  velmont::BigNumPtr e = velmont::KeyBigNum(key, OSSL_PKEY_PARAM_RSA_E);
  velmont::BigNumPtr d = withPrivate ? velmont::KeyBigNum(key, OSSL_PKEY_PARAM_RSA_D) : nullptr;
  if (!n || !e || (withPrivate && !d))
    return VelmontLibraryError;
  std::vector<uint8_t> nb = velmont::BigNumBytes(n.get());
  std::vector<uint8_t> eb = velmont::BigNumBytes(e.get());
  std::vector<uint8_t> db = d ? velmont::BigNumBytes(d.get()) : std::vector<uint8_t>();
  uint8_t* packed = nullptr;
  // For a public blob db is empty and its pointer may be null, which the packer accepts with
  // length 0.
  size = Velmont_PackKeyBlob(nb.data(), static_cast<int>(nb.size()), eb.data(), static_cast<int>(eb.size()),
                             db.data(), static_cast<int>(db.size()), &packed);
  OPENSSL_cleanse(db.data(), db.size());
  // Takes ownership of the packed block; after a failure packed is null and blob stays empty.
  blob.reset(packed);
  return size < 0 ? VelmontNoMemory : VelmontOk;
}

int GenerateRsa(KeyPairOut out, int keyType) {
  // The upper 16 bits of the key type choose the size: 0 gives 1024, 1 gives 2048 and 2 gives 512
  // bits.
  int bits = velmont::RsaBits(keyType);
  if (bits == 0)
    return VelmontUnsupported;
  velmont::PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  if (!ctx)
    return VelmontNoMemory;
  EVP_PKEY* generated = nullptr;
  // The library's default public exponent is 65537.
  if (EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), bits) != 1 ||
      EVP_PKEY_generate(ctx.get(), &generated) != 1)
    return VelmontDecodeError;
  PkeyPtr key(generated);
  Block privateBlob, publicBlob;
  int privateSize = 0, publicSize = 0;
  // The same key is packed twice, with and without d. If the second packing fails, the first blob
  // is freed on return.
  int rc = PackRsa(key.get(), true, privateBlob, privateSize);
  if (rc == VelmontOk)
    rc = PackRsa(key.get(), false, publicBlob, publicSize);
  if (rc != VelmontOk)
    return rc;
  return out.Hand(std::move(privateBlob), privateSize, std::move(publicBlob), publicSize);
}

}  // namespace

int Velmont_CurveNid(int keyType) {
  // The upper half selects the curve and the lower half is the family, so 0x20000 plus the family
  // gives 2, secp384r1. The unsigned cast keeps a negative key type from shifting in sign bits.
  switch (static_cast<uint32_t>(keyType) >> 16) {
    case 0: return NID_secp192k1;
    case 1: return NID_secp256k1;
    case 2: return NID_secp384r1;
    case 3: return NID_secp521r1;
    default: return NID_undef;
  }
}

// Clears the outputs, then dispatches on the lower 16 bits of the key type. The caller owns both
// blobs on success.
int Velmont_GenerateKeyPair(uint8_t** privateBlob, int* privateLength, uint8_t** publicBlob, int* publicLength,
                            const uint8_t* seed, int seedLength, int keyType) {
  if (privateBlob == nullptr || privateLength == nullptr || publicBlob == nullptr || publicLength == nullptr)
    return VelmontBadArguments;
  *privateBlob = *publicBlob = nullptr;
  *privateLength = *publicLength = 0;
  KeyPairOut out{privateBlob, privateLength, publicBlob, publicLength};
  switch (velmont::KeyFamily(keyType)) {
    case VelmontKeyEc: return GenerateEc(out, seed, seedLength, keyType);
    // The seed is not passed on: it has no effect on RSA keys.
    case VelmontKeyRsa: return GenerateRsa(out, keyType);
    default: return VelmontUnsupported;
  }
}

// Velmont_ComputeSharedKey: SHA-1 of the ECDH secret.

#include "base/Crypto.h"

#include "Ecdh.h"
#include "KeyBlob.h"
#include "KeyTypes.h"

// Each side passes its own private key and the other's public key, and both arrive at the same
// digest. The outputs are cleared before the remaining checks.
int Velmont_ComputeSharedKey(const uint8_t* publicKey, int publicLength, const uint8_t* privateKey,
                             int privateLength, uint8_t** outKey, int* outLength, int keyType) {
  if (outKey == nullptr || outLength == nullptr)
    return VelmontBadArguments;
  *outKey = nullptr;
  *outLength = 0;
  int nid = Velmont_CurveNid(keyType);
  if (velmont::KeyFamily(keyType) != VelmontKeyEc || nid == 0)
    return VelmontUnsupported;
  if (publicKey == nullptr || publicLength <= 0 || privateKey == nullptr || privateLength <= 0)
    return VelmontBadArguments;
  // Both blobs are read on the curve that keyType names, because ECDH needs the two keys on one
  // curve.
  velmont::PkeyPtr peer = velmont::ReadEcPublicKey(publicKey, publicLength, nid);
  velmont::PkeyPtr own = velmont::ReadEcPrivateKey(privateKey, privateLength, nid);
  if (!peer || !own)
    return VelmontDecodeError;
  std::vector<uint8_t> secret = velmont::EcdhSecret(own.get(), peer.get());
  if (secret.empty())
    return VelmontLibraryError;
  // The result is held in rc so that the secret is wiped before returning, even if the digest
  // fails.
  int rc = Velmont_Digest(secret.data(), static_cast<int>(secret.size()), outKey, outLength, VelmontSha1);
  OPENSSL_cleanse(secret.data(), secret.size());
  return rc;
}

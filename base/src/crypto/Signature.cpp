// Velmont_Sign and Velmont_Verify: ECDSA over SHA-256, RSA over the data itself.

#include "base/Crypto.h"

#include <cstring>
#include <openssl/err.h>

#include "KeyBlob.h"
#include "KeyTypes.h"
#include "Rsa.h"

namespace {

using velmont::Block;

// The library hashes the data with SHA-256 and signs the digest, so the data may be longer than
// the key.
int SignEcdsa(const uint8_t* data, int length, EVP_PKEY* key, uint8_t** signature, int* signatureLength) {
  velmont::DigestCtxPtr ctx(EVP_MD_CTX_new());
  if (!ctx)
    return VelmontNoMemory;
  size_t size = 0;
  // With a null buffer EVP_DigestSign signs nothing and only reports the largest size the
  // signature can have.
  if (EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &size, data, length) != 1)
    return VelmontSignFailed;
  Block result = velmont::NewBlock(size);
  if (!result)
    return VelmontNoMemory;
  // This call sets size to the bytes really written. An ECDSA signature is DER encoded and varies
  // in length, so it can be shorter than the block.
  if (EVP_DigestSign(ctx.get(), result.get(), &size, data, length) != 1)
    return VelmontSignFailed;
  *signature = result.release();
  *signatureLength = static_cast<int>(size);
  return VelmontOk;
}

// The result code says whether the check could be run, and *valid holds its answer.
int VerifyEcdsa(const uint8_t* message, int length, EVP_PKEY* key, const uint8_t* signature, int signatureLength,
                int* valid) {
  velmont::DigestCtxPtr ctx(EVP_MD_CTX_new());
  if (!ctx)
    return VelmontNoMemory;
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) != 1)
    return VelmontLibraryError;
  // A malformed signature is as invalid as a wrong one.
  *valid = EVP_DigestVerify(ctx.get(), signature, signatureLength, message, length) == 1 ? 1 : 0;
  // A rejected signature leaves entries in the thread's error queue. They are dropped so that a
  // later library call does not seem to have failed.
  ERR_clear_error();
  return VelmontOk;
}

// Recovers the signed data with the public key and compares it with the whole message. Unlike
// VerifyEcdsa, a signature whose padding is bad returns RunRsa's error code, with *valid still 0.
int VerifyRsa(const uint8_t* message, int length, EVP_PKEY* key, const uint8_t* signature, int signatureLength,
              int* valid) {
  // An RSA signature is exactly as long as the modulus, 256 bytes for a 2048-bit key, so other
  // lengths are refused before any RSA work.
  if (signatureLength != EVP_PKEY_get_size(key))
    return VelmontOpenError;
  uint8_t* recovered = nullptr;
  int recoveredLength = 0;
  int rc = velmont::RunRsa(key, velmont::RsaOperation::PublicDecrypt, signature, signatureLength, &recovered,
                           &recoveredLength);
  if (rc != VelmontOk)
    return rc;
  // Takes ownership of the recovered block, which is then freed on return.
  Block hold(recovered);
  *valid = recoveredLength == length && std::memcmp(recovered, message, length) == 0 ? 1 : 0;
  return VelmontOk;
}

}  // namespace

int Velmont_Sign(const uint8_t* data, int length, const uint8_t* privateKey, int keyLength, uint8_t** signature,
                 int* signatureLength, int keyType) {
  if (signature == nullptr || signatureLength == nullptr)
    return VelmontBadArguments;
  *signature = nullptr;
  *signatureLength = 0;
  int family = velmont::KeyFamily(keyType);
  // VelmontKeyRsaPrivateMode is not accepted here, though the public key cipher takes it.
  if (family != VelmontKeyEc && family != VelmontKeyRsa)
    return VelmontUnsupported;
  if (data == nullptr || length <= 0 || privateKey == nullptr || keyLength <= 0)
    return VelmontBadArguments;
  if (family == VelmontKeyEc) {
    int nid = Velmont_CurveNid(keyType);
    if (nid == 0)
      return VelmontUnsupported;
    velmont::PkeyPtr key = velmont::ReadEcPrivateKey(privateKey, keyLength, nid);
    if (!key)
      return VelmontDecodeError;
    return SignEcdsa(data, length, key.get(), signature, signatureLength);
  }
  velmont::PkeyPtr key = velmont::ReadRsaKey(privateKey, keyLength, true);
  if (!key)
    return VelmontDecodeError;
  // The data is not hashed, and the padding takes at least 11 bytes, so it must fit the key: at
  // most 256 - 11 = 245 bytes for a 2048-bit key. Longer data gives VelmontBadArguments.
  return velmont::RunRsa(key.get(), velmont::RsaOperation::PrivateEncrypt, data, length, signature,
                         signatureLength);
}

// Callers must look at both results: VelmontOk with *valid at 0 means that the signature does not
// match. *valid is cleared first, so it is 0 on every later error return.
int Velmont_Verify(const uint8_t* message, int length, const uint8_t* publicKey, int keyLength,
                   const uint8_t* signature, int signatureLength, int keyType, int* valid) {
  if (valid == nullptr)
    return VelmontBadArguments;
  *valid = 0;
  int family = velmont::KeyFamily(keyType);
  if (family != VelmontKeyEc && family != VelmontKeyRsa)
    return VelmontUnsupported;
  if (message == nullptr || length <= 0 || publicKey == nullptr || keyLength <= 0 || signature == nullptr ||
      signatureLength <= 0)
    return VelmontBadArguments;
  if (family == VelmontKeyEc) {
    int nid = Velmont_CurveNid(keyType);
    if (nid == 0)
      return VelmontUnsupported;
    velmont::PkeyPtr key = velmont::ReadEcPublicKey(publicKey, keyLength, nid);
    if (!key)
      return VelmontDecodeError;
    return VerifyEcdsa(message, length, key.get(), signature, signatureLength, valid);
  }
  // Checking needs only the public half, so false is passed where Velmont_Sign passes true.
  velmont::PkeyPtr key = velmont::ReadRsaKey(publicKey, keyLength, false);
  if (!key)
    return VelmontDecodeError;
  return VerifyRsa(message, length, key.get(), signature, signatureLength, valid);
}

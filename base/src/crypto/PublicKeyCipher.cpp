// Velmont_PublicEncrypt and Velmont_PrivateDecrypt: ECIES for EC keys, RSA with
// PKCS #1 v1.5 padding.

#include "base/Crypto.h"

#include "KeyBlob.h"
#include "KeyTypes.h"
#include "Rsa.h"

namespace {

// Checks the outputs and clears them first, so a failure found later leaves the caller with null
// and 0. The key family then picks ECIES or RSA, and encrypt picks the direction within it.
int Run(bool encrypt, const uint8_t* data, int length, const uint8_t* keyBlob, int keyLength, uint8_t** out,
        int* outLength, int keyType) {
  if (out == nullptr || outLength == nullptr)
    return VelmontBadArguments;
  *out = nullptr;
  *outLength = 0;
  int family = velmont::KeyFamily(keyType);
  if (family != VelmontKeyEc && family != VelmontKeyRsa && family != VelmontKeyRsaPrivateMode)
    return VelmontUnsupported;
  if (data == nullptr || length <= 0 || keyBlob == nullptr || keyLength <= 0)
    return VelmontBadArguments;

  if (family == VelmontKeyEc) {
    // The family test alone is not enough: the key type must also name a curve, because both key
    // readers need its nid.
    int nid = Velmont_CurveNid(keyType);
    if (nid == 0)
      return VelmontUnsupported;
    velmont::PkeyPtr key = encrypt ? velmont::ReadEcPublicKey(keyBlob, keyLength, nid)
                                   : velmont::ReadEcPrivateKey(keyBlob, keyLength, nid);
    if (!key)
      return VelmontDecodeError;
    return encrypt ? Ecies_Encrypt(data, length, key.get(), out, outLength)
                   : Ecies_Decrypt(data, length, key.get(), out, outLength);
  }

  using Op = velmont::RsaOperation;
  // In VelmontKeyRsaPrivateMode the key halves swap roles: encrypting uses the private key and
  // decrypting the public one.
  Op op = family == VelmontKeyRsa ? (encrypt ? Op::PublicEncrypt : Op::PrivateDecrypt)
                                  : (encrypt ? Op::PrivateEncrypt : Op::PublicDecrypt);
  // The half of the key required follows the operation, not the direction. Encrypting in private
  // mode gives PrivateEncrypt, so NeedsPrivateKey is true and the blob must hold a private key.
  velmont::PkeyPtr key = velmont::ReadRsaKey(keyBlob, keyLength, velmont::NeedsPrivateKey(op));
  if (!key)
    return VelmontDecodeError;
  return velmont::RunRsa(key.get(), op, data, length, out, outLength);
}

}  // namespace

int Velmont_PublicEncrypt(const uint8_t* data, int length, const uint8_t* keyBlob, int keyLength, uint8_t** out,
                          int* outLength, int keyType) {
  return Run(true, data, length, keyBlob, keyLength, out, outLength, keyType);
}

int Velmont_PrivateDecrypt(const uint8_t* data, int length, const uint8_t* keyBlob, int keyLength, uint8_t** out,
                           int* outLength, int keyType) {
  return Run(false, data, length, keyBlob, keyLength, out, outLength, keyType);
}

/*
 * Runs one RSA operation on a loaded key and returns the result in a newly allocated block. The
 * operation selects a matching pair of library calls: an init, then the call that does the work.
 * The padding is set between the two, since it needs an initialised context. The outputs are
 * written only on success, so callers clear them beforehand.
 */
#include "Rsa.h"

#include <openssl/rsa.h>

#include "base/Crypto.h"

namespace velmont {

int RunRsa(EVP_PKEY* key, RsaOperation op, const uint8_t* data, int length, uint8_t** out, int* outLength) {
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
  size_t size = static_cast<size_t>(EVP_PKEY_get_size(key));
  Block result = NewBlock(size);
  if (!ctx || !result)
    return VelmontNoMemory;
  int init = 0;
  switch (op) {
    case RsaOperation::PublicEncrypt: init = EVP_PKEY_encrypt_init(ctx.get()); break;
    case RsaOperation::PrivateDecrypt: init = EVP_PKEY_decrypt_init(ctx.get()); break;
    // Encrypting with the private key is a signature to the library. No digest is set on the
    // context, so the data is padded as it stands, and verify_recover below gets it back.
    case RsaOperation::PrivateEncrypt: init = EVP_PKEY_sign_init(ctx.get()); break;
    case RsaOperation::PublicDecrypt: init = EVP_PKEY_verify_recover_init(ctx.get()); break;
  }
  if (init != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1)
    return VelmontLibraryError;
  int done = 0;
  switch (op) {
    case RsaOperation::PublicEncrypt: done = EVP_PKEY_encrypt(ctx.get(), result.get(), &size, data, length); break;
    case RsaOperation::PrivateDecrypt: done = EVP_PKEY_decrypt(ctx.get(), result.get(), &size, data, length); break;
    case RsaOperation::PrivateEncrypt: done = EVP_PKEY_sign(ctx.get(), result.get(), &size, data, length); break;
    case RsaOperation::PublicDecrypt:
      done = EVP_PKEY_verify_recover(ctx.get(), result.get(), &size, data, length);
      break;
  }
  // size went in as the block's capacity and comes back as the bytes written. An empty result
  // counts as a failure too.
  if (done != 1 || size == 0)
    return VelmontBadArguments;
  *out = result.release();
  *outLength = static_cast<int>(size);
  return VelmontOk;
}

}  // namespace velmont

// Ecies_Kdf: ANSI X9.63 key derivation with SHA-1, through the library's KDF.

#include "base/Crypto.h"

#include <openssl/core_names.h>
#include <openssl/kdf.h>

#include "OpenSslPtr.h"

namespace {
using KdfPtr = std::unique_ptr<EVP_KDF, velmont::FreeWith<EVP_KDF_free>>;
using KdfCtxPtr = std::unique_ptr<EVP_KDF_CTX, velmont::FreeWith<EVP_KDF_CTX_free>>;
}  // namespace

// Empty or null input is refused before the library is touched. The secret is the only keying
// input, since no shared info is added.
int Ecies_Kdf(const uint8_t* secret, size_t secretLength, uint8_t* out, size_t outLength) {
  if (secret == nullptr || secretLength == 0 || out == nullptr || outLength == 0)
    return VelmontReadError;
  KdfPtr kdf(EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_X963KDF, nullptr));
  // A failed fetch leaves kdf null, so one check on ctx covers both failures.
  KdfCtxPtr ctx(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
  if (!ctx)
    return VelmontReadError;
  char digest[] = "SHA1";
  // Length 0 makes OpenSSL measure the string itself. The parameters point at digest and secret
  // without copying, so both must outlive the derive call.
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<uint8_t*>(secret), secretLength),
      OSSL_PARAM_construct_end(),
  };
  return EVP_KDF_derive(ctx.get(), out, outLength, params) == 1 ? VelmontOk : VelmontReadError;
}

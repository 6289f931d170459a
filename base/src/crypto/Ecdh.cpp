/*
 * Derives an ECDH secret through the library in two calls, the first for the size, the second for
 * the bytes.
 */
#include "Ecdh.h"

namespace velmont {

std::vector<uint8_t> EcdhSecret(EVP_PKEY* privateKey, EVP_PKEY* peer) {
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, privateKey, nullptr));
  size_t size = 0;
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), peer) != 1 ||
      EVP_PKEY_derive(ctx.get(), nullptr, &size) != 1)
    return {};
  std::vector<uint8_t> secret(size);
  if (EVP_PKEY_derive(ctx.get(), secret.data(), &size) != 1)
    return {};
  // The first call gives an upper bound; the second sets the length actually written.
  secret.resize(size);
  return secret;
}

}  // namespace velmont

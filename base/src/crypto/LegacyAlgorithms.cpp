#include "LegacyAlgorithms.h"

#include <openssl/provider.h>

namespace velmont {
namespace {

// Made once and kept for the life of the process; null when the legacy
// provider is missing.
OSSL_LIB_CTX* LegacyContext() {
  static OSSL_LIB_CTX* const context = [] {
    OSSL_LIB_CTX* ctx = OSSL_LIB_CTX_new();
    if (ctx == nullptr)
      return ctx;
    if (OSSL_PROVIDER_load(ctx, "legacy") == nullptr || OSSL_PROVIDER_load(ctx, "default") == nullptr) {
      OSSL_LIB_CTX_free(ctx);
      return static_cast<OSSL_LIB_CTX*>(nullptr);
    }
    return ctx;
  }();
  return context;
}

}  // namespace

DigestPtr FetchMd4() {
  OSSL_LIB_CTX* ctx = LegacyContext();
  return DigestPtr(ctx ? EVP_MD_fetch(ctx, "MD4", nullptr) : nullptr);
}

}  // namespace velmont

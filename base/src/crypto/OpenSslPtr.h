#pragma once
// Owning pointers for the library's objects and for malloc blocks handed to callers.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

namespace velmont {

template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* p) const { Free(p); }
};

using BigNumPtr = std::unique_ptr<BIGNUM, FreeWith<BN_clear_free>>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, FreeWith<EVP_CIPHER_CTX_free>>;
using CipherPtr = std::unique_ptr<EVP_CIPHER, FreeWith<EVP_CIPHER_free>>;
using DigestPtr = std::unique_ptr<EVP_MD, FreeWith<EVP_MD_free>>;
using DigestCtxPtr = std::unique_ptr<EVP_MD_CTX, FreeWith<EVP_MD_CTX_free>>;
using EncodeCtxPtr = std::unique_ptr<EVP_ENCODE_CTX, FreeWith<EVP_ENCODE_CTX_free>>;
using GroupPtr = std::unique_ptr<EC_GROUP, FreeWith<EC_GROUP_free>>;
using PointPtr = std::unique_ptr<EC_POINT, FreeWith<EC_POINT_free>>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, FreeWith<EVP_PKEY_free>>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, FreeWith<EVP_PKEY_CTX_free>>;
using ParamBldPtr = std::unique_ptr<OSSL_PARAM_BLD, FreeWith<OSSL_PARAM_BLD_free>>;
using ParamsPtr = std::unique_ptr<OSSL_PARAM, FreeWith<OSSL_PARAM_free>>;

inline void FreeBlock(void* p) { std::free(p); }
// A malloc block that goes to the caller on success and is freed otherwise.
using Block = std::unique_ptr<uint8_t, FreeWith<FreeBlock>>;

inline Block NewBlock(size_t size) {
  return Block(static_cast<uint8_t*>(std::malloc(size ? size : 1)));
}

}  // namespace velmont

// Velmont_Rc4: RC4 of a buffer under a key of any length.

#include "base/Crypto.h"


#include "LegacyAlgorithms.h"
#include "OpenSslPtr.h"

namespace {
// RC4 uses at most this many key bytes.
constexpr int kRc4MaxKeyLength = 256;
}  // namespace

int Velmont_Rc4(const uint8_t* data, int length, const uint8_t* key, int keyLength, uint8_t** out) {
  if (out == nullptr)
    return VelmontBadArguments;
  *out = nullptr;
  if (data == nullptr || key == nullptr || length <= 0 || keyLength <= 0)
    return VelmontBadArguments;
  if (keyLength > kRc4MaxKeyLength)
    keyLength = kRc4MaxKeyLength;

  velmont::CipherPtr rc4 = velmont::FetchRc4();
  if (!rc4)
    return VelmontLibraryError;
  velmont::Block result = velmont::NewBlock(length);
  velmont::CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!result || !ctx)
    return VelmontNoMemory;
  int written = 0;
  int tail = 0;
  if (EVP_EncryptInit_ex2(ctx.get(), rc4.get(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_key_length(ctx.get(), keyLength) != 1 ||
      EVP_EncryptInit_ex2(ctx.get(), nullptr, key, nullptr, nullptr) != 1 ||
      EVP_EncryptUpdate(ctx.get(), result.get(), &written, data, length) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), result.get() + written, &tail) != 1 || written + tail != length)
    return VelmontLibraryError;
  *out = result.release();
  return VelmontOk;
}

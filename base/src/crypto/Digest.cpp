// Velmont_Digest, Velmont_DigestFile and Velmont_Hmac.

#include "base/Crypto.h"

#include <cstdio>
#include <openssl/hmac.h>

#include "FilePtr.h"
#include "LegacyAlgorithms.h"
#include "OpenSslPtr.h"

namespace {

using velmont::Block;

constexpr size_t kFileReadSize = 1024;

// These digests are the library's static objects and need no freeing. Null also covers MD4, which
// Velmont_Digest fetches separately.
const EVP_MD* BuiltInDigest(int digestId) {
  switch (digestId) {
    case VelmontSha1: return EVP_sha1();
    case VelmontMd5: return EVP_md5();
    case VelmontSha256: return EVP_sha256();
    case VelmontSha384: return EVP_sha384();
    case VelmontSha512: return EVP_sha512();
    default: return nullptr;
  }
}

}  // namespace

// The digest is chosen before the data is checked, so an unknown id gives VelmontUnsupported even
// when the data arguments are bad too.
int Velmont_Digest(const uint8_t* data, int length, uint8_t** out, int* outLength, int digestId) {
  if (out == nullptr || outLength == nullptr)
    return VelmontBadArguments;
  *out = nullptr;
  *outLength = 0;
  // Owns a fetched MD4 while md points into it, so it must live until EVP_Digest has returned.
  velmont::DigestPtr md4;
  const EVP_MD* md = BuiltInDigest(digestId);
  if (md == nullptr && digestId == VelmontMd4) {
    md4 = velmont::FetchMd4();
    if (!md4)
      return VelmontLibraryError;
    md = md4.get();
  }
  if (md == nullptr)
    return VelmontUnsupported;
  // Null data is accepted with length 0, which gives the digest of the empty message.
  if (length < 0 || (data == nullptr && length != 0))
    return VelmontBadArguments;

  Block result = velmont::NewBlock(EVP_MD_get_size(md));
  if (!result)
    return VelmontNoMemory;
  unsigned size = 0;
  // Gives the library a valid address for an empty message; with length 0 the byte is not read.
  static const uint8_t kEmpty = 0;
  if (EVP_Digest(length ? data : &kEmpty, length, result.get(), &size, md, nullptr) != 1)
    return VelmontLibraryError;
  *out = result.release();
  *outLength = static_cast<int>(size);
  return VelmontOk;
}

// Hashes the file block by block, so memory use does not grow with its size. MD4 is not fetched
// here and gives VelmontUnsupported.
int Velmont_DigestFile(const char* path, uint8_t** out, int* outLength, int digestId) {
  if (out == nullptr || outLength == nullptr)
    return VelmontBadArguments;
  *out = nullptr;
  *outLength = 0;
  const EVP_MD* md = BuiltInDigest(digestId);
  if (md == nullptr)
    return VelmontUnsupported;
  if (path == nullptr)
    return VelmontBadArguments;

  velmont::FilePtr file(std::fopen(path, "rb"));
  // A file that cannot be opened has its own code only for SHA-1; the other digests report
  // VelmontLibraryError.
  if (!file)
    return digestId == VelmontSha1 ? VelmontOpenError : VelmontLibraryError;
  Block result = velmont::NewBlock(EVP_MD_get_size(md));
  if (!result)
    return VelmontNoMemory;
  velmont::DigestCtxPtr ctx(EVP_MD_CTX_new());
  if (!ctx)
    return VelmontNoMemory;
  if (EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1)
    return VelmontLibraryError;
  uint8_t buffer[kFileReadSize];
  size_t got;
  // fread returns 0 both at the end and on an error, so the loop alone cannot tell them apart.
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    if (EVP_DigestUpdate(ctx.get(), buffer, got) != 1)
      return VelmontLibraryError;
  }
  // A read error must not pass for the digest of a shorter file.
  if (std::ferror(file.get()))
    return VelmontLibraryError;
  unsigned size = 0;
  if (EVP_DigestFinal_ex(ctx.get(), result.get(), &size) != 1)
    return VelmontLibraryError;
  *out = result.release();
  *outLength = static_cast<int>(size);
  return VelmontOk;
}

// Supports SHA-1 and MD5 only. Unlike Velmont_Digest, it refuses empty data, and an empty key as
// well.
int Velmont_Hmac(const uint8_t* key, int keyLength, const uint8_t* data, int length, uint8_t** out,
                 int* outLength, int id) {
  if (out == nullptr || outLength == nullptr)
    return VelmontBadArguments;
  *out = nullptr;
  *outLength = 0;
  const EVP_MD* md = id == VelmontSha1 ? EVP_sha1() : id == VelmontMd5 ? EVP_md5() : nullptr;
  if (md == nullptr)
    return VelmontUnsupported;
  if (key == nullptr || data == nullptr || keyLength <= 0 || length <= 0)
    return VelmontBadArguments;

  // Sized for the largest digest, so the block is longer than the result: outLength is 20 for
  // SHA-1 and 16 for MD5.
  Block result = velmont::NewBlock(EVP_MAX_MD_SIZE);
  if (!result)
    return VelmontNoMemory;
  unsigned size = 0;
  if (HMAC(md, key, keyLength, data, length, result.get(), &size) == nullptr)
    return VelmontLibraryError;
  *out = result.release();
  *outLength = static_cast<int>(size);
  return VelmontOk;
}

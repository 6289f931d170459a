// Velmont_EncodeBase64File and Velmont_DecodeBase64File: Base64 of a file,
// streamed in blocks of 1024 bytes.

#include "base/CryptoBase64.h"

#include <cstdio>
#include <cstring>

#include "Base64Sizes.h"
#include "FilePtr.h"
#include "OpenSslPtr.h"
#include "ReplacingFile.h"
#include "base/Crypto.h"

namespace {

constexpr size_t kBlockSize = 1024;

using velmont::FilePtr;

// Encodes the source as one text. Without line breaks every block is encoded
// up to its last whole group of three bytes; the one or two bytes left over are
// carried into the next block, so padding appears only at the end of the text.
int EncodeStream(FILE* source, bool lineBreaks, velmont::CReplacingFile& target) {
  // The line-breaking encoder holds back up to 47 bytes of a line.
  uint8_t in[kBlockSize + 2];
  uint8_t text[velmont::Base64TextCapacity(kBlockSize + 48, true)];
  velmont::EncodeCtxPtr ctx(EVP_ENCODE_CTX_new());
  if (!ctx)
    return VelmontNoMemory;
  EVP_EncodeInit(ctx.get());
  size_t carried = 0;
  for (;;) {
    size_t got = std::fread(in + carried, 1, kBlockSize, source);
    if (got == 0) {
      if (std::ferror(source))
        return VelmontReadError;
      break;
    }
    int written = 0;
    if (lineBreaks) {
      if (EVP_EncodeUpdate(ctx.get(), text, &written, in, static_cast<int>(got)) != 1)
        return VelmontLibraryError;
    } else {
      size_t total = carried + got;
      size_t whole = total / 3 * 3;
      written = EVP_EncodeBlock(text, in, static_cast<int>(whole));
      carried = total - whole;
      std::memmove(in, in + whole, carried);
    }
    if (!target.Write(text, written))
      return VelmontLibraryError;
  }
  int written = 0;
  if (lineBreaks)
    EVP_EncodeFinal(ctx.get(), text, &written);
  else if (carried > 0)
    written = EVP_EncodeBlock(text, in, static_cast<int>(carried));
  return target.Write(text, written) ? VelmontOk : VelmontLibraryError;
}

int DecodeStream(FILE* source, velmont::CReplacingFile& target) {
  // The decoder holds back at most one unfinished group of 64 characters.
  uint8_t in[kBlockSize];
  uint8_t data[velmont::Base64DecodedCapacity(kBlockSize + 64)];
  velmont::EncodeCtxPtr ctx(EVP_ENCODE_CTX_new());
  if (!ctx)
    return VelmontNoMemory;
  EVP_DecodeInit(ctx.get());
  for (;;) {
    size_t got = std::fread(in, 1, sizeof in, source);
    if (got == 0) {
      if (std::ferror(source))
        return VelmontReadError;
      break;
    }
    int written = 0;
    if (EVP_DecodeUpdate(ctx.get(), data, &written, in, static_cast<int>(got)) < 0)
      return VelmontLibraryError;
    if (!target.Write(data, written))
      return VelmontLibraryError;
  }
  int written = 0;
  if (EVP_DecodeFinal(ctx.get(), data, &written) < 0)
    return VelmontLibraryError;
  return target.Write(data, written) ? VelmontOk : VelmontLibraryError;
}

// Opens both files and runs the step; the target replaces the old file only
// when the step succeeds.
template <class Step>
int TransformFile(const char* sourcePath, const char* targetPath, Step step) {
  if (sourcePath == nullptr || targetPath == nullptr)
    return VelmontBadArguments;
  FilePtr source(std::fopen(sourcePath, "rb"));
  if (!source)
    return VelmontOpenError;
  velmont::CReplacingFile target;
  if (!target.Open(targetPath))
    return VelmontOpenError;
  int rc = step(source.get(), target);
  if (rc != VelmontOk)
    return rc;
  return target.Commit() ? VelmontOk : VelmontLibraryError;
}

}  // namespace

int Velmont_EncodeBase64File(const char* sourcePath, int lineBreaks, const char* targetPath) {
  return TransformFile(sourcePath, targetPath, [lineBreaks](FILE* source, velmont::CReplacingFile& target) {
    return EncodeStream(source, lineBreaks != 0, target);
  });
}

int Velmont_DecodeBase64File(const char* sourcePath, const char* targetPath) {
  return TransformFile(sourcePath, targetPath,
                       [](FILE* source, velmont::CReplacingFile& target) { return DecodeStream(source, target); });
}

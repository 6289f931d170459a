// Velmont_EncodeBase64 and Velmont_DecodeBase64.

#include "base/CryptoBase64.h"

#include "Base64Sizes.h"
#include "OpenSslPtr.h"
#include "base/Crypto.h"

// The outputs are cleared before the input is checked, so after a failure the caller sees null and
// 0; on success it owns a malloc block.
int Velmont_EncodeBase64(const uint8_t* data, int length, int lineBreaks, char** outText, int* outLength) {
  if (outText == nullptr || outLength == nullptr)
    return VelmontBadArguments;
  *outText = nullptr;
  *outLength = 0;
  if (data == nullptr || length <= 0)
    return VelmontBadArguments;
  // For 3 bytes this gives 4 characters plus the terminator, 5, or 6 with a line break. The limit
  // below keeps the length within an int.
  size_t size = velmont::Base64TextCapacity(length, lineBreaks != 0);
  if (size > INT32_MAX)
    return VelmontBadArguments;
  velmont::Block text = velmont::NewBlock(size);
  if (!text)
    return VelmontNoMemory;

  int written = 0;
  if (lineBreaks == 0) {
    written = EVP_EncodeBlock(text.get(), data, length);
  } else {
    velmont::EncodeCtxPtr ctx(EVP_ENCODE_CTX_new());
    if (!ctx)
      return VelmontNoMemory;
    EVP_EncodeInit(ctx.get());
    int tail = 0;
    if (EVP_EncodeUpdate(ctx.get(), text.get(), &written, data, length) != 1)
      return VelmontLibraryError;
    // Final writes the unfinished last line behind what Update produced, so its length must be
    // added.
    EVP_EncodeFinal(ctx.get(), text.get() + written, &tail);
    written += tail;
  }
  // The terminator is not counted in outLength.
  text.get()[written] = 0;
  *outText = reinterpret_cast<char*>(text.release());
  *outLength = written;
  return VelmontOk;
}

int Velmont_DecodeBase64(const char* text, int length, int /*unused*/, uint8_t** out, int* outLength) {
  if (out == nullptr || outLength == nullptr)
    return VelmontBadArguments;
  *out = nullptr;
  *outLength = 0;
  if (text == nullptr || length <= 0)
    return VelmontBadArguments;
  velmont::Block data = velmont::NewBlock(velmont::Base64DecodedCapacity(length));
  velmont::EncodeCtxPtr ctx(EVP_ENCODE_CTX_new());
  if (!data || !ctx)
    return VelmontNoMemory;
  EVP_DecodeInit(ctx.get());
  int written = 0;
  int tail = 0;
  // Only a negative result is an error: 0 means the end of the Base64 data was reached, as after
  // padding. Final also rejects an incomplete last group.
  if (EVP_DecodeUpdate(ctx.get(), data.get(), &written, reinterpret_cast<const uint8_t*>(text), length) < 0 ||
      EVP_DecodeFinal(ctx.get(), data.get() + written, &tail) < 0)
    return VelmontDecodeError;
  *out = data.release();
  *outLength = written + tail;
  return VelmontOk;
}

// Stored bytes from outside read through the decoding streams: inflating
// (zlib and raw), decrypting (with and without the counter-block header) and a
// window over them. Every read, peek and seek must end in a code, never a crash.
// The first byte picks the stream and the seek pattern.
#include "base/EosStream.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

const uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

IEosStream* Holding(const uint8_t* data, size_t size) {
  IEosStream* stream = nullptr;
  if (CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_WRITE, &stream) != EOS_OK)
    std::abort();
  if (size > 0 && stream->Write(data, int64_t(size)) != EOS_OK)
    std::abort();
  stream->Close();
  return stream;
}

IEosStream* Decoder(uint8_t selector, IEosStream* inner) {
  IEosStream* stream = nullptr;
  int32_t code = EOS_OK;
  switch (selector % 5) {
  case 0:
  case 1: {
    EosDeflateStreamParams params{inner, uint8_t(selector % 2)};
    code = CreateEosStream(EOS_KIND_DEFLATE, &params, EOS_MODE_READ, &stream);
    break;
  }
  case 2:
  case 3: {
    EosADMStreamParams params{inner, kKey, 16, u"AES-128-CTR", uint8_t(selector % 2)};
    code = CreateEosStream(EOS_KIND_ADM, &params, EOS_MODE_READ, &stream);
    break;
  }
  default: {
    EosDeflateStreamParams packed{inner, 0};
    IEosStream* deflate = nullptr;
    if (CreateEosStream(EOS_KIND_DEFLATE, &packed, EOS_MODE_CLOSE, &deflate) != EOS_OK)
      return nullptr;
    EosSubStreamParams params{deflate, selector / 5, 70000};
    code = CreateEosStream(EOS_KIND_SUB_STREAM, &params, EOS_MODE_READ, &stream);
    break;
  }
  }
  return code == EOS_OK ? stream : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  std::unique_ptr<IEosStream> stream(Decoder(data[0], Holding(data + 1, size - 1)));
  if (!stream)
    return 0;
  std::vector<uint8_t> buffer(70000);
  int64_t got = 0;
  int64_t total = 0;
  while (stream->Read(buffer.data(), 4097, got) == EOS_OK && got > 0)
    total += got;
  int32_t byte = 0;
  stream->Seek(data[0] * 131, EOS_SEEK_BEGIN);
  stream->PeekByte(byte);
  stream->Rewind();
  stream->Read(buffer.data(), int64_t(buffer.size()), got);
  if (got > int64_t(buffer.size()))
    std::abort();
  uint8_t* all = nullptr;
  int64_t allSize = 0;
  if (ReadEosStreamAll(stream.get(), &all, &allSize) == EOS_OK) {
    if (total > 0 && allSize != total)
      std::abort();
    delete[] all;
  }
  return 0;
}

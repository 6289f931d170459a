#pragma once
// CEosDeflateStream (kind 5): zlib compression over an inner stream.
// Writing compresses (level 9 unless told): a content of up to a few MB is
// gathered and coded whole by libdeflate where it can be mapped; a longer one,
// stored blocks (level 0) and any without libdeflate stream through zlib in
// 64 KB pieces, each ended with a sync flush. Close() (or Flush(), after which
// no more data may be written) finishes the compressed data. Reading inflates
// window by window; compressed data that is cut short or corrupt gives
// EOS_E_DECODE. An empty inner stream reads as empty content. With `raw` the
// data carries no zlib header and checksum.
#include <base/EosStreamDecorator.h>

#include <cstddef>
#include <memory>
#include <vector>

struct z_stream_s;

class CEosDeflateStream final : public CEosStreamDecorator {
public:
  // Takes `inner` (see CEosStreamDecorator). Throws std::bad_alloc without memory.
  // level: the zlib compression level for writing, 1-9, or 0 for stored
  // blocks only (data that is already compressed); any other value means 9.
  CEosDeflateStream(IEosStream*& inner, bool raw, int level = 9);
  ~CEosDeflateStream() override;

  // Writing, or once the end was reached: the plain size; -1 otherwise.
  int64_t GetSize() override;
  int32_t GetKind() override { return EOS_KIND_DEFLATE; }
  IEosStream* Clone() override;

  void ResetBuffers() override;
  int32_t FillBuffer() override;
  int32_t FlushBuffer(bool final) override;
  bool KeepsAllBlocks() override { return false; }
  bool CanModify() override { return false; }

private:
  int32_t StartInflate();
  // Starts zlib's state (a thread's spare, or a new one) and the output block.
  int32_t StartDeflate();
  // Gives `size` bytes to zlib with `flush` and writes what it makes.
  int32_t Deflate(const uint8_t* data, size_t size, int flush);
  // Codes the window's first `length` bytes: gathers them for libdeflate, or
  // streams them (and what was gathered) through zlib.
  int32_t CodeWindow(size_t length, bool final);

  bool m_raw;
  int m_level;
  std::unique_ptr<z_stream_s> m_deflate;
  std::unique_ptr<z_stream_s> m_inflate;
  bool m_deflateStarted = false;
  bool m_inflateStarted = false;
  bool m_noMoreInput = false;
  int64_t m_inputRead = 0;
  std::unique_ptr<uint8_t[]> m_input;
  std::unique_ptr<uint8_t[]> m_output;
  std::vector<uint8_t> m_gathered;  // writing: plain bytes waiting for libdeflate
};

#pragma once
// CEosDeflateStream (kind 5): zlib compression over an inner stream.
// Writing compresses (level 9 unless told) in 64 KB pieces, each ended with a sync flush;
// Close() (or Flush(), after which no more data may be written) finishes the
// compressed data. Reading inflates window by window; compressed data that is
// cut short or corrupt gives EOS_E_DECODE. An empty inner stream reads as empty
// content. With `raw` the data carries no zlib header and checksum.
#include <base/EosStreamDecorator.h>

#include <memory>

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
};

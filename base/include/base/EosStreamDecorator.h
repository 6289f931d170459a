#pragma once
// CEosStreamDecorator: base of the streams that code the bytes of an inner
// stream on their way (compression, encryption, binary XML).
//
// The decorator owns the inner stream: it takes it at construction (clearing
// the caller's pointer, closing it when open) and destroys it with itself, also
// when the derived constructor throws. It is sequential: opened for reading
// (mode 1) or writing (modes 2 and 3), never both. It keeps a 64 KB window of
// plain data; a derived class plugs in its coding through FillBuffer (reading:
// decode the next window) and FlushBuffer (writing: code the window into the
// inner stream). Closing or destroying a writing decorator codes what is left.
// A derived class's destructor must call Close() while its own state is alive.
#include <base/EosStream.h>

#include <vector>

class CEosStreamDecorator : public IEosStream {
public:
  ~CEosStreamDecorator() override;
  CEosStreamDecorator(const CEosStreamDecorator&) = delete;
  CEosStreamDecorator& operator=(const CEosStreamDecorator&) = delete;

  int32_t Open(int32_t mode) override;
  int32_t Close() override;
  bool IsOpen() override;
  int32_t Truncate() override;
  int32_t Rewind() override;
  void Discard() override;
  bool IsEOF() override;
  int32_t PeekByte(int32_t& byte) override;
  int32_t Read(void* buffer, int64_t count, int64_t& bytesRead) override;
  int32_t Write(const void* data, int64_t count) override;
  int32_t Flush() override;
  int64_t Tell() override;
  int32_t Seek(int64_t offset, int32_t origin) override;
  int32_t SetSize(int64_t size) override;
  bool CanSeek() override { return false; }
  int32_t GetAccess() override;
  int32_t SetAccess(int32_t access) override;
  // Only read only and write only.
  bool IsValidAccess(int32_t access) override;

  // Frees the coding state and the window; overrides end by calling this one.
  virtual void ResetBuffers();
  // Reading: makes the next piece of plain data the window.
  virtual int32_t FillBuffer() = 0;
  // Writing: codes the window into the inner stream; `final` ends the coded data.
  virtual int32_t FlushBuffer(bool final) = 0;
  // True when writing keeps every block in memory (and may seek and rewrite).
  virtual bool KeepsAllBlocks() = 0;
  // True when data may be written again after it was flushed.
  virtual bool CanModify() = 0;

protected:
  // Throws std::runtime_error for a null inner stream.
  explicit CEosStreamDecorator(IEosStream*& inner);

  bool IsReading();
  bool IsWriting();
  // Window bytes still ahead of the cursor.
  int64_t WindowAhead() const { return m_windowEnd - m_cursor; }
  // Sets the window over plain data [start, end) with the cursor `skip` bytes in.
  void SetWindow(uint8_t* start, uint8_t* end, int64_t skip = 0);
  // Empties the write window, keeping its block.
  void ClearWindow();
  // Stream offset of the window's first byte.
  int64_t WindowOffset() const { return m_position - (m_cursor - m_windowStart); }

  static constexpr int64_t kBlockSize = 65536;

  IEosStream* m_inner;
  uint8_t* m_windowStart = nullptr;
  uint8_t* m_cursor = nullptr;
  uint8_t* m_windowLimit = nullptr;
  uint8_t* m_windowEnd = nullptr;
  bool m_complete = false;    // reading: the first window held all content
  bool m_endReached = false;  // reading: the inner data is used up
  bool m_dirty = false;       // writing: the window holds data not yet coded
  int64_t m_position = 0;     // plain bytes
  int64_t m_size = 0;         // writing: bytes written; reading: plain bytes decoded so far
  std::vector<uint8_t*> m_blocks;

private:
  uint8_t* AddBlock();
  int32_t Advance(int64_t count);
  int32_t MoveToBlock(size_t index, int64_t skip);
  int32_t SeekForWriting(int64_t target);
};

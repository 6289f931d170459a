#pragma once
// The two streams that keep their data in memory.
#include <base/EosStream.h>

#include <vector>

// Kind 2: works inside a buffer the caller owns and sized in advance; never
// allocates and never frees the buffer. Clones share the buffer.
// Open(3) hides the existing data: the stream writes after it and sees only
// what it writes; Close() makes the old and new data one content again.
class CEosMemoryStream final : public IEosStream {
public:
  // Throws std::runtime_error for a null buffer or a size outside 0..capacity.
  CEosMemoryStream(void* buffer, int64_t capacity, int64_t size);
  ~CEosMemoryStream() override;

  int32_t Open(int32_t mode) override;
  int32_t Close() override;
  bool IsOpen() override { return m_open; }
  int32_t Truncate() override;
  void Discard() override;
  int64_t GetSize() override { return m_size; }
  bool IsEOF() override;
  int32_t GetKind() override { return EOS_KIND_MEMORY; }
  int32_t PeekByte(int32_t& byte) override;
  int32_t Read(void* buffer, int64_t count, int64_t& bytesRead) override;
  int32_t Write(const void* data, int64_t count) override;
  int32_t Flush() override;
  int64_t Tell() override { return m_open ? m_position : -1; }
  int32_t Seek(int64_t offset, int32_t origin) override;
  int32_t SetSize(int64_t size) override;
  bool CanSeek() override { return true; }
  IEosStream* Clone() override;
  int32_t GetAccess() override { return m_access; }
  int32_t SetAccess(int32_t access) override;

private:
  void RestoreHiddenData();

  int32_t m_access = EOS_ACCESS_READ;
  int32_t m_mode = EOS_MODE_CLOSE;
  uint8_t* m_bufferStart;
  uint8_t* m_dataStart;      // past the hidden data while open in append mode
  int64_t m_capacity;        // bytes available from m_dataStart
  int64_t m_position = 0;
  int64_t m_size;            // bytes of data from m_dataStart
  bool m_open = false;
};

// Kind 3: owns a list of blocks (1024, 2048, ... 65536, 65536, ... bytes) that
// grows as data is written. Closing keeps the data: reopening in mode 1 reads it
// back, modes 2 and 5 discard it. Open(3) keeps the old data as a hidden prefix
// that positions and sizes do not count. Clones are deep copies.
class CEosDynamicMemoryStream final : public IEosStream {
public:
  CEosDynamicMemoryStream() = default;
  ~CEosDynamicMemoryStream() override;
  CEosDynamicMemoryStream(const CEosDynamicMemoryStream&) = delete;
  CEosDynamicMemoryStream& operator=(const CEosDynamicMemoryStream&) = delete;

  int32_t Open(int32_t mode) override;
  int32_t Close() override;
  bool IsOpen() override { return m_open; }
  int32_t Truncate() override;
  void Discard() override;
  int64_t GetSize() override { return m_totalSize - m_prefix; }
  bool IsEOF() override;
  int32_t GetKind() override { return EOS_KIND_DYNAMIC_MEMORY; }
  int32_t PeekByte(int32_t& byte) override;
  int32_t Read(void* buffer, int64_t count, int64_t& bytesRead) override;
  int32_t Write(const void* data, int64_t count) override;
  int32_t Flush() override;
  int64_t Tell() override { return m_open ? m_position - m_prefix : -1; }
  int32_t Seek(int64_t offset, int32_t origin) override;
  int32_t SetSize(int64_t size) override;
  bool CanSeek() override { return true; }
  int32_t SkipByte() override;
  IEosStream* Clone() override;
  int32_t GetAccess() override { return m_access; }
  int32_t SetAccess(int32_t access) override;

  // Size of block `index` by the growth rule.
  static int32_t BlockSize(size_t index);
  // Number of blocks currently allocated.
  size_t GetBlockCount() const { return m_blocks.size(); }

private:
  struct Block {
    uint8_t* data;
    int32_t size;
  };
  bool AddBlock();
  void FreeBlocks(size_t keep);

  int32_t m_access = EOS_ACCESS_READ;
  int32_t m_mode = EOS_MODE_CLOSE;
  std::vector<Block> m_blocks;
  bool m_open = false;
  int64_t m_totalSize = 0;   // all data, the hidden prefix included
  int64_t m_position = 0;    // absolute, the hidden prefix included
  int64_t m_prefix = 0;      // size at open time in append mode
};

#pragma once
// CMemoryFileStream: a CFileStream over bytes in memory, so that SXC coding
// and schema reading run without a file. It writes into a vector (owned, or
// the caller's) and reads back from it with the same modes and offsets as the
// file stream. A write that would make the content larger than `limit` fails
// and marks the stream as overflowed; the content stays as it was.
#include <base/FileStream.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class CMemoryFileStream final : public CFileStream {
public:
  // An empty writable stream into `target` (not owned), holding at most `limit` bytes.
  explicit CMemoryFileStream(std::vector<uint8_t>& target, size_t limit = kNoLimit);
  // A read-only stream over `size` bytes at `data` (not copied; they outlive the stream).
  CMemoryFileStream(const uint8_t* data, size_t size);

  int32_t Truncate() override;
  int32_t ResetToStart() override;
  void Discard() override;
  int32_t GetSize() override;
  bool IsEOF() override;
  int32_t ReadByte(uint8_t& byte) override;
  int32_t PeekByte(uint8_t& byte) override;
  int32_t Read(void* buffer, int32_t count, int32_t* received) override;
  int32_t WriteByte(uint8_t byte) override;
  int32_t Write(const void* data, int32_t count) override;
  int32_t Flush() override { return 0; }
  int32_t Tell() override { return static_cast<int32_t>(m_position); }
  int32_t Seek(int32_t offset, int32_t origin) override;
  int32_t SkipByte() override;

  // True once a write was refused for the limit.
  bool Overflowed() const { return m_overflowed; }

  static constexpr size_t kNoLimit = 0x7FFFFFFF;

private:
  void LeaveWriting();
  size_t Size() const { return m_target ? m_target->size() : m_readSize; }
  const uint8_t* Data() const { return m_target ? m_target->data() : m_readData; }

  std::vector<uint8_t>* m_target = nullptr;
  const uint8_t* m_readData = nullptr;
  size_t m_readSize = 0;
  size_t m_limit = kNoLimit;
  size_t m_position = 0;
  bool m_writing = false;
  bool m_overflowed = false;
};

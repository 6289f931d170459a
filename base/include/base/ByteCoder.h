#pragma once
// ByteCoder: the variable-length unsigned integer code of SXC binary XML.
// Values below 0x10000000 take one to four bytes, big-endian; the leading bits
// of the first byte give the length (0, 10, 110, 1110). A first byte starting
// 1111 is not a valid code.
//
// ByteList: a growing byte buffer made of 1024-byte chunks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

class ByteCoder {
public:
  static constexpr uint32_t kLimit = 0x10000000;
  static constexpr int kMaxBytes = 4;

  // Codes `value` into a buffer that belongs to the calling thread and is
  // overwritten by its next call. Returns the number of bytes, or 0 (after
  // printing "Out of ByteCoder range.") for a value of kLimit or more.
  static int EncodeInt(uint32_t value, const uint8_t** bytes);
  // Codes `value` into `out` (at least kMaxBytes); 0 when out of range.
  static int EncodeInt(uint32_t value, uint8_t* out);
  // Decodes one value from [bytes, end). `used` receives the bytes taken: 0
  // for an invalid first byte, the bytes left when the code is cut short (the
  // value is then 0). A null or empty input prints the range message and gives 0.
  static uint32_t DecodeInt(const uint8_t* bytes, const uint8_t* end, int* used);
};

// Appends the ByteCoder form of `value` through out.Append(data, count); false
// (nothing appended) when out of range.
template <class Out>
bool AppendByteCoded(Out& out, uint32_t value) {
  uint8_t code[ByteCoder::kMaxBytes];
  int n = ByteCoder::EncodeInt(value, code);
  if (n == 0)
    return false;
  out.Append(code, static_cast<size_t>(n));
  return true;
}

class ByteList {
public:
  static constexpr size_t kChunkSize = 1024;

  void Append(const void* data, size_t count) {
    // Within the last chunk: values are mostly a few bytes.
    const size_t used = m_size % kChunkSize;
    if (used != 0 && count <= kChunkSize - used) {
      std::memcpy(m_chunks.back().get() + used, data, count);
      m_size += count;
      return;
    }
    AppendToChunks(data, count);
  }
  void AppendByte(uint8_t byte) { Append(&byte, 1); }
  // Appends the ByteCoder form of `value`; false (nothing appended) when out of range.
  bool AppendCoded(uint32_t value);
  void AppendList(const ByteList& other);
  size_t Size() const { return m_size; }
  bool Empty() const { return m_size == 0; }
  // Copies up to `count` bytes from the read cursor; returns the bytes copied.
  size_t ReadOut(void* buffer, size_t count);
  void RewindCursor() { m_cursor = 0; }
  // Calls fn(data, size) for each chunk in order.
  template <class Fn> void ForEachChunk(Fn&& fn) const {
    for (size_t i = 0; i < m_chunks.size(); ++i) {
      size_t n = (i + 1 == m_chunks.size()) ? m_size - i * kChunkSize : kChunkSize;
      fn(m_chunks[i].get(), n);
    }
  }
  void Clear();

private:
  void AppendToChunks(const void* data, size_t count);

  std::vector<std::unique_ptr<uint8_t[]>> m_chunks;
  size_t m_size = 0;
  size_t m_cursor = 0;
};

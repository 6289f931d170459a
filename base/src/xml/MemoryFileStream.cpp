/*
 * Offers the same calls as CFileStream over memory: one constructor writes into the caller's
 * vector up to a limit, the other reads the caller's bytes and refuses writes. One m_position
 * serves both modes, and each switch between them sets it back to 0, as it does for a file.
 * Neither memory is owned, so it must outlive the stream.
 */
#include <base/MemoryFileStream.h>

#include <algorithm>
#include <climits>
#include <cstring>

CMemoryFileStream::CMemoryFileStream(std::vector<uint8_t>& target, size_t limit)
    : m_target(&target), m_limit(std::min(limit, kNoLimit)) {
  target.clear();
}

CMemoryFileStream::CMemoryFileStream(const uint8_t* data, size_t size)
    : m_readData(data), m_readSize(std::min(size, kNoLimit)) {}

int32_t CMemoryFileStream::Truncate() {
  if (!m_target)
    return 1;
  m_target->clear();
  m_position = 0;
  m_writing = false;
  return 0;
}

int32_t CMemoryFileStream::ResetToStart() {
  m_position = 0;
  m_writing = false;
  return 0;
}

void CMemoryFileStream::Discard() {
  if (m_target)
    m_target->clear();
  delete this;
}

void CMemoryFileStream::LeaveWriting() {
  if (m_writing)
    ResetToStart();
}

int32_t CMemoryFileStream::GetSize() {
  LeaveWriting();
  return static_cast<int32_t>(Size());
}

bool CMemoryFileStream::IsEOF() {
  LeaveWriting();
  return m_position >= Size();
}

int32_t CMemoryFileStream::PeekByte(uint8_t& byte) {
  LeaveWriting();
  byte = m_position < Size() ? Data()[m_position] : 0xFF;
  return 0;
}

int32_t CMemoryFileStream::ReadByte(uint8_t& byte) {
  PeekByte(byte);
  if (m_position < Size())
    ++m_position;
  return 0;
}

int32_t CMemoryFileStream::Read(void* buffer, int32_t count, int32_t* received) {
  if (received)
    *received = 0;
  if (!buffer || count < 0)
    return 1;
  LeaveWriting();
  // Seek from the start may pass the end, where the plain difference would wrap around to a huge
  // size.
  size_t available = m_position < Size() ? Size() - m_position : 0;
  size_t take = std::min(static_cast<size_t>(count), available);
  if (take > 0)
    std::memcpy(buffer, Data() + m_position, take);
  m_position += take;
  if (received)
    *received = static_cast<int32_t>(take);
  return take < static_cast<size_t>(count) ? 1 : 0;
}

int32_t CMemoryFileStream::WriteByte(uint8_t byte) {
  return Write(&byte, 1);
}

int32_t CMemoryFileStream::Write(const void* data, int32_t count) {
  if (!data || count < 0 || !m_target)
    return 1;
  if (!m_writing) {
    // The first write after reading drops any earlier Seek and starts at 0, and a write of zero
    // bytes counts as one.
    m_position = 0;
    m_writing = true;
  }
  if (count == 0)
    return 0;
  size_t end = m_position + static_cast<size_t>(count);
  // A write past the limit is refused whole, and m_overflowed tells the reason apart from other
  // failures.
  if (end > m_limit) {
    m_overflowed = true;
    return 1;
  }
  // After a Seek beyond the end resize fills the gap with zeros: 4 bytes, a seek to 10 and 2 bytes
  // written give a size of 12.
  if (end > m_target->size())
    m_target->resize(end);
  std::memcpy(m_target->data() + m_position, data, static_cast<size_t>(count));
  m_position = end;
  return 0;
}

int32_t CMemoryFileStream::Seek(int32_t offset, int32_t origin) {
  int64_t target;
  switch (origin) {
  case 0:
    target = offset;
    break;
  case 1:
    target = std::min<int64_t>(static_cast<int64_t>(m_position) + offset, static_cast<int64_t>(Size()));
    break;
  case 2:
    target = std::max<int64_t>(static_cast<int64_t>(Size()) + offset, 0);
    break;
  default:
    return 1;
  }
  if (target < 0 || target > INT32_MAX)
    return 1;
  m_position = static_cast<size_t>(target);
  return 0;
}

int32_t CMemoryFileStream::SkipByte() {
  if (m_position >= Size())
    return 1;
  ++m_position;
  return 0;
}

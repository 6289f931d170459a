/*
 * Serves a stream over a memory block that the caller supplies and that is not freed here. Reads,
 * writes and seeks share m_position, and 0 <= m_position <= m_size <= m_capacity holds between
 * calls, which is why the length checks can subtract without overflow. Open sets the state that
 * the other calls test. In append mode it moves m_dataStart past the existing bytes, so that
 * position 0 is the old end, and Close undoes the shift.
 */
#include <base/EosMemoryStream.h>

#include "StreamRules.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

CEosMemoryStream::CEosMemoryStream(void* buffer, int64_t capacity, int64_t size)
    : m_bufferStart(static_cast<uint8_t*>(buffer)),
      m_dataStart(static_cast<uint8_t*>(buffer)),
      m_capacity(capacity),
      m_size(size) {
  if (!buffer || size < 0 || size > capacity)
    throw std::runtime_error("CEosMemoryStream -- Cannot create stream - Arguments error!");
}

CEosMemoryStream::~CEosMemoryStream() {
  RestoreHiddenData();
}

// Takes back the shift made by an append. With 10 of 100 bytes used, Open leaves capacity 90 and
// size 0; after 5 bytes are written, this gives capacity 100 and size 15.
void CEosMemoryStream::RestoreHiddenData() {
  int64_t hidden = m_dataStart - m_bufferStart;
  if (hidden == 0)
    return;
  m_dataStart = m_bufferStart;
  m_capacity += hidden;
  m_size += hidden;
}

int32_t CEosMemoryStream::Open(int32_t mode) {
  int32_t code = eos::CheckOpenMode(*this, mode);
  // The stream is closed even when the mode was refused. Closing also restores bytes hidden by an
  // earlier append, so the shift below starts from the true size.
  Close();
  if (code != EOS_OK || mode == EOS_MODE_CLOSE)
    return code;
  m_open = true;
  m_mode = mode;
  m_access = eos::AccessOfMode(mode);
  if (mode == EOS_MODE_APPEND) {
    m_dataStart += m_size;
    m_capacity -= m_size;
    m_size = 0;
  }
  // Truncate and Rewind both refuse a closed stream, so m_open and m_access have to be set before
  // this step.
  code = (mode == EOS_MODE_WRITE || mode == EOS_MODE_CREATE_RW) ? Truncate() : Rewind();
  if (code != EOS_OK)
    Close();
  return code;
}

int32_t CEosMemoryStream::Close() {
  RestoreHiddenData();
  m_open = false;
  m_position = 0;
  m_mode = EOS_MODE_CLOSE;
  m_access = EOS_ACCESS_READ;
  return EOS_OK;
}

int32_t CEosMemoryStream::Truncate() {
  if (!m_open)
    return EOS_E_NOT_OPEN;
  if (m_access == EOS_ACCESS_READ)
    return EOS_E_NOT_WRITABLE;
  m_size = 0;
  return Rewind();
}

void CEosMemoryStream::Discard() {
  delete this;
}

bool CEosMemoryStream::IsEOF() {
  return !m_open || m_position >= m_size;
}

int32_t CEosMemoryStream::PeekByte(int32_t& byte) {
  byte = -1;
  if (!m_open)
    return EOS_E_NOT_OPEN;
  if (m_access == EOS_ACCESS_WRITE)
    return EOS_E_NOT_READABLE;
  // At the end the call still succeeds and byte stays -1, which tells the end apart from a zero
  // byte.
  if (m_position < m_size)
    byte = m_dataStart[m_position];
  return EOS_OK;
}

int32_t CEosMemoryStream::Read(void* buffer, int64_t count, int64_t& bytesRead) {
  bytesRead = 0;
  if (!m_open)
    return EOS_E_NOT_OPEN;
  if (m_access == EOS_ACCESS_WRITE)
    return EOS_E_NOT_READABLE;
  if (!buffer || count < 0)
    return EOS_E_FAIL;
  int64_t n = std::min(count, m_size - m_position);
  if (n > 0) {
    std::memcpy(buffer, m_dataStart + m_position, static_cast<size_t>(n));
    m_position += n;
    bytesRead = n;
  }
  return EOS_OK;
}

int32_t CEosMemoryStream::Write(const void* data, int64_t count) {
  if (!m_open)
    return EOS_E_NOT_OPEN;
  if (m_access == EOS_ACCESS_READ)
    return EOS_E_NOT_WRITABLE;
  if (!data || count < 0)
    return EOS_E_FAIL;
  if (count == 0)
    return EOS_OK;
  // A write that does not fit is refused whole; no part of it is stored.
  if (count > m_capacity - m_position)
    return EOS_E_FAIL;
  std::memcpy(m_dataStart + m_position, data, static_cast<size_t>(count));
  m_position += count;
  m_size = std::max(m_size, m_position);
  return EOS_OK;
}

int32_t CEosMemoryStream::Flush() {
  if (!m_open)
    return EOS_E_NOT_OPEN;
  return m_access == EOS_ACCESS_READ ? EOS_E_NOT_WRITABLE : EOS_OK;
}

int32_t CEosMemoryStream::Seek(int64_t offset, int32_t origin) {
  if (!m_open)
    return EOS_E_NOT_OPEN;
  int64_t base;
  switch (origin) {
  case EOS_SEEK_BEGIN: base = 0; break;
  case EOS_SEEK_CURRENT: base = m_position; break;
  case EOS_SEEK_END: base = m_size; break;
  default: return EOS_E_INVALID_INPUT;
  }
  int64_t target;
  // The end itself is a valid target, but nothing past it: only Write and SetSize can make the
  // stream longer.
  if (!eos::AddOffset(base, offset, target) || target < 0 || target > m_size)
    return EOS_E_FAIL;
  m_position = target;
  return EOS_OK;
}

int32_t CEosMemoryStream::SetSize(int64_t size) {
  if (!m_open)
    return EOS_E_NOT_OPEN;
  if (m_access == EOS_ACCESS_READ)
    return EOS_E_NOT_WRITABLE;
  if (size < 0 || size > m_capacity)
    return EOS_E_FAIL;
  if (size > m_size)
    std::memset(m_dataStart + m_size, 0, static_cast<size_t>(size - m_size));  // grown bytes read as zeros
  m_size = size;
  // Shrinking pulls the position back to the new end, or the remaining length in Read would turn
  // negative.
  m_position = std::min(m_position, size);
  return EOS_OK;
}

IEosStream* CEosMemoryStream::Clone() {
  try {
    // The new stream works on the same bytes, not on a copy. Taken during an append, it covers
    // just the part after the hidden data.
    return new CEosMemoryStream(m_dataStart, m_capacity, m_size);
  } catch (...) {
    return nullptr;
  }
}

int32_t CEosMemoryStream::SetAccess(int32_t access) {
  return eos::ChangeAccess(*this, m_open, m_access, access);
}

/*
 * Shows a fixed range of an inner stream as a read-only stream whose positions start at 0. It
 * keeps no position of its own: Tell, Read and Seek convert to and from the inner stream's
 * position, so moving the inner stream moves this one too. Open always opens the inner stream for
 * reading, then seeks to the start of the range.
 */
#include <base/EosSubStream.h>

#include "StreamRules.h"

#include <algorithm>
#include <stdexcept>

CEosReadOnlySubStream::CEosReadOnlySubStream(IEosStream*& inner, int64_t offset, int64_t length)
    : m_inner(inner), m_offset(offset), m_length(length) {
  inner = nullptr;
  if (!m_inner || offset < 0 || length < 0 || offset > INT64_MAX - length) {
    // The destructor does not run when a constructor throws, and the caller's pointer is already
    // null, so the inner stream has to be deleted here.
    delete m_inner;
    throw std::runtime_error("CEosReadOnlySubStream -- Cannot Decorate Stream -- Invalid argument!");
  }
  if (m_inner->IsOpen())
    m_inner->Close();
}

CEosReadOnlySubStream::~CEosReadOnlySubStream() {
  Close();
  delete m_inner;
}

int32_t CEosReadOnlySubStream::Open(int32_t mode) {
  int32_t code = eos::CheckOpenMode(*this, mode);
  Close();
  if (code != EOS_OK || mode == EOS_MODE_CLOSE)
    return code;
  code = m_inner->Open(EOS_MODE_READ);
  if (code != EOS_OK)
    return code;
  // Set before Rewind, which goes through Seek, and Seek refuses a closed stream.
  m_open = true;
  int32_t access = m_inner->GetAccess();
  code = (access == EOS_ACCESS_READ || access == EOS_ACCESS_READ_WRITE) ? Rewind() : EOS_E_FAIL;
  if (code != EOS_OK)
    Close();
  return code;
}

int32_t CEosReadOnlySubStream::Close() {
  m_open = false;
  return m_inner->Close();
}

void CEosReadOnlySubStream::Discard() {
  delete this;
}

int64_t CEosReadOnlySubStream::Tell() {
  if (!m_open)
    return -1;
  return std::min(m_inner->Tell() - m_offset, m_length);
}

bool CEosReadOnlySubStream::IsEOF() {
  if (!m_open)
    return true;
  int64_t at = m_inner->Tell();
  if (at < m_offset || at >= WindowEnd())
    return true;
  return m_inner->IsEOF();
}

int32_t CEosReadOnlySubStream::PeekByte(int32_t& byte) {
  byte = -1;
  if (!m_open)
    return EOS_E_NOT_OPEN;
  if (IsEOF())
    return EOS_OK;
  return m_inner->PeekByte(byte);
}

int32_t CEosReadOnlySubStream::Read(void* buffer, int64_t count, int64_t& bytesRead) {
  bytesRead = 0;
  if (!m_open)
    return EOS_E_NOT_OPEN;
  if (!buffer || count < 0)
    return EOS_E_INVALID_INPUT;
  int64_t at = m_inner->Tell();
  if (count == 0 || at < m_offset)
    return EOS_OK;
  // With offset 100, length 50 and the inner stream at 140, a request for 30 bytes is cut to 10.
  int64_t n = std::min(count, WindowEnd() - at);
  if (n <= 0)
    return EOS_OK;
  return m_inner->Read(buffer, n, bytesRead);
}

int32_t CEosReadOnlySubStream::Seek(int64_t offset, int32_t origin) {
  if (!m_open)
    return EOS_E_NOT_OPEN;
  int64_t base;
  switch (origin) {
  case EOS_SEEK_BEGIN: base = m_offset; break;
  case EOS_SEEK_CURRENT: base = m_inner->Tell(); break;
  case EOS_SEEK_END: base = WindowEnd(); break;
  default: return EOS_E_INVALID_INPUT;
  }
  int64_t target;
  // For that same range, seeking -10 from the end goes to inner position 140; 150, just past the
  // last byte, is still allowed.
  if (!eos::AddOffset(base, offset, target) || target < m_offset || target > WindowEnd())
    return EOS_E_FAIL;
  return m_inner->Seek(target, EOS_SEEK_BEGIN);
}

IEosStream* CEosReadOnlySubStream::Clone() {
  IEosStream* inner = m_inner->Clone();
  if (!inner)
    return nullptr;
  try {
    return new CEosReadOnlySubStream(inner, m_offset, m_length);
  } catch (...) {
    // If the allocation failed, the clone still belongs to this method; if the constructor threw,
    // it has set inner to null and this does nothing.
    delete inner;
    return nullptr;
  }
}

int32_t CEosReadOnlySubStream::SetAccess(int32_t access) {
  return access == EOS_ACCESS_READ ? m_inner->SetAccess(access) : EOS_E_FAIL;
}

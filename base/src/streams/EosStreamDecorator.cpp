/*
 * Gives streams that transform data a buffered front over an inner stream which they own. Callers
 * read and write in a window onto one block; FillBuffer is called when a read has used it up,
 * FlushBuffer when a write has filled it or Flush finds pending bytes. The cursor and m_position
 * must move together, since seeks are worked out from both. Where KeepsAllBlocks holds, written
 * blocks stay in memory and a writer can go back; a reader goes back by rewinding and decoding
 * again.
 */
#include <base/EosStreamDecorator.h>

#include "StreamRules.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

// Blocks of ended streams, kept by each thread for its next streams: a
// package of many small parts otherwise allocated and freed a block for each,
// and the allocator gave the memory back to the system every time.
struct SpareBlocks {
  // Used as a stack with count as its top. Each block must be kBlockSize bytes long, because
  // AddBlock hands it out again without looking at its size.
  std::array<uint8_t*, 4> blocks{};
  size_t count = 0;
  bool ended = false;  // the thread is ending: blocks are freed at once
  ~SpareBlocks() {
    for (size_t k = 0; k < count; ++k)
      delete[] blocks[k];
    count = 0;
    ended = true;
  }
};

thread_local SpareBlocks t_spareBlocks;

}  // namespace

CEosStreamDecorator::CEosStreamDecorator(IEosStream*& inner) : m_inner(inner) {
  if (!inner)
    throw std::runtime_error("CEosStreamDecorator -- Cannot Decorate Stream - Stream arguments error!");
  // Ownership moves here, and the caller's pointer is cleared so that its own cleanup cannot
  // delete the inner stream a second time.
  inner = nullptr;
  if (m_inner->IsOpen())
    m_inner->Close();
}

CEosStreamDecorator::~CEosStreamDecorator() {
  // Nothing is flushed here, as the derived part of the object is already gone. Pending writes are
  // lost unless the stream was closed before.
  CEosStreamDecorator::ResetBuffers();
  delete m_inner;
}

// The direction is not stored in this class: it is read from the inner stream's access, which Open
// sets.
bool CEosStreamDecorator::IsReading() {
  return IsOpen() && m_inner->GetAccess() == EOS_ACCESS_READ;
}

bool CEosStreamDecorator::IsWriting() {
  return IsOpen() && m_inner->GetAccess() == EOS_ACCESS_WRITE;
}

// Keeps start <= cursor <= end <= limit: end closes the valid bytes, limit the room in the block.
// skip must not reach past end.
void CEosStreamDecorator::SetWindow(uint8_t* start, uint8_t* end, int64_t skip) {
  m_windowStart = start;
  m_windowEnd = end;
  m_windowLimit = start ? start + kBlockSize : nullptr;
  m_cursor = start + skip;
}

void CEosStreamDecorator::ClearWindow() {
  // The block and its limit stay in place, so it can be filled again without a new allocation.
  m_cursor = m_windowEnd = m_windowStart;
}

void CEosStreamDecorator::ResetBuffers() {
  SpareBlocks& spare = t_spareBlocks;
  for (uint8_t* block : m_blocks) {
    if (!spare.ended && spare.count < spare.blocks.size())
      spare.blocks[spare.count++] = block;
    else
      delete[] block;
  }
  m_blocks.clear();
  m_windowStart = m_cursor = m_windowLimit = m_windowEnd = nullptr;
  m_position = 0;
  m_size = 0;
  m_complete = m_endReached = m_dirty = false;
}

int32_t CEosStreamDecorator::Open(int32_t mode) {
  int32_t code = eos::CheckOpenMode(*this, mode);
  Close();
  if (code != EOS_OK || mode == EOS_MODE_CLOSE)
    return code;
  code = m_inner->Open(mode);
  // The access is set explicitly because IsReading and IsWriting, and with them every later call,
  // depend on it.
  if (code == EOS_OK)
    code = m_inner->SetAccess(eos::AccessOfMode(mode));
  if (code != EOS_OK) {
    Close();
    return code;
  }
  ResetBuffers();
  return EOS_OK;
}

int32_t CEosStreamDecorator::Close() {
  if (!IsOpen()) {
    ResetBuffers();
    return EOS_OK;
  }
  // Flushing has to come first, while the inner stream can still take the last bytes. If both
  // steps fail, the inner stream's code is returned; the buffers are dropped in either case.
  int32_t code = IsWriting() ? Flush() : EOS_OK;
  int32_t innerCode = m_inner->Close();
  if (innerCode != EOS_OK)
    code = innerCode;
  ResetBuffers();
  return code;
}

bool CEosStreamDecorator::IsOpen() {
  return m_inner && m_inner->IsOpen();
}

int32_t CEosStreamDecorator::Truncate() {
  if (!IsOpen())
    return EOS_E_NOT_OPEN;
  if (!IsWriting())
    return EOS_E_FAIL;
  ResetBuffers();
  return m_inner->Truncate();
}

int32_t CEosStreamDecorator::Rewind() {
  if (!IsOpen())
    return EOS_E_NOT_OPEN;
  // Written data can be revisited only while its blocks are still held. Size and content stay as
  // they are; just the position goes back.
  if (IsWriting() && m_size > 0)
    return KeepsAllBlocks() ? MoveToBlock(0, 0) : EOS_E_NOT_IMPLEMENTED;
  // The whole content is still in the window, so moving the cursor is enough and nothing is
  // decoded twice.
  if (IsReading() && m_complete && m_endReached) {
    m_cursor = m_windowStart;
    m_position = 0;
    return EOS_OK;
  }
  int32_t code = m_inner->Rewind();
  ResetBuffers();
  return code;
}

void CEosStreamDecorator::Discard() {
  Close();
  m_inner->Discard();
  // Cleared because the destructor deletes m_inner, which has just been discarded. Close's result
  // is not passed on, so a caller who needs it must call Close first.
  m_inner = nullptr;
  delete this;
}

// On a reading stream this can do real work: once the window is used up, only another fill can
// tell whether data follows.
bool CEosStreamDecorator::IsEOF() {
  if (!IsOpen())
    return true;
  if (IsWriting())
    return m_position >= m_size;
  if (m_cursor < m_windowEnd)
    return false;
  if (m_endReached)
    return true;
  // A failing fill leaves the answer to the next read, which reports the code.
  if (FillBuffer() != EOS_OK)
    return false;
  return m_cursor >= m_windowEnd && m_endReached;
}

int32_t CEosStreamDecorator::PeekByte(int32_t& byte) {
  byte = -1;
  if (!IsOpen())
    return EOS_E_NOT_OPEN;
  if (!IsReading())
    return EOS_E_NOT_READABLE;
  if (m_cursor >= m_windowEnd && !m_endReached && FillBuffer() != EOS_OK)
    return EOS_E_FAIL;
  if (m_cursor < m_windowEnd)
    byte = *m_cursor;
  return EOS_OK;
}

int32_t CEosStreamDecorator::Read(void* buffer, int64_t count, int64_t& bytesRead) {
  bytesRead = 0;
  if (!IsOpen())
    return EOS_E_NOT_OPEN;
  if (!IsReading())
    return EOS_E_NOT_READABLE;
  if (!buffer)
    return EOS_E_INVALID_INPUT;
  if (count < 0)
    return EOS_E_FAIL;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  while (bytesRead < count) {
    int64_t ahead = WindowAhead();
    if (ahead > 0) {
      int64_t n = std::min(ahead, count - bytesRead);
      std::memcpy(out + bytesRead, m_cursor, static_cast<size_t>(n));
      m_cursor += n;
      m_position += n;
      bytesRead += n;
      continue;
    }
    if (m_endReached)
      break;
    int32_t code = FillBuffer();
    // Bytes copied before the failure stay counted in bytesRead.
    if (code != EOS_OK)
      return code;
    // A fill that brings neither bytes nor the end would keep this loop running forever, so it
    // counts as broken data.
    if (WindowAhead() == 0 && !m_endReached)
      return EOS_E_DECODE;
  }
  return EOS_OK;
}

uint8_t* CEosStreamDecorator::AddBlock() {
  SpareBlocks& spare = t_spareBlocks;
  uint8_t* block = spare.count > 0 ? spare.blocks[--spare.count] : new (std::nothrow) uint8_t[kBlockSize];
  if (!block)
    return nullptr;
  try {
    m_blocks.push_back(block);
  } catch (const std::bad_alloc&) {
    // The block is not in m_blocks yet, so no later reset would free it.
    delete[] block;
    return nullptr;
  }
  return block;
}

// Makes the block at index the window, adding it when index is one past the last; a higher index
// is not allowed. With two and a half blocks written, index 2 gets half a block of valid bytes,
// and a new block gets none.
int32_t CEosStreamDecorator::MoveToBlock(size_t index, int64_t skip) {
  if (index == m_blocks.size() && !AddBlock())
    return EOS_E_NO_MEMORY;
  int64_t blockOffset = int64_t(index) * kBlockSize;
  int64_t valid = std::clamp<int64_t>(m_size - blockOffset, 0, kBlockSize);
  SetWindow(m_blocks[index], m_blocks[index] + valid, skip);
  m_position = blockOffset + skip;
  return EOS_OK;
}

int32_t CEosStreamDecorator::Write(const void* data, int64_t count) {
  if (!IsOpen())
    return EOS_E_NOT_OPEN;
  if (IsReading())
    return EOS_E_NOT_WRITABLE;
  if (!data || count < 0)
    return EOS_E_FAIL;
  if (count == 0)
    return EOS_OK;
  // Bytes were written but none are pending: more are accepted only if CanModify agrees.
  if (m_size > 0 && !m_dirty && !CanModify())
    return EOS_E_FAIL;
  if (!m_windowStart) {
    // The first write makes the window, empty at the position.
    uint8_t* block = AddBlock();
    if (!block)
      return EOS_E_NO_MEMORY;
    SetWindow(block, block);
  }
  const uint8_t* in = static_cast<const uint8_t*>(data);
  int64_t done = 0;
  while (done < count) {
    // The window is full. Either the next block takes over, or FlushBuffer must make room, since
    // the loop goes on only when the cursor is below the limit.
    if (m_cursor == m_windowLimit) {
      int32_t code = KeepsAllBlocks() ? MoveToBlock(size_t(WindowOffset() / kBlockSize) + 1, 0)
                                      : FlushBuffer(false);
      if (code != EOS_OK)
        return code;
    }
    int64_t n = std::min<int64_t>(m_windowLimit - m_cursor, count - done);
    std::memcpy(m_cursor, in + done, static_cast<size_t>(n));
    m_cursor += n;
    m_position += n;
    done += n;
    // Overwriting must not shorten anything: 10 bytes written at the start of a block with 100
    // valid ones leave 100. The same holds for m_size below.
    m_windowEnd = std::max(m_windowEnd, m_cursor);
    m_size = std::max(m_size, m_position);
    m_dirty = true;
  }
  return EOS_OK;
}

int32_t CEosStreamDecorator::Flush() {
  if (!IsOpen())
    return EOS_E_NOT_OPEN;
  if (!IsWriting())
    return EOS_E_NOT_WRITABLE;
  if (m_dirty) {
    int32_t code = FlushBuffer(true);
    if (code != EOS_OK)
      return code;
  }
  return m_inner->Flush();
}

int64_t CEosStreamDecorator::Tell() {
  return IsOpen() ? m_position : -1;
}

// Moves a reader forward by decoding and dropping bytes. If the data ends first it fails, and the
// position stays at the end it reached.
int32_t CEosStreamDecorator::Advance(int64_t count) {
  while (count > 0) {
    int64_t ahead = WindowAhead();
    if (ahead == 0) {
      if (m_endReached)
        return EOS_E_FAIL;
      int32_t code = FillBuffer();
      if (code != EOS_OK)
        return code;
      if (WindowAhead() == 0 && !m_endReached)
        return EOS_E_DECODE;
      continue;
    }
    int64_t step = std::min(ahead, count);
    m_cursor += step;
    m_position += step;
    count -= step;
  }
  return EOS_OK;
}

int32_t CEosStreamDecorator::SeekForWriting(int64_t target) {
  if (!KeepsAllBlocks() || target > m_size)
    return EOS_E_FAIL;
  // A target at the end that falls on a block border asks for the block after the last, which
  // MoveToBlock adds if needed.
  return MoveToBlock(size_t(target / kBlockSize), target % kBlockSize);
}

int32_t CEosStreamDecorator::Seek(int64_t offset, int32_t origin) {
  if (!IsOpen())
    return EOS_E_NOT_OPEN;
  int64_t base;
  switch (origin) {
  case EOS_SEEK_BEGIN: base = 0; break;
  case EOS_SEEK_CURRENT: base = m_position; break;
  case EOS_SEEK_END:
    // A reader learns its length only by decoding to the end, so just a writer can seek from
    // there.
    if (!IsWriting())
      return EOS_E_UNSUPPORTED;
    base = m_size;
    break;
  default: return EOS_E_INVALID_INPUT;
  }
  int64_t target;
  if (!eos::AddOffset(base, offset, target))
    return EOS_E_FAIL;
  if (target == m_position)
    return EOS_OK;
  int64_t windowOffset = WindowOffset();
  // Inside the window, its end included, a seek only moves the cursor, for readers and writers
  // alike.
  if (m_windowStart && target >= windowOffset && target <= windowOffset + (m_windowEnd - m_windowStart)) {
    m_cursor = m_windowStart + (target - windowOffset);
    m_position = target;
    return EOS_OK;
  }
  if (target < 0)
    return EOS_E_FAIL;
  if (!IsReading())
    return SeekForWriting(target);
  if (target < m_position) {
    int32_t code = Rewind();
    if (code != EOS_OK)
      return code;
  }
  // After a rewind m_position is 0, so the distance counts from the start: going from 100000 back
  // to 200 decodes 200 bytes again.
  return Advance(target - m_position);
}

int32_t CEosStreamDecorator::SetSize(int64_t) {
  if (!IsOpen())
    return EOS_E_NOT_OPEN;
  return IsReading() ? EOS_E_NOT_WRITABLE : EOS_E_NOT_IMPLEMENTED;
}

int32_t CEosStreamDecorator::GetAccess() {
  return m_inner ? m_inner->GetAccess() : EOS_ACCESS_READ;
}

int32_t CEosStreamDecorator::SetAccess(int32_t access) {
  return IsValidAccess(access) ? m_inner->SetAccess(access) : EOS_E_FAIL;
}

bool CEosStreamDecorator::IsValidAccess(int32_t access) {
  // One window serves either reading or writing, so combined access is refused.
  return access == EOS_ACCESS_READ || access == EOS_ACCESS_WRITE;
}

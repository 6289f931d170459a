/*
 * Keeps a stream's bytes in a list of memory blocks that stay in place as the content grows. Block
 * sizes follow a fixed pattern, so reading, writing and resizing compute the block for a position
 * instead of searching for it. The position never passes the total size, and the blocks cover at
 * least that size; Seek, SetSize and Truncate keep this true and Write relies on it. Close resets
 * only the open state, so the content is there for the next Open. In append mode m_prefix hides
 * the older content from seeking and truncation.
 */
#include <base/EosMemoryStream.h>

#include "StreamRules.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

namespace {

// These constants describe one layout shared by BlockStart, BlockOf and BlockSize; the three must
// agree, or offsets inside a block go wrong.
constexpr int64_t kFirstBlock = 1024;
constexpr int64_t kLargestBlock = 65536;
constexpr size_t kGrowingBlocks = 6;                          // 1024 .. 32768
constexpr int64_t kGrowingSpan = kFirstBlock * ((1 << kGrowingBlocks) - 1); // 64512

// Offset of block `index` from the start of the data.
int64_t BlockStart(size_t index) {
  // Index 3 gives 1024 * 7 = 7168, the sum of the blocks of 1024, 2048 and 4096 bytes before it.
  if (index <= kGrowingBlocks)
    return kFirstBlock * ((int64_t(1) << index) - 1);
  return kGrowingSpan + int64_t(index - kGrowingBlocks) * kLargestBlock;
}

// Index of the block that holds the byte at `position`.
size_t BlockOf(int64_t position) {
  // Position 3000 gives 3000 / 1024 + 1 = 3, whose bit width is 2, so it lies in block 1 (bytes
  // 1024 to 3071).
  if (position < kGrowingSpan)
    return std::bit_width(static_cast<uint64_t>(position / kFirstBlock + 1)) - 1;
  // Position 200000 is 135488 bytes past the growing span, which is two full large blocks, so the
  // index is 8.
  return kGrowingBlocks + static_cast<size_t>((position - kGrowingSpan) / kLargestBlock);
}

} // namespace

int32_t CEosDynamicMemoryStream::BlockSize(size_t index) {
  return static_cast<int32_t>(index < kGrowingBlocks ? kFirstBlock << index : kLargestBlock);
}

CEosDynamicMemoryStream::~CEosDynamicMemoryStream() {
  FreeBlocks(0);
}

bool CEosDynamicMemoryStream::AddBlock() {
  int32_t size = BlockSize(m_blocks.size());
  try {
    // Room in the list is reserved first, so push_back cannot throw and leak the new block.
    m_blocks.reserve(m_blocks.size() + 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  uint8_t* data = new (std::nothrow) uint8_t[static_cast<size_t>(size)];
  if (!data)
    return false;
  m_blocks.push_back({data, size});
  return true;
}

// Frees from the back until `keep` blocks are left; a list that is already that short is not
// touched.
void CEosDynamicMemoryStream::FreeBlocks(size_t keep) {
  while (m_blocks.size() > keep) {
    delete[] m_blocks.back().data;
    m_blocks.pop_back();
  }
}

int32_t CEosDynamicMemoryStream::Open(int32_t mode) {
  int32_t code = eos::CheckOpenMode(*this, mode);
  // Runs even when the mode was refused, so a failed Open leaves the stream closed.
  Close();
  if (code != EOS_OK || mode == EOS_MODE_CLOSE)
    return code;
  m_open = true;
  m_mode = mode;
  m_access = eos::AccessOfMode(mode);
  // What exists at an append open becomes the hidden prefix; new bytes go after it.
  m_prefix = mode == EOS_MODE_APPEND ? m_totalSize : 0;
  // Truncate checks m_open and m_access, so both must be set before this point.
  code = (mode == EOS_MODE_WRITE || mode == EOS_MODE_CREATE_RW) ? Truncate() : Rewind();
  if (code != EOS_OK)
    Close();
  return code;
}

int32_t CEosDynamicMemoryStream::Close() {
  m_open = false;
  m_prefix = 0;
  m_position = 0;
  m_mode = EOS_MODE_CLOSE;
  m_access = EOS_ACCESS_READ;
  return EOS_OK;
}

int32_t CEosDynamicMemoryStream::Truncate() {
  if (!m_open)
    return EOS_E_NOT_OPEN;
  if (m_access == EOS_ACCESS_READ)
    return EOS_E_NOT_WRITABLE;
  // In append mode the hidden old data stays; only what this stream added goes.
  FreeBlocks(m_prefix == 0 ? 0 : BlockOf(m_prefix - 1) + 1);
  m_totalSize = m_prefix;
  m_position = m_prefix;
  return Rewind();
}

// The stream must have been created with new, and the caller must not touch it afterwards.
void CEosDynamicMemoryStream::Discard() {
  delete this;
}

bool CEosDynamicMemoryStream::IsEOF() {
  return !m_open || m_position >= m_totalSize;
}

// At the end of the data the call still succeeds and leaves -1 in `byte`. The position does not
// move.
int32_t CEosDynamicMemoryStream::PeekByte(int32_t& byte) {
  byte = -1;
  if (!m_open)
    return EOS_E_NOT_OPEN;
  if (m_access == EOS_ACCESS_WRITE)
    return EOS_E_NOT_READABLE;
  if (m_position < m_totalSize) {
    size_t index = BlockOf(m_position);
    byte = m_blocks[index].data[m_position - BlockStart(index)];
  }
  return EOS_OK;
}

// Copies block by block: 100 bytes from position 1000 take 24 from block 0 and 76 from block 1.
// Reaching the end is no error; bytesRead tells how much came.
int32_t CEosDynamicMemoryStream::Read(void* buffer, int64_t count, int64_t& bytesRead) {
  bytesRead = 0;
  if (!buffer)
    return EOS_E_INVALID_INPUT;
  if (count < 0)
    return EOS_E_FAIL;
  if (!m_open)
    return EOS_E_NOT_OPEN;
  if (m_access == EOS_ACCESS_WRITE)
    return EOS_E_NOT_READABLE;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  int64_t wanted = std::min(count, m_totalSize - m_position);
  while (bytesRead < wanted) {
    size_t index = BlockOf(m_position);
    int64_t offset = m_position - BlockStart(index);
    int64_t n = std::min<int64_t>(m_blocks[index].size - offset, wanted - bytesRead);
    std::memcpy(out + bytesRead, m_blocks[index].data + offset, static_cast<size_t>(n));
    bytesRead += n;
    m_position += n;
  }
  // A short read puts a zero byte after the data, which still fits inside the `count` bytes of the
  // buffer.
  if (bytesRead < count)
    out[bytesRead] = 0;
  return EOS_OK;
}

int32_t CEosDynamicMemoryStream::Write(const void* data, int64_t count) {
  if (!m_open)
    return EOS_E_NOT_OPEN;
  if (m_access == EOS_ACCESS_READ)
    return EOS_E_NOT_WRITABLE;
  if (!data || count < 0)
    return EOS_E_FAIL;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  int64_t done = 0;
  while (done < count) {
    size_t index = BlockOf(m_position);
    // The position is at most the total size, so the index is at most one past the last block and
    // a single AddBlock is enough.
    if (index >= m_blocks.size() && !AddBlock())
      return EOS_E_NO_MEMORY;
    int64_t offset = m_position - BlockStart(index);
    int64_t n = std::min<int64_t>(m_blocks[index].size - offset, count - done);
    std::memcpy(m_blocks[index].data + offset, in + done, static_cast<size_t>(n));
    done += n;
    m_position += n;
    // Updated on each round, so the bytes stored before a failed AddBlock remain part of the
    // content.
    m_totalSize = std::max(m_totalSize, m_position);
  }
  return EOS_OK;
}

int32_t CEosDynamicMemoryStream::Flush() {
  return EOS_OK;
}

// Offsets from the beginning count from the prefix, so in append mode 0 is the first appended
// byte. A target past the end is refused, which keeps gaps out of the data, and a failed call
// leaves the position alone.
int32_t CEosDynamicMemoryStream::Seek(int64_t offset, int32_t origin) {
  if (!m_open)
    return EOS_E_NOT_OPEN;
  int64_t base;
  switch (origin) {
  case EOS_SEEK_BEGIN: base = m_prefix; break;
  case EOS_SEEK_CURRENT: base = m_position; break;
  case EOS_SEEK_END: base = m_totalSize; break;
  default: return EOS_E_INVALID_INPUT;
  }
  int64_t target;
  if (!eos::AddOffset(base, offset, target) || target < m_prefix || target > m_totalSize)
    return EOS_E_FAIL;
  m_position = target;
  return EOS_OK;
}

int32_t CEosDynamicMemoryStream::SkipByte() {
  if (!m_open)
    return EOS_E_NOT_OPEN;
  if (m_position >= m_totalSize)
    return EOS_E_FAIL;
  ++m_position;
  return EOS_OK;
}

// The size excludes the hidden prefix, which is added to get the real target. Growing leaves the
// position where it was; shrinking pulls it back to the new end if needed.
int32_t CEosDynamicMemoryStream::SetSize(int64_t size) {
  if (!m_open)
    return EOS_E_NOT_OPEN;
  if (m_access == EOS_ACCESS_READ)
    return EOS_E_NOT_WRITABLE;
  if (size < 0)
    return EOS_E_INVALID_INPUT;
  int64_t target;
  if (!eos::AddOffset(size, m_prefix, target))
    return EOS_E_FAIL;
  if (target == m_totalSize)
    return EOS_OK;
  if (target > m_totalSize) {
    // BlockStart of the block count is the present capacity. Growing from nothing to 5000 bytes
    // adds three blocks, as the capacity goes 1024, 3072, 7168. If memory runs out, the total size
    // is unchanged and the blocks already added stay for later use.
    while (BlockStart(m_blocks.size()) < target)
      if (!AddBlock())
        return EOS_E_NO_MEMORY;
    // The bytes added read as zeros.
    for (int64_t at = m_totalSize; at < target;) {
      size_t index = BlockOf(at);
      int64_t offset = at - BlockStart(index);
      int64_t n = std::min<int64_t>(m_blocks[index].size - offset, target - at);
      std::memset(m_blocks[index].data + offset, 0, static_cast<size_t>(n));
      at += n;
    }
  } else {
    // Same rule as in Truncate: the block holding the last kept byte stays whole.
    FreeBlocks(target == 0 ? 0 : BlockOf(target - 1) + 1);
  }
  m_totalSize = target;
  m_position = std::min(m_position, target);
  return EOS_OK;
}

// Copies the blocks with their sizes, then the mode, access, size and prefix. The position and the
// open flag are not carried over.
IEosStream* CEosDynamicMemoryStream::Clone() {
  std::unique_ptr<CEosDynamicMemoryStream> copy;
  try {
    copy.reset(new CEosDynamicMemoryStream);
    // Reserved up front so that push_back below cannot throw while `data` has no owner yet.
    copy->m_blocks.reserve(m_blocks.size());
    for (size_t index = 0; index < m_blocks.size(); ++index) {
      const Block& block = m_blocks[index];
      if (block.size < 1)
        throw std::runtime_error("CEosDynamicMemoryStream -- Data Error!");
      uint8_t* data = new (std::nothrow) uint8_t[static_cast<size_t>(block.size)];
      if (!data)
        throw std::runtime_error("CEosDynamicMemoryStream -- Memory Operation Failed!");
      // Only bytes in use are copied. With 1500 bytes in total, block 0 gives 1024 and block 1
      // gives 476; for a spare block 2 the difference is negative and is clamped to 0.
      int64_t used = std::clamp<int64_t>(m_totalSize - BlockStart(index), 0, block.size);
      std::memcpy(data, block.data, static_cast<size_t>(used));
      copy->m_blocks.push_back({data, block.size});
    }
  } catch (...) {
    // Leaving here destroys `copy`, whose destructor frees the blocks it had received.
    return nullptr;
  }
  copy->m_access = m_access;
  copy->m_mode = m_mode;
  copy->m_totalSize = m_totalSize;
  copy->m_prefix = m_prefix;
  return copy.release();
}

int32_t CEosDynamicMemoryStream::SetAccess(int32_t access) {
  return eos::ChangeAccess(*this, m_open, m_access, access);
}

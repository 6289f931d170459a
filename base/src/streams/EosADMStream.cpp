/*
 * A stream decorator that encrypts content with AES in counter mode on its way to the inner stream
 * and decrypts it on the way back. FillBuffer and FlushBuffer move data between the base class's
 * window and the inner stream, and both need LoadCounterBlock first. With the header option the
 * inner stream begins with a random starting counter; otherwise counting starts from zero. The
 * counter for a block is the start plus the block's index, so reading can resume at any block,
 * provided that the inner position and the index stay in step.
 */
#include <base/EosADMStream.h>

#include <base/Crypto.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

constexpr char16_t kCipherName[] = u"AES-128-CTR";

bool IsSupportedCipher(const char16_t* name) {
  return std::char_traits<char16_t>::length(name) == std::size(kCipherName) - 1 &&
         std::char_traits<char16_t>::compare(name, kCipherName, std::size(kCipherName) - 1) == 0;
}

} // namespace

CEosADMStream::CEosADMStream(IEosStream*& inner, const uint8_t* key, int32_t keyLength,
                             const char16_t* cipherName, bool header)
    : CEosStreamDecorator(inner), m_header(header) {
  if (keyLength <= 0 || !key || !cipherName)
    throw std::runtime_error("CEosADMStream -- Cannot init stream - Arguments invalid!");
  if (!IsSupportedCipher(cipherName))
    throw std::runtime_error("CEosADMStream -- Cannot init stream - Data error!");
  // Only the first kKeyLength bytes of a longer key are used.
  std::memcpy(m_key, key, static_cast<size_t>(std::min(keyLength, kKeyLength)));
  if (!m_cipherName.SetText(cipherName))
    throw std::runtime_error("CEosADMStream -- Cannot init stream - Memory error!");
  if (!IsSupportedCipher(m_cipherName.GetText()))
    throw std::runtime_error("CEosADMStream -- Cannot init stream - Init filter error!");
}

CEosADMStream::~CEosADMStream() {
  // Closing here lets a last flush still reach this class's FlushBuffer and buffers, which are
  // gone by the time the base destructor runs.
  Close();
  ResetBuffers();
}

int32_t CEosADMStream::Open(int32_t mode) {
  int32_t code = CEosStreamDecorator::Open(mode);
  if (code != EOS_OK || mode == EOS_MODE_CLOSE)
    return code;
  // Opening for writing discards earlier content. If this step fails the stream is closed again,
  // so an error never leaves it open.
  code = IsReading() ? Rewind() : Truncate();
  if (code != EOS_OK)
    Close();
  return code;
}

int32_t CEosADMStream::Write(const void* data, int64_t count) {
  // While nothing waits in the window, whole windows go straight to the cipher:
  // the same ciphertext as passing them through the window, one copy less.
  bool windowEmpty = m_cursor == m_windowStart && m_windowEnd == m_windowStart;
  // The short cut also needs no partial block held back, because those bytes must be encrypted
  // before the new ones.
  if (!data || count < kBlockSize || !IsWriting() || !windowEmpty ||
      m_partialFree != kCounterBlockLength || (m_size > 0 && !m_dirty))
    return CEosStreamDecorator::Write(data, count);
  bool empty = false;
  int32_t code = LoadCounterBlock(empty);
  if (code != EOS_OK)
    return code;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  int64_t done = 0;
  for (; count - done >= kBlockSize; done += kBlockSize) {
    // Taken from the inner position, which must stand on a block edge past the header; kBlockSize
    // therefore has to be a multiple of the counter block length.
    int64_t blockIndex = (m_inner->Tell() - HeaderLength()) / kCounterBlockLength;
    if ((code = EncryptAndWrite(in + done, kBlockSize, blockIndex)) != EOS_OK)
      return code;
    // Updated per window, so after an error the counts cover only what was written.
    m_position += kBlockSize;
    m_size = std::max(m_size, m_position);
    m_dirty = true;
  }
  return done < count ? CEosStreamDecorator::Write(in + done, count - done) : EOS_OK;
}

int64_t CEosADMStream::GetSize() {
  if (!IsOpen())
    return -1;
  // While writing, bytes may still wait in the window or the partial block, so the inner size
  // would be too small.
  if (IsWriting())
    return m_size;
  int64_t size = m_inner->GetSize();
  if (size <= 0)
    return size;  // an empty inner stream holds empty content, without a header
  size -= HeaderLength();
  return size < 0 ? -1 : size;
}

IEosStream* CEosADMStream::Clone() {
  IEosStream* inner = m_inner->Clone();
  if (!inner)
    return nullptr;
  try {
    // Only the configuration is passed on, not the window or the counter block. Constructor
    // exceptions end as a null result.
    return new CEosADMStream(inner, m_key, m_keyLength, m_cipherName.GetText(), m_header);
  } catch (...) {
    delete inner;
    return nullptr;
  }
}

void CEosADMStream::ResetBuffers() {
  m_decrypted.reset();
  m_decryptedLength = 0;
  // Without a counter block the next fill or flush has to read or create one again.
  m_counterBlock.reset();
  m_work.reset();
  m_cipherText.reset();
  // All bytes free means that no partial block is held back.
  m_partialFree = kCounterBlockLength;
  CEosStreamDecorator::ResetBuffers();
}

// Makes the starting counter available and, with a header, leaves the inner stream just behind it
// the first time. empty becomes true only when reading an inner stream without a single byte, and
// no counter block is stored then.
int32_t CEosADMStream::LoadCounterBlock(bool& empty) {
  empty = false;
  if (m_counterBlock) {
    // The inner stream may have been rewound since the block was loaded, and the header must not
    // be decrypted as content.
    if (m_header && IsReading() && m_inner->Tell() < kCounterBlockLength)
      return m_inner->Seek(kCounterBlockLength, EOS_SEEK_BEGIN);
    return EOS_OK;
  }
  // The trailing parentheses zero the block, which is the starting counter when there is no
  // header.
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kCounterBlockLength]());
  if (!block)
    return EOS_E_NO_MEMORY;
  if (m_header) {
    if (IsReading()) {
      int64_t got = 0;
      if (m_inner->Rewind() != EOS_OK || m_inner->Read(block.get(), kCounterBlockLength, got) != EOS_OK)
        return EOS_E_FAIL;
      if (got == 0 && m_inner->IsEOF()) {
        empty = true;  // nothing was ever written, not even the header
        return EOS_OK;
      }
      if (got != kCounterBlockLength)
        return EOS_E_FAIL;
    } else {
      // New content gets its own random start, so the same key does not produce the same key
      // stream again. The buffer is allocated by the callee and freed here.
      uint8_t* random = nullptr;
      if (Velmont_RandomBytes(&random, kCounterBlockLength, nullptr, 0) != VelmontOk || !random)
        return EOS_E_FAIL;
      std::memcpy(block.get(), random, kCounterBlockLength);
      std::free(random);
      if (m_inner->Rewind() != EOS_OK || m_inner->Write(block.get(), kCounterBlockLength) != EOS_OK)
        return EOS_E_FAIL;
    }
  }
  // Stored only after everything succeeded, so a failed attempt is repeated in full on the next
  // call.
  m_counterBlock = std::move(block);
  return EOS_OK;
}

void CEosADMStream::CounterBlockFor(int64_t blockIndex, uint8_t* counter) const {
  std::memcpy(counter, m_counterBlock.get(), kCounterBlockLength);
  uint64_t add = static_cast<uint64_t>(blockIndex);
  unsigned carry = 0;
  // Adds the index as to one big-endian number, last byte first. Ending bytes 00 FF plus 2 become
  // 01 01: FF + 2 leaves 01 and carries 1. The loop runs on after add is used up, since a carry
  // can travel further.
  for (int i = kCounterBlockLength - 1; i >= 0; --i) {
    unsigned sum = counter[i] + static_cast<unsigned>(add & 0xFF) + carry;
    counter[i] = static_cast<uint8_t>(sum);
    carry = sum >> 8;
    add >>= 8;
  }
}

int32_t CEosADMStream::FillBuffer() {
  if (m_endReached)
    return EOS_OK;
  bool empty = false;
  int32_t code = LoadCounterBlock(empty);
  if (code != EOS_OK)
    return code;
  if (empty) {
    m_endReached = m_complete = true;
    SetWindow(nullptr, nullptr);
    return EOS_OK;
  }
  if (!m_work || !m_decrypted) {
    m_work.reset(new (std::nothrow) uint8_t[kBlockSize]);
    m_decrypted.reset(new (std::nothrow) uint8_t[kBlockSize]);
    if (!m_work || !m_decrypted)
      return EOS_E_NO_MEMORY;
  }
  bool firstFill = m_position == 0;
  // Decryption must start on a block edge. With 16-byte blocks, position 37 gives skip 5: the
  // inner stream steps back to 32, block 2 supplies the counter, and the window hides the first 5
  // bytes.
  int64_t skip = m_position % kCounterBlockLength;
  if (skip > 0 && (code = m_inner->Seek(-skip, EOS_SEEK_CURRENT)) != EOS_OK)
    return code;
  int64_t got = 0;
  if ((code = m_inner->Read(m_work.get(), kBlockSize, got)) != EOS_OK)
    return code;
  m_size = std::max(m_size, m_inner->GetSize() - HeaderLength());
  m_decryptedLength = 0;
  if (got > 0) {
    uint8_t counter[kCounterBlockLength];
    CounterBlockFor((m_position - skip) / kCounterBlockLength, counter);
    if (Velmont_CryptInto(0, m_work.get(), static_cast<int>(got), m_key, kKeyLength, counter,
                          kCounterBlockLength, m_decrypted.get(), VelmontAesCtr) != VelmontOk)
      return EOS_E_DECODE;
    m_decryptedLength = got;
  }
  if (got == 0 || m_inner->IsEOF()) {
    m_endReached = true;
    // Only a first fill from position 0 that also meets the end has the whole content in the
    // window.
    m_complete = firstFill;
  }
  // A read shorter than the skipped part must not put the cursor behind the window's end.
  skip = std::min(skip, m_decryptedLength);
  SetWindow(m_decrypted.get(), m_decrypted.get() + m_decryptedLength, skip);
  return EOS_OK;
}

// data must begin on the block edge that blockIndex names, and length may not exceed kBlockSize,
// the size of the ciphertext buffer.
int32_t CEosADMStream::EncryptAndWrite(const uint8_t* data, int64_t length, int64_t blockIndex) {
  uint8_t counter[kCounterBlockLength];
  CounterBlockFor(blockIndex, counter);
  if (!m_cipherText) {
    m_cipherText.reset(new (std::nothrow) uint8_t[kBlockSize]);
    if (!m_cipherText)
      return EOS_E_NO_MEMORY;
  }
  if (length > kBlockSize ||
      Velmont_CryptInto(1, data, static_cast<int>(length), m_key, kKeyLength, counter, kCounterBlockLength,
                        m_cipherText.get(), VelmontAesCtr) != VelmontOk)
    return EOS_E_ENCODE;
  return m_inner->Write(m_cipherText.get(), length);
}

// Unless final is set, only whole blocks are written and the rest waits in m_partial. Otherwise
// the inner position would leave the block edge and the next index would be rounded down to a
// counter already used.
int32_t CEosADMStream::FlushBuffer(bool final) {
  if (!m_dirty)
    return EOS_OK;
  // Nothing was written, so the inner stream is left empty, without a header.
  if (m_size == 0) {
    int32_t code = m_inner->Truncate();
    return code != EOS_OK ? code : m_inner->Flush();
  }
  bool empty = false;
  int32_t code = LoadCounterBlock(empty);
  if (code != EOS_OK)
    return code;
  // Must follow LoadCounterBlock, which may just have written the header and moved the position.
  int64_t blockIndex = (m_inner->Tell() - HeaderLength()) / kCounterBlockLength;
  const uint8_t* data = m_windowStart;
  int64_t length = m_windowEnd - m_windowStart;
  // A block held back by the last piece goes first, completed from this one.
  if (m_partialFree < kCounterBlockLength) {
    // With 16-byte blocks, 5 bytes held and 30 in the window, 11 complete the held block, 16 more
    // go out whole and 3 are kept for the next call.
    int64_t take = std::min<int64_t>(m_partialFree, length);
    std::memcpy(m_partial + kCounterBlockLength - m_partialFree, data, static_cast<size_t>(take));
    m_partialFree -= static_cast<int32_t>(take);
    data += take;
    length -= take;
    // If the block is still not full and this is not the last piece, the window is used up and
    // nothing is written.
    if (m_partialFree == 0 || final) {
      if ((code = EncryptAndWrite(m_partial, kCounterBlockLength - m_partialFree, blockIndex++)) != EOS_OK)
        return code;
      m_partialFree = kCounterBlockLength;
    }
  }
  int64_t whole = final ? length : length - length % kCounterBlockLength;
  if (whole > 0 && (code = EncryptAndWrite(data, whole, blockIndex)) != EOS_OK)
    return code;
  if (int64_t rest = length - whole; rest > 0) {
    std::memcpy(m_partial, data + whole, static_cast<size_t>(rest));
    m_partialFree = kCounterBlockLength - static_cast<int32_t>(rest);
  }
  ClearWindow();
  // After a flush that is not final the flag stays set, so that the closing one still writes the
  // bytes held back.
  if (final)
    m_dirty = false;
  return EOS_OK;
}

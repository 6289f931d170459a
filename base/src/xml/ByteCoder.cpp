/*
 * Codes unsigned integers in one to four bytes and stores byte sequences in fixed-size chunks. The
 * leading bits of the first byte give the length, and the value follows with its high byte first.
 * A ByteList appends at m_size while ReadOut consumes from m_cursor, so reading continues where
 * the last call stopped.
 */
#include <base/ByteCoder.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
void PrintRangeMessage() {
  std::fputs("Out of ByteCoder range.\n", stdout);
}
}  // namespace

int ByteCoder::EncodeInt(uint32_t value, uint8_t* out) {
  if (value < 0x80) {
    out[0] = static_cast<uint8_t>(value);
    return 1;
  }
  // The prefix 10 leaves 14 bits for the value: 300 is 0x12C and becomes 81 2C. DecodeInt masks 81
  // to 1 and computes 1 * 256 + 0x2C, which is 300.
  if (value < 0x4000) {
    out[0] = static_cast<uint8_t>(0x80 | (value >> 8));
    out[1] = static_cast<uint8_t>(value);
    return 2;
  }
  if (value < 0x200000) {
    out[0] = static_cast<uint8_t>(0xC0 | (value >> 16));
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value);
    return 3;
  }
  if (value < kLimit) {
    out[0] = static_cast<uint8_t>(0xE0 | (value >> 24));
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
    return 4;
  }
  PrintRangeMessage();
  return 0;
}

int ByteCoder::EncodeInt(uint32_t value, const uint8_t** bytes) {
  // The buffer is shared by calls on the same thread, so the returned bytes last only until the
  // next call there.
  thread_local uint8_t buffer[kMaxBytes];
  *bytes = buffer;
  return EncodeInt(value, buffer);
}

uint32_t ByteCoder::DecodeInt(const uint8_t* bytes, const uint8_t* end, int* used) {
  *used = 0;
  if (!bytes || !end || bytes >= end) {
    PrintRangeMessage();
    return 0;
  }
  uint8_t first = bytes[0];
  int length;
  uint32_t value;
  if (first < 0x80) {
    length = 1;
    value = first;
  } else if (first < 0xC0) {
    length = 2;
    value = first & 0x3F;
  } else if (first < 0xE0) {
    length = 3;
    value = first & 0x1F;
  } else if (first < 0xF0) {
    length = 4;
    value = first & 0x0F;
  } else {
    // First bytes from 0xF0 up match no length, and used stays 0.
    return 0;
  }
  // For input cut short, used becomes the number of bytes left and the value is 0.
  if (end - bytes < length) {
    *used = static_cast<int>(end - bytes);
    return 0;
  }
  for (int i = 1; i < length; ++i)
    value = (value << 8) | bytes[i];
  *used = length;
  return value;
}

void ByteList::AppendToChunks(const void* data, size_t count) {
  auto* in = static_cast<const uint8_t*>(data);
  while (count > 0) {
    size_t used = m_size % kChunkSize;
    // A chunk is added only at a boundary that has no chunk yet, so that back() below is the one
    // to fill.
    if (used == 0 && m_size / kChunkSize == m_chunks.size())
      m_chunks.push_back(std::unique_ptr<uint8_t[]>(new uint8_t[kChunkSize]));  // written before read
    size_t take = std::min(count, kChunkSize - used);
    std::memcpy(m_chunks.back().get() + used, in, take);
    m_size += take;
    in += take;
    count -= take;
  }
}

bool ByteList::AppendCoded(uint32_t value) {
  return AppendByteCoded(*this, value);
}

void ByteList::AppendList(const ByteList& other) {
  other.ForEachChunk([this](const uint8_t* data, size_t n) { Append(data, n); });
}

size_t ByteList::ReadOut(void* buffer, size_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count && m_cursor < m_size) {
    size_t chunk = m_cursor / kChunkSize, offset = m_cursor % kChunkSize;
    // A step ends at the request, the chunk or the stored data, whichever comes first, so the
    // result may be less than count.
    size_t take = std::min({count - done, kChunkSize - offset, m_size - m_cursor});
    std::memcpy(out + done, m_chunks[chunk].get() + offset, take);
    done += take;
    m_cursor += take;
  }
  return done;
}

void ByteList::Clear() {
  m_chunks.clear();
  // The cursor must go back with the size, or ReadOut would skip bytes appended later.
  m_size = m_cursor = 0;
}

/*
 * Gives a C FILE a byte stream interface with 32-bit positions. Reads go through m_buffer, which
 * Fill loads piece by piece, while writes go straight to the FILE. The two modes exclude each
 * other, and both switches pass through ResetToStart: the first write after reading starts at
 * offset 0 whatever Seek set before, and a Read or PeekByte after writing starts at 0 too.
 */
#include <base/FileStream.h>

#include <platform/CodePage.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace {
constexpr const char* kOpenError = "CFileStream -- Cannot open file!";
}

CFileStream::CFileStream(bool readOnly, const char16_t* path) : m_readOnly(readOnly) {
  if (!path || !*path)
    throw std::runtime_error(kOpenError);
  m_path = path;
  auto native = platform::Utf16ToUtf8(m_path, platform::OnInvalid::Fail);
  if (!native)
    throw std::runtime_error(kOpenError);
  m_nativePath = *native;
  if (readOnly) {
    m_file = std::fopen(m_nativePath.c_str(), "rb");
  } else {
    // Tried first because it keeps the bytes of an existing file, which w+b would empty.
    m_file = std::fopen(m_nativePath.c_str(), "r+b");
    if (!m_file)
      m_file = std::fopen(m_nativePath.c_str(), "w+b");
  }
  if (!m_file)
    throw std::runtime_error(kOpenError);
  ResetToStart();
}

CFileStream::CFileStream() : m_readOnly(false) {}

CFileStream::~CFileStream() {
  if (m_file)
    std::fclose(m_file);
}

bool CFileStream::Reopen(const char* mode) {
  // The caller must have closed m_file, or the old handle is lost here.
  m_file = std::fopen(m_nativePath.c_str(), mode);
  return m_file != nullptr;
}

bool CFileStream::MeasureSize() {
  if (!m_file || std::fseek(m_file, 0, SEEK_END) != 0)
    return false;
  long end = std::ftell(m_file);
  if (end < 0 || end > INT32_MAX)
    return false;
  m_size = static_cast<int32_t>(end);
  return true;
}

int32_t CFileStream::Truncate() {
  if (m_readOnly)
    return 1;
  if (m_file) {
    std::fclose(m_file);
    m_file = nullptr;
  }
  // Opening for writing empties the file; the second open makes it readable as well. If one fails,
  // m_file stays null and later reads and writes find no file.
  if (!Reopen("w"))
    return 1;
  std::fclose(m_file);
  m_file = nullptr;
  if (!Reopen("r+b"))
    return 1;
  m_size = m_filePos = m_bufferStart = 0;
  m_readPtr = m_dataEnd = 0;
  m_mode = kReading;
  return 0;
}

int32_t CFileStream::ResetToStart() {
  if (!m_file)
    return 1;
  // Measured before Fill, which limits its read by m_size. The final seek undoes what Fill moved,
  // so that a write begins at 0.
  bool measured = MeasureSize();
  m_readPtr = m_dataEnd = 0;
  m_bufferStart = m_filePos = 0;
  m_mode = kReading;
  Fill();
  m_readPtr = 0;
  if (std::fseek(m_file, 0, SEEK_SET) != 0 || !measured)
    return 1;
  return 0;
}

// Moves the buffer past its current bytes and reads the next piece of the file.
int32_t CFileStream::Fill() {
  m_bufferStart += m_dataEnd;
  m_readPtr = m_dataEnd = 0;
  if (!m_file)
    return 0;
  int32_t want = kBufferSize;
  // With m_size = kBufferSize + 100, the second piece asks for 100 bytes and a third for 0, which
  // ends the reading.
  if (m_size >= 0 && m_size < m_bufferStart + kBufferSize)
    want = m_size - m_bufferStart;
  if (want <= 0)
    return 0;
  if (std::fseek(m_file, m_filePos, SEEK_SET) != 0)
    return 0;
  size_t got = std::fread(m_buffer, 1, static_cast<size_t>(want), m_file);
  long pos = std::ftell(m_file);
  m_filePos = (pos >= 0 && pos <= INT32_MAX) ? static_cast<int32_t>(pos) : m_bufferStart + static_cast<int32_t>(got);
  m_dataEnd = static_cast<int32_t>(got);
  return m_dataEnd;
}

int32_t CFileStream::LeaveWriting() {
  if (m_mode != kWriting)
    return 0;
  // Written bytes still in the C library's buffer must reach the file before it is measured and
  // read again.
  Flush();
  return ResetToStart();
}

int32_t CFileStream::EnterWriting() {
  if (m_readOnly || !m_file)
    return 1;
  if (m_mode == kWriting)
    return 0;
  int32_t code = ResetToStart();
  m_mode = kWriting;
  return code;
}

void CFileStream::Discard() {
  if (m_file) {
    std::fclose(m_file);
    m_file = nullptr;
  }
  std::remove(m_nativePath.c_str());
  // The object must come from new and not be used after this.
  delete this;
}

int32_t CFileStream::GetSize() {
  // Asking for the size ends writing too, so the next Write starts at 0 again.
  LeaveWriting();
  return m_size;
}

bool CFileStream::IsEOF() {
  LeaveWriting();
  return m_readPtr >= m_dataEnd && m_bufferStart + m_dataEnd >= m_size;
}

int32_t CFileStream::Reserved() {
  LeaveWriting();
  return 1;
}

int32_t CFileStream::PeekByte(uint8_t& byte) {
  LeaveWriting();
  if (m_readPtr >= m_dataEnd && Fill() == 0) {
    // The end of the file reads as 0xFF with success; IsEOF tells it from a real 0xFF byte.
    byte = 0xFF;
    return 0;
  }
  byte = m_buffer[m_readPtr];
  return 0;
}

int32_t CFileStream::ReadByte(uint8_t& byte) {
  PeekByte(byte);
  if (m_readPtr < m_dataEnd)
    ++m_readPtr;
  return 0;
}

int32_t CFileStream::Read(void* buffer, int32_t count, int32_t* received) {
  if (received)
    *received = 0;
  if (!buffer || count < 0)
    return 1;
  LeaveWriting();
  auto* out = static_cast<uint8_t*>(buffer);
  int32_t done = 0;
  while (done < count) {
    if (m_readPtr >= m_dataEnd && Fill() == 0)
      break;
    int32_t take = std::min(count - done, m_dataEnd - m_readPtr);
    std::memcpy(out + done, m_buffer + m_readPtr, static_cast<size_t>(take));
    m_readPtr += take;
    done += take;
  }
  if (received)
    *received = done;
  // A short read is a failure though its bytes are delivered: 10 asked with 4 left gives received
  // 4 and result 1.
  return done < count ? 1 : 0;
}

int32_t CFileStream::WriteByte(uint8_t byte) {
  if (EnterWriting() != 0)
    return 1;
  long pos = std::ftell(m_file);
  if (pos < 0 || pos >= INT32_MAX || std::fputc(byte, m_file) == EOF)
    return 1;
  long now = std::ftell(m_file);
  if (std::fseek(m_file, 0, SEEK_END) == 0) {
    long end = std::ftell(m_file);
    if (end >= 0 && end <= INT32_MAX)
      m_size = static_cast<int32_t>(end);
  }
  std::fseek(m_file, now, SEEK_SET);
  return 0;
}

int32_t CFileStream::Write(const void* data, int32_t count) {
  if (!data || count < 0)
    return 1;
  if (EnterWriting() != 0)
    return 1;
  if (count == 0)
    return 0;
  long pos = std::ftell(m_file);
  // Compared by subtraction, since pos + count could overflow a 32-bit long.
  if (pos < 0 || pos > INT32_MAX - static_cast<long>(count))
    return 1;
  size_t written = std::fwrite(data, 1, static_cast<size_t>(count), m_file);
  int32_t end = static_cast<int32_t>(pos) + static_cast<int32_t>(written);
  // Overwriting inside the file leaves the size; only bytes past the end raise it.
  if (end > m_size)
    m_size = end;
  return written == static_cast<size_t>(count) ? 0 : 1;
}

int32_t CFileStream::Flush() {
  if (!m_file)
    return 1;
  return std::fflush(m_file) == 0 ? 0 : 1;
}

int32_t CFileStream::Tell() {
  if (m_mode == kWriting) {
    long pos = m_file ? std::ftell(m_file) : -1;
    return (pos >= 0 && pos <= INT32_MAX) ? static_cast<int32_t>(pos) : -1;
  }
  return m_bufferStart + m_readPtr;
}

int32_t CFileStream::Seek(int32_t offset, int32_t origin) {
  if (!m_file)
    return 1;
  int64_t target;
  switch (origin) {
  case 0:
    target = offset;
    break;
  case 1:
    // Capped at the end, as origin 2 stops at 0: with size 100 and position 90, offset 20 gives
    // 100; offset -150 from the end gives 0.
    target = std::min<int64_t>(static_cast<int64_t>(Tell()) + offset, m_size);
    break;
  case 2:
    target = std::max<int64_t>(static_cast<int64_t>(m_size) + offset, 0);
    break;
  default:
    return 1;
  }
  if (target < 0 || target > INT32_MAX)
    return 1;
  if (std::fseek(m_file, static_cast<long>(target), SEEK_SET) != 0)
    return 1;
  m_bufferStart = m_filePos = static_cast<int32_t>(target);
  m_readPtr = m_dataEnd = 0;
  return 0;
}

int32_t CFileStream::SkipByte() {
  if (m_readPtr >= m_dataEnd && Fill() == 0)
    return 1;
  ++m_readPtr;
  return 0;
}

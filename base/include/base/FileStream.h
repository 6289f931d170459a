#pragma once
// CFileStream: the plain buffered file stream of the binary XML code (schema
// loading, SXC encoding and decoding). It reads through a 1024-byte buffer and
// writes straight through to the C runtime file. It is not an IEosStream.
//
// The stream is either reading or writing. Reading operations first leave
// writing mode (flush, then reset to offset 0); writing operations first enter
// it (reset to offset 0). Seek keeps the mode, so a seek while writing is
// followed by a write at the sought offset. Offsets are 32-bit: files are
// limited to 2 GiB. One thread at a time. Only the constructor throws.
#include <cstdint>
#include <cstdio>
#include <string>

class CFileStream {
public:
  // Read-only opens an existing file; read-write opens an existing file with
  // its content or creates an empty one. Throws std::runtime_error
  // "CFileStream -- Cannot open file!" for a null or empty path or a failed open.
  CFileStream(bool readOnly, const char16_t* path);
  virtual ~CFileStream();
  CFileStream(const CFileStream&) = delete;
  CFileStream& operator=(const CFileStream&) = delete;

  // Empties the file; the stream is then reading at offset 0. 1 on failure
  // (and always for a read-only stream).
  virtual int32_t Truncate();
  // Measures the size, empties the buffer, enters reading mode at offset 0.
  virtual int32_t ResetToStart();
  // Closes the file, removes it from the disk and deletes this object.
  virtual void Discard();
  virtual int32_t GetSize();
  virtual bool IsEOF();
  // Kept for the interface's shape; always 1.
  virtual int32_t Reserved();
  // Stores the next byte and advances; 0xFF at the end of the file. Always 0.
  virtual int32_t ReadByte(uint8_t& byte);
  virtual int32_t PeekByte(uint8_t& byte);
  // 1 for a null buffer, a negative count, or an end of file before count bytes.
  virtual int32_t Read(void* buffer, int32_t count, int32_t* received);
  virtual int32_t WriteByte(uint8_t byte);
  // 1 when fewer than count bytes were written.
  virtual int32_t Write(const void* data, int32_t count);
  virtual int32_t Flush();
  virtual int32_t Tell();
  // Origin 0 from the start, 1 from the read position (clipped to the size),
  // 2 from the end (clipped at 0).
  virtual int32_t Seek(int32_t offset, int32_t origin);
  virtual int32_t SkipByte();

  const std::u16string& GetPath() const { return m_path; }

protected:
  // No file: for streams that keep their bytes elsewhere (CMemoryFileStream)
  // or read other data, overriding every operation they are used through.
  CFileStream();

private:
  enum { kReading = 0, kWriting = 1, kBufferSize = 1024 };
  bool Reopen(const char* mode);
  bool MeasureSize();
  int32_t Fill();
  int32_t LeaveWriting();
  int32_t EnterWriting();

  std::u16string m_path;
  std::string m_nativePath;
  FILE* m_file = nullptr;
  int32_t m_size = 0;
  int32_t m_filePos = 0;
  uint8_t m_buffer[kBufferSize];
  int32_t m_readPtr = 0;
  int32_t m_dataEnd = 0;
  int32_t m_bufferStart = 0;
  int32_t m_mode = kReading;
  const bool m_readOnly;
};

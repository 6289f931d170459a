#pragma once
// CEosFileStream (kind 1): a stream over a file on disk, through the C
// library's buffered files plus a 64 KB window of its own that is written back
// lazily. Handles come from the process-wide open-file table, which keeps up to
// three idle read-only handles of a path open while the path is in use.
//
// Open modes use the files as "rb", "wb", "ab", "r+b" and "w+b" do. Without the
// share flag a file opened for writing is exclusive; with it, or for reading,
// openers coexist. In append mode the old content is hidden: positions and the
// size count from the file's old end.
#include <base/EosStream.h>
#include <base/WideString.h>

#include <cstdio>
#include <memory>

class CEosFileStream final : public IEosStream {
public:
  // Throws std::runtime_error for a null or empty path.
  CEosFileStream(const char16_t* path, bool share);
  ~CEosFileStream() override;
  CEosFileStream(const CEosFileStream&) = delete;
  CEosFileStream& operator=(const CEosFileStream&) = delete;

  int32_t Open(int32_t mode) override;
  int32_t Close() override;
  bool IsOpen() override { return m_handle != nullptr; }
  int32_t Truncate() override;
  // Closes the stream, deletes the file and this object.
  void Discard() override;
  int64_t GetSize() override { return m_size; }
  bool IsEOF() override;
  int32_t GetKind() override { return EOS_KIND_FILE; }
  int32_t PeekByte(int32_t& byte) override;
  int32_t Read(void* buffer, int64_t count, int64_t& bytesRead) override;
  int32_t Write(const void* data, int64_t count) override;
  int32_t Flush() override;
  int64_t Tell() override { return m_handle ? m_position : -1; }
  int32_t Seek(int64_t offset, int32_t origin) override;
  int32_t SetSize(int64_t size) override;
  bool CanSeek() override { return true; }
  IEosStream* Clone() override;
  int32_t GetAccess() override { return m_access; }
  int32_t SetAccess(int32_t access) override;

  // Appends `count` bytes of `source`, from its offset `from`, at this
  // stream's end, copied by the kernel from file to file (copy_file_range)
  // where the files allow it and through a buffer where they do not. This
  // stream must be open for writing, `source` (another stream) for reading.
  int32_t AppendFrom(CEosFileStream& source, int64_t from, int64_t count);
  const CWideString& Path() const { return m_path; }

private:
  bool MayWrite() const { return m_mode != EOS_MODE_READ; }
  int64_t FileOffset(int64_t offset) const { return offset + m_appendBase; }
  int64_t WindowEnd() const { return m_windowOffset + m_windowFill; }
  bool WindowCovers(int64_t position) const;
  // Reads up to `want` bytes (at most a window) from `position` on.
  int32_t LoadWindow(int64_t position, int64_t want);
  // Whether a write may start at file offset `start` without leaving a hole:
  // the file's size is asked only when `start` lies past the end last known.
  bool StartsWithinFile(int64_t start);
  int32_t WriteBack();
  // A write of a window's size or more: straight to the file.
  int32_t WriteThrough(const uint8_t* data, int64_t count);

  CWideString m_path;
  std::FILE* m_handle = nullptr;
  int32_t m_mode = EOS_MODE_CLOSE;
  int32_t m_access = EOS_ACCESS_READ;
  bool m_share;
  int64_t m_size = -1;
  int64_t m_position = 0;
  int64_t m_appendBase = 0;          // append mode: the file size at open time
  int64_t m_fileEnd = -1;            // the file's size as this stream last knew it
  std::unique_ptr<uint8_t[]> m_window;
  int64_t m_windowOffset = 0;        // stream offset of the window's first byte
  int64_t m_windowFill = 0;          // valid bytes in the window
  bool m_dirty = false;
  bool m_readBefore = false;         // a read loaded the window since the open
};

// The open-file table. Every call takes the table's lock exclusively, so
// streams on any threads may open and close files at the same time.

// A handle on `path` opened in `mode` (1..5), from the idle pool when reading;
// null when the path is empty or the file cannot be opened.
std::FILE* OpenFileTable_Acquire(const CWideString& path, int32_t mode, bool share);
// Gives a handle back: a read-only one is pooled (up to three per path) while
// other handles of the path are open; the rest are closed.
void OpenFileTable_Release(const CWideString& path, std::FILE* handle);
// Opens `path` in open mode 1..5 with the sharing rule; null on failure.
std::FILE* OpenFileByMode(const CWideString& path, int32_t mode, bool share);

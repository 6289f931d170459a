#include <base/EosFileStream.h>

#include "FilePath.h"
#include "StreamRules.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

constexpr int64_t kZeroPiece = 512;
// The least the first read after an open loads.
constexpr int64_t kFirstReadWindow = 4096;

// Repeats `step` (one positional read or write of `left` bytes after `done`,
// answering what pread or pwrite answers) until `length` bytes are done or a
// call gives nothing or fails; the bytes done.
template <typename Step> int64_t RepeatAtOffset(int64_t length, Step step) {
  int64_t done = 0;
  while (done < length) {
    ssize_t moved = step(done, static_cast<size_t>(length - done));
    if (moved < 0 && errno == EINTR)
      continue;
    if (moved <= 0)
      break;
    done += moved;
  }
  return done;
}

} // namespace

CEosFileStream::CEosFileStream(const char16_t* path, bool share) : m_share(share) {
  if (!path || !*path || !m_path.SetText(path))
    throw std::runtime_error("CEosFileStream -- Cannot open file!");
}

CEosFileStream::~CEosFileStream() {
  Close();
}

int32_t CEosFileStream::Open(int32_t mode) {
  int32_t code = eos::CheckOpenMode(*this, mode);
  Close();
  if (code != EOS_OK || mode == EOS_MODE_CLOSE)
    return code;
  m_handle = OpenFileTable_Acquire(m_path, mode, m_share);
  if (!m_handle)
    return EOS_E_FILE_OPEN;
  m_mode = mode;
  m_access = eos::AccessOfMode(mode);
  if (!m_window) {
    m_window.reset(new (std::nothrow) uint8_t[eos::kWindowSize]);
    if (!m_window) {
      Close();
      return EOS_E_NO_MEMORY;
    }
  }
  m_windowOffset = m_windowFill = 0;
  m_dirty = false;
  m_readBefore = false;
  // Every read and write places the handle first: the size is all it takes.
  struct stat info {};
  if (fstat(fileno(m_handle), &info) == 0 && S_ISREG(info.st_mode)) {
    m_size = info.st_size;
  } else if (fseeko(m_handle, 0, SEEK_END) != 0 || (m_size = ftello(m_handle)) < 0) {
    Close();
    return EOS_E_FILE_OPEN;
  }
  m_fileEnd = m_size;
  if (mode == EOS_MODE_APPEND) {
    m_appendBase = m_size;
    m_size = 0;
  }
  code = Rewind();
  if (code != EOS_OK)
    Close();
  return code;
}

int32_t CEosFileStream::Close() {
  if (!m_handle)
    return EOS_OK;
  // A stream whose handle can write keeps its data, whatever its access now.
  int32_t code = (MayWrite() && WriteBack() != EOS_OK) ? EOS_E_FAIL : EOS_OK;
  OpenFileTable_Release(m_path, m_handle);
  m_handle = nullptr;
  m_window.reset();
  m_size = m_fileEnd = -1;
  m_position = m_appendBase = m_windowOffset = m_windowFill = 0;
  m_dirty = false;
  m_mode = EOS_MODE_CLOSE;
  m_access = EOS_ACCESS_READ;
  return code;
}

int32_t CEosFileStream::Truncate() {
  if (!m_handle)
    return EOS_E_NOT_OPEN;
  if (m_access == EOS_ACCESS_READ)
    return EOS_E_NOT_WRITABLE;
  m_dirty = false;
  m_windowOffset = m_windowFill = 0;
  m_size = m_position = 0;
  if (m_mode == EOS_MODE_APPEND) {
    // Only what this stream appended goes; the hidden content stays.
    if (std::fflush(m_handle) != 0 || ftruncate(fileno(m_handle), m_appendBase) != 0)
      return EOS_E_FAIL;
    m_fileEnd = m_appendBase;
    return Rewind();
  }
  m_fileEnd = 0;  // the handle of a writing mode is opened anew, emptied
  OpenFileTable_Release(m_path, m_handle);
  m_handle = OpenFileTable_Acquire(m_path, m_mode == EOS_MODE_READ_WRITE ? EOS_MODE_CREATE_RW : m_mode,
                                   m_share);
  if (!m_handle) {
    Close();
    return EOS_E_FILE_OPEN;
  }
  return Rewind();
}

void CEosFileStream::Discard() {
  Close();
  if (std::optional<std::string> name = eos::Utf8Path(m_path))
    std::remove(name->c_str());
  delete this;
}

bool CEosFileStream::IsEOF() {
  return !m_handle || m_position >= m_size;
}

bool CEosFileStream::WindowCovers(int64_t position) const {
  // Inside the window's data, or extending the file's tail inside a window with room.
  return position >= m_windowOffset &&
         (position < WindowEnd() || (m_windowFill < eos::kWindowSize && WindowEnd() >= m_size));
}

int32_t CEosFileStream::LoadWindow(int64_t position, int64_t want) {
  if (WindowCovers(position))
    return EOS_OK;
  if (m_dirty || !m_handle || position > m_size)
    return EOS_E_FAIL;
  m_windowOffset = position;
  m_windowFill = 0;
  // The C library's file is unbuffered: reading at an offset bypasses it.
  const int fd = fileno(m_handle);
  want = std::min({want, eos::kWindowSize, m_size - position});
  m_windowFill = RepeatAtOffset(want, [&](int64_t done, size_t left) {
    return pread(fd, m_window.get() + done, left, static_cast<off_t>(FileOffset(position + done)));
  });
  return EOS_OK;
}

bool CEosFileStream::StartsWithinFile(int64_t start) {
  if (start <= m_fileEnd)
    return true;
  struct stat info {};
  if (fstat(fileno(m_handle), &info) != 0 || start > info.st_size)
    return false;
  m_fileEnd = info.st_size;
  return true;
}

int32_t CEosFileStream::WriteBack() {
  if (!m_handle)
    return EOS_E_NOT_OPEN;
  if (!m_dirty)
    return EOS_OK;
  // The window never starts past the file's end: that would leave a hole. The
  // end known from the last open, cut or write-back is asked again only when
  // the window starts past it (another handle may have written since).
  const int fd = fileno(m_handle);
  const int64_t start = FileOffset(m_windowOffset);
  if (!StartsWithinFile(start))
    return EOS_E_FAIL;
  // Written at its offset past the unbuffered C library file.
  int64_t written = RepeatAtOffset(m_windowFill, [&](int64_t done, size_t left) {
    return pwrite(fd, m_window.get() + done, left, static_cast<off_t>(FileOffset(m_windowOffset + done)));
  });
  if (written != m_windowFill)
    return EOS_E_FAIL;
  m_fileEnd = std::max(m_fileEnd, start + written);
  m_dirty = false;
  return EOS_OK;
}

int32_t CEosFileStream::PeekByte(int32_t& byte) {
  byte = -1;
  if (!m_handle)
    return EOS_E_NOT_OPEN;
  if (m_access == EOS_ACCESS_WRITE)
    return EOS_E_NOT_READABLE;
  int32_t code = EOS_OK;
  if (m_dirty && !WindowCovers(m_position) && (code = WriteBack()) != EOS_OK)
    return code;
  if ((code = LoadWindow(m_position, eos::kWindowSize)) != EOS_OK)
    return code;
  if (m_position < WindowEnd())
    byte = m_window[m_position - m_windowOffset];
  return EOS_OK;
}

int32_t CEosFileStream::Read(void* buffer, int64_t count, int64_t& bytesRead) {
  bytesRead = 0;
  if (!m_handle)
    return EOS_E_NOT_OPEN;
  if (m_access == EOS_ACCESS_WRITE)
    return EOS_E_NOT_READABLE;
  if (!buffer || count < 0)
    return EOS_E_FAIL;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  while (bytesRead < count) {
    int32_t code = EOS_OK;
    if (m_dirty && !WindowCovers(m_position) && (code = WriteBack()) != EOS_OK)
      return code;
    // The first read after an open loads what it asks for (a sub stream's
    // item asks for its own bytes only), later ones a whole window.
    const int64_t want = m_readBefore ? eos::kWindowSize : std::max(count - bytesRead, kFirstReadWindow);
    if ((code = LoadWindow(m_position, want)) != EOS_OK)
      return code;
    m_readBefore = true;
    int64_t ahead = WindowEnd() - m_position;
    if (ahead <= 0)
      break;
    int64_t n = std::min(ahead, count - bytesRead);
    std::memcpy(out + bytesRead, m_window.get() + (m_position - m_windowOffset), static_cast<size_t>(n));
    m_position += n;
    bytesRead += n;
  }
  return EOS_OK;
}

int32_t CEosFileStream::Write(const void* data, int64_t count) {
  if (!m_handle)
    return EOS_E_NOT_OPEN;
  if (m_access == EOS_ACCESS_READ)
    return EOS_E_NOT_WRITABLE;
  if (!data || count < 0)
    return EOS_E_INVALID_INPUT;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  int64_t done = 0;
  while (done < count) {
    if (count - done >= eos::kWindowSize)
      return WriteThrough(in + done, count - done);
    int32_t code = EOS_OK;
    // A write inside the window's data (a patch) keeps the window: it goes
    // to the file once, when the window moves or is flushed.
    if (m_dirty && !WindowCovers(m_position) && (code = WriteBack()) != EOS_OK)
      return code;
    if ((code = LoadWindow(m_position, eos::kWindowSize)) != EOS_OK)
      return code;
    int64_t at = m_position - m_windowOffset;
    int64_t n = std::min(eos::kWindowSize - at, count - done);
    std::memcpy(m_window.get() + at, in + done, static_cast<size_t>(n));
    m_position += n;
    done += n;
    m_windowFill = std::max(m_windowFill, at + n);
    m_size = std::max(m_size, m_position);
    m_dirty = true;
  }
  return EOS_OK;
}

int32_t CEosFileStream::WriteThrough(const uint8_t* data, int64_t count) {
  // Dirty window data that ends where the bytes start goes in the same call;
  // other window data reaches the file first. The window starts empty after.
  int64_t head = 0;
  if (m_dirty && WindowEnd() == m_position)
    head = m_windowFill;
  else if (WriteBack() != EOS_OK)
    return EOS_E_FAIL;
  const int64_t start = FileOffset(m_position - head);
  if (!StartsWithinFile(start))
    return EOS_E_FAIL;
  const int fd = fileno(m_handle);
  const int64_t total = head + count;
  int64_t done = 0;
  while (done < total) {
    ssize_t moved;
    if (done < head) {
      iovec parts[2] = {{m_window.get() + done, static_cast<size_t>(head - done)},
                        {const_cast<uint8_t*>(data), static_cast<size_t>(count)}};
      moved = pwritev(fd, parts, 2, static_cast<off_t>(start + done));
    } else {
      moved = pwrite(fd, data + (done - head), static_cast<size_t>(total - done), static_cast<off_t>(start + done));
    }
    if (moved < 0 && errno == EINTR)
      continue;
    if (moved <= 0)
      break;
    done += moved;
  }
  if (done < head)
    return EOS_E_FAIL;  // the window stays dirty
  m_dirty = false;
  m_fileEnd = std::max(m_fileEnd, start + done);
  m_position += done - head;
  m_size = std::max(m_size, m_position);
  m_windowOffset = m_position;
  m_windowFill = 0;
  return done == total ? EOS_OK : EOS_E_FAIL;
}

int32_t CEosFileStream::Flush() {
  if (!m_handle)
    return EOS_E_NOT_OPEN;
  if (m_access == EOS_ACCESS_READ)
    return EOS_E_NOT_WRITABLE;
  return WriteBack() == EOS_OK ? EOS_OK : EOS_E_FAIL;
}

int32_t CEosFileStream::Seek(int64_t offset, int32_t origin) {
  if (!m_handle)
    return EOS_E_NOT_OPEN;
  int64_t base;
  switch (origin) {
  case EOS_SEEK_BEGIN: base = 0; break;
  case EOS_SEEK_CURRENT: base = m_position; break;
  case EOS_SEEK_END: base = m_size; break;
  default: return EOS_E_INVALID_INPUT;
  }
  int64_t target;
  if (!eos::AddOffset(base, offset, target) || target < 0 || target > m_size)
    return EOS_E_FAIL;
  m_position = target;
  return EOS_OK;
}

int32_t CEosFileStream::SetSize(int64_t size) {
  if (!m_handle)
    return EOS_E_NOT_OPEN;
  if (m_access == EOS_ACCESS_READ)
    return EOS_E_NOT_WRITABLE;
  if (size < 0 || size == m_size)
    return EOS_OK;
  if (size == 0)
    return Truncate();
  int32_t code = WriteBack();
  if (code != EOS_OK)
    return code;
  if (size < m_size) {
    int64_t keep = std::min(m_position, size);
    if (std::fflush(m_handle) != 0 || ftruncate(fileno(m_handle), FileOffset(size)) != 0)
      return EOS_E_FAIL;
    m_fileEnd = FileOffset(size);
    m_windowOffset = m_windowFill = 0;
    m_size = size;
    return Seek(keep, EOS_SEEK_BEGIN);
  }
  int64_t keep = m_position;
  static const uint8_t zeros[kZeroPiece] = {};
  if ((code = Seek(0, EOS_SEEK_END)) != EOS_OK)
    return code;
  while (m_size < size)
    if ((code = Write(zeros, std::min(kZeroPiece, size - m_size))) != EOS_OK)
      return code;
  return Seek(keep, EOS_SEEK_BEGIN);
}

int32_t CEosFileStream::AppendFrom(CEosFileStream& source, int64_t from, int64_t count) {
  if (!m_handle || !source.m_handle)
    return EOS_E_NOT_OPEN;
  if (m_access == EOS_ACCESS_READ)
    return EOS_E_NOT_WRITABLE;
  if (source.m_access == EOS_ACCESS_WRITE)
    return EOS_E_NOT_READABLE;
  if (&source == this || from < 0 || count < 0 || from > source.m_size || count > source.m_size - from)
    return EOS_E_INVALID_INPUT;
  // What both windows hold reaches the files first; the copy starts at the
  // file's end, never past it.
  if (WriteBack() != EOS_OK || (source.MayWrite() && source.WriteBack() != EOS_OK))
    return EOS_E_FAIL;
  const int in = fileno(source.m_handle), out = fileno(m_handle);
  const int64_t start = FileOffset(m_size);
  if (!StartsWithinFile(start))
    return EOS_E_FAIL;
  off_t inAt = static_cast<off_t>(source.FileOffset(from)), outAt = static_cast<off_t>(start);
  int64_t done = RepeatAtOffset(count, [&](int64_t, size_t left) {
    return copy_file_range(in, &inAt, out, &outAt, std::min<size_t>(left, size_t{1} << 30), 0);
  });
  // Files the kernel cannot copy between (another file system, an appending
  // handle) take the rest through the window's buffer, which is clean now.
  m_windowOffset = m_size;
  m_windowFill = 0;
  while (done < count) {
    const int64_t piece = std::min(eos::kWindowSize, count - done);
    const int64_t got = RepeatAtOffset(piece, [&](int64_t part, size_t left) {
      return pread(in, m_window.get() + part, left, static_cast<off_t>(source.FileOffset(from + done + part)));
    });
    if (got != piece || RepeatAtOffset(piece, [&](int64_t part, size_t left) {
          return pwrite(out, m_window.get() + part, left, static_cast<off_t>(start + done + part));
        }) != piece)
      break;
    done += piece;
  }
  if (done != count) {
    // Cut back to where the stream ended before.
    if (done > 0 && ftruncate(out, static_cast<off_t>(start)) == 0)
      m_fileEnd = start;
    return EOS_E_FAIL;
  }
  m_fileEnd = std::max(m_fileEnd, start + count);
  m_size += count;
  m_position = m_windowOffset = m_size;
  return EOS_OK;
}

IEosStream* CEosFileStream::Clone() {
  try {
    return new CEosFileStream(m_path.GetText(), m_share);
  } catch (...) {
    return nullptr;
  }
}

int32_t CEosFileStream::SetAccess(int32_t access) {
  return eos::ChangeAccess(*this, m_handle != nullptr, m_access, access);
}

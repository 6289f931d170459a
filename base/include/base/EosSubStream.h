#pragma once
// CEosReadOnlySubStream (kind 7): a read-only window [offset, offset + length)
// of an inner stream, which it owns and destroys with itself. Positions count
// from the window's start; writing operations answer EOS_E_UNSUPPORTED.
#include <base/EosStream.h>

class CEosReadOnlySubStream final : public IEosStream {
public:
  // Takes `inner` and clears the caller's pointer, closing it when open.
  // A null inner or a negative offset or length destroys the inner stream and
  // throws std::runtime_error.
  CEosReadOnlySubStream(IEosStream*& inner, int64_t offset, int64_t length);
  ~CEosReadOnlySubStream() override;
  CEosReadOnlySubStream(const CEosReadOnlySubStream&) = delete;
  CEosReadOnlySubStream& operator=(const CEosReadOnlySubStream&) = delete;

  int32_t Open(int32_t mode) override;
  int32_t Close() override;
  bool IsOpen() override { return m_open; }
  int32_t Truncate() override { return EOS_E_UNSUPPORTED; }
  void Discard() override;
  int64_t GetSize() override { return m_length; }
  bool IsEOF() override;
  int32_t GetKind() override { return EOS_KIND_SUB_STREAM; }
  int32_t PeekByte(int32_t& byte) override;
  int32_t Read(void* buffer, int64_t count, int64_t& bytesRead) override;
  int32_t Write(const void*, int64_t) override { return EOS_E_UNSUPPORTED; }
  int32_t Flush() override { return EOS_E_UNSUPPORTED; }
  int64_t Tell() override;
  int32_t Seek(int64_t offset, int32_t origin) override;
  int32_t SetSize(int64_t) override { return EOS_E_UNSUPPORTED; }
  bool CanSeek() override { return m_inner->CanSeek(); }
  IEosStream* Clone() override;
  int32_t GetAccess() override { return EOS_ACCESS_READ; }
  int32_t SetAccess(int32_t access) override;
  bool IsValidAccess(int32_t access) override { return access == EOS_ACCESS_READ; }

  // The stream the window reads and the window's first offset in it.
  IEosStream* Inner() const { return m_inner; }
  int64_t Offset() const { return m_offset; }

private:
  int64_t WindowEnd() const { return m_offset + m_length; }

  bool m_open = false;
  IEosStream* m_inner;
  int64_t m_offset;
  int64_t m_length;
};

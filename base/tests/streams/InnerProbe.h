/*
 * Forwards stream calls to a dynamic memory stream of its own and raises a caller's flag when it
 * is destroyed, so a test can see whether the stream it handed over was deleted. The destructor
 * sets the flag, so a plain delete and Discard are both noticed. Clone is not forwarded and
 * returns null.
 */
#pragma once
// An inner stream that records its destruction, to check who owns it.
#include <base/EosMemoryStream.h>

namespace streamtest {

class InnerProbe final : public IEosStream {
public:
  explicit InnerProbe(bool* destroyed) : m_destroyed(destroyed) {}
  ~InnerProbe() override { *m_destroyed = true; }

  int32_t Open(int32_t mode) override { return m_data.Open(mode); }
  int32_t Close() override { return m_data.Close(); }
  bool IsOpen() override { return m_data.IsOpen(); }
  int32_t Truncate() override { return m_data.Truncate(); }
  int32_t Rewind() override { return m_data.Rewind(); }
  // Deletes the object itself, so a probe that may be discarded has to come from new.
  void Discard() override { delete this; }
  int64_t GetSize() override { return m_data.GetSize(); }
  bool IsEOF() override { return m_data.IsEOF(); }
  int32_t GetKind() override { return m_data.GetKind(); }
  int32_t PeekByte(int32_t& byte) override { return m_data.PeekByte(byte); }
  int32_t Read(void* buffer, int64_t count, int64_t& got) override { return m_data.Read(buffer, count, got); }
  int32_t Write(const void* data, int64_t count) override { return m_data.Write(data, count); }
  int32_t Flush() override { return m_data.Flush(); }
  int64_t Tell() override { return m_data.Tell(); }
  int32_t Seek(int64_t offset, int32_t origin) override { return m_data.Seek(offset, origin); }
  int32_t SetSize(int64_t size) override { return m_data.SetSize(size); }
  bool CanSeek() override { return m_data.CanSeek(); }
  int32_t SkipByte() override { return m_data.SkipByte(); }
  IEosStream* Clone() override { return nullptr; }
  int32_t GetAccess() override { return m_data.GetAccess(); }
  int32_t SetAccess(int32_t access) override { return m_data.SetAccess(access); }

private:
  // Belongs to the caller and must outlive the probe. The constructor does not clear it, so the
  // caller sets it to false beforehand.
  bool* m_destroyed;
  CEosDynamicMemoryStream m_data;
};

} // namespace streamtest

/*
 * Builds rewinding and single-byte steps on the stream's own PeekByte, Seek and Write; ReadByte
 * moves on only when a byte was found.
 */
#include <base/EosStream.h>

int32_t IEosStream::Rewind() {
  return Seek(0, EOS_SEEK_BEGIN);
}

int32_t IEosStream::ReadByte(int32_t& byte) {
  int32_t code = PeekByte(byte);
  if (code == EOS_OK && byte >= 0)
    SkipByte();
  return code;
}

int32_t IEosStream::WriteByte(int32_t byte) {
  uint8_t b = static_cast<uint8_t>(byte);
  return Write(&b, 1);
}

int32_t IEosStream::SkipByte() {
  return Seek(1, EOS_SEEK_CURRENT);
}

bool IEosStream::IsValidAccess(int32_t access) {
  return access >= EOS_ACCESS_READ_WRITE && access <= EOS_ACCESS_WRITE;
}

#pragma once
// Rules shared by the stream classes.
#include <base/EosStream.h>

namespace eos {

// The access an open mode sets; -1 for a mode outside 1..5.
inline int32_t AccessOfMode(int32_t mode) {
  switch (mode) {
  case EOS_MODE_READ: return EOS_ACCESS_READ;
  case EOS_MODE_WRITE:
  case EOS_MODE_APPEND: return EOS_ACCESS_WRITE;
  case EOS_MODE_READ_WRITE:
  case EOS_MODE_CREATE_RW: return EOS_ACCESS_READ_WRITE;
  default: return -1;
  }
}

// Checks an open mode against a stream's valid accesses: EOS_OK for a mode the
// stream can open (0 included), EOS_E_BAD_MODE otherwise.
inline int32_t CheckOpenMode(IEosStream& stream, int32_t mode) {
  if (mode < EOS_MODE_CLOSE || mode > EOS_MODE_CREATE_RW)
    return EOS_E_BAD_MODE;
  if (mode != EOS_MODE_CLOSE && !stream.IsValidAccess(AccessOfMode(mode)))
    return EOS_E_BAD_MODE;
  return EOS_OK;
}

// base + offset without overflow; false when the sum leaves the 64-bit range.
inline bool AddOffset(int64_t base, int64_t offset, int64_t& target) {
  return !__builtin_add_overflow(base, offset, &target);
}

// SetAccess rule of the memory and file streams.
inline int32_t ChangeAccess(IEosStream& stream, bool open, int32_t& current, int32_t wanted) {
  if (!open)
    return EOS_E_FAIL;
  if (wanted == current)
    return EOS_OK;
  if (!stream.IsValidAccess(wanted) || current != EOS_ACCESS_READ_WRITE)
    return EOS_E_FAIL;
  current = wanted;
  return EOS_OK;
}

constexpr int64_t kWindowSize = 65536;

} // namespace eos

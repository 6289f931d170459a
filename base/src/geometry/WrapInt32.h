#pragma once

#include <cstdint>

// int32 arithmetic that wraps instead of overflowing.
inline int32_t WrapInt32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

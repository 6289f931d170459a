#pragma once
// The message texts of the kernel's result codes (general 0-53, XML and model
// 1001-1261, parts and security 3001-3998, package 5000-5072, streams
// 6000-6009). The builder kernel's validation codes have none.
#include <cstdint>

#include "zem/ZemResult.h"

namespace zem {

// The narrow text of a code (ASCII, or GBK read with the ANSI code page), or
// null when no table holds it.
const char* ReturnCodeText(int32_t code);
// Copies the text with its terminator into the buffer: 0, or 1 when the code
// has no text or the text and its terminator do not fit (buffer untouched).
int32_t ReturnCodeMessage(int32_t code, char16_t* buffer, uint32_t length);

}  // namespace zem

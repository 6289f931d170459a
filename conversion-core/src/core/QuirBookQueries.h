#pragma once
// Page count and subset of a QUIR book, read through the document kernel's
// exports. The kernel library (beside this one) is loaded on the first call
// and kept for the process; it is started and stopped around each query.
#include <cstdint>

namespace quircore {

// The first document's page count; 0 when the book cannot be read.
int32_t QuirBookPageCount(const char16_t* path);

// The file's subset code (1 QUIR_A, 8 QUIR_M, ...) through `subset`; false
// when the kernel or the book cannot be opened.
bool QuirBookSubset(const char16_t* path, int32_t* subset);

}  // namespace quircore

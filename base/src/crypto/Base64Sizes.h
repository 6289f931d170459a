#pragma once
// Buffer sizes for Base64 text and decoded data.

#include <cstddef>

namespace velmont {

// Characters a Base64 text of length bytes needs, with the terminator and, with
// line breaks, one '\n' per line of 64 characters.
constexpr size_t Base64TextCapacity(size_t length, bool lineBreaks) {
  size_t chars = (length + 2) / 3 * 4;
  return chars + 1 + (lineBreaks ? chars / 64 + 1 : 0);
}

// Bytes that length characters of Base64 text can decode to.
constexpr size_t Base64DecodedCapacity(size_t length) { return (length + 3) / 4 * 3; }

}  // namespace velmont

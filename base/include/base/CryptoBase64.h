#pragma once
// Base64 (RFC 4648 alphabet, '=' padding) of buffers and files. Results and
// ownership as in Crypto.h.

#include <cstdint>

// Without lineBreaks the text is one line; with it, lines of 64 characters each
// ended by '\n' (also the last). outText is zero-terminated; outLength counts
// the characters without the terminator.
int Velmont_EncodeBase64(const uint8_t* data, int length, int lineBreaks, char** outText, int* outLength);
// Line breaks and other white space are skipped. The third argument is not used.
int Velmont_DecodeBase64(const char* text, int length, int unused, uint8_t** out, int* outLength);

// Paths are UTF-8. The target is written beside itself and renamed into place,
// so a failure leaves an existing target untouched. Without lineBreaks the whole
// file becomes one Base64 text.
int Velmont_EncodeBase64File(const char* sourcePath, int lineBreaks, const char* targetPath);
int Velmont_DecodeBase64File(const char* sourcePath, const char* targetPath);

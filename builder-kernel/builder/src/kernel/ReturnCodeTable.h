#pragma once
// The builder kernel's table of result codes: four groups (general, builder,
// package, stream), each ended by a row of code -1, the list ended by null.
// Texts are narrow: ASCII, or GBK bytes read with the ANSI code page.
#include <cstdint>

#include "shared/ReturnCodeRows.h"

extern const ReturnCodeRow* const kReturnCodeGroups[];

// The first row of the code, null when there is none (-1 is no code).
const ReturnCodeRow* FindReturnCodeRow(int32_t code);

// Copies the code's text, read with the ANSI code page, with its terminator
// into buffer (size in units). 0 for a null buffer, a size of 1 or less, or
// an unknown code (buffer untouched); 0 with an empty text when the text
// does not fit; 1 when copied.
uint8_t LookupReturnCodeText(int32_t code, char16_t* buffer, int32_t size);

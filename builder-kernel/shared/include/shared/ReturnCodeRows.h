#pragma once
// The result-code texts both kernels share: rows of a code and its narrow
// text (ASCII, or GBK bytes read with the ANSI code page), each group ended
// by a row of code -1. General codes 0-53, package codes 5000-5072, stream
// codes 6000-6009; each kernel adds the groups of its own codes.
#include <cstdint>

struct ReturnCodeRow {
    int32_t code;
    const char* text;
};

extern const ReturnCodeRow kGeneralReturnCodes[];
extern const ReturnCodeRow kPackageReturnCodes[];
extern const ReturnCodeRow kStreamReturnCodes[];

// The first row of the code in a null-ended list of groups; null when there
// is none (-1 is no code).
const ReturnCodeRow* FindReturnCodeRow(const ReturnCodeRow* const* groups, int32_t code);

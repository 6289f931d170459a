#pragma once
// The host's password callback of encrypted documents.
#include <cstdint>

// What the callback fills: the attempt (0, 1, or 2 after the second wrong
// password) and the password as a zero-terminated byte string.
struct HULPasswordRecord {
    int32_t attempt;
    char password[260];
};

// Answers nonzero when it filled the record; path is the document's path.
using HULPasswordCallback = int (*)(void* record, const char16_t* path);

// The kernel-wide callback set by HUL_SetCheckPwdCallbackFunc (null: none).
HULPasswordCallback PdfGetPasswordCallback();

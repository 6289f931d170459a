#pragma once
// The conversion core's streams: a file stream (kind 1), a memory stream
// over a caller's buffer (kind 2) and a growable memory stream (kind 3),
// all IEosStream of the kernel base library, made by one factory.
#include <cstdint>
#include <vector>

#include "base/EosStream.h"

class CPageBytes;

struct CoreFileStreamRecord {       // kind 1
    const char16_t* path;
    uint8_t share;                  // open shared
};
struct CoreMemoryStreamRecord {     // kind 2
    void* buffer;
    int32_t reserved;
    int64_t size;                   // bytes of the buffer
    int64_t startOffset;            // the stream starts here
};

// 5 for a null record (kinds 1 and 2) or another kind; 6005 when the
// stream cannot be made from the record (empty path, null buffer, negative
// offset, size below the offset); 1 when memory runs out; with openMode
// not 0 the code of opening (the stream is then destroyed). `out` is
// written only on success.
int32_t CreateCoreStream(IEosStream** out, int32_t kind, const void* record, int32_t openMode);

// Reads a whole file through a kind 1 stream. False when it cannot be
// opened or read, or holds more than maxBytes.
bool ReadWholeFile(const char16_t* path, std::vector<uint8_t>& out, int64_t maxBytes = INT32_MAX);
// The same into a buffer of its own mapping (core/PageBytes.h).
bool ReadWholeFile(const char16_t* path, CPageBytes& out, int64_t maxBytes = INT32_MAX);
// A regular file opened for reading through a kind 1 stream, its size in
// `size`; null when it cannot be opened or holds more than maxBytes.
IEosStream* OpenSourceFile(const char16_t* path, int64_t& size, int64_t maxBytes = INT32_MAX);

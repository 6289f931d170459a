#pragma once
// The package header: "@XDA", 10 reserved bytes, major and minor version,
// entry count (int32), flags (must be 0), offset width W (2, 4 or 8; 0 reads
// as 4) and the W-byte offset of the first entry. 22 + W bytes at offset 0.
#include <cstdint>

class IEosStream;

inline constexpr int32_t kXdaHeaderFixedBytes = 22;

struct XdaHeader {
    int32_t flags = 0;
    int32_t version = 0x101;
    int32_t width = 4;       // in use
    int32_t rawWidth = 4;    // as given or read
    int32_t entryCount = 0;
    int64_t firstEntry = 0;
};

void InitXdaHeader(XdaHeader& header, int32_t flags, int32_t width);
// 0, 5, 5000-5003. Rewinds the stream first.
int32_t ReadXdaHeader(IEosStream* stream, XdaHeader& header);
// Writes at the stream's position: 0, 1, 5, 5004, 5005.
int32_t WriteXdaHeader(const XdaHeader& header, IEosStream* stream);
// Rewrites the count and, unless firstEntry is negative, the first-entry offset: 0, 1, 5005.
int32_t PatchXdaHeader(int32_t entryCount, int64_t firstEntry, XdaHeader& header, IEosStream* stream);

#pragma once
// IZemStream: the stream interface callers outside the kernel hand in and
// receive (a QUIR file opened from a caller's stream, a read-only stream over
// a package item). Sizes and positions are signed 64-bit. The object is
// destroyed through its virtual destructor by whoever owns it.
#include <cstdint>

class IZemStream {
public:
    // A new stream over the same data, or null.
    virtual IZemStream* Clone() = 0;
    virtual bool Open(bool writable) = 0;
    virtual void Close() = 0;
    // -1 when unknown.
    virtual int64_t GetSize() = 0;
    // origin 0 begin, 1 current, 2 end; the new position, negative on failure.
    virtual int64_t Seek(int64_t offset, int32_t origin) = 0;
    // -1 when unknown.
    virtual int64_t Tell() = 0;
    virtual bool IsReadOnly() = 0;
    // Bytes read or written, negative on failure.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* data, int64_t count) = 0;
    virtual bool Flush() = 0;
    virtual ~IZemStream() = default;
};

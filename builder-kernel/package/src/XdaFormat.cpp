// Exact reads and writes of the package format's fields.
#include "XdaFormat.h"

#include "base/EosStream.h"
#include "package/XdaResult.h"

namespace xda {

// Moves package fields of a given length between a stream and memory. The width functions check
// the field's width, convert it to or from little-endian bytes in a local buffer and hand that
// buffer to the exact functions, which refuse empty counts and null buffers. A read that delivers
// fewer bytes than asked is a failure.
int32_t ReadExact(IEosStream* stream, void* buffer, int64_t count)
{
    if (!stream)
        return XDA_E_INVALID_INPUT;
    if (count <= 0 || !buffer)
        return XDA_E_FAIL;
    int64_t got = 0;
    int32_t code = stream->Read(buffer, count, got);
    return code == XDA_OK && got == count ? XDA_OK : XDA_E_FAIL;
}

int32_t WriteExact(IEosStream* stream, const void* data, int64_t count)
{
    if (count <= 0 || !data)
        return XDA_E_FAIL;
    if (!stream)
        return XDA_E_INVALID_INPUT;
    return stream->Write(data, count);
}

int32_t WriteWidth(IEosStream* stream, int64_t value, int32_t width)
{
    if (!IsValidWidth(width) || !FitsWidth(value, width))
        return XDA_E_FAIL;
    uint8_t bytes[8];
    PutLE(bytes, static_cast<uint64_t>(value), width);
    return WriteExact(stream, bytes, width);
}

int32_t ReadWidth(IEosStream* stream, int32_t width, int64_t& value)
{
    value = 0;
    if (!IsValidWidth(width))
        return XDA_E_FAIL;
    uint8_t bytes[8] = {};
    int32_t code = ReadExact(stream, bytes, width);
    if (code != XDA_OK)
        return code;
    uint64_t raw = GetLE(bytes, width);
    // An 8-byte field with its top bit set would turn negative as int64_t, so it is refused and
    // value stays 0.
    if (raw > static_cast<uint64_t>(INT64_MAX))
        return XDA_E_FAIL;
    value = static_cast<int64_t>(raw);
    return XDA_OK;
}

}  // namespace xda

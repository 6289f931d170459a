// Reading, writing and patching the package header.
#include "XdaHeader.h"

#include <cstring>

#include "XdaFormat.h"
#include "base/EosStream.h"
#include "package/XdaResult.h"

namespace {

// Converts the package header between its stored bytes and XdaHeader, and updates two of its
// fields in place. Reading rewinds and checks field by field, so a failure can leave the struct
// partly filled. Writing starts at the stream's current position, while patching seeks to fixed
// offsets and so needs the header at the start of the stream.
bool IsKnownVersion(int32_t version) { return version == 0x100 || version == 0x101; }

}  // namespace

void InitXdaHeader(XdaHeader& header, int32_t flags, int32_t width)
{
    header.flags = flags;
    header.version = 0x101;
    header.rawWidth = width;
    // An unsupported width falls back to 4 here, while rawWidth keeps what was given.
    header.width = xda::IsValidWidth(width) ? width : 4;
    header.entryCount = 0;
    header.firstEntry = 0;
}

int32_t ReadXdaHeader(IEosStream* stream, XdaHeader& header)
{
    if (!stream)
        return XDA_E_INVALID_INPUT;
    if (stream->Rewind() != XDA_OK)
        return XDA_E_HEADER_READ;
    uint8_t lead[14];
    if (xda::ReadExact(stream, lead, sizeof(lead)) != XDA_OK)
        return XDA_E_HEADER_READ;
    if (std::memcmp(lead, "@XDA", 4) != 0)
        return XDA_E_HEADER_MAGIC;
    uint8_t fields[8];
    if (xda::ReadExact(stream, fields, 8) != XDA_OK)
        return XDA_E_HEADER_READ;
    // The version is stored high byte first, unlike the little-endian count after it: bytes 1 and
    // 1 give 257, which is 0x101.
    header.version = fields[0] * 256 + fields[1];
    if (!IsKnownVersion(header.version))
        return XDA_E_HEADER_VERSION;
    // A stored count above 0x7FFFFFFF becomes negative in this cast and is refused below.
    header.entryCount = static_cast<int32_t>(xda::GetLE(fields + 2, 4));
    if (header.entryCount < 0)
        return XDA_E_HEADER_FIELD;
    header.flags = fields[6];
    if (header.flags != 0)
        return XDA_E_HEADER_FIELD;
    header.rawWidth = fields[7];
    header.width = fields[7] == 0 ? 4 : fields[7];
    if (!xda::IsValidWidth(header.width))
        return XDA_E_HEADER_FIELD;
    uint8_t offset[8] = {};
    if (xda::ReadExact(stream, offset, header.width) != XDA_OK)
        return XDA_E_HEADER_READ;
    uint64_t raw = xda::GetLE(offset, header.width);
    if (raw > static_cast<uint64_t>(INT64_MAX))
        return XDA_E_HEADER_FIELD;
    int64_t first = static_cast<int64_t>(raw);
    // The first entry may not overlap the header: with width 4 the lowest offset is 22 + 4 = 26.
    // Zero is let through.
    if (first != 0 && first < kXdaHeaderFixedBytes + header.width)
        return XDA_E_HEADER_FIELD;
    header.firstEntry = first;
    return XDA_OK;
}

int32_t WriteXdaHeader(const XdaHeader& header, IEosStream* stream)
{
    if (!stream)
        return XDA_E_INVALID_INPUT;
    uint8_t lead[14] = {'@', 'X', 'D', 'A'};
    if (xda::WriteExact(stream, lead, sizeof(lead)) != XDA_OK)
        return XDA_E_HEADER_WRITE;
    if (!IsKnownVersion(header.version))
        return XDA_E_FAIL;
    uint8_t major = static_cast<uint8_t>(header.version >> 8);
    uint8_t minor = static_cast<uint8_t>(header.version);
    if (xda::WriteExact(stream, &major, 1) != XDA_OK || xda::WriteExact(stream, &minor, 1) != XDA_OK)
        return XDA_E_HEADER_UPDATE;
    uint8_t fields[6];
    xda::PutLE(fields, static_cast<uint32_t>(header.entryCount), 4);
    fields[4] = static_cast<uint8_t>(header.flags);
    // The width in use is written, not rawWidth, so a header given width 0 is stored with 4.
    fields[5] = static_cast<uint8_t>(header.width);
    if (xda::WriteExact(stream, fields, sizeof(fields)) != XDA_OK ||
        xda::WriteWidth(stream, header.firstEntry, header.width) != XDA_OK)
        return XDA_E_HEADER_WRITE;
    return XDA_OK;
}

int32_t PatchXdaHeader(int32_t entryCount, int64_t firstEntry, XdaHeader& header, IEosStream* stream)
{
    if (!stream)
        return XDA_E_HEADER_UPDATE;
    if (!IsKnownVersion(header.version))
        return XDA_E_FAIL;
    // Both offset checks come before the struct or the stream is touched, so a refused offset
    // changes neither. With width 2 the highest offset that fits is 65535.
    if (firstEntry > 0 && firstEntry < kXdaHeaderFixedBytes + header.width)
        return XDA_E_FAIL;
    if (firstEntry > 0 && !xda::FitsWidth(firstEntry, header.width))
        return XDA_E_HEADER_UPDATE;
    header.entryCount = entryCount;
    if (firstEntry >= 0)
        header.firstEntry = firstEntry;
    uint8_t count[4];
    xda::PutLE(count, static_cast<uint32_t>(entryCount), 4);
    // The count follows 14 lead bytes and 2 version bytes, hence offset 16.
    if (stream->Seek(16, EOS_SEEK_BEGIN) != XDA_OK || xda::WriteExact(stream, count, 4) != XDA_OK)
        return XDA_E_HEADER_UPDATE;
    if (firstEntry < 0)
        return XDA_OK;
    if (stream->Seek(kXdaHeaderFixedBytes, EOS_SEEK_BEGIN) != XDA_OK ||
        xda::WriteWidth(stream, firstEntry, header.width) != XDA_OK)
        return XDA_E_HEADER_UPDATE;
    return XDA_OK;
}

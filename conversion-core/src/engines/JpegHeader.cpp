/*
 * Walks the segments of a JPEG up to its first scan header and collects size, component count and
 * resolution without decoding a pixel. ReadPlainJpegHeader drives the loop and gives table, frame
 * and scan payloads to helpers that check lengths and ranges; the frame's component ids are kept
 * so that the scan can be checked against them. Anything unexpected ends in false, and `out` may
 * then already hold a size that must not be used.
 */
#include "engines/JpegHeader.h"

namespace {

// The largest side the JPEG decoder takes.
constexpr uint32_t kJpegMaxSide = 65500;
// The resolution the image library gives a picture without a JFIF unit (72 dpi).
constexpr uint32_t kJpegDefaultDotsPerMetre = 2835;

// Big-endian, as JPEG stores its numbers: bytes 0x01 0x02 give 258. The caller must make sure two
// bytes are there.
uint32_t JpegWord(const uint8_t* at)
{
    return uint32_t(at[0]) << 8 | at[1];
}

struct JpegFrameComponents {
    int32_t count = 0;
    uint8_t ids[3] = {};
};

bool ReadJpegFrame(const uint8_t* p, size_t length, JpegHeader& out, JpegFrameComponents& frame)
{
    // `p` starts after the segment's length field: sample precision, height, width, component
    // count, then three bytes per component. Six bytes must be present before those fixed fields
    // are read.
    if (length < 6 || p[0] != 8)
        return false;
    out.height = JpegWord(p + 1);
    out.width = JpegWord(p + 3);
    out.components = p[5];
    if (out.width == 0 || out.height == 0 || out.width > kJpegMaxSide || out.height > kJpegMaxSide)
        return false;
    // Three components need exactly 6 + 9 = 15 bytes and one needs 9. The limit to 1 or 3 also
    // keeps the loop inside frame.ids.
    if ((out.components != 1 && out.components != 3) || length != 6 + 3 * size_t(out.components))
        return false;
    for (int32_t i = 0; i < out.components; ++i) {
        const uint8_t* component = p + 6 + 3 * i;
        // One byte holds both sampling factors, so 0x21 means 2 across and 1 down. A repeated
        // component id is refused below, as the scan refers to components by id.
        const uint32_t h = component[1] >> 4, v = component[1] & 15;
        if (h < 1 || h > 4 || v < 1 || v > 4 || component[2] > 3)
            return false;
        for (int32_t j = 0; j < i; ++j)
            if (frame.ids[j] == component[0])
                return false;
        frame.ids[i] = component[0];
    }
    frame.count = out.components;
    return true;
}

bool QuantTablesWhole(const uint8_t* p, size_t length)
{
    size_t at = 0;
    while (at < length) {
        const uint32_t precision = p[at] >> 4, table = p[at] & 15;
        if (precision > 1 || table > 3)
            return false;
        // One id byte and 64 entries of one or two bytes: 65 or 129. A segment may hold several
        // tables, so two 8-bit ones fill 130 bytes and the loop must end exactly on the length.
        const size_t size = 1 + 64 * size_t(precision + 1);
        if (size > length - at)
            return false;
        at += size;
    }
    return true;
}

bool HuffmanTablesWhole(const uint8_t* p, size_t length)
{
    size_t at = 0;
    while (at < length) {
        if (length - at < 17)
            return false;
        const uint32_t kind = p[at] >> 4, table = p[at] & 15;
        if (kind > 1 || table > 3)
            return false;
        // The 16 bytes after the id count the codes of each length, and their sum is the number of
        // symbol bytes that follow. The test for 17 remaining bytes above keeps `length - at - 17`
        // from wrapping.
        size_t count = 0;
        for (size_t i = 1; i <= 16; ++i)
            count += p[at + i];
        if (count > 256 || count > length - at - 17)
            return false;
        at += 17 + count;
    }
    return true;
}

bool ScanHeaderWhole(const uint8_t* p, size_t length, const JpegFrameComponents& frame)
{
    if (length < 1)
        return false;
    const size_t count = p[0];
    // A count byte, two bytes per component and three closing bytes: 10 for three components. A
    // scan may name fewer components than the frame, but each must be known and named once.
    if (count < 1 || count > size_t(frame.count) || length != 1 + 2 * count + 3)
        return false;
    uint8_t seen[3] = {};
    for (size_t i = 0; i < count; ++i) {
        const uint8_t id = p[1 + 2 * i];
        size_t index = 0;
        while (index < size_t(frame.count) && frame.ids[index] != id)
            ++index;
        if (index == size_t(frame.count) || seen[index])
            return false;
        seen[index] = 1;
    }
    return true;
}

uint32_t JfifDotsPerMetre(uint32_t unit, uint32_t density)
{
    // 300 dots per inch gives 11811 per metre and 72 gives 2835; 118 per centimetre gives 11800.
    // Other units, including the 0 used when there was no JFIF segment, take the default.
    if (unit == 1)
        return uint32_t(density / 0.0254 + 0.5);
    if (unit == 2)
        return density * 100;
    return kJpegDefaultDotsPerMetre;
}

}  // namespace

bool ReadPlainJpegHeader(const uint8_t* data, size_t size, JpegHeader& out)
{
    out = JpegHeader{};
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    JpegFrameComponents frame;
    uint32_t unit = 0, densityX = 0, densityY = 0;
    bool jfif = false;
    size_t at = 2;
    for (;;) {
        if (at >= size || data[at] != 0xFF)
            return false;  // bytes between segments
        // A marker may be preceded by several 0xFF fill bytes. Afterwards `at` is on the marker
        // code, and that byte plus the two length bytes must still be inside the data.
        while (at < size && data[at] == 0xFF)
            ++at;
        if (at + 3 > size)
            return false;
        const uint8_t marker = data[at];
        const size_t length = JpegWord(data + at + 1);
        // The length counts its own two bytes but not the marker, so smaller values are invalid
        // and the payload is length - 2. With the marker code at 3 and a length of 16, the payload
        // starts at 6 and the next segment at 20.
        if (length < 2 || length > size - at - 1)
            return false;
        const uint8_t* p = data + at + 3;
        const size_t payload = length - 2;
        at += 1 + length;
        switch (marker) {
        case 0xC0:  // baseline
        case 0xC1:  // extended sequential, Huffman
        case 0xC2:  // progressive, Huffman
            if (frame.count != 0 || !ReadJpegFrame(p, payload, out, frame))
                return false;
            break;
        case 0xC4:
            if (!HuffmanTablesWhole(p, payload))
                return false;
            break;
        case 0xDB:
            if (!QuantTablesWhole(p, payload))
                return false;
            break;
        case 0xDD:
            if (payload != 2)
                return false;
            break;
        case 0xDA:
            if (frame.count == 0 || !ScanHeaderWhole(p, payload, frame))
                return false;
            // Densities are converted only here, so the JFIF segment may stand before or after the
            // frame.
            out.dotsPerMetreX = JfifDotsPerMetre(unit, densityX);
            out.dotsPerMetreY = JfifDotsPerMetre(unit, densityY);
            return true;
        case 0xE0:
            if (payload >= 5 && p[0] == 'J' && p[1] == 'F' && p[2] == 'I' && p[3] == 'F' && p[4] == 0) {
                if (jfif || payload < 14)
                    return false;  // a second JFIF segment, or one cut short
                jfif = true;
                unit = p[7];
                densityX = JpegWord(p + 8);
                densityY = JpegWord(p + 10);
            }
            break;
        default:
            if ((marker >= 0xE1 && marker <= 0xEF) || marker == 0xFE)
                break;  // application data and comments
            return false;
        }
    }
}

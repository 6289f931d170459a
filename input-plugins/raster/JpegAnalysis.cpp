// JPEG marker walk of the streamed writer.
#include "JpegAnalysis.h"

#include <cstdint>
#include <cstring>

namespace ipn {

namespace {

// The 2.54 of a centimetre, in single precision as the files were measured.
constexpr double kCentimetreFactor = static_cast<double>(2.54f);

// The format must hold exactly one conversion for a long, such as %ld or %lX; no format attribute
// has the compiler check it. Text beyond 159 characters is cut.
std::string Formatted(const char* format, long value)
{
    char text[160];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A 16-bit big-endian number; -1 at the end of the file.
int ReadWord(FILE* file)
{
    int high = std::getc(file);
    if (high == EOF)
        return -1;
    int low = std::getc(file);
    if (low == EOF)
        return -1;
    return (high << 8) | low;
}

// Reads a segment's length and body. The body is kept whole (at most 65533
// bytes). False on a length below 2 or the end of the file.
bool ReadSegment(FILE* file, std::vector<uint8_t>& body)
{
    int length = ReadWord(file);
    // The length counts its own two bytes, so 2 means an empty body; the -1 of ReadWord at the end
    // of the file fails the same test.
    if (length < 2)
        return false;
    body.resize(static_cast<size_t>(length - 2));
    return body.empty() || std::fread(body.data(), 1, body.size(), file) == body.size();
}

// Skips a segment; false on a length below 2 or the end of the file.
bool SkipSegment(FILE* file)
{
    int length = ReadWord(file);
    if (length < 2)
        return false;
    // Reads the bytes instead of seeking, because fseek past the end of a file can succeed and
    // would hide a cut-off segment.
    for (int k = 0; k < length - 2; ++k)
        if (std::getc(file) == EOF)
            return false;
    return true;
}

// A view of TIFF data in the caller's buffer, which has to outlive it. U16 and U32 check no
// bounds, so a read needs a Has that covers it first. Anything but "II" at the start is read as
// big-endian.
class TiffView {
public:
    TiffView(const uint8_t* data, size_t size) : m_data(data), m_size(size)
    {
        m_little = size >= 2 && data[0] == 'I' && data[1] == 'I';
    }
    // Subtracts rather than adds, so a huge offset from the file cannot wrap round: with size 100,
    // offset 96 and count 8 compare 8 with 4 and fail.
    bool Has(size_t offset, size_t count) const { return offset <= m_size && count <= m_size - offset; }
    uint32_t U16(size_t offset) const
    {
        return m_little ? m_data[offset] | (m_data[offset + 1] << 8) : (m_data[offset] << 8) | m_data[offset + 1];
    }
    // The half that comes first is the low one in little-endian data: 08 00 00 00 and, big-endian,
    // 00 00 00 08 both give 8.
    uint32_t U32(size_t offset) const
    {
        uint32_t a = U16(offset);
        uint32_t b = U16(offset + 2);
        return m_little ? a | (b << 16) : (a << 16) | b;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    bool m_little;
};

// The resolution of an EXIF body ("Exif", two zero bytes, a TIFF header):
// the first X or Y resolution of the first IFD with its unit; 72 when either
// is missing or unreadable.
float ExifResolution(const std::vector<uint8_t>& body)
{
    if (body.size() < 6)
        return 72;
    TiffView tiff(body.data() + 6, body.size() - 6);
    if (!tiff.Has(0, 8) || tiff.U16(2) != 42)
        return 72;
    size_t ifd = tiff.U32(4);
    if (!tiff.Has(ifd, 2))
        return 72;
    uint32_t count = tiff.U16(ifd);
    bool haveResolution = false;
    bool haveUnit = false;
    double resolution = 0;
    uint32_t unit = 0;
    for (uint32_t k = 0; k < count; ++k) {
        // Entries of 12 bytes follow the two-byte count: with the IFD at 8, entry 1 starts at 22.
        size_t entry = ifd + 2 + size_t(k) * 12;
        if (!tiff.Has(entry, 12))
            break;
        uint32_t tag = tiff.U16(entry);
        if ((tag == 282 || tag == 283) && !haveResolution) {
            // The entry holds the offset of a fraction, numerator first: 3000000 over 10000 gives
            // 300. An unreadable one leaves haveResolution false, so the other tag can still
            // supply the value.
            size_t at = tiff.U32(entry + 8);
            if (tiff.Has(at, 8) && tiff.U32(at + 4) != 0) {
                resolution = double(tiff.U32(at)) / double(tiff.U32(at + 4));
                haveResolution = true;
            }
        } else if (tag == 296 && !haveUnit) {
            // A 16-bit value fills the first two bytes of the four-byte field in either byte
            // order, so U32 would misread it in big-endian data.
            unit = tiff.U16(entry + 8);
            haveUnit = true;
        }
    }
    if (!haveResolution || !haveUnit || resolution <= 0)
        return 72;
    if (unit == 2)
        return static_cast<float>(resolution);
    if (unit == 3)
        return static_cast<float>(resolution * kCentimetreFactor);
    return 72;
}

bool StartsWith(const std::vector<uint8_t>& body, const char* tag)
{
    size_t n = std::strlen(tag);
    return body.size() >= n && std::memcmp(body.data(), tag, n) == 0;
}

bool Fail(JpegImageInfo& info, std::string text)
{
    info.notes.push_back(std::move(text));
    return false;
}

}  // namespace

// Passes over runs of 0xFF as fill and over 0xFF 0x00 as data: FF 00 12 FF FF C0 returns 0xC0. The
// file is left right after the code, where a segment's length stands.
int NextJpegMarker(FILE* file)
{
    for (;;) {
        int c;
        do {
            c = std::getc(file);
        } while (c != EOF && c != 0xFF);
        if (c == EOF)
            return kJpegEndOfFile;
        do {
            c = std::getc(file);
        } while (c == 0xFF);
        if (c == EOF)
            return kJpegEndOfFile;
        if (c != 0x00)
            return c;
    }
}

bool AnalyzeJpeg(JpegImageInfo& info)
{
    FILE* file = info.file;
    // The SOI marker: files from some systems carry a prefix before it.
    for (;;) {
        int c;
        do {
            c = std::getc(file);
        } while (c != EOF && c != 0xFF);
        while (c == 0xFF)
            c = std::getc(file);
        if (c == EOF)
            return Fail(info, "Error: SOI marker not found!");
        long position = std::ftell(file);
        if (position < 0)
            return Fail(info, "Error: internal error in ftell()!");
        if (c == 0xD8) {
            // The position is already past both marker bytes: after a prefix of 128 bytes ftell
            // gives 130 and the start is 128. The seek puts the marker back in front of the walk
            // below, which skips it as 0xD8.
            info.startPosition = position - 2;
            if (std::fseek(file, info.startPosition, SEEK_SET) != 0)
                return Fail(info, "Error: internal error in ftell()!");
            break;
        }
    }
    if (info.startPosition > 0) {
        info.notes.push_back(Formatted("Note: skipped %ld bytes ", info.startPosition));
        info.notes.push_back("Probably Macintosh JPEG file?");
    }

    // An APP0 segment of any kind shuts out the EXIF segments that follow it.
    bool app0Seen = false;
    bool app1Read = false;
    int frameLength = 0;
    bool frame = false;
    std::vector<uint8_t> body;
    while (!frame) {
        int marker = NextJpegMarker(file);
        switch (marker) {
        case kJpegEndOfFile:
            return Fail(info, "Error: unexpected end of JPEG file!");
        // These markers stand alone without a length, so SkipSegment would swallow bytes of what
        // follows.
        case 0x01:
        case 0xD0: case 0xD1: case 0xD2: case 0xD3: case 0xD4: case 0xD5: case 0xD6: case 0xD7: case 0xD8:
            continue;
        case 0xD9:
            // Leaves only the switch, for the break after it that ends the walk; the cases that go
            // on use continue.
            break;
        case 0xC2: case 0xC3: case 0xC5: case 0xC6: case 0xC7:
        case 0xC9: case 0xCA: case 0xCB: case 0xCD: case 0xCE: case 0xCF:
            info.notes.push_back(Formatted("Warning: JPEG file uses compression method %lX - proceeding anyway.", marker));
            info.notes.push_back("PostScript output does not work on all PS interpreters!");
            [[fallthrough]];
        case 0xC0:
        case 0xC1: {
            frameLength = ReadWord(file);
            int bits = std::getc(file);
            int height = ReadWord(file);
            int width = ReadWord(file);
            int components = std::getc(file);
            if (frameLength < 0 || bits == EOF || height < 0 || width < 0 || components == EOF)
                return Fail(info, "Error: unexpected end of JPEG file!");
            info.bitsPerComponent = bits;
            info.height = height;
            info.width = width;
            info.components = components;
            frame = true;
            continue;
        }
        case 0xE0:
            app0Seen = true;
            if (!ReadSegment(file, body))
                return Fail(info, "Error: corrupt JPEG segment!");
            // A value set by the caller or an earlier segment stays. The length test ensures a
            // body of 12 bytes, enough for the density at 8 and 9.
            if (info.dpi == 0 && body.size() + 2 >= 14 && StartsWith(body, "JFIF")) {
                info.dpi = static_cast<float>((body[8] << 8) | body[9]);
                if (info.dpi != 0) {
                    switch (body[7]) {
                    case 0:
                        info.dpi = 0;
                        break;
                    case 1:
                        break;
                    case 2:
                        info.dpi = static_cast<float>(info.dpi * kCentimetreFactor);
                        break;
                    default:
                        info.notes.push_back("Warning: JPEG file contains unknown JFIF resolution unit - ignored!");
                        // Unlike 0, -1 keeps later segments from setting a resolution.
                        info.dpi = -1;
                        break;
                    }
                }
            }
            continue;
        case 0xE1:
            if (!ReadSegment(file, body))
                return Fail(info, "Error: corrupt JPEG segment!");
            if (!app0Seen && info.dpi == 0 && !app1Read && StartsWith(body, "Exif")) {
                // Falls back to 72, not 0, so a JFIF density after this segment is no longer
                // taken.
                info.dpi = ExifResolution(body);
                app1Read = true;
            }
            continue;
        case 0xEE:
            if (!ReadSegment(file, body))
                return Fail(info, "Error: corrupt JPEG segment!");
            if (body.size() + 2 >= 12 && StartsWith(body, "Adobe"))
                info.adobe = true;
            continue;
        default:
            if (!SkipSegment(file))
                return Fail(info, "Error: corrupt JPEG segment!");
            continue;
        }
        break;  // EOI
    }

    // A frame may leave its height at 0 for a DNL marker to give later; that stops here, as does a
    // file that reached EOI without a frame.
    if (info.height <= 0 || info.width <= 0 || info.components <= 0)
        return Fail(info, "Error: DNL marker not supported in PostScript Level 2!");
    if (frameLength != 8 + 3 * info.components)
        info.notes.push_back("Warning: SOF marker has incorrect length - ignored!");
    if (info.bitsPerComponent != 8)
        return Fail(info, Formatted("Error: %ld bits per color component ", info.bitsPerComponent) +
                              "not supported in PostScript level 2!");
    if (info.components != 1 && info.components != 3 && info.components != 4)
        return Fail(info, Formatted("Error: unknown color space (%ld components)!", info.components));
    return true;
}

}  // namespace ipn

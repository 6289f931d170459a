/*
 * Reads a TrueType or OpenType font, from a mapped file or from memory, into parsed tables and
 * answers code, outline and metric lookups from them. OpenFont and OpenMemory both set the view
 * and end in ReadFont, which reads the table directory first because ReadTables finds each table
 * through it. The table views point into the font's bytes without copying, so those bytes must
 * outlive the reader's use of them. Codes go to the font's own cmap first and to FreeType when
 * that gives 0. The Add methods collect the glyphs of a subset in call order.
 */
#include "TrueTypeReader.h"

#include <climits>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/CodePage.h"

namespace ttf {

// Font data is big-endian: bytes 01 02 give 258. Reading past the end gives 0, which the table
// readers rely on, since a missing count then simply ends their loops.
uint16_t ByteView::U16(size_t offset) const
{
    if (!Has(offset, 2))
        return 0;
    return static_cast<uint16_t>(data[offset] << 8 | data[offset + 1]);
}

// Each byte is widened before its shift, because a byte of 0x80 or more shifted by 24 as an int
// would run into the sign bit.
uint32_t ByteView::U32(size_t offset) const
{
    if (!Has(offset, 4))
        return 0;
    return uint32_t(data[offset]) << 24 | uint32_t(data[offset + 1]) << 16 | uint32_t(data[offset + 2]) << 8 |
           uint32_t(data[offset + 3]);
}

// All or nothing: a range that lies partly outside gives an empty view, not a shortened one.
ByteView ByteView::Sub(size_t offset, size_t count) const
{
    if (!Has(offset, count))
        return {};
    return {data + offset, count};
}

// FreeType's face 0 of the font file: the fallback character maps. Its
// library starts with the first font opened (a reader that only writes a
// subset of outlines it is given opens none).
struct CharMapper {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    bool started = false;

    // A face belongs to its library, so it has to be released first.
    ~CharMapper()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
    bool Start()
    {
        if (!started) {
            // Set before the attempt, so that a failed start is remembered and not tried again on
            // the next open.
            started = true;
            if (FT_Init_FreeType(&library) != 0)
                library = nullptr;
        }
        return library != nullptr;
    }
    // The first font opened stays; later calls do nothing. On failure the face is null and Lookup
    // answers 0.
    void Open(const std::string& path)
    {
        if (!face && Start() && FT_New_Face(library, path.c_str(), 0, &face) != 0)
            face = nullptr;
    }
    // FreeType does not copy the buffer, so it must stay valid as long as the face. The size test
    // guards the narrowing to the signed FT_Long.
    void OpenMemory(const uint8_t* data, size_t size)
    {
        if (!face && size <= size_t(LONG_MAX) && Start() &&
            FT_New_Memory_Face(library, data, static_cast<FT_Long>(size), 0, &face) != 0)
            face = nullptr;
    }
    // Tries the Unicode maps with the code as given, then every map with the two low bytes
    // swapped. The first nonzero glyph wins. Although const, it switches the active map of the
    // face.
    uint32_t Lookup(uint32_t code) const
    {
        if (!face)
            return 0;
        for (int i = 0; i < face->num_charmaps; ++i) {
            FT_CharMap map = face->charmaps[i];
            if (map->encoding != FT_ENCODING_UNICODE || FT_Set_Charmap(face, map) != 0)
                continue;
            if (FT_UInt glyph = FT_Get_Char_Index(face, code))
                return glyph;
        }
        // 0x4E2D becomes 0x2D4E here, while codes up to 255 stay as they are.
        uint32_t swapped = code;
        if (code > 255)
            swapped = (code & 0xFFFF0000u) | (code & 0xFF) << 8 | (code >> 8 & 0xFF);
        for (int i = 0; i < face->num_charmaps; ++i) {
            if (FT_Set_Charmap(face, face->charmaps[i]) != 0)
                continue;
            if (FT_UInt glyph = FT_Get_Char_Index(face, swapped))
                return glyph;
        }
        return 0;
    }
};

namespace {

// Formats 2 and 4 reach their glyph through idRangeOffset: the word at the
// position of the offset itself plus its value; 0 stays 0, anything else
// gets idDelta added.
uint32_t RangeGlyph(const ByteView& sub, size_t rangePos, uint16_t rangeOffset, uint32_t index, uint16_t delta)
{
    // With the offset word at 100, an offset of 20 and index 3, the glyph is read at 126.
    uint16_t glyph = sub.U16(rangePos + rangeOffset + 2 * size_t(index));
    if (glyph == 0)
        return 0;
    // The addition wraps at 16 bits, which is how the format expresses negative deltas: 5 plus
    // 0xFFFE gives 3.
    return static_cast<uint16_t>(glyph + delta);
}

uint32_t LookupFormat2(const ByteView& sub, uint32_t code)
{
    if (code > 0xFFFF)
        return 0;
    uint32_t high = code >> 8, low = code & 0xFF;
    // The subheaders start at 518, after 6 bytes of header and 256 two-byte keys. A key is already
    // a byte offset, so it is added unscaled; for code 0x8140 it is read at 6 + 2 * 0x81 = 264.
    size_t header = 518 + size_t(sub.U16(6 + 2 * high));
    uint16_t firstCode = sub.U16(header), entryCount = sub.U16(header + 2);
    uint16_t idDelta = sub.U16(header + 4), idRangeOffset = sub.U16(header + 6);
    if (low < firstCode || low >= uint32_t(firstCode) + entryCount)
        return 0;
    return RangeGlyph(sub, header + 6, idRangeOffset, low - firstCode, idDelta);
}

uint32_t LookupFormat4(const ByteView& sub, uint32_t code)
{
    if (code > 0xFFFF)
        return 0;
    // The header stores twice the segment count, which is also the byte length of each of the four
    // parallel arrays. The starts begin at 16 and not 14 because a reserved word follows the ends:
    // with three segments the arrays lie at 14, 22, 28 and 34.
    size_t segX2 = sub.U16(6);
    size_t segCount = segX2 / 2;
    size_t ends = 14, starts = 16 + segX2, deltas = 16 + 2 * segX2, ranges = 16 + 3 * segX2;
    // Stops before the last segment, which the format reserves as the 0xFFFF terminator. Writing
    // the test as i + 1 also keeps a count of 0 from wrapping.
    for (size_t i = 0; i + 1 < segCount; ++i) {
        uint16_t start = sub.U16(starts + 2 * i), end = sub.U16(ends + 2 * i);
        if (code < start || code > end)
            continue;
        uint16_t delta = sub.U16(deltas + 2 * i), range = sub.U16(ranges + 2 * i);
        // Without a range offset the glyph is code plus delta modulo 65536: code 65 with delta
        // 0xFFE3 gives 36.
        if (range == 0)
            return static_cast<uint16_t>(code + delta);
        return RangeGlyph(sub, ranges + 2 * i, range, code - start, delta);
    }
    return 0;
}

uint32_t LookupFormat10(const ByteView& sub, uint32_t code)
{
    uint32_t first = sub.U32(12), count = sub.U32(16);
    // Comparing the difference with the count avoids the sum of first and count, which could
    // overflow 32 bits.
    if (code < first || code - first >= count)
        return 0;
    return sub.U16(20 + 2 * size_t(code - first));
}

uint32_t LookupFormat12(const ByteView& sub, uint32_t code)
{
    uint32_t groups = sub.U32(12);
    // A group count larger than the data is cut to the whole groups present: a 40-byte view holds
    // (40 - 16) / 12 = 2.
    if (!sub.Has(16, size_t(groups) * 12))
        groups = static_cast<uint32_t>((sub.size > 16 ? sub.size - 16 : 0) / 12);
    // Binary search over the half-open range lo to hi, which needs the groups sorted by code as
    // the format demands. In a group from 0x4E00 whose first glyph is 100, code 0x4E05 gives 105.
    size_t lo = 0, hi = groups;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2, at = 16 + mid * 12;
        uint32_t start = sub.U32(at), end = sub.U32(at + 4);
        if (code < start)
            hi = mid;
        else if (code > end)
            lo = mid + 1;
        else
            return sub.U32(at + 8) + (code - start);
    }
    return 0;
}

}  // namespace

uint32_t CmapSubtable::Lookup(uint32_t code) const
{
    switch (format) {
    case 2: return LookupFormat2(data, code);
    case 4: return LookupFormat4(data, code);
    case 10: return LookupFormat10(data, code);
    case 12: return LookupFormat12(data, code);
    default: return 0;  // 14 holds variation sequences only
    }
}

// Subtables are asked in file order and the first nonzero glyph wins. Encoding 1 takes the Unicode
// code directly; encoding 3 is keyed by code page bytes, so the code is converted first.
uint32_t CmapTable::Lookup(uint32_t code) const
{
    for (const CmapSubtable& sub : subtables) {
        if (sub.format == 0)
            continue;
        uint32_t glyph = 0;
        if (sub.encodingID == 1) {
            glyph = sub.Lookup(code);
        } else if (sub.encodingID == 3) {
            // The conversion takes a single UTF-16 unit, so higher codes cannot go through this
            // subtable.
            if (code > 0xFFFF)
                continue;
            char16_t unit = static_cast<char16_t>(code);
            char bytes[4];
            long n = platform::Utf16ToMultiByte(platform::CodePage::Ansi, std::u16string_view(&unit, 1), bytes,
                                                platform::OnInvalid::Fail);
            // Two bytes form one code with the lead byte on top: B0 A1 is looked up as 0xB0A1. Any
            // other length leaves the glyph at 0 and the next subtable is tried.
            if (n == 1)
                glyph = sub.Lookup(uint8_t(bytes[0]));
            else if (n == 2)
                glyph = sub.Lookup(uint32_t(uint8_t(bytes[0])) << 8 | uint8_t(bytes[1]));
        }
        if (glyph)
            return glyph;
    }
    return 0;
}

CTTFReader::CTTFReader(int32_t vertical) : m_mapper(std::make_unique<CharMapper>()), m_vertical(vertical) {}

// Only a mapping made by OpenFont is released; a buffer given to OpenMemory remains the caller's.
CTTFReader::~CTTFReader()
{
    if (m_view && m_mapped)
        munmap(const_cast<uint8_t*>(m_view), m_viewSize);
}

// Packs the characters in the order U32 reads them, so the result compares directly with a tag
// from the file: "head" is 0x68656164. The text must have at least four characters.
uint32_t CTTFReader::Tag(const char* text)
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint8_t(text[3]);
}

// Adds big-endian words modulo 2^32, with a short last word filled up with zeros: the bytes 00 00
// 00 01 02 sum to 0x02000001.
uint32_t CTTFReader::Checksum(const uint8_t* data, size_t length)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < length; i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k)
            word = word << 8 | (i + k < length ? data[i + k] : 0);
        sum += word;
    }
    return sum;
}

// Looks at the directory alone, so it can be true while Table gives an empty view for an entry
// that points outside the file.
bool CTTFReader::HasTable(const char* tag) const
{
    return m_tables.count(Tag(tag)) != 0;
}

ByteView CTTFReader::Table(uint32_t tag) const
{
    auto it = m_tables.find(tag);
    if (it == m_tables.end())
        return {};
    ByteView file{m_view, m_viewSize};
    return file.Sub(it->second.offset, it->second.length);
}

// Returns 0 on success. One reader takes one font: once a view is set, further opens are refused,
// even when ReadFont failed on it.
int CTTFReader::OpenFont(const std::u16string& path)
{
    if (path.empty() || m_view)
        return 1;
    std::string narrow = platform::Utf16ToUtf8(path).value_or(std::string());
    if (narrow.empty())
        return 1;
    // A failure here is not reported, because it costs only the fallback character maps and not
    // the tables read below.
    m_mapper->Open(narrow);

    int fd = open(narrow.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 1;
    struct stat st {};
    void* view = MAP_FAILED;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        view = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping stays valid after the descriptor is closed.
    close(fd);
    if (view == MAP_FAILED)
        return 1;
    m_view = static_cast<const uint8_t*>(view);
    m_viewSize = size_t(st.st_size);
    m_mapped = true;
    return ReadFont();
}

int CTTFReader::OpenMemory(const uint8_t* data, size_t size)
{
    if (data == nullptr || size == 0 || m_view)
        return 1;
    m_mapper->OpenMemory(data, size);
    m_view = data;
    m_viewSize = size;
    return ReadFont();
}

int CTTFReader::ReadFont()
{
    ByteView file{m_view, m_viewSize};
    // Points at the table count, which follows the four-byte version at the start of a plain font.
    size_t directory = 4;
    uint32_t first = file.U32(0);
    if (first == Tag("ttcf")) {
        m_kind = kCollectionMember;
        // A collection has its font count at 8 and one 32-bit offset per font from 12 on, so face
        // 1 is found through the word at 16.
        if (faceIndex >= file.U32(8) || !file.Has(12 + 4 * size_t(faceIndex), 4))
            return 1;
        size_t member = file.U32(12 + 4 * size_t(faceIndex));
        m_sfntVersion = file.U32(member);
        directory = member + 4;
    } else if (first == Tag("OTTO")) {
        m_kind = kCff;
    } else {
        m_kind = kPlain;
        m_sfntVersion = first;
    }
    if (!ReadDirectory(directory))
        return 1;
    ReadTables();
    return 0;
}

// Each record is 16 bytes: tag, checksum, offset and length. The whole block must lie in the file,
// or the font is refused. If a tag occurs twice, the later entry replaces the earlier.
bool CTTFReader::ReadDirectory(size_t offset)
{
    ByteView file{m_view, m_viewSize};
    if (!file.Has(offset, 8))
        return false;
    size_t count = file.U16(offset);
    size_t records = offset + 8;
    if (!file.Has(records, count * 16))
        return false;
    for (size_t i = 0; i < count; ++i) {
        size_t at = records + i * 16;
        TableEntry entry{file.U32(at), file.U32(at + 4), file.U32(at + 8), file.U32(at + 12)};
        m_tables[entry.tag] = entry;
    }
    return true;
}

void CTTFReader::ReadTables()
{
    if (ByteView head = Table(Tag("head")); head.size) {
        m_head.present = true;
        m_head.version = head.U32(0);
        m_head.fontRevision = head.U32(4);
        m_head.checkSumAdjustment = head.U32(8);
        m_head.magicNumber = head.U32(12);
        m_head.flags = head.U16(16);
        m_head.unitsPerEm = head.U16(18);
        if (head.Has(20, 16))
            std::copy(head.data + 20, head.data + 36, m_head.dates);
        m_head.xMin = head.S16(36);
        m_head.yMin = head.S16(38);
        m_head.xMax = head.S16(40);
        m_head.yMax = head.S16(42);
        m_head.macStyle = head.U16(44);
        m_head.lowestRecPPEM = head.U16(46);
        m_head.fontDirectionHint = head.S16(48);
        m_head.indexToLocFormat = head.S16(50);
        m_head.glyphDataFormat = head.S16(52);
    }
    // A version 0.5 table is only 6 bytes long, so every field after the glyph count then reads as
    // 0.
    ByteView maxp = Table(Tag("maxp"));
    m_maxp.version = maxp.U32(0);
    for (size_t i = 0; i < 14; ++i)
        m_maxp.fields[i] = maxp.U16(4 + 2 * i);

    if (ByteView cmap = Table(Tag("cmap")); cmap.size) {
        m_cmap.present = true;
        m_cmap.version = cmap.U16(0);
        size_t count = cmap.U16(2);
        for (size_t i = 0; i < count && cmap.Has(4 + i * 8, 8); ++i) {
            size_t at = 4 + i * 8;
            // Only Windows-platform subtables are kept, which is why CmapTable::Lookup can go by
            // the encoding alone.
            if (cmap.U16(at) != 3)
                continue;
            CmapSubtable sub;
            sub.encodingID = cmap.U16(at + 2);
            size_t offset = cmap.U32(at + 4);
            if (offset < cmap.size) {
                // The view runs to the end of the cmap table, not to the subtable's own stated
                // length, so lookups are bounded by the table.
                sub.data = cmap.Sub(offset, cmap.size - offset);
                uint16_t format = sub.data.U16(0);
                if (format == 2 || format == 4 || format == 10 || format == 12 || format == 14)
                    sub.format = format;
            }
            m_cmap.subtables.push_back(sub);
        }
    } else if (!omitCmap) {
        m_cmap.present = true;  // an empty map: codes go to the FreeType fallback
    }
    // A font with CFF outlines skips these tables.
    if (m_kind != kCff) {
        m_loca = Table(Tag("loca"));
        m_hasGlyf = HasTable("glyf");
        m_glyf = Table(Tag("glyf"));
    }
    ByteView hhea = Table(Tag("hhea"));
    m_hhea.version = hhea.U32(0);
    for (size_t i = 0; i < 16; ++i)
        m_hhea.fields[i] = hhea.U16(4 + 2 * i);
    m_hmtx = Table(Tag("hmtx"));

    if (ByteView name = Table(Tag("name")); name.size) {
        m_name.present = true;
        m_name.format = name.U16(0);
        size_t count = name.U16(2), strings = name.U16(4);
        for (size_t i = 0; i < count && name.Has(6 + i * 12, 12); ++i) {
            size_t at = 6 + i * 12;
            if (name.U16(at) != 3)
                continue;
            NameRecord record;
            record.platformID = 3;
            record.encodingID = name.U16(at + 2);
            record.languageID = name.U16(at + 4);
            record.nameID = name.U16(at + 6);
            size_t length = name.U16(at + 8), offset = name.U16(at + 10);
            ByteView text = name.Sub(strings + offset, length);
            // An empty string passes this test and is kept as an empty record.
            if (text.size != length)
                continue;  // string outside the table
            record.text.assign(text.data, text.data + length);
            // The text of name ID 6 is overwritten in place and keeps its length: a 10-byte name
            // becomes the four marker bytes and six zeros.
            if (record.nameID == 6) {
                static const uint8_t kMarker[4] = {0x4E, 0x2D, 0x4E, 0x2D};
                for (size_t k = 0; k < length; ++k)
                    record.text[k] = k < 4 ? kMarker[k] : 0;
            }
            m_name.records.push_back(std::move(record));
        }
    }
    ByteView post = Table(Tag("post"));
    m_post.version = post.U32(0);
    m_post.italicAngle = post.U32(4);
    m_post.underlinePosition = post.S16(8);
    m_post.underlineThickness = post.S16(10);
    m_post.isFixedPitch = post.U32(12);
    m_post.minMemType42 = post.U32(16);
    m_post.maxMemType42 = post.U32(20);
    m_post.minMemType1 = post.U32(24);
    m_post.maxMemType1 = post.U32(28);
    m_gsub = Table(Tag("GSUB"));
}

uint32_t CTTFReader::GlyphOfCode(uint32_t code) const
{
    if (uint32_t glyph = m_cmap.Lookup(code))
        return glyph;
    return m_mapper->Lookup(code);
}

// The table holds one entry more than there are glyphs, and glyph g spans entries g to g + 1;
// equal entries mean an empty glyph. Short entries are halved offsets, so the words 50 and 80 give
// 100 to 160. False for a glyph out of range, descending offsets or an end beyond glyf.
bool CTTFReader::LocaLookup(uint32_t glyph, uint32_t& start, uint32_t& end) const
{
    if (glyph >= m_maxp.NumGlyphs())
        return false;
    size_t g = glyph;
    if (m_head.indexToLocFormat == 1) {
        if (!m_loca.Has(4 * g, 8))
            return false;
        start = m_loca.U32(4 * g);
        end = m_loca.U32(4 * g + 4);
    } else {
        if (!m_loca.Has(2 * g, 4))
            return false;
        start = 2 * uint32_t(m_loca.U16(2 * g));
        end = 2 * uint32_t(m_loca.U16(2 * g + 2));
    }
    return start <= end && end <= m_glyf.size;
}

// Returns 0 on success and 0xFFFF for a glyph out of range. Glyphs past the long entries share the
// last advance and have only a bearing of their own: with three long entries, glyph 5 takes its
// advance from byte 8 and its bearing from 4 * 3 + 2 * 2 = 16.
int CTTFReader::HmtxLookup(uint32_t glyph, LongMetric& metric) const
{
    if (glyph >= m_maxp.NumGlyphs())
        return 0xFFFF;
    size_t longCount = m_hhea.NumberOfHMetrics();
    size_t g = glyph;
    if (g < longCount) {
        metric.advanceWidth = m_hmtx.U16(4 * g);
        metric.leftSideBearing = m_hmtx.S16(4 * g + 2);
    } else {
        metric.advanceWidth = longCount ? m_hmtx.U16(4 * (longCount - 1)) : 0;
        metric.leftSideBearing = m_hmtx.S16(4 * longCount + 2 * (g - longCount));
    }
    return 0;
}

// An empty path keeps the one set before.
void CTTFReader::SetOutputPath(const std::u16string& path)
{
    if (!path.empty())
        m_outputPath = path;
}

// Adds one glyph per code, 0 included, so the new entries stay in step with the caller's codes.
// The codes themselves are not stored. It needs a cmap marked present, so it does nothing before a
// font has been read.
void CTTFReader::AddCharCodes(const uint32_t* codes, size_t count)
{
    if (!codes || !m_cmap.present)
        return;
    for (size_t i = 0; i < count; ++i) {
        uint32_t glyph = m_cmap.Lookup(codes[i]);
        // Vertical forms are applied only to glyphs from the font's own cmap, not to FreeType's
        // answers. Passing glyph twice works because the first parameter is a copy; without a
        // vertical form the same glyph comes back.
        if (glyph && m_vertical)
            SubstituteVertical(glyph, glyph);
        else if (!glyph)
            glyph = m_mapper->Lookup(codes[i]);
        m_glyphs.push_back(glyph);
    }
}

// Both arrays must hold count entries. Codes and glyphs are appended together, so the pairs match
// as long as the two lists were equally long before.
void CTTFReader::AddGlyphs(const uint32_t* codes, const uint32_t* glyphs, size_t count)
{
    if (!codes || !glyphs)
        return;
    m_codes.insert(m_codes.end(), codes, codes + count);
    m_glyphs.insert(m_glyphs.end(), glyphs, glyphs + count);
}

void CTTFReader::AddGlyphIds(const uint32_t* glyphs, size_t count)
{
    if (glyphs)
        m_glyphs.insert(m_glyphs.end(), glyphs, glyphs + count);
}

}  // namespace ttf

// The subset writer of CTTFReader: renumbers the chosen glyphs from 3,
// pulls in the components of composite glyphs and writes a new font file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "TrueTypeReader.h"
#include "TrueTypeSubsetState.h"
#include "platform/CodePage.h"

namespace ttf {

namespace {

// The tables of a subset in file order; cvt, fpgm and prep only when the
// source has them.
const char* const kTableOrder[] = {"OS/2", "glyf", "cmap", "head", "hhea", "hmtx", "loca",
                                   "maxp", "name", "post", "cvt ", "fpgm", "prep"};

// Appends nothing when the size is already a multiple of 4; a size of 10 gains two zero bytes.
// Callers take a table's length before padding, so the padding never counts as table data.
void PadTo4(std::vector<uint8_t>& out)
{
    while (out.size() % 4)
        out.push_back(0);
}

// An output file written once, front to back.
class OutputFile
{
public:
    explicit OutputFile(const std::string& path)
    {
        // O_NOFOLLOW makes the open fail when the last path component is a symbolic link, and mode
        // 0600 lets only the owner read a newly created file. An existing file is emptied here.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        // Once fdopen succeeds, the FILE owns the descriptor and fclose releases it; only when
        // fdopen fails must the descriptor be closed by hand.
        if (fd >= 0 && !(m_file = fdopen(fd, "wb")))
            close(fd);
    }
    ~OutputFile() { Close(); }
    bool IsOpen() const { return m_file != nullptr; }
    // A short write only sets m_failed, which is never cleared, so callers can write on and learn
    // the result from Close.
    void Write(const uint8_t* data, size_t length)
    {
        if (m_file && length && std::fwrite(data, 1, length, m_file) != length)
            m_failed = true;
    }
    // False when any write, the flush or the close failed.
    bool Close()
    {
        // The destructor calls Close again after an explicit call; the null m_file then skips the
        // work and the earlier result is returned.
        if (m_file) {
            if (std::fflush(m_file) != 0)
                m_failed = true;
            if (std::fclose(m_file) != 0)
                m_failed = true;
            m_file = nullptr;
        }
        return !m_failed;
    }

private:
    FILE* m_file = nullptr;
    bool m_failed = false;
};

}  // namespace

// Writes the high byte first and drops everything above bit 15, so 0x10000 is written as 0.
void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    Put16(out, value >> 16);
    Put16(out, value & 0xFFFF);
}

namespace {

// Calls visit(offset of glyphIndex) for each component of a composite glyph.
template <typename Visit>
void WalkComponents(const ByteView& glyph, Visit visit)
{
    // Component records start after the 10-byte glyph header, which holds the contour count and
    // the bounding box.
    size_t pos = 10;
    for (;;) {
        if (!glyph.Has(pos, 4))
            return;
        uint16_t flags = glyph.U16(pos);
        visit(pos + 2);
        pos += 4;
        // Bit 0x0001 means two 16-bit arguments instead of two bytes. One of the next three bits
        // may add a scale of 2, 4 or 8 bytes, and 0x0020 announces another component. With flags
        // 0x0023 at position 10, the next record starts at 10 + 4 + 4 = 18.
        pos += (flags & 0x0001) ? 4 : 2;
        if (flags & 0x0008)
            pos += 2;
        else if (flags & 0x0040)
            pos += 4;
        else if (flags & 0x0080)
            pos += 8;
        if (!(flags & 0x0020))
            return;
    }
}

}  // namespace

void CTTFReader::BuildGlyphs(SubsetState& state) const
{
    // Adds one metric and one record together, so both lists keep the same index for a glyph. A
    // glyph without metrics or a valid range still takes its place, with zero metrics or an empty
    // outline, so later numbers do not shift.
    auto append = [&](uint32_t glyph) {
        LongMetric metric;
        if (HmtxLookup(glyph, metric) != 0)
            metric = {};
        GlyphRecord record;
        if (!LocaLookup(glyph, record.start, record.end))
            record.start = record.end = 0;
        state.metrics.push_back(metric);
        state.records.push_back(record);
    };
    // The requested glyphs go in first and duplicates stay, so m_glyphs[i] becomes output glyph 3
    // + i, the number BuildCmap relies on. Components follow after them.
    for (uint32_t glyph : m_glyphs)
        append(glyph);

    // Composite closure, pass by pass over the records the previous pass added.
    size_t passBegin = 0, passEnd = state.records.size();
    // Components can be composites themselves, so each pass scans only the records added by the
    // one before. A component id is added once at most, which ends the loop even when composites
    // refer to each other in a circle.
    while (passBegin < passEnd) {
        bool anyComposite = false;
        for (size_t i = passBegin; i < passEnd; ++i) {
            // The walk below appends to state.records, which may move its elements, so the byte
            // range is read from this reference beforehand and the reference is not used
            // afterwards.
            GlyphRecord& record = state.records[i];
            ByteView glyph = m_glyf.Sub(record.start, record.end - record.start);
            // A negative contour count marks a composite. Simple glyphs, and ranges too short for
            // a header, lose the flag here so that the copying loop leaves their bytes unpatched.
            if (glyph.size < 10 || glyph.S16(0) >= 0) {
                state.records[i].maybeComposite = false;
                continue;
            }
            anyComposite = true;
            WalkComponents(glyph, [&](size_t at) {
                uint32_t component = glyph.U16(at);
                if (state.components.count(component))
                    return;
                // The number is taken before append, while the list size is still the index of the
                // new record: with two requested glyphs the first component becomes 3 + 2 = 5. A
                // component that was also requested gets a second record, because only this map is
                // consulted.
                state.components[component] = kPlaceholderGlyphs + uint32_t(state.records.size());
                append(component);
            });
        }
        if (!anyComposite)
            break;
        passBegin = passEnd;
        passEnd = state.records.size();
    }

    // Lays the outlines out one after another with no gaps. This runs after the closure because
    // patching needs the final number of every component.
    uint32_t offset = 0;
    for (GlyphRecord& record : state.records) {
        record.outOffset = offset;
        offset += record.end - record.start;
        ByteView glyph = m_glyf.Sub(record.start, record.end - record.start);
        // The bounding box in head is the union of the boxes of the glyphs kept; empty glyphs have
        // none and are left out.
        if (glyph.size >= 10) {
            state.xMin = std::min(state.xMin, glyph.S16(2));
            state.yMin = std::min(state.yMin, glyph.S16(4));
            state.xMax = std::max(state.xMax, glyph.S16(6));
            state.yMax = std::max(state.yMax, glyph.S16(8));
        }
        size_t at = state.glyf.size();
        state.glyf.insert(state.glyf.end(), glyph.data, glyph.data + glyph.size);
        if (record.maybeComposite) {
            // The pointer is taken after the insert, which may reallocate the buffer. Positions
            // from the walk are relative to the glyph's start, so they fit the copy as well, and
            // replacing one 16-bit id with another keeps the length.
            uint8_t* copy = state.glyf.data() + at;
            WalkComponents(glyph, [&](size_t pos) {
                auto it = state.components.find(glyph.U16(pos));
                uint32_t id = it == state.components.end() ? 0 : it->second;
                copy[pos] = uint8_t(id >> 8);
                copy[pos + 1] = uint8_t(id);
            });
        }
    }
    // Recorded before padding, since this becomes the closing loca entry, the end of the last
    // glyph.
    state.glyfLength = offset;
    PadTo4(state.glyf);
    // Short offsets hold at most 0x1FFFE; a larger subset switches to long ones.
    state.longLoca = m_head.indexToLocFormat == 1 || offset > 0x1FFFE;
}

// One format-4 segment per code of at most 0xFFFF, mapping it to its output
// glyph 3 + position; a code given twice keeps its first glyph.
std::vector<uint8_t> CTTFReader::BuildCmap() const
{
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    // Code i is paired with output glyph 3 + i, so m_codes must run parallel to the start of
    // m_glyphs.
    for (size_t i = 0; i < m_codes.size(); ++i)
        if (m_codes[i] <= 0xFFFF)
            pairs.emplace_back(m_codes[i], kPlaceholderGlyphs + uint32_t(i));
    if (pairs.empty())
        return {};
    // The stable sort keeps equal codes in the order they were added, and unique then keeps the
    // first of them. Format 4 also needs its segments in ascending order.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    pairs.erase(std::unique(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                pairs.end());
    pairs.emplace_back(0xFFFF, 0x10000);  // terminator: idDelta 1
    uint32_t segCount = uint32_t(pairs.size());
    uint32_t power = 1, log2 = 0;
    // Finds the largest power of two not above segCount for the binary search fields. Five
    // segments give power 4 and log2 2, hence a search range of 8 and a range shift of 2.
    while (power * 2 <= segCount) {
        power *= 2;
        ++log2;
    }
    std::vector<uint8_t> out;
    Put16(out, m_cmap.version);
    // One encoding record, platform 3 encoding 1, whose subtable starts at byte 12: 4 bytes of
    // header plus 8 of record.
    Put16(out, 1);
    Put16(out, 3);
    Put16(out, 1);
    Put32(out, 12);
    Put16(out, 4);
    // 16 fixed bytes, including the pad word between the arrays, plus four 2-byte arrays with one
    // entry per segment.
    Put16(out, 16 + 8 * segCount);
    Put16(out, 0);
    Put16(out, 2 * segCount);
    Put16(out, 2 * power);
    Put16(out, log2);
    Put16(out, 2 * segCount - 2 * power);
    // End codes come before start codes; both lists are the same because each segment covers a
    // single code.
    for (const auto& pair : pairs)
        Put16(out, pair.first);
    Put16(out, 0);
    for (const auto& pair : pairs)
        Put16(out, pair.first);
    // The delta is added to the code modulo 65536. Code 0x41 for glyph 3 stores 0xFFC2, and 0x41 +
    // 0xFFC2 wraps to 3.
    for (const auto& pair : pairs)
        Put16(out, (pair.second - pair.first) & 0xFFFF);
    // A zero range offset tells the reader to use the delta alone, so no glyph id array follows.
    for (size_t i = 0; i < pairs.size(); ++i)
        Put16(out, 0);
    return out;
}

std::vector<uint8_t> CTTFReader::BuildTable(uint32_t tag, const SubsetState& state) const
{
    std::vector<uint8_t> out;
    // This count goes into both hhea and maxp and must match what hmtx and loca write: the
    // placeholders plus one entry per record.
    uint32_t glyphCount = state.GlyphCount();
    if (tag == Tag("OS/2") || tag == Tag("cvt ") || tag == Tag("fpgm") || tag == Tag("prep")) {
        ByteView source = Table(tag);
        out.assign(source.data, source.data + source.size);
    } else if (tag == Tag("glyf")) {
        out = state.glyf;
    } else if (tag == Tag("cmap")) {
        out = BuildCmap();
    } else if (tag == Tag("head")) {
        Put32(out, m_head.version);
        Put32(out, m_head.fontRevision);
        Put32(out, 0);  // checkSumAdjustment, set once the file is complete
        Put32(out, m_head.magicNumber);
        Put16(out, m_head.flags);
        Put16(out, m_head.unitsPerEm);
        out.insert(out.end(), m_head.dates, m_head.dates + 16);
        Put16(out, uint16_t(state.xMin));
        Put16(out, uint16_t(state.yMin));
        Put16(out, uint16_t(state.xMax));
        Put16(out, uint16_t(state.yMax));
        Put16(out, m_head.macStyle);
        Put16(out, m_head.lowestRecPPEM);
        Put16(out, uint16_t(m_head.fontDirectionHint));
        // Must agree with the entry width the loca branch chooses from the same longLoca flag.
        Put16(out, state.longLoca ? 1 : uint16_t(m_head.indexToLocFormat));
        Put16(out, uint16_t(m_head.glyphDataFormat));
    } else if (tag == Tag("hhea")) {
        Put32(out, m_hhea.version);
        for (size_t i = 0; i < 9; ++i)  // ascender .. caretSlopeRun
            Put16(out, m_hhea.fields[i]);
        for (size_t i = 0; i < 5; ++i)  // caretOffset and four reserved words
            Put16(out, 0);
        Put16(out, m_hhea.fields[14]);  // metricDataFormat
        // Every glyph gets a full advance and bearing pair in hmtx, so the metric count equals the
        // glyph count and no bearing-only tail is needed.
        Put16(out, glyphCount);
    } else if (tag == Tag("hmtx")) {
        for (uint32_t i = 0; i < kPlaceholderGlyphs; ++i) {
            Put16(out, 256);
            Put16(out, 2);
        }
        for (const LongMetric& metric : state.metrics) {
            Put16(out, metric.advanceWidth);
            Put16(out, uint16_t(metric.leftSideBearing));
        }
    } else if (tag == Tag("loca")) {
        // Short entries store half the offset. They are used only when the source had short
        // offsets too, whose glyph lengths are even, so the division loses nothing.
        auto put = [&](uint32_t offset) {
            if (state.longLoca)
                Put32(out, offset);
            else
                Put16(out, offset / 2);
        };
        // A glyph ends where the next entry starts, so these zeros give empty placeholders. Two
        // glyphs of 20 and 12 bytes give 0, 0, 0, 0, 20, 32.
        for (uint32_t i = 0; i < kPlaceholderGlyphs; ++i)
            put(0);
        for (const GlyphRecord& record : state.records)
            put(record.outOffset);
        put(state.glyfLength);
    } else if (tag == Tag("maxp")) {
        Put32(out, m_maxp.version);
        Put16(out, glyphCount);
        for (size_t i = 1; i < 14; ++i)
            Put16(out, m_maxp.fields[i]);
    } else if (tag == Tag("name")) {
        size_t count = m_name.records.size();
        Put16(out, m_name.format);
        Put16(out, uint16_t(count));
        // The texts start after the 6-byte header and the 12-byte records, at byte 30 for two
        // records. Each record's offset counts from there, so both loops must run in the same
        // order.
        Put16(out, uint16_t(6 + 12 * count));
        uint32_t offset = 0;
        for (const NameRecord& record : m_name.records) {
            Put16(out, record.platformID);
            Put16(out, record.encodingID);
            Put16(out, record.languageID);
            Put16(out, record.nameID);
            Put16(out, uint16_t(record.text.size()));
            Put16(out, uint16_t(offset));
            offset += uint32_t(record.text.size());
        }
        for (const NameRecord& record : m_name.records)
            out.insert(out.end(), record.text.begin(), record.text.end());
    } else if (tag == Tag("post")) {
        // Version 3 carries no glyph names, so none have to be renumbered for the subset.
        Put32(out, 0x00030000);
        Put32(out, m_post.italicAngle);
        Put16(out, uint16_t(m_post.underlinePosition));
        Put16(out, uint16_t(m_post.underlineThickness));
        Put32(out, m_post.isFixedPitch);
        Put32(out, m_post.minMemType42);
        Put32(out, m_post.maxMemType42);
        Put32(out, m_post.minMemType1);
        Put32(out, m_post.maxMemType1);
    }
    return out;
}

std::vector<uint8_t> CTTFReader::AssembleFont(const SubsetState& state) const
{
    constexpr size_t kReservedRecords = 13;
    // Room for the largest possible directory is set aside first, 12 + 13 * 16 = 220 bytes, so
    // table offsets are final before the number of records is known.
    std::vector<uint8_t> font(12 + kReservedRecords * 16, 0);

    // The map sorts records by tag, as the directory requires, while the table data keeps the
    // order of kTableOrder.
    std::map<uint32_t, TableEntry> directory;
    uint32_t fileSum = 0;
    for (const char* name : kTableOrder) {
        uint32_t tag = Tag(name);
        bool optional = tag == Tag("cvt ") || tag == Tag("fpgm") || tag == Tag("prep");
        if (optional && !m_tables.count(tag))
            continue;
        if (tag == Tag("cmap") && (omitCmap || !m_cmap.present))
            continue;
        // Outlines supplied by the caller bring their own OS/2 bytes in the state; otherwise the
        // source table is copied.
        std::vector<uint8_t> bytes = tag == Tag("OS/2") && !state.os2.empty() ? state.os2 : BuildTable(tag, state);
        if (tag == Tag("cmap") && bytes.empty())
            continue;
        TableEntry entry{tag, Checksum(bytes.data(), bytes.size()), uint32_t(font.size()), uint32_t(bytes.size())};
        // Counted even when the table gets no directory record below, because its bytes are in the
        // file all the same and the whole-file sum must include them.
        fileSum += entry.checkSum;
        font.insert(font.end(), bytes.begin(), bytes.end());
        PadTo4(font);
        // A written map always gets its record, also for a source without one.
        if (m_tables.count(tag) || tag == Tag("cmap"))
            directory[tag] = entry;
    }

    std::vector<uint8_t> start;
    uint32_t numTables = uint32_t(directory.size());
    // Ten tables give power 8 and log2 3, so the search range is 128 and the range shift 160 - 128
    // = 32.
    uint32_t power = numTables ? 1 : 0, log2 = 0;
    while (power && power * 2 <= numTables) {
        power *= 2;
        ++log2;
    }
    // The subset holds glyf outlines, so a source of kind kCff must not pass on its own version
    // tag.
    Put32(start, m_kind == kCff ? 0x00010000 : m_sfntVersion);
    Put16(start, numTables);
    Put16(start, 16 * power);
    Put16(start, log2);
    Put16(start, 16 * numTables - 16 * power);
    for (const auto& [tag, entry] : directory) {
        Put32(start, entry.tag);
        Put32(start, entry.checkSum);
        Put32(start, entry.offset);
        Put32(start, entry.length);
    }
    std::copy(start.begin(), start.end(), font.begin());
    // The whole file sums to 0xB1B0AFBA: every table starts on a multiple
    // of 4 and the reserved directory room is zero.
    if (auto head = directory.find(Tag("head")); head != directory.end()) {
        // The head table was summed with its adjustment field at zero, so the directory is all
        // that is still missing from the sum. The subtraction wraps modulo 2^32, and the result
        // goes 8 bytes into head, after the two version fields.
        fileSum += Checksum(start.data(), start.size());
        std::vector<uint8_t> adjustment;
        Put32(adjustment, 0xB1B0AFBAu - fileSum);
        std::copy(adjustment.begin(), adjustment.end(), font.begin() + head->second.offset + 8);
    }
    return font;
}

int CTTFReader::WriteSubset()
{
    // A path that cannot be converted is treated like an empty one, and no file is touched.
    std::string path = platform::Utf16ToUtf8(m_outputPath).value_or(std::string());
    if (path.empty())
        return 1;
    OutputFile file(path);
    if (!file.IsOpen())
        return 1;
    // Checked after the file has been opened, so a font without glyf leaves an empty output file
    // behind.
    if (!m_view || !m_hasGlyf) {
        file.Close();
        return 1;
    }

    std::vector<uint8_t> font;
    // The result can be ignored because the two conditions that make this overload fail were
    // tested just above.
    WriteSubset(font);
    file.Write(font.data(), font.size());
    if (!file.Close()) {
        // A partly written font is deleted, so after a failed write the path does not hold a
        // truncated file.
        std::remove(path.c_str());
        return 1;
    }
    return 0;
}

int CTTFReader::WriteSubset(std::vector<uint8_t>& out)
{
    out.clear();
    if (!m_view || !m_hasGlyf)
        return 1;
    // The state is new for each call and the reader's glyph list is not changed, so the same
    // subset can be written again.
    SubsetState state;
    BuildGlyphs(state);
    out = AssembleFont(state);
    return 0;
}

}  // namespace ttf

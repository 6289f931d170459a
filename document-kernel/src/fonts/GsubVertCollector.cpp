// The "vert" single substitutions of a GSUB table, read big-endian within
// the table's bounds.
#include "fonts/GsubVertCollector.h"

#include <algorithm>

#include FT_TRUETYPE_TAGS_H
#include FT_TRUETYPE_TABLES_H

namespace {

// A bounded big-endian reader: a read past the end sets `bad` and answers 0.
struct GsubBounded {
    const std::vector<uint8_t>& bytes;
    bool bad = false;

    // Offsets are 64-bit, so adding to them cannot wrap round and pass the bounds check.
    uint32_t U16(uint64_t at)
    {
        if (at + 2 > bytes.size()) {
            bad = true;
            return 0;
        }
        return uint32_t(bytes[at]) << 8 | bytes[at + 1];
    }
    uint32_t U32(uint64_t at) { return U16(at) << 16 | U16(at + 2); }
};

// Appends the covered glyphs in table order, which BuildVerticalMap relies on to pair them with
// substitutes. An unknown format adds nothing.
void ReadCoverage(GsubBounded& in, uint64_t at, std::vector<int32_t>& covered, size_t& total)
{
    auto add = [&](uint32_t glyph) {
        // total runs across the records of a collector, so many small subtables count together
        // towards the limit.
        if (++total > GsubVertCollector::kMaxCovered) {
            in.bad = true;
            return false;
        }
        covered.push_back(int32_t(glyph));
        return true;
    };
    const uint32_t format = in.U16(at);
    if (format == 1) {
        const uint32_t count = in.U16(at + 2);
        for (uint32_t i = 0; i < count && !in.bad; ++i) {
            const uint32_t glyph = in.U16(at + 4 + 2 * uint64_t(i));
            if (in.bad || !add(glyph))
                return;
        }
    } else if (format == 2) {
        const uint32_t ranges = in.U16(at + 2);
        for (uint32_t i = 0; i < ranges && !in.bad; ++i) {
            // A range record has 6 bytes; its third value, the start coverage index, is not read.
            const uint64_t record = at + 4 + 6 * uint64_t(i);
            const uint32_t start = in.U16(record), end = in.U16(record + 2);
            if (in.bad)
                return;
            // The 32-bit counter can step past an end of 65535 and stop. Start 10 and end 12 add
            // 10, 11 and 12; a start above the end adds none.
            for (uint32_t glyph = start; glyph <= end; ++glyph)
                if (!add(glyph))
                    return;
        }
    }
}

}  // namespace

void LoadGsubTable(FT_Face face, GsubVertCollector& collector)
{
    collector.data.clear();
    collector.length = 0;
    FT_ULong length = 0;
    // A null buffer with length 0 asks FreeType for the table's size; the second call fetches the
    // bytes.
    if (!face || FT_Load_Sfnt_Table(face, TTAG_GSUB, 0, nullptr, &length) != 0 || length == 0)
        return;
    collector.data.resize(length);
    if (FT_Load_Sfnt_Table(face, TTAG_GSUB, 0, collector.data.data(), &length) != 0) {
        collector.data.clear();
        return;
    }
    collector.length = uint32_t(length);
}

// Runs from the feature list to lookup indices, and from those to substitution records. A bad read
// stops it, but records completed before that stay in the collector.
int32_t CollectVerticalSubstitutions(GsubVertCollector& collector)
{
    GsubBounded in{collector.data};
    if (in.U32(0) != 0x00010000u || in.bad)
        return 0;
    collector.scriptListOffset = int32_t(in.U16(4));
    collector.featureListOffset = int32_t(in.U16(6));
    collector.lookupListOffset = int32_t(in.U16(8));
    if (in.bad)
        return 0;

    const uint64_t features = uint64_t(collector.featureListOffset);
    const uint32_t featureCount = in.U16(features);
    for (uint32_t i = 0; i < featureCount && !in.bad; ++i) {
        // Feature records have 6 bytes, a 4-byte tag and an offset from the start of the feature
        // list. Record 2 thus starts 14 bytes into the list.
        const uint64_t record = features + 2 + 6 * uint64_t(i);
        const uint32_t tag = in.U32(record);
        const uint64_t feature = features + in.U16(record + 4);
        if (in.bad || tag != FT_MAKE_TAG('v', 'e', 'r', 't'))
            continue;
        const uint32_t indexCount = in.U16(feature + 2);
        for (uint32_t k = 0; k < indexCount && !in.bad; ++k) {
            const int32_t index = int32_t(in.U16(feature + 4 + 2 * uint64_t(k)));
            // Features of several scripts may name the same lookup, which is then read once.
            if (!in.bad && std::find(collector.lookupIndices.begin(), collector.lookupIndices.end(), index) ==
                               collector.lookupIndices.end())
                collector.lookupIndices.push_back(index);
        }
    }
    if (in.bad)
        return 0;

    const uint64_t lookups = uint64_t(collector.lookupListOffset);
    for (int32_t index : collector.lookupIndices) {
        const uint64_t lookup = lookups + in.U16(lookups + 2 + 2 * uint64_t(index));
        const uint32_t type = in.U16(lookup);
        if (in.bad)
            return 0;
        // Type 1 is single substitution, one glyph for one glyph.
        if (type != 1)
            continue;
        const uint32_t subtables = in.U16(lookup + 4);
        for (uint32_t s = 0; s < subtables && !in.bad; ++s) {
            const uint64_t subtable = lookup + in.U16(lookup + 6 + 2 * uint64_t(s));
            const uint32_t format = in.U16(subtable);
            const uint64_t coverage = subtable + in.U16(subtable + 2);
            if (in.bad || (format != 1 && format != 2))
                continue;
            GsubVertRecord record;
            record.format = int32_t(format);
            if (format == 1) {
                // The cast restores the sign: 0xFFFE becomes -2.
                record.delta = int16_t(in.U16(subtable + 4));
            } else {
                const uint32_t count = in.U16(subtable + 4);
                for (uint32_t g = 0; g < count && !in.bad; ++g)
                    record.substitutes.push_back(int32_t(in.U16(subtable + 6 + 2 * uint64_t(g))));
            }
            // The record is added after its coverage has been read in full, so a truncated one is
            // dropped.
            ReadCoverage(in, coverage, record.covered, collector.coveredTotal);
            if (in.bad)
                return 0;
            collector.records.push_back(std::move(record));
        }
    }
    return 0;
}

void FreeCollector(GsubVertCollector& collector)
{
    collector.data.clear();
    // clear keeps the capacity, so the shrink request is what may give the memory back.
    collector.data.shrink_to_fit();
    collector.length = 0;
    collector.lookupIndices.clear();
    collector.records.clear();
    collector.coveredTotal = 0;
}

// emplace keeps an existing entry, so the first record that covers a glyph decides. With delta -2,
// glyph 5 maps to 3 and glyph 1 wraps to 65535.
void BuildVerticalMap(const GsubVertCollector& collector, std::map<uint32_t, uint32_t>& map)
{
    for (const GsubVertRecord& record : collector.records) {
        if (record.format == 1) {
            for (int32_t glyph : record.covered)
                map.emplace(uint32_t(glyph), uint32_t(glyph + record.delta) & 0xFFFFu);
        } else if (record.substitutes.size() == record.covered.size()) {
            // Position pairs the two lists, so a record whose lists differ in length is passed
            // over whole.
            for (size_t i = 0; i < record.covered.size(); ++i)
                map.emplace(uint32_t(record.covered[i]), uint32_t(record.substitutes[i]));
        }
    }
}

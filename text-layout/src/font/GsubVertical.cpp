/*
 * Extracts the glyph substitutions for vertical writing from a raw GSUB table.
 * ParseVerticalSubstitution first gathers the lookup indices named by the 'vert' features, then
 * follows each lookup to its subtables, which ReadSingleSubst and ReadCoverage turn into vectors.
 * Offsets in the table count from the start of the structure that holds them, so each step adds
 * its own base. Lookup later works on the vectors alone, and the table bytes can be released after
 * parsing.
 */
#include "font/GsubVertical.h"

#include <algorithm>

namespace ostral {
namespace {

constexpr size_t kMaxCoverage = 65536;

// Big-endian reads that fail instead of reading past the table.
struct Reader {
    const uint8_t* data;
    size_t size;
    bool U16(size_t at, uint16_t& out) const {
        // The first test has to come first: with at beyond size the unsigned subtraction would
        // wrap to a huge number and pass.
        if (at > size || size - at < 2)
            return false;
        out = static_cast<uint16_t>(data[at] << 8 | data[at + 1]);
        return true;
    }
};

// Appends the covered glyphs in table order, since a glyph's position here is its index into the
// substitutes. Format 1 lists single glyphs, format 2 holds six-byte ranges. On failure the glyphs
// read so far remain in out.
bool ReadCoverage(const Reader& r, size_t at, std::vector<uint16_t>& out) {
    uint16_t format = 0, count = 0;
    if (!r.U16(at, format) || !r.U16(at + 2, count))
        return false;
    if (format == 1) {
        for (size_t k = 0; k < count; ++k) {
            uint16_t g = 0;
            if (!r.U16(at + 4 + 2 * k, g))
                return false;
            out.push_back(g);
        }
        return true;
    }
    if (format == 2) {
        for (size_t k = 0; k < count; ++k) {
            uint16_t first = 0, last = 0, start = 0;
            size_t rec = at + 4 + 6 * k;
            if (!r.U16(rec, first) || !r.U16(rec + 2, last) || !r.U16(rec + 4, start))
                return false;
            // A coverage lists each glyph once: ranges beyond 65536 glyphs are damage.
            for (uint32_t g = first; g <= last; ++g) {
                // g is wider than 16 bits so that a range ending at 65535 can step past last and
                // finish.
                if (out.size() >= kMaxCoverage)
                    return false;
                out.push_back(static_cast<uint16_t>(g));
            }
        }
        return true;
    }
    return false;
}

bool ReadSingleSubst(const Reader& r, size_t at, VerticalSubstitution& out) {
    uint16_t format = 0, coverage = 0;
    if (!r.U16(at, format) || !r.U16(at + 2, coverage))
        return false;
    VerticalSubtable sub;
    if (format == 1) {
        uint16_t delta = 0;
        if (!r.U16(at + 4, delta))
            return false;
        sub.hasDelta = true;
        sub.delta = static_cast<int16_t>(delta);
    } else if (format == 2) {
        uint16_t count = 0;
        if (!r.U16(at + 4, count))
            return false;
        for (size_t k = 0; k < count; ++k) {
            uint16_t g = 0;
            if (!r.U16(at + 6 + 2 * k, g))
                return false;
            sub.substitutes.push_back(g);
        }
    } else {
        // An unknown format is skipped and the parse goes on, whereas false would end it.
        return true;
    }
    bool complete = ReadCoverage(r, at + coverage, sub.coverage);
    // Lookup uses the coverage position as an index into substitutes, so the two must match. With
    // 5 covered glyphs and 3 substitutes, the last 2 glyphs become uncovered.
    if (!sub.hasDelta && sub.substitutes.size() < sub.coverage.size())
        sub.coverage.resize(sub.substitutes.size());
    // The subtable is kept even when its coverage broke off; the return value then stops the
    // caller.
    out.subtables.push_back(std::move(sub));
    return complete;
}

} // namespace

int VerticalSubstitution::Lookup(int glyph, bool* found) const {
    for (const auto& sub : subtables) {
        auto it = std::find(sub.coverage.begin(), sub.coverage.end(), glyph);
        if (it == sub.coverage.end())
            continue;
        if (found)
            *found = true;
        size_t i = static_cast<size_t>(it - sub.coverage.begin());
        // Delta arithmetic wraps at 16 bits: glyph 10 with delta -20 gives 65526.
        int result = sub.hasDelta ? (glyph + sub.delta) & 0xFFFF : sub.substitutes[i];
        // A glyph mapped to itself does not end the search, as a later subtable may hold a
        // different form. found stays true either way.
        if (result != glyph)
            return result;
    }
    return glyph;
}

VerticalSubstitution ParseVerticalSubstitution(const uint8_t* data, size_t size) {
    VerticalSubstitution out;
    // Ten bytes cover the version and the three list offsets, which is why the two reads below
    // need no check.
    if (!data || size < 10 || data[0] != 0 || data[1] != 1 || data[2] != 0 || data[3] != 0)
        return out;
    Reader r{data, size};
    uint16_t featureList = 0, lookupList = 0;
    r.U16(6, featureList);
    r.U16(8, lookupList);

    uint16_t featureCount = 0;
    if (r.U16(featureList, featureCount)) {
        for (size_t k = 0; k < featureCount; ++k) {
            // Records are six bytes, a four-byte tag and an offset, after a two-byte count. For a
            // list at 100 the third record starts at 100 + 2 + 12 = 114.
            size_t rec = featureList + 2 + 6 * size_t(k);
            if (rec + 6 > size)
                break;
            if (data[rec] != 'v' || data[rec + 1] != 'e' || data[rec + 2] != 'r' || data[rec + 3] != 't')
                continue;
            uint16_t offset = 0, count = 0;
            if (!r.U16(rec + 4, offset) || !r.U16(featureList + size_t(offset) + 2, count))
                break;
            for (size_t j = 0; j < count; ++j) {
                uint16_t index = 0;
                if (!r.U16(featureList + size_t(offset) + 4 + 2 * j, index))
                    break;
                // Several feature records can name the same lookup. Keeping the first appearance
                // avoids duplicate subtables and fixes the order in which Lookup searches them.
                if (std::find(out.lookups.begin(), out.lookups.end(), index) == out.lookups.end())
                    out.lookups.push_back(index);
            }
        }
    }

    uint16_t lookupCount = 0;
    if (!r.U16(lookupList, lookupCount))
        return out;
    for (uint16_t index : out.lookups) {
        // An index outside the lookup list is passed over without giving up the remaining ones.
        if (index >= lookupCount)
            continue;
        uint16_t offset = 0;
        if (!r.U16(lookupList + 2 + 2 * size_t(index), offset))
            return out;
        size_t lookup = lookupList + size_t(offset);
        uint16_t type = 0, subCount = 0;
        if (!r.U16(lookup, type) || !r.U16(lookup + 4, subCount))
            return out;
        // Type 1 is single substitution, the one kind that maps a glyph to exactly one other.
        if (type != 1)
            continue;
        for (size_t k = 0; k < subCount; ++k) {
            uint16_t subOffset = 0;
            if (!r.U16(lookup + 6 + 2 * k, subOffset))
                return out;
            if (!ReadSingleSubst(r, lookup + subOffset, out))
                return out;
        }
    }
    return out;
}

} // namespace ostral

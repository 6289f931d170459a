// The vertical forms of CTTFReader: the single substitutions of feature
// "vert" in script "hani", language system "CHN " of the GSUB table. Every
// offset is checked against the table; a bad one ends the walk.
#include <set>

#include "TrueTypeReader.h"

namespace ttf {

namespace {

// Index of a glyph in a format-1 coverage table; -1 when not covered (other
// formats cover nothing).
long CoverageIndex(const ByteView& coverage, uint32_t glyph)
{
    if (coverage.U16(0) != 1)
        return -1;
    size_t count = coverage.U16(2);
    for (size_t k = 0; k < count && coverage.Has(4 + 2 * k, 2); ++k)
        if (coverage.U16(4 + 2 * k) == glyph)
            return long(k);
    return -1;
}

// Offset of the record tagged `tag` in a list of {tag, offset16} records
// starting at `at` (count word first); 0 when missing.
size_t FindRecord(const ByteView& list, size_t at, uint32_t tag)
{
    size_t count = list.U16(at);
    for (size_t i = 0; i < count && list.Has(at + 2 + 6 * i, 6); ++i)
        if (list.U32(at + 2 + 6 * i) == tag)
            return list.U16(at + 6 + 6 * i);
    return 0;
}

// The rest of a view from an offset; empty outside it.
ByteView Tail(const ByteView& view, size_t offset)
{
    return offset < view.size ? view.Sub(offset, view.size - offset) : ByteView{};
}

}  // namespace

int CTTFReader::SubstituteVertical(uint32_t glyph, uint32_t& substitute) const
{
    substitute = glyph;
    const ByteView& gsub = m_gsub;
    if (gsub.U32(0) != 0x00010000)
        return 1;
    ByteView scripts = Tail(gsub, gsub.U16(4));
    ByteView features = Tail(gsub, gsub.U16(6));
    ByteView lookups = Tail(gsub, gsub.U16(8));

    size_t scriptOffset = FindRecord(scripts, 0, Tag("hani"));
    if (!scriptOffset)
        return 1;
    ByteView script = Tail(scripts, scriptOffset);
    size_t langOffset = 0;
    if (script.U16(2) == 0)
        langOffset = script.U16(0);  // the default LangSys
    else
        langOffset = FindRecord(script, 2, Tag("CHN "));
    if (!langOffset)
        return 1;
    ByteView lang = Tail(script, langOffset);
    if (!lang.Has(0, 6))
        return 1;
    std::set<uint32_t> featureSet;
    size_t indexCount = lang.U16(4);
    if (indexCount == 0) {
        if (lang.U16(2) == 0xFFFF)
            return 1;
        featureSet.insert(lang.U16(2));
    }
    for (size_t i = 0; i < indexCount && lang.Has(6 + 2 * i, 2); ++i)
        featureSet.insert(lang.U16(6 + 2 * i));

    size_t featureCount = features.U16(0);
    ByteView feature;
    for (size_t i = 0; i < featureCount && features.Has(2 + 6 * i, 6); ++i)
        if (featureSet.count(uint32_t(i)) && features.U32(2 + 6 * i) == Tag("vert"))
            feature = Tail(features, features.U16(6 + 6 * i));
    std::set<uint32_t> lookupSet;
    size_t lookupIndices = feature.U16(2);
    for (size_t i = 0; i < lookupIndices && feature.Has(4 + 2 * i, 2); ++i)
        lookupSet.insert(feature.U16(4 + 2 * i));
    if (lookupSet.empty())
        return 1;

    size_t lookupCount = lookups.U16(0);
    for (uint32_t index : lookupSet) {
        if (index >= lookupCount || !lookups.Has(2 + 2 * size_t(index), 2))
            continue;
        ByteView lookup = Tail(lookups, lookups.U16(2 + 2 * size_t(index)));
        size_t subCount = lookup.U16(4);
        for (size_t s = 0; s < subCount && lookup.Has(6 + 2 * s, 2); ++s) {
            ByteView sub = Tail(lookup, lookup.U16(6 + 2 * s));
            uint16_t format = sub.U16(0);
            if (format != 1 && format != 2)
                continue;
            long k = CoverageIndex(Tail(sub, sub.U16(2)), glyph);
            if (k < 0)
                continue;
            if (format == 1)
                substitute = uint16_t(glyph + sub.U16(4));
            else if (size_t(k) < sub.U16(4) && sub.Has(6 + 2 * size_t(k), 2))
                substitute = sub.U16(6 + 2 * size_t(k));
        }
    }
    return 0;
}

}  // namespace ttf

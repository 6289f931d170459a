// The "vert" collector over GSUB tables built here: shared and repeated
// lookups, coverage ranges, passed-over lookup types and damaged offsets.
#include <gtest/gtest.h>

#include "BigEndianBytes.h"
#include "fonts/GsubVertCollector.h"

namespace {

// Features: vert -> {0, 2}, liga -> {1}, vert again -> {0}. Lookup 0: single
// substitution format 2 over ranges 10..12 and 20..20; lookup 1: format 1
// (delta 7) over glyph 5; lookup 2: type 7 (extension).
std::vector<uint8_t> SampleGsub()
{
    // Put16 returns the position it wrote to, so a zero can be written first and filled in by
    // Patch once its target is placed. Each offset counts from the start of its own parent:
    // features from the feature list, lookups from the lookup list, a subtable from its lookup, a
    // coverage table from its subtable.
    BigEndianBytes t;
    t.Put16(1);
    t.Put16(0);
    t.Put16(0);                          // ScriptList
    const size_t featureList = t.Put16(0);
    const size_t lookupList = t.Put16(0);
    t.Patch(featureList, t.data.size());
    const size_t features = t.data.size();
    t.Put16(3);
    const char* tags[] = {"vert", "liga", "vert"};
    size_t offsets[3];
    for (int i = 0; i < 3; ++i) {
        t.PutTag(tags[i]);
        offsets[i] = t.Put16(0);
    }
    const std::vector<std::vector<uint32_t>> lists = {{0, 2}, {1}, {0}};
    for (int i = 0; i < 3; ++i) {
        t.Patch(offsets[i], t.data.size() - features);
        t.Put16(0);
        t.Put16(uint32_t(lists[size_t(i)].size()));
        for (uint32_t index : lists[size_t(i)])
            t.Put16(index);
    }
    t.Patch(lookupList, t.data.size());
    const size_t lookups = t.data.size();
    t.Put16(3);
    size_t lookupOffsets[3];
    for (size_t& at : lookupOffsets)
        at = t.Put16(0);
    // Lookup 0.
    size_t lookup = t.data.size();
    t.Patch(lookupOffsets[0], lookup - lookups);
    t.Put16(1);
    t.Put16(0);
    t.Put16(1);
    size_t subtableOffset = t.Put16(0);
    size_t subtable = t.data.size();
    t.Patch(subtableOffset, subtable - lookup);
    // Format 2 pairs the n-th covered glyph with the n-th substitute: 10 gives 110, 11 gives 111,
    // 12 gives 112 and 20 gives 120.
    t.Put16(2);
    size_t coverage = t.Put16(0);
    t.Put16(4);
    for (uint32_t glyph : {110, 111, 112, 120})
        t.Put16(glyph);
    t.Patch(coverage, t.data.size() - subtable);
    t.Put16(2);
    t.Put16(2);
    // Two triples of first glyph, last glyph and coverage index of the first. The second range
    // starts at index 3 because 10..12 already use 0, 1 and 2.
    for (uint32_t v : {10, 12, 0, 20, 20, 3})
        t.Put16(v);
    // Lookup 1.
    lookup = t.data.size();
    t.Patch(lookupOffsets[1], lookup - lookups);
    t.Put16(1);
    t.Put16(0);
    t.Put16(1);
    subtableOffset = t.Put16(0);
    subtable = t.data.size();
    t.Patch(subtableOffset, subtable - lookup);
    t.Put16(1);
    coverage = t.Put16(0);
    // The delta is added to the glyph number, so glyph 5 would become 12 if the liga lookup were
    // ever collected.
    t.Put16(7);
    t.Patch(coverage, t.data.size() - subtable);
    t.Put16(1);
    t.Put16(1);
    t.Put16(5);
    // Lookup 2: an extension, passed over.
    lookup = t.data.size();
    t.Patch(lookupOffsets[2], lookup - lookups);
    t.Put16(7);
    t.Put16(0);
    t.Put16(0);
    return t.data;
}

TEST(GsubVertCollectorTest, CollectsEveryVertLookupOnce)
{
    GsubVertCollector collector;
    collector.data = SampleGsub();
    collector.length = uint32_t(collector.data.size());
    EXPECT_EQ(CollectVerticalSubstitutions(collector), 0);
    // Both vert features name lookup 0, yet it is listed once. Lookup 2 is listed too, although
    // its type yields no record, so there can be fewer records than indices.
    EXPECT_EQ(collector.lookupIndices, (std::vector<int32_t>{0, 2}));
    ASSERT_EQ(collector.records.size(), 1u);
    EXPECT_EQ(collector.records[0].covered, (std::vector<int32_t>{10, 11, 12, 20}));
    EXPECT_EQ(collector.records[0].substitutes, (std::vector<int32_t>{110, 111, 112, 120}));
    std::map<uint32_t, uint32_t> map;
    BuildVerticalMap(collector, map);
    EXPECT_EQ(map, (std::map<uint32_t, uint32_t>{{10, 110}, {11, 111}, {12, 112}, {20, 120}}));
    FreeCollector(collector);
    EXPECT_TRUE(collector.data.empty());
    EXPECT_TRUE(collector.records.empty());
}

TEST(GsubVertCollectorTest, DeltaSubstitutionsAddTheirDelta)
{
    GsubVertRecord record;
    record.format = 1;
    record.delta = -3;
    record.covered = {5, 1};
    GsubVertCollector collector;
    collector.records.push_back(record);
    std::map<uint32_t, uint32_t> map;
    BuildVerticalMap(collector, map);
    // Format 1 needs no substitutes: 5 - 3 is 2, while 1 - 3 is -2 and wraps in 16 bits to 65536 -
    // 2 = 65534.
    EXPECT_EQ(map, (std::map<uint32_t, uint32_t>{{5, 2}, {1, 65534}}));
}

TEST(GsubVertCollectorTest, DamagedTablesStopWithinTheirBounds)
{
    const std::vector<uint8_t> sample = SampleGsub();
    // Every truncation, and every byte set to 0xFF in turn: no read leaves
    // the table (ASan watches), and nothing beyond the sample is found.
    for (size_t cut = 0; cut < sample.size(); ++cut) {
        GsubVertCollector collector;
        collector.data.assign(sample.begin(), sample.begin() + std::ptrdiff_t(cut));
        // A table cut short is not an error to the caller: the result stays 0 and only the records
        // found may be fewer.
        EXPECT_EQ(CollectVerticalSubstitutions(collector), 0);
        EXPECT_LE(collector.records.size(), 1u);
    }
    for (size_t at = 0; at < sample.size(); ++at) {
        GsubVertCollector collector;
        collector.data = sample;
        // In the high byte of a count or offset, 0xFF makes the number at least 65280, far beyond
        // this small table.
        collector.data[at] = 0xFF;
        EXPECT_EQ(CollectVerticalSubstitutions(collector), 0);
        // A damaged range can claim thousands of glyphs, so the total is held to the collector's
        // own limit.
        EXPECT_LE(collector.coveredTotal, GsubVertCollector::kMaxCovered);
    }
    GsubVertCollector wrongVersion;
    wrongVersion.data = sample;
    // Byte 1 is the low byte of the major version, which turns version 1 into 2. The collector
    // then gathers nothing at all.
    wrongVersion.data[1] = 2;
    CollectVerticalSubstitutions(wrongVersion);
    EXPECT_TRUE(wrongVersion.lookupIndices.empty());
    EXPECT_TRUE(wrongVersion.records.empty());
}

}  // namespace

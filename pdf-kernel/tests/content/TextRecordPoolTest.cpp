// The text records a document's collectors reuse: chunks taken and given
// back, records handed out again as new ones, the bounds of what is kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "content/ContentResources.h"
#include "content/GraphicsState.h"
#include "content/TextRecordPool.h"
#include "writer/TextRunList.h"

namespace {

constexpr double kPage[4] = {0, 0, 200, 100};

// Code, glyph id and name all derive from c. The name therefore tells which character a glyph was
// made for, and a glyph left over from an earlier run would show.
HUL_DATA_GLYPH Glyph(char16_t c, double x)
{
    HUL_DATA_GLYPH glyph;
    glyph.code = glyph.unicode[0] = c;
    glyph.glyphId = c + 1;
    glyph.name = u"glyphname_" + std::u16string(1, c);  // longer than the strings' own buffer
    glyph.x = x;
    glyph.box[2] = x + 5;
    return glyph;
}

// Shows a run through BeginText/EndText, as the interpreter does.
const HUL_DATA_TEXT_OBJ* Show(CPdfContentResources& collector, CSLState& state, const std::u16string& text,
                              int32_t renderMode = 0)
{
    // Follows the order the collector expects: BeginText, fill the glyphs, EndText. The record
    // stays the collector's; callers get its address to look at and must not delete it.
    HUL_DATA_TEXT_OBJ* record = collector.BeginText();
    if (record == nullptr)
        return nullptr;
    // A reused record may still hold glyphs of its last run, so resize can shorten as well as
    // lengthen the list. The loop then assigns each remaining entry anew.
    record->glyphs.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        record->glyphs[i] = Glyph(text[i], 10.0 * double(i));
    CSLTextRunRecord run;
    run.renderMode = renderMode;
    run.fill[0] = 200;
    run.fontSizeX = run.fontSizeY = 12;
    collector.EndText(record, run, text, u"FaceName-Regular", 9, &state);
    return record;
}

}  // namespace

TEST(PdfTextRecordPool, GivenChunksAreTakenAgainUpToTheBound)
{
    CPdfTextRecordPool pool;
    std::vector<CPdfTextRecordPool::Chunk> chunks;
    chunks.push_back(pool.Take());
    chunks.push_back(pool.Take());
    ASSERT_TRUE(chunks[0] && chunks[1]);
    // The address is noted before Give, which empties the vector passed to it.
    const HUL_DATA_TEXT_OBJ* first = chunks[0].get();
    pool.Give(chunks);
    EXPECT_TRUE(chunks.empty());
    EXPECT_EQ(pool.GetKeptCount(), 2u);
    CPdfTextRecordPool::Chunk again = pool.Take();
    CPdfTextRecordPool::Chunk other = pool.Take();
    // Either chunk may come back first; the order of reuse is left open.
    EXPECT_TRUE(again.get() == first || other.get() == first);
    EXPECT_EQ(pool.GetKeptCount(), 0u);

    // Both kept chunks are out again and held by the two locals, so the pool starts this part
    // empty. Of the kMaxChunks + 3 chunks given back, three are not kept.
    for (size_t i = 0; i < CPdfTextRecordPool::kMaxChunks + 3; ++i)
        chunks.push_back(pool.Take());
    pool.Give(chunks);
    EXPECT_EQ(pool.GetKeptCount(), CPdfTextRecordPool::kMaxChunks);
}

TEST(PdfTextRecordPool, StorageBeyondTheKeptBoundsIsLetGo)
{
    CPdfTextRecordPool pool;
    std::vector<CPdfTextRecordPool::Chunk> chunks;
    chunks.push_back(pool.Take());
    HUL_DATA_TEXT_OBJ* records = chunks[0].get();
    // Record 0 goes one past both bounds while record 1 stays well below them, so one chunk shows
    // both outcomes.
    records[0].glyphs.resize(CPdfTextRecordPool::kMaxKeptGlyphs + 1);
    records[0].text.assign(CPdfTextRecordPool::kMaxKeptText + 1, u'x');
    records[1].glyphs.resize(3);
    records[1].text = u"kept text of a few units";
    const size_t keptText = records[1].text.capacity();
    pool.Give(chunks);
    CPdfTextRecordPool::Chunk back = pool.Take();
    // The raw pointer may be read again only if the same chunk came back, hence ASSERT before the
    // records are looked at.
    ASSERT_EQ(back.get(), records);
    EXPECT_EQ(records[0].glyphs.capacity(), 0u);
    // Unlike the vector above, a string need not drop to capacity 0, since it can have a small
    // buffer of its own. The test therefore asks just for the bound.
    EXPECT_LE(records[0].text.capacity(), CPdfTextRecordPool::kMaxKeptText);
    EXPECT_EQ(records[1].glyphs.size(), 3u);
    // An unchanged capacity shows that the kept text was not given new storage of another size.
    EXPECT_EQ(records[1].text.capacity(), keptText);
}

TEST(PdfTextRecordPool, ResetRecordsReadAsNewOnesButForTheirGlyphs)
{
    HUL_DATA_TEXT_OBJ used;
    used.kind = HUL_DATA_MARKER;
    // One entry of each array is changed here, and the loops below compare all entries with a new
    // record.
    used.origin[1] = used.box[2] = used.ctm[5] = 3;
    HUL_DATA_STATE state;
    HUL_DATA_OBJ pattern(HUL_DATA_PATTERN);
    // State and patterns are locals of this test, so the reset may clear the pointers but must not
    // free what they point to.
    used.state = &state;
    used.fillPattern = used.strokePattern = &pattern;
    used.text = u"a text longer than the buffer of a string";
    used.faceName = u"Some-Face";
    used.fontObjectNumber = 12;
    used.fill[2] = used.stroke[1] = 255;
    used.renderMode = 7;
    used.vertical = used.bold = 1;
    used.fontSizeX = used.fontSizeY = used.charSpacing = used.wordSpacing = 2;
    used.glyphs.resize(2);
    CPdfTextRecordPool::ResetTextRecord(&used);

    // Comparing with a default-made record rather than fixed numbers keeps the test valid if the
    // defaults change.
    const HUL_DATA_TEXT_OBJ fresh;
    EXPECT_EQ(used.kind, fresh.kind);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(used.origin[i], fresh.origin[i]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(used.box[i], fresh.box[i]);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(used.ctm[i], fresh.ctm[i]);
    EXPECT_EQ(used.state, nullptr);
    EXPECT_EQ(used.fillPattern, nullptr);
    EXPECT_EQ(used.strokePattern, nullptr);
    EXPECT_TRUE(used.text.empty());
    EXPECT_GT(used.text.capacity(), 15u);  // storage kept
    EXPECT_TRUE(used.faceName.empty());
    EXPECT_EQ(used.fontObjectNumber, fresh.fontObjectNumber);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(used.fill[i], fresh.fill[i]);
        EXPECT_EQ(used.stroke[i], fresh.stroke[i]);
    }
    EXPECT_EQ(used.renderMode, fresh.renderMode);
    EXPECT_EQ(used.vertical, fresh.vertical);
    EXPECT_EQ(used.bold, fresh.bold);
    EXPECT_EQ(used.fontSizeX, fresh.fontSizeX);
    EXPECT_EQ(used.fontSizeY, fresh.fontSizeY);
    EXPECT_EQ(used.charSpacing, fresh.charSpacing);
    EXPECT_EQ(used.wordSpacing, fresh.wordSpacing);
    EXPECT_EQ(used.glyphs.size(), 2u);  // for the next run to assign over
}

TEST(PdfTextRecordPool, CollectorsOfLaterPagesGetRecordsWithoutTheEarlierValues)
{
    auto pool = std::make_shared<CPdfTextRecordPool>();
    CSLState state(0, kPage);
    // These addresses outlive the collector that handed them out. They are compared further down,
    // never read through.
    std::vector<const HUL_DATA_TEXT_OBJ*> earlier;
    {
        // The inner block matters: the collector's end at its closing brace is what returns the
        // two chunks to the pool.
        CPdfContentResources collector(pool);
        // Two chunks of records of a longer run, some clipping.
        for (size_t i = 0; i < 2 * CPdfTextRecordPool::kChunk; ++i)
            earlier.push_back(Show(collector, state, u"a longer run of glyphs", i % 5 == 3 ? 7 : 0));
        ASSERT_EQ(collector.GetDataObjects().size(), 2 * CPdfTextRecordPool::kChunk);
    }
    EXPECT_EQ(pool->GetKeptCount(), 2u);

    CPdfContentResources collector(pool);
    // A second state, so that records still pointing to what the first collector made would differ
    // from this collector's own.
    CSLState other(0, kPage);
    std::vector<const HUL_DATA_TEXT_OBJ*> later;
    // Five records more than a chunk holds, so both kept chunks have to be used. The short runs
    // follow ones of 22 glyphs, which makes leftover glyphs visible in the size check.
    for (size_t i = 0; i < CPdfTextRecordPool::kChunk + 5; ++i)
        later.push_back(Show(collector, other, i % 2 ? u"ab" : u"c"));
    size_t reused = 0;
    for (size_t i = 0; i < later.size(); ++i) {
        const HUL_DATA_TEXT_OBJ& record = *later[i];
        // Looks the record's address up among the earlier ones; the count must reach later.size(),
        // which means that no record came from a new chunk.
        reused += std::find(earlier.begin(), earlier.end(), &record) != earlier.end() ? 1 : 0;
        const std::u16string text = i % 2 ? u"ab" : u"c";
        EXPECT_EQ(record.text, text) << i;
        // Stops here on a mismatch, because back() on an empty vector is undefined.
        ASSERT_EQ(record.glyphs.size(), text.size()) << i;
        EXPECT_EQ(record.glyphs.back().name, Glyph(text.back(), 0).name) << i;
        // Some of the earlier runs had mode 7, which must not shine through.
        EXPECT_EQ(record.renderMode, 0) << i;
        EXPECT_EQ(record.fillPattern, nullptr) << i;
        // The runs were shown with one unchanged CSLState, so their records are expected to share
        // a single state object.
        EXPECT_EQ(record.state, collector.GetDataObjects().front()->state) << i;
    }
    EXPECT_EQ(reused, later.size());
}

TEST(PdfTextRecordPool, ARunWithoutGlyphsLeavesNoRecord)
{
    auto pool = std::make_shared<CPdfTextRecordPool>();
    CPdfContentResources collector(pool);
    CSLState state(0, kPage);
    // The record is left without glyphs, and EndText then takes it back instead of adding it to
    // the data objects.
    HUL_DATA_TEXT_OBJ* empty = collector.BeginText();
    ASSERT_NE(empty, nullptr);
    CSLTextRunRecord run;
    collector.EndText(empty, run, u"", u"", 9, &state);
    EXPECT_TRUE(collector.GetDataObjects().empty());
    // The record handed out next is the one given back.
    EXPECT_EQ(Show(collector, state, u"x"), empty);
    ASSERT_EQ(collector.GetDataObjects().size(), 1u);
    // CancelText ends a begun record without adding it, so the count stays at the one record shown
    // above.
    collector.CancelText(collector.BeginText());
    EXPECT_EQ(collector.GetDataObjects().size(), 1u);
}

TEST(PdfTextRecordPool, CollectorsOnTwoThreadsShareThePool)
{
    auto pool = std::make_shared<CPdfTextRecordPool>();
    // The lambda holds the pool by value, as a shared pointer, so each thread's copy keeps it
    // alive. State and collectors are made inside and belong to one thread; the pool is the one
    // thing shared.
    auto parse = [pool] {
        CSLState state(0, kPage);
        for (int page = 0; page < 50; ++page) {
            // Made anew for each page, so its chunks go back to the pool at the end of each round.
            CPdfContentResources collector(pool);
            for (size_t i = 0; i < 2 * CPdfTextRecordPool::kChunk; ++i)
                Show(collector, state, u"run");
        }
    };
    std::thread one(parse), two(parse);
    one.join();
    two.join();
    // Read after both joins, when no collector is left. A page needs two chunks at once, so at
    // least 2 are kept; two threads together hold at most 4, and later pages reuse these rather
    // than add more.
    EXPECT_LE(pool->GetKeptCount(), 4u);
    EXPECT_GE(pool->GetKeptCount(), 2u);
}

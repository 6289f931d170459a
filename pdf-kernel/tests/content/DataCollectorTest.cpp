// The page data collector's own bookkeeping: shared state records, the clip
// groups of clipping text, the save markers and the records it refuses.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content/ContentResources.h"
#include "content/GraphicsState.h"
#include "content/TextRecordChunks.h"
#include "hul/PdfLines.h"
#include "writer/ContentResourceRef.h"
#include "writer/TextRunList.h"

namespace {

constexpr double kPage[4] = {0, 0, 200, 100};

class DataCollectorTest : public ::testing::Test {
protected:
    DataCollectorTest() : state(0, kPage)
    {
        painted.lines = __HULLINE::CreateHULLine(HUL_GRAOP_RECT);
        painted.paintKind = 3;
    }
    ~DataCollectorTest() override { __HULLINE::DestroyHULLineList(painted.lines); }

    void Fill() { collector.AddPath(&painted, 0, &state); }
    void ShowText(int32_t renderMode, const int32_t colour[3])
    {
        CSLGlyphRecord glyph;
        CSLTextRunRecord run;
        run.glyphs = &glyph;
        run.renderMode = renderMode;
        std::copy_n(colour, 3, run.fill);
        collector.AddText(run, 7, &state);
    }
    const HUL_DATA_OBJ* At(size_t i) const { return collector.GetDataObjects().at(i); }
    // A run made in place as the interpreter makes it: BeginText, its glyphs, EndText.
    const HUL_DATA_TEXT_OBJ* ShowInPlace(const std::u16string& text)
    {
        HUL_DATA_TEXT_OBJ* record = collector.BeginText();
        if (record == nullptr)
            return nullptr;
        record->glyphs.resize(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            record->glyphs[i] = HUL_DATA_GLYPH();  // each kept entry written whole
            record->glyphs[i].code = text[i];
            // Entries view their names, which the font holds: here the test.
            record->glyphs[i].name = names.emplace_back(u"glyph name of " + std::u16string(1, text[i]));
            record->glyphs[i].x = 10.0 * double(i + 1);
        }
        CSLTextRunRecord run;
        run.fill[2] = 255;
        run.fontSizeX = 12;
        collector.EndText(record, run, text, u"FaceName-Regular", 9, &state);
        return record;
    }

    CSLState state;
    PdfPaintedPath painted;
    std::deque<std::u16string> names;  // before the collector: its records view them
    CPdfContentResources collector;
};

TEST_F(DataCollectorTest, StateRecordsAreSharedUntilTheStateChanges)
{
    Fill();
    Fill();
    state.SetLineWidth(3);
    Fill();
    ASSERT_EQ(collector.GetDataObjects().size(), 3u);
    EXPECT_EQ(At(0)->state, At(1)->state);
    EXPECT_NE(At(1)->state, At(2)->state);
    EXPECT_EQ(collector.GetStateRecordCount(), 2u);
    // Without a dash array the three lengths are -1.
    EXPECT_EQ(At(0)->state->dash[0], -1);
    EXPECT_EQ(At(0)->state->dash[2], -1);
}

TEST_F(DataCollectorTest, TextKeepsItsColourOutOfTheSharedStateRecord)
{
    Fill();
    const int32_t green[3] = {0, 255, 0};
    ShowText(0, green);
    Fill();
    const auto* text = static_cast<const HUL_DATA_TEXT_OBJ*>(At(1));
    EXPECT_EQ(text->fill[1], 255);
    EXPECT_EQ(text->fontObjectNumber, 7);
    // The paths around the text keep the state's black.
    EXPECT_EQ(text->state, At(0)->state);
    EXPECT_EQ(At(2)->state, At(0)->state);
    EXPECT_EQ(At(2)->state->fill[1], 0);
}

TEST_F(DataCollectorTest, ClippingTextJoinsTheClipUntilItsSaveIsRestored)
{
    const int32_t black[3] = {0, 0, 0};
    collector.PushClipMarker();
    ShowText(7, black);
    state.SetLineWidth(2);
    Fill();
    const HUL_DATA_CLIP* clip = At(1)->state->clip;
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->kind, 2);
    ASSERT_EQ(clip->objects.GetCount(), 1);
    EXPECT_EQ(clip->objects.GetAt(0), At(0));
    collector.PopClipMarker();
    state.SetLineWidth(4);
    Fill();
    EXPECT_EQ(At(2)->state->clip, nullptr);
}

TEST_F(DataCollectorTest, PoppingWithoutAMarkerStopsAtTheEmptyStack)
{
    const int32_t black[3] = {0, 0, 0};
    ShowText(4, black);
    collector.PopClipMarker();
    collector.PopClipMarker();
    state.SetLineWidth(2);
    Fill();
    EXPECT_EQ(At(1)->state->clip, nullptr);
}

TEST_F(DataCollectorTest, RunsMadeInPlaceKeepTheirGlyphsTextAndValues)
{
    std::vector<const HUL_DATA_TEXT_OBJ*> records;
    for (int i = 0; i < 70; ++i)  // more than one chunk of records
        records.push_back(ShowInPlace(i % 2 ? u"ab" : u"cde"));
    ASSERT_EQ(collector.GetDataObjects().size(), 70u);
    for (size_t i = 0; i < records.size(); ++i) {
        ASSERT_EQ(At(i), records[i]);
        const std::u16string text = i % 2 ? u"ab" : u"cde";
        EXPECT_EQ(records[i]->text, text);
        EXPECT_EQ(records[i]->faceName, u"FaceName-Regular");
        EXPECT_EQ(records[i]->fontObjectNumber, 9);
        EXPECT_EQ(records[i]->fill[2], 255);
        ASSERT_EQ(records[i]->glyphs.size(), text.size());
        EXPECT_EQ(records[i]->glyphs.back().name, u"glyph name of " + text.substr(text.size() - 1));
        EXPECT_EQ(records[i]->origin[0], 10.0);  // the first glyph's
    }
}

// A record copied from a run keeps its glyphs' names past the run: its
// entries view copies the collector holds, not the run's own texts.
TEST_F(DataCollectorTest, GlyphNamesOfACopiedRunOutliveTheRun)
{
    const std::u16string first = u"a first glyph name longer than the short string", second = u"b";
    {
        CSLGlyphRecord last;
        last.name = second;
        CSLGlyphRecord unnamed;
        unnamed.next = &last;
        CSLGlyphRecord glyph;
        glyph.name = first;
        glyph.next = &unnamed;
        CSLTextRunRecord run;
        run.glyphs = &glyph;
        collector.AddText(run, 7, &state);
        // The run's names are written over before it ends.
        glyph.name.assign(first.size(), u'x');
        last.name = u"y";
    }
    ShowInPlace(u"z");
    ASSERT_EQ(collector.GetDataObjects().size(), 2u);
    const auto* copied = static_cast<const HUL_DATA_TEXT_OBJ*>(At(0));
    ASSERT_EQ(copied->glyphs.size(), 3u);
    EXPECT_EQ(copied->glyphs[0].name, first);
    EXPECT_TRUE(copied->glyphs[1].name.empty());
    EXPECT_EQ(copied->glyphs[2].name, second);
}

TEST_F(DataCollectorTest, ARunWithoutGlyphsLeavesNoRecord)
{
    HUL_DATA_TEXT_OBJ* empty = collector.BeginText();
    ASSERT_NE(empty, nullptr);
    // The list may hold the entries of a released page's record: a run
    // that shows no glyph cuts it, as the interpreter does.
    empty->glyphs.clear();
    CSLTextRunRecord run;
    collector.EndText(empty, run, u"", u"", 9, &state);
    EXPECT_TRUE(collector.GetDataObjects().empty());
    // The record handed out next is the one given back.
    EXPECT_EQ(ShowInPlace(u"x"), empty);
    ASSERT_EQ(collector.GetDataObjects().size(), 1u);
    // One given back with glyphs made is sized again by the next run.
    HUL_DATA_TEXT_OBJ* dropped = collector.BeginText();
    dropped->glyphs.resize(5);
    collector.CancelText(dropped);
    EXPECT_EQ(collector.GetDataObjects().size(), 1u);
    const HUL_DATA_TEXT_OBJ* next = ShowInPlace(u"yz");
    EXPECT_EQ(next, dropped);
    EXPECT_EQ(next->glyphs.size(), 2u);
}

TEST_F(DataCollectorTest, NullAndEmptyInputsRecordNothing)
{
    collector.AddPath(nullptr, 0, &state);
    collector.AddImage(nullptr, &state);
    collector.AddShading(nullptr, &state);
    collector.AddFont(nullptr);
    CPdfContentResources::FormRequest empty;
    empty.name = "Fm0";
    empty.nested = std::make_unique<CPdfContentResources>();
    collector.AddForm(std::move(empty), &state);
    CPdfContentResources::FormRequest again;
    again.name = "Fm0";
    collector.AddForm(std::move(again), &state);
    CSLTextRunRecord noGlyphs;
    collector.AddText(noGlyphs, 1, &state);
    EXPECT_TRUE(collector.GetDataObjects().empty());
    EXPECT_TRUE(collector.GetAllFonts().empty());
}

// The text records of a released page serve the next page: the same memory,
// with nothing of the page before in what the next one reads.
TEST_F(DataCollectorTest, TextRecordsOfAReleasedPageServeTheNextWithNothingOfTheirs)
{
    CPdfTextRecordChunks& store = CPdfTextRecordChunks::Get();
    store.Trim();
    std::set<const HUL_DATA_TEXT_OBJ*> before;
    {
        CPdfContentResources page;
        CSLState coloured(0, kPage);
        coloured.SetLineWidth(5);
        for (int i = 0; i < 70; ++i) {
            HUL_DATA_TEXT_OBJ* record = page.BeginText();
            ASSERT_NE(record, nullptr);
            record->glyphs.resize(9);
            for (HUL_DATA_GLYPH& glyph : record->glyphs)
                glyph.name = u"a glyph name longer than the short string";
            CSLTextRunRecord run;
            run.fill[0] = 200;
            run.stroke[1] = 100;
            run.renderMode = 7;  // clipping: listed with the clip too
            run.vertical = 1;
            run.bold = 1;
            run.fontSizeX = 30;
            run.charSpacing = 2;
            page.EndText(record, run, u"nine glyphs here", u"OldFace-Bold", 42, &coloured);
            before.insert(record);
        }
        ASSERT_EQ(page.GetDataObjects().size(), 70u);
    }
    EXPECT_EQ(store.KeptChunks(), 2u);  // 70 records: two chunks given back

    // The next page's runs, made in place and copied from a run list.
    const HUL_DATA_TEXT_OBJ* inPlace = ShowInPlace(u"ab");
    const int32_t black[3] = {0, 0, 0};
    ShowText(0, black);
    ASSERT_NE(inPlace, nullptr);
    ASSERT_EQ(collector.GetDataObjects().size(), 2u);
    const auto* copied = static_cast<const HUL_DATA_TEXT_OBJ*>(At(1));
    EXPECT_EQ(before.count(inPlace), 1u);
    EXPECT_EQ(before.count(copied), 1u);
    EXPECT_EQ(store.KeptChunks(), 1u);
    EXPECT_EQ(inPlace->glyphs.size(), 2u);
    EXPECT_EQ(inPlace->text, u"ab");
    EXPECT_EQ(inPlace->glyphs[1].name, u"glyph name of b");
    ASSERT_EQ(copied->glyphs.size(), 1u);
    EXPECT_TRUE(copied->glyphs[0].name.empty());
    for (const HUL_DATA_TEXT_OBJ* record : {inPlace, copied}) {
        EXPECT_EQ(record->kind, HUL_DATA_TEXT);
        EXPECT_EQ(record->state, At(0)->state);
        EXPECT_EQ(record->state->lineWidth, state.GetLineWidth());
        EXPECT_EQ(record->stroke[1], 0);
        EXPECT_EQ(record->renderMode, 0);
        EXPECT_EQ(record->vertical, 0);
        EXPECT_EQ(record->bold, 0);
        EXPECT_EQ(record->charSpacing, 0);
        EXPECT_EQ(record->fillPattern, nullptr);
    }
    EXPECT_EQ(copied->faceName, u"");
    EXPECT_EQ(copied->fontObjectNumber, 7);
    EXPECT_EQ(copied->text, u"");
    EXPECT_EQ(inPlace->fill[0], 0);
    // No clip made of the page before's clipping text.
    state.SetLineWidth(9);
    Fill();
    EXPECT_EQ(At(2)->state->clip, nullptr);
    // A record a run gives back keeps no state of the page before either.
    HUL_DATA_TEXT_OBJ* handed = collector.BeginText();
    ASSERT_NE(handed, nullptr);
    EXPECT_EQ(handed->fontObjectNumber, -1);
    EXPECT_EQ(handed->fontSizeX, 0);
    EXPECT_TRUE(handed->text.empty() && handed->faceName.empty());
    EXPECT_EQ(handed->ctm[0], 0);
    collector.CancelText(handed);
}

TEST(TextRecordChunks, WhatIsKeptIsBoundedAndLongGlyphListsAreNotKept)
{
    CPdfTextRecordChunks& store = CPdfTextRecordChunks::Get();
    store.Trim();
    CPdfTextRecordChunks::Chunk longLists = store.Take();
    ASSERT_NE(longLists, nullptr);
    longLists[0].glyphs.resize(CPdfTextRecordChunks::kKeptGlyphs + 1);
    longLists[1].glyphs.resize(CPdfTextRecordChunks::kKeptGlyphs);
    const size_t kept = longLists[1].glyphs.capacity();
    store.Give(std::move(longLists));
    CPdfTextRecordChunks::Chunk again = store.Take();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again[0].glyphs.capacity(), 0u);
    EXPECT_EQ(again[1].glyphs.capacity(), kept);
    EXPECT_EQ(store.KeptChunks(), 0u);
    store.Give(std::move(again));
    store.Trim();

    // Chunks past the bytes kept are freed.
    const size_t chunkBytes = CPdfTextRecordChunks::kChunk * sizeof(HUL_DATA_TEXT_OBJ);
    const size_t fit = CPdfTextRecordChunks::kKeptBytes / chunkBytes;
    std::vector<CPdfTextRecordChunks::Chunk> taken;
    for (size_t i = 0; i < fit + 5; ++i)
        taken.push_back(store.Take());
    for (auto& chunk : taken)
        store.Give(std::move(chunk));
    EXPECT_LE(store.KeptBytes(), CPdfTextRecordChunks::kKeptBytes);
    EXPECT_LT(store.KeptChunks(), fit + 5);
    EXPECT_GE(store.KeptChunks(), fit - 1);  // no glyph lists: all that fit
    store.Give(nullptr);
    store.Trim();
    EXPECT_EQ(store.KeptChunks(), 0u);
    EXPECT_EQ(store.KeptBytes(), 0u);
}

}  // namespace

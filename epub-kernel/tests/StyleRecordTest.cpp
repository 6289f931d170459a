// Style records: the initial values, the two merge modes, font-size
// resolution, cloning and the groups shared with the initial-values record.
#include "EpubTestSupport.h"

#include "style/StyleRecord.h"

#include <gtest/gtest.h>

using namespace epubtest;

namespace {

// Records must be released through DeleteStyle, which leaves the groups borrowed through `shared`
// alone while freeing the record's own.
struct RecordDeleter {
    void operator()(EKStyleRecord* record) const { DeleteStyle(record); }
};
using RecordPtr = std::unique_ptr<EKStyleRecord, RecordDeleter>;

// Cloning a null record gives a blank one without groups. The font group made with new then
// belongs to the record and goes with it. A size of {} is unset, so a merge may fill it.
RecordPtr WithFont(EKLength size, std::vector<CWideString> families = {})
{
    RecordPtr record(CloneStyle(nullptr, 0));
    record->font = new EKFontGroup;
    record->font->size = size;
    record->font->families = std::move(families);
    return record;
}

}  // namespace

TEST(StyleRecordTest, InitialValues)
{
    KernelScope kernel;
    const EKStyleRecord* initial = InitialStyle();
    ASSERT_NE(initial, nullptr);
    // The two fixed records are opposites: the empty one has null groups, the initial one has a
    // value group for each of those tested below.
    ASSERT_NE(EmptyStyle(), nullptr);
    EXPECT_EQ(EmptyStyle()->font, nullptr);
    EXPECT_EQ(EmptyStyle()->margin, nullptr);
    // This has to stop the test, because every line below goes through one of these pointers.
    ASSERT_TRUE(initial->font && initial->text && initial->list && initial->table && initial->reserved &&
                initial->box && initial->padding && initial->margin && initial->background && initial->border &&
                initial->outline && initial->pageBreak && initial->ruby);
    EXPECT_EQ(initial->font->style, 1);
    EXPECT_EQ(initial->font->weight, 400);
    // Unit 3 is em, as in the font-size table further down, so the initial size is 1 em and stays
    // relative until an ancestor resolves it.
    EXPECT_EQ(initial->font->size.unit, 3);
    EXPECT_EQ(initial->font->size.value, 1.0);
    EXPECT_EQ(initial->font->lineHeight.unit, 1);
    EXPECT_EQ(initial->font->color.kind, 0);
    EXPECT_EQ(initial->font->color.alpha, 255);
    // -1 marks the field as unset, so even the initial record leaves the alignment open.
    EXPECT_EQ(initial->text->align, -1);
    EXPECT_EQ(initial->text->decoration, 16);
    EXPECT_EQ(initial->text->bidi, 0);
    EXPECT_EQ(initial->list->type, 2);
    EXPECT_EQ(initial->table->emptyCells, 2);
    EXPECT_EQ(initial->table->spacingX.unit, 0);
    EXPECT_EQ(initial->box->display, 1);
    EXPECT_EQ(initial->box->verticalAlign, -1);
    EXPECT_EQ(initial->box->maxHeight.unit, 1);
    EXPECT_EQ(initial->margin->left.unit, 4);
    EXPECT_EQ(initial->reserved->bottom.unit, 4);
    EXPECT_EQ(initial->background->color.kind, 3);
    EXPECT_EQ(initial->background->positionY.unit, 6);
    EXPECT_EQ(initial->border->top.widthWord, 3);
    EXPECT_EQ(initial->border->top.style, 0);
    EXPECT_EQ(initial->outline->side.style, 1);
    EXPECT_EQ(initial->outline->side.color.kind, 4);
    EXPECT_EQ(initial->pageBreak->inside, 1);
    EXPECT_EQ(initial->ruby->align, 1);
}

TEST(StyleRecordTest, OverrideReplacesSetFieldsAndFillOnlyUnsetOnes)
{
    // Declared ahead of the records so that it is destroyed after them.
    KernelScope kernel;
    RecordPtr target(CloneStyle(nullptr, 1));
    RecordPtr source(CloneStyle(nullptr, 2));
    target->text = new EKTextGroup;
    target->text->align = 3;
    target->text->transform = 2;
    source->text = new EKTextGroup;  // align stays -1: unset
    source->text->transform = 4;
    source->text->decoration = 5;
    // Each mode works on a new copy of `target`; otherwise the second pass would start from the
    // result of the first.
    for (EKMergeMode mode : {EKMergeMode::Override, EKMergeMode::Fill}) {
        RecordPtr copy(CloneStyle(target.get(), 3));
        MergeStyle(copy.get(), source.get(), mode);
        // The source's align is unset, and an unset field never replaces a set one, not even in
        // Override mode.
        EXPECT_EQ(copy->text->align, 3);
        // Both sides set transform, so here the mode decides: the source's 4 wins in Override, the
        // target's 2 stays in Fill.
        EXPECT_EQ(copy->text->transform, mode == EKMergeMode::Override ? 4 : 2);
        // The target never set decoration, so both modes take the source's 5.
        EXPECT_EQ(copy->text->decoration, 5);
    }
    EXPECT_FALSE(MergeStyle(target.get(), nullptr, EKMergeMode::Override));
}

TEST(StyleRecordTest, FamilyListsAreReplacedWholeNeverJoined)
{
    KernelScope kernel;
    RecordPtr source = WithFont({}, {CWideString(u"b")});
    RecordPtr fill = WithFont({}, {CWideString(u"a"), CWideString(u"x")});
    // The target already has a list, so Fill leaves a and x alone and does not append b. Override
    // below drops both for b.
    MergeStyle(fill.get(), source.get(), EKMergeMode::Fill);
    EXPECT_EQ(fill->font->families.size(), 2u);
    MergeStyle(fill.get(), source.get(), EKMergeMode::Override);
    ASSERT_EQ(fill->font->families.size(), 1u);
    EXPECT_TRUE(fill->font->families[0] == u"b");
}

TEST(StyleRecordTest, CloneCopiesGroupsDeeply)
{
    KernelScope kernel;
    RecordPtr source = WithFont({4, 12}, {CWideString(u"serif")});
    // Key and flags are set only to show that they stay behind: a clone gets its id from the
    // caller and starts with an empty key and no flags.
    source->key = {7};
    source->flags = 2;
    RecordPtr clone(CloneStyle(source.get(), 9));
    EXPECT_EQ(clone->id, 9);
    EXPECT_TRUE(clone->key.empty());
    EXPECT_EQ(clone->flags, 0);
    ASSERT_NE(clone->font, source->font);
    // Emptying the source's list after cloning proves that the copy reaches into the group and its
    // vector.
    source->font->families.clear();
    EXPECT_EQ(clone->font->families.size(), 1u);
    EXPECT_EQ(clone->margin, nullptr);
}

// A record that shares the initial record's groups takes them without copies,
// and releasing it leaves them whole.
TEST(StyleRecordTest, SharedGroupsAreTakenAndNeverFreed)
{
    KernelScope kernel;
    EKStyleRecord* initial = InitialStyle();
    RecordPtr computed = WithFont({4, 10});
    // Must be set before the merge, since it is what lets missing groups be taken over by pointer
    // instead of being copied.
    computed->shared = initial;
    MergeStyle(computed.get(), initial, EKMergeMode::Fill);
    EXPECT_EQ(computed->margin, initial->margin);
    EXPECT_EQ(computed->border, initial->border);
    // The record had a font group of its own, so that one is kept and filled field by field:
    // weight 400 comes in, the 10 px size stays.
    EXPECT_NE(computed->font, initial->font);
    EXPECT_EQ(computed->font->weight, 400);
    EXPECT_EQ(computed->font->size.unit, 4);
    // Deletes the record while it still points at the initial record's margin and border. The next
    // line reads one of them to show that it was left intact.
    computed.reset();
    EXPECT_EQ(initial->margin->top.unit, 4);
}

// Relative sizes multiply up the chain until an absolute unit ends it: 2 em in 1.5 em in 12 px is
// 2 * 1.5 * 12 = 36 px. The result takes the unit of the absolute ancestor.
TEST(StyleRecordTest, FontSizeResolvesAgainstAncestors)
{
    KernelScope kernel;
    const struct {
        std::vector<EKLength> chain;  // the element first, then its ancestors
        EKLength expected;
    } cases[] = {
        {{{3, 2}, {6, 150}, {7, 10}}, {7, 30}},   // 2 em in 150 % in 10 pt
        {{{3, 1.2}, {4, 10}}, {4, 12}},           // larger in 10 px
        {{{12, 1.2}, {3, 2}, {4, 10}}, {12, 1.2}},  // large is never changed
        {{{3, 2}, {3, 1.5}, {4, 12}}, {4, 36}},
        {{{5, 2}, {4, 10}}, {4, 20}},             // ex scales like em
        {{{}, {6, 50}, {4, 20}}, {4, 10}},        // unset takes the ancestor's
        {{{3, 2}, {1, 0}}, {3, 2}},               // a keyword ancestor changes nothing
    };
    for (const auto& c : cases) {
        RecordPtr result = WithFont(c.chain.front());
        // Ancestors must be merged from the nearest outwards, because each step scales what the
        // steps before it left.
        for (std::size_t i = 1; i < c.chain.size(); ++i) {
            RecordPtr ancestor = WithFont(c.chain[i]);
            // Fill would normally leave a set size alone. A relative size is the exception: it is
            // scaled by the ancestor's instead of being kept.
            MergeInheritedGroups(result.get(), ancestor.get(), EKMergeMode::Fill, true);
        }
        EXPECT_EQ(result->font->size.unit, c.expected.unit);
        EXPECT_NEAR(result->font->size.value, c.expected.value, 1e-9);
    }
}

TEST(StyleRecordTest, InheritedMergeTakesOnlyTheInheritedGroups)
{
    KernelScope kernel;
    RecordPtr target(CloneStyle(nullptr, 1));
    MergeInheritedGroups(target.get(), InitialStyle(), EKMergeMode::Fill, false);
    // Font and table cross over to the blank record, while margin and box stay null although the
    // initial record has both.
    EXPECT_NE(target->font, nullptr);
    EXPECT_NE(target->table, nullptr);
    EXPECT_EQ(target->margin, nullptr);
    EXPECT_EQ(target->box, nullptr);
}

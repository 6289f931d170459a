/*
 * Checks the document model's node classes on objects built in memory: the ids they answer, their
 * kinds, their defaults, the codes of their checks and the destruction of very deep trees. The
 * tests share no objects; each builds its own, changes a few fields and compares what a method
 * returns, with 0 as the success code of the checks. The control tests start from helpers that
 * make a valid control, so that a case differs from it in one point. The checks are not pure
 * queries: some also fill in or remove parts of the object, so fields read after them show their
 * effect.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "model/QuirDocModel.h"
#include "model/QuirStructure.h"
#include "zem/QuirIds.h"

namespace {

// Asks for the ids in ascending order, the last one included, so the result can be compared with
// an exact list. Asking is not free of effects: a cast can create an adapter on the node.
std::vector<int32_t> AnsweredIds(CQuirModelNode& node)
{
    std::vector<int32_t> ids;
    for (int32_t id = 0; id <= kQuirLastAuxiliaryId; ++id)
        if (node.CastTo(id))
            ids.push_back(id);
    return ids;
}

TEST(ModelCasts, AnswerTheirCatalogueRows)
{
    CQuirGotoAction go;
    EXPECT_THAT(AnsweredIds(go), ::testing::ElementsAre(0, 2, 6, 80));
    // Id 0 must give the CQuirNode base itself; in a class with several bases that address can
    // differ from the others.
    EXPECT_EQ(go.CastTo(0), static_cast<CQuirNode*>(&go));
    EXPECT_EQ(go.GetKind(), 3);
    // The object above has already been asked for all the ids, so the state before the first cast
    // needs a new one. The adapter appears only with the writer id; the action item id is answered
    // without it.
    CQuirGotoAction fresh;
    EXPECT_FALSE(fresh.HasAdapter());
    EXPECT_NE(fresh.CastTo(QUIR_ID_ACTION_ITEM), nullptr);
    EXPECT_FALSE(fresh.HasAdapter());
    EXPECT_NE(fresh.CastTo(QUIR_ID_GOTO_ACTION_WRITER), nullptr);
    EXPECT_TRUE(fresh.HasAdapter());

    CQuirImage image;
    EXPECT_THAT(AnsweredIds(image), ::testing::ElementsAre(0, 21, 43, 44, 98, 118, 119));
    EXPECT_EQ(image.GetResourceType(), 15);
    EXPECT_EQ(image.GetKind(), 6);

    CQuirTimeLine line;
    EXPECT_THAT(AnsweredIds(line), ::testing::ElementsAre(0, 77, 98, 151));

    CQuirAxialShd shading;
    EXPECT_NE(shading.CastTo(QUIR_ID_SHADING), nullptr);
    EXPECT_EQ(shading.GetResourceType(), 19);
    // The element type is written out because the four pointers have different types, from which a
    // braced list cannot deduce one.
    for (CQuirModelNode* node : std::initializer_list<CQuirModelNode*>{&go, &image, &line, &shading})
        for (int32_t unassigned : {35, 61, 136})
            EXPECT_EQ(node->CastTo(unassigned), nullptr);
}

TEST(ModelCasts, KindsOfEveryMadeClass)
{
    struct Row {
        std::unique_ptr<CQuirModelNode> node;
        int32_t kind;
    };
    // A plain array takes the move-only nodes directly, where the initializer list of a
    // std::vector would need copies. Kinds are not unique: paragraph and section share 50, piece
    // and marker 47, content and cell content 10. A kind alone therefore does not tell which class
    // a node has.
    Row rows[] = {
        {std::make_unique<CQuirActions>(), 5},       {std::make_unique<CQuirAction>(), 4},
        {std::make_unique<CQuirAnnot>(), 31},        {std::make_unique<CQuirSimpleAnimation>(), 1},
        {std::make_unique<CQuirAnimation>(), 2},     {std::make_unique<CQuirBorder>(), 28},
        {std::make_unique<CQuirContent>(), 10},      {std::make_unique<CQuirCellContent>(), 10},
        {std::make_unique<CQuirLayer>(), 17},        {std::make_unique<CQuirClips>(), 9},
        {std::make_unique<CQuirPageBlock>(), 6},     {std::make_unique<CQuirOutlines>(), 22},
        {std::make_unique<CQuirDocInfo>(), 13},      {std::make_unique<CQuirCreatorInfo>(), 11},
        {std::make_unique<CQuirModifierInfo>(), 12}, {std::make_unique<CQuirDocBody>(), 19},
        {std::make_unique<CQuirDocInfoItem>(), 18},  {std::make_unique<CQuirExtension>(), 15},
        {std::make_unique<CQuirExtPart>(), 14},      {std::make_unique<CQuirParagraph>(), 50},
        {std::make_unique<CQuirSection>(), 50},      {std::make_unique<CQuirStory>(), 51},
        {std::make_unique<CQuirPiece>(), 47},        {std::make_unique<CQuirMarker>(), 47},
        {std::make_unique<CQuirRuby>(), 49},         {std::make_unique<CQuirReferenceObjList>(), 48},
        {std::make_unique<CQuirParagraphFragment>(), 46}, {std::make_unique<CQuirControlStyle>(), 27},
        {std::make_unique<CQuirControlCaption>(), 30}, {std::make_unique<CQuirRow>(), 35},
        {std::make_unique<CQuirCell>(), 34},         {std::make_unique<CQuirWidthTable>(), 26},
        {std::make_unique<CQuirResourceGroup>(), 7}, {std::make_unique<CQuirLineSegment>(), 32},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.node->GetKind(), row.kind) << row.node->ClassEntry()->name;
}

TEST(ModelDefaults, ActionOperations)
{
    EXPECT_EQ(CQuirGotoRAction().NewWindow, 1);
    EXPECT_EQ(CQuirSoundAction().Volume, 100);
    EXPECT_EQ(CQuirSubmitAction().Type, 1);
    CQuirGotoAction go;
    EXPECT_EQ(go.Dest.Type, 0);
    EXPECT_EQ(go.Dest.PageID, 0);
    EXPECT_EQ(go.Dest.Zoom, 0.0);
    CQuirSoundAction sound;
    EXPECT_EQ(sound.Synchronous, 0);
    EXPECT_EQ(sound.Repeat, 0);
    EXPECT_EQ(sound.Sound, 0);
    EXPECT_EQ(CQuirMovieAction().Operator, 0);
    EXPECT_EQ(CQuirRunScriptAction().Refresh, 0);
    EXPECT_EQ(CQuirAction().OwnsOperations, 1);
    EXPECT_EQ(CQuirActionItem::Entry()->ownView, std::vector<int32_t>{6});
}

TEST(ModelDefaults, ControlsAnimationsAndDestinations)
{
    CQuirCheckBox check;
    EXPECT_EQ(check.Shape, 1);
    EXPECT_EQ(std::u16string(check.OnValue.GetText()), u"True");
    EXPECT_EQ(std::u16string(check.OffValue.GetText()), u"False");
    EXPECT_EQ(std::u16string(check.NeutralValue.GetText()), u"Neutral");
    EXPECT_EQ(CQuirRadio().Mark, 3);
    EXPECT_EQ(CQuirTextField().MaxChars, -1);
    EXPECT_DOUBLE_EQ(CQuirTextField().LineSpacing, 1.0);
    EXPECT_EQ(CQuirDropdownList().ReadOnly, 1);
    EXPECT_EQ(CQuirButton().Highlighting, 1);
    EXPECT_EQ(CQuirMotionAnimation().RotateType, 3);
    CQuirDest dest;
    // Page id and page number exclude each other: each setter clears the other field to 0. After
    // 12 and then 7 only the number 7 is left, and setting id 3 clears it again. Writing the
    // fields directly would bypass this.
    dest.SetPageID(12);
    dest.SetPageNumber(7);
    EXPECT_EQ(dest.PageID, 0);
    EXPECT_EQ(dest.PageNum, 7);
    dest.SetPageID(3);
    EXPECT_EQ(dest.PageNum, 0);
}

TEST(ModelDefaults, DrawParamsFontsAndBorders)
{
    CQuirFont font;
    EXPECT_EQ(font.UnicodeText, 1);
    EXPECT_EQ(font.Encoding, 1);
    EXPECT_EQ(font.Italic, 0);
    EXPECT_EQ(font.Weight, 0);
    EXPECT_FALSE(font.IsEmbedded());
    CQuirDrawParam param;
    EXPECT_DOUBLE_EQ(param.MiterLimit, 10.0);
    EXPECT_DOUBLE_EQ(param.Width, 0.0);
    CQuirBorder border;
    EXPECT_EQ(border.Appearance, 0);
    EXPECT_EQ(border.Type, 1);
    EXPECT_DOUBLE_EQ(border.LineWidth, 0.0);
    EXPECT_EQ(border.Color.GetType(), 2);
    // The default colour is a real one, opaque black in ARGB order, not an empty value.
    EXPECT_EQ(border.Color.GetPacked(), 0xFF000000u);
    EXPECT_FALSE(border.Top);
    EXPECT_EQ(CQuirWidthTable().DefaultWidth, 1000);
}

TEST(ModelChecks, ActionNeedsAnOperationAndRegionAreas)
{
    CQuirAction action;
    // The missing operation is reported first. A region is optional, but once present it must hold
    // at least one area, or the result is 1091.
    EXPECT_EQ(action.CheckComplete(), 1090);
    action.Operations.push_back(std::make_unique<CQuirURIAction>());
    EXPECT_EQ(action.CheckComplete(), 0);
    action.Region = std::make_unique<CQuirRegion>();
    EXPECT_EQ(action.CheckComplete(), 1091);
    action.Region->Area.push_back(std::make_unique<CQuirPath>());
    EXPECT_EQ(action.CheckComplete(), 0);
    EXPECT_EQ(action.Region->Area[0]->Fill, 1);
    EXPECT_EQ(action.Region->Area[0]->Stroke, 0);
}

TEST(ModelChecks, ActionListsWithoutResources)
{
    CQuirActions actions;
    EXPECT_EQ(actions.ResolveActions(nullptr), 5);
    // With no actions there is no region that could exclude the point, so the answer is true.
    EXPECT_TRUE(actions.HitTestRegions(CGeoPoint()));
}

TEST(ModelChecks, AnnotationNeedsCreatorAndDate)
{
    CQuirAnnot annot;
    // The creator is checked before the date, so an annotation lacking both reports 1261 and shows
    // 1260 only once the creator is set.
    EXPECT_EQ(annot.CheckComplete(), 1261);
    annot.Creator.AssignText(u"me");
    EXPECT_EQ(annot.CheckComplete(), 1260);
    annot.LastModDate.AssignText(u"2024-01-01");
    annot.Galleries = std::make_unique<CQuirGalleries>();
    EXPECT_EQ(annot.CheckComplete(), 0);
    // Read after CheckComplete has succeeded: by then the galleries know the annotation as their
    // parent.
    EXPECT_EQ(annot.Galleries->GetParent(), &annot);
}

// The height is stored unchecked, so a negative one reaches validation. The items are left without
// texts.
std::unique_ptr<CQuirItems> Items(double height, int count)
{
    auto items = std::make_unique<CQuirItems>();
    items->ItemHeight = height;
    for (int i = 0; i < count; ++i)
        items->Item.push_back(std::make_unique<CQuirNameValue>());
    return items;
}

template <typename T>
std::unique_ptr<T> Sized(double width = 10, double height = 10, bool bound = true)
{
    auto control = std::make_unique<T>();
    control->Width = width;
    control->Height = height;
    if (bound)
        control->Binding.AssignText(u"field");
    return control;
}

TEST(ControlChecks, ValidationCodes)
{
    struct Case {
        const char* name;
        std::unique_ptr<CQuirControl> control;
        int32_t code;
    };
    auto listBox = [](std::unique_ptr<CQuirItems> items) {
        auto control = Sized<CQuirListBox>();
        control->Items = std::move(items);
        return control;
    };
    auto dropdown = [](std::unique_ptr<CQuirItems> items) {
        auto control = Sized<CQuirDropdownList>();
        control->Items = std::move(items);
        return control;
    };
    auto group = [](int radios) {
        auto control = Sized<CQuirRadioGroup>();
        // The radios have no binding of their own; the group's is enough, as the case with two
        // radios returns 0.
        for (int i = 0; i < radios; ++i)
            control->Radio.push_back(Sized<CQuirRadio>(5, 5, false));
        return control;
    };
    // A missing item list and an empty one give the same code. List box and dropdown report the
    // same problems under separate codes, 1163 and 1167 against 1162 and 1166. An item height of 0
    // passes while a control width of 0 does not. A text field needs a binding; a button does not.
    Case cases[] = {
        {"RadioGroupWithoutRadio", group(0), 1161},
        {"RadioGroupWithRadio", group(2), 0},
        {"DropdownWithoutItems", dropdown(nullptr), 1162},
        {"DropdownWithEmptyItems", dropdown(Items(1, 0)), 1162},
        {"DropdownNegativeItemHeight", dropdown(Items(-1, 1)), 1166},
        {"ListBoxWithoutItems", listBox(nullptr), 1163},
        {"ListBoxNegativeItemHeight", listBox(Items(-1, 2)), 1167},
        {"ListBoxZeroItemHeight", listBox(Items(0, 2)), 0},
        {"TextFieldWithoutBinding", Sized<CQuirTextField>(10, 10, false), 1164},
        {"ButtonWithoutBinding", Sized<CQuirButton>(10, 10, false), 0},
        {"ZeroWidth", Sized<CQuirCheckBox>(0, 10), 1165},
        {"NegativeHeight", Sized<CQuirImageField>(10, -1), 1165},
    };
    for (Case& c : cases)
        EXPECT_EQ(c.control->Validate(), c.code) << c.name;
}

TEST(ControlChecks, CaptionKeepsTextUnitsOnly)
{
    CQuirButton button;
    for (int32_t baseRef : {5, 6, 7}) {
        auto text = std::make_unique<CQuirPageObject>();
        text->BaseRef = baseRef;
        // The anchor name and clip are there to be removed: the text that is kept must lose both.
        text->AnchorName = std::make_unique<CWideString>();
        text->Clips.push_back(std::make_unique<CQuirClips>());
        button.Caption.TextObj.push_back(std::move(text));
    }
    // 5 is a text unit, 6 a path, 7 resolves to nothing.
    auto typeOf = [](int32_t id) { return id == 5 ? 12 : id == 6 ? 13 : 0; };
    // 1160 reports that objects were dropped, here 6 and 7, but the list is already cleaned by
    // then. The second call finds only the text unit and returns 0.
    EXPECT_EQ(button.CleanCaption(typeOf), 1160);
    ASSERT_EQ(button.Caption.TextObj.size(), 1u);
    EXPECT_EQ(button.Caption.TextObj[0]->BaseRef, 5);
    EXPECT_FALSE(button.Caption.TextObj[0]->AnchorName);
    EXPECT_TRUE(button.Caption.TextObj[0]->Clips.empty());
    EXPECT_EQ(button.CleanCaption(typeOf), 0);
}

TEST(ControlChecks, ItemsWithoutValueTakeTheirPosition)
{
    auto control = Sized<CQuirListBox>();
    control->Items = Items(12, 3);
    control->Items->Item[0]->Second.AssignText(u"first");
    ASSERT_EQ(control->CheckComplete(), 0);
    EXPECT_EQ(std::u16string(control->Items->Item[0]->Second.GetText()), u"first");
    // Positions count from 1, so the item at index 1 gets "2". A value already given, like the
    // first, is kept.
    EXPECT_EQ(std::u16string(control->Items->Item[1]->Second.GetText()), u"2");
    EXPECT_EQ(std::u16string(control->Items->Item[2]->Second.GetText()), u"3");
}

// Deep trees go away without recursion (the sanitizers' stack would not
// hold a recursive destruction at this depth).
constexpr int kDeep = 200000;

// The pointer to member names the child list, so one function serves classes whose lists have
// different names.
template <typename T, typename L>
void DestroyDeepChain(L T::*list)
{
    auto root = std::make_unique<T>();
    // Tail owns nothing: each new node belongs to its parent's list, and root holds the whole
    // chain. The loop goes down one level each time without recursion of its own.
    T* tail = root.get();
    for (int i = 0; i < kDeep; ++i) {
        (tail->*list).push_back(std::make_unique<T>());
        tail = (tail->*list).back().get();
    }
    // This is the step under test: an overflowing stack would end the process here, so reaching
    // the next line is the success.
    root.reset();
    SUCCEED();
}

TEST(DeepTrees, DestroyWithoutRecursion)
{
    DestroyDeepChain(&CQuirPageBlock::PageBlock);
    DestroyDeepChain(&CQuirOutlineElem::OutlineElem);
    DestroyDeepChain(&CQuirSection::SubSection);
    // Page sets are built by hand because their list mixes nested sets with page references, so
    // each level has a leaf beside the deeper branch.
    auto set = std::make_unique<CQuirPageSet>();
    CQuirPageSet* tail = set.get();
    for (int i = 0; i < kDeep; ++i) {
        auto child = std::make_unique<CQuirPageSet>();
        // Taken before the move, which leaves child null.
        CQuirPageSet* next = child.get();
        tail->Items.push_back(std::move(child));
        tail->Items.push_back(std::make_unique<CQuirPageRef>());
        tail = next;
    }
    set.reset();
}

}  // namespace

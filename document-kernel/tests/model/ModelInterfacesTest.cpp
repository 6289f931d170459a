// The typed view and write interfaces of the model classes: casts between
// them, the getters' answers for absent members, the setter protocol and the
// list edits of the write side.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/NamedNode.h"
#include "model/QuirDocModel.h"
#include "model/QuirStructure.h"
#include "model/QuirWriters.h"
#include "parts/FileContext.h"
#include "zem/QuirIds.h"

namespace {

template <typename I>
I* Cast(IQuirObject& object, int32_t id)
{
    return static_cast<I*>(object.CastTo(id));
}

// Building a u16string from a null pointer is undefined, so null becomes a visible marker. An
// absent text then shows up in a failed comparison instead of crashing the test.
std::u16string Text(const char16_t* text)
{
    return text ? std::u16string(text) : std::u16string(u"<null>");
}

// A unit inside a part: a named node in a file context.
struct PartTree {
    // Declared before part, which is given its address in the constructor, so the context is built
    // first and destroyed last.
    CQuirFileContext context;
    CQuirNamedNode part;
    PartTree() { part.SetFileContext(&context); }
};

// A cast made through any of these interfaces has to end at the same pointers as a cast made on
// the node, so callers may compare interface pointers for identity.
TEST(ModelInterfaces, ViewAndWriteSidesReachEachOther)
{
    CQuirGotoAction go;
    auto* item = Cast<IQuirActionItem>(go, QUIR_ID_ACTION_ITEM);
    auto* view = Cast<IQuirGotoAction>(go, QUIR_ID_GOTO_ACTION);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(item->GetActionType(), 1);
    EXPECT_EQ(view->CastTo(QUIR_ID_ACTION_ITEM), item);
    // Casting to view interfaces makes no adapter. The cast to the writer just below is what
    // creates it, which is why HasAdapter turns from false to true between the two checks.
    EXPECT_FALSE(go.HasAdapter());
    auto* writer = Cast<IQuirGotoActionWriter>(*view, QUIR_ID_GOTO_ACTION_WRITER);
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(go.HasAdapter());
    EXPECT_EQ(item->CastTo(QUIR_ID_GOTO_ACTION_WRITER), writer);
    EXPECT_EQ(writer->CastTo(QUIR_ID_GOTO_ACTION), view);
    // The expected pointer is converted to CQuirNode* first, because in a class with several bases
    // the address of a base can differ from the address of the object.
    EXPECT_EQ(writer->CastTo(QUIR_ID_NODE), static_cast<CQuirNode*>(&go));
    EXPECT_EQ(writer->CastTo(QUIR_ID_IMAGE), nullptr);

    // An image carries its three view interfaces as distinct objects.
    CQuirImage image;
    image.ID = 12;
    auto* resource = Cast<IQuirResourceObject>(image, QUIR_ID_RESOURCE_OBJECT);
    auto* graphic = Cast<IQuirGraphic>(image, QUIR_ID_GRAPHIC);
    auto* own = Cast<IQuirImage>(image, QUIR_ID_IMAGE);
    ASSERT_TRUE(resource && graphic && own);
    // Two interfaces of one image sit at different addresses, so a caller must go from one to the
    // other through CastTo and never by reinterpreting the pointer.
    EXPECT_NE(static_cast<void*>(resource), static_cast<void*>(graphic));
    EXPECT_EQ(resource->GetResourceType(), 15);
    EXPECT_EQ(resource->GetID(), 12);
    EXPECT_EQ(graphic->GetName(), nullptr);
    EXPECT_EQ(own->GetDataSourceKind(), 0);
    EXPECT_EQ(own->GetUnitWidth(), 1.0);
    auto* graphicWriter = Cast<IQuirGraphicWriter>(*own, QUIR_ID_GRAPHIC_WRITER);
    ASSERT_NE(graphicWriter, nullptr);
    EXPECT_NE(graphicWriter->CastTo(QUIR_ID_RESOURCE_OBJECT_WRITER), nullptr);
    // The way back from the adapter ends at the pointer that the direct cast gave above, not at a
    // second resource object.
    EXPECT_EQ(graphicWriter->CastTo(QUIR_ID_RESOURCE_OBJECT), resource);

    // The time line answers 98 but not 21 on its view side.
    CQuirTimeLine line;
    EXPECT_EQ(line.CastTo(QUIR_ID_RESOURCE_OBJECT), nullptr);
    EXPECT_NE(line.CastTo(QUIR_ID_RESOURCE_OBJECT_WRITER), nullptr);
}

// Classes without a typed interface of their own answer its identifiers with
// null, never with an object a caller would take for that interface; their
// other identifiers still answer.
TEST(ModelInterfaces, ClassesWithoutTheirOwnInterfaceAnswerNull)
{
    CQuirPath path;
    EXPECT_EQ(path.CastTo(54), nullptr);
    EXPECT_EQ(path.CastTo(129), nullptr);
    EXPECT_NE(path.CastTo(QUIR_ID_GRAPHIC), nullptr);
    // The refusal has to hold on the adapter's route too: 129 asked through the graphic writer
    // gives null just as it does when asked of the path itself.
    auto* graphicWriter = Cast<IQuirGraphicWriter>(path, QUIR_ID_GRAPHIC_WRITER);
    ASSERT_NE(graphicWriter, nullptr);
    EXPECT_EQ(graphicWriter->CastTo(129), nullptr);

    CQuirDocInfo info;
    EXPECT_EQ(info.CastTo(32), nullptr);
    EXPECT_EQ(info.CastTo(109), nullptr);
    EXPECT_NE(info.CastTo(QUIR_ID_NODE), nullptr);
}

TEST(ModelInterfaces, DestroyingAWriteInterfaceFreesTheAdapterOnly)
{
    CQuirFont font;
    auto* writer = Cast<IQuirFontWriter>(font, QUIR_ID_FONT_WRITER);
    ASSERT_NE(writer, nullptr);
    // The font is a local object, so this delete must not reach it. It only drops the adapter,
    // after which writer dangles and has to be fetched again; the next write cast makes a new
    // adapter.
    delete writer;
    EXPECT_FALSE(font.HasAdapter());
    writer = Cast<IQuirFontWriter>(font, QUIR_ID_FONT_WRITER);
    ASSERT_NE(writer, nullptr);
    writer->SetWeight(700);
    EXPECT_EQ(Cast<IQuirFont>(font, QUIR_ID_FONT)->GetWeight(), 700);

    // Destroying a view interface destroys the whole node.
    auto* node = new CQuirAudio();
    IQuirAudio* audio = Cast<IQuirAudio>(*node, QUIR_ID_AUDIO);
    ASSERT_NE(Cast<IQuirAudioWriter>(*audio, QUIR_ID_AUDIO_WRITER), nullptr);
    delete audio;
}

TEST(ModelInterfaces, SettersStoreThenNotifyTheEnclosingPart)
{
    PartTree tree;
    CQuirImage image;
    // Attaching makes the part the image's parent, which gives the setter's notification a way up
    // to the file context.
    image.Attach(&tree.part);
    auto* writer = Cast<IQuirGraphicWriter>(image, QUIR_ID_GRAPHIC_WRITER);
    ASSERT_NE(writer, nullptr);
    writer->SetAlpha(0.5f);
    EXPECT_EQ(Cast<IQuirGraphic>(image, QUIR_ID_GRAPHIC)->GetAlpha(), 0.5f);
    // One entry is expected, and it is the enclosing part rather than the image whose alpha
    // changed.
    ASSERT_EQ(tree.context.GetModifiedParts().size(), 1u);
    EXPECT_EQ(tree.context.GetModifiedParts()[0], &tree.part);

    // A root answers itself.
    CQuirScript script;
    auto* scriptWriter = Cast<IQuirScriptWriter>(script, QUIR_ID_SCRIPT_WRITER);
    ASSERT_NE(scriptWriter, nullptr);
    // The setter returns the node that took the notification. This script has no parent, so the
    // climb ends at the script.
    EXPECT_EQ(scriptWriter->SetLanguageType(1), static_cast<CQuirNode*>(&script));
    // The member's own characters store nothing; null empties the text.
    scriptWriter->SetCode(u"run()");
    // The buffer address is taken before the call and compared after it. An unchanged address
    // shows that the text was not reassigned; a store that released the buffer before copying
    // would read freed characters.
    const char16_t* own = script.Code.GetText();
    EXPECT_EQ(scriptWriter->SetCode(own), static_cast<CQuirNode*>(&script));
    EXPECT_EQ(script.Code.GetText(), own);
    scriptWriter->SetCode(nullptr);
    EXPECT_EQ(Cast<IQuirScript>(script, QUIR_ID_SCRIPT)->GetCode(), nullptr);
    EXPECT_EQ(scriptWriter->AppendInclude(4), 0);
    EXPECT_EQ(Cast<IQuirScript>(script, QUIR_ID_SCRIPT)->GetIncludeCount(), 1);
}

TEST(ModelInterfaces, ViewsOfNewObjectsGiveTheirDefaults)
{
    CQuirFont font;
    auto* fontView = Cast<IQuirFont>(font, QUIR_ID_FONT);
    EXPECT_EQ(fontView->GetUnicodeText(), 1);
    EXPECT_EQ(fontView->GetEncoding(), 1);
    EXPECT_EQ(fontView->GetItalic(), 0);
    EXPECT_FALSE(fontView->IsEmbedded());
    EXPECT_FALSE(fontView->GetEmbeddedFlag());
    EXPECT_EQ(fontView->GetFontName(), nullptr);

    CQuirDrawParam param;
    auto* paramView = Cast<IQuirDrawParam>(param, QUIR_ID_DRAW_PARAM);
    EXPECT_EQ(paramView->GetMiterLimit(), 10.0);
    EXPECT_EQ(paramView->GetWidth(), 0.0);

    CQuirBorder border;
    auto* borderView = Cast<IQuirBorder>(border, QUIR_ID_BORDER);
    EXPECT_EQ(borderView->GetAppearance(), 0);
    EXPECT_EQ(borderView->GetType(), 1);
    CQuirValueArray color;
    // The colour is written into the caller's array. The packed form holds alpha in the top byte,
    // then red, green and blue, so 0xFF000000 is opaque black.
    borderView->GetColor(color);
    EXPECT_EQ(color.GetType(), CQuirValueArray::kRGB);
    EXPECT_EQ(color.GetPacked(), 0xFF000000u);

    CQuirPiece piece;
    auto* pieceView = Cast<IQuirPiece>(piece, QUIR_ID_PIECE);
    EXPECT_EQ(pieceView->GetWrapping(), 1);
    EXPECT_EQ(pieceView->GetAscent(), 1000);
    EXPECT_EQ(pieceView->GetName(), nullptr);
    EXPECT_EQ(pieceView->GetReferenceBlockCount(), 0);

    CQuirAudio audio;
    EXPECT_EQ(Cast<IQuirAudio>(audio, QUIR_ID_AUDIO)->GetType(), nullptr);
    CQuirMotionAnimation motion;
    auto* motionView = Cast<IQuirMotionAnimation>(motion, QUIR_ID_MOTION_ANIMATION);
    EXPECT_EQ(motionView->GetRotateType(), 3);
    EXPECT_EQ(motionView->GetPath(), nullptr);
    // GetKind is a different number from the kind code of the animation interface: it is 1 here,
    // while the animation kind test below expects code 2 for the same class.
    EXPECT_EQ(motion.GetKind(), 1);

    CQuirPageObject object;
    auto* objectView = Cast<IQuirPageObject>(object, QUIR_ID_PAGE_OBJECT);
    EXPECT_EQ(objectView->GetClipCount(), 0);
    // The arguments are the edges left, top, right and bottom, not a position with a size: right
    // reads back as 3.0, where a width of 3 from left 1 would give 4.
    CGeoRect box(1.0, 2.0, 3.0, 4.0);
    Cast<IQuirPageObjectWriter>(object, QUIR_ID_PAGE_OBJECT_WRITER)->SetBoundary(box);
    EXPECT_EQ(objectView->GetBoundary()->right, 3.0);
    // The matrix of a new page object starts with a scale of one on both axes, so it does not
    // collapse the content to nothing.
    EXPECT_EQ(objectView->GetCTM()->a, 1.0f);
    EXPECT_EQ(objectView->GetCTM()->d, 1.0f);
}

TEST(ModelInterfaces, KindCodesOfTheAnimations)
{
    CQuirSimpleAnimation simple;
    CQuirSetAnimation set;
    CQuirMotionAnimation motion;
    CQuirColorAnimation color;
    int32_t code = 0;
    // The order of this list is the expectation, because code counts up along with it: simple is
    // 0, set is 1, motion is 2 and colour is 3.
    for (CQuirModelNode* node : std::initializer_list<CQuirModelNode*>{&simple, &set, &motion, &color}) {
        auto* base = Cast<IQuirAnimationBase>(*node, QUIR_ID_ANIMATION_BASE);
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base->GetKindCode(), code++);
        EXPECT_NE(node->CastTo(QUIR_ID_ANIMATION_BASE_WRITER), nullptr);
    }
    // The writer identifier of the simple animation answers with IQuirPropertyAnimationWriter, so
    // the type has to be named that way here although the identifier reads differently.
    auto* writer = Cast<IQuirPropertyAnimationWriter>(simple, QUIR_ID_SIMPLE_ANIMATION_WRITER);
    writer->SetAttributeName(u"Alpha");
    EXPECT_EQ(Text(Cast<IQuirSimpleAnimation>(simple, QUIR_ID_SIMPLE_ANIMATION)->GetAttributeName()), u"Alpha");
}

TEST(ModelInterfaces, AnimationListsAndRefIDs)
{
    CQuirAnimation animation;
    auto* writer = Cast<IQuirAnimationWriter>(animation, QUIR_ID_ANIMATION_WRITER);
    int32_t ids[] = {4, 9};
    // A count of zero and a null array are both refused with 5. The same refusal is repeated below
    // once two IDs are stored, to show that it leaves the old list in place and does not empty it.
    EXPECT_EQ(writer->SetRefIDList(ids, 0), 5);
    EXPECT_EQ(writer->SetRefIDList(nullptr, 2), 5);
    EXPECT_EQ(writer->SetRefIDList(ids, 2), 0);
    auto* view = Cast<IQuirAnimation>(animation, QUIR_ID_ANIMATION);
    EXPECT_EQ(view->GetRefIDCount(), 2);
    EXPECT_EQ(view->GetRefID(1), 9);
    // Reading past the end gives 0 and no error, so a caller needs GetRefIDCount to tell a missing
    // entry from a stored one.
    EXPECT_EQ(view->GetRefID(2), 0);
    EXPECT_EQ(writer->SetRefIDList(ids, 0), 5);
    EXPECT_EQ(view->GetRefIDCount(), 2);

    // Each New call appends to the list and returns the writer of the new entry. Motion, code 2,
    // lands at index 0 and set, code 1, at index 1.
    auto* motion = writer->NewMotionAnimation();
    ASSERT_NE(motion, nullptr);
    ASSERT_NE(writer->NewSetAnimation(), nullptr);
    EXPECT_EQ(view->GetAnimationCount(), 2);
    EXPECT_EQ(view->GetAnimation(0)->GetKindCode(), 2);
    // The motion writer still works after a second animation was appended, and the view reads what
    // it wrote.
    motion->SetBegin(TimeValue{0.0, true});
    EXPECT_TRUE(view->GetAnimation(0)->GetBegin().indefinite);
    // The move turns motion, set into set, motion, so index 0 now has code 1. Moving an entry onto
    // its own place is refused with 5, as is an index equal to the count.
    EXPECT_EQ(writer->MoveAnimation(0, 1), 0);
    EXPECT_EQ(view->GetAnimation(0)->GetKindCode(), 1);
    EXPECT_EQ(writer->MoveAnimation(1, 1), 5);
    EXPECT_EQ(writer->RemoveAnimation(2), 5);
    // This removes the set animation, which leaves motion alone at index 0 and nothing at index 1.
    EXPECT_EQ(writer->RemoveAnimation(0), 0);
    EXPECT_EQ(view->GetAnimation(0)->GetKindCode(), 2);
    EXPECT_EQ(view->GetAnimation(1), nullptr);
}

TEST(ModelInterfaces, ActionsMadeThroughTheirWriters)
{
    CQuirActions actions;
    auto* writer = Cast<IQuirActionsWriter>(actions, QUIR_ID_ACTIONS_WRITER);
    IQuirActionWriter* action = writer->AddAction();
    ASSERT_NE(action, nullptr);
    action->SetEvent(2);
    // The operations are kept in the order of their creation: sound at 0, URI at 1 and goto at 2.
    // The indexes used below depend on it.
    IQuirSoundActionWriter* sound = action->NewSound();
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(action->NewURI(), nullptr);
    IQuirGotoActionWriter* go = action->NewGoto();
    ASSERT_NE(go, nullptr);

    auto* view = Cast<IQuirActions>(actions, QUIR_ID_ACTIONS);
    ASSERT_EQ(view->GetActionCount(), 1);
    IQuirAction* first = view->GetAction(0);
    EXPECT_EQ(first->GetEvent(), 2);
    ASSERT_EQ(first->GetOperationCount(), 3);
    EXPECT_EQ(first->GetOperation(0)->GetActionType(), 5);
    // A new sound action starts at volume 100 without a call to set it.
    EXPECT_EQ(Cast<IQuirSoundAction>(*first->GetOperation(0), QUIR_ID_SOUND_ACTION)->GetVolume(), 100);
    EXPECT_EQ(first->GetOperation(3), nullptr);
    EXPECT_EQ(action->RemoveOperation(3), 5);
    // Goto moves to the front and the others shift by one, giving goto, sound, URI. This is why
    // the goto view is read from index 0 and the sound view from index 1 further down.
    EXPECT_EQ(action->MoveOperation(2, 0), 0);
    EXPECT_EQ(first->GetOperation(0)->GetActionType(), 1);

    // Setting the page number clears the page ID; without an open document
    // the page ID does not resolve.
    go->SetPageID(12);
    go->SetPageNum(7);
    auto* goView = Cast<IQuirGotoAction>(*first->GetOperation(0), QUIR_ID_GOTO_ACTION);
    EXPECT_EQ(goView->GetPageNum(), 7);
    EXPECT_EQ(goView->GetPageID(), 0);
    go->SetAnchorName(u"top");
    EXPECT_EQ(Text(goView->GetAnchorName()), u"top");

    CQuirGotoRAction remote;
    auto* remoteWriter = Cast<IQuirGotoRActionWriter>(remote, QUIR_ID_GOTO_R_ACTION_WRITER);
    // The page ID is blocked on both sides for this action. The writer stores nothing, and when 12
    // is put straight into the member the view still answers 0.
    remoteWriter->SetPageID(12);
    EXPECT_EQ(remote.Dest.PageID, 0);
    remote.Dest.PageID = 12;
    EXPECT_EQ(Cast<IQuirGotoRAction>(remote, QUIR_ID_GOTO_R_ACTION)->GetPageID(), 0);
    EXPECT_EQ(Cast<IQuirGotoRAction>(remote, QUIR_ID_GOTO_R_ACTION)->GetNewWindow(), 1);

    CQuirSubmitAction submit;
    auto* submitWriter = Cast<IQuirSubmitActionWriter>(submit, QUIR_ID_SUBMIT_ACTION_WRITER);
    // An empty field name is refused with 5 and adds nothing, so the list holds just the one named
    // field afterwards.
    EXPECT_EQ(submitWriter->AddField(u""), 5);
    EXPECT_EQ(submitWriter->AddField(u"name"), 0);
    EXPECT_EQ(submit.Fields.size(), 1u);
    EXPECT_EQ(submit.Type, 1);

    // SetSound keeps the node and its ID.
    CQuirAudio audio;
    audio.ID = 31;
    // The audio is a local object, so the sound action may only refer to it and must not own it.
    // GetSound hands back the very pointer that was given.
    sound->SetSound(Cast<IQuirAudio>(audio, QUIR_ID_AUDIO));
    auto* soundView = Cast<IQuirSoundAction>(*first->GetOperation(1), QUIR_ID_SOUND_ACTION);
    EXPECT_EQ(soundView->GetSound(), Cast<IQuirAudio>(audio, QUIR_ID_AUDIO));

    // An index outside the list removes nothing, which the unchanged count shows.
    writer->RemoveAction(4);
    EXPECT_EQ(view->GetActionCount(), 1);
    writer->RemoveAction(0);
    EXPECT_EQ(view->GetActionCount(), 0);
}

TEST(ModelInterfaces, AnnotationFlagsAndStamps)
{
    CQuirAnnot annot;
    auto* view = Cast<IQuirAnnot>(annot, QUIR_ID_ANNOT);
    auto* writer = Cast<IQuirAnnotWriter>(annot, QUIR_ID_ANNOT_WRITER);
    // Bits are counted from zero, so bit 2 has the value 1 << 2 = 4. Clearing it brings the flag
    // back to 0.
    writer->SetFlagBit(2, 1);
    EXPECT_EQ(annot.Flag, 4);
    EXPECT_EQ(view->GetFlagBit(2), 1);
    writer->SetFlagBit(2, 0);
    EXPECT_EQ(annot.Flag, 0);

    // The type is written to the member directly, so none of the work of SetType takes place. With
    // type 3 the signature is refused with 1, and the refusal leaves neither a date nor a gallery
    // list behind.
    annot.Type = 3;
    EXPECT_EQ(writer->SetSignature(5), 1);
    EXPECT_EQ(view->GetLastModDate(), nullptr);
    EXPECT_EQ(annot.Galleries, nullptr);

    // Going through the writer stamps the modification date. With type 10 a signature of 0 is
    // still refused, while 5 is taken.
    writer->SetType(10);
    ASSERT_NE(view->GetLastModDate(), nullptr);
    EXPECT_EQ(writer->SetSignature(0), 1);
    EXPECT_EQ(writer->SetSignature(5), 0);
    EXPECT_EQ(view->GetSignature(), 5);
    // The text depends on the clock, so only its shape is checked: eight characters of date, a
    // space at 8 and eight characters of time make 17.
    const std::u16string stamp = Text(view->GetLastModDate());
    ASSERT_EQ(stamp.size(), 17u);
    EXPECT_EQ(stamp[2], u'/');
    EXPECT_EQ(stamp[8], u' ');
    EXPECT_EQ(stamp[11], u':');
    // The getter looks at the type before it answers. Nothing has reset the signature, yet it
    // reads as 0 once the type is no longer 10.
    annot.Type = 3;
    EXPECT_EQ(view->GetSignature(), 0);
}

TEST(ModelInterfaces, ControlsThroughTheirInterfaces)
{
    CQuirCheckBox box;
    auto* control = Cast<IQuirControl>(box, QUIR_ID_CONTROL);
    auto* check = Cast<IQuirCheckBox>(box, QUIR_ID_CHECK_BOX);
    ASSERT_TRUE(control && check);
    EXPECT_EQ(control->GetControlType(), 3);
    EXPECT_EQ(check->GetShape(), 1);
    EXPECT_EQ(check->GetMark(), 0);
    EXPECT_EQ(Text(check->GetOnValue()), u"True");
    EXPECT_EQ(Text(check->GetNeutralValue()), u"Neutral");
    EXPECT_EQ(control->GetBinding(), nullptr);
    EXPECT_EQ(control->GetStyleName(), nullptr);
    EXPECT_EQ(control->GetPromptText(), nullptr);
    EXPECT_EQ(control->GetBorder(), nullptr);
    int32_t argb[4] = {};
    EXPECT_EQ(control->GetBackgroundColor(argb), 1);

    PartTree tree;
    box.Attach(&tree.part);
    auto* writer = Cast<IQuirControlWriter>(box, QUIR_ID_CONTROL_WRITER);
    ASSERT_NE(writer, nullptr);
    // Width and height have no store of their own to read here; they move the right and bottom
    // edges of the bounding box. From left 0 a width of 120 puts right at 120.
    writer->SetWidth(120);
    writer->SetHeight(30);
    const CGeoRect* bounds = Cast<IQuirGraphic>(box, QUIR_ID_GRAPHIC)->GetBoundingBox();
    EXPECT_EQ(bounds->left, 0.0);
    EXPECT_EQ(bounds->right, 120.0);
    EXPECT_EQ(bounds->bottom, 30.0);
    // Two setters ran, but the part is listed once: a part that is already recorded is not added
    // again.
    EXPECT_EQ(tree.context.GetModifiedParts().size(), 1u);
    // Both the form name and the field name are needed, and a null or empty one is refused with 1.
    // Accepted names are joined by a colon into one binding text.
    EXPECT_EQ(writer->SetBinding(nullptr, u"x"), 1);
    EXPECT_EQ(writer->SetBinding(u"Form1", u""), 1);
    EXPECT_EQ(writer->SetBinding(u"Form1", u"agree"), 0);
    EXPECT_EQ(Text(control->GetBinding()), u"Form1:agree");

    // The border and the background are made on demand.
    IQuirBorderWriter* border = writer->GetOrCreateBorder();
    ASSERT_NE(border, nullptr);
    // The second call must return the existing border; making a new one would lose what was set on
    // the first.
    EXPECT_EQ(writer->GetOrCreateBorder(), border);
    border->SetLineWidth(2.0);
    ASSERT_NE(control->GetBorder(), nullptr);
    EXPECT_EQ(control->GetBorder()->GetLineWidth(), 2.0);
    // After this the border pointer from above must not be used again; a later GetOrCreateBorder
    // would have to supply a new one.
    writer->RemoveBorder();
    EXPECT_EQ(control->GetBorder(), nullptr);
    // The components go in as alpha, red, green and blue and come back in that order, so argb[0]
    // is the alpha of 128 and argb[3] the blue of 3.
    EXPECT_EQ(writer->SetBackgroundColor(128, 1, 2, 3), 0);
    ASSERT_EQ(control->GetBackgroundColor(argb), 0);
    EXPECT_EQ(argb[0], 128);
    EXPECT_EQ(argb[3], 3);

    auto* checkWriter = Cast<IQuirCheckBoxWriter>(box, QUIR_ID_CHECK_BOX_WRITER);
    // As with the script's code, handing a member its own characters must leave the buffer where
    // it is.
    const char16_t* own = box.OnValue.GetText();
    checkWriter->SetOnValue(own);
    EXPECT_EQ(box.OnValue.GetText(), own);
    checkWriter->SetUIBoundary(CGeoRect(1.0, 1.0, 9.0, 9.0));
    CGeoRect ui;
    check->GetUIBoundary(ui);
    EXPECT_EQ(ui.right, 9.0);

    // Buttons and radios have no bound value; the others none without form data.
    CQuirButton button;
    CQuirRadio radio;
    CWideString value;
    // Zero comes from controls that take no part in binding, so there is nothing to fail. The
    // check box is bound to Form1:agree and answers 1, because there is no form data to look the
    // name up in.
    EXPECT_EQ(button.GetBoundValue(value), 0);
    EXPECT_EQ(radio.SetBoundValue(u"x"), 0);
    EXPECT_EQ(box.GetBoundValue(value), 1);

    CQuirTextField field;
    auto* fieldView = Cast<IQuirTextField>(field, QUIR_ID_TEXT_FIELD);
    EXPECT_EQ(fieldView->GetLineSpacing(), 1.0);
    EXPECT_EQ(fieldView->GetMaxChars(), -1);
    int32_t hAlign = -1;
    // Without a text style the getter answers 1, and a caller has to check that result before it
    // uses the outputs.
    EXPECT_EQ(fieldView->GetTextStyle(&hAlign, nullptr, nullptr, nullptr, nullptr), 1);
    field.TextStyle = std::make_unique<CQuirTextStyle>();
    field.TextStyle->Font = u"SimSun";
    const char16_t* face = nullptr;
    int32_t styleArgb[4] = {};
    // Outputs the caller does not want may be null, here the second and the fourth. The colour
    // array starts with alpha, and a new style is opaque, hence 255.
    EXPECT_EQ(fieldView->GetTextStyle(&hAlign, nullptr, &face, nullptr, styleArgb), 0);
    EXPECT_EQ(hAlign, 0);
    EXPECT_EQ(Text(face), u"SimSun");
    EXPECT_EQ(styleArgb[0], 255);
    EXPECT_EQ(fieldView->GetUIBorder(), nullptr);
    EXPECT_EQ(fieldView->GetUIBackgroundColor(styleArgb), 1);
    CQuirDropdownList dropdown;
    EXPECT_EQ(Cast<IQuirDropdownList>(dropdown, QUIR_ID_DROPDOWN_LIST)->GetReadOnly(), 1);
    EXPECT_EQ(Cast<IQuirDropdownList>(dropdown, QUIR_ID_DROPDOWN_LIST)->GetItemCount(), 0);
    dropdown.InputFieldBorder = std::make_unique<CQuirBorder>();
    EXPECT_EQ(Cast<IQuirDropdownList>(dropdown, QUIR_ID_DROPDOWN_LIST)->GetUIBorder(),
              static_cast<IQuirBorder*>(dropdown.InputFieldBorder.get()));
    // The pointer starts as something other than null, so the check can tell an output that was
    // set to null for a missing item from one that was left untouched.
    const char16_t* itemValue = u"?";
    Cast<IQuirDropdownList>(dropdown, QUIR_ID_DROPDOWN_LIST)->GetItem(0, &itemValue, nullptr);
    EXPECT_EQ(itemValue, nullptr);
    CQuirListBox list;
    EXPECT_EQ(Cast<IQuirListBox>(list, QUIR_ID_LIST_BOX)->GetMultipleSelection(), 0);

    // A rich text field's own interfaces offer casting only.
    CQuirRichTextField rich;
    EXPECT_NE(rich.CastTo(QUIR_ID_RICH_TEXT_FIELD), nullptr);
    EXPECT_NE(rich.CastTo(QUIR_ID_RICH_TEXT_FIELD_WRITER), nullptr);

    CQuirRadioGroup group;
    auto* groupWriter = Cast<IQuirRadioGroupWriter>(group, QUIR_ID_RADIO_GROUP_WRITER);
    IQuirRadioWriter* added = groupWriter->AddRadio();
    ASSERT_NE(added, nullptr);
    added->SetValue(u"one");
    auto* groupView = Cast<IQuirRadioGroup>(group, QUIR_ID_RADIO_GROUP);
    ASSERT_EQ(groupView->GetRadioCount(), 1);
    EXPECT_EQ(Text(groupView->GetRadio(0)->GetValue()), u"one");
    // A radio that was just added starts with mark 3, unlike the check box above, which starts
    // with 0.
    EXPECT_EQ(groupView->GetRadio(0)->GetMark(), 3);
    EXPECT_EQ(groupView->GetRadio(1), nullptr);
}

// The item, frame, text style, radio and border operations of the form
// field writers.
TEST(ModelInterfaces, FormFieldEditing)
{
    CQuirListBox list;
    auto* writer = Cast<IQuirListBoxWriter>(list, QUIR_ID_LIST_BOX_WRITER);
    ASSERT_NE(writer, nullptr);
    // An empty list and a bad index are told apart: moving within a list without items gives 1,
    // while setting an item that is not there gives 5.
    EXPECT_EQ(writer->MoveItem(0, 1), 1);  // no items yet
    EXPECT_EQ(writer->SetItem(0, u"a", u"1"), 5);
    int32_t index = -1;
    // The position of the new item is returned through the pointer, 0 for the first one.
    ASSERT_EQ(writer->AppendItem(&index, u"b", u"2"), 0);
    EXPECT_EQ(index, 0);
    ASSERT_EQ(writer->InsertItem(0, u"a", u"1"), 0);
    // An insert position past the end is clamped to the end. The list grows from b to ab, then abd
    // with this call, and the insert at 2 makes it abcd.
    ASSERT_EQ(writer->InsertItem(99, u"d", nullptr), 0);
    ASSERT_EQ(writer->InsertItem(2, u"c", u"3"), 0);
    // Joins the item texts so that one comparison covers both content and order; an item without
    // text would show as a dash.
    auto texts = [&] {
        std::u16string out;
        for (int32_t i = 0; i < list.GetChoiceItemCount(); ++i) {
            const char16_t* text = nullptr;
            list.GetChoiceItem(i, nullptr, &text);
            out += text ? text : u"-";
        }
        return out;
    };
    EXPECT_EQ(texts(), u"abcd");
    // The target is the index the item has after the move: a is taken out of abcd and ends at
    // index 3, giving bcda. Unlike an insert, a move to 4 is refused rather than clamped.
    EXPECT_EQ(writer->MoveItem(0, 3), 0);
    EXPECT_EQ(texts(), u"bcda");
    EXPECT_EQ(writer->MoveItem(1, 1), 5);
    EXPECT_EQ(writer->MoveItem(0, 4), 5);
    EXPECT_EQ(writer->SetItem(0, u"B", u"2"), 0);
    EXPECT_EQ(writer->RemoveItem(4), 5);
    // The list reads Bcda at this point, so index 1 takes out c and leaves Bda.
    EXPECT_EQ(writer->RemoveItem(1), 0);
    EXPECT_EQ(texts(), u"Bda");
    EXPECT_EQ(writer->SetItemHeight(12.5), 0);
    EXPECT_EQ(list.GetChoiceItemHeight(), 12.5);
    EXPECT_EQ(writer->ClearItems(), 0);
    EXPECT_EQ(list.GetChoiceItemCount(), 0);

    // The list's frame is its input field's; colours are clamped.
    IQuirBorderWriter* frame = writer->GetOrCreateUIBorder();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(writer->GetOrCreateUIBorder(), frame);
    EXPECT_NE(list.InputFieldBorder, nullptr);
    // Each component is clamped to 0..255 before packing: 300 becomes FF, -5 becomes 00, 128 is 80
    // and 255 is FF, which gives 0xFF0080FF.
    EXPECT_EQ(writer->SetUIBackgroundColor(300, -5, 128, 255), 0);
    ASSERT_NE(list.InputFieldBackground, nullptr);
    EXPECT_EQ(list.InputFieldBackground->Color.Value->GetPacked(), 0xFF0080FFu);
    writer->RemoveUIBorder();
    EXPECT_EQ(list.InputFieldBorder, nullptr);
    QuirTextStyleArgs style;
    style.HAlign = 2;
    style.Font = u"Serif";
    style.Size = 9.5;
    // Red is clamped from 512 to 255. Alpha, green and blue are not set here, and the packed
    // result shows their defaults: opaque, with no green or blue.
    style.Red = 512;
    ASSERT_EQ(writer->SetTextStyle(style), 0);
    ASSERT_NE(list.TextStyle, nullptr);
    EXPECT_EQ(list.TextStyle->HAlign, 2);
    EXPECT_EQ(list.TextStyle->Size, 9.5f);
    EXPECT_EQ(list.TextStyle->Color.GetPacked(), 0xFFFF0000u);

    // A text field's frame is its UI border and background.
    CQuirTextField field;
    auto* fieldWriter = Cast<IQuirTextFieldWriter>(field, QUIR_ID_TEXT_FIELD_WRITER);
    ASSERT_NE(fieldWriter->GetOrCreateUIBorder(), nullptr);
    EXPECT_NE(field.UIBorder, nullptr);
    EXPECT_EQ(fieldWriter->SetTextStyle(style), 0);
    EXPECT_NE(field.TextStyle, nullptr);

    // Border colour and sides.
    IQuirBorderWriter* border = fieldWriter->GetOrCreateUIBorder();
    border->SetColor(255, 1, 2, 3);
    EXPECT_EQ(field.UIBorder->Color.GetPacked(), 0xFF010203u);
    // Only the width, the type and blue are set, so the expected colour again relies on the
    // defaults for the rest, with 999 clamped to 255.
    QuirBorderSideArgs side;
    side.LineWidth = 3;
    side.Type = 2;
    side.Blue = 999;
    ASSERT_EQ(border->SetLeft(side), 0);
    ASSERT_NE(field.UIBorder->Left, nullptr);
    EXPECT_EQ(field.UIBorder->Left->LineWidth, 3.0);
    EXPECT_EQ(field.UIBorder->Left->Type, 2);
    EXPECT_EQ(field.UIBorder->Left->Color.GetPacked(), 0xFF0000FFu);
    // Sides are made one at a time; setting the left one must not create the top one.
    EXPECT_EQ(field.UIBorder->Top, nullptr);

    // Radios removed and moved.
    CQuirRadioGroup group;
    auto* groupWriter = Cast<IQuirRadioGroupWriter>(group, QUIR_ID_RADIO_GROUP_WRITER);
    EXPECT_EQ(groupWriter->MoveRadio(0, 1), 1);
    groupWriter->AddRadio()->SetValue(u"x");
    groupWriter->AddRadio()->SetValue(u"y");
    groupWriter->AddRadio()->SetValue(u"z");
    // The last radio goes to the front, turning xyz into zxy. Removing index 0 afterwards takes z
    // out again and leaves x first.
    EXPECT_EQ(groupWriter->MoveRadio(2, 0), 0);
    EXPECT_EQ(Text(group.GetRadio(0)->GetValue()), u"z");
    EXPECT_EQ(groupWriter->MoveRadio(0, 3), 5);
    EXPECT_EQ(groupWriter->RemoveRadio(3), 5);
    EXPECT_EQ(groupWriter->RemoveRadio(0), 0);
    EXPECT_EQ(group.GetRadioCount(), 2);
    EXPECT_EQ(Text(group.GetRadio(0)->GetValue()), u"x");
}

TEST(ModelInterfaces, TextUnitDirectionsAreQuarterTurns)
{
    CQuirTextUnit unit;
    auto* writer = Cast<IQuirTextUnitWriter>(unit, QUIR_ID_TEXT_UNIT_WRITER);
    auto* view = Cast<IQuirTextUnit>(unit, QUIR_ID_TEXT_UNIT);
    struct Case {
        int32_t given;
        int32_t stored;
    };
    // Only 90, 180 and 270 are kept as given and the other cases are stored as 0. Angles are not
    // wrapped, so -90 does not become 270.
    for (Case c : {Case{45, 0}, Case{90, 90}, Case{180, 180}, Case{270, 270}, Case{360, 0}, Case{-90, 0}}) {
        writer->SetReadDirection(c.given);
        writer->SetCharDirection(c.given);
        EXPECT_EQ(view->GetReadDirection(), c.stored) << c.given;
        EXPECT_EQ(view->GetCharDirection(), c.stored) << c.given;
    }
    EXPECT_EQ(view->GetRunCount(), 0);
    writer->SetHScale(0.5);
    EXPECT_EQ(view->GetHScale(), 0.5);
}

TEST(ModelInterfaces, ChildListsOfOutlinesSectionsAndBlocks)
{
    // The outline root answers the identifiers of an outline element as well, so top-level entries
    // are edited through the same child operations as nested ones.
    CQuirOutlines outlines;
    auto* view = Cast<IQuirOutlineElem>(outlines, QUIR_ID_OUTLINE_ELEM);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetChildCount(), 0);
    auto* writer = Cast<IQuirOutlineElemWriter>(outlines, QUIR_ID_OUTLINE_ELEM_WRITER);
    for (const char16_t* title : {u"a", u"b", u"c"})
        writer->AppendChild()->SetTitle(title);
    EXPECT_EQ(view->GetChildCount(), 3);
    EXPECT_EQ(writer->RemoveChild(3), 5);
    EXPECT_EQ(writer->RemoveChild(0), 0);
    EXPECT_EQ(outlines.OutlineElem[0]->Title, CWideString(u"b"));
    writer->SetTextColor(255, 0, 0);
    // The colour object is absent until SetTextColor makes it. The setter takes no alpha, and the
    // stored value is opaque.
    ASSERT_TRUE(outlines.TextColor && outlines.TextColor->Value);
    EXPECT_EQ(outlines.TextColor->Value->GetPacked(), 0xFFFF0000u);
    writer->SetColorFlag(1);
    EXPECT_EQ(view->GetColorFlag(), 1);

    CQuirSection section;
    auto* sectionWriter = Cast<IQuirSectionWriter>(section, QUIR_ID_SECTION_WRITER);
    // A section without children answers 1, whereas a bad index in a filled one answers 5, the
    // same split as in the item lists.
    EXPECT_EQ(sectionWriter->RemoveChild(0), 1);
    section.Paragraph.emplace_back(new CQuirParagraph());
    section.SubSection.emplace_back(new CQuirSection());
    // Paragraphs and subsections live in separate lists but share one run of child indexes. Here 0
    // is the paragraph and 1 the subsection, so removing 1 empties SubSection.
    EXPECT_EQ(Cast<IQuirSection>(section, QUIR_ID_SECTION)->GetChildCount(), 2);
    EXPECT_EQ(sectionWriter->RemoveChild(2), 5);
    EXPECT_EQ(sectionWriter->RemoveChild(1), 0);
    EXPECT_TRUE(section.SubSection.empty());

    CQuirStory story;
    EXPECT_EQ(Cast<IQuirStoryWriter>(story, QUIR_ID_STORY_WRITER)->RemoveSection(0), 1);

    CQuirLayer layer;
    auto* block = Cast<IQuirLayerWriter>(layer, QUIR_ID_LAYER_WRITER)->AppendPageBlock();
    ASSERT_NE(block, nullptr);
    ASSERT_NE(block->AppendPageObject(), nullptr);
    ASSERT_NE(block->AppendPageBlock(), nullptr);
    EXPECT_EQ(Cast<IQuirLayer>(layer, QUIR_ID_LAYER)->GetPageBlockCount(), 1);
    EXPECT_EQ(layer.PageBlock[0]->GetChildCount(), 2);
    EXPECT_EQ(layer.PageBlock[0]->GetParent(), &layer);
    // Children removed by their place in document order: object, block, object.
    ASSERT_NE(block->AppendPageObject(), nullptr);
    CQuirPageBlock& first = *layer.PageBlock[0];
    // The IDs mark the children so that the survivor can be recognised. Removing 1 takes the block
    // out and leaves objects 1 and 3; removing 1 again then takes object 3, although it sits in a
    // different list.
    first.PageObject[0]->ID = 1;
    first.PageBlock[0]->ID = 2;
    first.PageObject[1]->ID = 3;
    EXPECT_EQ(block->RemoveChild(3), 5);
    EXPECT_EQ(block->RemoveChild(1), 0);
    EXPECT_TRUE(first.PageBlock.empty());
    EXPECT_EQ(block->RemoveChild(1), 0);
    ASSERT_EQ(first.PageObject.size(), 1u);
    EXPECT_EQ(first.PageObject[0]->ID, 1);

    CQuirParagraph paragraph;
    auto* paragraphWriter = Cast<IQuirParagraphWriter>(paragraph, QUIR_ID_PARAGRAPH_WRITER);
    paragraphWriter->SetStyleID(4);
    // Clearing leaves the view answering 0, the same as for a paragraph without a style.
    paragraphWriter->ClearStyleID();
    EXPECT_EQ(Cast<IQuirParagraph>(paragraph, QUIR_ID_PARAGRAPH)->GetStyleID(), 0);
}

TEST(ModelInterfaces, CreatorTextsStoreWithoutReporting)
{
    PartTree tree;
    CQuirCreatorInfo creator;
    creator.Attach(&tree.part);
    // The node is attached to a part with a file context, so a notification would be recorded; the
    // empty list below proves that these setters send none. Null is accepted and empties the text.
    creator.SetVersion(u"5.0");
    creator.SetCreatorID(nullptr);
    EXPECT_EQ(creator.Version, CWideString(u"5.0"));
    EXPECT_TRUE(creator.CreatorID.IsEmpty());
    EXPECT_TRUE(tree.context.GetModifiedParts().empty());
    CQuirModifierInfo modifier;
    modifier.SetModDate(u"2024-06-30");
    EXPECT_EQ(modifier.ModDate, CWideString(u"2024-06-30"));
}

TEST(ModelInterfaces, ClipAreasAndFormData)
{
    CQuirClips clips;
    clips.Area.resize(3);
    clips.Area[2].DrawParam = 9;
    auto* view = Cast<IQuirClips>(clips, QUIR_ID_CLIPS);
    EXPECT_EQ(view->GetCount(), 3);
    CQuirClipArea area;
    // The area is copied into the caller's object. With three entries 3 is already out of range
    // and gives 5.
    EXPECT_EQ(view->GetArea(3, area), 5);
    EXPECT_EQ(view->GetArea(2, area), 0);
    EXPECT_EQ(area.DrawParam, 9);

    PartTree tree;
    CQuirKind29 data;
    // The context is set on the form data itself and not on the tree's part, so the data is what
    // appears in the modified list.
    data.SetFileContext(&tree.context);
    auto* writer = Cast<IQuirKind29Writer>(data, QUIR_ID_KIND29_WRITER);
    ASSERT_NE(writer, nullptr);
    // An empty name is refused with 1 and stores nothing, which is why the count below is 1.
    EXPECT_EQ(writer->SetValue(u"", u"x"), 1);
    EXPECT_EQ(writer->SetValue(u"Form1:agree", u"True"), 0);
    CWideString value;
    auto* dataView = Cast<IQuirKind29>(data, QUIR_ID_KIND29);
    EXPECT_EQ(dataView->GetValueCount(), 1);
    EXPECT_EQ(dataView->GetValue(u"Form1:agree", value), 0);
    EXPECT_EQ(value, CWideString(u"True"));
    // The form data is a part of its own.
    ASSERT_EQ(tree.context.GetModifiedParts().size(), 1u);
    EXPECT_EQ(tree.context.GetModifiedParts()[0], static_cast<CQuirNode*>(&data));
}

}  // namespace

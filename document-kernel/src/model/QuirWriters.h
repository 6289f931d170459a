#pragma once
// The write interfaces of the model classes, inside each node's writer
// adapter (ModelAdapters.h). A setter stores its value into the owner's
// member, then reports the change through the adapter's NotifyModified, also
// when the value did not change; its result is that call's. A text setter
// given the member's own characters stores nothing; a null text empties the
// member. Destroying a write interface frees the adapter, never the node.
#include <cstdint>

#include "base/FloatMatrix.h"
#include "base/GeoRect.h"
#include "base/GeoVector.h"
#include "base/TextFormat.h"
#include "zem/QuirObject.h"

#define QUIR_WRITER(Name) class Name : public virtual IQuirObject

QUIR_WRITER(IQuirResourceObjectWriter) {};

QUIR_WRITER(IQuirGraphicWriter) {
public:
    virtual void* SetInvisible(uint8_t invisible) = 0;
    virtual void* SetAlpha(float alpha) = 0;
};

// Actions.
class IQuirActionWriter;
class IQuirGotoActionWriter;
class IQuirGotoRActionWriter;
class IQuirLaunchActionWriter;
class IQuirURIActionWriter;
class IQuirSoundActionWriter;
class IQuirMovieActionWriter;
class IQuirSubmitActionWriter;
class IQuirResetActionWriter;
class IQuirRunScriptActionWriter;
class IQuirAudio;
class IQuirScript;
class IQuirVideo;
class IQuirPiece;
class IQuirMarker;
class IQuirRubyGroup;
class IQuirParagraphFragmentWriter;
class IQuirReferenceObjListWriter;

QUIR_WRITER(IQuirActionsWriter) {
public:
    virtual void* SetHighlightMode(int32_t mode) = 0;
    // An index out of range is ignored.
    virtual void RemoveAction(int32_t index) = 0;
    // A new action at the end / at `index` (appended beyond the count):
    // its write interface, null without memory.
    virtual IQuirActionWriter* AddAction() = 0;
    virtual IQuirActionWriter* InsertAction(int32_t index) = 0;
    // 0 moved, 5 bad or equal indexes; notifies only when moved.
    virtual int32_t MoveAction(int32_t from, int32_t to) = 0;
};

QUIR_WRITER(IQuirActionWriter) {
public:
    virtual void* SetEvent(int32_t event) = 0;
    // 5 when the index is out of range, else 0 (the operation destroyed).
    virtual int32_t RemoveOperation(int32_t index) = 0;
    virtual void* ClearOperations() = 0;
    virtual int32_t MoveOperation(int32_t from, int32_t to) = 0;
    // Each appends a new operation and answers its write interface; null
    // without memory.
    virtual IQuirGotoActionWriter* NewGoto() = 0;
    virtual IQuirGotoRActionWriter* NewGotoR() = 0;
    virtual IQuirLaunchActionWriter* NewLaunch() = 0;
    virtual IQuirURIActionWriter* NewURI() = 0;
    virtual IQuirSoundActionWriter* NewSound() = 0;
    virtual IQuirMovieActionWriter* NewMovie() = 0;
    virtual IQuirSubmitActionWriter* NewSubmit() = 0;
    virtual IQuirResetActionWriter* NewReset() = 0;
    virtual IQuirRunScriptActionWriter* NewRunScript() = 0;
};

// The destination of Goto and GotoR: a page ID or a page number, setting one
// clears the other.
QUIR_WRITER(IQuirDestinationWriter) {
public:
    virtual void* SetType(int32_t type) = 0;
    virtual void* SetPageID(int32_t id) = 0;
    virtual void* SetPageNum(int32_t number) = 0;
    virtual void* SetAnchorName(const char16_t* name) = 0;
    virtual void* SetLeft(double value) = 0;
    virtual void* SetRight(double value) = 0;
    virtual void* SetTop(double value) = 0;
    virtual void* SetBottom(double value) = 0;
    virtual void* SetZoom(double value) = 0;
};

class IQuirGotoActionWriter : public IQuirDestinationWriter {};

// SetPageID of a GotoR changes nothing: no page identifier names a page of
// another file.
class IQuirGotoRActionWriter : public IQuirDestinationWriter {
public:
    virtual void* SetNewWindow(uint8_t newWindow) = 0;
    virtual void* SetFile(const char16_t* file) = 0;
};

QUIR_WRITER(IQuirLaunchActionWriter) {
public:
    virtual void* SetOSType(int32_t type) = 0;
    virtual void* SetParameters(const char16_t* parameters) = 0;
    // Takes only a "file://" reference or an "@" item name (either in any
    // letter case); any other text changes nothing and answers null.
    virtual void* SetFile(const char16_t* file) = 0;
};

QUIR_WRITER(IQuirURIActionWriter) {
public:
    virtual void* SetURI(const char16_t* uri) = 0;
    virtual void* SetBase(const char16_t* base) = 0;
};

QUIR_WRITER(IQuirSoundActionWriter) {
public:
    virtual void* SetVolume(int32_t volume) = 0;
    virtual void* SetSynchronous(uint8_t synchronous) = 0;
    virtual void* SetRepeat(uint8_t repeat) = 0;
    // Stores the Audio node and its ID (0 for null).
    virtual void* SetSound(IQuirAudio* audio) = 0;
};

QUIR_WRITER(IQuirMovieActionWriter) {
public:
    // Stores the Video's ID, 0 for null.
    virtual void* SetMovie(IQuirVideo* video) = 0;
    virtual void* SetOperator(int32_t op) = 0;
};

QUIR_WRITER(IQuirSubmitActionWriter) {
public:
    virtual void* SetType(int32_t type) = 0;
    virtual void* SetURI(const char16_t* uri) = 0;
    // 5 for an empty name.
    virtual int32_t AddField(const char16_t* name) = 0;
};

QUIR_WRITER(IQuirResetActionWriter) {
public:
    virtual int32_t AddField(const char16_t* name) = 0;
};

QUIR_WRITER(IQuirRunScriptActionWriter) {
public:
    virtual void* SetRefresh(uint8_t refresh) = 0;
    virtual void* SetScript(IQuirScript* script) = 0;
};

// Animations.
class IQuirAnimationBaseWriter;

QUIR_WRITER(IQuirAnimationWriter) {
public:
    // 5 for a null array or a count of 0 (the list kept), else 0.
    virtual int32_t SetRefIDList(const int32_t* ids, int32_t count) = 0;
    virtual void* ClearRefIDList() = 0;
    virtual void* SetTrigger(int32_t trigger) = 0;
    virtual int32_t RemoveAnimation(int32_t index) = 0;
    virtual void* ClearAnimations() = 0;
    virtual int32_t MoveAnimation(int32_t from, int32_t to) = 0;
    virtual IQuirAnimationBaseWriter* NewSimpleAnimation() = 0;
    virtual IQuirAnimationBaseWriter* NewSetAnimation() = 0;
    virtual IQuirAnimationBaseWriter* NewMotionAnimation() = 0;
    virtual IQuirAnimationBaseWriter* NewColorAnimation() = 0;
};

QUIR_WRITER(IQuirAnimationBaseWriter) {
public:
    virtual void* SetFrom(const char16_t* value) = 0;
    virtual void* SetTo(const char16_t* value) = 0;
    virtual void* SetBy(const char16_t* value) = 0;
    virtual void* SetBegin(const TimeValue& value) = 0;
    virtual void* SetEnd(const TimeValue& value) = 0;
    virtual void* SetDuration(const TimeValue& value) = 0;
    virtual void* SetRepeatCount(const TimeValue& value) = 0;
    virtual void* SetRepeatDuration(const TimeValue& value) = 0;
    virtual void* SetFill(int32_t fill) = 0;
    virtual void* SetAdditive(int32_t additive) = 0;
    virtual void* SetAccumulate(int32_t accumulate) = 0;
};

QUIR_WRITER(IQuirPropertyAnimationWriter) {
public:
    virtual void* SetAttributeName(const char16_t* name) = 0;
    // The name of the attribute id; 5 when the id is not one of the kind's.
    virtual int32_t SetAttributeById(int32_t id) = 0;
};
class IQuirSimpleAnimationWriter : public IQuirPropertyAnimationWriter {};
class IQuirSetAnimationWriter : public IQuirPropertyAnimationWriter {};
class IQuirColorAnimationWriter : public IQuirPropertyAnimationWriter {};

QUIR_WRITER(IQuirMotionAnimationWriter) {
public:
    virtual void* SetPath(const char16_t* path) = 0;
    virtual void* SetRotateType(int32_t type) = 0;
    virtual void* SetRotateAngle(double angle) = 0;
};

// SetType and SetSignature stamp LastModDate with the local time.
QUIR_WRITER(IQuirAnnotWriter) {
public:
    virtual void* SetCreator(const char16_t* creator) = 0;
    virtual void* SetType(int32_t type) = 0;
    virtual void* SetRemark(const char16_t* remark) = 0;
    virtual void* SetAssociate(const char16_t* associate) = 0;
    // Sets bit `bit` (0 to 4) of Flag for a non-zero `on`, else clears it.
    virtual void* SetFlagBit(int32_t bit, uint8_t on) = 0;
    // 1 (nothing changed) unless a stamp is given a non-zero value; the
    // gallery is made when missing.
    virtual int32_t SetSignature(int32_t signature) = 0;
};

// Resources and units.
QUIR_WRITER(IQuirDrawParamWriter) {
public:
    virtual void* SetWidth(double width) = 0;
    virtual void* SetMiterLimit(double limit) = 0;
};

QUIR_WRITER(IQuirFontWriter) {
public:
    virtual void* SetFontName(const char16_t* name) = 0;
    virtual void* SetFamilyName(const char16_t* name) = 0;
    virtual void* SetItalic(int32_t italic) = 0;
    virtual void* SetWeight(int32_t weight) = 0;
    virtual void* SetEncoding(int32_t encoding) = 0;
};

// One side of a border as the editing operations take it.
struct QuirBorderSideArgs {
    double LineWidth = 0.0;
    int32_t Alpha = 255, Red = 0, Green = 0, Blue = 0;
    int32_t Type = 1;
};

QUIR_WRITER(IQuirBorderWriter) {
public:
    virtual void* SetAppearance(int32_t appearance) = 0;
    virtual void* SetLineWidth(double width) = 0;
    virtual void* SetType(int32_t type) = 0;
    // Components clamped to 0..255, kept as an ARGB colour.
    virtual void* SetColor(int32_t alpha, int32_t red, int32_t green, int32_t blue) = 0;
    // The side is made on first use, then takes width, type and colour.
    virtual int32_t SetTop(const QuirBorderSideArgs& side) = 0;
    virtual int32_t SetBottom(const QuirBorderSideArgs& side) = 0;
    virtual int32_t SetLeft(const QuirBorderSideArgs& side) = 0;
    virtual int32_t SetRight(const QuirBorderSideArgs& side) = 0;
};

// Stores a value by name (1 for an empty name, 8 without memory); the form
// data's part is marked changed.
QUIR_WRITER(IQuirKind29Writer) {
public:
    virtual int32_t SetValue(const char16_t* name, const char16_t* value) = 0;
};

QUIR_WRITER(IQuirPageObjectWriter) {
public:
    virtual void* SetBoundary(const CGeoRect& box) = 0;
};

// Form controls. SetWidth and SetHeight then make the unit's box (0, 0,
// Width, Height).
QUIR_WRITER(IQuirControlWriter) {
public:
    // Binding "<form name>:<item>"; a null form or an empty item changes
    // nothing (1).
    virtual int32_t SetBinding(const char16_t* form, const char16_t* item) = 0;
    virtual void* SetWidth(double width) = 0;
    virtual void* SetHeight(double height) = 0;
    virtual void* SetDisabled(uint8_t disabled) = 0;
    virtual void* SetStyleName(const char16_t* name) = 0;
    virtual void* SetPromptText(const char16_t* text) = 0;
    // The border's write interface, the border made when missing; null
    // without memory.
    virtual IQuirBorderWriter* GetOrCreateBorder() = 0;
    virtual void* RemoveBorder() = 0;
    // The background colour (the background made when missing): 0, or 8
    // without memory.
    virtual int32_t SetBackgroundColor(int32_t alpha, int32_t red, int32_t green, int32_t blue) = 0;
};

QUIR_WRITER(IQuirButtonWriter) {
public:
    virtual void* SetHighlighting(int32_t highlighting) = 0;
};

QUIR_WRITER(IQuirBoxedControlWriter) {
public:
    virtual void* SetUIBoundary(const CGeoRect& box) = 0;
    // The kind's own frame: UIBorder and UIBackground, the input field's
    // border and background for the list kinds. The border is made on first
    // use (null without memory); the colour as SetBackgroundColor.
    virtual IQuirBorderWriter* GetOrCreateUIBorder() = 0;
    virtual void* RemoveUIBorder() = 0;
    virtual int32_t SetUIBackgroundColor(int32_t alpha, int32_t red, int32_t green, int32_t blue) = 0;
};

// What a text field and the list kinds show their text with.
struct QuirTextStyleArgs {
    int32_t HAlign = 0;
    int32_t VAlign = 1;
    const char16_t* Font = nullptr;
    double Size = 10.0;
    int32_t Alpha = 255, Red = 0, Green = 0, Blue = 0;
};

// The items and text style of the drop-down list and the list box.
class IQuirChoiceControlWriter : public IQuirBoxedControlWriter {
public:
    // 8 when the items record cannot be made.
    virtual int32_t SetItemHeight(double height) = 0;
    // 5 for an index not below the item count.
    virtual int32_t SetItem(int32_t index, const char16_t* text, const char16_t* value) = 0;
    // Before the index, or at the end for one at or beyond the count.
    virtual int32_t InsertItem(int32_t index, const char16_t* text, const char16_t* value) = 0;
    virtual int32_t AppendItem(int32_t* index, const char16_t* text, const char16_t* value) = 0;
    virtual int32_t RemoveItem(int32_t index) = 0;
    virtual int32_t ClearItems() = 0;
    // 5 for an index out of range or equal ones, 1 without items.
    virtual int32_t MoveItem(int32_t from, int32_t to) = 0;
    virtual int32_t SetTextStyle(const QuirTextStyleArgs& style) = 0;
};

class IQuirImageFieldWriter : public IQuirBoxedControlWriter {
public:
    virtual void* SetScaleToFit(uint8_t value) = 0;
    virtual void* SetAnisotropic(uint8_t value) = 0;
};

class IQuirCheckBoxWriter : public IQuirBoxedControlWriter {
public:
    virtual void* SetShape(int32_t shape) = 0;
    virtual void* SetMark(int32_t mark) = 0;
    virtual void* SetAllowNeutral(uint8_t allow) = 0;
    virtual void* SetOnValue(const char16_t* text) = 0;
    virtual void* SetOffValue(const char16_t* text) = 0;
    virtual void* SetNeutralValue(const char16_t* text) = 0;
};

class IQuirRadioWriter : public IQuirBoxedControlWriter {
public:
    virtual void* SetPos(const CGeoPoint& point) = 0;
    virtual void* SetValue(const char16_t* text) = 0;
    virtual void* SetShape(int32_t shape) = 0;
    virtual void* SetMark(int32_t mark) = 0;
};

QUIR_WRITER(IQuirRadioGroupWriter) {
public:
    // A new radio at the end / at `index`: its write interface, null
    // without memory.
    virtual IQuirRadioWriter* AddRadio() = 0;
    virtual IQuirRadioWriter* InsertRadio(int32_t index) = 0;
    // 5 for an index at or beyond the count.
    virtual int32_t RemoveRadio(int32_t index) = 0;
    // 5 for an index out of range or equal ones, 1 without radios.
    virtual int32_t MoveRadio(int32_t from, int32_t to) = 0;
};

class IQuirTextFieldWriter : public IQuirBoxedControlWriter {
public:
    virtual void* SetEchoChar(uint8_t value) = 0;
    virtual void* SetReadOnly(uint8_t value) = 0;
    virtual void* SetNumberOnly(uint8_t value) = 0;
    virtual void* SetMultipleLine(uint8_t value) = 0;
    virtual void* SetVertical(uint8_t value) = 0;
    virtual void* SetRightToLeft(uint8_t value) = 0;
    virtual void* SetLineSpacing(double spacing) = 0;
    virtual void* SetMaxChars(int32_t count) = 0;
    // Made on first use (8 when it cannot be), then copied from the record.
    virtual int32_t SetTextStyle(const QuirTextStyleArgs& style) = 0;
};

QUIR_WRITER(IQuirRichTextFieldWriter) {};

class IQuirDropdownListWriter : public IQuirChoiceControlWriter {
public:
    virtual void* SetReadOnly(uint8_t value) = 0;
};

class IQuirListBoxWriter : public IQuirChoiceControlWriter {
public:
    virtual void* SetMultipleSelection(uint8_t value) = 0;
};

// Page content, media and structure.
class IQuirPageBlockWriter;

QUIR_WRITER(IQuirLayerWriter) {
public:
    // A new page block at the end: its write interface, null without memory.
    virtual IQuirPageBlockWriter* AppendPageBlock() = 0;
};

// The layers of a page, template page, composite unit or pattern cell. Each
// change reports itself; under a composite unit it first drops the unit's
// kept drawing.
QUIR_WRITER(IQuirContentWriter) {
public:
    // A new layer before `index` (clamped to the count; the first use makes
    // the list with the body layer and its root page block); its write
    // interface in `layer` when given. 0, or 8 without memory.
    virtual int32_t InsertLayer(int32_t index, IQuirLayerWriter** layer) = 0;
    // 5 for an index at or beyond the count.
    virtual int32_t RemoveLayer(int32_t index) = 0;
    // 1 without layers, 5 for a bad or equal pair.
    virtual int32_t MoveLayer(int32_t from, int32_t to) = 0;
};

// The clip areas of a page object's clip set. Each change recomputes the
// object's boundary.
QUIR_WRITER(IQuirClipsWriter) {
public:
    // Appends an area: the shape of `unit` (a graphic unit) under `ctm`,
    // stroked or filled with `drawParam` (null for none). 5 without a unit
    // (or one that is not a graphic unit), 8 without memory. AddClipArea
    // does the same.
    virtual int32_t AddClip(IQuirObject* unit, const CFloatMatrix& ctm, IQuirObject* drawParam) = 0;
    virtual int32_t AddClipArea(IQuirObject* unit, const CFloatMatrix& ctm, IQuirObject* drawParam) = 0;
    // 5 for an index at or beyond the count.
    virtual int32_t RemoveClip(int32_t index) = 0;
    virtual int32_t ClearClips() = 0;
};

QUIR_WRITER(IQuirPageBlockWriter) {
public:
    virtual void* SetBoundary(const CGeoRect& box) = 0;
    virtual void* SetLayout(int32_t layout) = 0;
    virtual IQuirPageBlockWriter* AppendPageBlock() = 0;
    virtual IQuirPageObjectWriter* AppendPageObject() = 0;
    // Destroys the child at `index` in document order: 5 when the index is
    // not below the number of children.
    virtual int32_t RemoveChild(int32_t index) = 0;
};

// ReadDirection and CharDirection keep 90, 180 and 270; other values store 0.
QUIR_WRITER(IQuirTextUnitWriter) {
public:
    virtual void* SetStroke(uint8_t stroke) = 0;
    virtual void* SetFill(uint8_t fill) = 0;
    virtual void* SetReadDirection(int32_t direction) = 0;
    virtual void* SetCharDirection(int32_t direction) = 0;
    virtual void* SetHScale(double scale) = 0;
};

QUIR_WRITER(IQuirMediaWriter) {
public:
    virtual void* SetType(const char16_t* type) = 0;
    virtual void* SetTitle(const char16_t* title) = 0;
    virtual void* SetUnitWidth(double width) = 0;
    virtual void* SetUnitHeight(double height) = 0;
};

class IQuirAudioWriter : public IQuirMediaWriter {
public:
    // 1 Speaker, 2 Song.
    virtual void* SetIconType(int32_t type) = 0;
};

class IQuirVideoWriter : public IQuirMediaWriter {
public:
    virtual void* SetWidth(int32_t width) = 0;
    virtual void* SetHeight(int32_t height) = 0;
    virtual void* SetRotate(int32_t rotate) = 0;
};

QUIR_WRITER(IQuirScriptWriter) {
public:
    virtual void* SetLanguageType(int32_t type) = 0;
    virtual void* SetCode(const char16_t* code) = 0;
    // Appends a script ID to Include: 0, or 8 without memory.
    virtual int32_t AppendInclude(int32_t id) = 0;
};

QUIR_WRITER(IQuirTemplatePageWriter) {};

QUIR_WRITER(IQuirOutlineElemWriter) {
public:
    virtual void* SetTitle(const char16_t* title) = 0;
    virtual void* SetExpanded(uint8_t expanded) = 0;
    // Stores the colour as RGB into the entry's text colour (made when missing).
    virtual void* SetTextColor(int32_t red, int32_t green, int32_t blue) = 0;
    virtual void* SetColorFlag(uint8_t flag) = 0;
    // A new child entry at the end: its write interface, null without memory.
    virtual IQuirOutlineElemWriter* AppendChild() = 0;
    // 5 when the index is not below the number of children.
    virtual int32_t RemoveChild(int32_t index) = 0;
};
QUIR_WRITER(IQuirOutlinesWriter) {};

QUIR_WRITER(IQuirParagraphWriter) {
public:
    virtual void* SetStyleID(int32_t id) = 0;
    virtual void* ClearStyleID() = 0;
    // Null clears the name.
    virtual void* SetParagraphName(const char16_t* name) = 0;
    // A new empty fragment at the index (clamped to the count); its editing
    // interface, null without memory.
    virtual IQuirParagraphFragmentWriter* InsertFragment(int32_t index) = 0;
    // Moves the source's fragment here without destroying it: 5 when the
    // source has none at sourceIndex, 1 for a null source or this paragraph.
    virtual int32_t MoveFragmentFrom(int32_t index, IQuirParagraphWriter* source, int32_t sourceIndex) = 0;
    virtual int32_t MoveFragment(int32_t from, int32_t to) = 0;
    // 5 outside the list.
    virtual int32_t RemoveFragment(int32_t index) = 0;
};

// The content of a fragment: new children go in at the index clamped to the
// count and are handed out through their read interfaces (null without
// memory); moves and removals give 5 for an index outside the list.
QUIR_WRITER(IQuirParagraphFragmentWriter) {
public:
    virtual void* SetFragmentName(const char16_t* name) = 0;
    virtual void* SetPageID(int32_t id) = 0;
    virtual IQuirPiece* InsertPiece(int32_t index) = 0;
    virtual IQuirMarker* InsertMarker(int32_t index) = 0;
    virtual IQuirRubyGroup* InsertRubyGroup(int32_t index) = 0;
    // The source fragment must lie on the same page, else 1.
    virtual int32_t MoveChildFrom(int32_t index, IQuirParagraphFragmentWriter* source, int32_t sourceIndex) = 0;
    virtual int32_t MoveChild(int32_t from, int32_t to) = 0;
    virtual int32_t RemoveChild(int32_t index) = 0;
};

QUIR_WRITER(IQuirMarkerWriter) {
public:
    virtual void* SetMarkerType(int32_t type) = 0;
    virtual void* SetMarkerValue(int32_t value) = 0;
};

// Removers of the story items: 1 without any child, 5 for an index not
// below the count; the child is taken out and reported before it is
// destroyed.
//
// A section numbers its children paragraphs first, then subsections (the
// model keeps them in two lists): a child goes in among those of its kind,
// at the index clamped into their range. Moves take a child out of its
// source without destroying it: 5 when the source has no such child, when
// a story's move names a paragraph, or when a section would move into
// itself or below itself; 1 for a null source; 8 without memory.
class IQuirStoryWriter;
QUIR_WRITER(IQuirSectionWriter) {
public:
    virtual void* SetName(const char16_t* name) = 0;
    virtual void* SetType(int32_t type) = 0;
    // New empty children: their editing interfaces, null without memory.
    virtual IQuirSectionWriter* InsertSubSection(int32_t index) = 0;
    virtual IQuirParagraphWriter* InsertParagraph(int32_t index) = 0;
    virtual int32_t MoveChildFromSection(int32_t index, IQuirSectionWriter* source, int32_t sourceIndex) = 0;
    // Within the child's own kind: 5 when `to` lies among the other kind's.
    virtual int32_t MoveChild(int32_t from, int32_t to) = 0;
    virtual int32_t MoveSectionFromStory(int32_t index, IQuirStoryWriter* source, int32_t sourceIndex) = 0;
    virtual int32_t RemoveChild(int32_t index) = 0;
};

QUIR_WRITER(IQuirStoryWriter) {
public:
    // Null empties the name.
    virtual void* SetStoryName(const char16_t* name) = 0;
    virtual IQuirSectionWriter* InsertSection(int32_t index) = 0;
    // The source section's child must be a subsection.
    virtual int32_t MoveSectionFromSection(int32_t index, IQuirSectionWriter* source, int32_t sourceIndex) = 0;
    virtual int32_t MoveSectionFromStory(int32_t index, IQuirStoryWriter* source, int32_t sourceIndex) = 0;
    virtual int32_t MoveSection(int32_t from, int32_t to) = 0;
    virtual int32_t RemoveSection(int32_t index) = 0;
};

QUIR_WRITER(IQuirRubyGroupWriter) {
public:
    virtual void* SetAlign(int32_t align) = 0;
    virtual void* SetPosition(int32_t position) = 0;
    // A new ruby with two empty reference lists at the index (clamped):
    // 0, or 8 without memory; the lists' editing interfaces go to the
    // outputs that are given.
    virtual int32_t InsertRuby(int32_t index, IQuirReferenceObjListWriter** guideText,
                               IQuirReferenceObjListWriter** base) = 0;
    virtual int32_t AppendRuby(IQuirReferenceObjListWriter** guideText, IQuirReferenceObjListWriter** base) = 0;
    virtual int32_t MoveRuby(int32_t from, int32_t to) = 0;
    // 5 outside the list.
    virtual int32_t RemoveRuby(int32_t index) = 0;
};

QUIR_WRITER(IQuirReferenceObjListWriter) {
public:
    // Appends a reference of the style to the objects: 0, or 8 without memory.
    virtual int32_t Append(int32_t styleID, const int32_t* ids, int32_t count) = 0;
    // A copy of the IDs as a new reference at the index (clamped): 5 for no
    // IDs or a count below 1.
    virtual int32_t InsertReference(int32_t index, int32_t styleID, const int32_t* ids, int32_t count) = 0;
    // 5 outside the list.
    virtual int32_t RemoveReference(int32_t index) = 0;
    virtual int32_t ClearReferences() = 0;
    // 5 when either index is outside or both are equal.
    virtual int32_t SwapReferences(int32_t first, int32_t second) = 0;
};

// The editing side of a piece. Setters store and report the change; the
// advanced attributes report only a value that differs. A piece keeps block
// IDs or a reference list, never both: appending blocks drops the list,
// asking for the list drops the blocks.
struct QuirPieceAdvAttr;
QUIR_WRITER(IQuirPieceWriter) {
public:
    // Null empties the name (an empty name is still written).
    virtual void* SetName(const char16_t* name) = 0;
    virtual void* SetType(int32_t type) = 0;
    virtual void* SetStyleID(int32_t id) = 0;
    virtual void* ClearStyleID() = 0;
    virtual void* SetVisible(uint8_t visible) = 0;
    virtual void* SetAlign(int32_t align) = 0;
    virtual void* SetAlternativeText(const char16_t* text) = 0;
    virtual void SetWrapping(int32_t wrapping) = 0;
    virtual void SetAscent(int32_t ascent) = 0;
    // The record's optional values are set or removed: 0, 5 for a null
    // record, 8 without memory.
    virtual int32_t SetAdvAttr(const QuirPieceAdvAttr* record) = 0;
    // 5 for no IDs, 8 without memory.
    virtual int32_t AppendReferenceBlocks(const int32_t* ids, int32_t count) = 0;
    virtual void ClearReferenceBlockList() = 0;
    // The list's editing interface (made when missing); null without memory.
    virtual IQuirReferenceObjListWriter* GetOrCreateReferenceObjList() = 0;
    virtual void RemoveReferenceObjList() = 0;
};

// The setters of a piece style beyond its records (applied to its working
// copy as well).
QUIR_WRITER(IQuirPieceStyleWriter) {
public:
    // Null or empty deletes the name.
    virtual void SetName(const char16_t* name) = 0;
    virtual void SetType(int32_t type) = 0;
};

// The editing side of a form; its forms container (the document's) does the
// work, so a form of no document's container answers 1.
QUIR_WRITER(IQuirFormWriter) {
public:
    // 1 for a name that is empty or holds "\" or "/", 1146 when another
    // form has it.
    virtual int32_t SetName(const char16_t* name) = 0;
    // The form's data (default data) replaced by the XML in the buffer: 1
    // for an empty buffer or XML that does not parse; the form data gives 51
    // on a secured book without the Fill permission.
    virtual int32_t LoadFormData(const uint8_t* buffer, int64_t size) = 0;
    virtual int32_t LoadDefaultFormData(const uint8_t* buffer, int64_t size) = 0;
};

// The editing side of a document's forms container (its IQuirForms face's
// CastTo 115).
class IQuirForm;
QUIR_WRITER(IQuirFormsWriter) {
public:
    // "form:field" given the value: 5 for a null or empty path, 51 on a
    // secured book without the Fill permission, 1 for a path naming no form
    // or field.
    virtual int32_t SetFormValue(const char16_t* path, const char16_t* value) = 0;
    // A new form with empty default data; null for a name that is empty,
    // holds "\" or "/", or is taken.
    virtual IQuirForm* AddForm(const char16_t* name) = 0;
    // 1 for an index outside the list, or a name no form has.
    virtual int32_t RemoveForm(int32_t index) = 0;
    virtual int32_t RemoveFormByName(const char16_t* name) = 0;
};

// The style table of a structure part, handed out by the structure's
// GetOrCreateStyleTable: styles in document order, new ones with the
// document's next object ID.
class IQuirPieceStyle;
QUIR_WRITER(IQuirStyleTableWriter) {
public:
    // Null outside the list, for an ID the table does not hold and for 0.
    virtual IQuirPieceStyle* GetStyle(int32_t index) = 0;
    virtual IQuirPieceStyle* FindStyle(int32_t id) = 0;
    // A new style at the index (clamped to the count); null without memory.
    virtual IQuirPieceStyle* InsertStyle(int32_t index) = 0;
    virtual IQuirPieceStyle* AppendStyle() = 0;
    // 5 outside the list.
    virtual int32_t RemoveStyle(int32_t index) = 0;
    // 5 for a table without styles.
    virtual int32_t ClearStyles() = 0;
};

// The structure part's own edits: its stories and its style table.
QUIR_WRITER(IQuirStructureRootWriter) {
public:
    // The table the part names (read on the first request) or a new one
    // beside the part; null when it cannot be read or named.
    virtual IQuirStyleTableWriter* GetOrCreateStyleTable() = 0;
    // The part names no style table afterwards.
    virtual void RemoveStyleTable() = 0;
    // A new empty story at the index (clamped); null without memory.
    virtual IQuirStoryWriter* InsertStory(int32_t index) = 0;
    // 1 without stories; 5 for an index outside the list (or equal ones).
    virtual int32_t MoveStory(int32_t from, int32_t to) = 0;
    virtual int32_t RemoveStory(int32_t index) = 0;
};

#undef QUIR_WRITER

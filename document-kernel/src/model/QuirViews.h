#pragma once
// The view interfaces of the model classes: read accessors that change
// nothing and never notify. Each sits inside its node and shares the node's
// IQuirObject, so CastTo on any of them reaches every interface of the node;
// destroying one destroys the node.
//
// Absent members answer fixed values: null for an empty or absent text, 0
// for the count of an absent list, the default of the member otherwise.
#include <cstdint>

#include "base/FloatMatrix.h"
#include "base/GeoRect.h"
#include "base/GeoVector.h"
#include "base/TextFormat.h"
#include "base/ValueArray.h"
#include "zem/QuirObject.h"

#define QUIR_VIEW(Name) class Name : public virtual IQuirObject

QUIR_VIEW(IQuirResourceObject) {
public:
    virtual int32_t GetResourceType() const = 0;
    virtual int32_t GetID() const = 0;
    // A word the document parts keep with the resource; set without notification.
    virtual int32_t GetTag() const = 0;
    virtual void SetTag(int32_t tag) = 0;
};

QUIR_VIEW(IQuirGraphic) {
public:
    virtual const char16_t* GetName() const = 0;
    virtual uint8_t GetInvisible() const = 0;
    virtual float GetAlpha() const = 0;
    // The box kept inside the unit for drawing.
    virtual const CGeoRect* GetBoundingBox() const = 0;
};

// Actions.
QUIR_VIEW(IQuirAction) {
public:
    virtual int32_t GetEvent() const = 0;
    virtual int32_t GetOperationCount() const = 0;
    // The operation's IQuirActionItem; null out of range.
    virtual class IQuirActionItem* GetOperation(int32_t index) = 0;
};

QUIR_VIEW(IQuirActions) {
public:
    virtual int32_t GetHighlightMode() const = 0;
    virtual int32_t GetActionCount() const = 0;
    virtual IQuirAction* GetAction(int32_t index) = 0;
};

QUIR_VIEW(IQuirActionItem) {
public:
    // 1 Goto, 2 GotoR, 3 Launch, 4 URI, 5 Sound, 6 Movie, 7 Submit, 8 Reset, 9 RunScript.
    virtual int32_t GetActionType() const = 0;
};

// The destination of Goto and GotoR. The page getters resolve: a stored
// value when there is one, else the other converted by the open document.
QUIR_VIEW(IQuirDestination) {
public:
    virtual int32_t GetType() const = 0;
    virtual int32_t GetPageID() const = 0;
    virtual int32_t GetPageNum() const = 0;
    virtual const char16_t* GetAnchorName() const = 0;
    virtual double GetLeft() const = 0;
    virtual double GetRight() const = 0;
    virtual double GetTop() const = 0;
    virtual double GetBottom() const = 0;
    virtual double GetZoom() const = 0;
};

class IQuirGotoAction : public IQuirDestination {};

class IQuirGotoRAction : public IQuirDestination {
public:
    virtual uint8_t GetNewWindow() const = 0;
    virtual const char16_t* GetFile() const = 0;
};

QUIR_VIEW(IQuirLaunchAction) {
public:
    virtual int32_t GetOSType() const = 0;
    virtual const char16_t* GetFile() const = 0;
    virtual const char16_t* GetParameters() const = 0;
};

QUIR_VIEW(IQuirURIAction) {
public:
    virtual const char16_t* GetURI() const = 0;
    virtual const char16_t* GetBase() const = 0;
};

class IQuirAudio;
class IQuirScript;

QUIR_VIEW(IQuirSoundAction) {
public:
    virtual int32_t GetVolume() const = 0;
    virtual uint8_t GetSynchronous() const = 0;
    virtual uint8_t GetRepeat() const = 0;
    // The resolved Audio resource; null until resolved.
    virtual IQuirAudio* GetSound() = 0;
};

QUIR_VIEW(IQuirMovieAction) {
public:
    virtual int32_t GetMovie() const = 0;
    virtual int32_t GetOperator() const = 0;
};

QUIR_VIEW(IQuirSubmitAction) {};
QUIR_VIEW(IQuirResetAction) {};

QUIR_VIEW(IQuirRunScriptAction) {
public:
    virtual uint8_t GetRefresh() const = 0;
    virtual IQuirScript* GetScript() = 0;
};

// Animations.
QUIR_VIEW(IQuirAnimationBase) {
public:
    // 0 Simple, 1 Set, 2 Motion, 3 Color.
    virtual int32_t GetKindCode() const = 0;
    virtual const char16_t* GetFrom() const = 0;
    virtual const char16_t* GetTo() const = 0;
    virtual const char16_t* GetBy() const = 0;
    virtual TimeValue GetBegin() const = 0;
    virtual TimeValue GetEnd() const = 0;
    virtual TimeValue GetDuration() const = 0;
    virtual TimeValue GetRepeatCount() const = 0;
    virtual TimeValue GetRepeatDuration() const = 0;
    virtual int32_t GetFill() const = 0;
    virtual int32_t GetAdditive() const = 0;
    virtual int32_t GetAccumulate() const = 0;
};

QUIR_VIEW(IQuirAnimation) {
public:
    virtual int32_t GetRefIDCount() const = 0;
    virtual int32_t GetRefID(int32_t index) const = 0;
    virtual int32_t GetTrigger() const = 0;
    virtual int32_t GetAnimationCount() const = 0;
    virtual IQuirAnimationBase* GetAnimation(int32_t index) = 0;
};

QUIR_VIEW(IQuirPropertyAnimation) {
public:
    virtual const char16_t* GetAttributeName() const = 0;
    // The id of the attribute name in the kind's vocabulary; 0 when none.
    virtual int32_t GetAttributeId() const = 0;
};
class IQuirSimpleAnimation : public IQuirPropertyAnimation {};
class IQuirSetAnimation : public IQuirPropertyAnimation {};
class IQuirColorAnimation : public IQuirPropertyAnimation {};

QUIR_VIEW(IQuirMotionAnimation) {
public:
    virtual const char16_t* GetPath() const = 0;
    virtual int32_t GetRotateType() const = 0;
    virtual double GetRotateAngle() const = 0;
};

QUIR_VIEW(IQuirAnnot) {
public:
    virtual const char16_t* GetCreator() const = 0;
    virtual const char16_t* GetLastModDate() const = 0;
    virtual int32_t GetType() const = 0;
    virtual const char16_t* GetRemark() const = 0;
    virtual const char16_t* GetAssociate() const = 0;
    // Bit `bit` (0 to 4) of Flag as 0 or 1.
    virtual int32_t GetFlagBit(int32_t bit) const = 0;
    // The gallery's signature number of a stamp, else 0.
    virtual int32_t GetSignature() const = 0;
};

// Resources and units.
QUIR_VIEW(IQuirCompositeGraphicUnit) {
public:
    virtual double GetWidth() const = 0;
    virtual double GetHeight() const = 0;
};

QUIR_VIEW(IQuirColorSpace) {};

struct CQuirClipArea;
class CWideString;

QUIR_VIEW(IQuirClips) {
public:
    virtual int32_t GetCount() const = 0;
    // Copies the clip area at `index`: 5 when it is not below the count.
    virtual int32_t GetArea(int32_t index, CQuirClipArea& area) const = 0;
};

// The form data of a file: values by control binding.
QUIR_VIEW(IQuirKind29) {
public:
    virtual int32_t GetValueCount() const = 0;
    // 1 for an empty or unknown name.
    virtual int32_t GetValue(const char16_t* name, CWideString& value) const = 0;
};

QUIR_VIEW(IQuirDrawParam) {
public:
    virtual double GetWidth() const = 0;
    virtual int32_t GetJoin() const = 0;
    virtual int32_t GetCap() const = 0;
    virtual double GetMiterLimit() const = 0;
};

QUIR_VIEW(IQuirFont) {
public:
    virtual bool IsEmbedded() const = 0;
    // True for an embedded font whose FontFileEx carries a cluster entry.
    virtual bool GetEmbeddedFlag() const = 0;
    virtual uint8_t GetUnicodeText() const = 0;
    virtual const char16_t* GetFontName() const = 0;
    virtual const char16_t* GetFamilyName() const = 0;
    virtual int32_t GetItalic() const = 0;
    virtual int32_t GetWeight() const = 0;
    virtual int32_t GetEncoding() const = 0;
};

QUIR_VIEW(IQuirBorder) {
public:
    virtual int32_t GetAppearance() const = 0;
    virtual double GetLineWidth() const = 0;
    virtual void GetColor(CQuirValueArray& color) const = 0;
    virtual int32_t GetType() const = 0;
};

QUIR_VIEW(IQuirPageObject) {
public:
    virtual int32_t GetBaseRef() const = 0;
    virtual int32_t GetDrawParam() const = 0;
    virtual const CGeoRect* GetBoundary() const = 0;
    virtual const CFloatMatrix* GetCTM() const = 0;
    virtual int32_t GetClipCount() const = 0;
};

QUIR_VIEW(IQuirForm) {
public:
    virtual const char16_t* GetName() const = 0;
};

QUIR_VIEW(IQuirParagraphFragment) {
public:
    virtual const char16_t* GetName() const = 0;
    virtual int32_t GetPageID() const = 0;
};

class IQuirLayer;

QUIR_VIEW(IQuirContent) {
public:
    virtual int32_t GetLayerCount() const = 0;
    // The layer at `index`; null out of range.
    virtual IQuirLayer* GetLayer(int32_t index) const = 0;
};

QUIR_VIEW(IQuirImage) {
public:
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual double GetUnitWidth() const = 0;
    virtual double GetUnitHeight() const = 0;
    // 1 an image file, 2 an item of an image file cluster, 0 without a source.
    virtual int32_t GetDataSourceKind() const = 0;
};

// Form controls.
QUIR_VIEW(IQuirControl) {
public:
    // 1 Button, 2 ImageField, 3 CheckBox, 4 RadioGroup, 5 Radio, 6 TextField,
    // 7 RichTextField, 8 DropdownList, 9 ListBox.
    virtual int32_t GetControlType() const = 0;
    virtual const char16_t* GetBinding() const = 0;
    virtual double GetWidth() const = 0;
    virtual double GetHeight() const = 0;
    virtual uint8_t GetDisabled() const = 0;
    virtual const char16_t* GetStyleName() const = 0;
    virtual const char16_t* GetPromptText() const = 0;
    virtual int32_t GetCaptionCount() const = 0;
    // The caption text object's IQuirPageObject; null out of range.
    virtual IQuirPageObject* GetCaption(int32_t index) = 0;
    virtual IQuirBorder* GetBorder() = 0;
    // Alpha, red, green, blue of the background colour: 1 without one.
    virtual int32_t GetBackgroundColor(int32_t argb[4]) const = 0;
};

QUIR_VIEW(IQuirButton) {
public:
    virtual int32_t GetHighlighting() const = 0;
};

// The content box of a control kind.
QUIR_VIEW(IQuirBoxedControl) {
public:
    virtual void GetUIBoundary(CGeoRect& box) const = 0;
    // The kind's own frame: its border (null without one) and background
    // colour (1 without one).
    virtual IQuirBorder* GetUIBorder() = 0;
    virtual int32_t GetUIBackgroundColor(int32_t argb[4]) const = 0;
};

// The text style of text fields and list controls: 1 without one; the
// outputs a caller does not want may be null.
QUIR_VIEW(IQuirStyledControl) {
public:
    virtual int32_t GetTextStyle(int32_t* hAlign, int32_t* vAlign, const char16_t** face, double* size,
                                 int32_t argb[4]) const = 0;
};

class IQuirImageField : public IQuirBoxedControl {
public:
    virtual uint8_t GetScaleToFit() const = 0;
    virtual uint8_t GetAnisotropic() const = 0;
};

class IQuirCheckBox : public IQuirBoxedControl {
public:
    virtual int32_t GetShape() const = 0;
    virtual int32_t GetMark() const = 0;
    virtual uint8_t GetAllowNeutral() const = 0;
    virtual const char16_t* GetOnValue() const = 0;
    virtual const char16_t* GetOffValue() const = 0;
    virtual const char16_t* GetNeutralValue() const = 0;
};

class IQuirRadio : public IQuirBoxedControl {
public:
    virtual void GetPos(CGeoPoint& point) const = 0;
    virtual const char16_t* GetValue() const = 0;
    virtual int32_t GetShape() const = 0;
    virtual int32_t GetMark() const = 0;
};

QUIR_VIEW(IQuirRadioGroup) {
public:
    virtual int32_t GetRadioCount() const = 0;
    virtual IQuirRadio* GetRadio(int32_t index) = 0;
};

class IQuirTextField : public IQuirBoxedControl, public IQuirStyledControl {
public:
    virtual uint8_t GetEchoChar() const = 0;
    virtual uint8_t GetReadOnly() const = 0;
    virtual uint8_t GetNumberOnly() const = 0;
    virtual uint8_t GetMultipleLine() const = 0;
    virtual uint8_t GetVertical() const = 0;
    virtual uint8_t GetRightToLeft() const = 0;
    virtual double GetLineSpacing() const = 0;
    virtual int32_t GetMaxChars() const = 0;
};

QUIR_VIEW(IQuirRichTextField) {};

// The two list controls.
class IQuirChoiceControl : public IQuirBoxedControl, public IQuirStyledControl {
public:
    virtual double GetItemHeight() const = 0;
    virtual int32_t GetItemCount() const = 0;
    // The item's value and text; both null beyond the count.
    virtual void GetItem(int32_t index, const char16_t** value, const char16_t** text) const = 0;
};

class IQuirDropdownList : public IQuirChoiceControl {
public:
    virtual uint8_t GetReadOnly() const = 0;
};

class IQuirListBox : public IQuirChoiceControl {
public:
    virtual uint8_t GetMultipleSelection() const = 0;
};

QUIR_VIEW(IQuirControlStyle) {
public:
    virtual const char16_t* GetName() const = 0;
};

// The forms container of a document, by its CastTo(QUIR_FORMS_INTERFACE).
constexpr int32_t QUIR_FORMS_INTERFACE = 39;
QUIR_VIEW(IQuirForms) {
public:
    // The current value of "form:field", null when it is empty; the text
    // stays valid until the next call. 1 when the form, its data or the
    // field is missing.
    virtual int32_t GetFieldValue(const char16_t* path, const char16_t** text) = 0;
    virtual int32_t GetFormCount() const = 0;
    // Null when the index is outside.
    virtual IQuirForm* GetForm(int32_t index) = 0;
    // Null for a null, empty or unknown name.
    virtual IQuirForm* FindForm(const char16_t* name) = 0;
    virtual IQuirControlStyle* FindControlStyle(const char16_t* name) = 0;
};

// Page content and media.
QUIR_VIEW(IQuirLayer) {
public:
    virtual int32_t GetPageBlockCount() const = 0;
};

QUIR_VIEW(IQuirPageBlock) {
public:
    virtual const CGeoRect* GetBoundary() const = 0;
    virtual int32_t GetLayout() const = 0;
    virtual const char16_t* GetAnchorName() const = 0;
    // Nested page objects and page blocks together.
    virtual int32_t GetChildCount() const = 0;
};

QUIR_VIEW(IQuirTextUnit) {
public:
    virtual uint8_t GetStroke() const = 0;
    virtual uint8_t GetFill() const = 0;
    virtual double GetHScale() const = 0;
    virtual int32_t GetReadDirection() const = 0;
    virtual int32_t GetCharDirection() const = 0;
    // The number of runs the text layer has linked for the unit.
    virtual int32_t GetRunCount() const = 0;
};

QUIR_VIEW(IQuirMediaView) {
public:
    virtual const char16_t* GetType() const = 0;
    virtual const char16_t* GetTitle() const = 0;
    virtual double GetUnitWidth() const = 0;
    virtual double GetUnitHeight() const = 0;
};

class IQuirAudio : public IQuirMediaView {
public:
    virtual int32_t GetIconType() const = 0;
};

class IQuirVideo : public IQuirMediaView {
public:
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual int32_t GetRotate() const = 0;
    // 0 no poster, 1 a frame of the video, 2 an image.
    virtual int32_t GetPosterKind() const = 0;
    // The poster image when the kind is 2 and the image was found, else null.
    virtual IQuirImage* GetPosterImage() = 0;
};

QUIR_VIEW(IQuirScript) {
public:
    virtual int32_t GetLanguageType() const = 0;
    virtual const char16_t* GetCode() const = 0;
    virtual int32_t GetIncludeCount() const = 0;
};

QUIR_VIEW(IQuirTemplatePage) {
public:
    // The first view interface of the object the template page holds; null
    // while it holds none.
    virtual IQuirObject* GetHeldObject() const = 0;
};

QUIR_VIEW(IQuirOutlineElem) {
public:
    virtual const char16_t* GetTitle() const = 0;
    virtual uint8_t GetExpanded() const = 0;
    // The flag byte kept beside the text colour.
    virtual uint8_t GetColorFlag() const = 0;
    virtual int32_t GetChildCount() const = 0;
};
QUIR_VIEW(IQuirOutlines) {};

// Structure.
QUIR_VIEW(IQuirParagraph) {
public:
    virtual const char16_t* GetName() const = 0;
    virtual int32_t GetStyleID() const = 0;
};

QUIR_VIEW(IQuirSection) {
public:
    virtual const char16_t* GetName() const = 0;
    virtual int32_t GetType() const = 0;
    // Paragraphs first, then subsections.
    virtual int32_t GetChildCount() const = 0;
};

QUIR_VIEW(IQuirStory) {
public:
    virtual const char16_t* GetName() const = 0;
    virtual int32_t GetSectionCount() const = 0;
};

// A piece's advanced layout attributes as read.
struct QuirPieceAdvAttr {
    int32_t Wrapping;
    int32_t Ascent;
    uint8_t hasLineCount;
    int32_t LineCount;
    uint8_t hasFitLine;
    uint8_t FitLine;
};

class IQuirReferenceObjList;

QUIR_VIEW(IQuirPiece) {
public:
    virtual const char16_t* GetName() const = 0;
    virtual int32_t GetType() const = 0;
    virtual int32_t GetAlign() const = 0;
    // 1 without AdvAttr, else 0.
    virtual int32_t GetAdvAttr(QuirPieceAdvAttr* record) const = 0;
    // 0 outside the list.
    virtual int32_t GetReferenceBlock(int32_t index) const = 0;
    // Null without a reference list.
    virtual IQuirReferenceObjList* GetReferenceObjList() = 0;
    virtual int32_t GetStyleID() const = 0;
    virtual uint8_t GetVisible() const = 0;
    virtual const char16_t* GetAlternativeText() const = 0;
    // AdvAttr's values; 1 and 1000 without AdvAttr.
    virtual int32_t GetWrapping() const = 0;
    virtual int32_t GetAscent() const = 0;
    virtual int32_t GetReferenceBlockCount() const = 0;
};

QUIR_VIEW(IQuirMarker) {
public:
    virtual int32_t GetType() const = 0;
    virtual int32_t GetValue() const = 0;
};

QUIR_VIEW(IQuirRubyGroup) {
public:
    virtual int32_t GetAlign() const = 0;
    virtual int32_t GetPosition() const = 0;
    virtual int32_t GetRubyCount() const = 0;
};

// One entry of a reference list; GetEntry copies the IDs into a new[] array
// that FreeEntry deletes (null and 0 for an entry without IDs).
struct QuirReferenceEntry {
    int32_t StyleID;
    int32_t* IDs;
    int32_t Count;
};

QUIR_VIEW(IQuirReferenceObjList) {
public:
    virtual int32_t GetCount() const = 0;
    // 5 outside the list, 8 without memory, else 0.
    virtual int32_t GetEntry(int32_t index, QuirReferenceEntry* entry) const = 0;
    virtual void FreeEntry(QuirReferenceEntry* entry) const = 0;
};

// A piece style's paragraph text values: the colour as alpha, red, green
// and blue, then alignment (0 left, 1 right, 2 centre, 3 justify), indent,
// line gap and paragraph spacing.
struct QuirStyleTextRecord {
    int32_t Alpha, Red, Green, Blue;
    int32_t Align;
    double Indent, LineGap, ParaSpacing;
};

// A piece style's font: texts null when empty; Italic and Bold 1 when set.
struct QuirStyleFontRecord {
    const char16_t* Name;
    double Size;
    const char16_t* Encoding;
    int32_t Italic;
    int32_t Bold;
};

QUIR_VIEW(IQuirPieceStyle) {
public:
    virtual const char16_t* GetName() const = 0;
    virtual int32_t GetFontCount() const = 0;
    virtual int32_t GetType() const = 0;
    // 1 without the record, else 0.
    virtual int32_t GetText(QuirStyleTextRecord* record) const = 0;
    // 1 for no such font, else 0.
    virtual int32_t GetFont(int32_t index, QuirStyleFontRecord* record) const = 0;
    // Left, right, top, bottom: 1 without a margin, else 0.
    virtual int32_t GetMargin(double margins[4]) const = 0;
};

QUIR_VIEW(IQuirTimeLine) {
public:
    virtual int32_t GetAnimationCount() const = 0;
};

#undef QUIR_VIEW

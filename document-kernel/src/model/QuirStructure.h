#pragma once
// The structure part (stories, sections, paragraphs and their fragments),
// the style table and the forms part.
#include "model/QuirControls.h"

class CQuirReferenceObj {
public:
    int32_t StyleID = 0;
    std::vector<int32_t> RefIDList;
};

class CQuirReferenceObjList final : public CQuirModelNode, public IQuirReferenceObjList {
    QUIR_MODEL_CLASS("ReferenceObjList")
    QUIR_VIEW_INTERFACE(QUIR_ID_REFERENCE_OBJ_LIST, IQuirReferenceObjList, CQuirModelNode)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetCount() const override { return static_cast<int32_t>(ReferenceObj.size()); }
    int32_t GetEntry(int32_t index, QuirReferenceEntry* entry) const override;
    void FreeEntry(QuirReferenceEntry* entry) const override;
    // A deep copy: null when any part of it cannot be made.
    std::unique_ptr<CQuirReferenceObjList> Clone() const;
    // True when any entry holds the ID.
    bool ContainsID(int32_t id) const;
    // True when some entry holds at least one ID.
    bool HasIDs() const;
    std::vector<std::unique_ptr<CQuirReferenceObj>> ReferenceObj;
};

// Pieces, markers and ruby groups: the items their last emission produced
// and the union of the boxes of the page objects behind them (left, top,
// right, bottom).
class CQuirFragmentItem : public CQuirModelNode {
    QUIR_MODEL_CLASS("FragmentItem")
    // 0 piece, 1 marker, 2 ruby group.
    virtual int32_t GetChildKind() const { return -1; }
    virtual bool RefersToObject(int32_t /*blockId*/, int32_t /*objectId*/) const { return false; }
    bool HasEmptyBox() const { return Box[2] == Box[0] && Box[3] == Box[1]; }
    int32_t EmittedCount = 0;
    double Box[4] = {0.0, 0.0, 0.0, 0.0};
};

struct CQuirCombineLines {
    int32_t LineCount = 2;
};

struct CQuirHorizontalInVertical {
    uint8_t FitLine = 0;
};

struct CQuirAdvAttr {
    int32_t Wrapping = 1;
    int32_t Ascent = 1000;
    std::unique_ptr<CQuirCombineLines> CombineLines;
    std::unique_ptr<CQuirHorizontalInVertical> HorizontalInVertical;
};

class CQuirPiece final : public CQuirFragmentItem, public IQuirPiece {
    QUIR_MODEL_CLASS("Piece")
    QUIR_VIEW_INTERFACE(QUIR_ID_PIECE, IQuirPiece, CQuirFragmentItem)
    const char16_t* GetName() const override { return Name ? TextOrNull(*Name) : nullptr; }
    int32_t GetStyleID() const override { return StyleID; }
    uint8_t GetVisible() const override { return Visible; }
    const char16_t* GetAlternativeText() const override { return AlternativeText ? TextOrNull(*AlternativeText) : nullptr; }
    int32_t GetWrapping() const override { return AdvAttr ? AdvAttr->Wrapping : 1; }
    int32_t GetAscent() const override { return AdvAttr ? AdvAttr->Ascent : 1000; }
    int32_t GetReferenceBlockCount() const override
    {
        return ReferenceBlockList ? static_cast<int32_t>(ReferenceBlockList->size()) : 0;
    }
    int32_t GetType() const override { return Type; }
    int32_t GetAlign() const override { return Align; }
    int32_t GetAdvAttr(QuirPieceAdvAttr* record) const override;
    int32_t GetReferenceBlock(int32_t index) const override;
    IQuirReferenceObjList* GetReferenceObjList() override { return ReferenceObjList.get(); }
    CQuirWriterAdapter* GetWriterAdapter() override;
    ~CQuirPiece() override { delete ReferenceBlockList; }

    // Editing (model/StoryContent.cpp). A piece keeps block IDs or a
    // reference list, never both: appending blocks drops the list, making
    // the list drops the blocks. 5 for no IDs, 8 without memory.
    int32_t AppendReferenceBlocks(const int32_t* ids, int32_t count);
    void ClearReferenceBlockList();
    // Null without memory.
    CQuirReferenceObjList* GetOrCreateReferenceObjList();
    void RemoveReferenceObjList();
    // Mark the piece changed only when the value differs.
    void SetWrapping(int32_t wrapping);
    void SetAscent(int32_t ascent);
    // Wrapping and Ascent copied, the line count and fit-line flag set when
    // the record has them and removed otherwise: 0, or 8 without memory.
    int32_t SetAdvAttr(const QuirPieceAdvAttr& record);
    // A copy with every value and reference: null when a part cannot be made.
    std::unique_ptr<CQuirPiece> ClonePiece() const;
    int32_t GetChildKind() const override { return 0; }
    // The reference list holds the object, or the block list the block.
    bool RefersToObject(int32_t blockId, int32_t objectId) const override;
    std::unique_ptr<CWideString> Name;
    int32_t Type = 0;
    int32_t StyleID = 0;
    uint8_t Visible = 1;
    int32_t Align = 0;
    int32_t Alternative = 0;
    std::unique_ptr<CWideString> AlternativeText;
    std::unique_ptr<CQuirAdvAttr> AdvAttr;
    std::unique_ptr<CQuirReferenceObjList> ReferenceObjList;
    std::vector<int32_t>* ReferenceBlockList = nullptr;  // owned, made on first use
};

class CQuirMarker final : public CQuirFragmentItem, public IQuirMarker {
    QUIR_MODEL_CLASS("Marker")
    QUIR_VIEW_INTERFACE(QUIR_ID_MARKER, IQuirMarker, CQuirFragmentItem)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetType() const override { return Type; }
    int32_t GetValue() const override { return Value; }
    int32_t GetChildKind() const override { return 1; }
    int32_t Type = 0;
    int32_t Value = 0;
    bool Emitted = false;
};

class CQuirRuby final : public CQuirModelNode {
    QUIR_MODEL_CLASS("Ruby")
    CQuirReferenceObjList GuideText;
    CQuirReferenceObjList Base;
};

class CQuirRubyGroup final : public CQuirFragmentItem, public IQuirRubyGroup {
    QUIR_MODEL_CLASS("RubyGroup")
    QUIR_VIEW_INTERFACE(QUIR_ID_RUBY_GROUP, IQuirRubyGroup, CQuirFragmentItem)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetAlign() const override { return Align; }
    int32_t GetPosition() const override { return Position; }
    int32_t GetRubyCount() const override { return static_cast<int32_t>(Ruby.size()); }
    int32_t GetChildKind() const override { return 2; }
    // Some ruby's base or guide text holds the object.
    bool RefersToObject(int32_t blockId, int32_t objectId) const override;
    int32_t Align = 0;
    int32_t Position = 0;
    QuirList<CQuirRuby> Ruby;
};

class CQuirParagraphFragment final : public CQuirModelNode, public IQuirParagraphFragment {
    QUIR_MODEL_CLASS("ParagraphFragment")
    QUIR_VIEW_INTERFACE(QUIR_ID_PARAGRAPH_FRAGMENT, IQuirParagraphFragment, CQuirModelNode)
    CQuirWriterAdapter* GetWriterAdapter() override;
    const char16_t* GetName() const override { return Name ? TextOrNull(*Name) : nullptr; }
    int32_t GetPageID() const override { return PageID; }
    std::unique_ptr<CWideString> Name;
    int32_t PageID = 0;
    // Pieces, markers and ruby groups in document order.
    QuirList<CQuirFragmentItem> Items;
};

class CQuirStoryItem : public CQuirModelNode {
    QUIR_MODEL_CLASS("StoryItem")
};

class CQuirParagraph final : public CQuirStoryItem, public IQuirParagraph {
    QUIR_MODEL_CLASS("Paragraph")
    QUIR_VIEW_INTERFACE(QUIR_ID_PARAGRAPH, IQuirParagraph, CQuirStoryItem)
    CQuirWriterAdapter* GetWriterAdapter() override;
    const char16_t* GetName() const override { return Name ? TextOrNull(*Name) : nullptr; }
    int32_t GetStyleID() const override { return StyleID; }
    std::unique_ptr<CWideString> Name;
    int32_t StyleID = 0;
    QuirList<CQuirParagraphFragment> Fragment;
};

class CQuirSection final : public CQuirStoryItem, public IQuirSection {
    QUIR_MODEL_CLASS("Section")
    QUIR_VIEW_INTERFACE(QUIR_ID_SECTION, IQuirSection, CQuirStoryItem)
    CQuirWriterAdapter* GetWriterAdapter() override;
    const char16_t* GetName() const override { return TextOrNull(Name); }
    int32_t GetType() const override { return Type; }
    int32_t GetChildCount() const override { return static_cast<int32_t>(Paragraph.size() + SubSection.size()); }
    ~CQuirSection() override { DestroyFlat(SubSection, &CQuirSection::SubSection); }
    CWideString Name;
    int32_t Type = 0;
    QuirList<CQuirParagraph> Paragraph;
    QuirList<CQuirSection> SubSection;
};

class CQuirStory final : public CQuirModelNode, public IQuirStory {
    QUIR_MODEL_CLASS("Story")
    QUIR_VIEW_INTERFACE(QUIR_ID_STORY, IQuirStory, CQuirModelNode)
    CQuirWriterAdapter* GetWriterAdapter() override;
    const char16_t* GetName() const override { return TextOrNull(Name); }
    int32_t GetSectionCount() const override { return static_cast<int32_t>(Section.size()); }
    CWideString Name;
    QuirList<CQuirSection> Section;
};

struct CQuirStructureRoot {
    CWideString Styles;
    QuirList<CQuirStory> Story;
};

// Structure walks (model/StructureWalks.cpp). An outline entry: kind 0 story,
// 1 section; its position in the list; its depth (0 story, 1 a section of
// the story, one more per nesting); the name, null when empty (not owned).
struct QuirOutlineEntry {
    int32_t kind;
    int32_t ordinal;
    int32_t depth;
    const char16_t* name;
};
void AppendOutlineEntries(std::vector<QuirOutlineEntry>& entries, const CQuirStory& story);
void AppendSectionOutline(const CQuirSection& section, int32_t depth, std::vector<QuirOutlineEntry>& entries);
// Every paragraph below the node in reading order (a section's paragraphs,
// then its subsections).
void CollectParagraphs(const CQuirStory& story, std::vector<CQuirParagraph*>& paragraphs);
void CollectParagraphs(const CQuirSection& section, std::vector<CQuirParagraph*>& paragraphs);
// `target` counts stories and sections in outline order; the caller starts
// with counter 0 and asks the stories in order. On true the node covers the
// paragraphs counter .. end - 1 of the list CollectParagraphs gives over all
// stories.
bool FindParagraphRange(int32_t& target, const CQuirStory& story, int32_t& counter, int32_t& end);

// A script's full text: the full texts of the scripts it includes (looked
// up by ID, kind 11; IDs not found are skipped), in order, then its own
// code. A script already on the chain of includes is skipped, so a cycle
// ends. 1 when the script has includes and no lookup, else 0.
class CQuirScript;
class CQuirResourceHolder;
int32_t CollectScriptText(const CQuirScript& script, CQuirResourceHolder* resources, CWideString& out);
using QuirScriptLookup = CQuirScript* (*)(void* context, int32_t id);
int32_t CollectScriptText(const CQuirScript& script, QuirScriptLookup lookup, void* context, CWideString& out);

// Style table.
struct CQuirStyleText {
    CQuirValueArray Color = OpaqueColor(0, 0, 0);
    int32_t Align = 0;
    double Indent = 2.0;
    double LineGap = 1.0;
    double ParaSpacing = 0.0;
};

struct CQuirStyleFont {
    CWideString Name;
    double Size = 10.0;
    CWideString Encoding;
    int32_t Style = 0;
    int32_t Weight = 0;
};

struct CQuirStyleBackground {
    CQuirValueArray BgColor = OpaqueColor(255, 255, 255);
    CWideString BgImage;
};

struct CQuirMargin {
    double Left = 0.0;
    double Right = 0.0;
    double Top = 0.0;
    double Bottom = 0.0;
};

class CQuirPieceStyle final : public CQuirResourceObject, public IQuirPieceStyle {
    QUIR_RESOURCE_CLASS("PieceStyle", 4)
    QUIR_VIEW_INTERFACE(QUIR_ID_PIECE_STYLE, IQuirPieceStyle, CQuirResourceObject)
    const char16_t* GetName() const override { return Name ? TextOrNull(*Name) : nullptr; }
    int32_t GetFontCount() const override { return static_cast<int32_t>(Font.size()); }
    int32_t GetType() const override { return Type; }
    int32_t GetText(QuirStyleTextRecord* record) const override;
    int32_t GetFont(int32_t index, QuirStyleFontRecord* record) const override;
    int32_t GetMargin(double margins[4]) const override;
    CQuirWriterAdapter* GetWriterAdapter() override;

    // Setters (model/StoryContent.cpp): each applies the same change to the
    // working copy first, then to the style, and marks the style changed
    // (a working copy never marks anything). The text colour becomes ARGB.
    int32_t SetText(const QuirStyleTextRecord& record);
    // 1 for no such font.
    int32_t SetFont(int32_t index, const QuirStyleFontRecord& record);
    int32_t AddFont(const QuirStyleFontRecord& record);
    int32_t SetMargin(const double margins[4]);
    void SetName(const char16_t* name);
    void SetType(int32_t type);
    // The record setters the reader and the defaults use (colours keep their type).
    int32_t SetTextRecord(const CQuirStyleText& text);
    int32_t AddFontEntry(const CQuirStyleFont& font);
    int32_t SetBackground(const CQuirStyleBackground& background);
    int32_t SetMarginRecord(const CQuirMargin& margin);
    // A default font, text, background and margin.
    void InitDefaults();
    // Values with the defaults of a style without the record.
    uint32_t GetColorARGB() const;
    int32_t GetAlign() const { return Text ? Text->Align : 0; }
    double GetIndent() const { return Text ? Text->Indent : 2.0; }
    double GetLineGap() const { return Text ? Text->LineGap : 1.0; }
    double GetParaSpacing() const { return Text ? Text->ParaSpacing : 0.0; }
    const CQuirStyleFont* GetFontEntry(int32_t index) const;
    // The copy every change is applied to as well, made on first request;
    // null for a copy itself.
    CQuirPieceStyle* GetWorkingCopy();
    void DiscardWorkingCopy() { WorkingCopy.reset(); }
    // A detached copy with the same ID that is a working copy; null without memory.
    static std::unique_ptr<CQuirPieceStyle> CloneStyle(const CQuirPieceStyle& style);
    std::unique_ptr<CQuirPieceStyle> WorkingCopy;
    bool IsWorkingCopy = false;
    std::unique_ptr<CWideString> Name;
    int32_t Type = 0;
    int32_t Base = 0;
    std::unique_ptr<CQuirStyleText> Text;
    std::vector<std::unique_ptr<CQuirStyleFont>> Font;
    std::unique_ptr<CQuirStyleBackground> Background;
    std::unique_ptr<CQuirMargin> Margin;
};

// The style list in document order (owns the styles) and an index of the
// same styles by ascending ID, rebuilt after every change and load. The
// operations live with the reflow (reflow/StyleTable.cpp, StyleSheet.cpp).
struct CQuirStyleTable {
    QuirList<CQuirPieceStyle> PieceStyle;
    std::vector<CQuirPieceStyle*> IdIndex;
    CQuirPieceStyle DefaultStyle;
    // What a text piece brings itself to the block layout: bit 0 its font,
    // bit 1 its size, bits 2 and 3 clear synthetic italic and bold, bit 4
    // its colours and text scale.
    int32_t TextFlags = -1;
    uint8_t FontSizeLimited = 0;
    double FontSizeLimit = 10.0;
    int32_t WritingDirection = 0;  // 0 horizontal, 1 vertical
    int32_t Hyphenation = 0;
    uint8_t LineOption = 1;

    void RebuildIndex();
    // Inserts a new style with `id` at `position` (clamped to the count): 0,
    // or 8 without memory (list and index unchanged).
    int32_t InsertNewStyle(size_t position, int32_t id, CQuirPieceStyle** style);
    // 5 for an empty table or an index out of range.
    int32_t RemoveAt(int32_t index);
    int32_t RemoveAll();
    CQuirPieceStyle* GetStyleAt(int32_t index) const;
    // Sizes <= 0 are ignored; disabling keeps the size.
    void SetFontSizeLimit(double size, bool enable);
    bool GetFontSizeLimit(double* size) const;
    void ClampFontSize(double& size) const;
    // One rule per style (".style<ID>"), margins scaled by `unit` (millimetres
    // per document unit): 1 for an empty table (out untouched), else 0.
    int32_t BuildCSS(CWideString& out, double unit) const;
    // The sheet as a new[] array the caller frees with delete[]: 0, or 8.
    int32_t GetCSS(char16_t** out, double unit) const;
};

struct CQuirFormsRoot {
    QuirList<CQuirForm> Form;
    QuirList<CQuirControlStyle> ControlStyle;
};

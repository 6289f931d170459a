#pragma once
// What the main header, a document part and a page part read into: the
// header's revision tracks and document bodies with their information, the
// document's common data, page tree, outlines and extensions, and a page's
// area, resources, content, actions and time line.
#include "model/QuirAnimations.h"
#include "model/QuirGraphics.h"

// Main header.
class CQuirDocInfoItem final : public CQuirModelNode {
    QUIR_MODEL_CLASS("DocInfoItem")
    std::vector<CQuirIdPair> DocRevision;
};

class CQuirCreatorInfo final : public CQuirModelNode {
    QUIR_MODEL_CLASS("CreatorInfo")
    // The text setters store without reporting a change: the document
    // information that fills them reports it.
    void SetCreator(const char16_t* text) { AssignTextMember(Creator, text); }
    void SetCreationDate(const char16_t* text) { AssignTextMember(CreationDate, text); }
    void SetVersion(const char16_t* text) { AssignTextMember(Version, text); }
    void SetCreatorID(const char16_t* text) { AssignTextMember(CreatorID, text); }
    CWideString Creator;
    CWideString CreationDate;
    CWideString Version;
    CWideString CreatorID;
};

class CQuirModifierInfo final : public CQuirModelNode {
    QUIR_MODEL_CLASS("ModifierInfo")
    void SetModifier(const char16_t* text) { AssignTextMember(Modifier, text); }
    void SetModDate(const char16_t* text) { AssignTextMember(ModDate, text); }
    void SetVersion(const char16_t* text) { AssignTextMember(Version, text); }
    void SetModifierID(const char16_t* text) { AssignTextMember(ModifierID, text); }
    CWideString Modifier;
    CWideString ModDate;
    CWideString Version;
    CWideString ModifierID;
};

class CQuirDocInfo final : public CQuirModelNode {
    QUIR_MODEL_CLASS("DocInfo")
    // The document information interfaces (32, 109) belong to the file's
    // reader over this record: the record answers null for them.
    void* CastTo(int32_t id) override { return id == 32 || id == 109 ? nullptr : CQuirModelNode::CastTo(id); }
    CWideString DocID;
    CWideString Title;
    CWideString Author;
    CWideString Subject;
    CWideString Keywords;
    std::unique_ptr<CQuirCreatorInfo> CreatorInfo;
    CWideString ModDate;
    std::unique_ptr<CQuirModifierInfo> ModifierInfo;
    CWideString DocType;
    CWideString Cover;
    std::vector<CQuirNameValue> CustomInfo;
    CWideString Metadata;

    int32_t GetCustomInfoCount() const { return static_cast<int32_t>(CustomInfo.size()); }
    // Deletes the record when there is one; the change is reported in either case.
    void* RemoveCreatorInfo();
    void* RemoveModifierInfo();
};

class CQuirDocBody final : public CQuirModelNode {
    QUIR_MODEL_CLASS("DocBody")
    CWideString SecDescription;
    CWideString DocRoot;
    std::unique_ptr<CQuirDocInfo> DocInfo;
};

// The main header "/__main.xml"; the first reading fills the three attributes only.
struct CQuirMainHeader {
    int32_t Version = 0;
    int32_t PhysicalModel = 0;
    int32_t SubsetType = 0;
    QuirList<CQuirDocInfoItem> RevisionTrack;
    QuirList<CQuirDocBody> DocBody;
};

// Document part.
struct CQuirPageArea {
    CGeoRect PhysicalBox;
    CGeoRect ApplicationBox;
    CGeoRect ContentBox;
    CGeoRect BleedBox;
};

// The same record, or each of the four boxes within 0.0001 per coordinate.
bool PageAreasEqual(const CQuirPageArea& a, const CQuirPageArea& b);

struct CQuirReadingMode {
    int32_t ScreenSize = 2;
    int32_t Type = 0;
};

struct CQuirPreferredReadingMode {
    int32_t DefaultType = 0;
    std::vector<CQuirReadingMode> ReadingMode;
};

struct CQuirCommonData {
    double DefaultUnit = 0.1;
    int32_t MaxUnitID = 0;
    CQuirPageArea PageArea;
    std::vector<CWideString> PublicRes;
    QuirList<CQuirTemplatePage> TemplatePage;
    int32_t DefaultCS = 0;
    std::unique_ptr<CQuirPreferredReadingMode> PreferredReadingMode;
};

struct CQuirPageSection {
    CWideString Title;
    int32_t PageSeqBegin = 1;
    int32_t PageSeqEnd = 1;
    int32_t PageNumBegin = 1;
    int32_t NumberStyle = 0;
    CWideString Prefix;
    CWideString Suffix;
};

struct CQuirPageSections {
    std::vector<CQuirPageSection> PageSection;
};

// Entries of the page tree: a page (kind 0) or a nested page set (kind 1).
class CQuirPageTreeItem {
public:
    virtual ~CQuirPageTreeItem() = default;
    virtual int32_t GetItemKind() const = 0;
};

class CQuirPageRef final : public CQuirPageTreeItem {
public:
    int32_t GetItemKind() const override { return 0; }
    int32_t ID = 0;
    CWideString BaseLoc;
};

class CQuirPageSet final : public CQuirPageTreeItem {
public:
    ~CQuirPageSet() override;
    int32_t GetItemKind() const override { return 1; }
    int32_t Count = 0;
    std::unique_ptr<std::vector<int32_t>> Template;
    // Pages and page sets in document order.
    std::vector<std::unique_ptr<CQuirPageTreeItem>> Items;
};

struct CQuirPages {
    std::unique_ptr<CQuirPageSections> PageSections;
    std::unique_ptr<CQuirPageSet> PageSet;
};

class CQuirOutlineElem : public CQuirModelNode, public IQuirOutlineElem {
    QUIR_MODEL_CLASS("OutlineElem")
    QUIR_VIEW_INTERFACE(QUIR_ID_OUTLINE_ELEM, IQuirOutlineElem, CQuirModelNode)
    CQuirWriterAdapter* GetWriterAdapter() override;
    const char16_t* GetTitle() const override { return TextOrNull(Title); }
    uint8_t GetExpanded() const override { return Expanded; }
    uint8_t GetColorFlag() const override { return ColorFlag; }
    int32_t GetChildCount() const override { return static_cast<int32_t>(OutlineElem.size()); }
    // The flag kept beside TextColor; no attribute binds it.
    uint8_t ColorFlag = 0;
    ~CQuirOutlineElem() override { DestroyFlat(OutlineElem, &CQuirOutlineElem::OutlineElem); }
    // 1250 for an empty Title.
    int32_t CheckComplete() override { return Title.IsEmpty() ? 1250 : 0; }
    CWideString Title;
    uint8_t Expanded = 1;
    std::unique_ptr<CQuirColorRef> TextColor;
    std::unique_ptr<CWideString> TextStyle;
    std::unique_ptr<CQuirActions> Actions;
    QuirList<CQuirOutlineElem> OutlineElem;
};

class CQuirOutlines final : public CQuirOutlineElem, public IQuirOutlines {
    QUIR_MODEL_CLASS("Outlines")
    QUIR_VIEW_INTERFACE(QUIR_ID_OUTLINES, IQuirOutlines, CQuirOutlineElem)
    int32_t CheckComplete() override { return 0; }
};

class CQuirExtPart final : public CQuirModelNode {
    QUIR_MODEL_CLASS("ExtPart")
    CWideString PartID;
    CWideString Name;
    CWideString Version;
    CWideString Author;
    CWideString Company;
    CQuirExtPart() { Data.CQuirNode::Attach(this); }
    // Its name locates the part's data in the package.
    CQuirNamedNode Data;
    int32_t Attach(CQuirNode* parent) override
    {
        int32_t result = CQuirModelNode::Attach(parent);
        Data.CQuirNode::Attach(this);
        return result;
    }
};

class CQuirExtension final : public CQuirModelNode {
    QUIR_MODEL_CLASS("Extension")
    QuirList<CQuirExtPart> ExtPart;
};

// The roots of the document, page and resource parts as the grammars fill
// them; the part objects of the opened file take them over.
struct CQuirDocumentPart {
    std::unique_ptr<CQuirCommonData> CommonData;
    std::unique_ptr<CQuirPages> Pages;
    std::unique_ptr<CQuirOutlines> Outlines;
    CWideString Forms;
    std::unique_ptr<CQuirActions> Actions;
    CWideString StructureRoot;
    CWideString CustomTags;
    std::unique_ptr<CQuirExtension> Extension;
};

// A page's or template page's content part.
struct CQuirPagePart {
    std::unique_ptr<std::vector<int32_t>> Template;
    CQuirPageArea Area;
    std::vector<CWideString> PageRes;
    std::unique_ptr<CQuirContent> Content;
    std::unique_ptr<CQuirActions> Actions;
    std::unique_ptr<CQuirTimeLine> TimeLine;
};

// A resource part.
struct CQuirResPart {
    CWideString BaseLoc;
    QuirList<CQuirResourceGroup> Groups;
};

#pragma once
// The structure part (stories, sections, paragraphs and their fragments),
// the style table and the forms part.
#include "model/QuirControls.h"

class CQuirReferenceObj {
public:
    int32_t StyleID = 0;
    std::vector<int32_t> RefIDList;
};

class CQuirReferenceObjList final : public CQuirModelNode {
    QUIR_MODEL_CLASS("ReferenceObjList")
    std::vector<std::unique_ptr<CQuirReferenceObj>> ReferenceObj;
};

class CQuirFragmentItem : public CQuirModelNode {
    QUIR_MODEL_CLASS("FragmentItem")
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

class CQuirPiece final : public CQuirFragmentItem {
    QUIR_MODEL_CLASS("Piece")
    ~CQuirPiece() override { delete ReferenceBlockList; }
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

class CQuirMarker final : public CQuirFragmentItem {
    QUIR_MODEL_CLASS("Marker")
    int32_t Type = 0;
    int32_t Value = 0;
};

class CQuirRuby final : public CQuirModelNode {
    QUIR_MODEL_CLASS("Ruby")
    CQuirReferenceObjList GuideText;
    CQuirReferenceObjList Base;
};

class CQuirRubyGroup final : public CQuirFragmentItem {
    QUIR_MODEL_CLASS("RubyGroup")
    int32_t Align = 0;
    int32_t Position = 0;
    QuirList<CQuirRuby> Ruby;
};

class CQuirParagraphFragment final : public CQuirModelNode {
    QUIR_MODEL_CLASS("ParagraphFragment")
    std::unique_ptr<CWideString> Name;
    int32_t PageID = 0;
    // Pieces, markers and ruby groups in document order.
    QuirList<CQuirFragmentItem> Items;
};

class CQuirStoryItem : public CQuirModelNode {
    QUIR_MODEL_CLASS("StoryItem")
};

class CQuirParagraph final : public CQuirStoryItem {
    QUIR_MODEL_CLASS("Paragraph")
    std::unique_ptr<CWideString> Name;
    int32_t StyleID = 0;
    QuirList<CQuirParagraphFragment> Fragment;
};

class CQuirSection final : public CQuirStoryItem {
    QUIR_MODEL_CLASS("Section")
    ~CQuirSection() override { DestroyFlat(SubSection, &CQuirSection::SubSection); }
    CWideString Name;
    int32_t Type = 0;
    QuirList<CQuirParagraph> Paragraph;
    QuirList<CQuirSection> SubSection;
};

class CQuirStory final : public CQuirModelNode {
    QUIR_MODEL_CLASS("Story")
    CWideString Name;
    QuirList<CQuirSection> Section;
};

struct CQuirStructureRoot {
    CWideString Styles;
    QuirList<CQuirStory> Story;
};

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

class CQuirPieceStyle final : public CQuirResourceObject {
    QUIR_RESOURCE_CLASS("PieceStyle", 4)
    std::unique_ptr<CWideString> Name;
    int32_t Type = 0;
    int32_t Base = 0;
    std::unique_ptr<CQuirStyleText> Text;
    std::vector<std::unique_ptr<CQuirStyleFont>> Font;
    std::unique_ptr<CQuirStyleBackground> Background;
    std::unique_ptr<CQuirMargin> Margin;
};

struct CQuirStyleTable {
    QuirList<CQuirPieceStyle> PieceStyle;
};

struct CQuirFormsRoot {
    QuirList<CQuirForm> Form;
    QuirList<CQuirControlStyle> ControlStyle;
};

/*
 * Collects what a caller sets on pieces, markers and ruby groups, and declares the functions that
 * turn it into XML. The setters store their values unchecked; types, alignments, positions and
 * version limits are tested only when the writers run, so a bad value shows up as a code from the
 * save. Styles, alternatives and page blocks are kept as object IDs, with 0 for none. Reference
 * lists are created and owned by their piece or ruby group, and the caller fills them through the
 * pointers it gets back.
 */
#pragma once
// The content of reflow fragments: pieces, markers, ruby groups and the
// reference object lists they own. The writers fill the "Piece", "Marker"
// and "RubyGroup" elements that the fragment writer opens.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/WideString.h"
#include "qob/objects/StructureContent.h"

class IXmlWriter;

// One style with the object IDs it applies to. The writer emits the style ID even when it is 0,
// and the ID list even when it is empty.
struct ReferenceObjEntry {
    int32_t styleId = 0;
    std::vector<int32_t> ids;
};

class CQOBReferenceObjList final : public IQOBReferenceObjList
{
public:
    void AddReferenceObj(const ReferenceObjRecord* record) override;

    const std::vector<ReferenceObjEntry>& GetEntries() const { return m_entries; }

private:
    std::vector<ReferenceObjEntry> m_entries;
};

// A piece refers either to page blocks or to reference objects: once m_references exists, the
// writer ignores m_pageBlocks, including blocks added later.
class CQOBPiece final : public IQOBPiece
{
public:
    int32_t GetKind() override { return QOB_ITEM_PIECE; }
    void SetName(const char16_t* name) override;
    void SetType(int32_t type) override { m_type = type; }
    void SetStyle(IQOBPieceStyle* style) override;
    void SetVisible(uint8_t visible) override { m_visible = visible; }
    void SetAlign(int32_t align) override { m_align = align; }
    void SetAlternative(IQOBObject* object) override;
    void SetWrapping(int32_t wrapping) override;
    void AddPageBlock(IQOBPageBlock* block) override;
    IQOBReferenceObjList* GetReferenceObjList() override;
    void SetAlternativeText(const char16_t* text) override;
    void SetAdvAttr(const PieceAdvAttr* attributes) override;
    void AddPageBlockID(int32_t blockId) override;

private:
    // The piece has no getters, so its writer reads the fields directly.
    friend int32_t WritePiece(IXmlWriter* writer, CQOBPiece* piece, int32_t version);

    CWideString m_name;
    // Type 1 is the initial type, for which the writer leaves out the "Type" attribute.
    int32_t m_type = 1;
    int32_t m_styleId = 0;
    uint8_t m_visible = 1;
    int32_t m_align = 0;
    int32_t m_alternativeId = 0;
    std::vector<int32_t> m_pageBlocks;
    CWideString m_alternativeText;
    // Empty until SetWrapping or SetAdvAttr is called; from then on an "AdvAttr" element is
    // written.
    std::optional<PieceAdvAttr> m_advAttr;
    std::unique_ptr<CQOBReferenceObjList> m_references;
};

class CQOBMarker final : public IQOBMarker
{
public:
    int32_t GetKind() override { return QOB_ITEM_MARKER; }
    void SetType(int32_t type) override { m_type = type; }
    void SetValue(int32_t value) override { m_value = value; }

    int32_t GetType() const { return m_type; }
    int32_t GetValue() const { return m_value; }

private:
    // Neither initial value passes WriteMarker, so a marker needs both SetType and SetValue before
    // it is written.
    int32_t m_type = 0;
    int32_t m_value = -1;
};

class CQOBRubyGroup final : public IQOBRubyGroup
{
public:
    // AddRuby stores a pair only when both lists were allocated, so neither pointer is null in
    // m_rubies.
    struct Ruby {
        std::unique_ptr<CQOBReferenceObjList> guideText;
        std::unique_ptr<CQOBReferenceObjList> base;
    };

    int32_t GetKind() override { return QOB_ITEM_RUBY_GROUP; }
    void SetAlign(int32_t align) override { m_align = align; }
    void SetPosition(int32_t position) override { m_position = position; }
    void AddRuby(IQOBReferenceObjList** guideText, IQOBReferenceObjList** base) override;

    int32_t GetAlign() const { return m_align; }
    int32_t GetPosition() const { return m_position; }
    const std::vector<Ruby>& GetRubies() const { return m_rubies; }

private:
    std::vector<Ruby> m_rubies;
    int32_t m_align = 0;
    int32_t m_position = 0;
};

// Fill the open elements "Piece", "Marker", "RubyGroup", and an open
// element holding a reference object list; 0 or the first code.
int32_t WritePiece(IXmlWriter* writer, CQOBPiece* piece, int32_t version);
int32_t WriteMarker(IXmlWriter* writer, CQOBMarker* marker, int32_t version);
int32_t WriteRubyGroup(IXmlWriter* writer, CQOBRubyGroup* group, int32_t version);
int32_t WriteReferenceObjList(IXmlWriter* writer, CQOBReferenceObjList* list, int32_t version);

#pragma once
// The reflow structure family: the structure root with its style table and
// stories, sections, paragraphs and fragments. WriteStructureRoot fills the
// root of "StructureRoot.xml" and stores "StyleTable.xml" beside it.
//
// During a progressive save the structure is written as it grows: once a
// section takes its next child, or a story its next section, the paragraph
// before it (with its fragments and their content) is written into the
// root's call spill (an unnamed file in the document's work folder) and
// freed; the section keeps only how many bytes of calls it took, and
// WriteStructureRoot plays them in their place. The caller no longer uses
// such a paragraph, its fragments or their children.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/WideString.h"
#include "base/XmlCallSpill.h"
#include "qob/objects/StructureContent.h"
#include "qob/objects/Structure.h"

class CQOBStyleTable;
class IXmlWriter;

// Where closed paragraphs go during a progressive save (owned by the root).
struct StructureSpill {
    CXmlCallSpill calls;
    int32_t version = 0;  // of the save the paragraphs are written for
    bool IsOn() const { return calls.IsOpen(); }
};

// Paragraphs written into the spill: the bytes of calls they took, or the
// code writing the first of them gave.
class CQOBSpilledParagraphs final : public IQOBStructureNode
{
public:
    static constexpr int32_t kKind = 0x100;
    int32_t GetKind() override { return kKind; }

    int64_t start = 0;   // the spill's mark before the first
    int64_t length = 0;
    int32_t code = 0;
};

class CQOBFragment final : public IQOBFragment
{
public:
    void SetName(const char16_t* name) override;
    void SetPage(IQOBPage* page) override;
    IQOBPiece* AddPiece() override;
    IQOBMarker* AddMarker() override;
    IQOBRubyGroup* AddRubyGroup() override;
    void SetPageID(int32_t pageId) override { m_pageId = pageId; }

    const std::vector<std::unique_ptr<IQOBFragmentItem>>& GetChildren() const { return m_children; }
    const CWideString& GetName() const { return m_name; }
    int32_t GetPageId() const { return m_pageId; }

private:
    std::vector<std::unique_ptr<IQOBFragmentItem>> m_children;
    CWideString m_name;
    int32_t m_pageId = 0;
};

class CQOBParagraph final : public IQOBParagraph
{
public:
    int32_t GetKind() override { return QOB_NODE_PARAGRAPH; }
    void SetName(const char16_t* name) override;
    void SetStyle(IQOBPieceStyle* style) override;
    IQOBFragment* AddFragment() override;

    const CWideString& GetName() const { return m_name; }
    int32_t GetStyleId() const { return m_styleId; }
    const std::vector<std::unique_ptr<CQOBFragment>>& GetFragments() const { return m_fragments; }

private:
    CWideString m_name;
    int32_t m_styleId = 0;
    std::vector<std::unique_ptr<CQOBFragment>> m_fragments;
};

class CQOBSection final : public IQOBSection
{
public:
    int32_t GetKind() override { return QOB_NODE_SECTION; }
    void SetName(const char16_t* name) override;
    void SetType(int32_t type) override { m_type = type; }
    IQOBSection* AddSubSection() override;
    IQOBParagraph* AddParagraph() override;

    const CWideString& GetName() const { return m_name; }
    int32_t GetType() const { return m_type; }
    const std::vector<std::unique_ptr<IQOBStructureNode>>& GetChildren() const { return m_children; }
    void SetSpill(StructureSpill* spill) { m_spill = spill; }
    // Writes the last paragraph (of the last sub-section, at any depth) into
    // the spill when it is on.
    void CloseLast();

private:
    CWideString m_name;
    int32_t m_type = 0;
    std::vector<std::unique_ptr<IQOBStructureNode>> m_children;
    StructureSpill* m_spill = nullptr;
};

class CQOBStory final : public IQOBStory
{
public:
    void SetName(const char16_t* name) override;
    IQOBSection* AddSection() override;

    const CWideString& GetName() const { return m_name; }
    const std::vector<std::unique_ptr<CQOBSection>>& GetSections() const { return m_sections; }
    void SetSpill(StructureSpill* spill) { m_spill = spill; }
    // CQOBSection::CloseLast of the last section.
    void CloseLast()
    {
        if (!m_sections.empty() && m_sections.back())
            m_sections.back()->CloseLast();
    }

private:
    CWideString m_name;
    std::vector<std::unique_ptr<CQOBSection>> m_sections;
    StructureSpill* m_spill = nullptr;
};

class CQOBStructureRoot final : public IQOBStructureRoot
{
public:
    explicit CQOBStructureRoot(QOBDocumentKey key);
    ~CQOBStructureRoot() override;
    CQOBStructureRoot(const CQOBStructureRoot&) = delete;
    CQOBStructureRoot& operator=(const CQOBStructureRoot&) = delete;

    IQOBStyleTable* GetStyleTable() override;
    IQOBStory* AddStory() override;

    QOBDocumentKey GetDocumentKey() const { return m_documentKey; }
    CQOBStyleTable* GetStyleTableIfAny() const { return m_styleTable.get(); }
    const std::vector<std::unique_ptr<CQOBStory>>& GetStories() const { return m_stories; }
    // From now on closed paragraphs are written for `version` into an
    // unnamed file in `folder` (UTF-16; empty: the private temporary
    // folder). False when no file can be made: the structure then stays in
    // memory as before.
    bool StartSpilling(const CWideString& folder, int32_t version);
    StructureSpill& Spill() { return m_spill; }

private:
    QOBDocumentKey m_documentKey;
    std::unique_ptr<CQOBStyleTable> m_styleTable;
    std::vector<std::unique_ptr<CQOBStory>> m_stories;
    StructureSpill m_spill;
};

// Fills an open "StructureRoot" element and stores "StyleTable.xml" in the
// package writer's current folder (the document folder); 0 or the first code.
int32_t WriteStructureRoot(IXmlWriter* writer, CQOBStructureRoot* root, int32_t subset, int32_t version);
// Fill the open elements "Story", "Section" (or "SubSection"), "Paragraph", "Fragment".
// A section's spilled paragraphs are played from `spill` (null: none may be).
int32_t WriteStory(IXmlWriter* writer, CQOBStory* story, int32_t version, StructureSpill* spill = nullptr);
int32_t WriteSection(IXmlWriter* writer, CQOBSection* section, int32_t version, StructureSpill* spill = nullptr);
int32_t WriteParagraph(IXmlWriter* writer, CQOBParagraph* paragraph, int32_t version);
// Records the element "Paragraph" around WriteParagraph in the spill for its
// version; 0 or the first code.
int32_t SpillParagraph(StructureSpill& spill, CQOBParagraph* paragraph);
int32_t WriteFragment(IXmlWriter* writer, CQOBFragment* fragment, int32_t version);

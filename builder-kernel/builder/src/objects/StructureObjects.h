#pragma once
// The reflow structure family: the structure root with its style table and
// stories, sections, paragraphs and fragments. WriteStructureRoot fills the
// root of "StructureRoot.xml" and stores "StyleTable.xml" beside it.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/WideString.h"
#include "qob/objects/StructureContent.h"
#include "qob/objects/Structure.h"

class CQOBStyleTable;
class IXmlWriter;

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

private:
    CWideString m_name;
    int32_t m_type = 0;
    std::vector<std::unique_ptr<IQOBStructureNode>> m_children;
};

class CQOBStory final : public IQOBStory
{
public:
    void SetName(const char16_t* name) override;
    IQOBSection* AddSection() override;

    const CWideString& GetName() const { return m_name; }
    const std::vector<std::unique_ptr<CQOBSection>>& GetSections() const { return m_sections; }

private:
    CWideString m_name;
    std::vector<std::unique_ptr<CQOBSection>> m_sections;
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

private:
    QOBDocumentKey m_documentKey;
    std::unique_ptr<CQOBStyleTable> m_styleTable;
    std::vector<std::unique_ptr<CQOBStory>> m_stories;
};

// Fills an open "StructureRoot" element and stores "StyleTable.xml" in the
// package writer's current folder (the document folder); 0 or the first code.
int32_t WriteStructureRoot(IXmlWriter* writer, CQOBStructureRoot* root, int32_t subset, int32_t version);
// Fill the open elements "Story", "Section" (or "SubSection"), "Paragraph", "Fragment".
int32_t WriteStory(IXmlWriter* writer, CQOBStory* story, int32_t version);
int32_t WriteSection(IXmlWriter* writer, CQOBSection* section, int32_t version);
int32_t WriteParagraph(IXmlWriter* writer, CQOBParagraph* paragraph, int32_t version);
int32_t WriteFragment(IXmlWriter* writer, CQOBFragment* fragment, int32_t version);

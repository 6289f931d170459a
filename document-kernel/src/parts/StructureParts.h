#pragma once
// The reflow structure of a document read from its parts: the structure part
// and the style table it names.
#include <cstdint>
#include <vector>

#include "base/WideString.h"
#include "model/QuirStructure.h"
#include "model/QuirWriters.h"
#include "zem/QuirObject.h"

class CQuirDocument;
class CQuirSchemaElement;
class IEosStream;
struct CQuirStructureRoot;
struct CQuirStyleTable;

// 1 for a document without a structure part; the reader's code otherwise.
int32_t LoadStructureRoot(CQuirDocument& document, CQuirStructureRoot& root);
// The grammar of a story stored as a part of its own (root "Story", read
// into a CQuirStory): the Story element of the structure part's grammar;
// null when the book's subset and version hold no structure.
CQuirSchemaElement* StoryPartRoot(int32_t version, int32_t subset);
// Reads such a part: 1 for an empty path, 23 when the book holds no
// structure, else the reader's code.
int32_t LoadStoryPart(CQuirDocument& document, const CWideString& path, CQuirStory& story);
// The style table named by the structure part's Styles (beside it): 1191
// when it names none; on success the ID index is rebuilt.
int32_t LoadStyleTable(CQuirDocument& document, const CQuirStructureRoot& root, CQuirStyleTable& table);
// The package path of the style table the structure part names (beside
// it); empty when it names none.
CWideString StyleTablePath(const CQuirDocument& document, const CQuirStructureRoot& root);
// The structure part and the style table written whole into `stream` for a
// target version: 8 without a writer, the element writer's code otherwise.
int32_t WriteStructurePart(IEosStream* stream, const CQuirStructureRoot& root, int32_t version);
int32_t WriteStyleTablePart(IEosStream* stream, const CQuirStyleTable& table, int32_t version);
// Drops the fragments on the pages of `removedPageIds`, then the paragraphs,
// sections and stories that this leaves empty (ones empty before stay).
// True when anything was dropped.
bool PruneStructurePages(CQuirStructureRoot& root, const std::vector<int32_t>& removedPageIds);
// The same for one story (which stays even when emptied).
bool PruneStoryPages(CQuirStory& story, const std::vector<int32_t>& removedPageIds);

// The document's structure root handed out as an object: CastTo(0) gives the
// model, 145 its editing interface, 146 the style table's once the editing
// interface handed it out (parts/StructureRootEdit.cpp). Edits mark the
// document's structure changed; a handed-out style table is written by every
// later save of the document edit.
class CQuirStructureRootObject final : public IQuirStructureRootWriter, public IQuirStyleTableWriter {
public:
    void* CastTo(int32_t id) override;
    // The document whose structure this is; edits need it.
    void SetDocument(CQuirDocument* document) { m_document = document; }

    IQuirStyleTableWriter* GetOrCreateStyleTable() override;
    void RemoveStyleTable() override;
    IQuirStoryWriter* InsertStory(int32_t index) override;
    int32_t MoveStory(int32_t from, int32_t to) override;
    int32_t RemoveStory(int32_t index) override;

    IQuirPieceStyle* GetStyle(int32_t index) override;
    IQuirPieceStyle* FindStyle(int32_t id) override;
    IQuirPieceStyle* InsertStyle(int32_t index) override;
    IQuirPieceStyle* AppendStyle() override;
    int32_t RemoveStyle(int32_t index) override;
    int32_t ClearStyles() override;

    CQuirStructureRoot Root;

private:
    CQuirStyleTable* Styles() const;
    void NoteChanged();

    CQuirDocument* m_document = nullptr;
};

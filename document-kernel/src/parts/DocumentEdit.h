#pragma once
// CQuirDocumentEdit: a document's editing interface (CastTo 108), made on
// first request and owned by the document. Saving in place works, and an
// unsecured document takes password security (written by SaveAs) and
// signatures; reading modes, page sections and extension parts are edited
// in the model and written with the root part. The operations that need
// part writers still to come (segments and permissions, outline, forms,
// structure) answer 7 or null and change nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/WideString.h"
#include "zem/QuirDocument.h"

class CQuirDocument;
class CQuirFileContext;
class CQuirInsertedItems;
class CQuirOutlineElem;
class CQuirPage;
class CQuirResourcePart;
struct CQuirPageArea;
struct CQuirPagePart;
struct CQuirStructureRoot;
class CQuirStructureMerge;
struct CQuirStyleTable;
class CQuirPasswordEdit;

// The Goto destinations of an outline entry and its children at or after
// page `first` move by `delta`.
void ShiftOutlineDestinations(CQuirOutlineElem& entry, int32_t first, int32_t delta);
// Gotos into pages first .. last leave the actions; entries they emptied go
// too.
class CQuirActions;
void DropGotosInto(CQuirActions& actions, int32_t first, int32_t last);
// The same below an outline entry; children left without a target or
// children of their own go. True when the entry itself is left so.
bool DropOutlineGotosInto(CQuirOutlineElem& entry, int32_t first, int32_t last);

class CQuirDocumentEdit final : public IQuirDocumentEdit {
public:
    explicit CQuirDocumentEdit(CQuirDocument* document);
    ~CQuirDocumentEdit() override;

    void* CastTo(int32_t id) override;
    int32_t SaveWithProgress(int32_t mode, void* packageArgument, IQuirSaveProgress* progress) override;
    int32_t SaveWithProgressOnly(int32_t mode, IQuirSaveProgress* progress) override;
    int32_t Save(int32_t mode) override;
    int32_t RemoveSecurity() override;
    int32_t SetUserPassword(const char16_t* password) override;
    int32_t SetAdminPassword(const char16_t* password) override;
    int32_t RemoveSegment(int32_t segmentId) override;
    int32_t ClearSegments() override;
    int32_t AddSegment(int32_t firstPage, int32_t lastPage, int32_t* segmentId) override;
    int32_t AddSegmentPageRange(int32_t segmentId, int32_t first, int32_t last) override;
    int32_t SetSegmentKey(int32_t segmentId, const char16_t* key) override;
    int32_t SetPermission(int32_t segment, int32_t kind, int32_t typeMask) override;
    int32_t SignDocument(int32_t kind, QuirSignKey* key, bool* saved, QuirSignatureAppearance* appearance) override;
    IQuirObject* GetOrCreateOutlines() override;
    void RemoveOutlines() override;
    IQuirObject* GetOrCreateActions() override;
    void RemoveActions() override;
    IQuirObject* GetOrCreateForms() override;
    void RemoveForms() override;
    IQuirObject* GetOrCreateStructureRoot() override;
    void RemoveStructureRoot() override;
    void SetFixOptions(uint8_t fixOutline, uint8_t fixStructure) override;
    int32_t InsertPagesFromFile(const QuirInsertPagesRequest* request) override;
    int32_t InsertPage(int32_t position, IQuirPage* source) override;
    int32_t ReplacePageFromFile(int32_t page, const char16_t* path, int32_t sourcePage, int32_t flags) override;
    int32_t RemovePages(int32_t first, int32_t count) override;
    int32_t RemovePage(int32_t page) override;
    int32_t AddTemplatePage(IQuirObject** templatePage) override;
    int32_t SetDefaultReadingType(int32_t type) override;
    int32_t AddReadingMode(const QuirReadingMode* mode) override;
    int32_t SetReadingMode(int32_t index, const QuirReadingMode* mode) override;
    int32_t RemoveReadingMode(int32_t index) override;
    int32_t SetPageSection(int32_t index, const QuirPageSection* section) override;
    int32_t InsertPageSection(int32_t index, const QuirPageSection* section) override;
    int32_t AppendPageSection(const QuirPageSection* section) override;
    int32_t RemovePageSection(int32_t index) override;
    int32_t ClearPageSections() override;
    int32_t MovePageSection(int32_t from, int32_t to) override;
    int32_t SetExtensionPart(const QuirExtPart* part) override;
    int32_t RemoveExtensionPartAt(int32_t index) override;
    int32_t RemoveExtensionPart(const char16_t* partId) override;
    // A page object of page fromPage onto page toPage (parts/DocumentGraphicUnits.cpp):
    // a copy with a new object ID, or the object itself moved. The page
    // resource parts holding its unit, DrawParam and clips are listed by the
    // target page too. Null, with nothing changed, for bad page numbers, an
    // object not on fromPage, a composite unit (kind 18), an unresolved unit,
    // missing edit permission, and (move) an object the page's timeline
    // animates; a move within one page leaves the object in place.
    IQuirObject* CloneGraphicUnit(int32_t fromPage, IQuirObject* pageObject, int32_t toPage) override;
    IQuirObject* MoveGraphicUnit(int32_t fromPage, IQuirObject* pageObject, int32_t toPage) override;

    // The password security set since the document was opened; null without one.
    CQuirPasswordEdit* GetPasswordEdit() const { return m_passwords.get(); }
    // What the last page operation answering 7 lacked; empty otherwise.
    const std::u16string& GetMissingWriter() const { return m_missing; }
    // A page of another open document brought into `target` (page import):
    // the source page's resource parts (and, with `withDocumentResources`,
    // its document's public parts) copied below a new "Ins_N" folder with the
    // source's IDs moved past this document's, as page insertion copies them;
    // `copied` the source page part read back with the moved IDs (its
    // actions and timeline too), `parts` the package paths of the copied
    // resource parts. Gotos into the source page land on `target` (their
    // views scaled by `scale`), others are dropped from the copies (the
    // source keeps its own). 7 with the
    // missing writer for what the copy cannot follow (a page of the same
    // document, another page unit at a scale other than the unit ratio,
    // members without writers).
    int32_t ImportPageParts(CQuirPage& source, CQuirPage& target, double scale, bool withDocumentResources,
                            std::vector<CWideString>& parts, std::unique_ptr<CQuirPagePart>& copied);

    // The style table the structure's editing interface hands out: the one
    // an insertion merged, else the one the structure part names (read now),
    // else a new one named beside the part. Every later save writes it (its
    // styles' setters mark nothing the save sees); a table without styles is
    // neither stored nor named. Null when it cannot be read or named.
    CQuirStyleTable* EditStyleTable(CQuirStructureRoot& root);
    CQuirStyleTable* GetEditedStyleTable() const { return m_styleTableOut ? m_styleTable.get() : nullptr; }
    // The structure part names no style table afterwards.
    void DropStyleTable(CQuirStructureRoot& root);

private:
    // The password security to edit, made on first use: 23 on QUIR_A, 51
    // without owner access, 7 for a document that has its own security.
    int32_t EnsurePasswordEdit();
    // CloneGraphicUnit (a copy with a new ID) and MoveGraphicUnit.
    IQuirObject* TransferGraphicUnit(int32_t fromPage, IQuirObject* pageObject, int32_t toPage, bool move);

    // The document's parts into the package, then (commit) the package's save.
    int32_t SaveDocument(int32_t mode, void* packageArgument, bool commit, IQuirSaveProgress* progress);

    // Page removal: the checks that every part keeping page references can
    // follow (7 and `m_missing` naming the writer it lacks), the parts of
    // the pages still holding destinations to renumber at the next save,
    // and the items of removed pages deleted by it (`carried`: the parts
    // that stay, see CollectCarriedParts, whose items are kept).
    int32_t CheckPageRemoval(int32_t first, int32_t last, std::vector<CWideString>& carried);
    // The parts carried as stored that may hold page references: template
    // pages, the document's resource parts and the resource parts of every
    // page outside skipFirst..skipLast (7 for a page that fails to load).
    int32_t CollectCarriedParts(int32_t skipFirst, int32_t skipLast, std::vector<CWideString>& carried);
    int32_t SaveRemovedPages(int32_t subset, int32_t version);
    void NoteRemovedPage(const CWideString& partPath, const std::vector<CWideString>& carried);
    // Page insertion: the checks of what the copy cannot follow yet (7 and
    // `m_missing`), and the copies of a source page and resource part.
    int32_t CheckInsertion(CQuirDocument& source, int32_t position, bool append);
    // Pages entered from `position` on: stored page numbers, the outline's and
    // the document's Gotos follow (unless appended); the root part is written.
    void NotePagesInserted(int32_t position, int32_t count, bool append);
    // A page part holding only `area`, named for page `position` and stored
    // (its package path in `path`), entered at `position` with a new ID.
    int32_t EnterBlankPage(int32_t position, const CQuirPageArea& area, std::u16string& path);
    int32_t CopyPage(CQuirPage& page, CQuirInsertedItems& items, int32_t subset, int32_t version,
                     bool withTemplates = true);
    int32_t CopyResourcePart(CQuirResourcePart& part, CQuirInsertedItems& items, int32_t subset, int32_t version);
    int32_t CopyTemplatePage(int32_t id, CQuirFileContext& source, CQuirInsertedItems& items, int32_t subset,
                             int32_t version);
    // The part of a loaded page whose editor changed it, written for the book.
    int32_t SaveEditedPage(int32_t number, int32_t subset, int32_t version);
    // A member of the root part changed: the part is written at the next save.
    void NoteRootChanged();
    // Page insertion's structure (parts/InsertStructure.cpp): the source's
    // stories on the inserted pages and its piece styles made ready before
    // the document changes (null `merge` when there is nothing to take in),
    // then taken in once the pages are in.
    int32_t PrepareInsertedStructure(CQuirDocument& source, int32_t position, int32_t first, int32_t count,
                                     std::shared_ptr<CQuirStructureMerge>& merge);
    void CommitInsertedStructure(CQuirStructureMerge* merge);
    // The structure part read for an edit, kept until it is saved.
    int32_t PruneStructure(const std::vector<int32_t>& removedIds);
    int32_t SaveStructure(int32_t version);

    CQuirDocument* m_document;
    std::u16string m_missing;
    std::vector<std::u16string> m_renumberedParts;
    std::vector<std::u16string> m_removedItems;
    std::shared_ptr<CQuirStructureRoot> m_structure;
    bool m_structureModified = false;
    // The style table an insertion merged styles into, written with the
    // structure part.
    std::shared_ptr<CQuirStyleTable> m_styleTable;
    bool m_styleTableModified = false;
    // The structure's editing interface handed the table out.
    bool m_styleTableOut = false;
    bool m_modified = false;
    bool m_rootModified = false;
    // The outline or the document's actions were handed out for editing:
    // their own writers mark nothing, so every later save writes the root part.
    bool m_holdersOut = false;
    uint8_t m_fixOutline = 1;
    uint8_t m_fixStructure = 1;
    std::unique_ptr<CQuirPasswordEdit> m_passwords;
};

#pragma once
// IQOBDoc: one document of a book file, made by IQOBFile::AddDocument and
// owned by the file. It owns its pages, template pages, document
// information, public resources, object factory and the document-wide
// objects it makes on request. Object IDs are unique within the document
// and count from 1.
//
// During a progressive save (IQOBFile::BeginSave .. EndSave) FlushPages
// writes pages into the package and destroys them; only their IDs stay.
// One thread at a time per document and its file.
#include <cstdint>

#include "qob/QOBForward.h"
#include "qob/QOBTypes.h"

// The document's outline root: the top-level outline entries.
class IQOBOutlineRoot
{
public:
    // A new top-level entry; null when the entry cannot be made.
    virtual IQOBOutline* AddOutlineItem() = 0;
    virtual ~IQOBOutlineRoot() = default;
};

// The document's structure root: the stories of the reflow structure.
class IQOBStructureRoot
{
public:
    virtual IQOBStyleTable* GetStyleTable() = 0;
    virtual IQOBStory* AddStory() = 0;
    virtual ~IQOBStructureRoot() = default;
};

class IQOBDoc
{
public:
    virtual IQOBObjectFactory* GetObjectFactory() = 0;
    // Checked at save: positive.
    virtual void SetDefaultUnit(double unit) = 0;
    // type: QOB_BOX_PHYSICAL .. QOB_BOX_BLEED; other types are ignored.
    virtual void SetPageBox(int32_t type, const QOBPageBox& box) = 0;
    virtual IQOBDocInfo* GetDocInfo() = 0;
    // A new page appended to the document, with the next ID.
    virtual IQOBPage* AddPage() = 0;
    // Takes a page out of the document's page list (it is freed with the document).
    virtual void RemovePage(IQOBPage* page) = 0;
    virtual IQOBTemplatePage* AddTemplatePage() = 0;
    virtual IQOBOutlineRoot* GetOutlines() = 0;
    virtual IQOBResource* GetPublicRes() = 0;
    virtual IQOBSecurity* GetSecurity() = 0;
    virtual IQOBActionList* GetActions() = 0;
    virtual IQOBStructureRoot* GetStructureRoot() = 0;
    virtual IQOBPageSections* CreatePageSections() = 0;
    // Writes and frees the pages not yet written, up to page `count` (a
    // count below 0, or not below the page count, means all). Only during a
    // progressive save; else 1.
    virtual int32_t FlushPages(int32_t count) = 0;
    // As FlushPages, but the last of these pages may still be written on the
    // document's own threads when it answers, so that the caller builds the
    // next pages meanwhile: they are stored, in page order, by the next
    // FlushPages, StoreWrittenPages, a FlushPagesBeside that cannot add its
    // pages to theirs, or the end of the save, which answers their failure
    // as its own. Until then the caller may add pages and make objects but
    // changes nothing that the flushed pages hold or refer to.
    virtual int32_t FlushPagesBeside(int32_t count) { return FlushPages(count); }
    // Stores the pages that FlushPagesBeside left to the document's threads
    // once every one of them is written, without waiting for them (0 while
    // they are not, or when there are none), and lets them go; their failure
    // is answered here.
    virtual int32_t StoreWrittenPages() { return 0; }
    // At most `count` threads write the flushed pages beside the caller (by
    // default one core fewer than the process may use, at most three); 0:
    // the caller writes every page. Takes effect at the first flush that has
    // pages written beside it.
    virtual void LimitPageWriters(int32_t count) {}
    // Pages written so far in a progressive save; -1 outside one.
    virtual int32_t GetWrittenPageCount() = 0;
    virtual void SetDefaultColorSpace(IQOBColorSpace* colorSpace) = 0;
    // 0 Fixed, 1 Reflow.
    virtual void SetDefaultReadingMode(int32_t type) = 0;
    virtual void AddReadingMode(const ReadingModeEntry& mode) = 0;
    virtual ~IQOBDoc() = default;
};

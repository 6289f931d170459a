#pragma once
// CQuirPageDirectory: the "Pages" element of a document's root part over the
// page tree the grammar read: page numbers in tree order, the page of an ID,
// the template list each page inherits from the nearest enclosing set that
// has one, and page insertion and removal that keep the set counts, the
// numbering and the ID map in step. The tree stays owned by the model.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/WideString.h"

struct CQuirPages;
struct CQuirPageSections;
class CQuirPageRef;
class CQuirPageSet;

class CQuirPageDirectory {
public:
    // Takes the tree over; a missing root set gives an empty directory.
    explicit CQuirPageDirectory(std::unique_ptr<CQuirPages> pages);
    ~CQuirPageDirectory();
    CQuirPageDirectory(const CQuirPageDirectory&) = delete;
    CQuirPageDirectory& operator=(const CQuirPageDirectory&) = delete;

    // The load step: every set's count recomputed from its children, the
    // table in tree order and the ID map (a later entry replaces an earlier
    // one of the same ID).
    void Index();
    // Pages in the table.
    int32_t GetCount() const { return static_cast<int32_t>(m_table.size()) - 1; }
    // The root set's count when the tree was indexed.
    int32_t GetLoadedCount() const { return m_loadedCount; }
    // 0 and null outside 1..count.
    int32_t GetPageID(int32_t page) const;
    const std::vector<int32_t>* GetTemplates(int32_t page) const;
    // 0 for an unknown ID.
    int32_t FindPageNumber(int32_t id) const;
    // Fills paths[1..count] with the pages' part paths made absolute against
    // `baseFolder` and gives each page the template list in effect; 1 when
    // `paths` is too short for the pages.
    int32_t AssignPageNumbers(std::vector<CWideString>& paths, const CWideString& baseFolder);
    // A new page `position` (1-based; count + 1 appends); 1 when the tree
    // refuses the position, 8 on memory. The new page takes the template list
    // of the set it goes into (not an enclosing one).
    int32_t InsertPage(int32_t position, int32_t id, const char16_t* baseLoc);
    // 1 when no page has that number.
    int32_t RemovePage(int32_t position);
    // Page sections follow a page inserted at `position`: later ones move
    // up, the one holding the position grows.
    void ShiftSectionsForInsertion(int32_t position);

    const CQuirPageSections* GetSections() const;
    CQuirPages* GetModel() const { return m_pages.get(); }

private:
    struct Entry {
        CQuirPageRef* page;
        const std::vector<int32_t>* templates;
    };
    int32_t InsertInSet(CQuirPageSet& set, int32_t position, std::unique_ptr<CQuirPageRef>& page,
                        const std::vector<int32_t>** templates);
    int32_t RemoveFromSet(CQuirPageSet& set, int32_t position);
    void ShiftSectionsAfterRemoval(int32_t position);

    std::unique_ptr<CQuirPages> m_pages;
    std::vector<Entry> m_table;  // element 0 stays empty
    std::map<int32_t, CQuirPageRef*> m_byId;
    int32_t m_loadedCount = 0;
};

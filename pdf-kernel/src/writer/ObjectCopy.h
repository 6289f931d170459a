#pragma once
// Copying objects of a source document into a new file: the collector
// gathers the objects a value reaches, the number map gives each source
// number its output number, and the object writer serialises a value through
// the map. Sources are never changed: the maps are looked up on every write.
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "writer/ObjectRegistry.h"

class CILXRefTable;

// Source numbers to output numbers, with a second index by output number.
class CPdfNumberMap : public IPdfRenumberMap {
public:
    // Keeps an existing entry of the same source number.
    void Add(int32_t oldNumber, int32_t oldGeneration, int32_t newNumber, int32_t newGeneration);
    // The serialiser's lookup: a number the map lacks answers the miss number
    // when one is set (a free entry of the output, read as null).
    bool Lookup(int32_t number, int32_t generation, int32_t* newNumber, int32_t* newGeneration) override;
    bool Find(int32_t number, int32_t* newNumber) const;
    bool ReverseLookup(int32_t newNumber, int32_t newGeneration, int32_t* oldNumber, int32_t* oldGeneration) const;
    bool KeepNumbers() override { return true; }
    void Remove(int32_t oldNumber, int32_t oldGeneration);
    // References the map lacks name one number of writer that is never
    // written (taken from it on the first miss, kept in slot).
    void SetMissSource(CPdfObjectWriter* writer, int32_t* slot) { m_missWriter = writer; m_missSlot = slot; }
    size_t GetCount() const { return m_byOld.size(); }

private:
    std::unordered_map<int32_t, int32_t> m_byOld;
    std::unordered_map<int32_t, std::pair<int32_t, int32_t>> m_byNew;
    CPdfObjectWriter* m_missWriter = nullptr;
    int32_t* m_missSlot = nullptr;
};

// A page's map: the page's Parent names the output's page tree.
class CPdfParentMap : public IPdfRenumberMap {
public:
    CPdfParentMap(IPdfRenumberMap* base, int32_t parent, int32_t tree) : m_base(base), m_parent(parent), m_tree(tree) {}
    bool Lookup(int32_t number, int32_t generation, int32_t* newNumber, int32_t* newGeneration) override;
    bool KeepNumbers() override { return true; }

private:
    IPdfRenumberMap* m_base;
    int32_t m_parent;
    int32_t m_tree;
};

// The objects reachable from values, each once, in the order met (each
// object before those it reaches). Page dictionaries that are reached are
// collected but not walked, unless the collector walks pages (the save).
class CPdfObjectCollector : public IPdfObjectVisitor {
public:
    using FetchProc = std::function<bool(int32_t number, int32_t generation, CHULObjectHandle* out)>;
    using SkipProc = std::function<bool(int32_t number)>;

    explicit CPdfObjectCollector(CILXRefTable* table, bool walkPages = false) : m_table(table), m_walkPages(walkPages) {}
    ~CPdfObjectCollector() override = default;

    // Walks the value: an indirect value is added first.
    void Visit(const CHULObjectHandle& value) override;
    bool Accept(int32_t number, int32_t generation) override { return Add(number, generation); }
    CILXRefTable* GetXRef() override { return m_table; }

    bool Add(int32_t number, int32_t generation);
    bool AddWithValue(int32_t number, int32_t generation, const CHULObjectHandle& value);
    // Like Visit, the value itself kept as the object of its number.
    bool VisitWithValue(const CHULObjectHandle& value);
    void Exclude(int32_t number, int32_t generation);
    bool IsExcluded(int32_t number) const { return m_excluded.count(number) != 0; }

    size_t GetCount() const { return m_collected.size(); }
    bool GetEntry(size_t index, int32_t* number, int32_t* generation) const;
    bool GetObject(size_t index, CHULObjectHandle* out);

    // Objects found elsewhere first (the save's values in memory).
    void SetFetch(FetchProc fetch) { m_fetch = std::move(fetch); }
    // Objects the output holds already: collected, not walked again.
    void SetSkip(SkipProc skip) { m_skip = std::move(skip); }
    bool Fetch(int32_t number, int32_t generation, CHULObjectHandle* out);

private:
    void Walk();
    void Reach(const CHULObjectHandle& member);

    CILXRefTable* m_table;
    bool m_walkPages;
    std::vector<PdfObjectEntry> m_collected;
    std::unordered_set<int32_t> m_seen;
    std::unordered_set<int32_t> m_excluded;
    std::vector<CHULObjectHandle> m_pending;
    FetchProc m_fetch;
    SkipProc m_skip;
};

// Writes value as object number of the output: "n 0 obj", the value through
// map, "endobj". Streams read from a file go out with their stored bytes, the
// document's encryption undone (and a Crypt filter left out), and a direct
// Length. False when the output failed.
bool PdfWriteObject(CPdfObjectWriter* writer, int32_t number, const CHULObjectHandle& value, IPdfRenumberMap* map);

// A shallow copy of a dictionary (entries shared); indirect with number
// and generation when indirect is set.
CHULObjectHandle PdfCopyDict(const CHULObjectHandle& dict, bool indirect = false, int32_t number = 0,
                             int32_t generation = 0);
CHULObjectHandle PdfCopyArray(const CHULObjectHandle& array);

// The shared steps of the watermark and modify documents.
class CPdfPageCopier {
public:
    CPdfPageCopier(CPdfObjectWriter* writer, int32_t pageTree) : m_writer(writer), m_pageTree(pageTree) {}

    // New numbers, in order of collection, for the collected objects the map lacks.
    bool AssignNumbers(CPdfObjectCollector* collector, CPdfNumberMap* map);
    // The page dictionary under its mapped number with Parent the page tree;
    // answers whether it was written now (false when written before or
    // failed: see Failed).
    bool WritePage(const CHULObjectHandle& page, int32_t parent, CPdfNumberMap* map, int32_t* outNumber);
    // Every collected object not yet written, but page dictionaries; a
    // non-standard Type 1 font gets a unique BaseFont in the output only.
    bool WriteCollected(CPdfObjectCollector* collector, CPdfNumberMap* map);
    // A collector over the document's table for one page, with its parent
    // left out and the objects written already not walked again.
    void PrepareCollector(CPdfObjectCollector* collector, CPdfNumberMap* map, int32_t parent);
    bool Failed() const { return m_writer->Failed(); }

private:
    CPdfObjectWriter* m_writer;
    int32_t m_pageTree;
    int32_t m_fontCounter = 1;
};

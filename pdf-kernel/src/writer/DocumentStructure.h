#pragma once
// The document-level objects of a written file: one flat page tree, the
// source documents' name trees merged into balanced trees of 16 names a leaf
// and 16 kids a node, the form-field list and the catalog.
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "writer/ObjectCopy.h"

class CDLDoc;

struct PdfNameEntry {
    std::string name;  // the key's bytes, whole
    int32_t number = 0;
};

struct PdfNameBucket {
    std::string key;                    // "Dests", "AP", ...
    std::vector<PdfNameEntry> entries;  // ascending by name, unique
};

class CPdfDocumentStructure {
public:
    static constexpr int32_t kCatalogNumber = 1;
    static constexpr int32_t kPageTreeNumber = 2;
    static constexpr size_t kFanOut = 16;

    explicit CPdfDocumentStructure(CPdfObjectWriter* writer) : m_writer(writer) {}

    std::vector<int32_t>& Pages() { return m_pages; }
    bool WritePageTree();
    bool WriteCatalog();

    PdfNameBucket* FindOrCreateBucket(const std::string& key);
    // False when the name is there already (the first to bring it keeps it).
    static bool InsertNameEntry(PdfNameBucket* bucket, PdfNameEntry entry);
    bool CollectDocumentNames(CDLDoc* document, CPdfNumberMap* map);
    // The root's number; false for an empty bucket.
    bool WriteNameTree(const PdfNameBucket& bucket, int32_t* root);
    bool WriteNamesDictionary();

    bool CollectFields(CDLDoc* document, CPdfNumberMap* map);
    bool WriteAcroForm();

    int32_t GetNamesNumber() const { return m_namesNumber; }
    int32_t GetAcroFormNumber() const { return m_acroFormNumber; }
    const std::vector<std::unique_ptr<PdfNameBucket>>& Buckets() const { return m_buckets; }

private:
    struct Node {
        std::string first, last;
        int32_t number = 0;
        std::vector<int32_t> kids;
    };
    void CollectNameTree(CDLDoc* document, const CHULObjectHandle& node, PdfNameBucket* bucket, CPdfNumberMap* map,
                         int32_t depth);
    void CollectNamePairs(CDLDoc* document, const CHULObjectHandle& names, PdfNameBucket* bucket, CPdfNumberMap* map);
    bool WriteNameLeaf(const PdfNameBucket& bucket, size_t low, size_t high, int32_t number);
    bool WriteNameNode(const Node& node);

    CPdfObjectWriter* m_writer;
    std::vector<int32_t> m_pages;
    std::vector<std::unique_ptr<PdfNameBucket>> m_buckets;
    std::vector<int32_t> m_fields;
    std::unordered_set<const void*> m_namesVisited;
    int32_t m_namesNumber = 0;
    int32_t m_acroFormNumber = 0;
};

// A string value's text in PDF syntax (literal, escaped).
std::string PdfStringText(const std::string& bytes);

#pragma once
// CQuirBookReader: reads every XML part of a QUIR book into the model,
// for zemtool, the tests and the benchmark, until the file object of the
// document parts opens books. The package is read with CXdaPackage; the
// main header is read twice (the version-independent root for Version and
// SubsetType, then the schema's own root); every other part is read
// against the root its root element names.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "schema/Diagnostics.h"
#include "schema/PartReader.h"
#include "schema/SchemaItems.h"

class IXdaPackage;
class CSxcPartReader;

struct QuirBookPart {
    std::u16string path;
    int32_t slot = -1;        // QuirRootSlot, -1 for an unknown root
    int32_t result = 0;       // the reader's result
    CQuirPartObject object;   // the part's root object (kept when asked)
};

class CQuirBookReader {
public:
    CQuirBookReader();
    ~CQuirBookReader();
    CQuirBookReader(const CQuirBookReader&) = delete;
    CQuirBookReader& operator=(const CQuirBookReader&) = delete;

    // Opens the package and reads the header's first pass: 0, or 1 with a
    // message (a package that does not open, no "/__main.xml"), 20 for an
    // unrecognised version, 21 for an unrecognised subset.
    int32_t Open(const char* path, std::string& error);
    int32_t GetVersion() const { return m_version; }
    int32_t GetSubset() const { return m_subset; }

    // Reads every ".xml" item; the root objects are kept when `keep` is set.
    // 0, or 1 when a part could not be had from the package.
    int32_t ReadParts(bool keep);
    // Gives each ".xml" item's content (the binary XML of binary parts) to
    // `visit`, in item order; false when an item could not be read.
    using PartVisitor = std::function<void(const std::u16string& path, const std::string& bytes, bool binary)>;
    bool VisitParts(const PartVisitor& visit);
    // The same for the parts stored as XML text only.
    bool ExtractParts(const std::function<void(const std::u16string& path, const std::string& bytes)>& visit);
    // Reads one part's bytes (XML text or, when `binary`, binary XML).
    int32_t ReadPart(const std::u16string& path, const std::string& bytes, bool binary, bool keep);

    CQuirDiagnostics& Diagnostics() { return m_diagnostics; }
    const std::vector<QuirBookPart>& Parts() const { return m_parts; }

private:
    bool ReadItem(const std::u16string& path, std::string& bytes, bool& binary);

    IXdaPackage* m_package = nullptr;
    std::unique_ptr<CSxcPartReader> m_binary;
    CQuirSchema* m_schema = nullptr;
    int32_t m_version = 0;
    int32_t m_subset = 0;
    CQuirDiagnostics m_diagnostics;
    std::vector<QuirBookPart> m_parts;
};

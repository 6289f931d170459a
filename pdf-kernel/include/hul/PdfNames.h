#pragma once
// PDF names as atoms: the address of one shared copy of the name's text.
// Two names of one document are equal exactly when their atoms are equal.
// The built-in names are process-wide constants; every other name is interned
// per document in its CPdfNameTable.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "hul/PdfBuiltinNames.h"

using PdfNameAtom = const char*;

namespace PdfNames {
#define HUL_DECLARE_NAME(n) inline constexpr char n[] = #n;
PDF_BUILTIN_NAMES(HUL_DECLARE_NAME)
#undef HUL_DECLARE_NAME
}  // namespace PdfNames

// The no-name atom: answer of a failed lookup; not in PdfBuiltinNames.
inline constexpr char PdfEmptyName[] = "";

// The built-in atoms in strcmp order.
std::span<const PdfNameAtom> PdfBuiltinNames();
inline std::span<const PdfNameAtom> PdfStaticAtomTable() { return PdfBuiltinNames(); }

// Interns the names of one document. Reference-counted (0 when made); the
// cross-reference table and every lexer of the document hold a reference.
// Atoms it made are invalid once the last reference is released. Not locked.
class CPdfNameTable {
public:
    CPdfNameTable();
    CPdfNameTable(const CPdfNameTable&) = delete;
    CPdfNameTable& operator=(const CPdfNameTable&) = delete;

    int32_t AddRef() { return ++m_refCount; }
    int32_t Release();

    // The atom of text without adding it; PdfEmptyName when unknown.
    PdfNameAtom Find(const char* text) const;
    // The atom of text, adding a copy when new; PdfEmptyName for null.
    PdfNameAtom Intern(const char* text);
    PdfNameAtom Intern(const char* text, size_t length);
    PdfNameAtom Find(std::string_view text) const;

    size_t GetInternedCount() const { return m_copies.size(); }

private:
    ~CPdfNameTable();
    // The built-in atoms and the interned copies, found by their text with
    // one lookup; the copies are owned.
    std::unordered_set<std::string_view> m_names;
    std::vector<char*> m_copies;
    // The atoms of names met lately, by a quick hash of their text (a page's
    // content and a document's objects repeat few names).
    struct RecentName {
        PdfNameAtom atom = nullptr;
        size_t length = 0;
    };
    static constexpr size_t kRecentSlots = 256;
    static constexpr size_t kRecentLength = 32;  // longer names are looked up
    RecentName m_recent[kRecentSlots];
    int32_t m_refCount = 0;
};

// The built-in atom for text, or null when text is not built in.
PdfNameAtom PdfFindBuiltinName(const char* text);

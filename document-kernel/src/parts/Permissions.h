#pragma once
// The permission record of a password security: per kind (1 View, 2 Play,
// 3 Print, 4 Export, 5 Edit, 6 Assemble, 7 Annotate, 8 Signature, 9 Fill,
// 10 ExportForAccessibility) an entry, absent when the kind is not granted,
// with constraints that grant content types (bits of "Text" 0x1 ...
// "FormData" 0x200; 0xffff every type) in listed segments. An entry without
// constraints grants segment 0 only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/WideString.h"

class CXmlDomHandle;
class IXmlWriter;

struct QuirConstraint {
    int32_t typeMask = 0xffff;
    std::vector<int32_t> segments;
};

struct QuirPermissionEntry {
    int32_t kind = 0;
    std::vector<QuirConstraint> constraints;
};

class CQuirPermission {
public:
    // The entry of a kind, null when not granted or for kinds outside 1-10.
    QuirPermissionEntry* GetEntry(int32_t kind) const;
    // Made when missing; null for kinds outside 1-10 or without memory.
    QuirPermissionEntry* GetOrCreateEntry(int32_t kind);
    void RemoveEntry(int32_t kind);

    // Editing. SetPermission grants the content types of `typeMask` for a
    // kind in a segment (0 takes them away): segment 0 makes the entry
    // unconstrained (or removes it), another segment replaces that
    // segment's constraint; an entry left without constraints and mask is
    // removed. 1 for a kind outside 1-10, 8 on memory.
    int32_t SetPermission(int32_t segment, int32_t kind, int32_t typeMask);
    // Takes the segment out of every constraint (a constraint left with no
    // segment goes): 0 when some entry listed it, else 1.
    int32_t RemoveSegment(int32_t segment);
    // Every entry keeps no constraint.
    void ClearAllEntries();

    // Reads the "Permission" element; files before 1.2 fold Play into View
    // (mask 0) and Annotate and Fill into Edit (masks 0x20 and 0x200), and
    // widen the masks of body content and form types. A constraint without
    // "Segment" is dropped. 8 on memory.
    int32_t Read(const CXmlDomHandle& permission, int32_t version);

private:
    std::array<std::unique_ptr<QuirPermissionEntry>, 10> m_entries;
};

// The content of the "Permission" element for a version: the entries in the
// element order of that version, each constraint with its "Type" (unless
// every type) and "Segment" lists. 5 without a writer; 1 for a constraint
// with no type name the version knows or without segments.
int32_t WritePermissionContent(IXmlWriter* writer, const CQuirPermission& permission, int32_t version);

bool CheckPermissionKind(const CQuirPermission& permission, int32_t kind, int32_t segment, int32_t typeMask);
// The types the kind is granted in the segment (always 0 as the result).
int32_t GetPermissionFlags(const CQuirPermission& permission, int32_t kind, int32_t* typeMask, int32_t segment);
// The tokens of "[a b c]" (brackets optional), split at blanks.
std::vector<std::u16string> BracketTokens(const CWideString& text);
// Content type bits of a "Type" token ("Text" ... "FormData", any case); 0 for others.
int32_t ContentTypeBit(const char16_t* token);

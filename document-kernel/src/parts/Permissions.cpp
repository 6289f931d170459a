/*
 * Reads, queries, edits and writes the grants of a password security, one optional entry per kind.
 * Read fills the entries from the "Permission" element, and for versions below 0x102 it then folds
 * older kinds into View and Edit. CheckPermissionKind and GetPermissionFlags answer from the same
 * constraint lists that SetPermission and RemoveSegment change. An entry without constraints has a
 * meaning of its own, a grant for segment 0, so code that empties a list changes what is granted.
 * WritePermissionContent turns the entries back into elements and leaves out kinds and type names
 * that the target version does not use.
 */
#include "parts/Permissions.h"

#include <algorithm>
#include <new>
#include <string>

#include "base/XmlWriter.h"
#include "serializers/PartNaming.h"
#include "storage/XmlDom.h"

namespace {

// Indexed by kind - 1. Read looks the elements up by these names and WritePermissionContent writes
// them, so a reordering would shift the meaning of the stored kinds.
const char16_t* const kPermissionNames[10] = {u"View",   u"Play",     u"Print",    u"Export",    u"Edit",
                                              u"Assemble", u"Annotate", u"Signature", u"Fill",
                                              u"ExportForAccessibility"};
// The index is the bit number of the type mask: "Image" at index 2 is 0x4, "FormData" at index 9
// is 0x200.
const char16_t* const kContentTypeNames[10] = {u"Text",       u"Figure", u"Image",     u"Media",
                                               u"Table",      u"Annotation", u"Form", u"Extension",
                                               u"BodyContent", u"FormData"};

// Accepts plain decimal digits, so a sign or a letter fails the token; *id is written on success
// alone.
bool ParseSegmentId(const std::u16string& token, int32_t* id)
{
    // Nine digits reach at most 999999999, which fits in int32_t, so the sum below needs no
    // overflow check.
    if (token.empty() || token.size() > 9)
        return false;
    int32_t value = 0;
    for (char16_t c : token) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    *id = value;
    return true;
}

// Copies the constraints of `from` into the entry of `kind` with `mask`.
int32_t FoldInto(CQuirPermission& permission, int32_t from, int32_t kind, int32_t mask)
{
    // Nothing to fold is a success. `from` and `kind` must differ, because push_back on the list
    // being walked would invalidate the loop.
    QuirPermissionEntry* source = permission.GetEntry(from);
    if (!source)
        return 0;
    // Creating the target does not move the source: the array holds pointers, and the entries stay
    // where they are. A source without constraints still creates the target, which then grants
    // segment 0.
    QuirPermissionEntry* target = permission.GetOrCreateEntry(kind);
    if (!target)
        return 8;
    // The source's own type mask is replaced, and its segments alone are copied. With mask 0 the
    // copy matches no type in CheckPermissionKind.
    for (const QuirConstraint& constraint : source->constraints)
        target->constraints.push_back({mask, constraint.segments});
    return 0;
}

}  // namespace

std::vector<std::u16string> BracketTokens(const CWideString& text)
{
    std::vector<std::u16string> tokens;
    std::u16string token;
    const char16_t* at = text.GetText();
    for (int32_t i = 0; at && i < text.GetLength(); ++i) {
        char16_t c = at[i];
        // Brackets separate tokens just as blanks do, so "[1 2]", "1 2" and "[1][2]" all give "1"
        // and "2".
        if (c == u'[' || c == u']' || c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            if (!token.empty())
                tokens.push_back(token);
            token.clear();
        } else {
            token += c;
        }
    }
    // Text that does not end in a separator still holds its last token here.
    if (!token.empty())
        tokens.push_back(token);
    return tokens;
}

int32_t ContentTypeBit(const char16_t* token)
{
    if (!token)
        return 0;
    for (int32_t i = 0; i < 10; ++i)
        if (ComparePartNames(token, kContentTypeNames[i]) == 0)
            return 1 << i;
    return 0;
}

QuirPermissionEntry* CQuirPermission::GetEntry(int32_t kind) const
{
    if (kind < 1 || kind > 10)
        return nullptr;
    return m_entries[static_cast<size_t>(kind - 1)].get();
}

QuirPermissionEntry* CQuirPermission::GetOrCreateEntry(int32_t kind)
{
    if (kind < 1 || kind > 10)
        return nullptr;
    // A reference to the slot, so that the reset below fills the array itself.
    auto& entry = m_entries[static_cast<size_t>(kind - 1)];
    if (!entry) {
        entry.reset(new (std::nothrow) QuirPermissionEntry);
        if (entry)
            entry->kind = kind;
    }
    return entry.get();
}

void CQuirPermission::RemoveEntry(int32_t kind)
{
    if (kind >= 1 && kind <= 10)
        m_entries[static_cast<size_t>(kind - 1)].reset();
}

int32_t CQuirPermission::Read(const CXmlDomHandle& permission, int32_t version)
{
    try {
        // Entries are added to and not cleared first, so reading into a used object appends
        // constraints to those already there.
        for (int32_t kind = 1; kind <= 10; ++kind) {
            CXmlDomHandle entryElement;
            if (CXmlDomHandle::FindChild(permission, CWideString(kPermissionNames[kind - 1]), &entryElement, 1) != 0)
                continue;
            QuirPermissionEntry* entry = GetOrCreateEntry(kind);
            if (!entry)
                return 8;
            // n is the one-based number of the "Constraint" child; the first number not found ends
            // the list. The `continue` statements below still advance it.
            for (int32_t n = 1;; ++n) {
                CXmlDomHandle element;
                if (CXmlDomHandle::FindChild(entryElement, CWideString(u"Constraint"), &element, n) != 0)
                    break;
                CWideString segmentText, typeText;
                // A constraint without segments fails its check and is dropped.
                if (CXmlDomHandle::GetAttribute(element, CWideString(u"Segment"), segmentText) != 0)
                    continue;
                std::vector<std::u16string> segmentTokens = BracketTokens(segmentText);
                if (segmentTokens.empty())
                    continue;
                QuirConstraint constraint;
                // Tokens that are no valid id are skipped. The constraint is kept even when no id
                // is left, and then it matches no segment.
                for (const std::u16string& token : segmentTokens) {
                    int32_t id = 0;
                    if (ParseSegmentId(token, &id))
                        constraint.segments.push_back(id);
                }
                // Without "Type" the mask keeps its default 0xffff. With it the mask starts at 0,
                // and unknown names add nothing.
                if (CXmlDomHandle::GetAttribute(element, CWideString(u"Type"), typeText) == 0) {
                    constraint.typeMask = 0;
                    for (const std::u16string& token : BracketTokens(typeText))
                        constraint.typeMask |= ContentTypeBit(token.c_str());
                    // The five types "Text" to "Table" (0x1f) also give "BodyContent", and "Form"
                    // also gives "FormData": "[Text Form]" is read as 0x41 and becomes 0x341.
                    if (version < 0x102) {
                        if (constraint.typeMask & 0x1f)
                            constraint.typeMask |= 0x100;
                        if (constraint.typeMask & 0x40)
                            constraint.typeMask |= 0x200;
                    }
                }
                entry->constraints.push_back(std::move(constraint));
            }
        }
        // Folding has to wait for the loop, since Annotate and Fill (7 and 9) are read after their
        // target Edit (5). The folded entries themselves stay in place.
        if (version < 0x102) {
            int32_t result = FoldInto(*this, 2, 1, 0);
            if (result == 0)
                result = FoldInto(*this, 7, 5, 0x20);
            if (result == 0)
                result = FoldInto(*this, 9, 5, 0x200);
            return result;
        }
    } catch (const std::bad_alloc&) {
        return 8;
    }
    return 0;
}

bool CheckPermissionKind(const CQuirPermission& permission, int32_t kind, int32_t segment, int32_t typeMask)
{
    const QuirPermissionEntry* entry = permission.GetEntry(kind);
    if (!entry)
        return false;
    // The asked types play no part for an unconstrained entry; the segment alone decides.
    if (entry->constraints.empty())
        return segment == 0;
    for (const QuirConstraint& constraint : entry->constraints) {
        // One shared bit is enough: asking for 0x3 passes a constraint of 0x1. Asking for 0
        // matches no constraint.
        if ((constraint.typeMask & typeMask) == 0)
            continue;
        for (int32_t id : constraint.segments)
            if (id == segment)
                return true;
    }
    return false;
}

int32_t GetPermissionFlags(const CQuirPermission& permission, int32_t kind, int32_t* typeMask, int32_t segment)
{
    int32_t mask = 0;
    const QuirPermissionEntry* entry = permission.GetEntry(kind);
    if (entry && entry->constraints.empty()) {
        mask = segment == 0 ? 0xffff : 0;
    } else if (entry) {
        // Several constraints may list the segment, and their masks add up: 0x1 and 0x4 give 0x5.
        for (const QuirConstraint& constraint : entry->constraints)
            for (int32_t id : constraint.segments)
                if (id == segment)
                    mask |= constraint.typeMask;
    }
    if (typeMask)
        *typeMask = mask;
    return 0;
}

namespace {

// Removes the segment from the entry's constraints, last first; true when
// one listed it.
bool RemoveSegmentFromEntry(QuirPermissionEntry& entry, int32_t segment)
{
    bool listed = false;
    // Going backwards keeps the indices still to be visited valid when a constraint is erased.
    for (size_t i = entry.constraints.size(); i-- > 0;) {
        std::vector<int32_t>& segments = entry.constraints[i].segments;
        const size_t before = segments.size();
        segments.erase(std::remove(segments.begin(), segments.end(), segment), segments.end());
        listed = listed || segments.size() != before;
        // A constraint that had no segments before the call is left alone; just those emptied here
        // go.
        if (segments.empty() && before != 0)
            entry.constraints.erase(entry.constraints.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return listed;
}

// Element order of the entries in a "Permission" element, by kind.
constexpr int32_t kPermissionWriteOrder[10] = {1, 2, 3, 4, 5, 6, 7, 9, 8, 10};

// Play, Annotate, Signature and Fill exist up to 0x101, ExportForAccessibility from 0x102 on; the
// remaining kinds are written for both.
bool PermissionKindWritten(int32_t kind, int32_t version)
{
    if (kind == 2 || kind == 7 || kind == 8 || kind == 9)
        return version <= 0x101;
    if (kind == 10)
        return version >= 0x102;
    return true;
}

// "Annotation" belongs to both ranges. A mask widened by Read can therefore be written for either:
// 0x341 gives "[Text Form]" at 0x101 and "[BodyContent FormData]" at 0x102.
bool ContentTypeWritten(int32_t bit, int32_t version)
{
    if (bit == 0x20)
        return true;
    if (bit == 0x100 || bit == 0x200)
        return version >= 0x102;
    return version <= 0x101;
}

int32_t WriteConstraint(IXmlWriter* writer, const QuirConstraint& constraint, int32_t version)
{
    std::u16string typeText = u"[";
    if (constraint.typeMask != 0xffff) {
        for (int32_t i = 0; i < 10; ++i) {
            if (!(constraint.typeMask & (1 << i)) || !ContentTypeWritten(1 << i, version))
                continue;
            if (typeText.size() > 1)
                typeText += u' ';
            typeText += kContentTypeNames[i];
        }
        // Still just the opening bracket, so no name fits the version. This and the segment check
        // come before StartElement, so a refused constraint leaves no element of its own.
        if (typeText.size() == 1)
            return 1;
    }
    typeText += u']';
    if (constraint.segments.empty())
        return 1;
    std::u16string segmentText = u"[";
    for (int32_t segment : constraint.segments) {
        if (segmentText.size() > 1)
            segmentText += u' ';
        for (const char digit : std::to_string(segment))
            segmentText += char16_t(digit);
    }
    segmentText += u']';
    // 0xffff is stated by leaving "Type" out, which Read turns back into 0xffff.
    const bool types = constraint.typeMask != 0xffff;
    if (writer->StartElement(u"Constraint") != 0)
        return 1;
    if (types && (writer->BeginAttribute(u"Type") != 0 || writer->WriteText(typeText.c_str(), -1, 0) != 0 ||
                           writer->EndAttribute() != 0))
        return 1;
    if (writer->BeginAttribute(u"Segment") != 0 || writer->WriteText(segmentText.c_str(), -1, 0) != 0 ||
        writer->EndAttribute() != 0 || writer->EndElement(u"Constraint") != 0)
        return 1;
    return 0;
}

}  // namespace

int32_t CQuirPermission::SetPermission(int32_t segment, int32_t kind, int32_t typeMask)
{
    if (kind < 1 || kind > 10)
        return 1;
    try {
        if (segment == 0) {
            if (typeMask == 0) {
                RemoveEntry(kind);
                return 0;
            }
            QuirPermissionEntry* entry = GetOrCreateEntry(kind);
            if (!entry)
                return 8;
            // For segment 0 a nonzero mask is not stored: whatever its bits, the entry becomes
            // unconstrained, and constraints for other segments go too.
            entry->constraints.clear();
            return 0;
        }
        QuirPermissionEntry* entry = GetOrCreateEntry(kind);
        if (!entry)
            return 8;
        // Removing first keeps the segment in one constraint at most. With {0xffff, [1 2]},
        // setting segment 2 to 0x1 gives {0xffff, [1]} and {0x1, [2]}.
        RemoveSegmentFromEntry(*entry, segment);
        if (typeMask != 0)
            entry->constraints.push_back({typeMask, {segment}});
        else if (entry->constraints.empty())
            RemoveEntry(kind);
    } catch (const std::bad_alloc&) {
        return 8;
    }
    return 0;
}

int32_t CQuirPermission::RemoveSegment(int32_t segment)
{
    bool listed = false;
    // The loop goes on after a hit, because several kinds can list the same segment.
    for (auto& entry : m_entries)
        if (entry && RemoveSegmentFromEntry(*entry, segment))
            listed = true;
    return listed ? 0 : 1;
}

void CQuirPermission::ClearAllEntries()
{
    // Existing entries become unconstrained and so grant segment 0; kinds without an entry stay
    // ungranted.
    for (auto& entry : m_entries)
        if (entry)
            entry->constraints.clear();
}

int32_t WritePermissionContent(IXmlWriter* writer, const CQuirPermission& permission, int32_t version)
{
    if (!writer)
        return 5;
    for (int32_t kind : kPermissionWriteOrder) {
        const QuirPermissionEntry* entry = permission.GetEntry(kind);
        if (!entry || !PermissionKindWritten(kind, version))
            continue;
        const char16_t* name = kPermissionNames[kind - 1];
        if (writer->StartElement(name) != 0)
            return 1;
        // An unconstrained entry gives an element without children, which Read turns back into an
        // unconstrained entry. A failure returns at once, with the kind's element still open in
        // the writer.
        for (const QuirConstraint& constraint : entry->constraints)
            if (int32_t result = WriteConstraint(writer, constraint, version); result != 0)
                return result;
        if (writer->EndElement(name) != 0)
            return 1;
    }
    return 0;
}

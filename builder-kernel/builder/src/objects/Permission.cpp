// Permissions of a secured document and their "Permission" content.
#include <new>

#include "base/TextFormat.h"
#include "base/XmlWriter.h"
#include "document/SecurityObjects.h"
#include "objects/ObjectXml.h"
#include "objects/PermissionObject.h"
#include "qob/QOBReturnCodes.h"

namespace {

// Returned by Write for a constraint with no types or no segments, or with a content type that has
// no name in the version being written.
constexpr int32_t kBadConstraint = 4415;
// Returned by Write when a granted slot has no element name in the version being written.
constexpr int32_t kBadPermission = 4417;

}  // namespace

// Bits are single powers of two: 1 gives slot 0, 8 gives slot 3, 512 gives slot 9. A combination
// such as 3 matches no shift and yields -1, so a caller has to pass one bit per call.
int32_t PermissionIndex(int32_t bit)
{
    // Tested before the loop, so the all value gets slot 10 of its own instead of being spread
    // over slots 0 to 9.
    if (bit == QOB_PERMISSION_ALL)
        return 10;
    for (int32_t index = 0; index < 10; ++index) {
        if (bit == (1 << index))
            return index;
    }
    return -1;
}

// Slot 10 lies outside the table and gives null like a bad index, so Write answers a granted slot
// 10 with kBadPermission.
const char16_t* PermissionName(int32_t index, int32_t version)
{
    static const char16_t* const kNames[] = {u"View",     u"Play",     u"Print", u"Export",    u"Edit",
                                             u"Assemble", u"Annotate", u"Fill",  u"Signature", u"ExportForAccessibility"};
    if (index < 0 || index > 9)
        return nullptr;
    // Slots 1, 6, 7 and 8 (Play, Annotate, Fill, Signature) have no element in QOB_VERSION_12,
    // while slot 9 has one in that version alone.
    const bool olderOnly = index == 1 || (index >= 6 && index <= 8);
    if (olderOnly && version == QOB_VERSION_12)
        return nullptr;
    if (index == 9 && version != QOB_VERSION_12)
        return nullptr;
    return kNames[index];
}

const char16_t* ConstraintTypeName(int32_t type, int32_t version)
{
    // The two vocabularies share just Annotation. AddConstraint stores types unchecked, so a type
    // of the wrong version comes to light in Write.
    if (version == QOB_VERSION_12) {
        switch (type) {
        case QOB_CONTENT_ANNOTATION: return u"Annotation";
        case QOB_CONTENT_BODY: return u"BodyContent";
        case QOB_CONTENT_FORM_DATA: return u"FormData";
        default: return nullptr;
        }
    }
    switch (type) {
    case QOB_CONTENT_TEXT: return u"Text";
    case QOB_CONTENT_FIGURE: return u"Figure";
    case QOB_CONTENT_IMAGE: return u"Image";
    case QOB_CONTENT_MEDIA: return u"Media";
    case QOB_CONTENT_TABLE: return u"Table";
    case QOB_CONTENT_ANNOTATION: return u"Annotation";
    case QOB_CONTENT_FORM: return u"Form";
    case QOB_CONTENT_EXTENSION: return u"Extension";
    default: return nullptr;
    }
}

// Grants without constraint by creating an empty list. A slot that is already granted is left as
// it is, so a later call does not drop its constraints.
void CQOBPermission::AddPermission(int32_t bit)
{
    int32_t index = PermissionIndex(bit);
    // The index test stands before the slot access, so -1 is not used to index the array.
    if (m_frozen || index < 0 || m_slots[index])
        return;
    try {
        m_slots[index].emplace();
    } catch (const std::bad_alloc&) {
    }
}

// Frozen permissions, unknown bits and empty or null arrays are ignored without notice, since the
// method returns nothing.
void CQOBPermission::AddConstraint(int32_t bit, const int32_t* types, uint32_t typeCount,
                                   IQOBSegment* const* segments, uint32_t segmentCount)
{
    int32_t index = PermissionIndex(bit);
    if (m_frozen || types == nullptr || segments == nullptr || typeCount == 0 || segmentCount == 0 || index < 0)
        return;
    try {
        PermissionConstraint constraint;
        for (uint32_t i = 0; i < typeCount; ++i) {
            // One QOB_CONTENT_ALL replaces what was gathered and ends the loop: text, all, image
            // is stored as the single all value. Write relies on this form when it decides whether
            // to leave out "Type".
            if (types[i] == QOB_CONTENT_ALL) {
                constraint.types.assign(1, QOB_CONTENT_ALL);
                break;
            }
            constraint.types.push_back(types[i]);
        }
        for (uint32_t i = 0; i < segmentCount; ++i)
            constraint.segmentIds.push_back(SegmentIdOf(segments[i]));
        // A constraint also grants the permission, so AddPermission need not come first.
        if (!m_slots[index])
            m_slots[index].emplace();
        m_slots[index]->push_back(std::move(constraint));
    } catch (const std::bad_alloc&) {
    }
}

void CQOBPermission::AddConstraint(int32_t bit, int32_t type, IQOBSegment* segment)
{
    IQOBSegment* const segments[] = {segment};
    AddConstraint(bit, &type, 1, segments, 1);
}

// Elements follow slot order, not the order of the Add calls. An error returns at once and leaves
// started elements open, so the output is unusable after any code but QOB_OK.
int32_t CQOBPermission::Write(IXmlWriter* writer, int32_t subset, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    for (int32_t index = 0; index < kSlots; ++index) {
        const char16_t* name = PermissionName(index, version);
        if (name == nullptr) {
            if (m_slots[index])
                return kBadPermission;
            continue;
        }
        if (!m_slots[index])
            continue;
        if (writer->StartElement(name) != 0)
            return QOB_E_FAIL;
        for (const PermissionConstraint& constraint : *m_slots[index]) {
            if (writer->StartElement(u"Constraint") != 0)
                return QOB_E_FAIL;
            if (constraint.types.empty() || constraint.segmentIds.empty())
                return kBadConstraint;
            // No "Type" attribute stands for all content. Other lists are bracketed and separated
            // by spaces: text and image outside QOB_VERSION_12 give "[Text Image]".
            if (constraint.types.size() != 1 || constraint.types.front() != QOB_CONTENT_ALL) {
                CWideString text(u"[");
                for (size_t i = 0; i < constraint.types.size(); ++i) {
                    const char16_t* type = ConstraintTypeName(constraint.types[i], version);
                    if (type == nullptr)
                        return kBadConstraint;
                    if (i > 0)
                        text.AppendChar(u' ');
                    text.Append(type);
                }
                text.AppendChar(u']');
                if (WriteAttributeString(writer, u"Type", text) != 0)
                    return QOB_E_FAIL;
            }
            CWideString segments;
            FormatIntArray(constraint.segmentIds, segments);
            if (WriteAttributeString(writer, u"Segment", segments) != 0 || writer->EndElement(u"Constraint") != 0)
                return QOB_E_FAIL;
        }
        if (writer->EndElement(name) != 0)
            return QOB_E_FAIL;
    }
    return QOB_OK;
}

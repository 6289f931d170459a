#pragma once
// QOBPermission: what a reader of a secured document may do (view, print,
// export ...), optionally limited by constraints to content types of some
// segments. Belongs to the document's security object
// (IQOBSecurity::GetPermission); frozen once the document's keys are
// derived, after which the adding operations do nothing. Adding never
// fails: what cannot be used is ignored; the save checks permissions and
// content types against the version.
#include <cstdint>

class IQOBSegment;
class IXmlWriter;

// Permission bits.
enum QOBPermissionBit : int32_t {
    QOB_PERMISSION_VIEW = 1,
    QOB_PERMISSION_PLAY = 2,                        // versions 1.0, 1.1
    QOB_PERMISSION_PRINT = 4,
    QOB_PERMISSION_EXPORT = 8,
    QOB_PERMISSION_EDIT = 16,
    QOB_PERMISSION_ASSEMBLE = 32,
    QOB_PERMISSION_ANNOTATE = 64,                   // versions 1.0, 1.1
    QOB_PERMISSION_FILL = 128,                      // versions 1.0, 1.1
    QOB_PERMISSION_SIGNATURE = 256,                 // versions 1.0, 1.1
    QOB_PERMISSION_EXPORT_FOR_ACCESSIBILITY = 512,  // version 1.2
    QOB_PERMISSION_ALL = 0xFFFF,                    // accepted, never written
};

// Content types of a constraint.
enum QOBContentType : int32_t {
    QOB_CONTENT_TEXT = 1,        // versions 1.0, 1.1
    QOB_CONTENT_FIGURE = 2,      // versions 1.0, 1.1
    QOB_CONTENT_IMAGE = 4,       // versions 1.0, 1.1
    QOB_CONTENT_MEDIA = 8,       // versions 1.0, 1.1
    QOB_CONTENT_TABLE = 16,      // versions 1.0, 1.1
    QOB_CONTENT_ANNOTATION = 32,
    QOB_CONTENT_FORM = 64,       // versions 1.0, 1.1
    QOB_CONTENT_EXTENSION = 128,  // versions 1.0, 1.1
    QOB_CONTENT_BODY = 256,      // version 1.2
    QOB_CONTENT_FORM_DATA = 512,  // version 1.2
    QOB_CONTENT_ALL = 0xFFFF,    // all types: no Type attribute
};

class QOBPermission
{
public:
    // Grants the permission of a single bit (without constraint unless one
    // is added); other values are ignored.
    virtual void AddPermission(int32_t bit) = 0;
    // Grants the permission and adds one constraint: the content types (a
    // QOB_CONTENT_ALL among them makes it all types) on the segments (null
    // entries stand for segment ID 0). Null arrays or zero counts are ignored.
    virtual void AddConstraint(int32_t bit, const int32_t* types, uint32_t typeCount, IQOBSegment* const* segments,
                               uint32_t segmentCount) = 0;
    virtual void AddConstraint(int32_t bit, int32_t type, IQOBSegment* segment) = 0;
    virtual ~QOBPermission() = default;
    // Writes the granted permissions into an open "Permission" element for
    // the version; 0 or the first code.
    virtual int32_t Write(IXmlWriter* writer, int32_t subset, int32_t version) = 0;
};

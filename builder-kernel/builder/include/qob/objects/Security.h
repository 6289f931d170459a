#pragma once
// IQOBSecurity: the security of one document (IQOBDoc::GetSecurity): an
// administrator and a user password, the permissions a reader is given
// (QOBPermission) and optionally segments, groups of pages with keys of
// their own. A document that has asked for it is saved secured: its parts
// are encrypted with keys derived from the passwords, and its security part
// "Sec.xml" tells a reader how to derive them again. Securing needs version
// 1.1 or later and a subset other than QUIR_A.
//
// IQOBSegment: pages (1-based positions in the document) whose parts are
// encrypted with the segment's key.
//
// The keys are derived once, when the save writes the first part of the
// document; from then on every setter does nothing, AddSegment and
// GetPermission return null, and the derived keys stay. Passwords are kept
// only in memory and never written: the part holds digests of them.
//
// Owned by the document (segments and permissions by the security object).
// One thread at a time per document.
#include <cstdint>

class IQOBSegment;
class QOBPermission;

class IQOBSecurity
{
public:
    // Null empties the password.
    virtual void SetAdminPassword(const char16_t* password) = 0;
    virtual void SetUserPassword(const char16_t* password) = 0;
    // A new segment with the document's next object ID; null once the keys
    // are derived or when it cannot be made.
    virtual IQOBSegment* AddSegment() = 0;
    // The permissions, made on first call; null once the keys are derived.
    virtual QOBPermission* GetPermission() = 0;
    virtual ~IQOBSecurity() = default;
};

class IQOBSegment
{
public:
    // Pages first .. first + count - 1; a count below 1 adds no page and
    // fails the save.
    virtual void AddPageRange(int32_t first, int32_t count) = 0;
    // Null empties it.
    virtual void SetEncryptMethod(const char16_t* method) = 0;
    // Null or empty is ignored.
    virtual void AddComponent(const char16_t* component) = 0;
    virtual ~IQOBSegment() = default;
};

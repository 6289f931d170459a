#pragma once
// CQOBSecurity: the security object of a document, and CQOBSegment, its
// page groups with keys of their own.
//
// Key preparation (PrepareSecurityKeys) runs once: it freezes the object,
// its segments and its permissions, serialises the permissions in their
// canonical form, and derives the password keys, the password digests, the
// content key (with its wrapped form for the part) and the segment keys.
// Its result is kept and returned again. The object then gives the package
// writer the key of each part (IQOBPartKeySource) and writes the security
// part "Sec.xml".
//
// Passwords and keys live only in memory and are wiped when replaced or
// destroyed; the part holds digests and the wrapped key only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/WideString.h"
#include "kernel/PackageWriter.h"
#include "qob/QOBTypes.h"
#include "qob/objects/Security.h"

class CQOBPermission;
class IEosStream;
class IXmlWriter;

// Bytes that are zeroed before they are released.
class SecretBytes
{
public:
    SecretBytes() = default;
    ~SecretBytes() { Clear(); }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    // Replaces the content; false when memory runs out (the content is then empty).
    bool Assign(const uint8_t* data, size_t length);
    void Clear();
    const uint8_t* data() const { return m_bytes.data(); }
    size_t size() const { return m_bytes.size(); }
    bool empty() const { return m_bytes.empty(); }

private:
    std::vector<uint8_t> m_bytes;
};

// Zeroes memory in a way the compiler keeps.
void WipeMemory(void* data, size_t length);

class CQOBSegment final : public IQOBSegment
{
public:
    struct Range {
        int32_t first;
        int32_t count;
    };

    explicit CQOBSegment(int32_t id) : m_id(id) {}

    void AddPageRange(int32_t first, int32_t count) override;
    void SetEncryptMethod(const char16_t* method) override;
    void AddComponent(const char16_t* component) override;

    int32_t GetID() const { return m_id; }
    void AssignId(int32_t id) { m_id = id; }
    void Freeze() { m_frozen = true; }
    const std::vector<Range>& GetRanges() const { return m_ranges; }
    const CWideString& GetEncryptMethod() const { return m_encryptMethod; }
    const std::vector<CWideString>& GetComponents() const { return m_components; }
    bool HoldsPage(int32_t page) const;
    SecretBytes& Key() { return m_key; }
    const SecretBytes& Key() const { return m_key; }

private:
    int32_t m_id;
    bool m_frozen = false;
    std::vector<Range> m_ranges;
    CWideString m_encryptMethod;
    std::vector<CWideString> m_components;
    SecretBytes m_key;
};

class CQOBSecurity final : public IQOBSecurity, public IQOBPartKeySource
{
public:
    CQOBSecurity(QOBDocumentKey key, int32_t id);
    ~CQOBSecurity() override;
    CQOBSecurity(const CQOBSecurity&) = delete;
    CQOBSecurity& operator=(const CQOBSecurity&) = delete;

    void SetAdminPassword(const char16_t* password) override;
    void SetUserPassword(const char16_t* password) override;
    IQOBSegment* AddSegment() override;
    QOBPermission* GetPermission() override;

    // 0 or the code of the one preparation, which later calls return again.
    int32_t PrepareSecurityKeys(int32_t subset, int32_t version);
    bool KeysPrepared() const { return m_prepared; }
    // The key of a part of `page` (0: not a page part): the key of the first
    // segment holding the page, else the content key. False before a
    // successful preparation.
    bool GetPartKey(int32_t page, const uint8_t** key, int32_t* length) override;
    // Fills an open "Security" element.
    int32_t WriteSecurityPart(IXmlWriter* writer, int32_t subset, int32_t version);

    int32_t GetID() const { return m_id; }
    QOBDocumentKey GetDocumentKey() const { return m_documentKey; }

private:
    int32_t ComputePasswordDigests(const std::vector<uint8_t>& rights);
    int32_t ComputeContentKey(const std::vector<uint8_t>& rights, int32_t version);
    int32_t ComputeSegmentKeys();
    int32_t WriteSegments(IXmlWriter* writer);
    int32_t WriteLocalSecurity(IXmlWriter* writer, int32_t subset, int32_t version);

    QOBDocumentKey m_documentKey;
    int32_t m_id;
    bool m_prepared = false;
    int32_t m_preparedResult = 0;
    SecretBytes m_contentKey;
    std::string m_encryptedContentKey;
    std::u16string m_adminPassword;
    std::u16string m_userPassword;
    SecretBytes m_adminKey;
    SecretBytes m_userKey;
    std::vector<std::unique_ptr<CQOBSegment>> m_segments;
    CWideString m_adminDigest;
    CWideString m_userDigest;
    std::unique_ptr<CQOBPermission> m_permission;
};

// The ID of a segment, 0 for null.
int32_t SegmentIdOf(IQOBSegment* segment);
// "[1-3 7]": each range as its first page, or first-last when it holds
// more than one page. 1 for a range with a count below 1.
int32_t FormatPageRanges(const std::vector<CQOBSegment::Range>& ranges, CWideString& text);
// The permissions inside "RightsObject" as a document of its own, in a new
// stream (the caller deletes it): canonical (UTF-16, sorted attributes, the
// form whose bytes the keys depend on) or for display (UTF-8).
int32_t WriteRightsObject(CQOBPermission* permission, bool canonical, int32_t subset, int32_t version,
                          IEosStream** stream);
// Builds the part "Sec.xml" of a secured document and stores it, deflated
// and never encrypted, as `folder` + "Sec.xml" from the package's root.
int32_t WriteSecurityItem(CPackageWriter* package, CQOBSecurity* security, const CWideString& folder,
                          int32_t subset, int32_t version);

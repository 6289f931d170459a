#pragma once
// CQuirDocSecurity: the security part of a document (node kind 42): digest
// and encryption methods, segments, the password security, signatures, the
// access level reached and the key of every item. Access levels: 0 no
// password matched, 10 user, 99 owner or not secured; a level never falls.
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "base/WideString.h"
#include "model/QuirNode.h"
#include "parts/FileContext.h"

class CDocSecDigest;
class CQuirLocalSecurity;
class CQuirPasswordSecurity;
struct CQuirSecurityRoot;
class CQuirSignatureNode;
class CXmlDomDocument;
class CXmlDomHandle;

// Digests 1-3, ciphers 4-5, signatures 6-7.
bool GetAlgorithmName(int32_t id, CWideString& name);
// 1 digest, 2 cipher, 3 signature, 0 unknown.
int32_t GetAlgorithmClass(int32_t id);

// An item's bytes with the extension of its path (at most 31 characters).
struct QuirItemRecord {
    char16_t extension[32];
    int32_t size;
    uint8_t* data;  // the caller's
};

class CQuirDocSecurity : public CQuirNode {
public:
    CQuirDocSecurity(CQuirFileContext* context, const char16_t* partPath, const char16_t* docId, int32_t id,
                     int32_t accessLevel);
    ~CQuirDocSecurity() override;

    int32_t GetKind() const override { return 42; }
    CQuirWriterAdapter* GetWriterAdapter() override;

    // Reads the security part (without a key) and applies its local security.
    int32_t Load();
    bool IsSecured() const;
    // 1 with password security, else 0.
    int32_t GetSecurityKind() const;
    // The level this password grants (0 when it matches none); the level of
    // the session rises to it and never falls.
    int32_t GetAccessLevel(const char16_t* password);
    int32_t GetSessionLevel() const;
    int32_t ApplyLocalSecurity(CXmlDomDocument* dom);
    bool CheckPermission(int32_t kind, int32_t segment, int32_t typeMask) const;
    bool CheckPagePermission(int32_t page, int32_t kind, int32_t typeMask) const;
    void* GetPermissionSet() const;
    int32_t GetPermissionFlags(int32_t kind, int32_t* typeMask, int32_t segment) const;
    void GetKeyInfo(QuirKeyInfo& key) const;
    int32_t GetItemKeyInfo(const char16_t* itemPath, int32_t segment, QuirKeyInfo& key) const;
    CDocSecDigest* GetDigest();
    CQuirSignatureNode* FindSignature(int32_t id) const;
    int32_t GetPreviousSignature(int32_t id, int32_t* previousId, int32_t* previousRevision) const;
    void AttachChildren();
    CQuirDocSecurity* GetPendingSecurity() const;
    void ClearPendingSecurity();

    // Segments.
    void* GetSegmentTable() const;
    int32_t GetSegmentPages(int32_t segmentId, int32_t* count, const int32_t** pairs) const;
    int32_t GetSegmentIDs(int32_t* count, const int32_t** ids);
    int32_t SegmentOfPage(int32_t page) const;
    int32_t SegmentOfItem(const char16_t* itemPath) const;

    const CWideString& GetPartPath() const { return m_partPath; }
    // What the part read; null before Load.
    const CQuirSecurityRoot* GetRoot() const { return m_root.get(); }
    const CWideString& GetEncryptMethod() const;

private:
    struct Segment {
        int32_t id = 0;
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
        std::vector<CWideString> components;
        CWideString method;
        std::vector<uint8_t> key;  // derived on first use
    };
    const Segment* FindSegment(int32_t id) const;
    int32_t DeriveSegmentKey(const Segment& segment, std::vector<uint8_t>& key) const;

    CWideString m_partPath;
    CWideString m_docId;
    int32_t m_id = 0;
    int32_t m_accessLevel = 0;
    std::unique_ptr<CQuirSecurityRoot> m_root;
    std::unique_ptr<CQuirPasswordSecurity> m_password;
    mutable std::unique_ptr<CDocSecDigest> m_digest;
    bool m_hasSegments = false;
    CWideString m_segmentMethod;
    std::vector<Segment> m_segments;
    std::vector<int32_t> m_segmentIds;
    // Guards the derived segment keys: readers of one document share them.
    mutable std::mutex m_keyLock;
};

// The key of a segment's items: the digest of Base64(content key) followed
// by the segment's ID in decimal. 1 without a key or digest, 8 on memory.
int32_t DeriveSegmentKeyFrom(const uint8_t* contentKey, int32_t length, CDocSecDigest* digest, int32_t segmentId,
                             std::vector<uint8_t>& key);

// Item readers of the secured save and of resource data.
int32_t ReadItemRecord(CQuirFileContext* context, const char16_t* itemPath, const QuirKeyInfo& key,
                       QuirItemRecord& record);
int32_t ReadFileRecord(const char16_t* filePath, QuirItemRecord& record);
int32_t MakeTempFolder(CWideString& folderHolder, CWideString& path);
// The element's text as UTF-16 bytes in a new[] array; 1 for an empty text.
int32_t ElementTextBytes(CXmlDomHandle* element, uint8_t** bytes, int32_t* length);

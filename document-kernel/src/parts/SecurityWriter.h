#pragma once
// The password security a document gains through its editing interface and
// the security part ("Sec.xml") that carries it: the values derived from
// the two passwords and the permission record, the wrapped content key
// ("ECK") and the document key that enciphers the document's items.
// Passwords live only in these buffers, which are wiped when dropped.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/WideString.h"
#include "parts/Permissions.h"

class IEosStream;
class IXmlWriter;

// The segments of a new password security: page ranges and components,
// each enciphered with a key of its own derived from the content key.
class CQuirSegmentEdit {
public:
    struct Segment {
        int32_t id = 0;
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
        std::vector<std::u16string> components;
        // A key the caller set (wiped when dropped); empty: derived from the content key.
        std::vector<uint8_t> key;
    };

    // A new segment over the pages from `first` to `last` (in either order),
    // numbered after the largest; 1 when the range overlaps any segment's,
    // 8 on memory.
    int32_t AddSegment(uint32_t first, uint32_t last, int32_t* id);
    // 1 for a missing segment or a range overlapping one of its own.
    int32_t AddPageRange(int32_t id, uint32_t first, uint32_t last);
    // 1 for a missing segment or a path it lists already (any case).
    int32_t AddComponent(int32_t id, const char16_t* path);
    // 1 when absent.
    int32_t RemoveSegment(int32_t id);
    // The segment's own key: the text's UTF-16LE code units. 1 for a
    // missing segment or an empty text, 8 on memory.
    int32_t SetKey(int32_t id, const char16_t* text);
    // The segment's item list replaced by `paths` (duplicates, in any case,
    // listed once). 1 for a missing segment, 8 on memory.
    int32_t SetComponents(int32_t id, const std::vector<std::u16string>& paths);
    const Segment* FindSegment(int32_t id) const;
    ~CQuirSegmentEdit() { Clear(); }
    CQuirSegmentEdit() = default;
    CQuirSegmentEdit(const CQuirSegmentEdit&) = delete;
    CQuirSegmentEdit& operator=(const CQuirSegmentEdit&) = delete;
    void Clear();
    bool IsEmpty() const { return m_segments.empty(); }
    // The first segment holding the page; 0 for none.
    int32_t SegmentOfPage(uint32_t page) const;
    const std::vector<Segment>& Segments() const { return m_segments; }

    // The content of "SegmentDescription": the method, then each segment
    // with its ID, its "[1-3 5 ]" page ranges and its components. 5 without
    // a writer, 3051 without segments, 3053 for a segment without pages, 1
    // when the writer fails.
    int32_t Write(IXmlWriter* writer) const;

private:
    Segment* Find(int32_t id);
    std::vector<Segment> m_segments;
};

class CQuirPasswordEdit {
public:
    CQuirPasswordEdit() = default;
    ~CQuirPasswordEdit();
    CQuirPasswordEdit(const CQuirPasswordEdit&) = delete;
    CQuirPasswordEdit& operator=(const CQuirPasswordEdit&) = delete;

    // Null or empty text clears the password; either way the values are
    // derived again at the next write. 8 when memory runs out.
    int32_t SetUserPassword(const char16_t* text);
    int32_t SetAdminPassword(const char16_t* text);
    bool IsChanged() const { return m_changed; }

    // The permission record and the segments the security part gets; the
    // caller marks a change (the values derived from the record follow it).
    CQuirPermission& Permission() { return m_permission; }
    CQuirSegmentEdit& Segments() { return m_segments; }
    const CQuirSegmentEdit& Segments() const { return m_segments; }
    void MarkChanged() { m_changed = true; }
    // The key of the segment's items: the key set for the segment, else the
    // digest (SHA-1) of the content key in Base64 followed by the segment's
    // ID in decimal. Needs the content key a write derived; 1 without it.
    int32_t SegmentKey(int32_t id, std::vector<uint8_t>& key) const;

    // The whole security part for version and subset: the ID, the methods,
    // "LocalSecurity" with the derived values, the permission record and
    // the wrapped content key. `docId` is the document's 32 hexadecimal
    // digits. Fills the document key. 1 for a zero ID or a bad DocID, 22 for
    // version 1.0, 23 for QUIR_A, else the handlers' and writer's codes.
    int32_t WriteSecurityPart(IEosStream* stream, int32_t id, const CWideString& docId, int32_t subset,
                              int32_t version);
    const std::vector<uint8_t>& GetDocumentKey() const { return m_documentKey; }

private:
    int32_t Derive(const uint8_t guid[16], const std::vector<uint8_t>& rights, int32_t version);

    std::vector<uint8_t> m_admin;  // UTF-16LE code units, no terminator
    std::vector<uint8_t> m_user;
    bool m_changed = false;
    CWideString m_adminValue;
    CWideString m_userValue;
    std::vector<uint8_t> m_eck;  // the wrapped key's ASCII bytes
    std::vector<uint8_t> m_documentKey;
    CQuirPermission m_permission;
    CQuirSegmentEdit m_segments;
};

// The permission record as "RightsObject" text for a version: ordinary
// (UTF-8) or canonical (UTF-16LE, attributes sorted, no blank before them,
// text unescaped, no empty-element form). A record with no entry grants
// nothing.
int32_t WriteRightsObject(bool canonical, const CQuirPermission& permission, int32_t version,
                          std::vector<uint8_t>& bytes);

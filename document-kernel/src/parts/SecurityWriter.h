#pragma once
// The password security a document gains through its editing interface and
// the security part ("Sec.xml") that carries it: the values derived from
// the two passwords and the permission record, the wrapped content key
// ("ECK") and the document key that enciphers the document's items.
// Passwords live only in these buffers, which are wiped when dropped.
#include <cstdint>
#include <vector>

#include "base/WideString.h"

class IEosStream;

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
};

// The permission record as "RightsObject" text: ordinary (UTF-8) or
// canonical (UTF-16LE, attributes sorted, no blank before them, text
// unescaped, no empty-element form). The record grants nothing by itself.
int32_t WriteRightsObject(bool canonical, std::vector<uint8_t>& bytes);

#pragma once
// CQuirPasswordSecurity: the password handler of a document's security read
// from "LocalSecurity": the two handlers prepared from the document's GUID,
// the password check that gives the level a password grants (99 owner, 10
// user, 0 none) and unlocks the document key, and the permission record of
// "RightsObject".
#include <cstdint>
#include <memory>
#include <vector>

#include "base/WideString.h"
#include "parts/Permissions.h"

class CDocSecDigest;
class CDocSecPwdDigest;
class CQuirLocalSecurity;
class CXmlDomHandle;
class IDocSecCipher;

class CQuirPasswordSecurity {
public:
    CQuirPasswordSecurity(const CQuirLocalSecurity& local, int32_t version);
    ~CQuirPasswordSecurity();
    CQuirPasswordSecurity(const CQuirPasswordSecurity&) = delete;
    CQuirPasswordSecurity& operator=(const CQuirPasswordSecurity&) = delete;

    // 1 for an ID text that is not 32 hexadecimal digits or handlers already
    // made; 2003 for a password method other than "Standard" or an unknown
    // content-key method; both handlers are dropped on failure.
    int32_t Prepare(const CWideString& idText, CDocSecDigest* digest);
    // The level this password grants; a match unlocks the document key.
    int32_t CheckPassword(const char16_t* password);
    // Null and 0 before a password matched.
    void GetDocumentKey(const uint8_t** key, int32_t* length) const;
    // The "RightsObject" child of the element: its canonical UTF-16 bytes and
    // its permission record. 1 without one, 8 on memory.
    int32_t LoadRights(const CXmlDomHandle& localSecurity);
    const CQuirPermission* GetPermission() const { return m_permission.get(); }

private:
    CWideString m_pwdMethod;
    CWideString m_adminPassword;
    CWideString m_userPassword;
    CWideString m_contentKeyMethod;
    CWideString m_encryptedKey;
    int32_t m_version;
    std::unique_ptr<CDocSecPwdDigest> m_passwordHandler;
    std::unique_ptr<IDocSecCipher> m_contentKeyHandler;
    std::unique_ptr<CQuirPermission> m_permission;
    std::vector<uint8_t> m_rights;
    std::vector<uint8_t> m_documentKey;
};

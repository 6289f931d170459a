/*
 * Checks a password against the verifier texts of a locally protected book and, on a match,
 * recovers the key of its content. Prepare feeds the book's ID to a password handler and a content
 * key handler, and CheckPassword needs both. LoadRights has to run before CheckPassword, because
 * the rights bytes it stores go into the unwrapping and, except for version 0x100, into the user
 * check. The recovered key stays in the object and GetDocumentKey lends it out.
 */
#include "parts/LocalSecurity.h"

#include <algorithm>
#include <new>
#include <string>

#include "base/NumberParse.h"
#include "model/QuirSecurityModel.h"
#include "package/DocSecurity.h"
#include "storage/DocSecurityRead.h"
#include "storage/XmlDom.h"

namespace {

// ASCII verifier texts; other characters make them unmatched.
std::string NarrowText(const CWideString& text)
{
    std::string narrow;
    for (int32_t i = 0; i < text.GetLength(); ++i)
        narrow += text.GetText()[i] < 0x80 ? static_cast<char>(text.GetText()[i]) : '?';
    return narrow;
}

std::vector<uint8_t> Utf16Bytes(const char16_t* text)
{
    std::vector<uint8_t> bytes;
    // Low byte first, without the terminator: `A` gives 41 00 in hex. A null pointer gives no
    // bytes, the same as an empty text.
    for (; text && *text; ++text) {
        bytes.push_back(static_cast<uint8_t>(*text & 0xff));
        bytes.push_back(static_cast<uint8_t>(*text >> 8));
    }
    return bytes;
}

}  // namespace

CQuirPasswordSecurity::CQuirPasswordSecurity(const CQuirLocalSecurity& local, int32_t version)
    : m_pwdMethod(local.PwdMethod), m_adminPassword(local.AdminPassword), m_userPassword(local.UserPassword),
      m_contentKeyMethod(local.CKEncryptMethod), m_encryptedKey(local.ECK), m_version(version)
{
}

CQuirPasswordSecurity::~CQuirPasswordSecurity()
{
    std::fill(m_documentKey.begin(), m_documentKey.end(), uint8_t{0});
}

int32_t CQuirPasswordSecurity::Prepare(const CWideString& idText, CDocSecDigest* digest)
{
    if (idText.GetLength() != 32)
        return 1;
    uint8_t guid[16];
    // Each pair of hex digits makes one byte, the high digit first: `1F` is 1 * 16 + 15 = 31.
    for (int32_t i = 0; i < 16; ++i) {
        int32_t high = HexDigitValue(idText.GetText()[2 * i]);
        int32_t low = HexDigitValue(idText.GetText()[2 * i + 1]);
        if (high < 0 || low < 0)
            return 1;
        guid[i] = static_cast<uint8_t>(high * 16 + low);
    }
    if (m_passwordHandler || m_contentKeyHandler)
        return 1;
    if (m_pwdMethod != u"Standard")
        return 2003;
    std::unique_ptr<CDocSecPwdDigest> password(new (std::nothrow) CDocSecPwdDigest);
    if (!password)
        return 8;
    int32_t result = password->SetPad(guid, sizeof guid);
    if (result != 0)
        return result;
    std::unique_ptr<IDocSecCipher> contentKey(CreateDocSecHandler(m_contentKeyMethod));
    if (!contentKey)
        return 2003;
    (void)digest;  // the content key is bound with the handler's own digest
    result = contentKey->SetKey(m_version == 0x100 ? 0 : 1, guid, sizeof guid);
    if (result != 0)
        return result;
    // The members are filled only after both handlers are set up, so a failed call leaves them
    // null and can be repeated, while a call after a success returns 1.
    m_passwordHandler = std::move(password);
    m_contentKeyHandler = std::move(contentKey);
    return 0;
}

// Returns 99 for the admin password, 10 for the user password and 0 for a mismatch or a failed
// step, running out of memory included.
int32_t CQuirPasswordSecurity::CheckPassword(const char16_t* password)
{
    if (!m_passwordHandler || !m_contentKeyHandler)
        return 0;
    std::vector<uint8_t> bytes;
    std::string admin, user, wrapped;
    try {
        bytes = Utf16Bytes(password);
        admin = NarrowText(m_adminPassword);
        user = NarrowText(m_userPassword);
        wrapped = NarrowText(m_encryptedKey);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const int32_t length = static_cast<int32_t>(bytes.size());
    int32_t level = 0;
    // The admin verifier is tried first, so a password that fits both gets 99.
    if (m_passwordHandler->VerifyDigestText(bytes.data(), length, admin.data(), static_cast<int32_t>(admin.size())) ==
        0) {
        level = 99;
    } else {
        // For versions other than 0x100 the rights bytes are part of the comparison, so a match
        // depends on the rights text as well as on the password.
        int32_t match =
            m_version == 0x100
                ? m_passwordHandler->VerifyDigestText(bytes.data(), length, user.data(),
                                                      static_cast<int32_t>(user.size()))
                : m_passwordHandler->VerifyDigestTextWith(bytes.data(), length, m_rights.data(),
                                                          static_cast<int32_t>(m_rights.size()), user.data(),
                                                          static_cast<int32_t>(user.size()));
        if (match != 0)
            return 0;
        level = 10;
    }
    uint8_t* key = nullptr;
    int32_t keyLength = 0;
    if (m_passwordHandler->PasswordKey(bytes.data(), length, &key, &keyLength) != 0 || !key)
        return 0;
    uint8_t* content = nullptr;
    int32_t contentLength = 0;
    int32_t result = m_contentKeyHandler->UnwrapContentKey(
        key, keyLength, level, admin.data(), static_cast<int32_t>(admin.size()), user.data(),
        static_cast<int32_t>(user.size()), m_rights.data(), static_cast<int32_t>(m_rights.size()), wrapped.data(),
        static_cast<int32_t>(wrapped.size()), &content, &contentLength);
    // This method owns the password key and releases it before looking at the result, so the
    // failure path below has only `content` to free.
    std::fill(key, key + keyLength, uint8_t{0});
    delete[] key;
    if (result != 0 || !content || contentLength <= 0) {
        delete[] content;
        return 0;
    }
    try {
        m_documentKey.assign(content, content + contentLength);
    } catch (const std::bad_alloc&) {
        // No return here: the content buffer still has to be overwritten and released below.
        level = 0;
    }
    std::fill(content, content + contentLength, uint8_t{0});
    delete[] content;
    return level;
}

// The pointer refers to the object's own storage: the caller must not free it, and it holds only
// until the next successful CheckPassword or destruction. Without a key it is null with length 0.
void CQuirPasswordSecurity::GetDocumentKey(const uint8_t** key, int32_t* length) const
{
    *key = m_documentKey.empty() ? nullptr : m_documentKey.data();
    *length = static_cast<int32_t>(m_documentKey.size());
}

int32_t CQuirPasswordSecurity::LoadRights(const CXmlDomHandle& localSecurity)
{
    CXmlDomHandle rights;
    if (CXmlDomHandle::FindChild(localSecurity, CWideString(u"RightsObject"), &rights, 1) != 0)
        return 1;
    try {
        CWideString text;
        CanonicalElementText(rights, text);
        if (text.IsEmpty())
            return 1;
        m_rights = Utf16Bytes(text.GetText());
        m_permission.reset(new CQuirPermission);
        CXmlDomHandle permission;
        // A rights element without `Permission` is accepted and leaves the permission object as
        // constructed.
        if (CXmlDomHandle::FindChild(rights, CWideString(u"Permission"), &permission, 1) == 0)
            return m_permission->Read(permission, m_version);
    } catch (const std::bad_alloc&) {
        return 8;
    }
    return 0;
}

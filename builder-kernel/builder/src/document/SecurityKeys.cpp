// Key preparation of a secured document. Every byte that enters a digest or
// a key here is part of the stored format: a reader derives the same keys
// from the passwords, the document's GUID and the canonical permissions.
#include <charconv>
#include <new>

#include "base/EosStream.h"
#include "base/XmlWriter.h"
#include "document/SecurityObjects.h"
#include "objects/PermissionObject.h"
#include "package/DocSecurity.h"
#include "qob/QOBReturnCodes.h"

namespace {

constexpr int32_t kKeyLength = 16;

// A new[] block from the security helpers, wiped and freed with its owner.
template <class T>
struct HelperBlock {
    // The length counts elements of T and sets how much the destructor wipes, so it must not
    // exceed the allocated block.
    T* data = nullptr;
    int32_t length = 0;

    ~HelperBlock()
    {
        if (data != nullptr && length > 0)
            WipeMemory(data, static_cast<size_t>(length) * sizeof(T));
        delete[] data;
    }
};

// The UTF-16 little-endian code units of a password, without terminator.
std::vector<uint8_t> PasswordBytes(const std::u16string& password)
{
    // Splitting by hand fixes the byte order whatever the host: U+0041 gives 41 00 and U+20AC
    // gives AC 20. An empty password gives no bytes.
    std::vector<uint8_t> bytes(password.size() * 2);
    for (size_t i = 0; i < password.size(); ++i) {
        bytes[2 * i] = static_cast<uint8_t>(password[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(password[i] >> 8);
    }
    return bytes;
}

// MD5 of the password padded to 64 bytes with the document GUID.
int32_t PasswordKey(CDocSecPwdDigest& digest, const std::u16string& password, SecretBytes& key)
{
    std::vector<uint8_t> bytes;
    try {
        bytes = PasswordBytes(password);
    } catch (const std::bad_alloc&) {
        return QOB_E_NO_MEMORY;
    }
    HelperBlock<uint8_t> block;
    int32_t code = digest.PasswordKey(bytes.data(), static_cast<int32_t>(bytes.size()), &block.data, &block.length);
    // Wiped before the code is looked at, so a failed digest leaves no plain copy of the password
    // behind either.
    WipeMemory(bytes.data(), bytes.size());
    if (code != DOCSEC_OK)
        return code;
    // Later steps read kKeyLength bytes from the stored key without asking its size, so another
    // length is refused here.
    if (block.data == nullptr || block.length != kKeyLength)
        return DOCSEC_E_DIGEST;
    return key.Assign(block.data, kKeyLength) ? QOB_OK : QOB_E_NO_MEMORY;
}

// Widens each byte through uint8_t, so a byte E9 becomes U+00E9 and is not sign-extended to
// U+FFE9. A result of the wrong length is reported as lack of memory.
int32_t AsciiText(const char* text, int32_t length, CWideString& target)
{
    target.Empty();
    for (int32_t i = 0; i < length; ++i)
        target.AppendChar(static_cast<char16_t>(static_cast<uint8_t>(text[i])));
    return target.GetLength() == length ? QOB_OK : QOB_E_NO_MEMORY;
}

// Reverses AsciiText by keeping the low byte of each character, so it suits only text made that
// way. It may throw bad_alloc, which ComputeContentKey catches.
std::string Narrow(const CWideString& text)
{
    std::string narrow;
    narrow.reserve(text.GetLength());
    for (int32_t i = 0; i < text.GetLength(); ++i)
        narrow.push_back(static_cast<char>(text.GetAt(i)));
    return narrow;
}

}  // namespace

int32_t WriteRightsObject(CQOBPermission* permission, bool canonical, int32_t subset, int32_t version,
                          IEosStream** stream)
{
    *stream = nullptr;
    IEosStream* made = nullptr;
    if (CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, 0, &made) != EOS_OK || made == nullptr)
        return QOB_E_XML_DOCUMENT;
    // Declared before the writer, so that on an early return the writer is destroyed first, while
    // its stream still exists.
    std::unique_ptr<IEosStream> owned(made);
    std::unique_ptr<IXmlWriter> writer(CreateXmlTextWriter(made));
    if (!writer)
        return QOB_E_XML_DOCUMENT;

    const XmlWriterOptions options = FragmentWriterOptions(canonical);
    if (writer->StartDocument(&options) != 0 || writer->StartElement(u"RightsObject") != 0 ||
        writer->StartElement(u"Permission") != 0)
        return QOB_E_FAIL;
    // Without permissions the "Permission" element stays empty, but the document still has bytes
    // for the digests to work on.
    if (permission != nullptr) {
        int32_t code = permission->Write(writer.get(), subset, version);
        if (code != QOB_OK)
            return code;
    }
    if (writer->EndElement(u"Permission") != 0 || writer->EndElement(u"RightsObject") != 0 ||
        writer->EndDocument() != 0)
        return QOB_E_FAIL;
    // The writer goes before the stream is handed over, so the caller can delete the stream with
    // no writer attached to it.
    writer.reset();
    *stream = owned.release();
    return QOB_OK;
}

int32_t CQOBSecurity::PrepareSecurityKeys(int32_t subset, int32_t version)
{
    // A repeated call ignores its subset and version and returns the first result, even when that
    // was a failure.
    if (m_prepared)
        return m_preparedResult;
    // Set before the work starts: from here on passwords, segments and permissions no longer
    // change, so the keys keep matching what they were derived from.
    m_prepared = true;
    if (m_permission)
        m_permission->Freeze();
    for (const auto& segment : m_segments)
        segment->Freeze();

    std::vector<uint8_t> rights;
    IEosStream* stream = nullptr;
    int32_t code = WriteRightsObject(m_permission.get(), true, subset, version, &stream);
    if (code == QOB_OK) {
        uint8_t* bytes = nullptr;
        int64_t size = 0;
        // The digest and cipher helpers take int32_t lengths, hence the upper limit on the size.
        if (stream->Open(EOS_MODE_READ) != EOS_OK || ReadEosStreamAll(stream, &bytes, &size) != EOS_OK ||
            bytes == nullptr || size <= 0 || size > INT32_MAX) {
            code = QOB_E_FAIL;
        } else {
            try {
                rights.assign(bytes, bytes + size);
            } catch (const std::bad_alloc&) {
                code = QOB_E_NO_MEMORY;
            }
        }
        // Reached after both outcomes. The block may still be null, which delete[] accepts; the
        // same holds for the stream below when it could not be made.
        delete[] bytes;
    }
    delete stream;

    // The order matters: the content key needs the password keys and both digest texts, and the
    // segment keys need the content key. The first failure skips the remaining steps.
    if (code == QOB_OK)
        code = ComputePasswordDigests(rights);
    if (code == QOB_OK)
        code = ComputeContentKey(rights, version);
    if (code == QOB_OK)
        code = ComputeSegmentKeys();
    // The password keys are needed only for the derivation.
    m_adminKey.Clear();
    m_userKey.Clear();
    // A nonzero result makes GetPartKey refuse, even if a content key was already stored before a
    // later step failed.
    m_preparedResult = code;
    return code;
}

// The admin digest covers the admin key alone. The user digest also takes in the canonical
// permission bytes, so changing a permission changes the user digest even with the same password.
int32_t CQOBSecurity::ComputePasswordDigests(const std::vector<uint8_t>& rights)
{
    if (m_documentKey == nullptr)
        return QOB_E_FAIL;
    CDocSecPwdDigest digest;
    // The pad must be set before the password keys are made. It ties them to the document: one
    // password gives different keys under different GUIDs.
    int32_t code = digest.SetPad(m_documentKey->bytes, sizeof(m_documentKey->bytes));
    if (code != DOCSEC_OK)
        return code;

    code = PasswordKey(digest, m_adminPassword, m_adminKey);
    if (code != QOB_OK)
        return code;
    HelperBlock<char> adminText;
    code = digest.DigestText(m_adminKey.data(), kKeyLength, &adminText.data, &adminText.length);
    if (code != DOCSEC_OK)
        return code;
    code = AsciiText(adminText.data, adminText.length, m_adminDigest);
    if (code != QOB_OK)
        return code;

    code = PasswordKey(digest, m_userPassword, m_userKey);
    if (code != QOB_OK)
        return code;
    HelperBlock<char> userText;
    code = digest.DigestTextWith(m_userKey.data(), kKeyLength, rights.data(), static_cast<int32_t>(rights.size()),
                                 &userText.data, &userText.length);
    if (code != DOCSEC_OK)
        return code;
    return AsciiText(userText.data, userText.length, m_userDigest);
}

int32_t CQOBSecurity::ComputeContentKey(const std::vector<uint8_t>& rights, int32_t version)
{
    std::unique_ptr<CDocSecCipher> cipher(new (std::nothrow) CDocSecCipher);
    if (!cipher)
        return DOCSEC_E_RESULT_MEMORY;
    // Versions from QOB_VERSION_11 on use 1, earlier ones 0. The value goes into the cipher's
    // setup together with the GUID, so it affects the stored format.
    int32_t binding = version >= QOB_VERSION_11 ? 1 : 0;
    int32_t code = cipher->SetKey(binding, m_documentKey->bytes, sizeof(m_documentKey->bytes));
    if (code != DOCSEC_OK)
        return code;
    std::string adminText;
    std::string userText;
    try {
        // The digests are kept as wide text for the XML; the cipher takes them as the single bytes
        // they came from.
        adminText = Narrow(m_adminDigest);
        userText = Narrow(m_userDigest);
    } catch (const std::bad_alloc&) {
        return QOB_E_NO_MEMORY;
    }
    HelperBlock<uint8_t> contentKey;
    HelperBlock<char> wrapped;
    code = cipher->WrapContentKey(m_adminKey.data(), static_cast<int32_t>(m_adminKey.size()), m_userKey.data(),
                                  static_cast<int32_t>(m_userKey.size()), adminText.data(),
                                  static_cast<int32_t>(adminText.size()), userText.data(),
                                  static_cast<int32_t>(userText.size()), rights.data(),
                                  static_cast<int32_t>(rights.size()), &contentKey.data, &contentKey.length,
                                  &wrapped.data, &wrapped.length);
    if (code != DOCSEC_OK)
        return code;
    // The content key needs at least one byte, but an empty wrapped text is accepted;
    // WriteLocalSecurity then leaves out "ECK".
    if (contentKey.data == nullptr || contentKey.length <= 0 || wrapped.data == nullptr || wrapped.length < 0)
        return QOB_E_FAIL;
    if (!m_contentKey.Assign(contentKey.data, static_cast<size_t>(contentKey.length)))
        return QOB_E_NO_MEMORY;
    try {
        m_encryptedContentKey.assign(wrapped.data, static_cast<size_t>(wrapped.length));
    } catch (const std::bad_alloc&) {
        return QOB_E_NO_MEMORY;
    }
    return QOB_OK;
}

// Each key comes from the content key and the segment's ID as decimal digits, so the order of the
// segments has no influence. With no segments there is nothing to do.
int32_t CQOBSecurity::ComputeSegmentKeys()
{
    if (m_segments.empty())
        return QOB_OK;
    CDocSecCipher cipher;
    for (const auto& segment : m_segments) {
        char digits[16];
        // ID 12 enters as the two characters "12", without terminator. The longest int32_t text
        // has 11 characters with its sign, so 16 are enough.
        auto printed = std::to_chars(digits, digits + sizeof digits, segment->GetID());
        if (printed.ec != std::errc())
            return QOB_E_FAIL;
        HelperBlock<uint8_t> key;
        int32_t code = cipher.DeriveSegmentKey(reinterpret_cast<const uint8_t*>(digits),
                                               static_cast<int32_t>(printed.ptr - digits), m_contentKey.data(),
                                               static_cast<int32_t>(m_contentKey.size()), &key.data, &key.length);
        if (code != DOCSEC_OK)
            return code;
        if (key.data == nullptr || key.length <= 0) {
            key.length = 32;  // wipe the whole block
            return QOB_E_FAIL;
        }
        // The reported length is kept aside for the copy, because the block's own length now only
        // tells the destructor how much to wipe.
        const int32_t keyLength = key.length;
        key.length = 32;
        if (!segment->Key().Assign(key.data, static_cast<size_t>(keyLength)))
            return QOB_E_NO_MEMORY;
    }
    return QOB_OK;
}

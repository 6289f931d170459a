// Digest objects, Base64 copies and password digests of the document-security helpers.
#include "package/DocSecurity.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "base/Crypto.h"
#include "platform/CodePage.h"

namespace {

// Computes digests of memory and files through the Velmont library and builds the password check
// on top of them. A password is cut or filled up to 64 bytes and hashed with MD5 into a 16-byte
// key; that key, with extra bytes after it when asked, is hashed with SHA-256 and turned into
// Base64 text. Verification runs the same path and compares the texts. A password shorter than 64
// bytes needs a non-empty pad. Library buffers are released with free, while buffers handed to
// callers come from new[].
class CAlgorithmDigest final : public CDocSecDigest
{
public:
    CAlgorithmDigest(int32_t id, int32_t size) : m_id(id), m_size(size) {}

    int32_t GetSize() override { return m_size; }

    // A null output is a size query, answered before the other arguments are looked at. Otherwise
    // the result is the digest size, or -1 on any failure, with output left untouched.
    int32_t Digest(const uint8_t* data, int32_t length, uint8_t* output, int32_t capacity) override
    {
        if (!output)
            return m_size;
        if (!data || length <= 0 || capacity < m_size)
            return -1;
        uint8_t* digest = nullptr;
        int digestLength = 0;
        // The length must match exactly, because the copy below takes m_size bytes from the
        // library's buffer. The pointer starts as null, so freeing it is harmless when the call
        // produced nothing.
        if (Velmont_Digest(data, length, &digest, &digestLength, m_id) != VelmontOk || digestLength != m_size) {
            std::free(digest);
            return -1;
        }
        std::memcpy(output, digest, m_size);
        std::free(digest);
        return m_size;
    }

    // Follows the same size query and -1 convention as Digest, but lets the library read the file.
    int32_t DigestFile(const char16_t* path, uint8_t* output, int32_t capacity) override
    {
        if (!output)
            return m_size;
        if (!path || !*path || capacity < m_size)
            return -1;
        // Text that is not valid UTF-16 fails here instead of being converted with substitutes,
        // which could name a different file.
        std::optional<std::string> narrow = platform::Utf16ToUtf8(path, platform::OnInvalid::Fail);
        if (!narrow)
            return -1;
        uint8_t* digest = nullptr;
        int digestLength = 0;
        if (Velmont_DigestFile(narrow->c_str(), &digest, &digestLength, m_id) != VelmontOk ||
            digestLength != m_size) {
            std::free(digest);
            return -1;
        }
        std::memcpy(output, digest, m_size);
        std::free(digest);
        return m_size;
    }

private:
    int32_t m_id;
    int32_t m_size;
};

// SHA-256 of data followed by extra, Base64 encoded.
int32_t DigestAndEncode(const uint8_t* data, int32_t length, const uint8_t* extra, int32_t extraLength,
                        char** text, int32_t* textLength)
{
    // The sum is made in 64 bits because two large int32_t lengths could overflow; the digest call
    // takes a 32-bit length, hence the upper limit. Two empty inputs give 0 and are refused as
    // well.
    int64_t total = static_cast<int64_t>(length) + extraLength;
    if (total <= 0 || total > INT32_MAX)
        return DOCSEC_E_DIGEST;
    uint8_t* joined = new (std::nothrow) uint8_t[total];
    if (!joined)
        return DOCSEC_E_DIGEST;
    if (length > 0)
        std::memcpy(joined, data, length);
    if (extraLength > 0)
        std::memcpy(joined + length, extra, extraLength);
    // Sized for SHA-256, and the same 32 is checked on return, since Digest reports failure as -1.
    uint8_t digest[32];
    CAlgorithmDigest sha256(VelmontSha256, 32);
    int32_t digestLength = sha256.Digest(joined, static_cast<int32_t>(total), digest, sizeof(digest));
    delete[] joined;
    if (digestLength != 32)
        return DOCSEC_E_DIGEST;
    if (EncodeBase64Copy(digestLength, textLength, text, digest) != DOCSEC_OK)
        return DOCSEC_E_ENCODING;
    return DOCSEC_OK;
}

// Lengths are compared first, so memcmp reads no more than either text holds. A null expected text
// never matches.
bool SameText(const char* expected, int32_t expectedLength, const char* computed, int32_t computedLength)
{
    return expected && expectedLength == computedLength && computedLength >= 0 &&
           std::memcmp(expected, computed, computedLength) == 0;
}

// Password key, then its digest text (with the extra bytes when asked), compared with the expected text.
int32_t VerifyPassword(CDocSecPwdDigest& self, const uint8_t* password, int32_t length, bool withExtra,
                       const uint8_t* extra, int32_t extraLength, const char* expected, int32_t expectedLength)
{
    uint8_t* key = nullptr;
    int32_t keyLength = 0;
    // PasswordKey can return DOCSEC_OK with a key length of -1 when the MD5 step failed, so both
    // values are tested. The key may already be allocated then and has to be deleted.
    if (self.PasswordKey(password, length, &key, &keyLength) != DOCSEC_OK || keyLength <= 0) {
        delete[] key;
        return 1;
    }
    char* text = nullptr;
    int32_t textLength = 0;
    int32_t result = withExtra ? self.DigestTextWith(key, keyLength, extra, extraLength, &text, &textLength)
                               : self.DigestText(key, keyLength, &text, &textLength);
    delete[] key;
    // The texts are compared only after a successful digest, because text is still null otherwise.
    bool equal = result == DOCSEC_OK && SameText(expected, expectedLength, text, textLength);
    delete[] text;
    // 0 means the password matches; 1 covers both a mismatch and any failure on the way.
    return equal ? 0 : 1;
}

}  // namespace

// Moves the library's malloc buffer into a new[] buffer, so callers can release the text with
// delete[]. The outputs are written only on success.
int32_t EncodeBase64Copy(int32_t length, int32_t* textLength, char** text, const uint8_t* data)
{
    if (length <= 0 || !data || !text || !textLength)
        return DOCSEC_E_ARGUMENT;
    char* encoded = nullptr;
    int encodedLength = 0;
    if (Velmont_EncodeBase64(data, length, 0, &encoded, &encodedLength) != VelmontOk || !encoded) {
        std::free(encoded);
        return DOCSEC_E_ENCODING;
    }
    // One byte more than the text for the terminating zero, which textLength does not count.
    char* copy = new (std::nothrow) char[encodedLength + 1];
    if (!copy) {
        std::free(encoded);
        return DOCSEC_E_RESULT_MEMORY;
    }
    std::memcpy(copy, encoded, encodedLength);
    copy[encodedLength] = 0;
    std::free(encoded);
    *text = copy;
    *textLength = encodedLength;
    return DOCSEC_OK;
}

// The caller owns the object. Null means either an unknown digest id or a failed allocation.
CDocSecDigest* CreateDocSecDigest(int32_t digestId)
{
    switch (digestId) {
    case VelmontSha1: return new (std::nothrow) CAlgorithmDigest(VelmontSha1, 20);
    case VelmontMd5: return new (std::nothrow) CAlgorithmDigest(VelmontMd5, 16);
    case VelmontSha256: return new (std::nothrow) CAlgorithmDigest(VelmontSha256, 32);
    default: return nullptr;
    }
}

// Builds the 64-byte block that PasswordKey hashes. Returns 64, or -1 when the arguments cannot
// fill a block; a null output only asks for the size, after the same checks.
int32_t PadTo64(uint8_t* output, int32_t length, const CDocSecPwdDigest* pad, const uint8_t* data)
{
    if (length < 0 || (!data && length > 0))
        return -1;
    int32_t padLength = pad ? pad->GetPadLength() : 0;
    // Without pad bytes the fill loop below would not advance, so short data needs a pad. Data of
    // 64 bytes or more does not.
    if (length < 64 && padLength <= 0)
        return -1;
    if (!output)
        return 64;
    std::memset(output, 0, 64);
    // Longer data is cut: only its first 64 bytes count.
    if (length >= 64) {
        std::memcpy(output, data, 64);
        return 64;
    }
    if (length > 0)
        std::memcpy(output, data, length);
    // Repeats the pad from its beginning until the block is full. With 10 data bytes and a 32-byte
    // pad, 32 bytes go to position 10 and the last 22 to position 42. Empty data gives a block
    // made of pad bytes alone.
    for (int32_t at = length; at < 64; at += padLength) {
        int32_t piece = padLength < 64 - at ? padLength : 64 - at;
        std::memcpy(output + at, pad->GetPad(), piece);
    }
    return 64;
}

int32_t CDocSecPwdDigest::SetPad(const uint8_t* bytes, int32_t length)
{
    // The unsigned cast turns a negative length into a huge one, so a single comparison rejects
    // both negative and oversized pads.
    if (!bytes || static_cast<uint32_t>(length) > sizeof(m_pad))
        return DOCSEC_E_ARGUMENT;
    std::memcpy(m_pad, bytes, length);
    m_padLength = length;
    return DOCSEC_OK;
}

// On DOCSEC_OK the caller owns the 16-byte key and must delete[] it, even when keyLength is -1
// because the digest failed.
int32_t CDocSecPwdDigest::PasswordKey(const uint8_t* password, int32_t length, uint8_t** key, int32_t* keyLength)
{
    uint8_t padded[64];
    if (!key || !keyLength || PadTo64(padded, length, this, password) != 64)
        return DOCSEC_E_DIGEST;
    uint8_t* block = new (std::nothrow) uint8_t[16];
    if (!block)
        return DOCSEC_E_DIGEST;
    CAlgorithmDigest md5(VelmontMd5, 16);
    *key = block;
    *keyLength = md5.Digest(padded, sizeof(padded), block, 16);
    return DOCSEC_OK;
}

int32_t CDocSecPwdDigest::DigestText(const uint8_t* data, int32_t length, char** text, int32_t* textLength)
{
    if (!data || length <= 0 || !text || !textLength)
        return DOCSEC_E_DIGEST;
    return DigestAndEncode(data, length, nullptr, 0, text, textLength);
}

int32_t CDocSecPwdDigest::DigestTextWith(const uint8_t* data, int32_t length, const uint8_t* extra,
                                         int32_t extraLength, char** text, int32_t* textLength)
{
    // Unlike DigestText, this accepts a length of 0 as long as the pointers are set;
    // DigestAndEncode still refuses the case where both parts are empty.
    if (!data || !extra || !text || !textLength)
        return DOCSEC_E_FAIL;
    if (length < 0 || extraLength < 0)
        return DOCSEC_E_DIGEST;
    return DigestAndEncode(data, length, extra, extraLength, text, textLength);
}

int32_t CDocSecPwdDigest::VerifyDigestText(const uint8_t* password, int32_t length, const char* expected,
                                           int32_t expectedLength)
{
    return VerifyPassword(*this, password, length, false, nullptr, 0, expected, expectedLength);
}

int32_t CDocSecPwdDigest::VerifyDigestTextWith(const uint8_t* password, int32_t length, const uint8_t* extra,
                                               int32_t extraLength, const char* expected, int32_t expectedLength)
{
    return VerifyPassword(*this, password, length, true, extra, extraLength, expected, expectedLength);
}

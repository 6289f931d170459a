// The key object of the document-security helpers: wrapping and unwrapping the content key.
#include "package/DocSecurity.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/Crypto.h"

namespace {

// Wrapping and unwrapping must pass the same IV, because the wrapped text does not carry one.
const uint8_t kZeroIv[16] = {};

// Copies a malloc'ed facade result into a fixed buffer; false when it does not fit.
bool TakeInto(uint8_t* buffer, int32_t capacity, int32_t* length, uint8_t* result, int resultLength)
{
    // An empty result counts as not fitting, and the length then keeps its old value.
    bool fits = result && resultLength > 0 && resultLength <= capacity;
    if (fits) {
        std::memcpy(buffer, result, resultLength);
        *length = resultLength;
    }
    // Freed whether it fitted or not, so a caller must not free the pointer again after this call.
    std::free(result);
    return fits;
}

}  // namespace

CDocSecCipher::CDocSecCipher()
{
    std::memset(m_key, 0, sizeof(m_key));
    Reset();
}

CDocSecCipher::~CDocSecCipher()
{
    delete m_digest;
}

// Must succeed before wrapping or unwrapping, since the digest object both need is created here.
// It is made once and kept for later keys. A null, empty or oversized key returns before the
// stored key is touched.
int32_t CDocSecCipher::SetKey(int32_t binding, const uint8_t* key, int32_t length)
{
    m_bindingFlag = binding;
    if (!key || length < 1 || length > static_cast<int32_t>(sizeof(m_key)))
        return DOCSEC_E_ARGUMENT;
    if (!m_digest) {
        m_digest = CreateDocSecDigest(VelmontMd5);
        if (!m_digest)
            return DOCSEC_E_RESULT_MEMORY;
    }
    std::memcpy(m_key, key, length);
    m_keyLength = length;
    return DOCSEC_OK;
}

// Clears the intermediate values of one wrap or unwrap; the key, the digest object and the binding
// flag stay. A length of 0 marks a value as not yet produced, and the later steps test for that
// before they use it.
void CDocSecCipher::Reset()
{
    std::memset(m_wrapped, 0, sizeof(m_wrapped));
    std::memset(m_contentKey, 0, sizeof(m_contentKey));
    std::memset(m_random, 0, sizeof(m_random));
    std::memset(m_firstPart, 0, sizeof(m_firstPart));
    std::memset(m_secondPart, 0, sizeof(m_secondPart));
    std::memset(m_binding, 0, sizeof(m_binding));
    m_wrappedLength = m_contentKeyLength = m_randomLength = 0;
    m_firstPartLength = m_secondPartLength = m_bindingLength = 0;
}

// Fills m_random, the one secret that both halves of the wrapped text carry. The facade hands out
// malloc'ed memory, which is freed here on failure and by TakeInto otherwise.
int32_t CDocSecCipher::GenerateRandomKey()
{
    uint8_t* bytes = nullptr;
    if (Velmont_RandomBytes(&bytes, sizeof(m_random), nullptr, 0) != VelmontOk) {
        std::free(bytes);
        return DOCSEC_E_ENCODING;
    }
    return TakeInto(m_random, sizeof(m_random), &m_randomLength, bytes, sizeof(m_random)) ? DOCSEC_OK
                                                                                          : DOCSEC_E_ENCODING;
}

// Returns the encrypted length, or -1 on failure, instead of a DOCSEC code, so callers test for a
// negative value. The part passed in must have room for 32 bytes. An empty key or a missing random
// key is refused before the cipher is called.
int32_t CDocSecCipher::EncryptRandomKey(const uint8_t* key, int32_t keyLength, uint8_t* part, int32_t* partLength)
{
    uint8_t* out = nullptr;
    int outLength = 0;
    if (!key || keyLength <= 0 || m_randomLength <= 0 ||
        Velmont_Encrypt(m_random, m_randomLength, key, keyLength, kZeroIv, sizeof(kZeroIv), &out, &outLength,
                        VelmontAesCtr) != VelmontOk) {
        std::free(out);
        return -1;
    }
    return TakeInto(part, 32, partLength, out, outLength) ? *partLength : -1;
}

// Builds the text form: Base64 of the first part, a bar, Base64 of the second part. The bar is not
// in the Base64 alphabet, so it can be found again without doubt. Two encoded halves of 24
// characters give a wrapped length of 49 and need 50 bytes with the closing zero.
int32_t CDocSecCipher::JoinWrappedText()
{
    if (m_firstPartLength <= 0 || m_secondPartLength <= 0)
        return DOCSEC_E_ARGUMENT;
    char* first = nullptr;
    char* second = nullptr;
    int firstLength = 0;
    int secondLength = 0;
    int32_t result = DOCSEC_OK;
    if (Velmont_EncodeBase64(m_firstPart, m_firstPartLength, 0, &first, &firstLength) != VelmontOk ||
        Velmont_EncodeBase64(m_secondPart, m_secondPartLength, 0, &second, &secondLength) != VelmontOk) {
        result = DOCSEC_E_FAIL;
    } else if (firstLength + 1 + secondLength + 1 > static_cast<int>(sizeof(m_wrapped))) {
        result = DOCSEC_E_ENCODING;
    } else {
        std::memcpy(m_wrapped, first, firstLength);
        m_wrapped[firstLength] = '|';
        std::memcpy(m_wrapped + firstLength + 1, second, secondLength);
        m_wrappedLength = firstLength + 1 + secondLength;
        m_wrapped[m_wrappedLength] = 0;
    }
    std::free(first);
    std::free(second);
    return result;
}

// Reverses JoinWrappedText, reading m_wrapped by its length and not by a terminator. The distinct
// codes matter: DOCSEC_E_ARGUMENT stands for a malformed text, DOCSEC_E_FAIL for a half that
// cannot be decoded or stored.
int32_t CDocSecCipher::SplitWrappedText()
{
    if (m_wrappedLength <= 0)
        return DOCSEC_E_ARGUMENT;
    const char* bar = static_cast<const char*>(std::memchr(m_wrapped, '|', m_wrappedLength));
    // Both sides of the bar need at least one character, so "|abc" and "abc|" are refused. For
    // "abcd|efgh" the bar is at 4 and each half is 4 long.
    if (!bar || bar == m_wrapped || bar + 1 >= m_wrapped + m_wrappedLength)
        return DOCSEC_E_ARGUMENT;
    int firstLength = static_cast<int>(bar - m_wrapped);
    int secondLength = m_wrappedLength - firstLength - 1;
    uint8_t* first = nullptr;
    uint8_t* second = nullptr;
    int firstOut = 0;
    int secondOut = 0;
    if (Velmont_DecodeBase64(m_wrapped, firstLength, 0, &first, &firstOut) != VelmontOk) {
        std::free(first);
        return DOCSEC_E_FAIL;
    }
    // Each half must fit its 32-byte part.
    if (!TakeInto(m_firstPart, sizeof(m_firstPart), &m_firstPartLength, first, firstOut))
        return DOCSEC_E_FAIL;
    if (Velmont_DecodeBase64(bar + 1, secondLength, 0, &second, &secondOut) != VelmontOk) {
        std::free(second);
        return DOCSEC_E_FAIL;
    }
    // No free is needed on this path, because TakeInto has already released the decoded buffer.
    if (!TakeInto(m_secondPart, sizeof(m_secondPart), &m_secondPartLength, second, secondOut))
        return DOCSEC_E_FAIL;
    return DOCSEC_OK;
}

// Recovers m_random from the half that belongs to the selector: the first for the administrator,
// the second for the user. Wrapping encrypted the same random key into both, so either key leads
// to the same content key. An unknown selector leaves the part null and fails.
int32_t CDocSecCipher::DecryptRandomKey(const uint8_t* key, int32_t keyLength, int32_t selector)
{
    const uint8_t* part = nullptr;
    int32_t partLength = 0;
    if (selector == kDocSecAdministrator) {
        part = m_firstPart;
        partLength = m_firstPartLength;
    } else if (selector == kDocSecUser) {
        part = m_secondPart;
        partLength = m_secondPartLength;
    }
    if (!key || keyLength <= 0 || !part || partLength <= 0)
        return DOCSEC_E_FAIL;
    uint8_t* out = nullptr;
    int outLength = 0;
    if (Velmont_Decrypt(part, partLength, key, keyLength, kZeroIv, sizeof(kZeroIv), &out, &outLength,
                        VelmontAesCtr) != VelmontOk) {
        std::free(out);
        return DOCSEC_E_ENCODING;
    }
    return TakeInto(m_random, sizeof(m_random), &m_randomLength, out, outLength) ? DOCSEC_OK : DOCSEC_E_ENCODING;
}

// Digests the data that the content key is tied to. With the binding flag set this is admin text,
// user text and rights joined in that order; without it, the rights alone. Both texts must be
// non-null in either case, though they may be empty.
int32_t CDocSecCipher::ComputeBindingDigest(const char* adminText, int32_t adminTextLength, const char* userText,
                                            int32_t userTextLength, const uint8_t* rights, int32_t rightsLength)
{
    if (!adminText || !userText || !rights || adminTextLength < 0 || userTextLength < 0 || rightsLength <= 0)
        return DOCSEC_E_FAIL;
    if (!m_digest)
        return DOCSEC_E_DIGEST;
    int32_t length = 0;
    if (m_bindingFlag) {
        // Summed in 64 bits so that large lengths cannot overflow before the range check. Lengths
        // of 10, 12 and 4 give 26, with the rights starting at offset 22.
        int64_t total = static_cast<int64_t>(adminTextLength) + userTextLength + rightsLength;
        if (total > INT32_MAX)
            return DOCSEC_E_FAIL;
        uint8_t* joined = new (std::nothrow) uint8_t[total];
        if (!joined)
            return DOCSEC_E_NO_MEMORY;
        std::memcpy(joined, adminText, adminTextLength);
        std::memcpy(joined + adminTextLength, userText, userTextLength);
        std::memcpy(joined + adminTextLength + userTextLength, rights, rightsLength);
        length = m_digest->Digest(joined, static_cast<int32_t>(total), m_binding, sizeof(m_binding));
        delete[] joined;
    } else {
        length = m_digest->Digest(rights, rightsLength, m_binding, sizeof(m_binding));
    }
    if (length <= 0)
        return DOCSEC_E_DIGEST;
    m_bindingLength = length;
    return DOCSEC_OK;
}

// The content key is the digest of the binding digest followed by the random key, so both must
// have been produced first. Wrapping and unwrapping share this step; changing the order of the two
// inputs would make existing wrapped texts yield other keys.
int32_t CDocSecCipher::DeriveContentKey()
{
    if (!m_digest || m_bindingLength <= 0 || m_randomLength <= 0)
        return DOCSEC_E_FAIL;
    // Must hold the binding digest and the random key together; enlarging either member buffer
    // means checking this size too.
    uint8_t joined[64];
    std::memcpy(joined, m_binding, m_bindingLength);
    std::memcpy(joined + m_bindingLength, m_random, m_randomLength);
    int32_t length = m_digest->Digest(joined, m_bindingLength + m_randomLength, m_contentKey, sizeof(m_contentKey));
    if (length <= 0)
        return DOCSEC_E_FAIL;
    m_contentKeyLength = length;
    return DOCSEC_OK;
}

// Creates a new content key and the text from which it can be recovered. The outputs are written
// only once everything has succeeded, and the caller releases both with delete[]. A key length of
// 0 passes the first check but fails when the random key is encrypted.
int32_t CDocSecCipher::WrapContentKey(const uint8_t* adminKey, int32_t adminKeyLength, const uint8_t* userKey,
                                      int32_t userKeyLength, const char* adminText, int32_t adminTextLength,
                                      const char* userText, int32_t userTextLength, const uint8_t* rights,
                                      int32_t rightsLength, uint8_t** contentKey, int32_t* contentKeyLength,
                                      char** wrappedText, int32_t* wrappedTextLength)
{
    if (!adminKey || !userKey || adminKeyLength < 0 || userKeyLength < 0 || !rights || rightsLength <= 0 ||
        !contentKey || !contentKeyLength || !wrappedText || !wrappedTextLength)
        return DOCSEC_E_ARGUMENT;
    // Stale lengths from an earlier run would otherwise pass the checks of the later steps.
    Reset();
    if (GenerateRandomKey() != DOCSEC_OK)
        return DOCSEC_E_FAIL;
    if (EncryptRandomKey(adminKey, adminKeyLength, m_firstPart, &m_firstPartLength) < 0 ||
        EncryptRandomKey(userKey, userKeyLength, m_secondPart, &m_secondPartLength) < 0)
        return DOCSEC_E_FAIL;
    if (JoinWrappedText() != DOCSEC_OK)
        return DOCSEC_E_FAIL;
    if (ComputeBindingDigest(adminText, adminTextLength, userText, userTextLength, rights, rightsLength) != DOCSEC_OK)
        return DOCSEC_E_FAIL;
    if (DeriveContentKey() != DOCSEC_OK)
        return DOCSEC_E_FAIL;
    uint8_t* key = new (std::nothrow) uint8_t[m_contentKeyLength];
    char* text = new (std::nothrow) char[m_wrappedLength + 1];
    // One allocation may have succeeded without the other; delete[] on the null one does nothing.
    if (!key || !text) {
        delete[] key;
        delete[] text;
        return DOCSEC_E_FAIL;
    }
    std::memcpy(key, m_contentKey, m_contentKeyLength);
    std::memcpy(text, m_wrapped, m_wrappedLength);
    text[m_wrappedLength] = 0;
    *contentKey = key;
    *contentKeyLength = m_contentKeyLength;
    *wrappedText = text;
    *wrappedTextLength = m_wrappedLength;
    return DOCSEC_OK;
}

// Follows the wrapping steps from the text back to the content key, with only one of the two keys.
// The admin text, user text, rights and binding flag must equal those used for wrapping, because
// they enter the digest; a difference gives another content key, not an error code.
int32_t CDocSecCipher::UnwrapContentKey(const uint8_t* key, int32_t keyLength, int32_t selector,
                                        const char* adminText, int32_t adminTextLength, const char* userText,
                                        int32_t userTextLength, const uint8_t* rights, int32_t rightsLength,
                                        const char* wrappedText, int32_t wrappedTextLength, uint8_t** contentKey,
                                        int32_t* contentKeyLength)
{
    if (!key || keyLength < 0 || !wrappedText || wrappedTextLength < 1 ||
        wrappedTextLength > static_cast<int32_t>(sizeof(m_wrapped)) || !rights || rightsLength <= 0 ||
        (selector != kDocSecAdministrator && selector != kDocSecUser) || !contentKey || !contentKeyLength)
        return DOCSEC_E_ARGUMENT;
    Reset();
    std::memcpy(m_wrapped, wrappedText, wrappedTextLength);
    m_wrappedLength = wrappedTextLength;
    // A text without a separator between two halves is a bad argument (5); a half that does not decode, 1.
    int32_t split = SplitWrappedText();
    if (split != DOCSEC_OK)
        return split == DOCSEC_E_ARGUMENT ? DOCSEC_E_ARGUMENT : DOCSEC_E_FAIL;
    if (DecryptRandomKey(key, keyLength, selector) != DOCSEC_OK)
        return DOCSEC_E_FAIL;
    if (ComputeBindingDigest(adminText, adminTextLength, userText, userTextLength, rights, rightsLength) != DOCSEC_OK)
        return DOCSEC_E_FAIL;
    if (DeriveContentKey() != DOCSEC_OK)
        return DOCSEC_E_FAIL;
    // One byte more than the key, for a closing zero that the returned length leaves out. The
    // caller releases the copy with delete[].
    uint8_t* copy = new (std::nothrow) uint8_t[m_contentKeyLength + 1];
    if (!copy)
        return DOCSEC_E_FAIL;
    std::memcpy(copy, m_contentKey, m_contentKeyLength);
    copy[m_contentKeyLength] = 0;
    *contentKey = copy;
    *contentKeyLength = m_contentKeyLength;
    return DOCSEC_OK;
}

// Hashes the Base64 form of the key followed by the raw text bytes with SHA-1, using no member
// state. An encoded key of 24 characters and a text of 10 bytes give 34 hashed bytes. The caller
// releases the result with delete[].
int32_t CDocSecCipher::DeriveSegmentKey(const uint8_t* text, int32_t textLength, const uint8_t* key,
                                        int32_t keyLength, uint8_t** segmentKey, int32_t* segmentKeyLength)
{
    if (!segmentKey || !segmentKeyLength || !key || keyLength <= 0 || textLength < 0 || (!text && textLength > 0))
        return DOCSEC_E_FAIL;
    char* encoded = nullptr;
    int encodedLength = 0;
    if (Velmont_EncodeBase64(key, keyLength, 0, &encoded, &encodedLength) != VelmontOk || !encoded) {
        std::free(encoded);
        return DOCSEC_E_FAIL;
    }
    int64_t total = static_cast<int64_t>(encodedLength) + textLength;
    // A total beyond the int32_t range leaves the pointer null and so takes the same failure path
    // as a failed allocation.
    uint8_t* joined = total <= INT32_MAX ? new (std::nothrow) uint8_t[total] : nullptr;
    uint8_t* out = new (std::nothrow) uint8_t[32];
    if (!joined || !out) {
        std::free(encoded);
        delete[] joined;
        delete[] out;
        return DOCSEC_E_FAIL;
    }
    std::memcpy(joined, encoded, encodedLength);
    // The text may be null when its length is 0, so the copy is skipped then.
    if (textLength > 0)
        std::memcpy(joined + encodedLength, text, textLength);
    std::free(encoded);
    std::memset(out, 0, 32);
    uint8_t* digest = nullptr;
    int digestLength = 0;
    int32_t length = -1;
    if (Velmont_Digest(joined, static_cast<int>(total), &digest, &digestLength, VelmontSha1) == VelmontOk &&
        digestLength == 20) {
        // The buffer has 32 bytes but the digest only 20; the last 12 keep the zeros set above.
        std::memcpy(out, digest, 20);
        length = 20;
    }
    std::free(digest);
    delete[] joined;
    *segmentKey = out;
    *segmentKeyLength = length;
    return DOCSEC_OK;
}

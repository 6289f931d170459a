#pragma once
// Document-security helpers: digest objects, password keys and digest texts,
// and the key object that wraps the content key of a protected document under
// two password keys. Every step is fixed bytewise so that a reader reaches the
// same keys. Outputs are new[] blocks that the caller frees with delete[].
// Codes: 0 success, 1 a step failed, 5 bad argument, 8 no memory,
// 2001 no memory for a result, 2100 a Base64 or random step failed,
// 2111 a digest step failed.
#include <cstdint>

enum DocSecResult : int32_t {
    DOCSEC_OK = 0,
    DOCSEC_E_FAIL = 1,
    DOCSEC_E_ARGUMENT = 5,
    DOCSEC_E_NO_MEMORY = 8,
    DOCSEC_E_RESULT_MEMORY = 2001,
    DOCSEC_E_ENCODING = 2100,
    DOCSEC_E_DIGEST = 2111,
};

// Selectors of CDocSecCipher::UnwrapContentKey.
inline constexpr int32_t kDocSecAdministrator = 99;
inline constexpr int32_t kDocSecUser = 10;

// Base64 of the data, one line, as a zero-terminated new[] text; *textLength
// excludes the terminator.
int32_t EncodeBase64Copy(int32_t length, int32_t* textLength, char** text, const uint8_t* data);

// One digest algorithm; no state of its own.
class CDocSecDigest
{
public:
    virtual ~CDocSecDigest() = default;
    virtual int32_t GetSize() = 0;
    // Digest length, -1 on failure; a null output returns the size.
    virtual int32_t Digest(const uint8_t* data, int32_t length, uint8_t* output, int32_t capacity) = 0;
    virtual int32_t DigestFile(const char16_t* path, uint8_t* output, int32_t capacity) = 0;
};

// digestId: 0 SHA-1, 256 MD5, 512 SHA-256; null for other ids or no memory.
CDocSecDigest* CreateDocSecDigest(int32_t digestId);

// Password digests: password keys (MD5 of the password padded to 64 bytes)
// and digest texts (Base64 of SHA-256). Made, used and destroyed within one call.
class IDocSecPwdDigest
{
public:
    virtual ~IDocSecPwdDigest() = default;
    virtual int32_t SetPad(const uint8_t* bytes, int32_t length) = 0;
    virtual int32_t PasswordKey(const uint8_t* password, int32_t length, uint8_t** key, int32_t* keyLength) = 0;
    virtual int32_t DigestText(const uint8_t* data, int32_t length, char** text, int32_t* textLength) = 0;
    virtual int32_t DigestTextWith(const uint8_t* data, int32_t length, const uint8_t* extra, int32_t extraLength,
                                   char** text, int32_t* textLength) = 0;
    // 0 when equal, 1 otherwise (any failure counts as not equal).
    virtual int32_t VerifyDigestText(const uint8_t* password, int32_t length, const char* expected,
                                     int32_t expectedLength) = 0;
    virtual int32_t VerifyDigestTextWith(const uint8_t* password, int32_t length, const uint8_t* extra,
                                         int32_t extraLength, const char* expected, int32_t expectedLength) = 0;
};

class CDocSecPwdDigest final : public IDocSecPwdDigest
{
public:
    CDocSecPwdDigest() = default;
    int32_t SetPad(const uint8_t* bytes, int32_t length) override;
    int32_t PasswordKey(const uint8_t* password, int32_t length, uint8_t** key, int32_t* keyLength) override;
    int32_t DigestText(const uint8_t* data, int32_t length, char** text, int32_t* textLength) override;
    int32_t DigestTextWith(const uint8_t* data, int32_t length, const uint8_t* extra, int32_t extraLength,
                           char** text, int32_t* textLength) override;
    int32_t VerifyDigestText(const uint8_t* password, int32_t length, const char* expected,
                             int32_t expectedLength) override;
    int32_t VerifyDigestTextWith(const uint8_t* password, int32_t length, const uint8_t* extra,
                                 int32_t extraLength, const char* expected, int32_t expectedLength) override;

    const uint8_t* GetPad() const { return m_pad; }
    int32_t GetPadLength() const { return m_padLength; }

private:
    uint8_t m_pad[16] = {};
    int32_t m_padLength = 0;
};

// Pads data to 64 bytes with whole copies of the pad bytes (the last copy cut).
// Returns 64, or -1 for a negative length, null data with a positive length, or
// a short password without pad bytes. A null output only returns 64.
int32_t PadTo64(uint8_t* output, int32_t length, const CDocSecPwdDigest* pad, const uint8_t* data);

// Wraps and unwraps a document's content key. The wrapped text is
// Base64(first part) "|" Base64(second part): a random key R encrypted with
// AES-128 in counter mode (zero IV) under the administrator and the user key.
// The content key is MD5(binding digest || R).
class IDocSecCipher
{
public:
    virtual ~IDocSecCipher() = default;
    virtual int32_t SetKey(int32_t binding, const uint8_t* key, int32_t length) = 0;
    virtual int32_t WrapContentKey(const uint8_t* adminKey, int32_t adminKeyLength, const uint8_t* userKey,
                                   int32_t userKeyLength, const char* adminText, int32_t adminTextLength,
                                   const char* userText, int32_t userTextLength, const uint8_t* rights,
                                   int32_t rightsLength, uint8_t** contentKey, int32_t* contentKeyLength,
                                   char** wrappedText, int32_t* wrappedTextLength) = 0;
    virtual int32_t UnwrapContentKey(const uint8_t* key, int32_t keyLength, int32_t selector, const char* adminText,
                                     int32_t adminTextLength, const char* userText, int32_t userTextLength,
                                     const uint8_t* rights, int32_t rightsLength, const char* wrappedText,
                                     int32_t wrappedTextLength, uint8_t** contentKey, int32_t* contentKeyLength) = 0;
    virtual int32_t DeriveSegmentKey(const uint8_t* text, int32_t textLength, const uint8_t* key, int32_t keyLength,
                                     uint8_t** segmentKey, int32_t* segmentKeyLength) = 0;
};

class CDocSecCipher final : public IDocSecCipher
{
public:
    CDocSecCipher();
    ~CDocSecCipher() override;
    CDocSecCipher(const CDocSecCipher&) = delete;
    CDocSecCipher& operator=(const CDocSecCipher&) = delete;

    int32_t SetKey(int32_t binding, const uint8_t* key, int32_t length) override;
    int32_t WrapContentKey(const uint8_t* adminKey, int32_t adminKeyLength, const uint8_t* userKey,
                           int32_t userKeyLength, const char* adminText, int32_t adminTextLength,
                           const char* userText, int32_t userTextLength, const uint8_t* rights,
                           int32_t rightsLength, uint8_t** contentKey, int32_t* contentKeyLength,
                           char** wrappedText, int32_t* wrappedTextLength) override;
    int32_t UnwrapContentKey(const uint8_t* key, int32_t keyLength, int32_t selector, const char* adminText,
                             int32_t adminTextLength, const char* userText, int32_t userTextLength,
                             const uint8_t* rights, int32_t rightsLength, const char* wrappedText,
                             int32_t wrappedTextLength, uint8_t** contentKey, int32_t* contentKeyLength) override;
    int32_t DeriveSegmentKey(const uint8_t* text, int32_t textLength, const uint8_t* key, int32_t keyLength,
                             uint8_t** segmentKey, int32_t* segmentKeyLength) override;

    // The steps of wrapping and unwrapping.
    virtual int32_t GenerateRandomKey();
    // Encrypts R under the key into a 32-byte part; its length, or -1.
    virtual int32_t EncryptRandomKey(const uint8_t* key, int32_t keyLength, uint8_t* part, int32_t* partLength);
    virtual int32_t ComputeBindingDigest(const char* adminText, int32_t adminTextLength, const char* userText,
                                         int32_t userTextLength, const uint8_t* rights, int32_t rightsLength);
    virtual int32_t DeriveContentKey();
    virtual int32_t DecryptRandomKey(const uint8_t* key, int32_t keyLength, int32_t selector);
    virtual int32_t SplitWrappedText();
    virtual int32_t JoinWrappedText();
    virtual void Reset();

private:
    CDocSecDigest* m_digest = nullptr;
    uint8_t m_key[16];
    int32_t m_keyLength = 0;
    char m_wrapped[256];
    int32_t m_wrappedLength = 0;
    uint8_t m_contentKey[32];
    int32_t m_contentKeyLength = 0;
    uint8_t m_random[32];
    int32_t m_randomLength = 0;
    uint8_t m_firstPart[32];
    int32_t m_firstPartLength = 0;
    uint8_t m_secondPart[32];
    int32_t m_secondPartLength = 0;
    uint8_t m_binding[32];
    int32_t m_bindingLength = 0;
    int32_t m_bindingFlag = 0;
};

#pragma once
// MD5, the RC4 cipher of one object and the password checks of the Standard
// security handler, which turn a password into the document key. Digests and
// the AES steps go through the crypto facade (base/Crypto.h).
#include <cstdint>
#include <string>
#include <string_view>

#include "base/Rc4.h"

// The 32-byte padding string of the Standard security handler.
extern const uint8_t kPdfPasswordPadding[32];

// MD5 of count bytes into out (16 bytes; may be the input).
void PdfMD5(const uint8_t* bytes, int32_t count, uint8_t out[16]);
// SHA-256, SHA-384 or SHA-512 (bits 256, 384, 512) of bytes into out; false
// when the digest failed.
bool PdfSha2(int32_t bits, const uint8_t* bytes, int32_t count, uint8_t* out);

// The kernel's names of the suite's RC4 core (base/Rc4.h): the key schedule,
// one RC4 step (the byte XORed with the keystream), and RC4 under key over
// count bytes of in into out (out may be in).
inline void PdfRC4SetKey(const uint8_t* key, int32_t length, uint8_t state[256])
{
    Rc4SetKey(key, length, state);
}
inline uint8_t PdfRC4Crypt(uint8_t state[256], uint8_t* i, uint8_t* j, uint8_t byte)
{
    return Rc4Crypt(state, i, j, byte);
}
inline void PdfRC4Apply(const uint8_t* key, int32_t keyLength, const uint8_t* in, uint8_t* out, int64_t count)
{
    Rc4Apply(key, keyLength, in, out, count);
}

// The RC4 decryptor of one string or stream: the per-object key is MD5 of the
// document key, three bytes of the object number and two of the generation
// (least significant first). Encryption and decryption are one operation.
class CPdfRC4Cipher {
public:
    // keyBits: the document key length (40 to 128); the key holds keyBits / 8 bytes.
    void Init(const uint8_t* documentKey, int32_t number, int32_t generation, int32_t keyBits);
    void Reset();
    uint8_t ProcessByte(uint8_t byte) { return PdfRC4Crypt(m_state, &m_i, &m_j, byte); }
    void Process(uint8_t* bytes, int64_t count);
    const uint8_t* ObjectKey() const { return m_key; }
    int32_t ObjectKeyLength() const { return m_objectKeyLength; }

private:
    uint8_t m_key[21] = {};
    uint8_t m_state[256] = {};
    uint8_t m_i = 0;
    uint8_t m_j = 0;
    int32_t m_keyBits = 0;
    int32_t m_objectKeyLength = 0;
};

// The entries of the encryption dictionary the password checks read.
struct PdfSecurityEntries {
    std::string O;
    std::string U;
    std::string OE;
    std::string UE;
    int32_t P = 0;
    std::string id;  // the first string of the trailer's ID, or empty
    int32_t keyBits = 40;
    bool encryptMetadata = true;
    int32_t R = 2;  // revision (5 and 6 choose the AES-256 hash)
};

// Each check answers true when the password is right and writes the document
// key (16 bytes for revisions 2 to 4, of which keyBits / 8 are the key; up to
// keySize bytes for revisions 5 and 6).
bool PdfCheckUserPasswordR2(const PdfSecurityEntries& e, std::string_view password, uint8_t key[16]);
bool PdfCheckOwnerPasswordR2(const PdfSecurityEntries& e, std::string_view password, uint8_t key[16]);
bool PdfCheckUserPasswordR3(const PdfSecurityEntries& e, std::string_view password, uint8_t key[16]);
bool PdfCheckOwnerPasswordR3(const PdfSecurityEntries& e, std::string_view password, uint8_t key[16]);
bool PdfCheckUserPasswordR5(const PdfSecurityEntries& e, std::string_view password, uint8_t* key, int32_t keySize);
bool PdfCheckOwnerPasswordR5(const PdfSecurityEntries& e, std::string_view password, uint8_t* key, int32_t keySize);

// The document key of revisions 2 to 4 from a password (16 bytes out).
void PdfComputeDocumentKey(const PdfSecurityEntries& e, std::string_view password, int32_t revision,
                           uint8_t key[16]);
// The password hash of the AES-256 scheme: revision 5 is one SHA-256;
// revision 6 the iterated hash. extra: the 48 bytes of U for owner checks.
bool PdfHashAes256Password(int32_t revision, std::string_view password, std::string_view salt,
                           std::string_view extra, uint8_t out[32]);

// Crypt filters: RC4 and AES decryption of one object's data.
#include "hul/PdfCryptFilter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/Crypto.h"
#include "hul/PdfCipher.h"
#include "hul/XRefTable.h"

namespace {

// Decrypts the strings and streams of one object at a time by the method its crypt filter names.
// Init or InitWithKey sets the method, the key length and where the document key comes from.
// SetObject must then run for each object before its data are decrypted, because it derives the
// key that PdfDecryptObjectData uses. The table keeps filters by name and hands out copies, so one
// user's SetObject does not disturb another's.
constexpr int32_t kAesBlock = 16;

}  // namespace

int32_t PdfCryptFilter::MethodByName(const char* name)
{
    if (name == nullptr)
        return PDFCRYPT_UNKNOWN;
    if (std::strcmp(name, "None") == 0)
        return PDFCRYPT_NONE;
    if (std::strcmp(name, "V2") == 0)
        return PDFCRYPT_V2;
    if (std::strcmp(name, "AESV2") == 0)
        return PDFCRYPT_AESV2;
    if (std::strcmp(name, "AESV3") == 0)
        return PDFCRYPT_AESV3;
    return PDFCRYPT_UNKNOWN;
}

bool PdfCryptFilter::Init(const char* method, int32_t keyLength, CILXRefTable* table)
{
    m_method = MethodByName(method);
    // Only the table is remembered; the document key is read from it later, in SetObject.
    m_table = table;
    m_ownKey = false;
    // A Length written in bits is taken as bits; the key never reads past the
    // document key.
    if (keyLength > 32 && keyLength % 8 == 0)
        keyLength /= 8;
    // A length of 128 has become 16 here and 40 has become 5. The AES methods have fixed sizes: 32
    // bytes for AESV3 and 16 for AESV2, whatever the dictionary says.
    m_keyLength = m_method == PDFCRYPT_AESV3 ? 32 : std::clamp(keyLength, 5, 16);
    if (m_method == PDFCRYPT_AESV2)
        m_keyLength = 16;
    return m_method != PDFCRYPT_UNKNOWN;
}

bool PdfCryptFilter::InitWithKey(int32_t method, int32_t keyLength, const uint8_t* documentKey)
{
    m_method = method;
    m_table = nullptr;
    m_ownKey = true;
    // The length is taken in bytes, without the conversion from bits that Init makes.
    m_keyLength = method == PDFCRYPT_AESV3 ? 32 : std::clamp(keyLength, 5, 16);
    if (documentKey)
        std::memcpy(m_documentKey, documentKey, m_keyLength);
    return method >= PDFCRYPT_NONE && method <= PDFCRYPT_AESV3;
}

void PdfCryptFilter::SetObject(int32_t number, int32_t generation)
{
    const uint8_t* key = m_ownKey ? m_documentKey : (m_table ? m_table->GetDocumentKey() : nullptr);
    // Cleared first, so that without a document key the RC4 and AES methods fail instead of using
    // the previous object's key.
    m_objectKeyLength = 0;
    if (key == nullptr)
        return;
    // AESV3 uses the document key itself, so the object's number plays no part.
    if (m_method == PDFCRYPT_AESV3) {
        std::memcpy(m_objectKey, key, 32);
        m_objectKeyLength = 32;
        return;
    }
    // Room for a 16-byte key, 5 bytes of number and generation and the 4 bytes that AESV2 adds.
    uint8_t input[16 + 9];
    const int32_t n = m_keyLength;
    std::memcpy(input, key, n);
    input[n] = static_cast<uint8_t>(number);
    input[n + 1] = static_cast<uint8_t>(number >> 8);
    input[n + 2] = static_cast<uint8_t>(number >> 16);
    input[n + 3] = static_cast<uint8_t>(generation);
    input[n + 4] = static_cast<uint8_t>(generation >> 8);
    int32_t count = n + 5;
    if (m_method == PDFCRYPT_AESV2) {
        std::memcpy(input + count, "sAlT", 4);
        count += 4;
    }
    PdfMD5(input, count, m_objectKey);
    // The added salt does not count towards the key length. A 5-byte key gives 10 bytes, a 16-byte
    // key gives 16.
    m_objectKeyLength = std::min(n + 5, 16);
}

// On entry length is the size of the input, on success the size of the result. Output may go over
// the input, as AES results are made in a separate block first. RC4 and the None method keep the
// length.
bool PdfCryptFilter::PdfDecryptObjectData(const uint8_t* in, uint8_t* out, int32_t* length) const
{
    if (length == nullptr || *length < 0 || (*length > 0 && (in == nullptr || out == nullptr)))
        return false;
    const int32_t count = *length;
    switch (m_method) {
    case PDFCRYPT_NONE:
        if (out != in && count > 0)
            std::memmove(out, in, count);
        return true;
    case PDFCRYPT_V2: {
        if (m_objectKeyLength == 0)
            return false;
        PdfRC4Apply(m_objectKey, m_objectKeyLength, in, out, count);
        return true;
    }
    case PDFCRYPT_AESV2:
    case PDFCRYPT_AESV3: {
        *length = 0;
        if (m_objectKeyLength == 0)
            return false;
        // The first block is the IV; the rest whole blocks ending in the padding.
        if (count < 2 * kAesBlock || count % kAesBlock != 0)
            return false;
        uint8_t* plain = nullptr;
        int plainLength = 0;
        if (Velmont_Decrypt(in + kAesBlock, count - kAesBlock, m_objectKey, m_objectKeyLength, in, kAesBlock,
                            &plain, &plainLength, VelmontAesCbc) != VelmontOk)
            return false;
        // The last byte tells how many padding bytes to drop, from 1 to 16. For 48 bytes of input,
        // 32 are decrypted, and a last byte of 5 leaves 27.
        const int32_t pad = plainLength > 0 ? plain[plainLength - 1] : 0;
        if (pad < 1 || pad > kAesBlock || pad > plainLength) {
            std::free(plain);
            return false;
        }
        const int32_t size = plainLength - pad;
        std::memcpy(out, plain, size);
        std::free(plain);
        *length = size;
        return true;
    }
    default:
        return false;
    }
}

void PdfCryptFilterTable::Insert(const std::string& name, std::unique_ptr<PdfCryptFilter> filter)
{
    // A null filter is ignored, and a name already present gets the new filter.
    if (filter)
        m_filters[name] = std::move(filter);
}

std::unique_ptr<PdfCryptFilter> PdfCryptFilterTable::Find(const std::string& name) const
{
    auto it = m_filters.find(name);
    // The copy belongs to the caller; an unknown name gives null.
    return it != m_filters.end() ? it->second->Clone() : nullptr;
}

// MD5, RC4 and the password checks of the Standard security handler.
#include "hul/PdfCipher.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/Crypto.h"

// Derives the keys of the Standard security handler and checks user and owner passwords against
// the entries of the encryption dictionary. The older revisions build a key with MD5 and test it
// with RC4; an owner password there only recovers the user password, which then takes the user
// path. The AES-256 revisions compare a salted hash and then unwrap the stored key. A separate
// cipher class decrypts one object's bytes with a key mixed from the document key and the object's
// number.
const uint8_t kPdfPasswordPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                         0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                         0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

namespace {

// Passwords of the AES-256 scheme are cut at 127 bytes.
constexpr size_t kMaxAesPassword = 127;

struct FreeDeleter {
    // The crypto library returns its results in blocks that are released with free, not delete.
    void operator()(uint8_t* p) const { std::free(p); }
};
using FacadeBlock = std::unique_ptr<uint8_t, FreeDeleter>;

bool FacadeDigest(int id, const uint8_t* bytes, int32_t count, uint8_t* out, int32_t size)
{
    // The digest is made in a block of its own and copied afterwards, so out may be the same
    // memory as bytes. The repeated MD5 steps below rely on this. On failure out is untouched.
    uint8_t* result = nullptr;
    int length = 0;
    if (Velmont_Digest(bytes, count, &result, &length, id) != VelmontOk)
        return false;
    FacadeBlock hold(result);
    if (length != size)
        return false;
    std::memcpy(out, result, size);
    return true;
}

void Pad(std::string_view password, uint8_t out[32])
{
    // The password is cut at 32 bytes or filled up from the start of the padding. Three characters
    // are followed by its first 29 bytes, and an empty password gives the whole padding.
    const size_t n = std::min<size_t>(password.size(), 32);
    std::memcpy(out, password.data(), n);
    std::memcpy(out + n, kPdfPasswordPadding, 32 - n);
}

// Bytes of s from offset, zero-filled to count.
std::string Slice(const std::string& s, size_t offset, size_t count)
{
    // A short or missing entry reads as zeros, so callers can copy the full count without checking
    // the size.
    std::string out(count, '\0');
    if (offset < s.size())
        std::memcpy(out.data(), s.data() + offset, std::min(count, s.size() - offset));
    return out;
}

int32_t KeyBytes(const PdfSecurityEntries& e, int32_t revision)
{
    if (revision == 2)
        return 5;
    // A 128-bit key gives 16 bytes, and smaller or missing sizes give at least 5. The upper limit
    // matches the 16 bytes of an MD5 digest and of the key buffers.
    return std::clamp(e.keyBits / 8, 5, 16);
}

void Rc4InPlace(const uint8_t* key, int32_t keyLength, uint8_t* data, int32_t count)
{
    PdfRC4Apply(key, keyLength, data, data, count);
}

// The key is written before the password is tested, so callers may use it only when the result is
// true.
bool CheckUser(const PdfSecurityEntries& e, std::string_view password, int32_t revision, uint8_t key[16])
{
    PdfComputeDocumentKey(e, password, revision, key);
    const int32_t n = KeyBytes(e, revision);
    const std::string u = Slice(e.U, 0, 32);
    if (revision == 2) {
        uint8_t data[32];
        std::memcpy(data, u.data(), 32);
        // RC4 decrypts and encrypts alike, so running it over U must give back the padding that
        // was encrypted.
        Rc4InPlace(key, n, data, 32);
        return std::memcmp(data, kPdfPasswordPadding, 32) == 0;
    }
    // From revision 3 on, U is made from a digest of the padding and the file identifier, passed
    // through RC4 twenty times with the key XORed by 0 to 19.
    std::vector<uint8_t> input(kPdfPasswordPadding, kPdfPasswordPadding + 32);
    input.insert(input.end(), e.id.begin(), e.id.end());
    uint8_t h[16];
    PdfMD5(input.data(), static_cast<int32_t>(input.size()), h);
    for (int32_t pass = 0; pass < 20; ++pass) {
        uint8_t passKey[16];
        for (int32_t k = 0; k < n; ++k)
            passKey[k] = key[k] ^ static_cast<uint8_t>(pass);
        Rc4InPlace(passKey, n, h, 16);
    }
    // Only the first 16 bytes of U carry the digest; the rest is filler.
    return std::memcmp(h, u.data(), 16) == 0;
}

bool CheckOwner(const PdfSecurityEntries& e, std::string_view password, int32_t revision, uint8_t key[16])
{
    uint8_t d[32];
    Pad(password, d);
    // The owner key depends on the padded owner password alone, without the identifier or the
    // permissions. It is d, of which the first n bytes are used.
    PdfMD5(d, 32, d);
    if (revision >= 3)
        for (int32_t k = 0; k < 50; ++k)
            PdfMD5(d, 16, d);
    const int32_t n = KeyBytes(e, revision);
    uint8_t user[32];
    std::memcpy(user, Slice(e.O, 0, 32).data(), 32);
    if (revision == 2) {
        Rc4InPlace(d, n, user, 32);
    } else {
        // Removes the twenty RC4 layers of O, with the key XORed by 19 down to 0. What remains is
        // the padded user password.
        for (int32_t pass = 19; pass >= 0; --pass) {
            uint8_t passKey[16];
            for (int32_t k = 0; k < n; ++k)
                passKey[k] = d[k] ^ static_cast<uint8_t>(pass);
            Rc4InPlace(passKey, n, user, 32);
        }
    }
    // The recovered password is already 32 bytes long, so Pad takes it over unchanged.
    return CheckUser(e, std::string_view(reinterpret_cast<const char*>(user), 32), revision, key);
}

bool CheckAes256(const PdfSecurityEntries& e, std::string_view password, bool owner, uint8_t* key, int32_t keySize)
{
    const std::string& entry = owner ? e.O : e.U;
    const std::string& wrapped = owner ? e.OE : e.UE;
    // The entry holds a 32-byte hash, an 8-byte salt for checking and an 8-byte salt for the key,
    // 48 bytes in all. The wrapped key takes 32 bytes.
    if (entry.size() < 48 || wrapped.size() < 32 || key == nullptr || keySize <= 0)
        return false;
    password = password.substr(0, std::min(password.size(), kMaxAesPassword));
    // Owner hashes also cover the first 48 bytes of U, which ties the owner entry to the user
    // entry.
    const std::string extra = owner ? Slice(e.U, 0, 48) : std::string();
    const int32_t revision = e.R >= 6 ? 6 : 5;
    uint8_t hash[32];
    if (!PdfHashAes256Password(revision, password, std::string_view(entry).substr(32, 8), extra, hash))
        return false;
    if (std::memcmp(hash, entry.data(), 32) != 0)
        return false;
    // Once the password is proved, the second salt gives a different hash, which serves as the AES
    // key that unwraps the document key.
    if (!PdfHashAes256Password(revision, password, std::string_view(entry).substr(40, 8), extra, hash))
        return false;
    static const uint8_t kZeroIv[16] = {};
    uint8_t* plain = nullptr;
    int plainLength = 0;
    if (Velmont_Decrypt(reinterpret_cast<const uint8_t*>(wrapped.data()), 32, hash, 32, kZeroIv, 16, &plain,
                        &plainLength, VelmontAesCbc) != VelmontOk)
        return false;
    FacadeBlock hold(plain);
    // At most keySize bytes are written; a larger buffer keeps its remaining bytes.
    std::memcpy(key, plain, std::min<int32_t>(keySize, plainLength));
    return true;
}

}  // namespace

void PdfMD5(const uint8_t* bytes, int32_t count, uint8_t out[16])
{
    if (!FacadeDigest(VelmontMd5, bytes, count, out, 16))
        std::memset(out, 0, 16);
}

bool PdfSha2(int32_t bits, const uint8_t* bytes, int32_t count, uint8_t* out)
{
    // The caller's buffer must hold bits / 8 bytes, so up to 64. Other sizes are refused.
    switch (bits) {
    case 256: return FacadeDigest(VelmontSha256, bytes, count, out, 32);
    case 384: return FacadeDigest(VelmontSha384, bytes, count, out, 48);
    case 512: return FacadeDigest(VelmontSha512, bytes, count, out, 64);
    default: return false;
    }
}

void CPdfRC4Cipher::Init(const uint8_t* documentKey, int32_t number, int32_t generation, int32_t keyBits)
{
    m_keyBits = std::clamp(keyBits, 40, 128);
    const int32_t n = m_keyBits / 8;
    std::memcpy(m_key, documentKey, n);
    // The low three bytes of the object number and the low two of the generation follow the key,
    // lowest byte first. Object 300 adds 2C 01 00 in hexadecimal.
    m_key[n] = static_cast<uint8_t>(number);
    m_key[n + 1] = static_cast<uint8_t>(number >> 8);
    m_key[n + 2] = static_cast<uint8_t>(number >> 16);
    m_key[n + 3] = static_cast<uint8_t>(generation);
    m_key[n + 4] = static_cast<uint8_t>(generation >> 8);
    PdfMD5(m_key, n + 5, m_key);
    // A 5-byte document key gives a 10-byte object key; from 11 bytes on, the full 16 bytes of the
    // digest are used.
    m_objectKeyLength = std::min(n + 5, 16);
    Reset();
}

void CPdfRC4Cipher::Reset()
{
    // Starts the key stream again. Process carries it on from call to call, so data may come in
    // pieces, but reading again from the start needs a reset.
    m_i = m_j = 0;
    PdfRC4SetKey(m_key, m_objectKeyLength, m_state);
}

void CPdfRC4Cipher::Process(uint8_t* bytes, int64_t count)
{
    for (int64_t k = 0; k < count; ++k)
        bytes[k] = ProcessByte(bytes[k]);
}

// The order of the parts is fixed: padded password, O, permissions, identifier. Another order
// would give another key. The digest fills 16 bytes, of which the first KeyBytes count.
void PdfComputeDocumentKey(const PdfSecurityEntries& e, std::string_view password, int32_t revision,
                           uint8_t key[16])
{
    std::vector<uint8_t> input(32);
    Pad(password, input.data());
    const std::string o = Slice(e.O, 0, 32);
    input.insert(input.end(), o.begin(), o.end());
    for (int k = 0; k < 4; ++k)
        input.push_back(static_cast<uint8_t>(static_cast<uint32_t>(e.P) >> (8 * k)));
    input.insert(input.end(), e.id.begin(), e.id.end());
    if (revision >= 3 && !e.encryptMetadata)
        input.insert(input.end(), 4, 0xFF);
    PdfMD5(input.data(), static_cast<int32_t>(input.size()), key);
    if (revision >= 3) {
        const int32_t n = KeyBytes(e, revision);
        for (int k = 0; k < 50; ++k)
            PdfMD5(key, n, key);
    }
}

bool PdfHashAes256Password(int32_t revision, std::string_view password, std::string_view salt,
                           std::string_view extra, uint8_t out[32])
{
    std::string input(password);
    input.append(salt);
    input.append(extra);
    uint8_t k[64];
    if (!PdfSha2(256, reinterpret_cast<const uint8_t*>(input.data()), static_cast<int32_t>(input.size()), k))
        return false;
    // Revision 5 stops at the single SHA-256; revision 6 goes on with the rounds below.
    if (revision < 6) {
        std::memcpy(out, k, 32);
        return true;
    }
    int32_t kLength = 32;
    std::string k1;
    for (int32_t round = 0;; ++round) {
        std::string block(password);
        block.append(reinterpret_cast<const char*>(k), kLength);
        block.append(extra);
        k1.clear();
        // Sixty-four copies make the length a multiple of 16 whatever the block's size, so the
        // input consists of whole AES blocks.
        for (int r = 0; r < 64; ++r)
            k1 += block;
        uint8_t* e = nullptr;
        int eLength = 0;
        // The first 16 bytes of k are the AES key and the next 16 the IV. Each digest has at least
        // 32 bytes, so both are present in every round.
        if (Velmont_Encrypt(reinterpret_cast<const uint8_t*>(k1.data()), static_cast<int>(k1.size()), k, 16,
                            k + 16, 16, &e, &eLength, VelmontAesCbc) != VelmontOk ||
            eLength < 16)
            return false;
        FacadeBlock hold(e);
        // The first 16 bytes as a 128-bit number modulo 3 (256 = 1 modulo 3).
        int32_t sum = 0;
        for (int b = 0; b < 16; ++b)
            sum += e[b];
        const int32_t bits = sum % 3 == 0 ? 256 : sum % 3 == 1 ? 384 : 512;
        if (!PdfSha2(bits, e, eLength, k))
            return false;
        kLength = bits / 8;
        // At least 64 rounds run. After the 64th, a last byte of 32 or less ends the loop, and the
        // limit rises by one each round. It reaches 255 in round 287, so the loop ends there at
        // the latest.
        if (round >= 63 && e[eLength - 1] <= round + 1 - 32)
            break;
    }
    // The last digest may have 48 or 64 bytes; only its first 32 are the result.
    std::memcpy(out, k, 32);
    return true;
}

bool PdfCheckUserPasswordR2(const PdfSecurityEntries& e, std::string_view password, uint8_t key[16])
{
    return CheckUser(e, password, 2, key);
}

bool PdfCheckOwnerPasswordR2(const PdfSecurityEntries& e, std::string_view password, uint8_t key[16])
{
    return CheckOwner(e, password, 2, key);
}

bool PdfCheckUserPasswordR3(const PdfSecurityEntries& e, std::string_view password, uint8_t key[16])
{
    return CheckUser(e, password, 3, key);
}

bool PdfCheckOwnerPasswordR3(const PdfSecurityEntries& e, std::string_view password, uint8_t key[16])
{
    return CheckOwner(e, password, 3, key);
}

bool PdfCheckUserPasswordR5(const PdfSecurityEntries& e, std::string_view password, uint8_t* key, int32_t keySize)
{
    // Whether the hash is that of revision 5 or 6 is decided by e.R inside CheckAes256, not by
    // this function's name.
    return CheckAes256(e, password, false, key, keySize);
}

bool PdfCheckOwnerPasswordR5(const PdfSecurityEntries& e, std::string_view password, uint8_t* key, int32_t keySize)
{
    return CheckAes256(e, password, true, key, keySize);
}

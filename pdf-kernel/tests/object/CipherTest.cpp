// MD5, RC4, the per-object keys and the crypt filters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/Crypto.h"
#include "hul/PdfCipher.h"
#include "hul/PdfCryptFilter.h"

namespace {

// Each byte gives two lowercase digits, high half first, so 0x0A becomes 0a and the digests can be
// compared as text.
std::string Hex(const uint8_t* bytes, size_t count)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 15];
    }
    return out;
}

std::vector<uint8_t> Md5Of(const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out(16);
    PdfMD5(data.data(), static_cast<int32_t>(data.size()), out.data());
    return out;
}

// Returns the IV followed by the ciphertext, the layout that the filter tests decrypt. Callers
// pass whole 16-byte blocks that already contain the padding, which lets them build wrong padding
// too.
std::vector<uint8_t> AesCbc(const std::vector<uint8_t>& plain, const uint8_t* key, int keyLength, const uint8_t iv[16])
{
    uint8_t* out = nullptr;
    int outLength = 0;
    EXPECT_EQ(VelmontOk, Velmont_Encrypt(plain.data(), static_cast<int>(plain.size()), key, keyLength, iv, 16, &out,
                                         &outLength, VelmontAesCbc));
    std::vector<uint8_t> result(16 + static_cast<size_t>(outLength));
    std::memcpy(result.data(), iv, 16);
    std::memcpy(result.data() + 16, out, static_cast<size_t>(outLength));
    // The encryption call allocates the output, and it is released here with free once its bytes
    // are copied behind the IV.
    std::free(out);
    return result;
}

}  // namespace

TEST(PdfMD5, RfcDigestsAndBlockEdges)
{
    // The last input has 80 bytes, so it also covers a message longer than one 64-byte block.
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        uint8_t out[16];
        PdfMD5(reinterpret_cast<const uint8_t*>(c.input.data()), static_cast<int32_t>(c.input.size()), out);
        EXPECT_EQ(c.digest, Hex(out, 16)) << c.input;
    }
    // Lengths where the padding spills into another block; the output may be the input.
    for (int32_t length : {55, 56, 63, 64, 119, 120, 127, 128}) {
        std::vector<uint8_t> data(length, 'a');
        uint8_t* expected = nullptr;
        int expectedLength = 0;
        // The reference digest is taken first, because the next call overwrites the start of data
        // with its own result. MD5 adds at least nine bytes, so 55 still fits one block (55 + 9 =
        // 64) and 56 needs a second.
        ASSERT_EQ(VelmontOk, Velmont_Digest(data.data(), length, &expected, &expectedLength, VelmontMd5));
        PdfMD5(data.data(), length, data.data());
        EXPECT_EQ(Hex(expected, 16), Hex(data.data(), 16)) << length;
        std::free(expected);
    }
}

TEST(PdfRC4, KnownVectorsAndTheFacade)
{
    const struct {
        std::string key;
        std::string plain;
        const char* cipher;
    } cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
    };
    for (const auto& c : cases) {
        // The caller owns the whole cipher state: the permutation and the two indices. Both
        // indices start at zero for a new key and must be carried from byte to byte, or the
        // keystream would not advance.
        uint8_t state[256];
        uint8_t i = 0;
        uint8_t j = 0;
        PdfRC4SetKey(reinterpret_cast<const uint8_t*>(c.key.data()), static_cast<int32_t>(c.key.size()), state);
        std::vector<uint8_t> out;
        for (char ch : c.plain)
            out.push_back(PdfRC4Crypt(state, &i, &j, static_cast<uint8_t>(ch)));
        EXPECT_EQ(c.cipher, Hex(out.data(), out.size()));
        // The same data goes through the call that encrypts a whole buffer at once, which must
        // agree with the bytewise one.
        uint8_t* facade = nullptr;
        ASSERT_EQ(VelmontOk, Velmont_Rc4(reinterpret_cast<const uint8_t*>(c.plain.data()),
                                         static_cast<int>(c.plain.size()),
                                         reinterpret_cast<const uint8_t*>(c.key.data()),
                                         static_cast<int>(c.key.size()), &facade));
        EXPECT_EQ(c.cipher, Hex(facade, c.plain.size()));
        std::free(facade);
    }
}

// The object key is an MD5 over the document key, three bytes of object number and two of
// generation. Its used length is the document key's plus 5, at most 16: 40 bits give 5 + 5 = 10,
// 64 bits give 13, and 128 bits would give 21 but stop at 16.
TEST(CPdfRC4Cipher, PerObjectKeyBytesAndLengths)
{
    const uint8_t documentKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const struct {
        int32_t bits;
        int32_t objectKeyLength;
    } cases[] = {{40, 10}, {64, 13}, {128, 16}};
    for (const auto& c : cases) {
        CPdfRC4Cipher cipher;
        cipher.Init(documentKey, 0x123456, 0x0102, c.bits);
        std::vector<uint8_t> input(documentKey, documentKey + c.bits / 8);
        // Both numbers go in low byte first: 0x123456 becomes 56 34 12 and 0x0102 becomes 02 01.
        input.insert(input.end(), {0x56, 0x34, 0x12, 0x02, 0x01});
        EXPECT_EQ(c.objectKeyLength, cipher.ObjectKeyLength()) << c.bits;
        EXPECT_EQ(Hex(Md5Of(input).data(), 16), Hex(cipher.ObjectKey(), 16)) << c.bits;

        // Reset restarts the keystream at the first byte.
        const uint8_t first = cipher.ProcessByte(0);
        cipher.ProcessByte(0);
        cipher.Reset();
        EXPECT_EQ(first, cipher.ProcessByte(0));
    }
}

TEST(PdfCryptFilter, AesV2UsesTheSaltedObjectKeyAndTheLeadingIv)
{
    const uint8_t documentKey[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    std::vector<uint8_t> keyInput(documentKey, documentKey + 16);
    // The object number 7 takes three bytes and the generation 3 takes two, low byte first. The
    // four letters of the salt follow and set AES keys apart from RC4 keys for the same object.
    keyInput.insert(keyInput.end(), {0x07, 0x00, 0x00, 0x03, 0x00, 's', 'A', 'l', 'T'});
    const std::vector<uint8_t> objectKey = Md5Of(keyInput);
    const uint8_t iv[16] = {0xA0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    std::vector<uint8_t> plain = {'h', 'e', 'l', 'l', 'o'};
    // Five bytes of text leave eleven to fill in the block, and each padding byte holds that
    // count.
    std::vector<uint8_t> padded(16, 11);
    std::copy(plain.begin(), plain.end(), padded.begin());
    std::vector<uint8_t> data = AesCbc(padded, objectKey.data(), 16, iv);

    PdfCryptFilter filter;
    ASSERT_TRUE(filter.InitWithKey(PDFCRYPT_AESV2, 16, documentKey));
    filter.SetObject(7, 3);
    // The length is both input and output: it enters as 32, the IV plus one block, and returns as
    // 5, the text without its padding.
    int32_t length = static_cast<int32_t>(data.size());
    ASSERT_TRUE(filter.PdfDecryptObjectData(data.data(), data.data(), &length));  // in place
    EXPECT_EQ(plain, std::vector<uint8_t>(data.begin(), data.begin() + length));

    // Another object number gives another key: the padding check fails or the text differs.
    std::vector<uint8_t> again = AesCbc(padded, objectKey.data(), 16, iv);
    filter.SetObject(8, 3);
    std::vector<uint8_t> out(again.size());
    length = static_cast<int32_t>(again.size());
    // A wrong key can still produce a last byte that looks like padding, so success alone is no
    // failure here; only the original text would be.
    if (filter.DecryptData(again.data(), out.data(), &length)) {
        EXPECT_NE(plain, std::vector<uint8_t>(out.begin(), out.begin() + length));
    }
}

// The last plaintext byte gives the padding length. A value of 16 leaves an empty result and 1
// leaves fifteen bytes, while 0, 17 and 200 are refused and set the length to 0.
TEST(PdfCryptFilter, AesPaddingThatIsNotOneToSixteenFails)
{
    uint8_t documentKey[32];
    for (int i = 0; i < 32; ++i)
        documentKey[i] = static_cast<uint8_t>(i * 7);
    const uint8_t iv[16] = {};
    const struct {
        const char* name;
        std::vector<uint8_t> plain;
        bool ok;
        int32_t length;
    } cases[] = {
        {"full block of padding", std::vector<uint8_t>(16, 16), true, 0},
        {"one byte of padding", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1}, true, 15},
        {"padding 0", std::vector<uint8_t>(16, 0), false, 0},
        {"padding 17", std::vector<uint8_t>(16, 17), false, 0},
        {"padding longer than the data", std::vector<uint8_t>(16, 200), false, 0},
    };
    for (const auto& c : cases) {
        // The data is encrypted with the document key itself, because AESV3 mixes in no object or
        // generation number; SetObject must not change the result.
        std::vector<uint8_t> data = AesCbc(c.plain, documentKey, 32, iv);
        PdfCryptFilter filter;
        ASSERT_TRUE(filter.InitWithKey(PDFCRYPT_AESV3, 32, documentKey));
        filter.SetObject(1, 0);
        int32_t length = static_cast<int32_t>(data.size());
        EXPECT_EQ(c.ok, filter.PdfDecryptObjectData(data.data(), data.data(), &length)) << c.name;
        EXPECT_EQ(c.length, length) << c.name;
    }
    // Data that is not IV plus whole blocks.
    PdfCryptFilter filter;
    filter.InitWithKey(PDFCRYPT_AESV3, 32, documentKey);
    filter.SetObject(1, 0);
    // Twenty bytes are the 16-byte IV and four more, which is no whole block.
    std::vector<uint8_t> shortData(20, 1);
    int32_t length = 20;
    EXPECT_FALSE(filter.PdfDecryptObjectData(shortData.data(), shortData.data(), &length));
    EXPECT_EQ(0, length);
}

TEST(PdfCryptFilter, MethodsLengthsAndTheTableOfFilters)
{
    PdfCryptFilter filter;
    EXPECT_FALSE(filter.Init("Unknown", 16, nullptr));
    EXPECT_TRUE(filter.Init("None", 16, nullptr));
    // A Length in bits is taken as bits; a key never longer than the method allows.
    ASSERT_TRUE(filter.Init("V2", 128, nullptr));
    EXPECT_EQ(16, filter.GetKeyLength());
    // Read as bits, 1000 would be 125 bytes; V2 stops at 16.
    ASSERT_TRUE(filter.Init("V2", 1000, nullptr));
    EXPECT_EQ(16, filter.GetKeyLength());
    // AESV3 has one key size, so the 16 passed in is replaced by 32.
    ASSERT_TRUE(filter.Init("AESV3", 16, nullptr));
    EXPECT_EQ(32, filter.GetKeyLength());

    // Without a document key nothing is decrypted.
    filter.SetObject(1, 0);
    uint8_t data[32] = {};
    int32_t length = 32;
    EXPECT_FALSE(filter.PdfDecryptObjectData(data, data, &length));

    PdfCryptFilterTable table;
    auto stdCF = std::make_unique<PdfCryptFilter>();
    stdCF->Init("AESV2", 16, nullptr);
    // Kept only to compare addresses after ownership has moved into the table.
    const PdfCryptFilter* stored = stdCF.get();
    table.Insert("StdCF", std::move(stdCF));
    auto copy = table.Find("StdCF");
    ASSERT_NE(nullptr, copy);
    // Find hands out a separate object, so calling SetObject on it leaves the filter in the table
    // as it was.
    EXPECT_NE(stored, copy.get());
    EXPECT_EQ(PDFCRYPT_AESV2, copy->GetMethod());
    EXPECT_EQ(nullptr, table.Find("Other"));
    table.Clear();
    EXPECT_EQ(nullptr, table.Find("StdCF"));
}

TEST(PdfPasswordHash, RevisionSixDiffersFromFiveAndIsStable)
{
    uint8_t r5[32];
    uint8_t r6[32];
    uint8_t again[32];
    ASSERT_TRUE(PdfHashAes256Password(5, "pw", "saltsalt", "", r5));
    ASSERT_TRUE(PdfHashAes256Password(6, "pw", "saltsalt", "", r6));
    ASSERT_TRUE(PdfHashAes256Password(6, "pw", "saltsalt", "", again));
    uint8_t sha[32];
    // Revision 5 is one SHA-256 over password and salt, here 2 + 8 = 10 bytes. Revision 6 has no
    // fixed digest to compare with, so it is checked to differ from that and to repeat itself.
    ASSERT_TRUE(PdfSha2(256, reinterpret_cast<const uint8_t*>("pwsaltsalt"), 10, sha));
    EXPECT_EQ(Hex(sha, 32), Hex(r5, 32));
    EXPECT_NE(Hex(r5, 32), Hex(r6, 32));
    EXPECT_EQ(Hex(r6, 32), Hex(again, 32));
}

// Document-security helpers, checked against digests and ciphers computed
// here directly with the crypto library.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstring>
#include <string>

#include "PackageTestSupport.h"
#include "package/DocSecurity.h"

using namespace pkgtest;

namespace {

Bytes Digest(const EVP_MD* md, const Bytes& data)
{
    // Sized for the largest digest and then cut to what was written, for example 16 bytes for MD5.
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), out.data(), &size, md, nullptr);
    out.resize(size);
    return out;
}

std::string Base64(const Bytes& data)
{
    // The extra byte is for the zero that EVP_EncodeBlock writes after the text; the length it
    // returns leaves that zero out. For 16 bytes the buffer is 25 and the text 24 characters.
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(),
                                 static_cast<int>(data.size()));
    out.resize(static_cast<size_t>(length));
    return out;
}

Bytes Unbase64(const std::string& text)
{
    Bytes out(text.size());
    int length = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                 static_cast<int>(text.size()));
    if (length < 0)
        return {};
    // EVP_DecodeBlock counts padding as decoded zero bytes, so one byte is taken off for each '='
    // at the end. A 32-byte value has 44 characters, decodes to 33 and is cut back to 32. Text
    // that does not decode gives an empty result.
    size_t padding = text.size() >= 2 ? (text[text.size() - 1] == '=') + (text[text.size() - 2] == '=') : 0;
    out.resize(static_cast<size_t>(length) - padding);
    return out;
}

// Counter mode XORs the data with a key stream, so the same call encrypts and decrypts, and the
// output is as long as the input with no final block to flush. The key must be 16 bytes.
Bytes AesCtr(const Bytes& key, const Bytes& data)
{
    unsigned char iv[16] = {};
    Bytes out(data.size());
    int length = 0;
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(context, EVP_aes_128_ctr(), nullptr, key.data(), iv);
    EVP_DecryptUpdate(context, out.data(), &length, data.data(), static_cast<int>(data.size()));
    EVP_CIPHER_CTX_free(context);
    return out;
}

Bytes Join(const Bytes& a, const Bytes& b)
{
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

const Bytes kPad = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08};

TEST(DocSecurity, PasswordsArePaddedTo64Bytes)
{
    CDocSecPwdDigest digest;
    ASSERT_EQ(digest.SetPad(kPad.data(), 16), 0);
    uint8_t padded[64];
    Bytes password = Text("0123456789");
    ASSERT_EQ(PadTo64(padded, 10, &digest, password.data()), 64);
    Bytes expected = password;
    // Whole pads are added until 64 is reached and the surplus is cut: 10, 26, 42, 58, 74, then
    // 64. The password is thus followed by three full pads and the first 6 bytes of a fourth.
    while (expected.size() < 64)
        expected.insert(expected.end(), kPad.begin(), kPad.end());
    expected.resize(64);
    EXPECT_EQ(Bytes(padded, padded + 64), expected);
    Bytes exact = TextBytes(64, 1);
    ASSERT_EQ(PadTo64(padded, 64, &digest, exact.data()), 64);
    EXPECT_EQ(Bytes(padded, padded + 64), exact);
    Bytes longer = TextBytes(70, 2);
    ASSERT_EQ(PadTo64(padded, 70, &digest, longer.data()), 64);
    EXPECT_EQ(Bytes(padded, padded + 64), Bytes(longer.begin(), longer.begin() + 64));
    // Without an output buffer the call only reports the size, while a negative password length
    // gives -1.
    EXPECT_EQ(PadTo64(nullptr, 10, &digest, password.data()), 64);
    EXPECT_EQ(PadTo64(padded, -1, &digest, password.data()), -1);

    CDocSecPwdDigest unpadded;
    // An empty pad is accepted. It makes no difference to a password of 64 bytes or more, but a
    // shorter one cannot be filled up, and PasswordKey reports that as 2111.
    ASSERT_EQ(unpadded.SetPad(kPad.data(), 0), 0);
    EXPECT_EQ(PadTo64(padded, 70, &unpadded, longer.data()), 64);
    uint8_t* key = nullptr;
    int32_t keyLength = 0;
    EXPECT_EQ(unpadded.PasswordKey(password.data(), 10, &key, &keyLength), 2111);
    EXPECT_EQ(unpadded.SetPad(kPad.data(), 17), 5);
    EXPECT_EQ(unpadded.SetPad(kPad.data(), -1), 5);
    EXPECT_EQ(unpadded.SetPad(nullptr, 4), 5);
}

TEST(DocSecurity, PasswordKeysAndDigestTexts)
{
    CDocSecPwdDigest digest;
    ASSERT_EQ(digest.SetPad(kPad.data(), 16), 0);
    Bytes password = Text("secret");
    uint8_t* key = nullptr;
    int32_t keyLength = 0;
    ASSERT_EQ(digest.PasswordKey(password.data(), 6, &key, &keyLength), 0);
    ASSERT_EQ(keyLength, 16);
    uint8_t padded[64];
    PadTo64(padded, 6, &digest, password.data());
    // The key is the MD5 of all 64 padded bytes, not of the password alone.
    EXPECT_EQ(Bytes(key, key + 16), Digest(EVP_md5(), Bytes(padded, padded + 64)));

    char* text = nullptr;
    int32_t textLength = 0;
    Bytes keyBytes(key, key + 16);
    ASSERT_EQ(digest.DigestText(key, 16, &text, &textLength), 0);
    // The digest text is the Base64 form of the SHA-256 of the key: 32 bytes, so 44 characters.
    EXPECT_EQ(std::string(text, textLength), Base64(Digest(EVP_sha256(), keyBytes)));
    EXPECT_EQ(text[textLength], 0);
    // Copied out before the buffer is released, because the same pointer receives the next result.
    // Buffers handed out by these calls belong to the caller and are freed with delete[].
    std::string adminText(text, textLength);
    delete[] text;
    Bytes rights = Text("<RightsObject/>");
    ASSERT_EQ(digest.DigestTextWith(key, 16, rights.data(), static_cast<int32_t>(rights.size()), &text, &textLength), 0);
    // The extra data is hashed after the key in a single digest, so a change in the order would
    // give another text.
    EXPECT_EQ(std::string(text, textLength), Base64(Digest(EVP_sha256(), Join(keyBytes, rights))));
    std::string userText(text, textLength);
    delete[] text;
    delete[] key;

    EXPECT_EQ(digest.VerifyDigestText(password.data(), 6, adminText.c_str(), static_cast<int32_t>(adminText.size())), 0);
    // Only "secre" is passed here. A password that does not match gives 1, which is a result and
    // not an argument error.
    EXPECT_EQ(digest.VerifyDigestText(password.data(), 5, adminText.c_str(), static_cast<int32_t>(adminText.size())), 1);
    EXPECT_EQ(digest.VerifyDigestTextWith(password.data(), 6, rights.data(), static_cast<int32_t>(rights.size()),
                                          userText.c_str(), static_cast<int32_t>(userText.size())),
              0);
    // userText was made with the rights data, so leaving them out must fail even with the right
    // password.
    EXPECT_EQ(digest.VerifyDigestTextWith(password.data(), 6, nullptr, 0, userText.c_str(),
                                          static_cast<int32_t>(userText.size())),
              1);
    EXPECT_EQ(digest.DigestText(nullptr, 4, &text, &textLength), 2111);
    EXPECT_EQ(digest.DigestTextWith(password.data(), 6, nullptr, 0, &text, &textLength), 1);
}

class ContentKey : public ::testing::Test
{
protected:
    // MD5 digests serve as password keys because they have the 16 bytes that AES-128 needs.
    const Bytes adminKey = Digest(EVP_md5(), Text("admin"));
    const Bytes userKey = Digest(EVP_md5(), Text("user"));
    const std::string adminText = "QWRtaW5UZXh0";
    const std::string userText = "VXNlclRleHQ=";
    const Bytes rights = Text("<RightsObject><Permission/></RightsObject>");

    // Copies the results into objects the test owns and frees the buffers on both paths. The
    // pointers start as null, so delete[] does nothing if the call failed before setting them.
    int32_t Wrap(CDocSecCipher& cipher, Bytes& contentKey, std::string& wrapped)
    {
        uint8_t* key = nullptr;
        int32_t keyLength = 0;
        char* text = nullptr;
        int32_t textLength = 0;
        int32_t code = cipher.WrapContentKey(adminKey.data(), 16, userKey.data(), 16, adminText.c_str(),
                                             static_cast<int32_t>(adminText.size()), userText.c_str(),
                                             static_cast<int32_t>(userText.size()), rights.data(),
                                             static_cast<int32_t>(rights.size()), &key, &keyLength, &text,
                                             &textLength);
        if (code == 0) {
            contentKey.assign(key, key + keyLength);
            wrapped.assign(text, textLength);
        }
        delete[] key;
        delete[] text;
        return code;
    }
    // Only the key, the selector, the wrapped text and the administrator text vary; the user text
    // and the rights data are those given to Wrap. The default for admin equals adminText, so a
    // test passes it only to see what a changed text does. On failure contentKey keeps its old
    // value.
    int32_t Unwrap(CDocSecCipher& cipher, const Bytes& key, int32_t selector, const std::string& wrapped,
                   Bytes& contentKey, const std::string& admin = "QWRtaW5UZXh0")
    {
        uint8_t* out = nullptr;
        int32_t length = 0;
        int32_t code = cipher.UnwrapContentKey(key.data(), static_cast<int32_t>(key.size()), selector, admin.c_str(),
                                               static_cast<int32_t>(admin.size()), userText.c_str(),
                                               static_cast<int32_t>(userText.size()), rights.data(),
                                               static_cast<int32_t>(rights.size()), wrapped.c_str(),
                                               static_cast<int32_t>(wrapped.size()), &out, &length);
        if (code == 0)
            contentKey.assign(out, out + length);
        delete[] out;
        return code;
    }
};

TEST_F(ContentKey, WrappedUnderBothPasswordsAndBoundToTheTexts)
{
    CDocSecCipher cipher;
    // The first argument turns the binding to the two digest texts on; the unbound cipher further
    // down passes 0.
    ASSERT_EQ(cipher.SetKey(1, adminKey.data(), 16), 0);
    Bytes contentKey;
    std::string wrapped;
    ASSERT_EQ(Wrap(cipher, contentKey, wrapped), 0);
    ASSERT_EQ(contentKey.size(), 16u);
    EXPECT_LE(wrapped.size(), 255u);
    // R under the administrator key and under the user key, AES-128-CTR with a zero IV.
    size_t bar = wrapped.find('|');
    ASSERT_NE(bar, std::string::npos);
    Bytes first = Unbase64(wrapped.substr(0, bar));
    Bytes second = Unbase64(wrapped.substr(bar + 1));
    // Each half holds the same 32 random bytes, encrypted once under each key, so either password
    // alone recovers them.
    ASSERT_EQ(first.size(), 32u);
    Bytes random = AesCtr(adminKey, first);
    EXPECT_EQ(AesCtr(userKey, second), random);
    Bytes binding = Digest(EVP_md5(), Join(Join(Text(adminText), Text(userText)), rights));
    // The content key is never stored. It is the MD5 of 48 bytes: the 16-byte binding digest
    // followed by the 32 random bytes. Whoever unwraps it must therefore supply the same texts and
    // rights data in the same order.
    EXPECT_EQ(contentKey, Digest(EVP_md5(), Join(binding, random)));

    Bytes fromAdmin;
    Bytes fromUser;
    ASSERT_EQ(Unwrap(cipher, adminKey, kDocSecAdministrator, wrapped, fromAdmin), 0);
    ASSERT_EQ(Unwrap(cipher, userKey, kDocSecUser, wrapped, fromUser), 0);
    EXPECT_EQ(fromAdmin, contentKey);
    EXPECT_EQ(fromUser, contentKey);
    Bytes otherText;
    // A changed text is not reported: the call succeeds and merely yields another key. Callers
    // cannot take code 0 as proof that the texts are the original ones.
    ASSERT_EQ(Unwrap(cipher, adminKey, kDocSecAdministrator, wrapped, otherText, "T3RoZXI="), 0);
    EXPECT_NE(otherText, contentKey);

    // Without binding only the rights data count.
    CDocSecCipher unbound;
    ASSERT_EQ(unbound.SetKey(0, adminKey.data(), 16), 0);
    Bytes plain;
    Bytes plainOther;
    ASSERT_EQ(Unwrap(unbound, adminKey, kDocSecAdministrator, wrapped, plain), 0);
    ASSERT_EQ(Unwrap(unbound, adminKey, kDocSecAdministrator, wrapped, plainOther, "T3RoZXI="), 0);
    EXPECT_EQ(plain, plainOther);
    // Here the binding digest covers the rights data alone, which is why the other administrator
    // text above changes nothing.
    EXPECT_EQ(plain, Digest(EVP_md5(), Join(Digest(EVP_md5(), rights), random)));
}

TEST_F(ContentKey, MalformedWrappedTextsAreRefused)
{
    CDocSecCipher cipher;
    ASSERT_EQ(cipher.SetKey(1, adminKey.data(), 16), 0);
    EXPECT_EQ(cipher.SetKey(1, adminKey.data(), 17), 5);
    Bytes key;
    // 32 bytes give 44 characters, the right size for one half. The content does not matter, since
    // these cases test the form of the text.
    std::string half = Base64(Bytes(32, 7));
    // An empty half on either side and a missing bar are refused as wrong arguments, code 5,
    // before anything is decoded.
    EXPECT_EQ(Unwrap(cipher, adminKey, kDocSecAdministrator, "|" + half, key), 5);
    EXPECT_EQ(Unwrap(cipher, adminKey, kDocSecAdministrator, half + "|", key), 5);
    EXPECT_EQ(Unwrap(cipher, adminKey, kDocSecAdministrator, half, key), 5);
    // The wrapped text is the one accepted at the end of this test, so only the selector can cause
    // the refusal.
    EXPECT_EQ(Unwrap(cipher, adminKey, 11, half + "|" + half, key), 5);
    EXPECT_EQ(Unwrap(cipher, adminKey, kDocSecAdministrator, std::string(257, 'A'), key), 5);
    // Each half must fit its 32-byte part.
    std::string wide = Base64(Bytes(48, 9));
    EXPECT_EQ(Unwrap(cipher, adminKey, kDocSecAdministrator, wide + "|" + half, key), 1);
    // The second half is the user's, yet it is checked while unwrapping for the administrator, so
    // damage in either half is found under either key.
    EXPECT_EQ(Unwrap(cipher, adminKey, kDocSecAdministrator, half + "|" + wide, key), 1);
    EXPECT_EQ(Unwrap(cipher, adminKey, kDocSecAdministrator, half + "|#not base64#", key), 1);
    // Code 0 says only that the text is well formed: these halves were never encrypted under
    // adminKey.
    EXPECT_EQ(Unwrap(cipher, adminKey, kDocSecAdministrator, half + "|" + half, key), 0);
}

TEST(DocSecurity, SegmentKeysAndDigestObjects)
{
    CDocSecCipher cipher;
    Bytes content = Digest(EVP_md5(), Text("content"));
    Bytes segment = Text("12");
    uint8_t* key = nullptr;
    int32_t length = 0;
    ASSERT_EQ(cipher.DeriveSegmentKey(segment.data(), 2, content.data(), 16, &key, &length), 0);
    ASSERT_EQ(length, 20);
    // The content key goes in as its Base64 text and not as raw bytes: 24 characters followed by
    // the 2 segment bytes, 26 bytes under SHA-1.
    EXPECT_EQ(Bytes(key, key + 20), Digest(EVP_sha1(), Join(Text(Base64(content)), segment)));
    delete[] key;

    // Pairs each id with the algorithm it must select; the sizes are 20, 16 and 32 bytes.
    struct DigestCase {
        int32_t id;
        const EVP_MD* md;
    } cases[] = {{0, EVP_sha1()}, {256, EVP_md5()}, {512, EVP_sha256()}};
    ScratchFolder scratch;
    Bytes data = TextBytes(5000, 1);
    WriteFileBytes(scratch / "data.bin", data);
    for (const DigestCase& c : cases) {
        std::unique_ptr<CDocSecDigest> digest(CreateDocSecDigest(c.id));
        ASSERT_NE(digest, nullptr);
        Bytes expected = Digest(c.md, data);
        EXPECT_EQ(digest->GetSize(), static_cast<int32_t>(expected.size()));
        // A null output is a size query and gives the same number as a real digest.
        EXPECT_EQ(digest->Digest(data.data(), 10, nullptr, 0), digest->GetSize());
        // 32 bytes hold the largest of the three digests; the result is cut to the real size
        // before the comparison.
        Bytes out(32);
        ASSERT_EQ(digest->Digest(data.data(), 5000, out.data(), 32), digest->GetSize());
        out.resize(expected.size());
        EXPECT_EQ(out, expected);
        Bytes fromFile(32);
        ASSERT_EQ(digest->DigestFile(U16(scratch / "data.bin").c_str(), fromFile.data(), 32), digest->GetSize());
        fromFile.resize(expected.size());
        EXPECT_EQ(fromFile, expected);
        EXPECT_EQ(digest->Digest(data.data(), 0, out.data(), 32), -1);
        // Too small by a single byte: the digest is refused, not truncated.
        EXPECT_EQ(digest->Digest(data.data(), 10, out.data(), digest->GetSize() - 1), -1);
        EXPECT_EQ(digest->DigestFile(u"", out.data(), 32), -1);
    }
    EXPECT_EQ(CreateDocSecDigest(1), nullptr);

    char* text = nullptr;
    int32_t textLength = 0;
    EXPECT_EQ(EncodeBase64Copy(0, &textLength, &text, data.data()), 5);
    ASSERT_EQ(EncodeBase64Copy(100, &textLength, &text, data.data()), 0);
    // 100 bytes give 34 groups of four characters, so the text is 136 long, with a closing zero
    // that the length does not count.
    EXPECT_EQ(std::string(text, textLength), Base64(Bytes(data.begin(), data.begin() + 100)));
    EXPECT_EQ(text[textLength], 0);
    delete[] text;
}

}  // namespace

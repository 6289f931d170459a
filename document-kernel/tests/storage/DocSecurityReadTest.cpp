/*
 * Checks the digest and cipher-handler factories, Base64 output, the password digest and canonical
 * XML text by their return codes and exact results. Password digests are not compared with stored
 * values: the helpers turn the computed bytes into hex and compare them with what the openssl
 * command prints for the same text. XML cases are parsed into a DOM first, and the canonical text
 * of the root element is compared. The tests share no fixture, but the digest comparison needs a
 * POSIX shell and openssl on the path.
 */
#include "storage/DocSecurityRead.h"

#include "storage/XmlDom.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Writes two lower-case digits per byte, the form openssl prints, so that the two results can be
// compared as plain strings.
std::string Hex(const uint8_t* bytes, int32_t length)
{
    std::string out;
    char two[3];
    for (int32_t i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        out += two;
    }
    return out;
}

// The digest of a text by `openssl dgst`.
std::string OpensslDigest(const char* algorithm, const std::string& text)
{
    // The text stands inside single quotes, so it must not contain one itself. The '%s' format
    // keeps printf from adding a newline, which would change the digest, and -r puts the digest
    // first on the line, followed by a space.
    std::string command = std::string("printf '%s' '") + text + "' | openssl dgst -" + algorithm + " -r";
    FILE* pipe = popen(command.c_str(), "r");
    char line[256] = {};
    if (!pipe || !std::fgets(line, sizeof line, pipe))
        return {};
    pclose(pipe);
    std::string out(line);
    return out.substr(0, out.find(' '));
}

TEST(DocSecurityRead, FactoriesByExactName)
{
    // Names match only in their exact spelling: dropping the hyphen from "SHA-256" or lowering the
    // case of "SHA-1" gives null, not a near match.
    std::unique_ptr<CDocSecDigest> sha256(CreateDocDigest(CWideString(u"SHA-256")));
    ASSERT_NE(sha256, nullptr);
    EXPECT_EQ(sha256->GetSize(), 32);
    std::unique_ptr<CDocSecDigest> md5(CreateDocDigest(CWideString(u"MD5")));
    ASSERT_NE(md5, nullptr);
    EXPECT_EQ(md5->GetSize(), 16);
    EXPECT_EQ(CreateDocDigest(CWideString(u"SHA256")), nullptr);
    EXPECT_EQ(CreateDocDigest(CWideString(u"sha-1")), nullptr);
    std::unique_ptr<IDocSecCipher> standard(CreateDocSecHandler(CWideString(u"Standard")));
    EXPECT_NE(standard, nullptr);
    EXPECT_EQ(CreateDocSecHandler(CWideString(u"standard")), nullptr);
}

// An external handler cannot give a key: it says so instead of succeeding
// with an unset key.
TEST(DocSecurityRead, ExternalHandlerSupportsNothing)
{
    std::unique_ptr<IDocSecCipher> external(CreateDocSecHandler(CWideString(u"External")));
    ASSERT_NE(external, nullptr);
    uint8_t key[16] = {};
    uint8_t* out = nullptr;
    // The odd start value shows that a refused call leaves the output length alone; the null
    // pointer does the same for the buffer.
    int32_t outLength = -7;
    EXPECT_EQ(external->SetKey(0, key, 16), 3);
    EXPECT_EQ(external->DeriveSegmentKey(key, 16, key, 16, &out, &outLength), 3);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(outLength, -7);
    EXPECT_EQ(external->UnwrapContentKey(key, 16, 10, "", 0, "", 0, nullptr, 0, "", 0, &out, &outLength), 3);
}

TEST(DocSecurityRead, Base64IntoWideText)
{
    CWideString text;
    const uint8_t bytes[] = {'a', 'b', 'c', 'd'};
    // Three bytes fill one group, "YWJj", and the fourth needs two padding signs, "ZA==". A count
    // of zero is refused with 5 even though the pointer is valid.
    EXPECT_EQ(EncodeBase64ToString(4, bytes, text), 0);
    EXPECT_TRUE(text == u"YWJjZA==");
    EXPECT_EQ(EncodeBase64ToString(0, bytes, text), 5);
}

TEST(DocSecurityRead, PasswordDigestAgainstOpenssl)
{
    const uint8_t data[] = {0x00, 0xFF, 0x10, 0x80, 'x'};  // Base64 "AP8QgHg="
    for (const char* method : {"SHA-1", "MD5", "SHA-256"}) {
        std::u16string name(method, method + std::strlen(method));
        std::unique_ptr<CDocSecDigest> digest(CreateDocDigest(CWideString(name.c_str())));
        ASSERT_NE(digest, nullptr);
        CDocPasswordDigest password;
        // The digest goes in as a raw pointer and stays owned by the unique_ptr above, which is
        // declared first and so outlives the password object.
        EXPECT_EQ(password.SetDigest(nullptr, nullptr, digest.get()), 0);
        EXPECT_EQ(password.SetData(data, sizeof data), 0);
        uint8_t* out = nullptr;
        int32_t length = 0;
        // The hashed text is the Base64 form of the data followed directly by the number in
        // decimal, so 12 gives "AP8QgHg=12". The raw bytes themselves are not what gets hashed.
        ASSERT_EQ(password.Compute(12, &out, &length), 0);
        // The result array belongs to the caller and is released with delete[].
        std::unique_ptr<uint8_t[]> owner(out);
        const char* algorithm = std::string(method) == "SHA-1" ? "sha1" : std::string(method) == "MD5" ? "md5" : "sha256";
        EXPECT_EQ(Hex(out, length), OpensslDigest(algorithm, "AP8QgHg=12")) << method;
    }
}

TEST(DocSecurityRead, PasswordDigestRefusals)
{
    CDocPasswordDigest password;
    uint8_t* out = nullptr;
    int32_t length = -3;
    // A negative number is an invalid argument, 5, and leaves the length as it was. A valid number
    // on an object with neither data nor digest gives 1 instead.
    EXPECT_EQ(password.Compute(-1, &out, &length), 5);
    EXPECT_EQ(length, -3);
    EXPECT_EQ(password.Compute(1, &out, &length), 1);
    EXPECT_EQ(password.SetData(nullptr, 3), 5);
    EXPECT_EQ(password.SetDigest(nullptr, nullptr, nullptr), 5);
    char digits[4];
    // The return value is the number of digits, and the buffer also has to hold the terminator:
    // 123 just fits in four characters, while 1234 would need five and gives -1.
    EXPECT_EQ(password.FormatNumber(123, digits, 4), 3);
    EXPECT_STREQ(digits, "123");
    EXPECT_EQ(password.FormatNumber(1234, digits, 4), -1);
    EXPECT_EQ(password.FormatNumber(-1, digits, 4), -1);
}

std::u16string Canonical(const std::string& xml)
{
    InitXmlDom();
    std::unique_ptr<CXmlDomDocument> document(
        CXmlDomDocument::CreateFromBuffer(reinterpret_cast<const uint8_t*>(xml.data()), int64_t(xml.size())));
    CXmlDomHandle root;
    if (!document || CXmlDomDocument::GetRootElement(*document, &root) != 0)
        return u"<none>";
    // Starting from a non-empty string shows that the canonical text is appended and does not
    // replace what is there.
    CWideString text(u"~");
    CanonicalElementText(root, text);
    return std::u16string(text.GetText(), size_t(text.GetLength()));
}

TEST(DocSecurityRead, CanonicalElementText)
{
    // Attributes given as z, a come out as a, z with no spaces between them, and <c/> is spelled
    // out as a start and end pair, so both ways of writing an empty element give the same text.
    EXPECT_EQ(Canonical("<b z=\"2\" a=\"1\"><c/>x<d></d></b>"), u"~<ba=\"1\"z=\"2\"><c></c>x<d></d></b>");
    EXPECT_EQ(Canonical("<b>x<c/></b>"), u"~<b>x<c></c></b>");
    // Characters that would read as markup are escaped, values without them keep their text.
    EXPECT_EQ(Canonical("<b v=\"&amp;&lt;&quot;\">&lt;c&gt;</b>"), u"~<bv=\"&amp;&lt;&quot;\">&lt;c&gt;</b>");
    CWideString unchanged(u"~");
    CanonicalElementText(CXmlDomHandle(), unchanged);
    EXPECT_TRUE(unchanged == u"~");
}

}  // namespace

// Signature records: RSA keys made by openssl in both accepted forms sign a
// digest that openssl recovers from the written part; the part reads back
// through the grammar; broken keys and incomplete records are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/Crypto.h"
#include "base/EosStream.h"
#include "base/XmlWriter.h"
#include "model/QuirSecurityModel.h"
#include "parts/BinarySignature.h"
#include "parts/SignatureEntry.h"
#include "platform/TempNames.h"
#include "schema/PartReader.h"
#include "schema/SchemaItems.h"
#include "storage/SaxHandler.h"

namespace {

// Reads through istreambuf_iterator, which takes the bytes raw, so values that look like spaces or
// line ends inside a key are kept. A file that can't be opened gives an empty vector, not an
// error, which is why SetUp tests for emptiness.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Puts the high four bits of a byte first and keeps leading zeros, so 0x0a becomes "0a". The
// letters are lower case because the result is compared as text with what the key script prints.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// The stream's whole content.
std::string StreamText(IEosStream* stream)
{
    std::string text(static_cast<size_t>(stream->GetSize()), '\0');
    int64_t read = 0;
    // The stream is created closed, so it has to be opened before the read. A failure of either
    // call gives an empty string, which the searches and comparisons of the callers then reject.
    if (stream->Open(EOS_MODE_READ) != 0 || stream->Read(text.data(), static_cast<int64_t>(text.size()), read) != 0)
        return "";
    stream->Close();
    // The buffer was sized from GetSize; cutting it to the count really read keeps trailing zero
    // bytes out of the text.
    text.resize(static_cast<size_t>(read));
    return text;
}

std::unique_ptr<IEosStream> NewMemoryStream()
{
    IEosStream* raw = nullptr;
    // EXPECT instead of ASSERT, because a fatal assertion can't be used in a function that returns
    // a value. If creation fails, raw stays null and the caller gets an empty pointer.
    EXPECT_EQ(CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &raw), 0);
    return std::unique_ptr<IEosStream>(raw);
}

// Stands for a certificate wherever signing demands one. The tests compare these bytes after
// reading a part back.
const uint8_t kCertificate[] = {0x30, 0x03, 0x02, 0x01, 0x07};

std::vector<uint8_t> Sha1(const std::string& text)
{
    uint8_t* digest = nullptr;
    int length = 0;
    EXPECT_EQ(Velmont_Digest(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()), &digest,
                             &length, VelmontSha1),
              0);
    // The digest arrives in a buffer that the call allocated; it is copied here and then released
    // with std::free, so the vector returned owns its own bytes.
    std::vector<uint8_t> bytes(digest, digest + length);
    std::free(digest);
    return bytes;
}

// Fixture for the RSA tests. The key files are made once for the suite and shared through the
// static folder, while the byte vectors and the signature entry are built anew for each test, so a
// test may change its own copies freely.
class BinarySignatureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::error_code error;
        s_folder = platform::CreateTempFolder("", "quirsig", error);
        ASSERT_FALSE(s_folder.empty());
        const std::string command = "python3 '" + std::string(DRAVO_SOURCE_DIR) +
                                    "/document-kernel/tests/parts/signing_keys.py' '" + s_folder + "' 2048";
        // The script leaves key.pri, key.pub and key.blob in the folder for SetUp to read; 2048 is
        // the key size in bits, which the length check in BrokenKeysAreRefused relies on.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static void TearDownTestSuite()
    {
        // The name is empty if the folder could not be created, and then there is nothing to
        // remove.
        if (!s_folder.empty())
            std::filesystem::remove_all(s_folder);
        s_folder.clear();
    }
    void SetUp() override
    {
        m_private = ReadBytes(s_folder + "/key.pri");
        m_public = ReadBytes(s_folder + "/key.pub");
        m_blob = ReadBytes(s_folder + "/key.blob");
        // A fatal failure in SetUp keeps the test body from running, so no test signs with an
        // empty key.
        ASSERT_FALSE(m_private.empty());
        ASSERT_FALSE(m_blob.empty());
        m_entry.ID = 7;
        m_entry.Type = 1;
        m_entry.RevisionNumber = 1;
        m_entry.TimeStamp = u"2012-05-06T10:20:33Z";
        m_entry.SignatureFile = u"Sign_7.xml";
    }

    // Builds a complete set of inputs that a test can then spoil one by one. Key is a bare pointer
    // into the vector passed in, so that vector must outlive the parameters and must not be
    // resized while they are in use.
    QuirSigningParameters Parameters(int32_t format, const std::vector<uint8_t>& key) const
    {
        QuirSigningParameters parameters;
        parameters.DigestMethod = 2;
        parameters.SignatureMethod = 7;
        parameters.KeyFormat = format;
        parameters.Key = key.data();
        parameters.KeyLength = static_cast<int32_t>(key.size());
        parameters.CertificationType = 1;
        parameters.Certificate = kCertificate;
        parameters.CertificateLength = sizeof kCertificate;
        return parameters;
    }

    // Writes the record under m_entry into a new stream and returns the text. The entry's nonzero
    // ID matters here, since the writer refuses an ID of 0 with code 3030.
    std::string WritePart(const CQuirBinarySignature& signature)
    {
        std::unique_ptr<IEosStream> stream = NewMemoryStream();
        EXPECT_EQ(WriteBinarySignaturePart(stream.get(), signature, &m_entry), 0);
        return StreamText(stream.get());
    }

    static std::string s_folder;
    std::vector<uint8_t> m_private, m_public, m_blob;
    CQuirSignature m_entry;
};

std::string BinarySignatureTest::s_folder;

// Signs with one key form and checks with the same or the other one. The BLOB serves both for
// signing and for checking, and the mixed case shows that both files describe one key pair and
// lead to the same signature result.
TEST_F(BinarySignatureTest, BothKeyFormsSignWhatOpensslRecovers)
{
    const std::vector<uint8_t> digest = Sha1("the items of a book");
    struct Case {
        const char* name;
        int32_t signFormat;
        const std::vector<uint8_t>* signKey;
        int32_t verifyFormat;
        const std::vector<uint8_t>* verifyKey;
    };
    // The rows hold pointers to the fixture's vectors, so the keys aren't copied; the vectors live
    // as long as the test does.
    const Case cases[] = {
        {"own record", kQuirKeyRecord, &m_private, kQuirKeyRecord, &m_public},
        {"key BLOB", kQuirKeyBlob, &m_blob, kQuirKeyBlob, &m_blob},
        {"record signs, BLOB checks", kQuirKeyRecord, &m_private, kQuirKeyBlob, &m_blob},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQuirBinarySignature signature;
        ASSERT_EQ(SignBinarySignature(signature, digest.data(), static_cast<int32_t>(digest.size()),
                                      Parameters(c.signFormat, *c.signKey)),
                  0);
        EXPECT_EQ(VerifyBinarySignature(signature, c.verifyFormat, c.verifyKey->data(),
                                        static_cast<int32_t>(c.verifyKey->size()), digest.data(),
                                        static_cast<int32_t>(digest.size())),
                  0);
        std::vector<uint8_t> other = digest;
        // One flipped bit gives a digest of the same length that was never signed. The answer must
        // be 1, a signature that doesn't match, and not one of the codes for unusable input.
        other[0] ^= 1;
        EXPECT_EQ(VerifyBinarySignature(signature, c.verifyFormat, c.verifyKey->data(),
                                        static_cast<int32_t>(c.verifyKey->size()), other.data(),
                                        static_cast<int32_t>(other.size())),
                  1);

        const std::string part = s_folder + "/part.xml";
        // The unnamed ofstream is destroyed at the end of this statement, which flushes and closes
        // the file before the script below opens it.
        std::ofstream(part, std::ios::binary) << WritePart(signature);
        // The script recovers the digest from the written part by itself, so an error shared by
        // SignBinarySignature and VerifyBinarySignature, which would cancel out in the checks
        // above, still shows here.
        const std::string command = "python3 '" + std::string(DRAVO_SOURCE_DIR) +
                                    "/document-kernel/tests/parts/signing_keys.py' --recover '" + s_folder + "' '" +
                                    part + "' > '" + s_folder + "/recovered.txt'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::string recovered;
        // Extraction with >> stops at white space, so the line end after the printed digest
        // doesn't enter the comparison.
        std::ifstream(s_folder + "/recovered.txt") >> recovered;
        EXPECT_EQ(recovered, Hex(digest));
        EXPECT_EQ(std::system(("xmllint --noout '" + part + "'").c_str()), 0);
    }
}

TEST_F(BinarySignatureTest, WrittenPartReadsBackThroughTheGrammar)
{
    const std::vector<uint8_t> digest = Sha1("pages");
    CQuirBinarySignature signature;
    ASSERT_EQ(SignBinarySignature(signature, digest.data(), static_cast<int32_t>(digest.size()),
                                  Parameters(kQuirKeyRecord, m_private)),
              0);
    // The related list and the note are filled in after signing, yet the record read back still
    // verifies below: the signature covers the digest alone, not these fields.
    signature.RelatedList.reset(new CQuirRelatedList);
    signature.RelatedList->RelatedPage = {3};
    signature.RelatedList->RelatedAnchor = {CWideString(u"a1")};
    signature.ExtData = u"note";
    const std::string text = WritePart(signature);

    CQuirSchema* schema = GetSchema(kQuirVersion11, QUIR_SUBSET_FULL);
    ASSERT_NE(schema, nullptr);
    std::unique_ptr<IXmlSaxReader> reader(CreateSaxReader());
    CQuirDiagnostics diagnostics;
    CQuirPartObject part;
    ASSERT_EQ(ReadQuirPartBytes(*schema, *reader, text.data(), text.size(), u"/Signs/Sign_7.xml", diagnostics, part),
              0)
        << text;
    // As gives null when the grammar built some other kind of part, so the pointer is checked
    // before anything is read through it.
    auto* read = part.As<CQuirBinarySignature>();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(OnBinarySignatureLoaded(*read), 0);
    EXPECT_EQ(read->DigestMethod, 2);
    EXPECT_EQ(read->SignatureMethod, 7);
    EXPECT_TRUE(read->SignatureValue == signature.SignatureValue);
    EXPECT_EQ(read->Certificate, std::vector<uint8_t>(std::begin(kCertificate), std::end(kCertificate)));
    ASSERT_NE(read->RelatedList, nullptr);
    EXPECT_EQ(read->RelatedList->RelatedPage, std::vector<int32_t>{3});
    // Verifying the record that was read, with the public key, proves that the signature value
    // survived writing and parsing in a usable form, beyond being equal as text.
    EXPECT_EQ(VerifyBinarySignature(*read, kQuirKeyRecord, m_public.data(), static_cast<int32_t>(m_public.size()),
                                    digest.data(), static_cast<int32_t>(digest.size())),
              0);
    CWideString name;
    EXPECT_EQ(GetSignatureDigestName(*read, name), 0);
    EXPECT_TRUE(name == u"SHA-1");

    // The clone belongs to the caller. Comparing the written texts covers whatever the writer
    // emits, including the related list and the note, without naming the fields one by one.
    std::unique_ptr<CQuirBinarySignature> copy(CloneBinarySignature(*read));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(WritePart(*copy), WritePart(*read));
}

// Little-endian 32-bit value at `offset`.
void Put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    // Each turn shifts the wanted byte down and the cast drops the rest, so 1000, which is 0x3e8,
    // is stored as e8 03 00 00. The caller must leave four bytes from offset on.
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Each case spoils a good key in one respect and expects a refusal: 5 for a form that isn't known,
// 1 for a known form whose content is wrong.
TEST_F(BinarySignatureTest, BrokenKeysAreRefused)
{
    struct Case {
        const char* name;
        int32_t format;
        bool privateKey;
        std::vector<uint8_t> key;
        int32_t expected;
    };
    std::vector<Case> cases;
    cases.push_back({"another form", 5, true, m_private, 5});
    cases.push_back({"header only", kQuirKeyRecord, true, std::vector<uint8_t>(m_private.begin(), m_private.begin() + 20), 1});
    cases.push_back({"public record as private", kQuirKeyRecord, true, m_public, 1});
    // One missing byte at the end is enough for a refusal, so the lengths in the header must be
    // checked against the size passed in.
    cases.push_back({"truncated record", kQuirKeyRecord, true, std::vector<uint8_t>(m_private.begin(), m_private.end() - 1), 1});
    std::vector<uint8_t> wrapped = m_private;
    // Lengths whose 32-bit sum wraps around to less than the record.
    Put32(wrapped, 4, 0xffffff00u);
    // 0xffffff00 plus 0x100 is exactly 2 to the 32nd, which leaves 0 in 32 bits; the third length
    // then makes the sum 16. A check done in 32-bit arithmetic would accept this record and read
    // far past its end.
    Put32(wrapped, 8, 0x00000100u);
    Put32(wrapped, 12, 0x00000010u);
    cases.push_back({"lengths summing past 32 bits", kQuirKeyRecord, true, wrapped, 1});
    std::vector<uint8_t> smallBlob = m_blob;
    Put32(smallBlob, 12, 1000);
    cases.push_back({"bit length not a multiple of 1024", kQuirKeyBlob, false, smallBlob, 1});
    std::vector<uint8_t> publicBlob = m_blob;
    // The first byte tells the kind of BLOB, and 6 marks a public key. The rest is untouched, so
    // the refusal depends on this byte; the same bytes are accepted below when a public key is
    // asked for.
    publicBlob[0] = 6;
    cases.push_back({"public BLOB as private", kQuirKeyBlob, true, publicBlob, 1});
    cases.push_back({"truncated BLOB", kQuirKeyBlob, true, std::vector<uint8_t>(m_blob.begin(), m_blob.end() - 1), 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The outputs start with values that are neither null nor 0, so the checks below pass only
        // if ConvertRsaKey clears them itself on failure. A caller then has nothing to free after
        // a refusal.
        uint8_t* record = reinterpret_cast<uint8_t*>(1);
        int32_t length = -1;
        EXPECT_EQ(ConvertRsaKey(c.key.data(), c.format, c.privateKey, &record, &length,
                                static_cast<int32_t>(c.key.size())),
                  c.expected);
        EXPECT_EQ(record, nullptr);
        EXPECT_EQ(length, 0);
    }
    uint8_t* record = nullptr;
    int32_t length = 0;
    ASSERT_EQ(ConvertRsaKey(publicBlob.data(), kQuirKeyBlob, false, &record, &length,
                            static_cast<int32_t>(publicBlob.size())),
              0);
    // A 2048-bit modulus alone takes 256 bytes, so a record that holds anything besides it must be
    // longer.
    EXPECT_GT(length, 256);
    // The converted record belongs to the caller and is released with std::free.
    std::free(record);
}

// Shows that signing is refused when one input is missing or of the wrong kind, and that a record
// without a usable signature value is told apart from one that doesn't match.
TEST_F(BinarySignatureTest, SigningNeedsEveryInput)
{
    const std::vector<uint8_t> digest = Sha1("x");
    struct Case {
        const char* name;
        int32_t digestMethod, signatureMethod, certificationType;
        bool certificate;
        int32_t expected;
    };
    const Case cases[] = {
        {"no certificate", 2, 7, 1, false, 5},
        {"digest method as signature method", 2, 3, 1, true, 5},
        {"cipher as digest method", 4, 7, 1, true, 5},
        {"certification type 3", 2, 7, 3, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A full set is made for each case, so just the row's own change can cause the refusal.
        QuirSigningParameters parameters = Parameters(kQuirKeyRecord, m_private);
        parameters.DigestMethod = c.digestMethod;
        parameters.SignatureMethod = c.signatureMethod;
        parameters.CertificationType = c.certificationType;
        // CertificateLength keeps its value, so the null pointer alone has to be noticed.
        if (!c.certificate)
            parameters.Certificate = nullptr;
        CQuirBinarySignature signature;
        EXPECT_EQ(SignBinarySignature(signature, digest.data(), static_cast<int32_t>(digest.size()), parameters),
                  c.expected);
        // A refused call must not leave a partial signature in the record.
        EXPECT_TRUE(signature.SignatureValue.IsEmpty());
    }
    CQuirBinarySignature unsigned_;
    EXPECT_EQ(VerifyBinarySignature(unsigned_, kQuirKeyRecord, m_public.data(), static_cast<int32_t>(m_public.size()),
                                    digest.data(), static_cast<int32_t>(digest.size())),
              5);
    // The value is now present but is no signature, so the call gets past the missing-value answer
    // 5 and gives 2100. Neither code is 1, which is kept for a proper signature over another
    // digest.
    unsigned_.SignatureValue = u"!!!";
    unsigned_.SignatureMethod = 7;
    EXPECT_EQ(VerifyBinarySignature(unsigned_, kQuirKeyRecord, m_public.data(), static_cast<int32_t>(m_public.size()),
                                    digest.data(), static_cast<int32_t>(digest.size())),
              2100);
}

// Runs without the fixture, as the pair is generated in memory. KeyFormat isn't set for signing
// and 0 is passed for checking: with signature method 6 the generated bytes are used without
// naming one of the RSA forms.
TEST(SignatureRecordSigning, EcdsaKeysAreTakenAsTheyAre)
{
    uint8_t *privateKey = nullptr, *publicKey = nullptr;
    int privateLength = 0, publicLength = 0;
    ASSERT_EQ(Velmont_GenerateKeyPair(&privateKey, &privateLength, &publicKey, &publicLength, nullptr, 0,
                                      VelmontKeyEc),
              0);
    const std::vector<uint8_t> digest = Sha1("an ECDSA digest");
    QuirSigningParameters parameters;
    parameters.DigestMethod = 2;
    parameters.SignatureMethod = 6;
    parameters.Key = privateKey;
    parameters.KeyLength = privateLength;
    // Type 2 is accepted here and type 1 in the RSA tests, while SigningNeedsEveryInput has type 3
    // refused.
    parameters.CertificationType = 2;
    parameters.Certificate = kCertificate;
    parameters.CertificateLength = sizeof kCertificate;
    CQuirBinarySignature signature;
    EXPECT_EQ(SignBinarySignature(signature, digest.data(), static_cast<int32_t>(digest.size()), parameters), 0);
    EXPECT_EQ(VerifyBinarySignature(signature, 0, publicKey, publicLength, digest.data(),
                                    static_cast<int32_t>(digest.size())),
              0);
    std::vector<uint8_t> other = digest;
    other.back() ^= 0x80;
    EXPECT_EQ(VerifyBinarySignature(signature, 0, publicKey, publicLength, other.data(),
                                    static_cast<int32_t>(other.size())),
              1);
    // The parameters only borrowed the private key, so both buffers are still this test's to free,
    // after the last check that uses them.
    std::free(privateKey);
    std::free(publicKey);
}

// Starts from a record the writer accepts and takes away one value at a time, so each code can be
// traced to one cause.
TEST(SignatureRecordWriting, MissingValuesGiveTheirCodes)
{
    CQuirSignature entry;
    entry.ID = 4;
    // Returns a fresh record each time it is called. The three texts are placeholders: the first
    // row shows that the writer accepts them without checking that they form a real signature.
    auto complete = [] {
        CQuirBinarySignature s;
        s.DigestMethod = 3;
        s.SignatureMethod = 7;
        s.DigestValue = u"AAAA";
        s.SignatureValue = u"BBBB";
        s.CertificationData = u"CCCC";
        return s;
    };
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing;
        // each gets the record and the entry and may change either.
        void (*spoil)(CQuirBinarySignature&, CQuirSignature&);
        int32_t expected;
    };
    const Case cases[] = {
        {"complete", [](CQuirBinarySignature&, CQuirSignature&) {}, 0},
        {"no ID", [](CQuirBinarySignature&, CQuirSignature& e) { e.ID = 0; }, 3030},
        {"signature method as digest", [](CQuirBinarySignature& s, CQuirSignature&) { s.DigestMethod = 7; }, 3033},
        {"no digest value", [](CQuirBinarySignature& s, CQuirSignature&) { s.DigestValue.Empty(); }, 3034},
        {"digest as signature method", [](CQuirBinarySignature& s, CQuirSignature&) { s.SignatureMethod = 1; }, 3035},
        {"no signature value", [](CQuirBinarySignature& s, CQuirSignature&) { s.SignatureValue.Empty(); }, 3036},
        {"no certificate", [](CQuirBinarySignature& s, CQuirSignature&) { s.CertificationData.Empty(); }, 3037},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQuirBinarySignature signature = complete();
        CQuirSignature spoiled;
        spoiled.ID = entry.ID;
        c.spoil(signature, spoiled);
        std::unique_ptr<IEosStream> stream = NewMemoryStream();
        EXPECT_EQ(WriteBinarySignaturePart(stream.get(), signature, &spoiled), c.expected);
    }
    CQuirBinarySignature signature = complete();
    std::unique_ptr<IEosStream> stream = NewMemoryStream();
    // A missing entry and a missing stream have codes of their own, apart from the 3030 range used
    // for values missing in the record.
    EXPECT_EQ(WriteBinarySignaturePart(stream.get(), signature, nullptr), 1);
    EXPECT_EQ(WriteBinarySignaturePart(nullptr, signature, &entry), 5);
}

TEST(SignatureEntry, ElementAndTimeStamp)
{
    CWideString stamp;
    // 1336299633 is 15466 days of 86400 seconds, which ends at 2012-05-06, plus 37233 seconds, or
    // 10 hours, 20 minutes and 33 seconds.
    ASSERT_EQ(FormatSignatureTimeStamp(1336299633, stamp), 0);
    EXPECT_TRUE(stamp == u"2012-05-06T10:20:33Z");
    ASSERT_EQ(MakeSignatureTimeStamp(stamp), 0);
    // The length of the form checked above: ten characters of date, the T, eight of time and the
    // Z.
    EXPECT_EQ(stamp.GetLength(), 20);

    CQuirSignature entry;
    entry.ID = 9;
    entry.RevisionNumber = 2;
    entry.TimeStamp = u"2012-05-06T10:20:33Z";
    entry.SignatureFile = u"Sign_9.xml";
    CQuirBinarySignature object;
    std::unique_ptr<IEosStream> stream = NewMemoryStream();
    std::unique_ptr<IXmlWriter> writer(CreateXmlTextWriter(stream.get()));
    ASSERT_EQ(writer->StartDocument(nullptr), 0);
    ASSERT_EQ(writer->StartElement(u"Signature"), 0);
    // This refusal for version 1.0 and the next one for a missing object happen inside the open
    // element, and both must leave the writer usable, because the third call writes to that same
    // element.
    EXPECT_EQ(WriteSignatureElement(writer.get(), entry, &object, kQuirVersion10), 22);
    EXPECT_EQ(WriteSignatureElement(writer.get(), entry, nullptr, kQuirVersion11), 3039);
    ASSERT_EQ(WriteSignatureElement(writer.get(), entry, &object, kQuirVersion11), 0);
    ASSERT_EQ(writer->EndElement(u"Signature"), 0);
    ASSERT_EQ(writer->EndDocument(), 0);
    // Besides ending the writer before its stream is read, this leaves writer null, which the call
    // further down needs to get its answer 5.
    writer.reset();
    const std::string text = StreamText(stream.get());
    // The attributes are searched as one string, so their order is checked along with their
    // values.
    EXPECT_NE(text.find("ID=\"9\" Type=\"Binary\" RevisionNumber=\"2\" TimeStamp=\"2012-05-06T10:20:33Z\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<SignatureFile>Sign_9.xml</SignatureFile>"), std::string::npos) << text;

    EXPECT_EQ(WriteSignatureElement(writer.get(), entry, &object, kQuirVersion11), 5);

    std::unique_ptr<CQuirBinarySignature> made(CreateSignatureObject(1));
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(CreateSignatureObject(2), nullptr);
    EXPECT_EQ(GetSignatureReader(1, nullptr), nullptr);
}

}  // namespace

// Signing a document through its editing interface: the saved parts'
// digest signed with RSA keys made by openssl, checked by VerifySignature,
// recomputed with hashlib by an independent script and recovered from the
// stored value by openssl; a changed page item fails the check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "OnePageBook.h"
#include "TestBooks.h"
#include "package/XdaPackage.h"
#include "parts/FileContext.h"
#include "parts/FileObject.h"
#include "zem/QuirDocument.h"
#include "zem/QuirFile.h"

namespace {

// VersionOneZeroCannotBeSigned edits a copy of this text, so it has to contain "1.1".
const char* const kMain = kSecuredTestMain;
const char* const kDocument = kSecuredTestDocument;

// Reads a whole file as raw bytes. A file that can't be opened gives an empty vector, not an
// error, which is why SetUp asserts that the private key isn't empty.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs a command and returns its standard output without trailing line ends, so the result
// compares directly with a digest or with "". A non-zero exit puts "FAILED " in front, so a
// command that fails without printing still differs from "".
std::string Shell(const std::string& command)
{
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return text;
    char buffer[256];
    // A line of more than 255 characters arrives in several pieces, which the appending joins
    // again.
    while (fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    if (pclose(pipe) != 0)
        return "FAILED " + text;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

const uint8_t kCertificate[] = {0x30, 0x03, 0x02, 0x01, 0x07};

// Gives each test a key pair of its own, made by the script in the test's folder, in the three
// stored forms the tests sign and check with.
class SignDocumentTest : public TestBookFolder {
protected:
    void SetUp() override
    {
        TestBookFolder::SetUp();
        // Both a message on standard output and a non-zero exit make this differ from "", so the
        // key files are read only after a clean run.
        ASSERT_EQ(Shell(Script() + " '" + Path("") + "' 2048"), "");
        m_private = ReadBytes(Path("key.pri"));
        m_public = ReadBytes(Path("key.pub"));
        m_blob = ReadBytes(Path("key.blob"));
        ASSERT_FALSE(m_private.empty());
    }

    static std::string Script() { return "python3 '" + std::string(DRAVO_SOURCE_DIR) + "/document-kernel/tests/parts/signing_keys.py'"; }

    // Passes on the pointer and size of `bytes` without a copy here, so the vector must outlive
    // the key; the tests pass the fixture's members. They use format 3 with key.pri and key.pub,
    // and format 4 with key.blob.
    QuirSignKey Key(int32_t format, const std::vector<uint8_t>& bytes) const
    {
        return QuirSignKey{format, bytes.data(), static_cast<int32_t>(bytes.size()), 2, 7, 1, kCertificate,
                           sizeof kCertificate};
    }

    // The picture item starts with a zero byte, so its length of 4 is given explicitly; without it
    // the string would end at once and the item would be empty.
    std::u16string Book()
    {
        return MakeBook({{u"/__main.xml", kMain},
                         {u"/Doc_0/Document.xml", kDocument},
                         {u"/Doc_0/Page_1/Content.xml", "<Page><Content/></Page>"},
                         {u"/Doc_0/Res/picture.bin", std::string("\x00\x01\x02\xff", 4)}});
    }

    // The private key signs and the public key checks; the BLOB is used for both.
    std::vector<uint8_t> m_private, m_public, m_blob;
};

// The blocks build on each other through the file on disk: each opens the book anew, so it sees
// only what earlier blocks saved. Signature 1 must exist before 2 is added, and both before the
// page is changed.
TEST_F(SignDocumentTest, StoredSignatureHoldsAndCoversTheItems)
{
    const std::u16string book = Book();
    // Narrows each UTF-16 unit to one char, which is right only while the path is plain ASCII.
    const std::string bookPath(book.begin(), book.end());
    {
        CQuirFile file(u"/nonexistent", nullptr);
        ASSERT_EQ(file.Open(book.c_str(), 0), 0);
        IQuirDocument* document = nullptr;
        ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
        // The static_cast checks nothing, so the number given to CastTo must match the interface:
        // 108 for this one, 153 for in-place editing.
        auto* edit = static_cast<IQuirDocumentEdit*>(document->CastTo(108));
        bool saved = false;
        QuirSignKey key = Key(3, m_private);
        // The two refused calls come before the valid one; signature 2 is later found absent, so
        // they left none behind.
        EXPECT_EQ(edit->SignDocument(2, &key, &saved, nullptr), 3);
        EXPECT_EQ(edit->SignDocument(1, nullptr, &saved, nullptr), 5);
        ASSERT_EQ(edit->SignDocument(1, &key, &saved, nullptr), 0);
        EXPECT_TRUE(saved);
        QuirSignKey check = Key(3, m_public);
        // Signatures are counted from 1 in the third argument.
        EXPECT_EQ(document->VerifySignature(1, &check, 1, nullptr), 0);
        EXPECT_EQ(document->VerifySignature(2, &check, 1, nullptr), 3);
        EXPECT_NE(document->VerifySignature(1, &check, 2, nullptr), 0) << "no such signature";
        file.ReleaseDocument(document);
    }

    // Reopened: the key BLOB checks the same signature.
    {
        CQuirFile file(u"/nonexistent", nullptr);
        ASSERT_EQ(file.Open(book.c_str(), 0), 0);
        IQuirDocument* document = nullptr;
        ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
        QuirSignKey check = Key(4, m_blob);
        EXPECT_EQ(document->VerifySignature(1, &check, 1, nullptr), 0);
        file.ReleaseDocument(document);
    }

    // The digest of the items, computed apart, is what the signature holds.
    const std::string digest = Shell(Script() + " --digest '" + DRAVO_SOURCE_DIR + "/builder-kernel/package/tests' '" +
                                   bookPath + "' '" + Path("") + "'");
    // 40 characters are 20 bytes in hex. The check also keeps two equal failure texts from passing
    // as equal digests below.
    ASSERT_EQ(digest.size(), 40u) << digest;
    EXPECT_EQ(Shell(Script() + " --recover '" + Path("") + "' '" + Path("signature.xml") + "'"), digest);
    EXPECT_EQ(Shell("xmllint --noout '" + Path("signature.xml") + "'"), "");

    // A second signature is appended; both hold.
    {
        CQuirFile file(u"/nonexistent", nullptr);
        ASSERT_EQ(file.Open(book.c_str(), 0), 0);
        IQuirDocument* document = nullptr;
        ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
        auto* edit = static_cast<IQuirDocumentEdit*>(document->CastTo(108));
        // Signing with the BLOB and checking with the public key shows that both forms belong to
        // one key pair.
        QuirSignKey key = Key(4, m_blob);
        bool saved = false;
        ASSERT_EQ(edit->SignDocument(1, &key, &saved, nullptr), 0);
        QuirSignKey check = Key(3, m_public);
        EXPECT_EQ(document->VerifySignature(1, &check, 1, nullptr), 0);
        EXPECT_EQ(document->VerifySignature(1, &check, 2, nullptr), 0);
        file.ReleaseDocument(document);
    }

    // One page item changed: the signature no longer holds.
    {
        CQuirFile file(u"/nonexistent", nullptr);
        ASSERT_EQ(file.Open(book.c_str(), 0), 0);
        // Means the same XML as the original `<Content/>` but differs in bytes, so the signature
        // is shown to cover the stored bytes.
        const char changed[] = "<Page><Content></Content></Page>";
        ASSERT_EQ(file.GetContext()->WriteItemData(2, QuirKeyInfo(), u"/Doc_0/Page_1/Content.xml", changed,
                                                   sizeof changed - 1),
                  0);
        // Saved before the document is fetched, so the check meets the changed item.
        ASSERT_EQ(file.GetPackage()->Save(1, 0), 0);
        IQuirDocument* document = nullptr;
        ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
        QuirSignKey check = Key(3, m_public);
        EXPECT_EQ(document->VerifySignature(1, &check, 1, nullptr), 1);
        EXPECT_EQ(document->VerifySignature(1, &check, 2, nullptr), 1);
        file.ReleaseDocument(document);
    }
}

// In-place input on a signed book is appended as an entry of its own, even
// when the caller asks for a full save, so the signed entries stay as signed.
TEST_F(SignDocumentTest, InPlaceInputOnASignedBookIsAppended)
{
    const std::u16string book = Book();
    uint32_t entries = 0;
    {
        CQuirFile file(u"/nonexistent", nullptr);
        ASSERT_EQ(file.Open(book.c_str(), 0), 0);
        IQuirDocument* document = nullptr;
        ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
        auto* edit = static_cast<IQuirDocumentEdit*>(document->CastTo(108));
        QuirSignKey key = Key(3, m_private);
        bool saved = false;
        ASSERT_EQ(edit->SignDocument(1, &key, &saved, nullptr), 0);
        file.ReleaseDocument(document);
    }
    {
        CQuirFile file(u"/nonexistent", nullptr);
        ASSERT_EQ(file.Open(book.c_str(), 0), 0);
        // Counted after signing and before the input, as the base for the comparison at the end.
        entries = file.GetPackage()->GetEntryCount();
        ASSERT_GT(entries, 1u);
        IQuirDocument* document = nullptr;
        ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
        auto* edit = static_cast<IQuirDocumentInPlaceEdit*>(document->CastTo(153));
        ASSERT_NE(edit, nullptr);
        const char bytes[] = "note";
        QuirExtPart record{};
        record.partId = u"Notes";
        // The record only points at the local array, which therefore has to live through the
        // write; the size of 4 leaves out the closing zero.
        record.data.data = reinterpret_cast<uint8_t*>(const_cast<char*>(bytes));
        record.data.size = 4;
        ASSERT_EQ(edit->WriteExtensionPart(&record), 0);
        ASSERT_EQ(edit->CommitFormDataNoProgress(0), 0);
        file.ReleaseDocument(document);
    }
    CQuirFile file(u"/nonexistent", nullptr);
    ASSERT_EQ(file.Open(book.c_str(), 0), 0);
    // Writing the part and committing it add one entry together, not one each.
    EXPECT_EQ(file.GetPackage()->GetEntryCount(), entries + 1);
    IQuirDocument* document = nullptr;
    ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
    EXPECT_EQ(document->GetExtPartCount(), 1);
    file.ReleaseDocument(document);
}

TEST_F(SignDocumentTest, VersionOneZeroCannotBeSigned)
{
    std::string main = kMain;
    // Overwrites the first "1.1"; were it absent, replace would throw for a position out of range.
    main.replace(main.find("1.1"), 3, "1.0");
    const std::u16string book = MakeBook({{u"/__main.xml", main}, {u"/Doc_0/Document.xml", kDocument}});
    CQuirFile file(u"/nonexistent", nullptr);
    ASSERT_EQ(file.Open(book.c_str(), 0), 0);
    IQuirDocument* document = nullptr;
    ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
    auto* edit = static_cast<IQuirDocumentEdit*>(document->CastTo(108));
    QuirSignKey key = Key(3, m_private);
    // Starts as true so that the check below proves the refused call resets it.
    bool saved = true;
    EXPECT_EQ(edit->SignDocument(1, &key, &saved, nullptr), 22);
    EXPECT_FALSE(saved);
    file.ReleaseDocument(document);
}

}  // namespace

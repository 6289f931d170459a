// Password security set through the editing interface and written by
// SaveAs: the independent reader of secured books derives the keys from the
// right passwords only and deciphers every item of the document; 1.0
// targets, QUIR_A and earlier revisions are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "ExampleBooks.h"
#include "OnePageBook.h"
#include "TestBooks.h"
#include "parts/FileObject.h"
#include "platform/CodePage.h"
#include "zem/QuirDocument.h"
#include "zem/QuirFile.h"

namespace {

const char* const kMain = kSecuredTestMain;
const char* const kDocument = kSecuredTestDocument;

const char kPage[] = R"(<Page><Content/></Page>)";

const char16_t kUser[] = u"reader \u5bc6 1";
const char16_t kOwner[] = u"Adm1n-\u00e9";

class PasswordSaveAsTest : public TestBookFolder {
protected:
    std::u16string Book()
    {
        return MakeBook({{u"/__main.xml", kMain},
                         {u"/Doc_0/Document.xml", kDocument},
                         {u"/Doc_0/Page_1/Content.xml", kPage},
                         {u"/Doc_0/Res/picture.bin", std::string("\x00\x01\x02\xff", 4)}});
    }

    // What the independent reader prints for the book with these passwords.
    std::string ReadSecured(const std::string& book, const std::u16string& user, const std::u16string& owner)
    {
        const std::string passwords = Path("passwords.txt");
        {
            std::ofstream out(passwords, std::ios::binary);
            out << platform::Utf16ToUtf8(user).value_or("") << "\n"
                << platform::Utf16ToUtf8(owner).value_or("") << "\n";
        }
        const std::string report = Path("report.txt");
        const std::string command = "python3 '" + std::string(DRAVO_SOURCE_DIR) +
                                    "/builder-kernel/builder/tests/secured_book_reader.py' --reader '" +
                                    DRAVO_SOURCE_DIR + "/builder-kernel/package/tests/xda_reader.py' --decoder '" +
                                    DRAVO_BIN_DIR + "/qob_sxc_decode' --passwords '" + passwords + "' '" + book +
                                    "' > '" + report + "' 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream in(report, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return status == 0 ? text : "FAILED " + text;
    }
};

TEST_F(PasswordSaveAsTest, SavedBookDeciphersWithTheRightPasswordsOnly)
{
    const std::u16string book = Book();
    CQuirFile file(u"/nonexistent", nullptr);
    ASSERT_EQ(file.Open(book.c_str(), 0), 0);
    IQuirDocument* document = nullptr;
    ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
    auto* edit = static_cast<IQuirDocumentEdit*>(document->CastTo(108));
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->SetUserPassword(kUser), 0);
    ASSERT_EQ(edit->SetAdminPassword(kOwner), 0);
    EXPECT_EQ(edit->RemoveSegment(0), 5);
    EXPECT_EQ(edit->RemoveSegment(3), 0) << "no segment and no permission entry names it";

    auto* saver = static_cast<IQuirFileSave*>(file.CastTo(100));
    const std::string target = Path("secured.quir");
    const std::u16string wide(target.begin(), target.end());
    EXPECT_EQ(saver->SaveAsNoProgress(wide.c_str(), 0x100, 16), 53);
    EXPECT_EQ(saver->SaveAsNoProgress(wide.c_str(), 0x101, 1), 23);
    EXPECT_FALSE(std::ifstream(target).good());
    ASSERT_EQ(saver->SaveAsNoProgress(wide.c_str(), 0x101, 16), 0);

    const std::string right = ReadSecured(target, kUser, kOwner);
    EXPECT_NE(right.find("USER ok"), std::string::npos) << right;
    EXPECT_NE(right.find("ADMIN ok"), std::string::npos) << right;
    for (const char* item : {"/Doc_0/Document.xml", "/Doc_0/Page_1/Content.xml", "/Doc_0/Res/picture.bin"})
        EXPECT_NE(right.find(std::string("ITEM ") + item), std::string::npos) << item << "\n" << right;
    EXPECT_EQ(right.find("unreadable"), std::string::npos) << right;
    EXPECT_EQ(right.find("CLEAR"), std::string::npos) << right;

    const std::string wrong = ReadSecured(target, u"guess", u"guess too");
    EXPECT_NE(wrong.find("USER mismatch"), std::string::npos) << wrong;
    EXPECT_NE(wrong.find("ADMIN mismatch"), std::string::npos) << wrong;

    // The kernel itself opens the copy with either password.
    CQuirFile copy(u"/nonexistent", nullptr);
    ASSERT_EQ(copy.Open(wide.c_str(), 0), 0);
    EXPECT_TRUE(copy.IsDocumentSecured(0));
    IQuirDocument* secured = nullptr;
    EXPECT_NE(copy.GetDocument(&secured, 0, u"guess"), 0);
    ASSERT_EQ(copy.GetDocument(&secured, 0, kUser), 0);
    EXPECT_EQ(secured->PageCount(), 1);
    copy.ReleaseDocument(secured);
    file.ReleaseDocument(document);
}

// A book of the package builder, binary XML parts included: every item of
// the document deciphers, inflates and (binary XML) decodes to sound XML.
// One book keeps the run short; the others differ in parts, not in how
// items are carried.
TEST_F(PasswordSaveAsTest, ExampleBookSavesSecured)
{
#ifndef QOB_BOOK_EXAMPLE
    GTEST_SKIP() << "the example program is not built";
#endif
    int saved = 0;
    for (const SavedBook& example : MakeExampleBooks(Path(""))) {
        if (example.subset != 16 || example.version == 0x100 || saved > 0)
            continue;
        SCOPED_TRACE(example.path);
        const std::u16string book(example.path.begin(), example.path.end());
        CQuirFile file(u"/nonexistent", nullptr);
        ASSERT_EQ(file.Open(book.c_str(), 0), 0);
        IQuirDocument* document = nullptr;
        ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
        auto* edit = static_cast<IQuirDocumentEdit*>(document->CastTo(108));
        ASSERT_EQ(edit->SetUserPassword(kUser), 0);
        ASSERT_EQ(edit->SetAdminPassword(kOwner), 0);
        const std::string target = example.path + ".secured.quir";
        const std::u16string wide(target.begin(), target.end());
        auto* saver = static_cast<IQuirFileSave*>(file.CastTo(100));
        ASSERT_EQ(saver->SaveAsNoProgress(wide.c_str(), example.version, example.subset), 0);
        file.ReleaseDocument(document);
        const std::string report = ReadSecured(target, kUser, kOwner);
        EXPECT_NE(report.find("USER ok"), std::string::npos) << report;
        EXPECT_NE(report.find("ADMIN ok"), std::string::npos) << report;
        EXPECT_NE(report.find(" ok\n"), std::string::npos) << report;
        EXPECT_EQ(report.find("unreadable"), std::string::npos) << report;
        EXPECT_EQ(report.find("CLEAR"), std::string::npos) << report;
        ++saved;
    }
#ifdef QOB_BOOK_EXAMPLE
    EXPECT_GT(saved, 0);
#endif
}

TEST_F(PasswordSaveAsTest, SubsetAIsRefused)
{
    std::string main = kMain;
    main.replace(main.find("QUIR_Full"), 9, "QUIR_A");
    const std::u16string book = MakeBook({{u"/__main.xml", main}, {u"/Doc_0/Document.xml", kDocument}});
    CQuirFile file(u"/nonexistent", nullptr);
    ASSERT_EQ(file.Open(book.c_str(), 0), 0);
    IQuirDocument* document = nullptr;
    ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
    auto* edit = static_cast<IQuirDocumentEdit*>(document->CastTo(108));
    EXPECT_EQ(edit->SetUserPassword(kUser), 23);
    EXPECT_EQ(edit->SetAdminPassword(kOwner), 23);
    file.ReleaseDocument(document);
}

}  // namespace

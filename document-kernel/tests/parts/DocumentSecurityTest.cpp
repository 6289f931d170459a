// Secured books saved by the package builder: the owner, user and a wrong
// password open as 99, 10 and 50; permissions and segments as the security
// part states them, with the folding of Play, Annotate and Fill before 1.2;
// encrypted parts read back in the clear, byte for byte as the builder's
// independent reader deciphers them. Saved again (SaveAs, Save in place) a
// secured book stays secured for that reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "model/QuirDocModel.h"
#include "package/XdaPackage.h"
#include "parts/DocSecurity.h"
#include "parts/DocumentEdit.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/FileObject.h"
#include "parts/PageAccessScope.h"
#include "parts/Permissions.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "storage/SaxHandler.h"
#include "storage/XmlDom.h"
#include "zem/QuirDocument.h"
#include "zem/QuirResources.h"
#include "SecuredBookReader.h"

namespace {

// Counts the elements of a part.
struct ElementCounter final : IXmlSaxHandler {
    int32_t elements = 0;
    int32_t StartDocument() override { return 0; }
    int32_t Attribute(const char16_t*, const SaxValue*) override { return 0; }
    int32_t StartElement(const char16_t*) override { return ++elements, 0; }
    int32_t Characters(const SaxValue*) override { return 0; }
    int32_t EndElement(const char16_t*) override { return 0; }
    int32_t EndDocument() override { return 0; }
};

const char16_t kUser[] = u"reader \u5bc6\u7801 1";
const char16_t kOwner[] = u"Adm1n-\u00e9t\u00e9";

class DocumentSecurityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef ZEM_SECURED_BOOK
        GTEST_SKIP() << "the secured book tool is not built";
#endif
        std::error_code error;
        m_folder = platform::CreateTempFolder("", "quirsec", error);
        ASSERT_FALSE(m_folder.empty());
    }
    void TearDown() override
    {
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder);
    }

    // A book saved by the builder; empty when the save failed.
    std::u16string Secured(int32_t subset, int32_t version, bool play = false)
    {
#ifdef ZEM_SECURED_BOOK
        std::string path = m_folder + "/s" + std::to_string(subset) + "_" + std::to_string(version) + ".quir";
        std::string command = std::string(ZEM_SECURED_BOOK) + " '" + path + "' " + std::to_string(subset) + " " +
                              std::to_string(version) + " '" + platform::Utf16ToUtf8(kUser).value_or("") + "' '" +
                              platform::Utf16ToUtf8(kOwner).value_or("") + "'" + (play ? " play" : "") +
                              " >/dev/null";
        if (std::system(command.c_str()) != 0)
            return u"";
        return platform::Utf8ToUtf16(path).value_or(u"");
#else
        (void)subset, (void)version, (void)play;
        return u"";
#endif
    }

    std::string m_folder;
};

TEST_F(DocumentSecurityTest, PasswordsGiveTheirLevelsAndThePartsReadBack)
{
    for (int32_t version : {0x101, 0x102}) {
        std::u16string book = Secured(16, version);
        ASSERT_FALSE(book.empty()) << version;
        struct Case {
            const char16_t* password;
            int32_t result;
            int32_t level;
        };
        const Case cases[] = {{kOwner, 0, 99}, {kUser, 0, 10}, {u"wrong", 50, 0}, {nullptr, 50, 0}};
        for (const Case& c : cases) {
            CQuirFile file(u"/nonexistent", nullptr);
            ASSERT_EQ(file.Open(book.c_str(), 0), 0);
            EXPECT_TRUE(file.IsDocumentSecured(0));
            EXPECT_EQ(file.GetDocumentSecurityKind(0), 1);
            IQuirDocument* document = nullptr;
            EXPECT_EQ(file.GetDocument(&document, 0, c.password), c.result) << version;
            if (c.result != 0) {
                EXPECT_EQ(document, nullptr);
                continue;
            }
            ASSERT_NE(document, nullptr);
            EXPECT_EQ(document->GetAccessLevel(), c.level);
            // The root part was deciphered to be read.
            EXPECT_EQ(document->PageCount(), 5);
            // A wrong password grants nothing and leaves the session level.
            EXPECT_EQ(document->CheckPassword(u"wrong"), 0);
            EXPECT_EQ(document->GetAccessLevel(), c.level);
            EXPECT_EQ(document->CheckPassword(kOwner), 99);
            EXPECT_EQ(document->GetAccessLevel(), 99);

            int32_t* ids = nullptr;
            int32_t count = 0;
            ASSERT_EQ(document->GetSegmentIDs(&ids, &count), 0);
            ASSERT_EQ(count, 2);
            const int32_t first = ids[0], second = ids[1];
            delete[] ids;
            EXPECT_EQ(document->GetSegmentOfPage(1), first);
            EXPECT_EQ(document->GetSegmentOfPage(4), first);
            EXPECT_EQ(document->GetSegmentOfPage(3), second);
            EXPECT_EQ(document->GetSegmentOfPage(5), 0);
            int32_t rangeCount = 0;
            QuirPageRange* ranges = nullptr;
            ASSERT_EQ(document->GetSegmentPageRanges(first, &rangeCount, &ranges), 0);
            ASSERT_EQ(rangeCount, 2);
            EXPECT_EQ(ranges[0].first, 1);
            EXPECT_EQ(ranges[0].last, 2);
            EXPECT_EQ(ranges[1].first, 4);
            EXPECT_EQ(document->GetSegmentPageRanges(99, &rangeCount, &ranges), 1);
            EXPECT_EQ(document->GetSegmentOfPage(0), 0);

            // Every page part is keyed by its segment and reads in the clear.
            auto* object = static_cast<CQuirDocument*>(document);
            CQuirFileContext* context = object->GetFileContext();
            for (int32_t page = 1; page <= 5; ++page) {
                const CWideString& path = object->GetPagePath(page);
                QuirKeyInfo key = context->GetItemKeyInfo(path.GetText(), document->GetSegmentOfPage(page));
                ElementCounter counter;
                EXPECT_EQ(context->OpenPartStream(key, path.GetText(), &counter, nullptr), 0) << page;
                EXPECT_GT(counter.elements, 3) << "page " << page << " version " << version;
            }
        }
    }
}

// secured_book_reader.py derives the keys from the passwords alone and writes
// every enciphered item it deciphers; the kernel, opened with the user
// password, must read each of them to the same bytes with the key it picks
// for the item (the page's segment key or the content key).
TEST_F(DocumentSecurityTest, EncipheredItemsEqualWhatTheIndependentReaderDeciphers)
{
    for (int32_t version : {0x101, 0x102}) {
        std::u16string book = Secured(16, version);
        ASSERT_FALSE(book.empty()) << version;
        const std::string bookPath = platform::Utf16ToUtf8(book).value_or("");
        const std::string passwords = m_folder + "/passwords.txt";
        {
            std::ofstream out(passwords, std::ios::binary);
            out << platform::Utf16ToUtf8(kUser).value_or("") << "\n" << platform::Utf16ToUtf8(kOwner).value_or("")
                << "\n";
        }
        const std::string items = m_folder + "/items" + std::to_string(version);
        const std::string command = "python3 '" + std::string(DRAVO_SOURCE_DIR) +
                                    "/builder-kernel/builder/tests/secured_book_reader.py' --reader '" +
                                    DRAVO_SOURCE_DIR + "/builder-kernel/package/tests/xda_reader.py' --decoder '" +
                                    DRAVO_BIN_DIR + "/qob_sxc_decode' --passwords '" + passwords + "' --write '" +
                                    items + "' '" + bookPath + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;

        CQuirFile file(u"/nonexistent", nullptr);
        ASSERT_EQ(file.Open(book.c_str(), 0), 0);
        IQuirDocument* document = nullptr;
        ASSERT_EQ(file.GetDocument(&document, 0, kUser), 0);
        auto* object = static_cast<CQuirDocument*>(document);
        CQuirFileContext* context = object->GetFileContext();
        int32_t compared = 0, pages = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(items)) {
            if (!entry.is_regular_file())
                continue;
            const std::string item = "/" + entry.path().lexically_relative(items).generic_string();
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::u16string itemPath = platform::Utf8ToUtf16(item).value_or(u"");
            // Items of a page's folder are keyed by the page's segment.
            int32_t segment = 0;
            for (int32_t page = 1; page <= document->PageCount() && segment == 0; ++page) {
                const std::string content = platform::Utf16ToUtf8(object->GetPagePath(page).GetText()).value_or("");
                const std::string folder = content.substr(0, content.rfind('/') + 1);
                if (!folder.empty() && item.rfind(folder, 0) == 0)
                    segment = document->GetSegmentOfPage(page);
            }
            QuirKeyInfo key = context->GetItemKeyInfo(itemPath.c_str(), segment);
            // Deciphered and inflated with the kernel's key, binary XML kept as such.
            XdaCipherKey cipher{key.keyBytes, key.keyLength, key.method.GetText()};
            XdaKeyInfo info{XDA_ECS_SXC, key.HasKey() ? &cipher : nullptr};
            IXdaPackage* package = context->GetPackage();
            int64_t size = 0;
            ASSERT_EQ(package->ReadItem(itemPath.c_str(), nullptr, &size, 0, &info), 0) << item;
            std::string bytes(static_cast<size_t>(size), '\0');
            info = XdaKeyInfo{XDA_ECS_SXC, key.HasKey() ? &cipher : nullptr};
            ASSERT_EQ(package->ReadItem(itemPath.c_str(), bytes.data(), &size, 0, &info), 0) << item;
            bytes.resize(static_cast<size_t>(size));
            EXPECT_EQ(bytes, expected) << item << " version " << version;
            ++compared;
            pages += item.find("/Page_") != std::string::npos;
        }
        // The root part and the five pages at least, pages under both segments and none.
        EXPECT_GE(compared, 6) << version;
        EXPECT_GE(pages, 5) << version;
    }
}

TEST_F(DocumentSecurityTest, PermissionsAsTheSecurityPartGrantsThem)
{
    struct Case {
        int32_t version;
        int32_t kind;
        int32_t segment;  // 0 none, 1 the first segment, 2 the second
        int32_t types;
        bool allowed;
    };
    // Print (3) is granted for annotations in the first segment only. Before 1.2 Play
    // folds into View with no type, Annotate (segment 1) and Fill (segment 2)
    // into Edit (5) for annotations and form data.
    const Case cases[] = {
        {0x102, 3, 1, 0x20, true},  {0x102, 3, 2, 0x20, false}, {0x102, 3, 1, 0x1, false},
        {0x102, 1, 0, 0xffff, true}, {0x102, 1, 1, 0xffff, false}, {0x102, 5, 1, 0x20, false},
        {0x101, 3, 1, 0x20, true},  {0x101, 1, 0, 0xffff, false}, {0x101, 1, 2, 0xffff, false},
        {0x101, 5, 1, 0x20, true},  {0x101, 5, 2, 0x200, true},   {0x101, 5, 2, 0x20, false},
    };
    for (int32_t version : {0x101, 0x102}) {
        std::u16string book = Secured(16, version, version == 0x101);
        ASSERT_FALSE(book.empty());
        CQuirFile file(u"/nonexistent", nullptr);
        ASSERT_EQ(file.Open(book.c_str(), 0), 0);
        IQuirDocument* document = nullptr;
        ASSERT_EQ(file.GetDocument(&document, 0, kUser), 0);
        CQuirDocSecurity* security = static_cast<CQuirDocument*>(document)->GetFileContext()->GetSecurity();
        ASSERT_NE(security, nullptr);
        int32_t* ids = nullptr;
        int32_t count = 0;
        ASSERT_EQ(document->GetSegmentIDs(&ids, &count), 0);
        ASSERT_EQ(count, 2);
        const int32_t segments[3] = {0, ids[0], ids[1]};
        delete[] ids;
        for (const Case& c : cases) {
            if (c.version != version)
                continue;
            EXPECT_EQ(security->CheckPermission(c.kind, segments[c.segment], c.types), c.allowed)
                << version << " kind " << c.kind << " segment " << c.segment << " types " << c.types;
        }
        int32_t mask = -1;
        EXPECT_EQ(document->GetPermissionValue(3, segments[1], &mask), 0);
        EXPECT_EQ(mask, 0x20);
        EXPECT_EQ(document->GetPermissionValue(3, segments[2], &mask), 0);
        EXPECT_EQ(mask, 0);
        // View is granted without constraints: outside every segment only.
        if (version == 0x102) {
            CQuirPageAccessScope scope(static_cast<CQuirDocument*>(document));
            EXPECT_TRUE(scope.CanViewPage(document->GetPageID(5)));
            EXPECT_FALSE(scope.CanViewPage(document->GetPageID(1)));
            EXPECT_FALSE(scope.CanViewPage(999999));
        }
        // The owner may do everything.
        EXPECT_EQ(document->CheckPassword(kOwner), 99);
        EXPECT_TRUE(security->CheckPermission(3, segments[2], 0x1));
    }
}

TEST(SecurityAlgorithmsTest, NamesAndClasses)
{
    CWideString name(u"kept");
    EXPECT_FALSE(GetAlgorithmName(8, name));
    EXPECT_EQ(name, CWideString(u"kept"));
    EXPECT_TRUE(GetAlgorithmName(4, name));
    EXPECT_EQ(name, CWideString(u"AES-128-CTR"));
    EXPECT_EQ(GetAlgorithmClass(5), 2);
    EXPECT_EQ(GetAlgorithmClass(7), 3);
    EXPECT_EQ(GetAlgorithmClass(0), 0);
}

TEST(PermissionRecordTest, ConstraintsTypesAndFolding)
{
    const char xml[] = "<Permission><View/><Play><Constraint Segment=\"[2]\" Type=\"[Text]\"/></Play>"
                       "<Print><Constraint Type=\"[form annotation]\" Segment=\"[4 7]\"/><Constraint Type=\"[Text]\"/>"
                       "</Print></Permission>";
    std::unique_ptr<CXmlDomDocument> dom(
        CXmlDomDocument::CreateFromBuffer(reinterpret_cast<const uint8_t*>(xml), sizeof xml - 1));
    ASSERT_NE(dom, nullptr);
    CXmlDomHandle root;
    ASSERT_EQ(CXmlDomDocument::GetRootElement(*dom, &root), 0);
    for (int32_t version : {0x101, 0x102}) {
        CQuirPermission permission;
        ASSERT_EQ(permission.Read(root, version), 0);
        int32_t mask = 0;
        // The constraint without segments is dropped.
        ASSERT_NE(permission.GetEntry(3), nullptr);
        EXPECT_EQ(permission.GetEntry(3)->constraints.size(), 1u);
        GetPermissionFlags(permission, 3, &mask, 7);
        EXPECT_EQ(mask, version < 0x102 ? 0x260 : 0x60);
        EXPECT_TRUE(CheckPermissionKind(permission, 3, 4, 0x20));
        EXPECT_FALSE(CheckPermissionKind(permission, 3, 5, 0x20));
        // View alone grants segment 0; Play's constraints fold in before 1.2.
        EXPECT_EQ(CheckPermissionKind(permission, 1, 0, 0x1), version >= 0x102);
        EXPECT_FALSE(CheckPermissionKind(permission, 1, 2, 0xffff));
        GetPermissionFlags(permission, 1, &mask, 0);
        EXPECT_EQ(mask, version >= 0x102 ? 0xffff : 0);
    }
}

// Every page part of a secured book opened with `password` reads in the
// clear with the key its segment gives.
void ExpectPagesRead(const std::u16string& book, const char16_t* password, int32_t pages)
{
    CQuirFile file(u"/nonexistent", nullptr);
    ASSERT_EQ(file.Open(book.c_str(), 0), 0);
    EXPECT_TRUE(file.IsDocumentSecured(0));
    IQuirDocument* document = nullptr;
    EXPECT_EQ(file.GetDocument(&document, 0, u"wrong"), 50);
    ASSERT_EQ(file.GetDocument(&document, 0, password), 0);
    ASSERT_EQ(document->PageCount(), pages);
    auto* object = static_cast<CQuirDocument*>(document);
    CQuirFileContext* context = object->GetFileContext();
    for (int32_t page = 1; page <= pages; ++page) {
        const CWideString& path = object->GetPagePath(page);
        ElementCounter counter;
        EXPECT_EQ(context->OpenPartStream(context->GetItemKeyInfo(path.GetText(), document->GetSegmentOfPage(page)),
                                          path.GetText(), &counter, nullptr),
                  0)
            << page;
        EXPECT_GT(counter.elements, 3) << page;
    }
    file.ReleaseDocument(document);
}

// The independent reader derives every key of the book from the right
// passwords and deciphers every item; wrong passwords derive nothing.
void ExpectSecuredForReader(const std::string& folder, const std::u16string& book)
{
    const std::string right = ExpectReadSecured(folder, platform::Utf16ToUtf8(book).value_or(""), kUser, kOwner);
    EXPECT_NE(right.find("/Document.xml"), std::string::npos) << right;
}

// SaveAs of a secured book: its owner writes it into its own version and
// subset, security part, DocID and ciphers kept; without the password, with
// the user's only, into 1.0 or into another version it is refused before
// any file is made.
TEST_F(DocumentSecurityTest, SaveAsKeepsTheBookSecured)
{
    for (int32_t version : {0x101, 0x102}) {
        std::u16string book = Secured(16, version);
        ASSERT_FALSE(book.empty());
        const std::string target = m_folder + "/copy" + std::to_string(version) + ".quir";
        const std::u16string wideTarget = platform::Utf8ToUtf16(target).value_or(u"");
        CQuirFile file(u"/nonexistent", nullptr);
        ASSERT_EQ(file.Open(book.c_str(), 0), 0);
        auto* saver = static_cast<IQuirFileSave*>(file.CastTo(100));
        ASSERT_NE(saver, nullptr);
        EXPECT_EQ(saver->SaveAsNoProgress(wideTarget.c_str(), version, 16), 50) << "not opened with its password";
        IQuirDocument* document = nullptr;
        ASSERT_EQ(file.GetDocument(&document, 0, kUser), 0);
        EXPECT_EQ(saver->SaveAsNoProgress(wideTarget.c_str(), version, 16), 51) << "the user's password only";
        EXPECT_EQ(document->CheckPassword(kOwner), 99);
        EXPECT_EQ(saver->SaveAsNoProgress(wideTarget.c_str(), 0x100, 16), 53);
        EXPECT_EQ(saver->SaveAsNoProgress(wideTarget.c_str(), version == 0x101 ? 0x102 : 0x101, 16), 7);
        EXPECT_FALSE(std::filesystem::exists(target));
        ASSERT_EQ(saver->SaveAsNoProgress(wideTarget.c_str(), version, 16), 0);
        file.ReleaseDocument(document);

        ExpectSecuredForReader(m_folder, wideTarget);
        ExpectPagesRead(wideTarget, kUser, 5);
        ExpectPagesRead(wideTarget, kOwner, 5);
    }
}

// Save in place of a secured book after removing its last page (in no
// segment): the parts written again are enciphered with their keys. A
// removal that would move pages into another segment's numbers is refused.
TEST_F(DocumentSecurityTest, SaveInPlaceKeepsTheBookSecured)
{
    std::u16string book = Secured(16, 0x102);
    ASSERT_FALSE(book.empty());
    {
        CQuirFile file(u"/nonexistent", nullptr);
        ASSERT_EQ(file.Open(book.c_str(), 0), 0);
        IQuirDocument* document = nullptr;
        ASSERT_EQ(file.GetDocument(&document, 0, kOwner), 0);
        auto* edit = static_cast<IQuirDocumentEdit*>(document->CastTo(108));
        ASSERT_NE(edit, nullptr);
        // Page 3 (segment 2) would take page 2's number (segment 1).
        EXPECT_EQ(edit->RemovePages(1, 1), 7);
        EXPECT_EQ(document->PageCount(), 5);
        ASSERT_EQ(edit->RemovePages(5, 1), 0)
            << platform::Utf16ToUtf8(static_cast<CQuirDocumentEdit*>(edit)->GetMissingWriter()).value_or("");
        ASSERT_EQ(edit->Save(0), 0);
        file.ReleaseDocument(document);
    }
    ExpectSecuredForReader(m_folder, book);
    ExpectPagesRead(book, kUser, 4);
}

}  // namespace

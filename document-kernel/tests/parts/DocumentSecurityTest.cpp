// Secured books saved by the package builder: the owner, user and a wrong
// password open as 99, 10 and 50; permissions and segments as the security
// part states them, with the folding of Play, Annotate and Fill before 1.2;
// encrypted parts read back in the clear.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "model/QuirDocModel.h"
#include "parts/DocSecurity.h"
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

}  // namespace

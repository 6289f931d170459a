// Secured documents: the security part, the codes of subsets and versions
// that cannot be secured, the freezing of the security object once its keys
// are derived, and secured books opened by an independent reader
// (secured_book_reader.py) with keys it derives from the passwords alone.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "BuilderTestSupport.h"
#include "PathPage.h"
#include "document/SecurityObjects.h"
#include "qob/objects/DrawParam.h"
#include "qob/objects/Font.h"
#include "qob/objects/Layer.h"
#include "qob/objects/Outline.h"
#include "qob/objects/Path.h"
#include "qob/objects/Permission.h"
#include "qob/objects/Security.h"
#include "qob/objects/Structure.h"

namespace {

// Both passwords contain characters outside ASCII, so the builder and the reader agree on the keys
// only if they encode the text in the same way.
const char16_t kUserPassword[] = u"reader \u5bc6\u7801 1";
const char16_t kAdminPassword[] = u"Adm1n-\u00e9t\u00e9";

TEST(PageRanges, Text)
{
    struct Case {
        // A range is a first page and a count, not a first and last page: {1, 3} is printed as
        // "1-3" and {7, 1} as "7". A count of 0 fails the whole list, even behind a valid {2, 2}.
        std::vector<CQOBSegment::Range> ranges;
        int32_t code;
        const char* text;
    };
    const Case cases[] = {
        {{{1, 3}, {7, 1}}, 0, "[1-3 7]"},
        {{}, 0, "[]"},
        {{{5, 1}}, 0, "[5]"},
        {{{2, 2}, {9, 0}}, 1, nullptr},
    };
    for (const Case& c : cases) {
        CWideString text;
        EXPECT_EQ(FormatPageRanges(c.ranges, text), c.code);
        // The failing case has no expected text, so the text is compared only on success.
        if (c.code == 0) {
            EXPECT_EQ(U8(text.GetText()), c.text);
        }
    }
}

// The reader's verdicts on one book: per document folder its lines.
struct ReaderResult {
    // Stays -1 until the reader has run, so a result that was never filled does not look like
    // success.
    int status = -1;
    std::string output;
    // Keyed by folder, such as "/Doc_1/". Lines printed before the first document line end up
    // under the empty key.
    std::map<std::string, std::vector<std::string>> documents;
};

class SecuredBook : public KernelTest
{
protected:
    void SetUp() override
    {
        KernelTest::SetUp();
        // The independent reader needs these programs. A machine lacking one skips the tests
        // instead of failing them, since that says nothing about the builder.
        for (const char* tool : {"python3 --version", "openssl version", "xmllint --version"}) {
            int status = 0;
            RunCommand(std::string(tool) + " 2>&1", &status);
            if (status != 0)
                GTEST_SKIP() << tool << " is not available";
        }
    }

    // Passwords, permissions and two segments that both hold page 4.
    IQOBSecurity* Secure(IQOBDoc* doc)
    {
        IQOBSecurity* security = doc->GetSecurity();
        // Asking twice must give the same object; a new one on each call would lose the settings
        // made below.
        EXPECT_EQ(security, doc->GetSecurity());
        security->SetAdminPassword(kAdminPassword);
        security->SetUserPassword(kUserPassword);
        // This segment covers pages 1, 2 and 4, the next one pages 4 and 5. Page 3 belongs to
        // neither, which gives the mode tests a page that falls back to the content key.
        IQOBSegment* first = security->AddSegment();
        first->AddPageRange(1, 2);
        first->AddPageRange(4, 1);
        first->SetEncryptMethod(u"AES-128-CTR");
        first->AddComponent(u"Content");
        // The empty component leaves no element in the part; SegmentTableOfThePart expects
        // "Content" alone.
        first->AddComponent(u"");
        IQOBSegment* second = security->AddSegment();
        second->AddPageRange(4, 2);
        QOBPermission* permission = security->GetPermission();
        permission->AddPermission(QOB_PERMISSION_VIEW);
        // The constraint names the first segment, so that segment has to be created before the
        // permission can refer to it.
        permission->AddConstraint(QOB_PERMISSION_PRINT, QOB_CONTENT_ANNOTATION, first);
        return security;
    }

    // Gives the document an outline, a structure root and one public resource, so that a save has
    // more to encipher than pages. The structure root also meets what subset M requires.
    void Describe(IQOBDoc* doc)
    {
        doc->GetOutlines()->AddOutlineItem()->SetTitle(u"Start");
        IQOBStory* story = doc->GetStructureRoot()->AddStory();
        story->SetName(u"Main");
        auto* pen = static_cast<IQOBDrawParam*>(doc->GetObjectFactory()->CreateObject(QOB_KIND_DRAW_PARAM));
        doc->GetPublicRes()->AddObject(pen);
    }

    // Saves a book of `pages` pages, at once or flushing two pages at a time.
    int32_t SaveSecured(const std::string& book, int32_t subset, int32_t version, bool progressive,
                        int32_t pages = 5)
    {
        // Starts from a fresh file on each call, so one test can save several times without
        // carrying over documents or keys.
        IQOBDoc* doc = NewFile()->AddDocument();
        Secure(doc);
        Describe(doc);
        return SaveDocumentPages(doc, book, subset, version, progressive, pages);
    }

    // Adds the pages and saves, for a document the caller has already set up. Saving at once
    // builds all pages first; page by page, the pages are added after BeginSave and flushed in
    // between.
    int32_t SaveDocumentPages(IQOBDoc* doc, const std::string& book, int32_t subset, int32_t version,
                              bool progressive, int32_t pages)
    {
        if (!progressive) {
            for (int32_t n = 1; n <= pages; ++n)
                AddPathPage(doc, n);
            return m_file->Save(U16(book).c_str(), subset, version, nullptr);
        }
        int32_t code = m_file->BeginSave(U16(book).c_str(), subset, version, nullptr);
        for (int32_t n = 1; code == 0 && n <= pages; ++n) {
            AddPathPage(doc, n);
            // With five pages, flushes happen after pages 2 and 4, and page 5 is left for EndSave.
            // Both ways of writing a page are thus used in one book.
            if (n % 2 == 0)
                code = doc->FlushPages(-1);
        }
        // The save is ended even if an earlier step failed. The first error is the one reported,
        // and EndSave's code counts only when everything before it went well.
        int32_t end = m_file->EndSave();
        return code != 0 ? code : end;
    }

    ReaderResult Read(const std::string& book, const std::u16string& user, const std::u16string& admin)
    {
        // The passwords go to the reader in a file, the user's on the first line and the
        // administrator's on the second, both as UTF-8. The file lies in the test's folder.
        std::string passwords = Path("passwords.txt");
        {
            // The inner scope closes the stream, so the text is on disk before the reader starts.
            std::ofstream out(passwords, std::ios::binary);
            out << U8(user) << "\n" << U8(admin) << "\n";
        }
        ::chmod(passwords.c_str(), 0600);
        ReaderResult result;
        // Error output is merged into the normal output, so a reader that breaks down leaves its
        // message in the text the tests print on failure.
        std::string command = "python3 " + std::string(DRAVO_TEST_DATA) + "/secured_book_reader.py --reader " +
                              DRAVO_SOURCE_DIR + "/builder-kernel/package/tests/xda_reader.py --decoder " +
                              DRAVO_BIN_DIR + "/qob_sxc_decode --passwords " + passwords + " " + book + " 2>&1";
        result.output = RunCommand(command, &result.status);
        std::istringstream lines(result.output);
        std::string line;
        std::string folder;
        while (std::getline(lines, line)) {
            // A document line such as "DOC /Doc_1/ secured" switches the folder: the text from the
            // fourth character to the next space is "/Doc_1/". The line itself is stored first
            // under that folder, and the tests read the verdict from there.
            if (line.rfind("DOC ", 0) == 0)
                folder = line.substr(4, line.find(' ', 4) - 4);
            result.documents[folder].push_back(line);
        }
        return result;
    }

    // The key label the reader used for an item.
    static std::string LabelOf(const std::vector<std::string>& lines, const std::string& item)
    {
        for (const std::string& line : lines) {
            std::istringstream words(line);
            std::string kind, path, label;
            words >> kind >> path >> label;
            if (kind == "ITEM" && path == item)
                return label;
        }
        return "<none>";
    }

    // Counts lines by how they begin and end. An empty prefix or suffix matches any line, so
    // Count(lines, "ITEM ", "") is the number of items whatever became of them.
    static size_t Count(const std::vector<std::string>& lines, const std::string& prefix, const std::string& suffix)
    {
        size_t count = 0;
        for (const std::string& line : lines) {
            // The length is tested before the subtraction below, because a line shorter than the
            // suffix would make the unsigned difference wrap around.
            if (line.rfind(prefix, 0) == 0 && line.size() >= suffix.size() &&
                line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
                ++count;
        }
        return count;
    }
};

TEST_F(SecuredBook, PartOfASecurityObjectWithoutSettings)
{
    IQOBDoc* doc = NewFile()->AddDocument();
    // Merely asking for the security object secures the document. Nothing is set on it, so the
    // part shows the defaults.
    IQOBSecurity* security = doc->GetSecurity();
    AddPathPage(doc, 1);
    ASSERT_EQ(m_file->Save(WidePath("book.quir").c_str(), QOB_SUBSET_FULL, QOB_VERSION_11, nullptr), 0);
    std::string main = ReadBookItem(Path("book.quir"), "/__main.xml");
    EXPECT_NE(main.find("<DocBody><SecDescription>Doc_1/Sec.xml</SecDescription><DocInfo>"), std::string::npos)
        << main;
    std::string part = ReadBookItem(Path("book.quir"), "/Doc_1/Sec.xml");
    const int32_t id = static_cast<CQOBSecurity*>(security)->GetID();
    std::string head = "<Security ID=\"" + std::to_string(id) +
                       "\"><DigestMethod>SHA-1</DigestMethod><EncryptMethod>AES-128-CTR</EncryptMethod>"
                       "<EncryptMode>0</EncryptMode><LocalSecurity><PwdMethod>Standard</PwdMethod><AdminPassword>";
    EXPECT_NE(part.find(head), std::string::npos) << part;
    EXPECT_NE(part.find("</UserPassword><RightsObject><Permission/></RightsObject><CKEncryptMethod>Standard"
                        "</CKEncryptMethod><ECK>"),
              std::string::npos)
        << part;
    // No segment was added, so the part has no segment table at all rather than an empty one.
    EXPECT_EQ(part.find("SegmentDescription"), std::string::npos);
    // Base64 of 32-byte digests; the wrapped key is two Base64 parts.
    std::string eck = part.substr(part.find("<ECK>") + 5);
    eck = eck.substr(0, eck.find('<'));
    // Base64 turns 32 bytes into 44 characters: eleven groups of three bytes, the last one padded,
    // with four characters each. Two such texts and the bar between them make 89, and the bar sits
    // at index 44.
    EXPECT_EQ(eck.size(), 44u + 1u + 44u) << eck;
    EXPECT_EQ(eck[44], '|');
}

TEST_F(SecuredBook, SegmentTableOfThePart)
{
    ASSERT_EQ(SaveSecured(Path("book.quir"), QOB_SUBSET_M, QOB_VERSION_12, false), 0);
    std::string part = ReadBookItem(Path("book.quir"), "/Doc_1/Sec.xml");
    EXPECT_NE(part.find("<SegmentDescription><SegmentMethod>Standard</SegmentMethod><SegmentTable><Segment SegID=\""),
              std::string::npos)
        << part;
    // The ranges {1, 2} and {4, 1} of the first segment become "[1-2 4]".
    EXPECT_NE(part.find("PageRange=\"[1-2 4]\" EncryptMethod=\"AES-128-CTR\"><Component>Content</Component>"
                        "</Segment>"),
              std::string::npos)
        << part;
    // The second segment was given no method and no component, so it has no EncryptMethod
    // attribute and closes at once.
    EXPECT_NE(part.find("PageRange=\"[4-5]\"/></SegmentTable></SegmentDescription>"), std::string::npos) << part;
    // The match stops before the segment's ID, which the factory chose and the test does not know.
    EXPECT_NE(part.find("<RightsObject><Permission><View/><Print><Constraint Type=\"[Annotation]\" Segment=\"["),
              std::string::npos)
        << part;
}

struct SaveMode {
    int32_t subset;
    int32_t version;
    bool progressive;
};

class SecuredBookModes : public SecuredBook, public testing::WithParamInterface<SaveMode>
{
};

TEST_P(SecuredBookModes, ItemsAreEncipheredAndOpenWithTheDerivedKeys)
{
    const SaveMode& mode = GetParam();
    std::string book = Path("book.quir");
    // Five pages are saved, enough for both segments and for the page between them.
    ASSERT_EQ(SaveSecured(book, mode.subset, mode.version, mode.progressive), 0);

    ReaderResult result = Read(book, kUserPassword, kAdminPassword);
    ASSERT_EQ(result.status, 0) << result.output;
    const std::vector<std::string>& lines = result.documents["/Doc_1/"];
    ASSERT_FALSE(lines.empty()) << result.output;
    EXPECT_EQ(lines.front(), "DOC /Doc_1/ secured");
    EXPECT_EQ(Count(lines, "USER ok", ""), 1u) << result.output;
    EXPECT_EQ(Count(lines, "ADMIN ok", ""), 1u) << result.output;
    // The reader marks an item it finds unenciphered as CLEAR. A secured document must have none.
    EXPECT_EQ(Count(lines, "CLEAR ", ""), 0u) << result.output;
    EXPECT_EQ(Count(lines, "ITEM ", "unreadable"), 0u) << result.output;
    // Comparing the number of good items with the number of all items catches any other verdict,
    // not just "unreadable".
    EXPECT_EQ(Count(lines, "ITEM ", " ok"), Count(lines, "ITEM ", "")) << result.output;
    // Document.xml, the public resources, StructureRoot.xml, and per page its
    // content and resource part.
    EXPECT_GE(Count(lines, "ITEM ", " ok"), 3u + 2u * 5u) << result.output;
    // Pages 1, 2 and 4 in the first segment, 5 in the second, 3 in none.
    EXPECT_EQ(Count(lines, "ITEM /Doc_1/Page_4/Content.xml segment", " ok"), 1u) << result.output;
    // These items belong to no segment and must open with the content key. Page 3 lies between the
    // two segments, and the other three are parts of the whole document.
    for (const char* item : {"/Doc_1/Page_3/Content.xml content ok", "/Doc_1/Document.xml content ok",
                             "/Doc_1/PublicRes.xml content ok", "/Doc_1/StructureRoot.xml content ok"})
        EXPECT_EQ(Count(lines, std::string("ITEM ") + item, ""), 1u) << item << "\n" << result.output;
    const std::string firstSegment = LabelOf(lines, "/Doc_1/Page_1/Content.xml");
    ASSERT_NE(firstSegment.find("segment"), std::string::npos) << result.output;
    // One segment means one key: pages 1, 2 and 4 share a label, and so does page 4's resource
    // part. Page 4 is in both segments, and the first one wins.
    EXPECT_EQ(LabelOf(lines, "/Doc_1/Page_2/Content.xml"), firstSegment);
    EXPECT_EQ(LabelOf(lines, "/Doc_1/Page_4/Content.xml"), firstSegment);
    EXPECT_EQ(LabelOf(lines, "/Doc_1/Page_4/PageRes_1.xml"), firstSegment);
    const std::string secondSegment = LabelOf(lines, "/Doc_1/Page_5/Content.xml");
    EXPECT_NE(secondSegment.find("segment"), std::string::npos) << result.output;
    // Page 5 is only in the second segment, so it must have a label of its own; equal labels would
    // mean that the segments share a key.
    EXPECT_NE(secondSegment, firstSegment);
}

// The wrong key is tried in both versions that take a security part.
class WrongPasswordModes : public SecuredBookModes
{
};

TEST_P(WrongPasswordModes, AWrongPasswordDerivesAKeyThatDoesNotDecipher)
{
    const SaveMode& mode = GetParam();
    std::string book = Path("book.quir");
    ASSERT_EQ(SaveSecured(book, mode.subset, mode.version, mode.progressive), 0);

    // Differs from the real user password in the last character only, while the administrator's
    // password is right.
    ReaderResult result = Read(book, u"reader \u5bc6\u7801 2", kAdminPassword);
    // A wrong password is a verdict, not a breakdown: the reader still ends with status 0 and
    // reports the mismatch in its lines.
    ASSERT_EQ(result.status, 0) << result.output;
    const std::vector<std::string>& lines = result.documents["/Doc_1/"];
    EXPECT_EQ(Count(lines, "USER mismatch", ""), 1u) << result.output;
    EXPECT_EQ(Count(lines, "ITEM ", " ok"), 0u) << result.output;
    // Guards the zero above. The items must be listed, at least 13 of them for five pages, so that
    // "none opened" does not simply mean "none found".
    EXPECT_GE(Count(lines, "ITEM ", ""), 3u + 2u * 5u) << result.output;
}

// Both subsets are paired with both versions, and each way of saving is used twice, once per
// subset.
INSTANTIATE_TEST_SUITE_P(Modes, SecuredBookModes,
                         testing::Values(SaveMode{QOB_SUBSET_FULL, QOB_VERSION_11, false},
                                         SaveMode{QOB_SUBSET_FULL, QOB_VERSION_12, true},
                                         SaveMode{QOB_SUBSET_M, QOB_VERSION_11, true},
                                         SaveMode{QOB_SUBSET_M, QOB_VERSION_12, false}),
                         [](const testing::TestParamInfo<SaveMode>& info) {
                             // Builds names such as "Full_11_once". GoogleTest wants names that
                             // are unique and made of letters, digits and underscores.
                             return std::string(info.param.subset == QOB_SUBSET_M ? "M" : "Full") +
                                    (info.param.version == QOB_VERSION_11 ? "_11" : "_12") +
                                    (info.param.progressive ? "_pages" : "_once");
                         });

// Two combinations are enough here: between them they use both subsets, both versions and both
// ways of saving.
INSTANTIATE_TEST_SUITE_P(Modes, WrongPasswordModes,
                         testing::Values(SaveMode{QOB_SUBSET_FULL, QOB_VERSION_11, false},
                                         SaveMode{QOB_SUBSET_M, QOB_VERSION_12, true}),
                         [](const testing::TestParamInfo<SaveMode>& info) {
                             return std::string(info.param.subset == QOB_SUBSET_M ? "M" : "Full") +
                                    (info.param.version == QOB_VERSION_11 ? "_11" : "_12") +
                                    (info.param.progressive ? "_pages" : "_once");
                         });

// The public font cluster's item is coded on a thread of its own while the
// save goes on, and enciphered like every other item when it is stored.
TEST_F(SecuredBook, FontClusterCodedBesideTheSaveIsEnciphered)
{
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "page by page" : "in one go");
        IQOBDoc* doc = NewFile()->AddDocument();
        Secure(doc);
        Describe(doc);
        auto* package = static_cast<IQOBFontPackage*>(doc->GetObjectFactory()->CreateObject(QOB_KIND_FONT_PACKAGE));
        ASSERT_NE(package, nullptr);
        std::vector<uint8_t> program(60000);
        // A fixed formula, so both rounds embed the same bytes. It mixes small repeating values
        // with widely spread ones, which gives the coder some stretches that pack well and some
        // that do not.
        for (size_t i = 0; i < program.size(); ++i)
            program[i] = static_cast<uint8_t>((i * 7) % 251 < 120 ? i % 13 : (i * 31) % 256);
        QOBNamedBuffer data{u"ttf", static_cast<uint32_t>(program.size()), program.data()};
        const FontMapEntry entries[] = {{0x41, 3}, {0x42, 4}};
        const FontMapTableRecord table{2, 0, 2, entries};
        int32_t fontIndex = -1;
        int32_t tableIndex = -1;
        int32_t count = 0;
        // Adding the data and the table yields their indexes, and AddFont joins the two by these
        // indexes. The font has to be added last.
        ASSERT_EQ(package->AddFontData(&data, &fontIndex), 0);
        ASSERT_EQ(package->AddMapTable(&table, &tableIndex), 0);
        ASSERT_EQ(package->AddFont(fontIndex, tableIndex, &count), 0);
        doc->GetPublicRes()->AddObject(package);
        // The item's name contains the package's ID, so it is put together here rather than
        // written out.
        const std::string item = "/Doc_1/Res/EmbeddedFontCluster_" + std::to_string(package->GetID()) + ".efc";
        const std::string book = Path(progressive ? "pages.quir" : "whole.quir");
        ASSERT_EQ(SaveDocumentPages(doc, book, QOB_SUBSET_FULL, QOB_VERSION_12, progressive, 3), 0);

        ReaderResult result = Read(book, kUserPassword, kAdminPassword);
        ASSERT_EQ(result.status, 0) << result.output;
        const std::vector<std::string>& lines = result.documents["/Doc_1/"];
        EXPECT_EQ(Count(lines, "CLEAR ", ""), 0u) << result.output;
        // The cluster belongs to the document and not to a page, so it opens with the content key
        // although segments exist.
        EXPECT_EQ(Count(lines, "ITEM " + item + " content ok", ""), 1u) << result.output;
    }
}

// A page part whose path data fills a value table past half a megabyte has
// that table deflated in blocks: the part is enciphered like every other and
// the independent reader deciphers, inflates and decodes it.
TEST_F(SecuredBook, PartWithATableDeflatedInBlocksIsEnciphered)
{
    IQOBDoc* doc = NewFile()->AddDocument();
    Secure(doc);
    Describe(doc);
    IQOBPage* page = doc->AddPage();
    const QOBPageBox box{0, 0, 1000, 1000};
    for (int32_t type : {QOB_BOX_PHYSICAL, QOB_BOX_APPLICATION, QOB_BOX_CONTENT})
        page->SetPageBox(type, box);
    auto* path = static_cast<IQOBPath*>(doc->GetObjectFactory()->CreateObject(QOB_KIND_PATH));
    // 80,000 rectangles with coordinates taken from different remainders, so the value table
    // becomes long and does not repeat in a short cycle.
    for (int32_t i = 0; i < 80000; ++i)
        path->AddRect(i % 997, (i * 7) % 991, 1 + i % 13, 2 + i % 11);
    // The path itself is stored in the page's resource part. The graphic reference made next only
    // places it in the content, which is why the test looks for the long table in PageRes_1.xml.
    page->AddPageRes()->AddObject(path);
    auto* placed = static_cast<IQOBGraphicRef*>(doc->GetObjectFactory()->CreateObject(QOB_KIND_GRAPHIC_REF));
    placed->SetGraphicUnit(path);
    placed->SetBoundary(QOBRect{0, 0, 1000, 1000});
    page->GetContent()->AddLayer()->AddPageBlock()->AddPageObject(placed);
    const std::string book = Path("long.quir");
    ASSERT_EQ(m_file->Save(U16(book).c_str(), QOB_SUBSET_FULL, QOB_VERSION_12, nullptr), 0);

    ReaderResult result = Read(book, kUserPassword, kAdminPassword);
    ASSERT_EQ(result.status, 0) << result.output;
    const std::vector<std::string>& lines = result.documents["/Doc_1/"];
    EXPECT_EQ(Count(lines, "CLEAR ", ""), 0u) << result.output;
    EXPECT_EQ(Count(lines, "ITEM ", "unreadable"), 0u) << result.output;
    EXPECT_EQ(Count(lines, "ITEM /Doc_1/Page_1/PageRes_1.xml ", " ok"), 1u) << result.output;
    // The long part is there (80,000 rectangles: past half a megabyte of path data).
    EXPECT_GT(std::filesystem::file_size(book), 128u * 1024u);
}

TEST_F(SecuredBook, UnsecuredDocumentBesideASecuredOneStaysClear)
{
    for (bool progressive : {false, true}) {
        std::string book = Path(progressive ? "two_pages.quir" : "two_once.quir");
        IQOBDoc* secured = NewFile()->AddDocument();
        // Added to the same file, so the two documents become Doc_1 and Doc_2 of one book. Only
        // the first one is secured.
        IQOBDoc* plain = m_file->AddDocument();
        Secure(secured);
        for (IQOBDoc* doc : {secured, plain}) {
            Describe(doc);
            for (int32_t n = 1; n <= 3; ++n)
                AddPathPage(doc, n);
        }
        int32_t code;
        if (progressive) {
            code = m_file->BeginSave(U16(book).c_str(), QOB_SUBSET_FULL, QOB_VERSION_12, nullptr);
            // Pages of the unsecured document are written after the secured
            // document's keys exist.
            ASSERT_EQ(secured->FlushPages(2), 0);
            ASSERT_EQ(plain->FlushPages(-1), 0);
            int32_t end = m_file->EndSave();
            code = code != 0 ? code : end;
        } else {
            code = m_file->Save(U16(book).c_str(), QOB_SUBSET_FULL, QOB_VERSION_12, nullptr);
        }
        ASSERT_EQ(code, 0);
        ReaderResult result = Read(book, kUserPassword, kAdminPassword);
        ASSERT_EQ(result.status, 0) << result.output;
        const std::vector<std::string>& clear = result.documents["/Doc_2/"];
        ASSERT_FALSE(clear.empty()) << result.output;
        EXPECT_EQ(clear.front(), "DOC /Doc_2/ unsecured");
        EXPECT_EQ(Count(clear, "SECRET ", ""), 0u) << result.output;
        // At least eight items in the clear: the document part, the public resources, and two
        // parts for each of the three pages.
        EXPECT_GE(Count(clear, "CLEAR ", ""), 1u + 1u + 2u * 3u) << result.output;
        const std::vector<std::string>& secret = result.documents["/Doc_1/"];
        EXPECT_EQ(Count(secret, "CLEAR ", ""), 0u) << result.output;
        EXPECT_EQ(Count(secret, "ITEM ", "unreadable"), 0u) << result.output;
        // The unsecured document's parts read as they are.
        std::string document = ReadBookItem(book, "/Doc_2/Document.xml");
        // Read without any key, the part is plain XML and shows the three pages.
        EXPECT_NE(document.find("<PageSet Count=\"3\">"), std::string::npos) << document;
    }
}

TEST_F(SecuredBook, SubsetAAndVersion10CannotBeSecured)
{
    struct Case {
        int32_t subset;
        int32_t version;
        int32_t code;
    };
    // Subset A is refused with 4420 at 1.2 and also at 1.0, so the subset is judged before the
    // version. Code 53 comes up only for a subset that could be secured in a later version.
    for (const Case& c : {Case{QOB_SUBSET_A, QOB_VERSION_12, 4420}, Case{QOB_SUBSET_A, QOB_VERSION_10, 4420},
                          Case{QOB_SUBSET_FULL, QOB_VERSION_10, 53}}) {
        for (bool progressive : {false, true}) {
            std::string book = Path("refused.quir");
            EXPECT_EQ(SaveSecured(book, c.subset, c.version, progressive), c.code)
                << c.subset << " " << c.version << " " << progressive;
            // A refused save leaves no book behind, whichever way it was started.
            EXPECT_FALSE(FileExists(book));
        }
    }
}

TEST_F(SecuredBook, PreparedKeysFreezeTheSecurityObject)
{
    IQOBDoc* doc = NewFile()->AddDocument();
    IQOBSecurity* security = Secure(doc);
    Describe(doc);
    std::string book = Path("book.quir");
    ASSERT_EQ(m_file->BeginSave(U16(book).c_str(), QOB_SUBSET_FULL, QOB_VERSION_11, nullptr), 0);
    AddPathPage(doc, 1);
    // The first flush has to encipher a page and therefore derives the keys. From here on the
    // passwords, segments and permissions are settled.
    ASSERT_EQ(doc->FlushPages(-1), 0);
    // From the first flush on, nothing changes the keys.
    EXPECT_EQ(security->AddSegment(), nullptr);
    // Frozen getters answer null, so a caller has to check the result once a save has flushed
    // pages.
    EXPECT_EQ(security->GetPermission(), nullptr);
    // The password setters return nothing and simply have no effect. The proof follows below,
    // where the book opens with the original passwords.
    security->SetUserPassword(u"changed");
    security->SetAdminPassword(nullptr);
    // Pages added after the freeze are still enciphered. They fall into the ranges set up earlier,
    // up to page 5.
    for (int32_t n = 2; n <= 5; ++n)
        AddPathPage(doc, n);
    ASSERT_EQ(m_file->EndSave(), 0);
    ReaderResult result = Read(book, kUserPassword, kAdminPassword);
    ASSERT_EQ(result.status, 0) << result.output;
    const std::vector<std::string>& lines = result.documents["/Doc_1/"];
    EXPECT_EQ(Count(lines, "USER ok", ""), 1u) << result.output;
    EXPECT_EQ(Count(lines, "ADMIN ok", ""), 1u) << result.output;
    EXPECT_EQ(Count(lines, "ITEM ", "unreadable"), 0u) << result.output;
}

TEST_F(SecuredBook, PreparationRunsOnceAndKeepsItsResult)
{
    IQOBDoc* doc = NewFile()->AddDocument();
    auto* security = static_cast<CQOBSecurity*>(doc->GetSecurity());
    // This permission cannot be written for the subset and version used here, and the security
    // part fails with 4417.
    security->GetPermission()->AddPermission(QOB_PERMISSION_FILL);
    AddPathPage(doc, 1);
    EXPECT_EQ(m_file->Save(WidePath("book.quir").c_str(), QOB_SUBSET_FULL, QOB_VERSION_12, nullptr), 4417);
    EXPECT_FALSE(FileExists(Path("book.quir")));
    // The whole save fails on the security part before the keys are
    // derived; a flush derives them first and keeps the failure.
    ASSERT_EQ(m_file->BeginSave(WidePath("book.quir").c_str(), QOB_SUBSET_FULL, QOB_VERSION_12, nullptr), 0);
    EXPECT_EQ(doc->FlushPages(-1), 4417);
    // Called again with a different version, the preparation returns the stored 4417 and does not
    // start anew. A caller cannot repair a failed preparation by asking a second time.
    EXPECT_EQ(security->PrepareSecurityKeys(QOB_SUBSET_FULL, QOB_VERSION_11), 4417);
    const uint8_t* key = nullptr;
    int32_t length = 0;
    EXPECT_FALSE(security->GetPartKey(0, &key, &length)) << "no key after a failed preparation";
    // The failure is carried to the end of the save: EndSave reports the same code and no book
    // appears.
    EXPECT_EQ(m_file->EndSave(), 4417);
    EXPECT_FALSE(FileExists(Path("book.quir")));
}

TEST_F(SecuredBook, BadPageRangeFailsTheSave)
{
    IQOBDoc* doc = NewFile()->AddDocument();
    // First page 3 with a count of 0, the kind of range FormatPageRanges rejects. Its code 1 comes
    // out of the save unchanged.
    doc->GetSecurity()->AddSegment()->AddPageRange(3, 0);
    AddPathPage(doc, 1);
    EXPECT_EQ(m_file->Save(WidePath("book.quir").c_str(), QOB_SUBSET_FULL, QOB_VERSION_12, nullptr), 1);
    EXPECT_FALSE(FileExists(Path("book.quir")));
}

// Neither the book nor anything in the work folder holds a password in the
// clear (UTF-8 or UTF-16).
TEST_F(SecuredBook, PasswordsAreNeverStoredInTheClear)
{
    std::string book = Path("book.quir");
    // Saved page by page, so that the work folder is used during the save as well. Read must not
    // be called in this test: it writes the passwords to a file in the same folder and the search
    // below would find them.
    ASSERT_EQ(SaveSecured(book, QOB_SUBSET_FULL, QOB_VERSION_12, true), 0);
    std::vector<std::string> needles;
    for (const char16_t* password : {kUserPassword, kAdminPassword}) {
        std::u16string wide(password);
        needles.push_back(U8(wide));
        // The raw bytes of the UTF-16 text, two for each unit, in the byte order of the machine.
        // With the UTF-8 form above, each password gives two needles, four in all.
        needles.emplace_back(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    }
    size_t files = 0;
    // Searches whatever the test left in its folder, including subfolders, and not just the book.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder)) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        std::string bytes = ReadFileBytes(entry.path().string());
        for (const std::string& needle : needles)
            EXPECT_EQ(bytes.find(needle), std::string::npos) << entry.path();
    }
    // At least the book must have been read; with no files the loop would pass without checking
    // anything.
    EXPECT_GE(files, 1u);
}

}  // namespace

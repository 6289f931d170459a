// Password security set through the editing interface and written by
// SaveAs: the independent reader of secured books derives the keys from the
// right passwords only and deciphers every item of the document; 1.0
// targets, QUIR_A and earlier revisions are refused. Segments and
// permissions: their editing, their element texts and the segment keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>
#include <string>

#include "ExampleBooks.h"
#include "OnePageBook.h"
#include "SecuredBookReader.h"
#include "TestBooks.h"
#include "base/EosStream.h"
#include "base/XmlWriter.h"
#include "package/XdaPackage.h"
#include "parts/DocSecurity.h"
#include "parts/DocumentEdit.h"
#include "parts/FileObject.h"
#include "parts/Permissions.h"
#include "parts/SecurityWriter.h"
#include "platform/CodePage.h"
#include "zem/QuirDocument.h"
#include "zem/QuirFile.h"

namespace {

// Both parts are aliases of the text in the shared header. The tests below patch them by searching
// for exact strings such as the PageSet count, so their spelling there matters here.
const char* const kMain = kSecuredTestMain;
const char* const kDocument = kSecuredTestDocument;

const char kPage[] = R"(<Page><Content/></Page>)";

// One password has a space and a character outside Latin-1, the other an accented letter, so a
// conversion that narrowed the UTF-16 text to ASCII on the way to the key derivation would show
// up.
const char16_t kUser[] = u"reader \u5bc6 1";
const char16_t kOwner[] = u"Adm1n-\u00e9";

class PasswordSaveAsTest : public TestBookFolder {
protected:
    std::u16string Book()
    {
        // The picture's bytes are given with an explicit length because they begin with a zero
        // byte: built from a plain C string, the item would be empty.
        return MakeBook({{u"/__main.xml", kMain},
                         {u"/Doc_0/Document.xml", kDocument},
                         {u"/Doc_0/Page_1/Content.xml", kPage},
                         {u"/Doc_0/Res/picture.bin", std::string("\x00\x01\x02\xff", 4)}});
    }

    // Two pages; page 2's folder holds a data item besides its part.
    std::u16string TwoPageBook()
    {
        // The numbers passed to replace are the lengths of the strings searched for, 19 and 10
        // characters, and must change with them. If a search finds nothing, replace throws
        // std::out_of_range, so a changed template cannot go unnoticed. Count and page list are
        // edited together to keep them in agreement.
        std::string document = kDocument;
        document.replace(document.find("<PageSet Count=\"1\">"), 19, "<PageSet Count=\"2\">");
        document.replace(document.find("</PageSet>"), 10,
                         "<Page ID=\"12\" BaseLoc=\"Page_2/Content.xml\"/></PageSet>");
        return MakeBook({{u"/__main.xml", kMain},
                         {u"/Doc_0/Document.xml", document},
                         {u"/Doc_0/Page_1/Content.xml", kPage},
                         {u"/Doc_0/Page_2/Content.xml", kPage},
                         {u"/Doc_0/Page_2/extra.bin", std::string("\x05\x06", 2)}});
    }

    // The result is the reader's report as text. Tests look in it for fragments such as "USER ok"
    // or "ITEM path segment1 ok", so the wording of that report is part of what they depend on.
    std::string ReadSecured(const std::string& book, const std::u16string& user, const std::u16string& owner)
    {
        return ReadSecuredBook(m_folder, book, user, owner);
    }

    // `book` opened in `file`: its first document and that document's
    // editor, with both passwords set.
    static void OpenWithPasswords(CQuirFile& file, const std::u16string& book, IQuirDocument*& document,
                                  IQuirDocumentEdit*& edit)
    {
        // A fatal assertion returns from this helper alone, not from the calling test, so callers
        // wrap the call in ASSERT_NO_FATAL_FAILURE. The results come back through references
        // because such assertions need a function returning void. The caller must hand the
        // document back with ReleaseDocument.
        ASSERT_EQ(file.Open(book.c_str(), 0), 0);
        ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
        // The number selects the interface and the cast names its type. Nothing checks at run time
        // that the two agree, so 108 has to stay paired with IQuirDocumentEdit, as 100 is with
        // IQuirFileSave.
        edit = static_cast<IQuirDocumentEdit*>(document->CastTo(108));
        ASSERT_NE(edit, nullptr);
        ASSERT_EQ(edit->SetUserPassword(kUser), 0);
        ASSERT_EQ(edit->SetAdminPassword(kOwner), 0);
    }
};

TEST_F(PasswordSaveAsTest, SavedBookDeciphersWithTheRightPasswordsOnly)
{
    CQuirFile file(u"/nonexistent", nullptr);
    IQuirDocument* document = nullptr;
    IQuirDocumentEdit* edit = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenWithPasswords(file, Book(), document, edit));
    // Zero is refused as an argument with 5. An unknown id gives 0 here because the document has
    // no segments yet; in the next test, where segments exist, an unknown id gives 1.
    EXPECT_EQ(edit->RemoveSegment(0), 5);
    EXPECT_EQ(edit->RemoveSegment(3), 0) << "no segment and no permission entry names it";

    auto* saver = static_cast<IQuirFileSave*>(file.CastTo(100));
    const std::string target = Path("secured.quir");
    // Widening char by char gives a correct UTF-16 path for ASCII names only; a folder with other
    // characters would need a real conversion.
    const std::u16string wide(target.begin(), target.end());
    // The two refusals have their own codes: 53 for the target version 0x100, 23 for the subset.
    // Both come before the valid save on the same object, which shows that a refused save does not
    // spoil the session or drop its passwords.
    EXPECT_EQ(saver->SaveAsNoProgress(wide.c_str(), 0x100, 16), 53);
    EXPECT_EQ(saver->SaveAsNoProgress(wide.c_str(), 0x101, 1), 23);
    // Opening for input does not create a file, so this probe finds out whether the refused saves
    // left one behind without making it itself.
    EXPECT_FALSE(std::ifstream(target).good());
    ASSERT_EQ(saver->SaveAsNoProgress(wide.c_str(), 0x101, 16), 0);

    // The returned report is also searched for the three paths by name, so an item missing from
    // the saved book fails the test here.
    const std::string right = ExpectReadSecured(m_folder, target, kUser, kOwner);
    for (const char* item : {"/Doc_0/Document.xml", "/Doc_0/Page_1/Content.xml", "/Doc_0/Res/picture.bin"})
        EXPECT_NE(right.find(std::string("ITEM ") + item), std::string::npos) << item << "\n" << right;

    // The kernel itself opens the copy with either password.
    CQuirFile copy(u"/nonexistent", nullptr);
    // Opening the book takes no password and tells that it is secured; the password is tested by
    // GetDocument. The wrong one is tried first, so the success after it also shows that a failed
    // attempt does not lock the file object.
    ASSERT_EQ(copy.Open(wide.c_str(), 0), 0);
    EXPECT_TRUE(copy.IsDocumentSecured(0));
    IQuirDocument* secured = nullptr;
    EXPECT_NE(copy.GetDocument(&secured, 0, u"guess"), 0);
    ASSERT_EQ(copy.GetDocument(&secured, 0, kUser), 0);
    EXPECT_EQ(secured->PageCount(), 1);
    // Documents go back to the CQuirFile that handed them out, while that object is still alive.
    copy.ReleaseDocument(secured);
    file.ReleaseDocument(document);
}

// Segments and permissions: page 2's items are enciphered with segment 1's
// key, the others with the content key, and the rights record the reader
// binds into the user password value holds the granted kinds; the kernel
// reads the permissions back.
TEST_F(PasswordSaveAsTest, SegmentsAndPermissionsAreWrittenAndEnciphered)
{
    CQuirFile file(u"/nonexistent", nullptr);
    IQuirDocument* view = nullptr;
    IQuirDocumentEdit* edit = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenWithPasswords(file, TwoPageBook(), view, edit));
    int32_t first = 0, second = 0;
    // Pages count from 1: a first page of 0 or -1 is a bad argument (5), while a clash with an
    // existing range gives 1.
    EXPECT_EQ(edit->AddSegment(0, 2, &first), 5);
    EXPECT_EQ(edit->AddSegment(-1, 2, &first), 5);
    ASSERT_EQ(edit->AddSegment(2, 2, &first), 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(edit->AddSegment(1, 2, &second), 1) << "overlaps segment 1";
    // The ends may come in either order: 5 to 3 is kept as pages 3 to 5, which is why adding page
    // 4 below overlaps. The range also lies beyond this two-page book, so page numbers are not
    // compared with the page count here.
    ASSERT_EQ(edit->AddSegment(5, 3, &second), 0);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(edit->AddSegmentPageRange(second, 4, 4), 1) << "overlaps its own range";
    EXPECT_EQ(edit->AddSegmentPageRange(9, 7, 7), 1) << "no such segment";
    // A segment may hold separate ranges; after this call the second one covers pages 3 to 5 and 7
    // to 8.
    EXPECT_EQ(edit->AddSegmentPageRange(second, 7, 8), 0);
    // The arguments are segment, kind and a mask of content types. Kind 11 is refused, while 10 is
    // accepted in the permission test below.
    EXPECT_EQ(edit->SetPermission(0, 11, 1), 1);
    ASSERT_EQ(edit->SetPermission(0, 1, 0xffff), 0);  // View everywhere
    ASSERT_EQ(edit->SetPermission(first, 3, 0x1), 0);  // Print text of segment 1
    ASSERT_EQ(edit->SetPermission(second, 3, 0x4), 0);
    // The same call on the untouched document of the first test returned 0; with segments present,
    // an id that nothing names is an error.
    EXPECT_EQ(edit->RemoveSegment(7), 1);
    ASSERT_EQ(edit->RemoveSegment(second), 0);  // and its Print constraint

    auto* saver = static_cast<IQuirFileSave*>(file.CastTo(100));
    const std::string target = Path("segments.quir");
    const std::u16string wide(target.begin(), target.end());
    ASSERT_EQ(saver->SaveAsNoProgress(wide.c_str(), 0x101, 16), 0);
    file.ReleaseDocument(view);

    const std::string right = ReadSecured(target, kUser, kOwner);
    EXPECT_NE(right.find("USER ok"), std::string::npos) << right;
    // The page's folder decides which key an item gets: extra.bin is not the page's part, but it
    // lies in Page_2 and so is expected under the segment key as well.
    EXPECT_NE(right.find("ITEM /Doc_0/Page_2/Content.xml segment1 ok"), std::string::npos) << right;
    EXPECT_NE(right.find("ITEM /Doc_0/Page_2/extra.bin segment1 ok"), std::string::npos) << right;
    EXPECT_NE(right.find("ITEM /Doc_0/Page_1/Content.xml content ok"), std::string::npos) << right;
    // These two searches must fail. The first shows that no item was left undeciphered, the second
    // that the removed segment did not reach the saved book.
    EXPECT_EQ(right.find("unreadable"), std::string::npos) << right;
    EXPECT_EQ(right.find("segment2"), std::string::npos) << right;

    // The kernel opens the copy with the user password: View everywhere,
    // Print of text on page 2 only.
    CQuirFile copy(u"/nonexistent", nullptr);
    ASSERT_EQ(copy.Open(wide.c_str(), 0), 0);
    CQuirDocSecurity* security = nullptr;
    ASSERT_EQ(copy.LoadSecurity(0, &security), 0);
    ASSERT_NE(security, nullptr);
    // Level 10 is what the user password yields. The calls near the end of this test show what
    // that level is denied.
    EXPECT_EQ(security->GetAccessLevel(kUser), 10);
    EXPECT_EQ(security->SegmentOfPage(2), 1);
    EXPECT_TRUE(security->CheckPagePermission(1, 1, 0x1));
    // Print was granted to segment 1 alone and page 1 is in no segment, so it is refused there. On
    // page 2 the mask 0x1 passes, but 0x4 was given to the removed segment and has gone with it.
    EXPECT_FALSE(security->CheckPagePermission(1, 3, 0x1));
    EXPECT_TRUE(security->CheckPagePermission(2, 3, 0x1));
    EXPECT_FALSE(security->CheckPagePermission(2, 3, 0x4));
    IQuirDocument* secured = nullptr;
    ASSERT_EQ(copy.GetDocument(&secured, 0, kUser), 0);
    EXPECT_EQ(secured->PageCount(), 2);
    // A user-level session may not edit the security: 51.
    auto* securedEdit = static_cast<IQuirDocumentEdit*>(secured->CastTo(108));
    // The editing interface is still handed out to a user-level session; the refusal comes from
    // the individual calls, so callers must check their results.
    ASSERT_NE(securedEdit, nullptr);
    EXPECT_EQ(securedEdit->SetPermission(2, 3, 0x1), 51);
    EXPECT_EQ(securedEdit->SetUserPassword(u"other"), 51);
    EXPECT_EQ(securedEdit->SetSegmentKey(1, u"other"), 51);
    copy.ReleaseDocument(secured);
}

// SetSegmentKey: an empty key makes the parts of the segment's pages its
// item list (written as its components); a key replaces the derived one, so
// the segment's items decipher with that key and no longer with the key the
// passwords derive. 1 for a missing segment or a range past the last page.
TEST_F(PasswordSaveAsTest, SegmentKeysAndItemLists)
{
    CQuirFile file(u"/nonexistent", nullptr);
    IQuirDocument* view = nullptr;
    IQuirDocumentEdit* edit = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenWithPasswords(file, TwoPageBook(), view, edit));
    int32_t segment = 0, beyond = 0;
    ASSERT_EQ(edit->AddSegment(2, 2, &segment), 0);
    // Adding pages 3 and 4 to a two-page book succeeds; the missing pages are noticed when
    // SetSegmentKey has to find their parts.
    ASSERT_EQ(edit->AddSegment(3, 4, &beyond), 0);
    EXPECT_EQ(edit->SetSegmentKey(9, u"key"), 1) << "no such segment";
    EXPECT_EQ(edit->SetSegmentKey(0, u""), 1);
    EXPECT_EQ(edit->SetSegmentKey(beyond, nullptr), 1) << "pages 3 and 4 do not exist";
    ASSERT_EQ(edit->SetSegmentKey(segment, u""), 0);
    // The interface has no call that returns the item list, so the test casts to the concrete
    // class and looks at the segment held in memory.
    const CQuirSegmentEdit::Segment* listed =
        static_cast<CQuirDocumentEdit*>(edit)->GetPasswordEdit()->Segments().FindSegment(segment);
    ASSERT_NE(listed, nullptr);
    // The list names the page's part and not extra.bin, yet both items are expected to decipher
    // with the segment's key further down.
    EXPECT_EQ(listed->components, std::vector<std::u16string>{u"/Doc_0/Page_2/Content.xml"});
    const char16_t kKeyText[] = u"segment8";  // 16 bytes in UTF-16LE: an AES-128 key
    ASSERT_EQ(edit->SetSegmentKey(segment, kKeyText), 0);
    // The segment over missing pages goes before the save, which leaves the keyed one alone in the
    // written book.
    ASSERT_EQ(edit->RemoveSegment(beyond), 0);

    auto* saver = static_cast<IQuirFileSave*>(file.CastTo(100));
    const std::string target = Path("keyed.quir");
    const std::u16string wide(target.begin(), target.end());
    ASSERT_EQ(saver->SaveAsNoProgress(wide.c_str(), 0x101, 16), 0);
    file.ReleaseDocument(view);

    // The reader works from the passwords and cannot know a key set by hand, so page 2's items are
    // not looked for in its report. They are read through the package below with the key given
    // directly.
    const std::string report = ReadSecured(target, kUser, kOwner);
    EXPECT_NE(report.find("USER ok"), std::string::npos) << report;
    EXPECT_NE(report.find("ITEM /Doc_0/Page_1/Content.xml content ok"), std::string::npos) << report;

    XdaPackageParams params{nullptr, u"/nonexistent", 0, 1, 0};
    IXdaPackage* raw = nullptr;
    ASSERT_EQ(CreateXdaPackage(&params, &raw), 0);
    // The raw pointer gets its owner at once, so a fatal assertion further down that leaves the
    // test still frees the package.
    std::unique_ptr<IXdaPackage> package(raw);
    ASSERT_EQ(package->OpenFile(wide.c_str(), 1), 0);
    std::vector<uint8_t> key;
    // The low byte goes first whatever the host's byte order: 's' becomes 73 00. The last byte of
    // the key is therefore 0, and flipping its lowest bit below gives a key that differs in that
    // one bit.
    for (const char16_t* c = kKeyText; *c; ++c)
        key.insert(key.end(), {static_cast<uint8_t>(*c & 0xff), static_cast<uint8_t>(*c >> 8)});
    std::vector<uint8_t> other = key;
    other.back() ^= 1;
    for (const char16_t* item : {u"/Doc_0/Page_2/Content.xml", u"/Doc_0/Page_2/extra.bin"})
        for (const std::vector<uint8_t>* tried : {&key, &other}) {
            const XdaCipherKey cipher{tried->data(), static_cast<int32_t>(tried->size()), u"AES-128-CTR"};
            XdaKeyInfo info{kXdaRawAll, &cipher};
            // Two calls read an item: with a null buffer the first reports the size, and the
            // second fills a buffer of that size.
            int64_t size = 0;
            ASSERT_EQ(package->ReadItem(item, nullptr, &size, 0, &info), 0);
            std::string bytes(static_cast<size_t>(size), '\0');
            // ReadItem gets the structure by address, so it is set up again and the second call
            // starts from the same values whatever the first left there.
            info = XdaKeyInfo{kXdaRawAll, &cipher};
            // Counter mode carries no integrity check. A wrong key therefore also returns 0 and
            // delivers wrong bytes, and comparing the content is what tells the two keys apart.
            ASSERT_EQ(package->ReadItem(item, bytes.data(), &size, 0, &info), 0);
            ASSERT_EQ(package->ReleaseItem(item), 0);
            const std::string expected = std::u16string(item).find(u"extra") != std::u16string::npos
                                             ? std::string("\x05\x06", 2)
                                             : std::string(kPage);
            // One comparison covers both directions: the bytes must match for the real key and
            // must differ for the altered one.
            EXPECT_EQ(bytes == expected, tried == &key);
        }
}

TEST(PermissionEditTest, EditsAndTheirElementText)
{
    CQuirPermission permission;
    EXPECT_EQ(permission.SetPermission(0, 0, 1), 1);
    ASSERT_EQ(permission.SetPermission(0, 5, 1), 0);
    // The argument order changes between the two functions: SetPermission takes the segment first
    // and then the kind, this one the kind and then the segment. The next line shows that a grant
    // on segment 0 does not answer for segment 3.
    EXPECT_TRUE(CheckPermissionKind(permission, 5, 0, 0x1));
    EXPECT_FALSE(CheckPermissionKind(permission, 5, 3, 0x1));
    ASSERT_EQ(permission.SetPermission(2, 3, 0x1), 0);
    // A mask of 0 takes the constraint away instead of storing an empty one.
    ASSERT_EQ(permission.SetPermission(2, 3, 0), 0);
    EXPECT_EQ(permission.GetEntry(3), nullptr) << "the last constraint went, and the entry with it";
    // 0x21 joins two types, 0x1 written as Text and 0x20 written as Annotation in the expected
    // elements below.
    ASSERT_EQ(permission.SetPermission(4, 3, 0x21), 0);
    ASSERT_EQ(permission.SetPermission(7, 3, 0x1), 0);
    ASSERT_EQ(permission.SetPermission(4, 10, 0x200), 0);
    const auto text = [&](int32_t version) {
        std::string out;
        IEosStream* raw = nullptr;
        // Failures come back as text because the lambda returns a string and so cannot use fatal
        // assertions; the comparison with the expected XML then prints the reason.
        if (CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &raw) != 0)
            return std::string("no stream");
        std::unique_ptr<IEosStream> stream(raw);
        std::unique_ptr<IXmlWriter> writer(CreateXmlTextWriter(stream.get()));
        const XmlWriterOptions options = FragmentWriterOptions(false);
        if (writer->StartDocument(&options) != 0 || writer->StartElement(u"Permission") != 0)
            return std::string("no writer");
        const int32_t result = WritePermissionContent(writer.get(), permission, version);
        if (result != 0)
            return "result " + std::to_string(result);
        writer->EndElement(u"Permission");
        writer->EndDocument();
        // The writer is destroyed before the stream is measured, so whatever it still writes at
        // its end is counted. The stream is then opened again for reading.
        writer.reset();
        std::vector<char> bytes(size_t(stream->GetSize()));
        int64_t read = 0;
        stream->Open(EOS_MODE_READ);
        stream->Read(bytes.data(), int64_t(bytes.size()), read);
        return std::string(bytes.data(), size_t(read));
    };
    // Elements follow the kind numbers, not the order of the calls: kind 5 was set before 3, yet
    // Print precedes Edit. A grant on segment 0 appears as an element without constraints, and the
    // kind 10 grant is left out in 1.1.
    EXPECT_EQ(text(0x101), "<Permission><Print><Constraint Type=\"[Text Annotation]\" Segment=\"[4]\"/>"
                           "<Constraint Type=\"[Text]\" Segment=\"[7]\"/></Print><Edit/></Permission>");
    // 1.2 has no Text type: a constraint of Text alone cannot be written.
    EXPECT_EQ(text(0x102), "result 1");
    // With segment 7's Text-only constraint gone, 1.2 can be written: segment 4's mask 0x21 loses
    // its Text part but still has Annotation to name.
    ASSERT_EQ(permission.SetPermission(7, 3, 0), 0);
    EXPECT_EQ(text(0x102), "<Permission><Print><Constraint Type=\"[Annotation]\" Segment=\"[4]\"/></Print><Edit/>"
                           "<ExportForAccessibility><Constraint Type=\"[FormData]\" Segment=\"[4]\"/>"
                           "</ExportForAccessibility></Permission>");
    // Segment 4 was named under two kinds, and one call clears it from both, so the second call
    // finds nothing.
    EXPECT_EQ(permission.RemoveSegment(4), 0);
    EXPECT_EQ(permission.RemoveSegment(4), 1);
    // Clearing the entries does not withdraw rights: kind 5 is still granted on segment 0
    // afterwards.
    permission.ClearAllEntries();
    EXPECT_TRUE(CheckPermissionKind(permission, 5, 0, 0x1)) << "an entry without constraints grants segment 0";
}

TEST(SegmentEditTest, RangesIdsAndElementText)
{
    CQuirSegmentEdit segments;
    int32_t id = 0;
    // Reversed ends again: this is pages 1 to 3, so 2 to 5 clashes with it. The refused call uses
    // up no id, as the next segment still gets 2.
    ASSERT_EQ(segments.AddSegment(3, 1, &id), 0);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(segments.AddSegment(2, 5, &id), 1);
    ASSERT_EQ(segments.AddSegment(4, 6, &id), 0);
    EXPECT_EQ(id, 2);
    ASSERT_EQ(segments.AddPageRange(1, 9, 9), 0);
    EXPECT_EQ(segments.AddComponent(2, u"/Doc_0/Res/a.bin"), 0);
    // Component names are compared without regard to case, so this counts as a duplicate.
    EXPECT_EQ(segments.AddComponent(2, u"/doc_0/res/A.BIN"), 1);
    EXPECT_EQ(segments.SegmentOfPage(9), 1);
    // Zero means that the page is in no segment.
    EXPECT_EQ(segments.SegmentOfPage(7), 0);
    EXPECT_EQ(segments.RemoveSegment(2), 0);
    EXPECT_EQ(segments.RemoveSegment(2), 1);
    // Removing the segment freed its pages as well as its number. An id kept from before a removal
    // may therefore name a different segment later.
    ASSERT_EQ(segments.AddSegment(4, 6, &id), 0);
    EXPECT_EQ(id, 2) << "numbered after the largest left";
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
        // Version 0x100 is passed over because a secured save to it is refused. The counter rises
        // at the end of a full pass, so the first suitable book is the one used.
        if (example.subset != 16 || example.version == 0x100 || saved > 0)
            continue;
        SCOPED_TRACE(example.path);
        const std::u16string book(example.path.begin(), example.path.end());
        CQuirFile file(u"/nonexistent", nullptr);
        IQuirDocument* document = nullptr;
        IQuirDocumentEdit* edit = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenWithPasswords(file, book, document, edit));
        const std::string target = example.path + ".secured.quir";
        const std::u16string wide(target.begin(), target.end());
        auto* saver = static_cast<IQuirFileSave*>(file.CastTo(100));
        ASSERT_EQ(saver->SaveAsNoProgress(wide.c_str(), example.version, example.subset), 0);
        file.ReleaseDocument(document);
        const std::string report = ReadSecured(target, kUser, kOwner);
        EXPECT_NE(report.find("USER ok"), std::string::npos) << report;
        EXPECT_NE(report.find("ADMIN ok"), std::string::npos) << report;
        EXPECT_NE(report.find(" ok\n"), std::string::npos) << report;
        // Finding some line that ends in ok would not reveal a single bad item, so the report must
        // also be free of these two words.
        EXPECT_EQ(report.find("unreadable"), std::string::npos) << report;
        EXPECT_EQ(report.find("CLEAR"), std::string::npos) << report;
        ++saved;
    }
#ifdef QOB_BOOK_EXAMPLE
    // Without this check, a builder that produced no suitable book would let the loop do nothing
    // and the test pass.
    EXPECT_GT(saved, 0);
#endif
}

TEST_F(PasswordSaveAsTest, SubsetAIsRefused)
{
    std::string main = kMain;
    main.replace(main.find("QUIR_Full"), 9, "QUIR_A");
    // The page's own part is left out: the document still opens, since the refusals under test do
    // not need the page.
    const std::u16string book = MakeBook({{u"/__main.xml", main}, {u"/Doc_0/Document.xml", kDocument}});
    CQuirFile file(u"/nonexistent", nullptr);
    ASSERT_EQ(file.Open(book.c_str(), 0), 0);
    IQuirDocument* document = nullptr;
    ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
    auto* edit = static_cast<IQuirDocumentEdit*>(document->CastTo(108));
    EXPECT_EQ(edit->SetUserPassword(kUser), 23);
    EXPECT_EQ(edit->SetAdminPassword(kOwner), 23);
    // No segment 1 exists, which would otherwise give 1. The answer 23 shows that the subset is
    // checked before the segment is looked up.
    EXPECT_EQ(edit->SetSegmentKey(1, u"key"), 23);
    file.ReleaseDocument(document);
}

}  // namespace

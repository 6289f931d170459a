// Extension parts written and deleted in place through the document's
// in-place editing interface; the book is then read by the independent
// package reader and its root part checked with xmllint.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BookItemXPath.h"
#include "BookMaker.h"
#include "RunCommand.h"
#include "parts/DocumentObject.h"
#include "zem/QuirDocument.h"

namespace {

// A command's output without its last line break.
std::string RunText(const std::string& command)
{
    std::string answer = RunCommand(command);
    // Strips all trailing line breaks, not just one: "3\n\n" becomes "3".
    while (!answer.empty() && answer.back() == '\n')
        answer.pop_back();
    return answer;
}

// Judges by the exit status of the independent package reader alone; its listing is thrown away.
bool PackageSound(const std::string& book)
{
    return std::system(("/usr/bin/python3 '" + kPackageTools + "/xda_reader.py' '" + book + "' >/dev/null").c_str()) ==
           0;
}

// The record only borrows `partId` and `bytes`, so both must outlive it. Members not set here stay
// zero or null, which the tests use for the company and the data file.
QuirExtPart Record(const char16_t* partId, const char* bytes)
{
    QuirExtPart record{};
    record.partId = partId;
    record.name = u"Notes";
    record.version = u"1";
    // U+0001 is not allowed in XML 1.0, so the text cannot be stored as it is.
    record.author = u"a\u0001b";
    record.data.data = reinterpret_cast<uint8_t*>(const_cast<char*>(bytes));
    // The length leaves out the terminator: "alpha" gives 5, and "" gives 0, the empty data that
    // the refusal test needs.
    record.data.size = static_cast<int32_t>(std::char_traits<char>::length(bytes));
    return record;
}

// Each test gets a fresh book of its own. Edits go through `m_edit` into the open document, while
// `Root` reads the file on disk, so it sees a change only after a commit or save.
class ExtensionPartsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The smallest book the tests need: the main part, a document with one page, and an empty
        // page. Its root part has no Extension element, so the first part written has to bring
        // one.
        m_book = std::make_unique<OpenBook>(
            BookItems{{u"/__main.xml", BookMainHeader()}, {u"/Doc_0/Document.xml", OnePageDocument("0.1", "0 0 100 80")},
                      {u"/Doc_0/Page_1/Content.xml", "<Page/>"}});
        ASSERT_NE(m_book->Document(), nullptr);
        // CastTo picks the interface by number, so the type in the cast has to match 153.
        m_edit = static_cast<IQuirDocumentInPlaceEdit*>(m_book->Document()->CastTo(153));
        ASSERT_NE(m_edit, nullptr);
        m_path = m_book->Folder() + "/book.quir";
    }
    std::string Root(const std::string& xpath) { return BookItemXPath(m_path, "/Doc_0/Document.xml", xpath); }

    std::unique_ptr<OpenBook> m_book;
    // Belongs to the document in `m_book`, so it is never freed here.
    IQuirDocumentInPlaceEdit* m_edit = nullptr;
    std::string m_path;
};

}  // namespace

TEST_F(ExtensionPartsTest, WrittenUpdatedAndDeletedInPlace)
{
    // Casting must lead back as well: 153 gives the same interface again and 31 the plain
    // document.
    EXPECT_EQ(m_edit->CastTo(153), m_edit);
    EXPECT_EQ(m_edit->CastTo(31), static_cast<IQuirDocument*>(m_book->Document()));
    // Nothing changed: nothing committed.
    EXPECT_EQ(m_edit->CommitFormDataNoProgress(0), 0);

    QuirExtPart first = Record(u"Ext-A", "alpha");
    ASSERT_EQ(m_edit->WriteExtensionPart(&first), 0);
    QuirExtPart second = Record(u"Ext-B", "beta");
    ASSERT_EQ(m_edit->WriteExtensionPart(&second), 0);
    QuirExtPart third = Record(u"Ext-C", "gamma");
    ASSERT_EQ(m_edit->WriteExtensionPart(&third), 0);
    // Three writes are stored by one commit.
    ASSERT_EQ(m_edit->CommitFormDataNoProgress(0), 0);
    ASSERT_TRUE(PackageSound(m_path));
    EXPECT_EQ(Root("count(/Document/Extension/ExtPart)"), "3");
    EXPECT_EQ(Root("string(/Document/Extension/ExtPart[2]/@PartID)"), "Ext-B");
    // A control character the record carries becomes a space.
    EXPECT_EQ(Root("string(/Document/Extension/ExtPart[1]/@Author)"), "a b");
    // The records leave the company null; it is written as an empty attribute and not left out.
    EXPECT_EQ(Root("count(/Document/Extension/ExtPart[@Company=\"\"])"), "3");
    // The Data element holds a path relative to the document's folder, hence the "/Doc_0/" put in
    // front of it below.
    const std::string data = Root("string(/Document/Extension/ExtPart[1]/Data)");
    ASSERT_FALSE(data.empty());
    const std::string item = m_book->Folder() + "/item.bin";
    ASSERT_TRUE(ExtractBookItem(m_path, ("/Doc_0/" + data).c_str(), item)) << data;
    EXPECT_EQ(RunText("cat '" + item + "'"), "alpha");

    // The same PartID in other letters with unchanged texts: the data alone
    // is written again, the root part stays as it was.
    const std::string rootBefore = RunText("/usr/bin/python3 '" + kPackageTools + "/xda_reader.py' '" + m_path +
                                           "' | grep ' /Doc_0/Document.xml$'");
    QuirExtPart again = Record(u"EXT-a", "ALPHA");
    // The first write uses the stored spelling and the second the capitals, so the match is tried
    // with and without a difference in case. Name, version and author are the same as in the first
    // commit.
    again.partId = u"Ext-A";
    ASSERT_EQ(m_edit->WriteExtensionPart(&again), 0);
    again.partId = u"EXT-a";
    ASSERT_EQ(m_edit->WriteExtensionPart(&again), 0);
    ASSERT_EQ(m_edit->CommitFormDataNoProgress(0), 0);
    // The reader's line for the root part must be the same as before, which shows that the part
    // was not written again.
    EXPECT_EQ(RunText("/usr/bin/python3 '" + kPackageTools + "/xda_reader.py' '" + m_path +
                      "' | grep ' /Doc_0/Document.xml$'"),
              rootBefore);
    // `data` is still the path read before the update, so the new bytes must have replaced the old
    // ones in the same item.
    ASSERT_TRUE(ExtractBookItem(m_path, ("/Doc_0/" + data).c_str(), item));
    EXPECT_EQ(RunText("cat '" + item + "'"), "ALPHA");

    // Changed texts update the one entry, which keeps one Data element.
    again.name = u"Renamed";
    ASSERT_EQ(m_edit->WriteExtensionPart(&again), 0);
    // Deleting ignores case as well: "ext-b" removes "Ext-B".
    EXPECT_EQ(m_edit->DeleteExtensionPart(u"ext-b"), 0);
    ASSERT_EQ(m_edit->CommitFormDataNoProgress(0), 0);
    ASSERT_TRUE(PackageSound(m_path));
    EXPECT_EQ(Root("count(/Document/Extension/ExtPart)"), "2");
    EXPECT_EQ(Root("string(/Document/Extension/ExtPart[1]/@Name)"), "Renamed");
    EXPECT_EQ(Root("count(/Document/Extension/ExtPart[1]/Data)"), "1");
    // The deleted entry leaves no gap, so "Ext-C" moves from third to second place.
    EXPECT_EQ(Root("string(/Document/Extension/ExtPart[2]/@PartID)"), "Ext-C");
    EXPECT_EQ(Root("count(/Document/Extension/ExtPart[@PartID=\"Ext-B\"])"), "0");

    // The document's own list follows: reading the entries back.
    ASSERT_EQ(m_book->Document()->GetExtPartCount(), 2);
    QuirExtPartInfo info{};
    // An array and not a literal, because the info record takes a pointer to writable characters.
    char16_t wanted[] = u"ext-c";
    info.partId = wanted;
    ASSERT_EQ(m_book->Document()->FindExtPart(&info), 0);
    // The data carries its own size, so the string is built from pointer and size and not up to a
    // terminator.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(info.data.data), size_t(info.data.size)), "gamma");
    m_book->Document()->FreeExtPartInfo(&info);
}

TEST_F(ExtensionPartsTest, RefusesBadRecordsAndNames)
{
    EXPECT_EQ(m_edit->WriteExtensionPart(nullptr), 5);
    // PartIDs that would name an item outside the extension folder.
    for (const char16_t* id : {u"", u"../up", u"a/b", u"a\\b", u"..", u"x..y"}) {
        // Two dots are refused anywhere in the name, so "x..y" fails although it holds no
        // separator.
        QuirExtPart record = Record(id, "data");
        EXPECT_EQ(m_edit->WriteExtensionPart(&record), 5);
    }
    QuirExtPart empty = Record(u"Empty", "");
    EXPECT_EQ(m_edit->WriteExtensionPart(&empty), 5);
    // The record also carries the byte "x", yet the write must fail: a data file that is named but
    // cannot be read is not replaced by the bytes in memory. Only failure is required here, not a
    // particular code.
    QuirExtPart missing = Record(u"Missing", "x");
    missing.dataFile = u"/nonexistent/file.bin";
    EXPECT_NE(m_edit->WriteExtensionPart(&missing), 0);
    // None of the refused records may leave an entry behind.
    EXPECT_EQ(m_book->Document()->GetExtPartCount(), 0);
    EXPECT_EQ(m_edit->DeleteExtensionPart(nullptr), 5);
    EXPECT_EQ(m_edit->DeleteExtensionPart(u""), 5);
    EXPECT_EQ(m_edit->DeleteExtensionPart(u"none"), 5);
    EXPECT_EQ(m_edit->CommitFormDataNoProgress(0), 0);
    // A commit after nothing but refusals must not add even an empty Extension element.
    EXPECT_EQ(Root("count(/Document/Extension)"), "0");
}

TEST(ExtensionPartsSecured, WritingNeedsTheEditPermission)
{
#ifndef ZEM_SECURED_BOOK
    GTEST_SKIP() << "the secured book tool is not built";
#else
    std::error_code error;
    const std::string folder = platform::CreateTempFolder("", "quirext", error);
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/secured.quir";
    ASSERT_EQ(std::system((std::string(ZEM_SECURED_BOOK) + " '" + path + "' 16 258 'reader 1' 'owner 2' >/dev/null").c_str()),
              0);
    const std::u16string book = platform::Utf8ToUtf16(path).value_or(u"");
    // The book's root part is binary XML: patching it decodes it with the
    // schemas of the build's installation data.
    const std::u16string resources = platform::Utf8ToUtf16(std::string(DRAVO_BIN_DIR) + "/").value_or(u"");
    // The reader comes first, so the owner's turn opens a book on which a refused write has
    // already been followed by a commit. Each turn opens the file anew.
    for (const char16_t* password : {u"reader 1", u"owner 2"}) {
        CQuirFile file(resources.c_str(), nullptr);
        ASSERT_EQ(file.Open(book.c_str(), 0), 0);
        IQuirDocument* document = nullptr;
        ASSERT_EQ(file.GetDocument(&document, 0, password), 0);
        auto* edit = static_cast<IQuirDocumentInPlaceEdit*>(document->CastTo(153));
        ASSERT_NE(edit, nullptr);
        QuirExtPart record = Record(u"Ext", "data");
        const bool owner = password[0] == u'o';
        // The reader password opens the document, but writing answers 51; only the owner password
        // may change extension parts.
        EXPECT_EQ(edit->WriteExtensionPart(&record), owner ? 0 : 51);
        // Asked for an incremental save, a password-secured book is saved whole.
        EXPECT_EQ(edit->CommitFormDataNoProgress(1), 0);
        if (!owner) {
            EXPECT_EQ(edit->DeleteExtensionPart(u"Ext"), 51);
        }
    }
    // The owner's entry reads back from the secured book, its data deciphered.
    CQuirFile file(resources.c_str(), nullptr);
    ASSERT_EQ(file.Open(book.c_str(), 0), 0);
    // Two commits have gone into the book, and it must still consist of a single package entry.
    EXPECT_EQ(file.GetPackage()->GetEntryCount(), 1u);
    IQuirDocument* document = nullptr;
    ASSERT_EQ(file.GetDocument(&document, 0, u"owner 2"), 0);
    ASSERT_EQ(document->GetExtPartCount(), 1);
    QuirExtPartInfo info{};
    ASSERT_EQ(document->GetExtPart(0, &info), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(info.data.data), size_t(info.data.size)), "data");
    document->FreeExtPartInfo(&info);
    auto* edit = static_cast<IQuirDocumentInPlaceEdit*>(document->CastTo(153));
    // Nothing is committed after this, so the count below shows that the open document's list
    // changes at once.
    EXPECT_EQ(edit->DeleteExtensionPart(u"ext"), 0);
    EXPECT_EQ(document->GetExtPartCount(), 0);
    std::filesystem::remove_all(folder);
#endif
}

// The root part's members edited in the model (reading modes, page sections,
// extension parts) are written by the next save.
TEST_F(ExtensionPartsTest, MembersEditedInTheModelAreSaved)
{
    // Interface 108 edits the document model; unlike the in-place interface, its changes reach the
    // file through Save.
    auto* edit = static_cast<IQuirDocumentEdit*>(m_book->Document()->CastTo(108));
    ASSERT_NE(edit, nullptr);
    const QuirReadingMode small{0, 1}, large{2, 0};
    // Setting replaces an existing entry, so index 0 is refused while the list is empty.
    EXPECT_EQ(edit->SetReadingMode(0, &small), 5);
    EXPECT_EQ(edit->AddReadingMode(&small), 0);
    // An equal mode is accepted a second time, which makes two entries; the next line replaces the
    // second one.
    EXPECT_EQ(edit->AddReadingMode(&small), 0);
    EXPECT_EQ(edit->SetReadingMode(1, &large), 0);
    // With two entries the valid indexes are 0 and 1.
    EXPECT_EQ(edit->RemoveReadingMode(2), 5);
    EXPECT_EQ(edit->SetDefaultReadingType(1), 0);

    char16_t front[] = u"Front", body[] = u"Body", prefix[] = u"p-";
    // The fourth member is the first page: the 3 given here is the PageNumBegin looked up after
    // the save.
    QuirPageSection first{front, 1, 1, 3, 5, prefix, nullptr};
    QuirPageSection second{body, 1, 1, 1, 0, nullptr, nullptr};
    EXPECT_EQ(edit->SetPageSection(0, &first), 1);  // no sections yet
    EXPECT_EQ(edit->AppendPageSection(&first), 0);
    EXPECT_EQ(edit->InsertPageSection(99, &second), 0);  // clamped: appended
    // Moving a section onto its own place is refused, and so is a target past the end. Only the
    // third move changes the order, putting "Body" before "Front".
    EXPECT_EQ(edit->MovePageSection(1, 1), 5);
    EXPECT_EQ(edit->MovePageSection(0, 2), 5);
    EXPECT_EQ(edit->MovePageSection(1, 0), 0);
    EXPECT_EQ(edit->RemovePageSection(2), 5);

    QuirExtPart kept = Record(u"Kept", "kept bytes");
    QuirExtPart dropped = Record(u"Dropped", "x");
    EXPECT_EQ(edit->SetExtensionPart(&kept), 0);
    EXPECT_EQ(edit->SetExtensionPart(&dropped), 0);
    // A backslash path is refused here just as it is by the in-place interface.
    QuirExtPart hostile = Record(u"..\\up", "x");
    EXPECT_EQ(edit->SetExtensionPart(&hostile), 5);
    EXPECT_EQ(edit->RemoveExtensionPart(u""), 5);
    // The codes differ: an empty name is a bad argument and gives 5, while a name or index that
    // matches no part gives 3003.
    EXPECT_EQ(edit->RemoveExtensionPart(u"none"), 3003);
    EXPECT_EQ(edit->RemoveExtensionPartAt(2), 3003);
    // Found in spite of the different case, which leaves "Kept" as the only part to be saved.
    EXPECT_EQ(edit->RemoveExtensionPart(u"DROPPED"), 0);
    ASSERT_EQ(edit->Save(0), 0);

    ASSERT_TRUE(PackageSound(m_path));
    EXPECT_EQ(Root("string(/Document/CommonData/PreferredReadingMode/@DefaultType)"), "Reflow");
    EXPECT_EQ(Root("string(/Document/CommonData/PreferredReadingMode/ReadingMode[2]/@ScreenSize)"), "Large");
    EXPECT_EQ(Root("count(/Document/Pages/PageSections/PageSection)"), "2");
    EXPECT_EQ(Root("string(/Document/Pages/PageSections/PageSection[1]/@Title)"), "Body");
    // The second section is "Front", moved there by MovePageSection, and it brings its first page
    // and prefix along.
    EXPECT_EQ(Root("string(/Document/Pages/PageSections/PageSection[2]/@PageNumBegin)"), "3");
    EXPECT_EQ(Root("string(/Document/Pages/PageSections/PageSection[2]/@Prefix)"), "p-");
    EXPECT_EQ(Root("count(/Document/Extension/ExtPart)"), "1");
    EXPECT_EQ(Root("string(/Document/Extension/ExtPart/@PartID)"), "Kept");

    // Read back by another file object.
    CQuirFile file(u"/nonexistent", nullptr);
    const std::u16string path = platform::Utf8ToUtf16(m_path).value_or(u"");
    ASSERT_EQ(file.Open(path.c_str(), 0), 0);
    IQuirDocument* document = nullptr;
    ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
    // The sections and the part must come back through the document's own reader too, not just
    // through XPath on the XML.
    ASSERT_EQ(document->GetPageSectionCount(), 2);
    QuirExtPartInfo info{};
    ASSERT_EQ(document->GetExtPart(0, &info), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(info.data.data), size_t(info.data.size)), "kept bytes");
    document->FreeExtPartInfo(&info);
}

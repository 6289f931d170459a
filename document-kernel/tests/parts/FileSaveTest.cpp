// Saving in place: the main header stored when it changed and the package
// committed, covers stored under new names, revision records, the main
// header's XML form, and the names of new items.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestBooks.h"
#include "base/EosStream.h"
#include "model/QuirDocModel.h"
#include "parts/FileContext.h"
#include "parts/FileObject.h"
#include "parts/ResourceData.h"
#include "serializers/MainHeaderWriter.h"
#include "serializers/PartNaming.h"
#include "zem/QuirDocInfo.h"
#include "zem/QuirDocument.h"
#include "zem/QuirFile.h"

namespace {

// The track before the body records revision 1 at physical entry 1, and the tests below count on
// from both numbers. The 32-digit id reappears in the names of stored covers.
const char kHeader[] =
    R"(<__main Version="1.1" PhysicalModel="XDA" SubsetType="QUIR_Full">)"
    R"(<RevisionTrack><DocRevision PhysicalSeqNumber="1" RevisionNumber="1"/></RevisionTrack>)"
    R"(<DocBody><DocInfo><DocID>0123456789ABCDEF0123456789ABCDEF</DocID><Title>Old &amp; plain</Title>)"
    R"(</DocInfo><DocRoot>Doc_0/Document.xml</DocRoot></DocBody></__main>)";

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The item's bytes as the opened file reads them.
std::string ItemOf(CQuirFile& file, const char16_t* path)
{
    uint8_t* bytes = nullptr;
    int64_t length = 0;
    // A failed read gives an empty text, so callers use empty() to mean that the item is absent; a
    // stored item of no bytes would look the same.
    if (file.GetContext()->ReadItem(QuirKeyInfo(), path, &bytes, &length) != 0)
        return std::string();
    std::string text(reinterpret_cast<char*>(bytes), static_cast<size_t>(length));
    // ReadItem hands the array over to its caller, so it is freed here once copied.
    delete[] bytes;
    return text;
}

class FileSaveTest : public TestBookFolder {};

TEST_F(FileSaveTest, TitleCommittedInPlaceReopensAndTheHeaderIsWellFormed)
{
    std::u16string book = MakeBook({{u"/__main.xml", kHeader}});
    {
        CQuirFile file(u"/nonexistent", nullptr);
        ASSERT_EQ(file.Open(book.c_str(), 0), 0);
        // Id 100 gives the saving interface. The cast must name exactly that interface, as the
        // returned pointer carries no type of its own.
        auto* saver = static_cast<IQuirFileSave*>(file.CastTo(100));
        ASSERT_NE(saver, nullptr);
        EXPECT_EQ(saver->CastTo(23), static_cast<IQuirFile*>(&file));
        // Nothing changed: the package commits, the header stays as read.
        EXPECT_EQ(saver->Commit(), 0);
        EXPECT_EQ(ItemOf(file, u"/__main.xml"), kHeader);
        auto* edit = static_cast<IQuirDocInfoEdit*>(file.GetDocumentEntry(0)->CastTo(109));
        ASSERT_NE(edit, nullptr);
        // The title holds markup characters and letters outside ASCII, so the stored header is
        // well formed only if the writer escapes the first and encodes the second.
        EXPECT_EQ(edit->SetTitle(u"New <title> \u6807\u9898"), 0);
        EXPECT_TRUE(file.IsHeaderModified());
        EXPECT_EQ(saver->Commit(), 0);
        // A successful commit clears the modified mark, which would otherwise have the unchanged
        // header stored again by the next commit.
        EXPECT_FALSE(file.IsHeaderModified());
    }
    // The first object is gone by now, so what this one shows must come from the book on disk.
    CQuirFile file(u"/nonexistent", nullptr);
    ASSERT_EQ(file.Open(book.c_str(), 0), 0);
    EXPECT_EQ(std::u16string(file.GetDocumentEntry(0)->GetTitle()), u"New <title> \u6807\u9898");
    EXPECT_EQ(std::u16string(file.GetDocumentEntry(0)->GetDocID()), u"0123456789ABCDEF0123456789ABCDEF");
    const CQuirDocInfoItem* track = DocRevisionTrack(*file.GetMainHeader(), 0);
    ASSERT_NE(track, nullptr);
    // A plain commit adds no revision record; that takes a call to AppendRevision, as a later test
    // does.
    EXPECT_EQ(track->DocRevision.size(), 1u);
    std::string header = ItemOf(file, u"/__main.xml");
    WriteFile(Path("main.xml"), header);
    // An outside parser judges the stored header. The xmllint command must be installed, and it
    // exits with 0 only when the text is well formed.
    EXPECT_EQ(std::system(("xmllint --noout '" + Path("main.xml") + "'").c_str()), 0) << header;
}

TEST_F(FileSaveTest, CoverStoredUnderANewNameReadsBackAndIsAPicture)
{
    std::u16string book = MakeBook({{u"/__main.xml", kHeader}});
    // The convert command must be installed; it supplies a real JPEG, so that the stored item can
    // later be judged as a picture.
    ASSERT_EQ(std::system(("convert -size 16x8 xc:orange '" + Path("cover.jpg") + "'").c_str()), 0);
    std::string jpeg = ReadFile(Path("cover.jpg"));
    ASSERT_FALSE(jpeg.empty());
    {
        CQuirFile file(u"/nonexistent", nullptr);
        ASSERT_EQ(file.Open(book.c_str(), 0), 0);
        IQuirDocInfo* info = file.GetDocumentEntry(0);
        auto* edit = static_cast<IQuirDocInfoEdit*>(info->CastTo(109));
        QuirItemData cover{};
        EXPECT_EQ(info->GetCover(&cover), 1);
        // The structure was zeroed, so the three letters are followed by a terminator.
        cover.format[0] = u'j', cover.format[1] = u'p', cover.format[2] = u'g';
        EXPECT_EQ(edit->SetCover(&cover), 1);  // no bytes
        // The bytes are not examined: a text is accepted as a cover and named by the format the
        // caller gives.
        std::string first = "not a picture";
        cover.data = reinterpret_cast<uint8_t*>(first.data());
        cover.size = static_cast<int32_t>(first.size());
        ASSERT_EQ(edit->SetCover(&cover), 0);
        // The name is made from DocInfo, the document's id, Cover and the format, and is placed in
        // the package root.
        EXPECT_EQ(std::u16string(file.GetMainHeader()->DocBody[0]->DocInfo->Cover.GetText()),
                  u"/DocInfo0123456789ABCDEF0123456789ABCDEFCover.jpg");
        // The second cover takes the next free name and the first item goes.
        cover.data = reinterpret_cast<uint8_t*>(jpeg.data());
        cover.size = static_cast<int32_t>(jpeg.size());
        ASSERT_EQ(edit->SetCover(&cover), 0);
        // The old item still held its name while the new one was chosen, hence the (2). Storing
        // first and removing afterwards also means there is a cover at each step.
        EXPECT_EQ(std::u16string(file.GetMainHeader()->DocBody[0]->DocInfo->Cover.GetText()),
                  u"/DocInfo0123456789ABCDEF0123456789ABCDEFCover(2).jpg");
        EXPECT_TRUE(ItemOf(file, u"/DocInfo0123456789ABCDEF0123456789ABCDEFCover.jpg").empty());
        // The pointer is still set, but a size of 0 is refused too. The cover stored before stays,
        // as reading it back after the commit shows.
        cover.size = 0;
        EXPECT_EQ(edit->SetCover(&cover), 1);
        auto* saver = static_cast<IQuirFileSave*>(file.CastTo(100));
        ASSERT_EQ(saver->Commit(), 0);
    }
    CQuirFile file(u"/nonexistent", nullptr);
    ASSERT_EQ(file.Open(book.c_str(), 0), 0);
    QuirItemData cover{};
    ASSERT_EQ(file.GetDocumentEntry(0)->GetCover(&cover), 0);
    // Compared by length and not as a terminated text, since picture data may contain zero bytes.
    ASSERT_EQ(std::string(reinterpret_cast<char*>(cover.data), static_cast<size_t>(cover.size)), jpeg);
    EXPECT_EQ(std::u16string(cover.format), u"jpg");
    file.GetDocumentEntry(0)->FreeCoverData(&cover);
    std::string item = ItemOf(file, u"/DocInfo0123456789ABCDEF0123456789ABCDEFCover(2).jpg");
    WriteFile(Path("item.jpg"), item);
    EXPECT_EQ(std::system(("identify '" + Path("item.jpg") + "' >/dev/null").c_str()), 0);

    auto* edit = static_cast<IQuirDocInfoEdit*>(file.GetDocumentEntry(0)->CastTo(109));
    EXPECT_EQ(edit->RemoveCover(), 0);
    EXPECT_EQ(file.GetDocumentEntry(0)->GetCover(&cover), 1);
}

TEST_F(FileSaveTest, AnEarlierRevisionShowsItsStateAndCannotBeCommitted)
{
    std::u16string book = MakeBook({{u"/__main.xml", kHeader}}, 5);
    CQuirFile file(u"/nonexistent", nullptr);
    // Entry 2 of five: the header from the first save and /r1 from the second, but nothing later.
    ASSERT_EQ(file.Open(book.c_str(), 2), 0);
    EXPECT_EQ(ItemOf(file, u"/r1"), "revision 1");
    EXPECT_TRUE(ItemOf(file, u"/r2").empty());
    auto* edit = static_cast<IQuirDocInfoEdit*>(file.GetDocumentEntry(0)->CastTo(109));
    // Editing in memory is still accepted for an earlier state; it is the commit that refuses,
    // with 5072.
    EXPECT_EQ(edit->SetTitle(u"changed"), 0);
    EXPECT_EQ(static_cast<IQuirFileSave*>(file.CastTo(100))->Commit(), 5072);

    CQuirFile latest(u"/nonexistent", nullptr);
    ASSERT_EQ(latest.Open(book.c_str(), 0), 0);
    EXPECT_EQ(ItemOf(latest, u"/r4"), "revision 4");
    // A revision of the next physical entry, numbered after the largest.
    auto* saver = static_cast<CQuirFileSave*>(static_cast<IQuirFileSave*>(latest.CastTo(100)));
    EXPECT_EQ(saver->AppendRevision(0), 0);
    const CQuirDocInfoItem* track = DocRevisionTrack(*latest.GetMainHeader(), 0);
    ASSERT_EQ(track->DocRevision.size(), 2u);
    // The book has five physical entries, so the coming commit makes the sixth. The largest
    // recorded revision is 1, so this one is 2.
    EXPECT_EQ(track->DocRevision[1].PhysicalSeqNumber, 6);
    EXPECT_EQ(track->DocRevision[1].RevisionNumber, 2);
    // The book has one document, so index 1 is past the end and no record is added.
    EXPECT_EQ(saver->AppendRevision(1), 1);
    EXPECT_EQ(saver->Commit(), 0);
}

TEST(MainHeaderWriterTest, FormsAndRefusals)
{
    // Writes the header into a memory stream, then opens the stream for reading and collects the
    // text, so that each case can check both the result code and the XML.
    auto write = [](const CQuirMainHeader& header, int32_t version, int32_t subset, bool reduced, std::string* text) {
        IEosStream* raw = nullptr;
        EXPECT_EQ(CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &raw), 0);
        // Ownership passes to the smart pointer right after creation, so the stream is released on
        // every way out.
        std::unique_ptr<IEosStream> stream(raw);
        int32_t result = WriteMainHeader(stream.get(), header, version, subset, reduced);
        // Cleared even when the write is refused, so that a case cannot pass on the text of an
        // earlier one.
        text->clear();
        if (stream->Open(EOS_MODE_READ) == 0) {
            char buffer[4096];
            int64_t n = 0;
            // Reads pieces of up to 4096 bytes until a read fails or brings nothing.
            while (stream->Read(buffer, sizeof buffer, n) == 0 && n > 0)
                text->append(buffer, static_cast<size_t>(n));
            stream->Close();
        }
        return result;
    };
    CQuirMainHeader header;
    header.PhysicalModel = 1;
    std::string text;
    EXPECT_EQ(write(header, 0x101, 16, false, &text), 1);  // no documents
    for (const char16_t* root : {u"/Doc_0/Document.xml", u"/Doc_1/Document.xml"}) {
        header.DocBody.emplace_back(new CQuirDocBody);
        header.DocBody.back()->DocRoot = CWideString(root);
        header.DocBody.back()->SecDescription = CWideString(u"/Doc_0/Sec.xml");
        header.DocBody.back()->DocInfo.reset(new CQuirDocInfo);
        header.DocBody.back()->DocInfo->DocID = CWideString(u"AB");
    }
    EXPECT_EQ(WriteMainHeader(nullptr, header, 0x101, 16, false), 5);
    EXPECT_EQ(write(header, 0x100, 8, false, &text), 1);
    // Unknown targets have codes of their own when writing, 3002 for the version and 3001 for the
    // subset, where opening a file answers 20 and 21.
    EXPECT_EQ(write(header, 0x103, 16, false, &text), 3002);
    EXPECT_EQ(write(header, 0x101, 2, false, &text), 3001);
    // The arguments are the document index and the physical entry. Index 1 is the second document,
    // and index 2 is past the end.
    ASSERT_EQ(AddDocRevision(header, 1, 3), 0);
    EXPECT_EQ(AddDocRevision(header, 2, 3), 1);
    ASSERT_EQ(write(header, 0x101, 8, false, &text), 0);
    EXPECT_NE(text.find(R"(SubsetType="QUIR_M")"), std::string::npos);
    // The track stands before the body of its document.
    size_t second = text.find("<DocBody>", text.find("<DocBody>") + 1);
    EXPECT_LT(text.find("<RevisionTrack>"), second);
    EXPECT_GT(text.find("<RevisionTrack>"), text.find("<DocBody>"));
    EXPECT_NE(text.find("<SecDescription>"), std::string::npos);
    // The same header is written with the last flag set, and the track, the security description
    // and the id are left out though the header still holds them.
    ASSERT_EQ(write(header, 0x102, 16, true, &text), 0);
    EXPECT_EQ(text.find("<RevisionTrack>"), std::string::npos);
    EXPECT_EQ(text.find("<SecDescription>"), std::string::npos);
    EXPECT_EQ(text.find("<DocID>AB</DocID>"), std::string::npos);
    // A document without a root cannot be written, even though the other one is complete.
    header.DocBody[1]->DocRoot = CWideString();
    EXPECT_EQ(write(header, 0x101, 16, false, &text), 1182);

    // The largest revision number is refused, not wrapped.
    CQuirDocInfoItem* track = header.RevisionTrack[1].get();
    track->DocRevision.back().RevisionNumber = INT32_MAX;
    EXPECT_EQ(AddDocRevision(header, 1, 9), 1);
    // The refusal comes before anything is added, so the track keeps its single record. Adding one
    // to the largest value would overflow a signed integer.
    EXPECT_EQ(track->DocRevision.size(), 1u);
    EXPECT_EQ(AppendDocRevision(*track, 0, 1), 1);
}

TEST(PartNamingTest, FreeNamesRetriesAndRefusals)
{
    // The registry works without a package here, so a name counts as taken when it was handed out
    // or registered before.
    CQuirPartNameRegistry registry(nullptr);
    registry.SetBaseFolder(u"/Doc_0/");
    CWideString name;
    ASSERT_EQ(NamePagePart(registry, 3, name), 0);
    EXPECT_EQ(name, CWideString(u"/Doc_0/Page_3/Content.xml"));
    ASSERT_EQ(NamePagePart(registry, 3, name), 0);
    // The counter goes on the page folder and not on the file, so every page part is still called
    // Content.xml.
    EXPECT_EQ(name, CWideString(u"/Doc_0/Page_3(2)/Content.xml"));
    // Registered in other letter case, yet it blocks the (3) variant: names are compared without
    // regard to case, and the next free one is (4).
    ASSERT_EQ(registry.Register(u"/Doc_0/PAGE_3(3)/content.XML"), 0);
    ASSERT_EQ(NamePagePart(registry, 3, name), 0);
    EXPECT_EQ(name, CWideString(u"/Doc_0/Page_3(4)/Content.xml"));
    ASSERT_EQ(NameResourcePart(registry, u"/Doc_0/Res/", name), 0);
    ASSERT_EQ(NameResourcePart(registry, u"/Doc_0/Res/", name), 0);
    EXPECT_EQ(name, CWideString(u"/Doc_0/Res/Res_2.xml"));
    ASSERT_EQ(NameResourceFolder(registry, u"/Doc_0/Page_1/Content.xml", name), 0);
    // The name returned is relative to the page's folder, while the registry remembers the full
    // path, as the check on res_(2) below shows.
    EXPECT_EQ(name, CWideString(u"Res"));
    ASSERT_EQ(NameResourceFolder(registry, u"/Doc_0/Page_1/Content.xml", name), 0);
    EXPECT_EQ(name, CWideString(u"Res_(2)"));
    EXPECT_TRUE(registry.IsTaken(u"/doc_0/page_1/res_(2)/"));
    // An empty and a null name are treated alike and fall back to File; the second call then gets
    // the (2) variant.
    ASSERT_EQ(NameLaunchFileItem(registry, u"", name), 0);
    ASSERT_EQ(NameLaunchFileItem(registry, nullptr, name), 0);
    EXPECT_EQ(name, CWideString(u"/Doc_0/LaunchAction/File(2)"));
    ASSERT_EQ(NameCoverItem(registry, u"", u"png", name), 0);
    // Without a document id the cover's name simply has nothing between DocInfo and Cover.
    EXPECT_EQ(name, CWideString(u"/DocInfoCover.png"));
    ASSERT_EQ(NameSignaturePart(registry, 4, name), 0);
    EXPECT_FALSE(registry.IsTaken(u"/Doc_0/Signature/Signature_4.xml"));
    // Texts of callers that would leave the folder.
    for (const char16_t* text : {u"../x", u"a/b", u"a\\b", u".."}) {
        EXPECT_EQ(NameExtensionPart(registry, text, name), 5);
        EXPECT_EQ(NameCoverItem(registry, text, u"jpg", name), 5);
        EXPECT_EQ(NameCoverItem(registry, u"id", text, name), 5);
    }
    // Every variant taken.
    for (int32_t i = 2; i < 10000; ++i) {
        const std::string digits = std::to_string(i);
        registry.Register((u"/Doc_0/Extension/full(" + std::u16string(digits.begin(), digits.end()) + u").dat").c_str());
    }
    ASSERT_EQ(NameExtensionPart(registry, u"full", name), 0);
    EXPECT_EQ(NameExtensionPart(registry, u"full", name), 1);
    // A missing name sorts before any text, so the comparison needs no check by its callers.
    EXPECT_EQ(ComparePartNames(nullptr, u"a"), -1);
    EXPECT_EQ(ComparePartNames(u"ABC", u"abc"), 0);
}

}  // namespace

namespace {

// A file-backed resource replaced by a file, then by bytes, and saved.
TEST_F(FileSaveTest, ResourceDataReplacedReadsAndSaves)
{
    std::u16string book = MakeBook({{u"/__main.xml", kHeader}, {u"/Doc_0/Res/Image_1.png", "stored bytes"}});
    CQuirFile file(u"/nonexistent", nullptr);
    ASSERT_EQ(file.Open(book.c_str(), 0), 0);
    // The data object is given a context and an item path, and reads the stored bytes through them
    // as long as nothing has replaced them.
    CQuirResourceData data(file.GetContext(), u"/Doc_0/Res/Image_1.png");
    std::vector<uint8_t> bytes;
    ASSERT_EQ(data.ReadAllData(QuirKeyInfo(), bytes), 0);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "stored bytes");
    EXPECT_EQ(data.SaveData(QuirKeyInfo()), 0);  // unchanged: nothing written
    EXPECT_EQ(data.SetDataFromFile(u""), 5);
    WriteFile(Path("new.bin"), "file bytes");
    ASSERT_EQ(data.SetDataFromFile(platform::Utf8ToUtf16(Path("new.bin")).value_or(u"").c_str()), 0);
    // After the replacement, reading returns the file's bytes, although the package still holds
    // the old ones until SaveData.
    ASSERT_EQ(data.ReadAllData(QuirKeyInfo(), bytes), 0);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "file bytes");
    const uint8_t memory[] = {'m', 'e', 'm'};
    // A length of 0 is refused even with a valid pointer, as an empty file name is above.
    EXPECT_EQ(data.SetDataFromBuffer(memory, 0), 5);
    ASSERT_EQ(data.SetDataFromBuffer(memory, 3), 0);
    ASSERT_EQ(data.SaveData(QuirKeyInfo()), 0);
    EXPECT_FALSE(data.IsModified());
    // The saved bytes can be read from the open package without a commit, and they are those of
    // the last replacement; the file's bytes were never stored.
    EXPECT_EQ(ItemOf(file, u"/Doc_0/Res/Image_1.png"), "mem");
    // With an empty path the object can still take bytes, but there is no item to store them
    // under, so saving fails with 1.
    CQuirResourceData nowhere(file.GetContext(), u"");
    ASSERT_EQ(nowhere.SetDataFromBuffer(memory, 3), 0);
    EXPECT_EQ(nowhere.SaveData(QuirKeyInfo()), 1);
}

}  // namespace

namespace {

// Cancels when asked whether to go on; counts the calls it sees.
class CancellingProgress final : public IQuirSaveProgress {
public:
    void BeginDocument(int32_t, int32_t) override { ++documents; }
    void EndDocument(int32_t, int32_t) override {}
    void BeginPage(int32_t, int32_t) override {}
    void EndPage(int32_t, int32_t) override {}
    void BeginCommit() override { ++commits; }
    void EndCommit() override {}
    // Answers yes from the first question on, so a save must stop at the first point where it
    // asks.
    bool IsCancelled() override { return true; }
    int documents = 0;
    int commits = 0;
};

bool Exists(const std::string& path)
{
    // Tells whether the file can be opened for reading; the stream is closed again at once.
    return std::ifstream(path).good();
}

TEST_F(FileSaveTest, SaveAsWritesTheEditedHeaderAndCarriesEveryItem)
{
    std::u16string book = MakeBook({{u"/__main.xml", kHeader}, {u"/Doc_0/Document.xml", "<Document/>"},
                                    {u"/Doc_0/Res/picture.bin", std::string("\x00\x01\x02\xff", 4)}});
    const std::string target = Path("copy.quir");
    // Widening character by character is right for ASCII paths, which the test folder is taken to
    // have.
    const std::u16string wideTarget(target.begin(), target.end());
    CQuirFile file(u"/nonexistent", nullptr);
    ASSERT_EQ(file.Open(book.c_str(), 0), 0);
    auto* saver = static_cast<IQuirFileSave*>(file.CastTo(100));
    ASSERT_NE(saver, nullptr);
    EXPECT_EQ(saver->SaveAsNoProgress(nullptr, 0x101, 16), 5);
    EXPECT_EQ(saver->SaveAsNoProgress(u"", 0x101, 16), 5);
    // Converting a root part the writers cannot read back fails and leaves no file.
    EXPECT_NE(saver->SaveAsNoProgress(wideTarget.c_str(), 0x102, 16), 0);
    EXPECT_FALSE(Exists(target));
    // A subset that cannot be written is refused as well, and again no half-made target may
    // remain.
    EXPECT_NE(saver->SaveAsNoProgress(wideTarget.c_str(), 0x101, 1), 0);
    EXPECT_FALSE(Exists(target));
    CancellingProgress progress;
    EXPECT_EQ(saver->SaveAs(wideTarget.c_str(), 0x101, 16, &progress), 11);
    EXPECT_EQ(progress.documents, 1);
    // The save asked after beginning the document and before beginning the commit, so cancelling
    // costs no finished file.
    EXPECT_EQ(progress.commits, 0);
    EXPECT_FALSE(Exists(target));

    auto* edit = static_cast<IQuirDocInfoEdit*>(file.GetDocumentEntry(0)->CastTo(109));
    ASSERT_EQ(edit->SetTitle(u"Copied"), 0);
    ASSERT_EQ(saver->SaveAsNoProgress(wideTarget.c_str(), 0x101, 16), 0);
    // The opened file keeps its own package and its pending edit.
    EXPECT_TRUE(file.IsHeaderModified());
    EXPECT_EQ(ItemOf(file, u"/__main.xml"), kHeader);

    CQuirFile copy(u"/nonexistent", nullptr);
    ASSERT_EQ(copy.Open(wideTarget.c_str(), 0), 0);
    int32_t version = 0, subset = 0;
    ASSERT_EQ(copy.GetVersionAndSubset(&version, &subset), 0);
    EXPECT_EQ(version, 0x101);
    EXPECT_EQ(subset, 16);
    EXPECT_EQ(std::u16string(copy.GetDocumentEntry(0)->GetTitle()), u"Copied");
    // The copy gets a document id of its own, so the two books can be told apart, while the edited
    // title is carried over.
    EXPECT_NE(std::u16string(copy.GetDocumentEntry(0)->GetDocID()), u"0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(ItemOf(copy, u"/Doc_0/Document.xml"), "<Document/>");
    EXPECT_EQ(ItemOf(copy, u"/Doc_0/Res/picture.bin"), std::string("\x00\x01\x02\xff", 4));
}

}  // namespace

namespace {

// Parts that failed to load are never written again from what was read: a
// SaveAs into the book's own version and subset carries them as stored; one
// into another version refuses (7, naming the part), as their content is
// not known, and leaves no file.
TEST_F(FileSaveTest, SaveAsNeverRewritesPartsThatFailedToLoad)
{
    // The parts depend on each other by path and id: the root lists two pages, page 1 names
    // Res.xml, and its object refers to path 3 there.
    const char main[] = R"(<__main Version="1.1" PhysicalModel="XDA" SubsetType="QUIR_Full"><DocBody><DocInfo>)"
                        R"(<DocID>0123456789ABCDEF0123456789ABCDEF</DocID></DocInfo>)"
                        R"(<DocRoot>Doc_0/Document.xml</DocRoot></DocBody></__main>)";
    const char root[] =
        R"(<Document><CommonData><MaxUnitID>20</MaxUnitID><PageArea><PhysicalBox>0 0 210 297</PhysicalBox>)"
        R"(<ApplicationBox>0 0 210 297</ApplicationBox><ContentBox>0 0 210 297</ContentBox></PageArea>)"
        R"(</CommonData><Pages><PageSet Count="2"><Page ID="11" BaseLoc="Page_1/Content.xml"/>)"
        R"(<Page ID="12" BaseLoc="Page_2/Content.xml"/></PageSet></Pages></Document>)";
    const char page[] = R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="5">)"
                        R"(<PageObject ID="6" BaseRef="3"/></PageBlock></Layer></Content></Page>)";
    const char resources[] = R"(<Res BaseLoc="Res"><Paths><Path ID="3"><AbbreviatedData>S 1 1 L 5 5</AbbreviatedData>)"
                             R"(</Path></Paths></Res>)";
    // Breaks off inside a closing tag, so the part is stored and readable as bytes but does not
    // parse.
    const char cutResources[] = R"(<Res BaseLoc="Res"><Paths><Path ID="3"><AbbreviatedData>S 1 1 L 5 5</Abbrev)";
    const char plain[] = R"(<Page><Content><Layer><PageBlock ID="7"/></Layer></Content></Page>)";
    const char cutPage[] = R"(<Page><Content><Layer><PageBlock ID="7"><PageObject ID="8" Base)";
    // Each row damages one part and keeps the others whole; the last field is the path of the
    // damaged one.
    const struct {
        const char* name;
        const char* resources;
        const char* second;
        const char16_t* failed;
    } cases[] = {
        {"a resource part that does not parse", cutResources, plain, u"/Doc_0/Page_1/Res.xml"},
        {"a page part that does not parse", resources, cutPage, u"/Doc_0/Page_2/Content.xml"},
    };
    // The schemas of other targets come from the build's installation data.
    const std::string installed = std::string(DRAVO_BIN_DIR) + "/";
    const std::u16string kernelFolder(installed.begin(), installed.end());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Narrowed character by character for the failure message, which works as the paths are
        // ASCII.
        const std::string failedItem(c.failed, c.failed + std::char_traits<char16_t>::length(c.failed));
        const std::u16string book = MakeBook({{u"/__main.xml", main},
                                              {u"/Doc_0/Document.xml", root},
                                              {u"/Doc_0/Page_1/Content.xml", page},
                                              {u"/Doc_0/Page_1/Res.xml", c.resources},
                                              {u"/Doc_0/Page_2/Content.xml", c.second}});
        // 0x101 is the book's own version and lets parts be carried over; 0x102 would need them
        // converted.
        for (int32_t version : {0x101, 0x102}) {
            SCOPED_TRACE(version);
            const std::string target = Path("copy.quir");
            const std::u16string wideTarget(target.begin(), target.end());
            // Removes the copy left by an earlier pass, which would otherwise make the check for
            // no file fail.
            std::remove(target.c_str());
            CQuirFile file(kernelFolder.c_str(), nullptr);
            ASSERT_EQ(file.Open(book.c_str(), 0), 0);
            IQuirDocument* document = nullptr;
            // The document is opened before saving and released after it, so SaveAs runs while the
            // document with its damaged part is loaded.
            ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
            auto* saver = static_cast<CQuirFileSave*>(static_cast<IQuirFileSave*>(file.CastTo(100)));
            const int32_t result = saver->SaveAsNoProgress(wideTarget.c_str(), version, 16);
            file.ReleaseDocument(document);
            if (version != 0x101) {
                EXPECT_EQ(result, 7);
                const std::u16string missing = saver->GetMissingWriter();
                // The failed part's path must appear in the text, so that a caller can learn which
                // part stood in the way.
                EXPECT_NE(missing.find(c.failed), std::u16string::npos) << std::string(missing.begin(), missing.end());
                EXPECT_FALSE(Exists(target));
                continue;
            }
            ASSERT_EQ(result, 0);
            CQuirFile copy(u"/nonexistent", nullptr);
            ASSERT_EQ(copy.Open(wideTarget.c_str(), 0), 0);
            EXPECT_EQ(ItemOf(copy, c.failed), ItemOf(file, c.failed)) << failedItem << " carried as stored";
            // The first comparison would also hold if both reads failed and gave empty texts, so
            // the copy is checked against the original literal too. Comparing the path pointers
            // tells whether this is the first row, whose damaged part is the resources.
            EXPECT_EQ(ItemOf(copy, c.failed), c.failed == cases[0].failed ? c.resources : c.second);
        }
    }
}

}  // namespace

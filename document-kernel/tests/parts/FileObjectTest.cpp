/*
 * Runs CQuirFile against small books that the fixture builds on disk, and against a caller's
 * read-only stream. A test makes a book, opens it at a chosen revision, and then reaches its
 * header, context and document entries through the file object. A failed open or a Close must
 * bring the object back to its unopened state, in which queries answer 1 and no work folder is
 * left. The same object can then be opened again. Damaged input is held to the same rule: an open
 * either fails cleanly or yields a header whose entries can all be fetched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "model/QuirDocModel.h"
#include "TestBooks.h"
#include "package/XdaPackage.h"
#include "parts/FileContext.h"
#include "parts/FileObject.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "zem/QuirDocInfo.h"
#include "zem/QuirDocument.h"
#include "zem/ZemStream.h"

namespace {

// A caller's stream over bytes in memory that opens for reading only.
class ReadOnlyBytes final : public IZemStream {
public:
    explicit ReadOnlyBytes(std::string data) : m_data(std::move(data)) {}
    // The clone gets its own copy of the bytes and starts at position 0, wherever this stream
    // stands.
    IZemStream* Clone() override { return new ReadOnlyBytes(m_data); }
    bool Open(bool writable) override { return !writable; }
    void Close() override {}
    int64_t GetSize() override { return int64_t(m_data.size()); }
    int64_t Seek(int64_t offset, int32_t origin) override
    {
        // Origin 0 counts from the start, 1 from the current position, and any other value from
        // the end.
        int64_t base = origin == 0 ? 0 : origin == 1 ? m_pos : int64_t(m_data.size());
        // The end itself is a valid position. With 13 bytes, offset -4 from the end gives 9, while
        // offset 1 from the end gives -1 and leaves the position alone.
        if (base + offset < 0 || base + offset > int64_t(m_data.size()))
            return -1;
        return m_pos = base + offset;
    }
    int64_t Tell() override { return m_pos; }
    bool IsReadOnly() override { return true; }
    int64_t Read(void* buffer, int64_t count) override
    {
        // A read is cut to what remains: with 13 bytes and position 10, asking for 8 returns 3,
        // and the next read returns 0. The lower bound turns a negative count into an empty read.
        int64_t n = std::max<int64_t>(0, std::min<int64_t>(count, int64_t(m_data.size()) - m_pos));
        std::memcpy(buffer, m_data.data() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    int64_t Write(const void*, int64_t) override { return -1; }
    bool Flush() override { return false; }

private:
    std::string m_data;
    int64_t m_pos = 0;
};

// Two documents with short ids of mixed case and roots written without a leading slash, which the
// lookups and path checks below depend on.
const char kMain[] =
    R"(<__main Version="1.1" PhysicalModel="XDA" SubsetType="QUIR_Full">)"
    R"(<DocBody><DocRoot>Doc_1/Document.xml</DocRoot><DocInfo><DocID>Ab1</DocID><Title>One</Title></DocInfo></DocBody>)"
    R"(<DocBody><DocRoot>Doc_2/Document.xml</DocRoot><DocInfo><DocID>zz9</DocID></DocInfo></DocBody></__main>)";

// A folder of its own for each test, removed with the fixture.
class FileObjectTest : public TestBookFolder {
protected:
    // A package file holding "/__main.xml" with `header` (and "/Cover.jpg"
    // when given), saved `saves` times.
    std::u16string MakeBook(const std::string& name, const std::string& header, int saves = 1,
                            const std::string& cover = std::string())
    {
        // An empty cover text means no cover item at all, so a book with a zero-length cover
        // cannot be made here.
        BookItems items{{u"/__main.xml", header}};
        if (!cover.empty())
            items[u"/Cover.jpg"] = cover;
        return TestBookFolder::MakeBook(items, saves, name);
    }
};

TEST_F(FileObjectTest, OpensABookAndAnswersItsHeader)
{
    std::u16string path = MakeBook("a.quir", kMain);
    // The folder given here offers no installed data, so opening a book and reading its header has
    // to work without any.
    CQuirFile file(u"/nonexistent", nullptr);
    // The number picks the view: 23 is the file interface, 0 the object itself, and an unknown
    // number gives null. The cast on the right matters because a base interface may lie at another
    // address than the object.
    EXPECT_EQ(file.CastTo(23), static_cast<IQuirFile*>(&file));
    EXPECT_EQ(file.CastTo(0), &file);
    EXPECT_EQ(file.CastTo(5), nullptr);
    int32_t version = 0, subset = 0, count = -1, index = 0;
    EXPECT_EQ(file.GetVersionAndSubset(&version, &subset), 1);  // not open
    EXPECT_EQ(file.GetDocumentCount(&count), 1);

    ASSERT_EQ(file.Open(path.c_str(), 0), 0);
    EXPECT_EQ(file.GetVersionAndSubset(&version, &subset), 0);
    EXPECT_EQ(version, 0x101);
    EXPECT_EQ(subset, 16);
    EXPECT_EQ(file.GetDocumentCount(&count), 0);
    EXPECT_EQ(count, 2);
    ASSERT_NE(file.GetMainHeader(), nullptr);
    EXPECT_EQ(file.GetMainHeader()->DocBody[0]->DocInfo->Title, CWideString(u"One"));
    // The header stores this root as Doc_2/Document.xml; reading turns it into a path from the
    // package root.
    EXPECT_EQ(file.GetMainHeader()->DocBody[1]->DocRoot, CWideString(u"/Doc_2/Document.xml"));
    // Ids are matched without regard to case, so aB1 finds the stored Ab1.
    EXPECT_EQ(file.FindDocument(u"aB1", &index), 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(file.FindDocument(u"ZZ9", &index), 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(file.FindDocument(u"none", &index), 1);
    // A miss also resets the index, so the 1 left by the previous lookup cannot be taken for a
    // result.
    EXPECT_EQ(index, -1);
    EXPECT_EQ(file.GetContext()->GetVersion(), 0x101);

    // Copied before Close, which empties the file's own folder name; the copy is needed to check
    // that the directory is gone from disk.
    std::u16string work(file.GetWorkFolder().GetText());
    ASSERT_FALSE(work.empty());
    EXPECT_TRUE(std::filesystem::is_directory(work));
    file.Close();
    EXPECT_FALSE(std::filesystem::exists(work));
    EXPECT_TRUE(file.GetWorkFolder().IsEmpty());
    EXPECT_EQ(file.GetDocumentCount(&count), 1);
}

TEST_F(FileObjectTest, FailedOpensLeaveTheObjectReusable)
{
    struct Case {
        const char* name;
        std::string header;
        int32_t expected;
    };
    // A missing and an unknown version both give 20, a missing and an unknown subset both give 21,
    // and a header that does not parse gives 1.
    const Case cases[] = {
        {"bad_version.quir", R"(<__main Version="9.9" PhysicalModel="XDA" SubsetType="QUIR_Full"/>)", 20},
        {"no_version.quir", R"(<__main PhysicalModel="XDA" SubsetType="QUIR_Full"/>)", 20},
        {"no_subset.quir", R"(<__main Version="1.0" PhysicalModel="XDA"/>)", 21},
        {"not_xml.quir", R"(<__main Version="1.0")", 1},
        {"bad_subset.quir", R"(<__main Version="1.0" PhysicalModel="XDA" SubsetType="QUIR_Q"/>)", 21},
    };
    std::u16string good = MakeBook("good.quir", kMain);
    // One object serves all the cases. From the second case on it still has the good book open
    // when the bad one is tried, so the failure must also let go of the earlier book.
    CQuirFile file(u"/nonexistent", nullptr);
    for (const Case& c : cases) {
        EXPECT_EQ(file.Open(MakeBook(c.name, c.header).c_str(), 0), c.expected) << c.name;
        int32_t count = 0;
        EXPECT_EQ(file.GetDocumentCount(&count), 1) << c.name;
        EXPECT_TRUE(file.GetWorkFolder().IsEmpty()) << c.name;
        EXPECT_EQ(file.Open(good.c_str(), 0), 0) << c.name;
    }

    std::string junk = m_folder + "/junk.quir";
    std::ofstream(junk) << "not a package at all";
    std::u16string junkPath = platform::Utf8ToUtf16(junk).value_or(u"");
    EXPECT_NE(file.Open(junkPath.c_str(), 0), 0);
    // An empty or null name is an argument error, 5; for the unreadable and the absent file the
    // test asks just for some failure.
    EXPECT_EQ(file.Open(u"", 0), 5);
    EXPECT_EQ(file.Open(nullptr, 0), 5);
    EXPECT_EQ(file.Open((platform::Utf8ToUtf16(m_folder).value_or(u"") + u"/missing.quir").c_str(), 0) != 0, true);
    EXPECT_EQ(file.Open(good.c_str(), 0), 0);
}

TEST_F(FileObjectTest, RevisionCountShowsAnEarlierState)
{
    // Five saves make five physical entries. The first stores the header, and each later one adds
    // an item, /r1 with the second save, /r2 with the third and so on.
    std::u16string path = MakeBook("rev.quir", kMain, 5);
    CQuirFile all(u"/nonexistent", nullptr);
    ASSERT_EQ(all.Open(path.c_str(), 0), 0);
    int32_t entries = 0;
    ASSERT_EQ(all.GetPhysicalSeqNumber(&entries), 0);
    EXPECT_EQ(entries, 5);

    CQuirFile second(u"/nonexistent", nullptr);
    // The second argument counts the entries to show, with 0 for the latest state. With two
    // entries /r1 is visible and /r2 is not yet there.
    ASSERT_EQ(second.Open(path.c_str(), 2), 0);
    uint8_t* bytes = nullptr;
    int64_t length = 0;
    EXPECT_EQ(second.GetContext()->ReadItem(QuirKeyInfo(), u"/r1", &bytes, &length), 0);
    delete[] bytes;
    EXPECT_NE(second.GetContext()->ReadItem(QuirKeyInfo(), u"/r2", &bytes, &length), 0);
}

TEST_F(FileObjectTest, DocumentEntriesAreEditedInMemory)
{
    CQuirFile file(u"/nonexistent", nullptr);
    ASSERT_EQ(file.Open(MakeBook("edit.quir", kMain).c_str(), 0), 0);
    IQuirDocInfo* info = file.GetDocumentEntry(0);
    ASSERT_NE(info, nullptr);
    // Id 109 leads from the entry to its editing interface and 32 leads back. Both work on the
    // same entry, so a change made through one is seen at once through the other.
    auto* edit = static_cast<IQuirDocInfoEdit*>(info->CastTo(109));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->CastTo(32), info);
    EXPECT_EQ(edit->CastTo(109), edit);

    EXPECT_EQ(edit->SetTitle(u"New title"), 0);
    EXPECT_EQ(std::u16string(info->GetTitle()), u"New title");
    // Setting null removes the title, and the getter then returns null, not an empty text.
    EXPECT_EQ(edit->SetTitle(nullptr), 0);
    EXPECT_EQ(info->GetTitle(), nullptr);

    ASSERT_EQ(edit->NewDocID(), 0);
    ASSERT_NE(info->GetDocID(), nullptr);
    std::u16string id(info->GetDocID());
    EXPECT_EQ(id.size(), 32u);
    uint8_t guid[16] = {};
    ASSERT_EQ(info->GetDocGuid(guid), 0);
    const char16_t* digits = u"0123456789ABCDEF";
    // The id text lists the bytes in order, high half first, in capital digits: a first byte of
    // 0xA7 would start the text with A7. Checking the first and last digit catches a reversed or
    // swapped order.
    EXPECT_EQ(id[0], digits[guid[0] >> 4]);
    EXPECT_EQ(id[31], digits[guid[15] & 15]);

    QuirPersonInfo person{u"me", u"2026-01-01", u"2", nullptr};
    ASSERT_EQ(edit->SetModifierInfo(&person), 0);
    QuirPersonInfo back{};
    ASSERT_EQ(info->GetModifierInfo(&back), 0);
    EXPECT_EQ(std::u16string(back.date), u"2026-01-01");
    EXPECT_EQ(back.id, nullptr);
    EXPECT_EQ(edit->RemoveModifierInfo(), 0);
    EXPECT_EQ(info->GetModifierInfo(&back), 1);

    QuirCustomInfo item{u"k", u"v"};
    EXPECT_EQ(edit->AddCustomInfo(&item), 0);
    QuirCustomInfo other{u"k2", u"w"};
    EXPECT_EQ(edit->SetCustomInfo(0, &other), 0);
    // With one entry stored, index 1 is already out of range: setting replaces an existing entry
    // and does not append.
    EXPECT_EQ(edit->SetCustomInfo(1, &other), 5);
    QuirCustomInfo read{};
    ASSERT_EQ(info->GetCustomInfo(0, &read), 0);
    EXPECT_EQ(std::u16string(read.name), u"k2");
    EXPECT_EQ(edit->RemoveCustomInfo(1), 5);
    EXPECT_EQ(edit->RemoveCustomInfo(0), 0);
    EXPECT_EQ(info->GetCustomInfoCount(), 0);
}

TEST_F(FileObjectTest, ClonesAreIndependentAndReadOnly)
{
    CQuirFile file(u"/nonexistent", nullptr);
    EXPECT_EQ(file.CloneFile(0), nullptr);  // nothing to clone
    std::u16string path = MakeBook("clone.quir", kMain, 3);
    ASSERT_EQ(file.Open(path.c_str(), 0), 0);
    std::unique_ptr<IQuirFile> clone(file.CloneFile(1));
    ASSERT_NE(clone, nullptr);
    // The original is closed before the clone is asked anything, so the clone must have a package
    // and header of its own.
    file.Close();
    int32_t count = 0;
    ASSERT_EQ(clone->GetDocumentCount(&count), 0);
    EXPECT_EQ(count, 2);
    auto* object = static_cast<CQuirFile*>(clone->CastTo(0));
    uint8_t* bytes = nullptr;
    int64_t length = 0;
    EXPECT_NE(object->GetContext()->ReadItem(QuirKeyInfo(), u"/r1", &bytes, &length), 0);  // first revision only
    EXPECT_NE(object->GetWorkFolder(), CWideString());
    clone->Close();
    file.FreeCheckRecords(nullptr, 3);
    file.ReleaseDocument(nullptr);  // not an open document: ignored
    // This address belongs to no document. ReleaseDocument has to compare it with the documents it
    // opened and must not follow it.
    file.ReleaseDocument(reinterpret_cast<IQuirDocument*>(&file));
}

TEST_F(FileObjectTest, DamagedBooksGiveResultCodes)
{
    std::u16string good = MakeBook("whole.quir", kMain, 3);
    std::string bytes;
    {
        std::ifstream in(m_folder + "/whole.quir", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(bytes.size(), 64u);
    const std::string damaged = m_folder + "/damaged.quir";
    std::u16string damagedPath = platform::Utf8ToUtf16(damaged).value_or(u"");
    // Stores the given bytes as a book and opens it. Either result is accepted, but the object
    // must agree with it: after success every counted entry exists, after failure the object is
    // closed and has no work folder.
    auto openDamaged = [&](const std::string& content) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is opened below.
        std::ofstream(damaged, std::ios::binary | std::ios::trunc) << content;
        CQuirFile file(u"/nonexistent", nullptr);
        int32_t result = file.Open(damagedPath.c_str(), 0);
        int32_t count = 0;
        if (result == 0) {
            EXPECT_EQ(file.GetDocumentCount(&count), 0);
            for (int32_t i = 0; i < count; ++i)
                EXPECT_NE(file.GetDocumentEntry(i), nullptr);
        } else {
            EXPECT_EQ(file.GetDocumentCount(&count), 1);
            EXPECT_TRUE(file.GetWorkFolder().IsEmpty());
        }
        return result;
    };
    // The results are not checked here, as not every cut or changed byte need be noticed; what
    // counts is the agreement tested inside the helper.
    for (size_t cut = 0; cut < bytes.size(); cut += 7)
        openDamaged(bytes.substr(0, cut));
    EXPECT_NE(openDamaged(bytes.substr(0, 10)), 0);
    for (size_t at = 0; at < bytes.size(); at += 5) {
        std::string flipped = bytes;
        // The mask is not zero, so the byte always changes, for example 0x00 to 0x5A.
        flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
        openDamaged(flipped);
    }
}

TEST_F(FileObjectTest, OpensFromACallersStream)
{
    MakeBook("stream.quir", kMain, 3);
    std::ifstream in(m_folder + "/stream.quir", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CQuirFile file(u"/nonexistent", nullptr);
    EXPECT_EQ(file.OpenStream(nullptr, 0), 5);
    ReadOnlyBytes stream(bytes);
    ASSERT_EQ(file.OpenStream(&stream, 0), 0);
    int32_t count = 0;
    ASSERT_EQ(file.GetDocumentCount(&count), 0);
    EXPECT_EQ(count, 2);
    uint8_t* item = nullptr;
    int64_t length = 0;
    EXPECT_EQ(file.GetContext()->ReadItem(QuirKeyInfo(), u"/r2", &item, &length), 0);
    delete[] item;
    EXPECT_EQ(file.CloneFile(0), nullptr);  // stream clones land with the saving side

    ReadOnlyBytes early(bytes);
    // Opening over an already open object replaces its book. Just the first entry is shown now, so
    // /r1 from the second save is missing.
    ASSERT_EQ(file.OpenStream(&early, 1), 0);
    EXPECT_NE(file.GetContext()->ReadItem(QuirKeyInfo(), u"/r1", &item, &length), 0);
    ReadOnlyBytes junk("not a package");
    EXPECT_NE(file.OpenStream(&junk, 0), 0);
    EXPECT_EQ(file.GetDocumentCount(&count), 1);
}

TEST_F(FileObjectTest, DocumentContextsShareThePackage)
{
    CQuirFile file(u"/nonexistent", nullptr);
    CQuirFileContext* context = nullptr;
    EXPECT_EQ(file.NewDocumentContext(&context), 1);  // not open
    ASSERT_EQ(file.Open(MakeBook("ctx.quir", kMain).c_str(), 0), 0);
    ASSERT_EQ(file.NewDocumentContext(&context), 0);
    // The caller owns the new context. Declared after the file, it is destroyed first, while the
    // package it shares is still held by the file.
    std::unique_ptr<CQuirFileContext> owned(context);
    EXPECT_EQ(context->GetPackage(), file.GetContext()->GetPackage());
    EXPECT_EQ(context->GetVersion(), 0x101);
    EXPECT_NE(context->GetSchema(), nullptr);
}

TEST_F(FileObjectTest, DocumentEntriesAnswerTheirInformation)
{
    // The first document fills in the fields the getters are asked for, except subject and
    // modifier; the second has a root and an id that is no GUID, so its getters must report
    // absence.
    const std::string header =
        R"(<__main Version="1.1" PhysicalModel="XDA" SubsetType="QUIR_Full"><DocBody><DocRoot>Doc_1/Document.xml</DocRoot>)"
        R"(<DocInfo><DocID>00112233445566778899AABBCCDDEEFF</DocID><Title>T</Title><Author>Au</Author>)"
        R"(<CreatorInfo><Creator>c</Creator><CreationDate>2020</CreationDate><Version>1</Version></CreatorInfo>)"
        R"(<Cover>Cover.jpg</Cover><CustomInfo ItemName="k" ItemValue="v"/></DocInfo></DocBody>)"
        R"(<DocBody><DocRoot>Doc_2/Document.xml</DocRoot><DocInfo><DocID>xyz</DocID></DocInfo></DocBody></__main>)";
    const std::string cover = "\xFF\xD8 picture bytes";
    CQuirFile file(u"/nonexistent", nullptr);
    EXPECT_EQ(file.GetDocumentEntry(0), nullptr);  // not open
    ASSERT_EQ(file.Open(MakeBook("info.quir", header, 1, cover).c_str(), 0), 0);
    EXPECT_EQ(file.GetDocumentEntry(2), nullptr);
    EXPECT_EQ(file.GetDocumentEntry(-1), nullptr);

    IQuirDocInfo* info = file.GetDocumentEntry(0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->CastTo(32), info);
    EXPECT_EQ(std::u16string(info->GetTitle()), u"T");
    EXPECT_EQ(std::u16string(info->GetAuthor()), u"Au");
    EXPECT_EQ(info->GetSubject(), nullptr);
    uint8_t guid[16] = {};
    ASSERT_EQ(info->GetDocGuid(guid), 0);
    EXPECT_EQ(guid[0], 0x00);
    // Each pair of digits is one byte in reading order, so byte 10 comes from the pair AA.
    EXPECT_EQ(guid[10], 0xAA);
    EXPECT_EQ(guid[15], 0xFF);
    QuirPersonInfo person{};
    ASSERT_EQ(info->GetCreatorInfo(&person), 0);
    EXPECT_EQ(std::u16string(person.name), u"c");
    EXPECT_EQ(person.id, nullptr);
    EXPECT_EQ(info->GetModifierInfo(&person), 1);
    ASSERT_EQ(info->GetCustomInfoCount(), 1);
    QuirCustomInfo custom{};
    ASSERT_EQ(info->GetCustomInfo(0, &custom), 0);
    EXPECT_EQ(std::u16string(custom.value), u"v");
    // An index past the end gives 5, while information that is simply absent gives 1, as with the
    // modifier above.
    EXPECT_EQ(info->GetCustomInfo(1, &custom), 5);
    QuirItemData data{};
    ASSERT_EQ(info->GetCover(&data), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data), size_t(data.size)), cover);
    // The header states no format; jpg agrees with the ending of the item's name.
    EXPECT_EQ(std::u16string(data.format), u"jpg");
    info->FreeCoverData(&data);
    EXPECT_EQ(data.data, nullptr);

    IQuirDocInfo* second = file.GetDocumentEntry(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetDocGuid(guid), 1);  // not a GUID text
    EXPECT_EQ(second->GetCover(&data), 1);
    EXPECT_EQ(second->GetCreatorInfo(&person), 1);
}

}  // namespace

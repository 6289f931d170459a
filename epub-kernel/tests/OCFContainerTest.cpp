/*
 * Exercises the container that lists and reads the items of a zip archive, from archive files on
 * disk and from archives built in memory. A test loads a directory through Open or ReadDirectory,
 * then looks items up by name and reads them through streams the container hands out. The cases
 * cover odd but readable archives, refused items and input that breaks off. What they check is
 * that a bad item or a cut archive yields a code while the intact items stay reachable.
 */
#include "EpubTestSupport.h"

#include "package/OCFContainer.h"

#include "../fuzz/StoredArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace epubtest;

namespace {

// GoogleTest builds a new fixture for each test, so no directory carries over from one test to the
// next.
class OCFContainerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here keeps the test body from running, and that includes the tests that build
        // their archives in memory.
        if (BooksFolder().empty())
            GTEST_SKIP() << "python3 could not write the test archives";
    }

    int32_t OpenArchive(const std::string& name)
    {
        const std::u16string path = U16(Book(name));
        return container.Open(path.c_str());
    }

    // The whole item, or the failure code in *code.
    std::string ReadItem(const char16_t* name, int32_t* code = nullptr)
    {
        // A null stream asks the container to supply one; CopiesAnItemIntoACallerStream passes its
        // own instead.
        IEosStream* stream = nullptr;
        int32_t result = container.OpenItem(name, &stream);
        std::string bytes;
        // The assignment inside the condition leaves the first failing code in result, and the
        // stream is touched only once OpenItem has succeeded.
        if (result == EOS_OK && (result = stream->Open(EOS_MODE_READ)) == EOS_OK) {
            char buffer[4096];
            int64_t got = 0;
            // Ends on an error or on a successful read of 0 bytes, the end of the item. After an
            // error the bytes read so far are still returned, so a caller that cares must look at
            // the code.
            while ((result = stream->Read(buffer, sizeof buffer, got)) == EOS_OK && got > 0)
                bytes.append(buffer, static_cast<std::size_t>(got));
            stream->Close();
        }
        // Runs after a failed OpenItem too. The stream is given back by name and not deleted here.
        container.CloseItem(name);
        if (code)
            *code = result;
        return bytes;
    }

    // The tests do not create this folder, so reading the items here must work without it.
    COCFContainer container{u"/nonexistent-work-folder"};
};

TEST_F(OCFContainerTest, CentralDirectoryFirstGivesAnEmptyDirectory)
{
    // Opening succeeds with no items, so the code 0 alone does not mean that anything can be read.
    EXPECT_EQ(OpenArchive("central_first.zip"), 0);
    EXPECT_TRUE(container.ItemNames().empty());
    IEosStream* stream = nullptr;
    EXPECT_EQ(container.OpenItem(u"x.txt", &stream), OCF_E_NO_ITEM);
}

TEST_F(OCFContainerTest, Bzip2ItemIsRefusedAndTheDirectoryLoads)
{
    ASSERT_EQ(OpenArchive("bzip2.zip"), 0);
    // The item that cannot be read still counts; the refusal comes when it is read, and its
    // neighbours on both sides stay readable.
    EXPECT_EQ(container.ItemNames().size(), 3u);
    int32_t code = 0;
    ReadItem(u"b.bz2", &code);
    EXPECT_EQ(code, OCF_E_METHOD);
    EXPECT_EQ(ReadItem(u"a.txt"), "first");
    EXPECT_EQ(ReadItem(u"c.txt"), "third");
}

TEST_F(OCFContainerTest, DataDescriptorsGiveTheSizes)
{
    ASSERT_EQ(OpenArchive("descriptors.zip"), 0);
    std::string repeated;
    for (int i = 0; i < 20; ++i)
        repeated += "plain bytes";
    // The content starts with the signature that marks a zip data descriptor, so a reader that
    // merely searches for those bytes would get the sizes wrong. With 8 rounds of 256 values it is
    // 4 + 2048 = 2052 bytes long.
    std::string binary = "PK\x07\x08";
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < 256; ++i)
            binary += static_cast<char>(i);
    const struct {
        const char16_t* name;
        std::string content;
    } cases[] = {{u"stored.txt", repeated}, {u"deflated.bin", binary}, {u"last.txt", "end"}};
    for (const auto& c : cases) {
        OCFEntry entry;
        // Asked before the item is read, so the size must already be known from loading the
        // directory.
        ASSERT_TRUE(container.GetEntry(c.name, &entry)) << U8(c.name);
        EXPECT_EQ(entry.uncompressedSize, c.content.size()) << U8(c.name);
        EXPECT_EQ(ReadItem(c.name), c.content) << U8(c.name);
    }
}

TEST_F(OCFContainerTest, LaterDuplicateWinsAndLookupIsExact)
{
    ASSERT_EQ(OpenArchive("duplicates.zip"), 0);
    EXPECT_EQ(ReadItem(u"OEBPS/content.opf"), "later one");
    // Leading slashes are ignored, one or two alike, but case counts, and a null name is simply
    // not found.
    EXPECT_TRUE(container.HasItem(u"/OEBPS/content.opf"));
    EXPECT_EQ(ReadItem(u"//OEBPS/content.opf"), "later one");
    EXPECT_FALSE(container.HasItem(u"oebps/content.opf"));
    EXPECT_FALSE(container.HasItem(nullptr));
}

TEST_F(OCFContainerTest, StoredSizesAndNamesThatAreNotUtf8)
{
    ASSERT_EQ(OpenArchive("oddities.zip"), 0);
    EXPECT_EQ(ReadItem(u"sizes.txt"), "0123456789");
    // The name in the archive is not valid UTF-8, so it is reached through the replacement
    // character U+FFFD.
    EXPECT_TRUE(container.HasItem(u"\uFFFD.txt"));
    EXPECT_EQ(ReadItem(u"\uFFFD.txt"), "name");
}

TEST_F(OCFContainerTest, CopiesAnItemIntoACallerStream)
{
    ASSERT_EQ(OpenArchive("bzip2.zip"), 0);
    IEosStream* target = nullptr;
    ASSERT_EQ(CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, 0, &target), 0);
    // Owns the stream made above while target stays a plain pointer, whose address OpenItem needs.
    std::unique_ptr<IEosStream> owner(target);
    EXPECT_EQ(container.OpenItem(u"a.txt", &target), 0);
    // The stream comes back closed and already filled: 5 bytes, the length of "first".
    EXPECT_FALSE(target->IsOpen());
    EXPECT_EQ(target->GetSize(), 5);
}

TEST_F(OCFContainerTest, OpenErrors)
{
    EXPECT_EQ(container.Open(nullptr), 5);
    EXPECT_EQ(container.Open(u""), 5);
    EXPECT_NE(container.Open(u"/nonexistent/book.epub"), 0);
    // An empty work folder is replaced by some non-empty one.
    COCFContainer noFolder(u"");
    EXPECT_FALSE(noFolder.TempFolder().empty());
}

// A directory of thousands of items, named out of order and some twice: every
// name is found with its later data, the names list in the order of the data.
TEST_F(OCFContainerTest, ManyItemsAreFoundByName)
{
    constexpr int kItems = 3000;
    std::string archive;
    std::vector<std::string> order;
    for (int i = 0; i < kItems; ++i) {
        // 7919 shares no factor with 3000, so each number from 0 to 2999 comes up exactly once,
        // out of order: 0, 1919, 838 and so on.
        const int n = (i * 7919) % kItems;
        order.push_back("OEBPS/p" + std::to_string(n) + ".xhtml");
        storedzip::AppendEntry(archive, order.back(), "page " + std::to_string(n));
    }
    // Appends 30 names a second time with other data, so the archive holds 3030 entries under 3000
    // names.
    for (int n = 0; n < kItems; n += 100)
        storedzip::AppendEntry(archive, "OEBPS/p" + std::to_string(n) + ".xhtml", "again " + std::to_string(n));
    ASSERT_EQ(container.ReadDirectory(storedzip::ArchiveStream(archive)), 0);
    for (int n = 0; n < kItems; ++n) {
        const std::u16string name = U16("OEBPS/p" + std::to_string(n) + ".xhtml");
        ASSERT_TRUE(container.HasItem(name.c_str())) << n;
        EXPECT_EQ(ReadItem(name.c_str()), (n % 100 ? "page " : "again ") + std::to_string(n));
    }
    // Near misses: one past the last number, a prefix of a real name, and a real name with a
    // character added.
    EXPECT_FALSE(container.HasItem(u"OEBPS/p3000.xhtml"));
    EXPECT_FALSE(container.HasItem(u"OEBPS/p1"));
    EXPECT_FALSE(container.HasItem(u"OEBPS/p1.xhtml2"));
    const std::vector<std::u16string> names = container.ItemNames();
    ASSERT_EQ(names.size(), static_cast<std::size_t>(kItems));
    // A name given twice lists where its later data lie, after all the others.
    std::vector<std::u16string> expected;
    // "OEBPS/p" is 7 characters long and stoi stops at the dot, so this recovers the number.
    // Multiples of 100 are left out here because their later entries put them at the end, in
    // rising order.
    for (const std::string& name : order)
        if (std::stoi(name.substr(7)) % 100)
            expected.push_back(U16(name));
    for (int n = 0; n < kItems; n += 100)
        expected.push_back(U16("OEBPS/p" + std::to_string(n) + ".xhtml"));
    EXPECT_EQ(names, expected);
    // Closing drops the directory, so lookups fail and the names list is empty.
    container.Close();
    EXPECT_FALSE(container.HasItem(u"OEBPS/p1.xhtml"));
    EXPECT_TRUE(container.ItemNames().empty());
}

// An archive that breaks off in a header fails, and keeps the items read before.
TEST_F(OCFContainerTest, ItemsBeforeABreakStayFindable)
{
    std::string archive;
    // b.txt comes before a.txt, so the names are not in sorted order when the read breaks off;
    // lookup must work all the same.
    storedzip::AppendEntry(archive, "b.txt", "bee");
    storedzip::AppendEntry(archive, "a.txt", "ay");
    storedzip::AppendEntry(archive, "cut-name.txt", "");
    // The name has 12 characters and no data follow it, so cutting 8 bytes leaves "cut-" at the
    // end.
    archive.resize(archive.size() - 8);  // the last name breaks off
    EXPECT_NE(container.ReadDirectory(storedzip::ArchiveStream(archive)), 0);
    EXPECT_TRUE(container.HasItem(u"a.txt"));
    EXPECT_TRUE(container.HasItem(u"b.txt"));
    EXPECT_FALSE(container.HasItem(u"cut-name.txt"));
    EXPECT_EQ(ReadItem(u"a.txt"), "ay");
}

// Opens the directory of `bytes` and reads every item it lists; any code may come back.
void ReadEverything(const std::string& bytes)
{
    COCFContainer container(u"/work");
    // release() gives up ownership, so the stream passes to the container. A nonzero code ends the
    // attempt, which means items are read only from prefixes whose directory loads.
    if (container.ReadDirectory(MemoryStream(bytes).release()) != 0)
        return;
    for (const std::u16string& name : container.ItemNames()) {
        IEosStream* item = nullptr;
        // The order matters: item is valid only after OpenItem returns 0. A refused item does not
        // stop the others from being tried.
        if (container.OpenItem(name.c_str(), &item) != 0 || item->Open(EOS_MODE_READ) != 0)
            continue;
        char buffer[512];
        int64_t got = 0;
        // The bytes are thrown away; the loop is there to drive the reading code to the end or to
        // an error.
        while (item->Read(buffer, sizeof buffer, got) == 0 && got > 0) {
        }
        item->Close();
    }
}

// Every prefix of an archive opens or fails with a code; none crashes.
TEST_F(OCFContainerTest, TruncatedArchivesGiveCodes)
{
    for (const char* archive : {"descriptors.zip", "valid_book.epub"}) {
        std::ifstream in(Book(archive), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A missing file would read as empty and the loop below would pass without testing
        // anything.
        ASSERT_GT(bytes.size(), 100u) << archive;
        // Runs from the empty input up to one byte short of the whole archive, building a new
        // container for each length.
        for (std::size_t length = 0; length < bytes.size(); ++length)
            ReadEverything(bytes.substr(0, length));
    }
}

}  // namespace

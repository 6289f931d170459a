// Writing ZID files: index repair stored on a write, items replaced and
// appended, the checks that refuse a write, FFN and media records added.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <numeric>

#include "ZidTestSupport.h"
#include "razuz/RazuzAzav.h"

using namespace zidtest;

namespace {

// The values repeat after 251 bytes, a length that does not divide block sizes such as 2048, so
// data shifted by a block shows up. With salt 9 it starts 9, 16, 23.
std::vector<uint8_t> Pattern(size_t n, uint8_t salt)
{
    std::vector<uint8_t> out(n);
    for (size_t k = 0; k < n; ++k)
        out[k] = static_cast<uint8_t>((k * 7 + salt) % 251);
    return out;
}

// Returns the library's result, which the tests expect to be 1 for a stored item and 0 for a
// refused write.
int SetItem(const std::string& path, int type, const std::vector<uint8_t>& data)
{
    return SetZIDItemData(Wide(path).c_str(), type, nullptr, data.data(), static_cast<int>(data.size()));
}

TEST(ZidRepair, AnIndexOutOfOrderIsRepairedInMemoryAndStoredByAWrite)
{
    Folder folder;
    const std::string path = folder.Path("r.zid");
    // Data at 1722, 3000 and 5000; the index lists them 5000, 3000, 1722,
    // and bytes follow the last item.
    WriteZid(R"({"items": [
        {"type": 7, "offset": 1722, "content": {"fill": {"n": 100, "byte": 1}}},
        {"type": 2, "offset": 3000, "content": {"fill": {"n": 200, "byte": 2}}},
        {"type": 99, "offset": 5000, "content": {"fill": {"n": 300, "byte": 3}}}],
        "index_order": [2, 1, 0], "trailer": "deadbeef"})",
             path);
    const std::vector<uint8_t> before = ReadBytes(path);
    // The reader and the library have to agree on the content although the index is out of order.
    EXPECT_EQ(Comparable(ReaderDump(path)), LibraryDump(path));
    EXPECT_EQ(before, ReadBytes(path)) << "reading changed the file";

    // A write of the same bytes stores the repaired index and cuts the file.
    ASSERT_EQ(1, SetItem(path, 7, std::vector<uint8_t>(100, 1)));
    // The entries now run by rising offset, and the data has stayed where it was.
    EXPECT_EQ((std::vector<std::string>{"item 7 0000000000000000 1722 100", "item 2 0000000000000000 3000 200",
                                        "item 99 0000000000000000 5000 300"}),
              ReaderItems(path));
    // The last item ends at 5000 + 300 = 5300, so the four trailer bytes are gone.
    EXPECT_EQ(5300u, ReadBytes(path).size());
}

TEST(ZidRepair, AnItemAtOffsetZeroGoesOnlyWithARepair)
{
    Folder folder;
    const std::string path = folder.Path("z.zid");
    // In order: the empty item at offset 0 stays.
    WriteZid(R"({"layout": "2x", "major": 2, "items": [{"type": 2, "offset": 0},
        {"type": 7, "content": {"hex": "41"}}, {"type": 99, "content": {"hex": "42"}}]})", path);
    // The offsets already rise from 0, so this write has no reason to repair the index and keeps
    // all three entries.
    ASSERT_EQ(1, SetItem(path, 99, {0x43}));
    EXPECT_EQ(3u, ReaderItems(path).size());
    EXPECT_EQ("item 2 0000000000000000 0 0", ReaderItems(path)[0]);
    // Out of order: it disappears.
    WriteZid(R"({"items": [{"type": 2, "offset": 0}, {"type": 7, "content": {"hex": "41"}},
        {"type": 99, "content": {"hex": "42"}}], "index_order": [2, 0, 1], "first": 1800})", path);
    ASSERT_EQ(1, SetItem(path, 99, {0x43}));
    // The index order [2, 0, 1] lists offsets 1801, 0 and 1800. Sorting them drops the entry at 0
    // and leaves the one-byte items at 1800 and 1801.
    EXPECT_EQ((std::vector<std::string>{"item 7 0000000000000000 1800 1", "item 99 0000000000000000 1801 1"}),
              ReaderItems(path));
}

// Growing an item has to move the items behind it, and shrinking the last one has to shorten the
// file; the bytes are checked as well as the index.
TEST(ZidReplace, AMiddleItemGrowsAndTheLastShrinks)
{
    Folder folder;
    const std::string path = folder.Path("g.zid");
    WriteZid(R"({"items": [{"type": 7, "content": {"fill": {"n": 50, "byte": 1}}},
        {"type": 2, "content": {"fill": {"n": 60, "byte": 2}}},
        {"type": 99, "content": {"fill": {"n": 70, "byte": 3}}},
        {"type": 98, "content": {"fill": {"n": 80, "byte": 4}}}]})", path);
    const std::vector<uint8_t> grown = Pattern(1000, 9);
    ASSERT_EQ(1, SetItem(path, 2, grown));
    // Item 2 grows from 60 to 1000 bytes, so the two after it move up by 940: 1772 + 1000 = 2772,
    // then 2772 + 70 = 2842. Item 7 in front keeps its place.
    EXPECT_EQ((std::vector<std::string>{"item 7 0000000000000000 1722 50", "item 2 0000000000000000 1772 1000",
                                        "item 99 0000000000000000 2772 70", "item 98 0000000000000000 2842 80"}),
              ReaderItems(path));
    const std::vector<uint8_t> bytes = ReadBytes(path);
    // The last item ends the file: 2842 + 80 = 2922. This stops the test before the iterators
    // below could run past a shorter file.
    ASSERT_EQ(2922u, bytes.size());
    EXPECT_EQ(grown, std::vector<uint8_t>(bytes.begin() + 1772, bytes.begin() + 2772));
    EXPECT_EQ(std::vector<uint8_t>(70, 3), std::vector<uint8_t>(bytes.begin() + 2772, bytes.begin() + 2842));
    EXPECT_EQ(std::vector<uint8_t>(80, 4), std::vector<uint8_t>(bytes.begin() + 2842, bytes.end()));
    EXPECT_EQ(std::vector<uint8_t>(50, 1), std::vector<uint8_t>(bytes.begin() + 1722, bytes.begin() + 1772));

    // The last item shorter: the file ends with it.
    ASSERT_EQ(1, SetItem(path, 98, {5, 6}));
    // 2842 + 2 = 2844, with nothing left over from the old 80 bytes.
    EXPECT_EQ(2844u, ReadBytes(path).size());
    EXPECT_EQ("item 98 0000000000000000 2842 2", ReaderItems(path)[3]);
}

TEST(ZidWrite, RefusedWritesLeaveTheFileAlone)
{
    Folder folder;
    const std::string path = folder.Path("w.zid");
    // Each case is a file whose state alone has to make a write fail. In the overlap case, for
    // example, the first item covers 1722 to 1725 while the second is listed at 1724; in the
    // truncated case, one of the two bytes at 1722 is missing.
    const struct {
        const char* name;
        const char* json;
        bool itemWritesOnly = false;  // media writes skip the checks of item writes
    } cases[] = {
        {"item 0 inside the 4.0 index area", R"({"first": 1700, "items": [{"type": 7, "content": {"hex": "41"}}]})",
         true},
        {"an empty index", R"({"items": []})"},
        {"a 2.x file without room for an item", R"({"layout": "2x", "major": 2, "items": [
            {"type": 7, "content": {"hex": "41"}}]})"},
        {"a full 4.0 index", nullptr},
        {"data past the end", R"({"items": [{"type": 7, "content": {"hex": "4142"}}], "truncate": 1723})"},
        {"overlapping items", R"({"items": [{"type": 7, "content": {"hex": "41424344"}},
            {"type": 2, "index_offset": 1724, "content": {"hex": "00"}}]})"},
    };
    // The layout for the case with a null JSON pointer: 100 one-byte items, built in a loop as it
    // is too long to write out.
    std::string full = R"({"items": [)";
    for (int k = 0; k < 100; ++k)
        full += std::string(k ? "," : "") + R"({"type": 50, "content": {"hex": "01"}})";
    full += "]}";
    for (const auto& c : cases) {
        WriteZid(c.json ? c.json : full, path);
        const std::vector<uint8_t> before = ReadBytes(path);
        // None of the layouts contains type 3, so this asks for a new item and not for a
        // replacement.
        EXPECT_EQ(0, SetItem(path, 3, {1, 2, 3})) << c.name;
        EXPECT_EQ(0, SetCoverData(Wide(path).c_str(), before.data(), 4)) << c.name;
        // Compared before the media calls too, so a change can be traced to the item writes.
        EXPECT_EQ(before, ReadBytes(path)) << c.name;
        if (c.itemWritesOnly)
            continue;
        // The record is all zero and has no data, so the refusal has to come without any bytes to
        // store.
        __tagMEDIAINFO info{};
        EXPECT_EQ(0, AddOneMediaData(Wide(path).c_str(), info, nullptr)) << c.name;
        // Two bytes of data are announced, and the file's own first bytes serve as the source.
        __tagFFNMEDIAINFO entry{1, 0, 2};
        EXPECT_EQ(0, AddOneFFNMediaData(Wide(path).c_str(), entry, before.data())) << c.name;
        EXPECT_EQ(before, ReadBytes(path)) << c.name;
    }
}

TEST(ZidWrite, AnotherWriterHoldingTheFileMakesAWriteFail)
{
    Folder folder;
    const std::string path = folder.Path("lock.zid");
    WriteZid(R"({"items": [{"type": 7, "content": {"hex": "41"}}]})", path);
    const std::vector<uint8_t> before = ReadBytes(path);
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // An flock belongs to the open file description, so this lock blocks the library's own open of
    // the file even within one process.
    ASSERT_EQ(0, ::flock(fd, LOCK_EX));
    // The write has to give up at once: this same thread holds the lock, so waiting for it would
    // hang the test.
    EXPECT_EQ(0, SetItem(path, 7, {1, 2}));
    EXPECT_EQ(before, ReadBytes(path));
    ::close(fd);
    // Closing the descriptor released the lock, and the same call now succeeds, which shows that
    // the lock was what made it fail.
    EXPECT_EQ(1, SetItem(path, 7, {1, 2}));
}

TEST(ZidWrite, CatalogueAndLinksRoundTrip)
{
    Folder folder;
    const std::string path = folder.Path("set.zid");
    WriteZid(R"({"items": [{"type": 99, "content": {"hex": "00"}}]})", path);
    const std::u16string p = Wide(path);
    std::vector<__tagCATALOGNODE> nodes(12);
    for (size_t k = 0; k < nodes.size(); ++k) {
        // Clears the unused title bytes and any padding too, because the records are compared
        // whole with memcmp further down.
        std::memset(static_cast<void*>(&nodes[k]), 0, sizeof nodes[k]);
        nodes[k].number = static_cast<uint16_t>(k + 1);
        nodes[k].page = static_cast<int32_t>(k * 2);
        nodes[k].destKind = 1;
        // Multiples of 0.5 are exact in a double, so the values can be compared bit by bit.
        nodes[k].dest[0] = 0.5 * static_cast<double>(k);
        std::snprintf(nodes[k].title, sizeof nodes[k].title, "node %zu", k);
    }
    ASSERT_EQ(1, SetCatalog(p.c_str(), nodes.data(), static_cast<int>(nodes.size())));
    int count = 0;
    // Asks for the count alone; the assertion on 12 protects the fixed-size buffer filled next.
    ASSERT_EQ(1, GetCatalog(p.c_str(), nullptr, &count));
    ASSERT_EQ(12, count);
    std::vector<__tagCATALOGNODE> back(12);
    ASSERT_EQ(1, GetCatalog(p.c_str(), back.data(), &count));
    EXPECT_EQ(0, std::memcmp(nodes.data(), back.data(), 12 * sizeof(__tagCATALOGNODE)));

    std::vector<__tagGOTOPAGELINK> go(2);
    for (size_t k = 0; k < go.size(); ++k) {
        // Zeroed for the same reason as the catalogue nodes: fields not set here take part in the
        // memcmp as well.
        std::memset(static_cast<void*>(&go[k]), 0, sizeof go[k]);
        go[k].head.kind = kZidLinkGoToPage;
        go[k].head.ownerPage = 1;
        go[k].head.value11 = 255;
        go[k].destPage = static_cast<int32_t>(k + 3);
        go[k].flag = 1;
    }
    ASSERT_EQ(1, SetHyperLink(p.c_str(), go.data(), 2, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0));
    // The first entry tells of the two records that fit in the buffer; the other five kinds have
    // null buffers and counts of 0.
    int c[6] = {2, 0, 0, 0, 0, 0};
    std::vector<__tagGOTOPAGELINK> read(2);
    ASSERT_EQ(1, GetHyperLink(p.c_str(), read.data(), &c[0], nullptr, &c[1], nullptr, &c[2], nullptr, &c[3], nullptr,
                              &c[4], nullptr, &c[5]));
    // All six counts are checked, so a link stored under a wrong kind would show up here.
    EXPECT_EQ((std::vector<int>{2, 0, 0, 0, 0, 0}), std::vector<int>(c, c + 6));
    EXPECT_EQ(0, std::memcmp(go.data(), read.data(), 2 * sizeof(__tagGOTOPAGELINK)));
    // An address of 1023 characters fills its field, the zero byte last.
    std::vector<__tagADDRESSLINK> address(1);
    std::memset(static_cast<void*>(&address[0]), 0, sizeof address[0]);
    address[0].head.kind = kZidLinkAddress;
    std::memset(address[0].address, 'a', 1023);
    ASSERT_EQ(1, SetHyperLink(p.c_str(), nullptr, 0, address.data(), 1, nullptr, 0, nullptr, 0, nullptr, 0, nullptr,
                              0));
    // Checks the catalogue and the links through the separate reader too, so an error shared by
    // the library's own writing and reading does not pass unseen.
    EXPECT_EQ(Comparable(ReaderDump(path)), LibraryDump(path));
}

TEST(ZidMediaWrite, AddOneMediaDataTwice)
{
    Folder folder;
    const std::string path = folder.Path("media.zid");
    WriteZid(R"({"items": [{"type": 99, "content": {"hex": "00"}}, {"type": 98, "content": {"hex": "0102"}}]})",
             path);
    const std::u16string p = Wide(path);
    // The identifiers also set the sizes: 5 gives 500 bytes of type 1, and 6 gives 600 bytes of
    // type 51. Different sizes and salts keep the two records from being mistaken for each other.
    for (uint32_t id : {5u, 6u}) {
        __tagMEDIAINFO info{};
        std::memset(static_cast<void*>(&info), 0, sizeof info);
        info.version = 1;
        info.type = id == 5 ? 1 : 51;
        info.identifier = id;
        std::snprintf(info.name, sizeof info.name, "m%u", id);
        const std::vector<uint8_t> data = Pattern(id * 100, static_cast<uint8_t>(id));
        // The length goes in the record, as the call has no size argument of its own.
        info.length = static_cast<uint32_t>(data.size());
        ASSERT_EQ(1, AddOneMediaData(p.c_str(), info, data.data()));
    }
    int count = 0;
    ASSERT_EQ(1, GetMediaInfoList(p.c_str(), nullptr, &count));
    EXPECT_EQ(2, count);
    std::vector<uint8_t> data(600);
    // Fetches the second record, whose data has to be found behind that of the first.
    ASSERT_EQ(1, GetMediaData(p.c_str(), 6, 600, data.data()));
    EXPECT_EQ(Pattern(600, 6), data);
    EXPECT_EQ(Comparable(ReaderDump(path)), LibraryDump(path));
    // The file started with two items, and the two additions together may bring in just one more.
    EXPECT_EQ(3u, ReaderItems(path).size());
}

TEST(ZidFfn, EntriesOfZeroOneAndTwoBlocksRoundTrip)
{
    Folder folder;
    const std::string path = folder.Path("ffn.zid");
    WriteZid(R"({"items": [{"type": 99, "content": {"hex": "00"}}]})", path);
    const std::u16string p = Wide(path);
    // No data, exactly one block of 2048 bytes, and one byte more, which needs a second block.
    const size_t lengths[] = {0, 2048, 2049};
    for (size_t k = 0; k < 3; ++k) {
        const std::vector<uint8_t> data = Pattern(lengths[k], static_cast<uint8_t>(k));
        // The 12345 is an arbitrary offset that is not expected back; the offsets used below are
        // those read from the file.
        __tagFFNMEDIAINFO entry{static_cast<uint32_t>(k + 10), 12345, static_cast<uint32_t>(lengths[k])};
        ASSERT_EQ(1, AddOneFFNMediaData(p.c_str(), entry, data.data())) << lengths[k];
    }
    int count = 0;
    ASSERT_EQ(1, GetFFNMediaInfoList(p.c_str(), nullptr, &count));
    ASSERT_EQ(3, count);
    std::vector<__tagFFNMEDIAINFO> entries(3);
    ASSERT_EQ(1, GetFFNMediaInfoList(p.c_str(), entries.data(), &count));
    for (size_t k = 0; k < 3; ++k) {
        // Checked before the buffer is sized by it, and it has to be the length passed in, not one
        // rounded up to whole blocks.
        EXPECT_EQ(lengths[k], entries[k].length);
        std::vector<uint8_t> out(entries[k].length);
        ASSERT_EQ(1, GetFFNMediaData(p.c_str(), entries[k], out.data()));
        EXPECT_EQ(Pattern(lengths[k], static_cast<uint8_t>(k)), out);
    }
    // The independent reader deciphers the same bytes.
    EXPECT_EQ(Comparable(ReaderDump(path)), LibraryDump(path));
    // The byte after the first full block is enciphered like the first byte.
    const std::vector<uint8_t> file = ReadBytes(path);
    // Takes the second item's line, "item TYPE ID OFFSET LENGTH", apart at the spaces; the id is
    // read as text because it is hex with leading zeros.
    std::istringstream item(ReaderItems(path)[1]);
    std::string word, id;
    int type = 0;
    size_t offset = 0;
    item >> word >> type >> id >> offset;
    // Makes sure the line is that of the item holding the FFN data before its offset is used.
    ASSERT_EQ(19, type);
    // The entry's offset counts from the start of the item, so the item's own offset in the file
    // is added.
    const size_t third = offset + entries[2].offset;
    const std::vector<uint8_t> plain = Pattern(2049, 2);
    // XORing a stored byte with its plain byte leaves the key byte, and both positions must give
    // the same one. The plain bytes are 2 at index 0 and (2048 * 7 + 2) % 251 = 31 at index 2048,
    // so the stored bytes themselves differ.
    EXPECT_EQ(file[third] ^ plain[0], file[third + 2048] ^ plain[2048]);
}

}  // namespace

namespace {

// A writer killed halfway through its copy (the file-size limit stops it)
// leaves the file as it was.
TEST(ZidWrite, AnInterruptedWriteLeavesTheFileAsItWas)
{
    Folder folder;
    const std::string path = folder.Path("big.zid");
    // The 3000000 bytes of the last item make a copy of the file far larger than the limit set
    // below.
    WriteZid(R"({"items": [{"type": 7, "content": {"hex": "41"}}, {"type": 99, "content": {"fill": {"n": 3000000}}}]})",
             path);
    const std::vector<uint8_t> before = ReadBytes(path);
    WriteBytes(folder.Path("one.bin"), {1, 2});
    int status = 0;
    // The limit is set in a shell of its own, so the test process is not bound by it, and exec
    // hands it on to the tool. 1024 blocks are at most 1 MiB, whether the shell counts in 512 or
    // 1024 bytes.
    RunCommand("sh -c \"ulimit -f 1024; exec '" + std::string(RAZUZ_TOOL) + "' item '" + path + "' 7 - '" +
                   folder.Path("one.bin") + "'\" 2>/dev/null",
               &status);
    // Any status but zero will do, since a death by signal may come back as -1 or as a shell's
    // exit code.
    EXPECT_NE(0, status);
    EXPECT_EQ(before, ReadBytes(path));
    // The next write succeeds beside whatever the killed one left.
    EXPECT_EQ(1, SetZIDItemData(Wide(path).c_str(), 7, nullptr, before.data(), 1));
}

}  // namespace

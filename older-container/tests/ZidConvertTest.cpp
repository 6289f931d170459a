// Convert2XTo40: the 4.0 layout, the version-3 catalogue, and the old store's
// links and LZW media (coded by Ghostscript's /LZWEncode) taken over.
#include <gtest/gtest.h>

#include "ZidTestSupport.h"
#include "razuz/RazuzAzav.h"

using namespace zidtest;

namespace {

std::string HexOf(const std::vector<uint8_t>& bytes)
{
    return Hex(bytes.data(), bytes.size());
}

// The same n and seed give the same bytes on every run, as the generator wraps in 32 bits.
std::vector<uint8_t> MediaBytes(size_t n, unsigned seed)
{
    std::vector<uint8_t> out(n);
    uint32_t x = seed;
    for (size_t k = 0; k < n; ++k) {
        x = x * 1103515245u + 12345u;
        // Runs and noise, so that the coder builds long strings and resets its table.
        out[k] = (k / 64) % 3 == 0 ? static_cast<uint8_t>('A' + k % 5) : static_cast<uint8_t>(x >> 24);
    }
    return out;
}

TEST(ZidConvert, TheLayoutMovesEveryItemBehindTheNewIndexArea)
{
    Folder folder;
    const std::string path = folder.Path("old.zid");
    WriteZid(R"({"layout": "2x", "major": 2, "minor": 0, "items": [
        {"type": 7, "content": {"fill": {"n": 30, "byte": 1}}},
        {"type": 2, "content": {"hex": "424d0102"}},
        {"type": 99, "content": {"fill": {"n": 10, "byte": 9}}}]})",
             path);
    const std::vector<uint8_t> before = ReadBytes(path);
    ASSERT_EQ(1, Convert2XTo40(Wide(path).c_str()));
    const std::vector<uint8_t> after = ReadBytes(path);
    // The items stand one behind the other from 1722 on: 1722 + 30 = 1752, and 1752 + 4 = 1756.
    // Their order and lengths are those of the old file.
    EXPECT_EQ((std::vector<std::string>{"item 7 0000000000000000 1722 30", "item 2 0000000000000000 1752 4",
                                        "item 99 0000000000000000 1756 10"}),
              ReaderItems(path));
    // The data began at 73 and now begin at 1722, so the file grows by the difference, 1649, and
    // by nothing else.
    ASSERT_EQ(before.size() + 1649, after.size());
    EXPECT_EQ(std::vector<uint8_t>(before.begin() + 73, before.end()),
              std::vector<uint8_t>(after.begin() + 1722, after.end()));
    // The stretch between the old and the new start of the data must be zeros, with no leftovers
    // of the items that used to lie there.
    EXPECT_EQ(std::vector<uint8_t>(1722 - 73, 0), std::vector<uint8_t>(after.begin() + 73, after.begin() + 1722));
    EXPECT_EQ(3, after[14]);
    EXPECT_EQ(0, after[15]);
    // The two bytes are put together low byte first; 1700 is 22 less than the 1722 where the data
    // start.
    EXPECT_EQ(1700, after[16] | after[17] << 8);
    char16_t text[kZidVersionTextUnits];
    // The minor version starts at 9, so the 0 expected below shows that the call wrote it.
    uint8_t major = 0, minor = 9;
    GetZIDVersion(Wide(path).c_str(), text, &major, &minor);
    EXPECT_EQ(3, major);
    EXPECT_EQ(0, minor);

    // Already 4.0: nothing is written.
    ASSERT_EQ(1, Convert2XTo40(Wide(path).c_str()));
    EXPECT_EQ(after, ReadBytes(path));
}

TEST(ZidConvert, TheOldStoreBecomesLinksAndDecodedMedia)
{
    Folder folder;
    const std::string path = folder.Path("store.zid");
    // Two long media and one of five bytes are used, so the decoder meets both long input and
    // input that ends almost at once.
    const std::vector<uint8_t> a = MediaBytes(70000, 1), b = MediaBytes(150000, 2), c = MediaBytes(5, 3);
    // The links mix one of each listed kind with a record of kind 9 and a sound whose name matches
    // no media. The checks below depend on the order of both links and media.
    std::string json = R"({"layout": "2x", "major": 2, "items": [
        {"type": 8, "content": {"catalog": {"version": 2, "nodes": [
            {"number": 1, "title": "一", "children": 1, "page": 1}, {"number": 2, "title": "二", "parent": 1, "page": 4}]}}},
        {"type": 255, "id": "aca0158405000000", "content": {"store": {"version": 2, "links": [
            {"kind": 1, "owner": 2, "dest": 7},
            {"kind": 9, "body": "0102030405"},
            {"kind": 2, "owner": 3, "name": "b.wav"},
            {"kind": 3, "owner": 4, "name": "c.avi", "extra": 77},
            {"kind": 4, "owner": 5, "address": "http://例子.cn/", "wide": true},
            {"kind": 2, "owner": 6, "name": "none.wav"}],
          "media": [
            {"type": 2, "name": "a.wav", "data": ")" + HexOf(a) + R"("},
            {"type": 2, "name": "b.wav", "data": ")" + HexOf(b) + R"("},
            {"type": 3, "name": "c.avi", "data": ")" + HexOf(c) + R"("}]}}},
        {"type": 99, "content": {"hex": "0a0b"}}]})";
    WriteZid(json, path);
    ASSERT_EQ(1, Convert2XTo40(Wide(path).c_str()));
    const std::u16string p = Wide(path);

    int count = 0;
    // Called twice, as the exports are meant to be used: first with a null array to learn the
    // count, then with an array of that size and the count as its capacity.
    ASSERT_EQ(1, GetCatalog(p.c_str(), nullptr, &count));
    ASSERT_EQ(2, count);
    std::vector<__tagCATALOGNODE> nodes(2);
    ASSERT_EQ(1, GetCatalog(p.c_str(), nodes.data(), &count));
    EXPECT_EQ(4, nodes[1].page);
    EXPECT_EQ(1, nodes[1].parent);
    EXPECT_EQ(0, nodes[1].destKind);

    ASSERT_EQ(1, GetMediaInfoList(p.c_str(), nullptr, &count));
    ASSERT_EQ(3, count);
    std::vector<__tagMEDIAINFO> infos(3);
    ASSERT_EQ(1, GetMediaInfoList(p.c_str(), infos.data(), &count));
    const std::vector<uint8_t>* expected[] = {&a, &b, &c};
    // The store's types 2, 2 and 3 come out as 1, 1 and 51, and the identifiers are given from 1
    // in the order of the store.
    const uint8_t types[] = {1, 1, 51};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(k + 1, infos[k].identifier);
        EXPECT_EQ(types[k], infos[k].type);
        // An assertion, because the buffer below takes its size from this length. GetMediaData
        // copies only when it is given exactly the stored length.
        ASSERT_EQ(expected[k]->size(), infos[k].length);
        std::vector<uint8_t> data(infos[k].length);
        ASSERT_EQ(1, GetMediaData(p.c_str(), static_cast<int>(k + 1), static_cast<int>(data.size()), data.data()));
        EXPECT_TRUE(data == *expected[k]) << "media " << k + 1 << " differs";
    }

    int n[6] = {};
    ASSERT_EQ(1, GetHyperLink(p.c_str(), nullptr, &n[0], nullptr, &n[1], nullptr, &n[2], nullptr, &n[3], nullptr,
                              &n[4], nullptr, &n[5]));
    // The store's kind 1 becomes a page link, 4 an address, 2 a sound and 3 a movie, which gives
    // 1, 1, 2 and 1. The kind 9 record is counted in no list, and the last two lists stay empty.
    EXPECT_EQ((std::vector<int>{1, 1, 2, 1, 0, 0}), std::vector<int>(n, n + 6));
    std::vector<__tagGOTOPAGELINK> go(1);
    std::vector<__tagADDRESSLINK> address(1);
    std::vector<__tagSOUNDLINK> sound(2);
    std::vector<__tagMOVIELINK> movie(1);
    // The counts from the call before serve as capacities here, and the arrays above are sized to
    // match them.
    ASSERT_EQ(1, GetHyperLink(p.c_str(), go.data(), &n[0], address.data(), &n[1], sound.data(), &n[2], movie.data(),
                              &n[3], nullptr, &n[4], nullptr, &n[5]));
    EXPECT_EQ(7, go[0].destPage);
    EXPECT_EQ(2, go[0].head.ownerPage);
    EXPECT_EQ(2u, sound[0].mediaId);  // b.wav is the store's second media
    EXPECT_STREQ("b.wav", sound[0].head.mediaName);
    EXPECT_EQ(0u, sound[1].mediaId);  // no media of that name
    EXPECT_EQ(3u, movie[0].mediaId);
    EXPECT_EQ(77u, movie[0].extra);
    EXPECT_EQ("687474703a2f2fc0fdd7d32e636e2f", Hex(reinterpret_cast<const uint8_t*>(address[0].address),
                                                    std::strlen(address[0].address)));
    // The store stays in the index, empty; the reader agrees on everything.
    bool emptyStore = false;
    // rfind with position 0 tests whether the line begins with this text, and the part from the
    // last space on is the item's length. Other items may come before or after it.
    for (const std::string& item : ReaderItems(path))
        emptyStore |= item.rfind("item 255 aca0158405000000 ", 0) == 0 && item.substr(item.rfind(' ')) == " 0";
    EXPECT_TRUE(emptyStore);
    EXPECT_EQ(Comparable(ReaderDump(path)), LibraryDump(path));
}

TEST(ZidConvert, StoresWithoutMediaOfVersionOneOrCutShort)
{
    Folder folder;
    const std::string path = folder.Path("s.zid");
    // Version 1: no size fields; no media part, so sounds refer to nothing.
    WriteZid(R"({"layout": "2x", "major": 1, "items": [{"type": 255, "id": "aca0158405000000", "content": {"store": {
        "version": 1, "links": [{"kind": 2, "name": "x.wav", "version": 1}, {"kind": 1, "dest": 3, "version": 1}]}}}]})",
             path);
    ASSERT_EQ(1, Convert2XTo40(Wide(path).c_str()));
    // These are capacities going in: one sound and one page link, and 0 for the lists whose arrays
    // are null.
    int n[6] = {1, 0, 1, 0, 0, 0};
    std::vector<__tagSOUNDLINK> sound(1);
    std::vector<__tagGOTOPAGELINK> go(1);
    ASSERT_EQ(1, GetHyperLink(Wide(path).c_str(), go.data(), &n[0], nullptr, &n[1], sound.data(), &n[2], nullptr,
                              &n[3], nullptr, &n[4], nullptr, &n[5]));
    EXPECT_EQ(0u, sound[0].mediaId);
    EXPECT_EQ(3, go[0].destPage);

    // A store whose count promises more than it holds: the layout is done,
    // the store is left alone, and the result is 0.
    WriteZid(R"({"layout": "2x", "major": 2, "items": [{"type": 255, "id": "aca0158405000000", "content": {"store": {
        "count": 5, "links": [{"kind": 1, "dest": 3}]}}}]})",
             path);
    EXPECT_EQ(0, Convert2XTo40(Wide(path).c_str()));
    char16_t text[kZidVersionTextUnits];
    uint8_t major = 0, minor = 0;
    GetZIDVersion(Wide(path).c_str(), text, &major, &minor);
    // The result was 0, yet the header already says 3, so a caller cannot take a 0 to mean that
    // the file is unchanged.
    EXPECT_EQ(3, major);
    // No link item was made from the store that was left alone.
    EXPECT_EQ(0, GetHyperLink(Wide(path).c_str(), nullptr, &n[0], nullptr, &n[1], nullptr, &n[2], nullptr, &n[3],
                              nullptr, &n[4], nullptr, &n[5]));
}

TEST(ZidConvert, FilesThatCannotBeConvertedStayAsTheyAre)
{
    Folder folder;
    const std::string path = folder.Path("n.zid");
    std::string many = R"({"layout": "2x", "major": 2, "items": [)";
    // A comma goes before every item but the first, as JSON allows none at the end.
    for (int k = 0; k < 101; ++k)
        many += std::string(k ? "," : "") + R"({"type": 50, "content": {"hex": "01"}})";
    many += "]}";
    // The null entry stands for the long text built above, which is put in its place inside the
    // loop.
    const char* cases[] = {
        nullptr,  // 101 items do not fit the 4.0 index
        R"({"layout": "2x", "major": 2, "items": [{"type": 7, "content": {"hex": "4142"}}], "truncate": 40})",
        R"({"layout": "2x", "major": 2, "items": []})",
    };
    for (const char* json : cases) {
        WriteZid(json ? json : many, path);
        const std::vector<uint8_t> before = ReadBytes(path);
        EXPECT_EQ(0, Convert2XTo40(Wide(path).c_str())) << (json ? json : "101 items");
        EXPECT_EQ(before, ReadBytes(path));
    }
    // Four bytes of a foreign file; here only the result is checked.
    WriteBytes(path, {'%', 'P', 'D', 'F'});
    EXPECT_EQ(0, Convert2XTo40(Wide(path).c_str()));
}

TEST(ZidTool, ShowsVersionCatalogueAndConverts)
{
    Folder folder;
    const std::string path = folder.Path("t.zid");
    WriteZid(R"({"layout": "2x", "major": 2, "items": [{"type": 8, "content": {"catalog": {"version": 2, "nodes": [
        {"number": 1, "title": "Intro", "page": 3}]}}}]})", path);
    // Starts at -1, so the first check of 0 shows that RunCommand set it.
    int status = -1;
    EXPECT_EQ("Korrind ZID 2.0\n", RunCommand(std::string(RAZUZ_TOOL) + " version '" + path + "'", &status));
    EXPECT_EQ(0, status);
    EXPECT_EQ("1 0 0 3 Intro\n", RunCommand(std::string(RAZUZ_TOOL) + " get catalog '" + path + "'", &status));
    RunCommand(std::string(RAZUZ_TOOL) + " convert '" + path + "'", &status);
    EXPECT_EQ(0, status);
    // After the conversion the line has one more number, a 0 before the title, while number and
    // page are as they were.
    EXPECT_EQ("1 0 0 3 0 Intro\n", RunCommand(std::string(RAZUZ_TOOL) + " get catalog '" + path + "'", &status));
    RunCommand(std::string(RAZUZ_TOOL) + " get links '" + path + "' 2>/dev/null", &status);
    // The converted file has no link item, so asking for links ends with status 1.
    EXPECT_EQ(1, status);
    // The book information written whole and read back.
    const std::string info = folder.Path("info.bin");
    WriteBytes(info, std::vector<uint8_t>(1540, 'i'));
    RunCommand(std::string(RAZUZ_TOOL) + " set bookinfo '" + path + "' '" + info + "'", &status);
    EXPECT_EQ(0, status);
    EXPECT_EQ("length 1540\n", RunCommand(std::string(RAZUZ_TOOL) + " get bookinfo '" + path + "' '" +
                                              folder.Path("back.bin") + "'", &status));
    // Compares the bytes as well, since the printed length alone would not show a change in the
    // contents.
    EXPECT_EQ(ReadBytes(info), ReadBytes(folder.Path("back.bin")));
}

}  // namespace

// Reading ZID files: the library and the independent reader agree on every
// item of every file, and reading never changes a file.
#include <gtest/gtest.h>

#include "ZidTestSupport.h"
#include "razuz/RazuzAzav.h"

using namespace zidtest;

namespace {

// The name also becomes part of the test's name, and the json is a description for the file
// writer.
struct AgreementCase {
    const char* name;
    const char* json;
};

// The first case has items of eight types, with links out of kind order and media without data, so
// that one file takes the library through most of its readers. The others each set up one special
// layout: an old catalogue, a text version, an index out of order, or link records without a list.
const AgreementCase kAgreement[] = {
    {"a full 4.0 file", R"({"items": [
        {"type": 2, "content": {"hex": "89504e470d0a1a0a0000"}},
        {"type": 7, "content": {"bookinfo": {"title": "书名", "author": "Author", "pages": 12, "web": "http://x"}}},
        {"type": 8, "content": {"catalog": {"nodes": [
            {"number": 1, "title": "第一章", "children": 1, "page": 1, "kind": 1, "dest": [10.5, 20.25, 0, 0]},
            {"number": 2, "title": "1.1", "parent": 1, "page": 3, "kind": 5, "dest": [1, 2, 3, 4]}]}}},
        {"type": 9, "content": {"pageseg": {"records": ["01020304", "ff"]}}},
        {"type": 14, "content": {"links": {"records": [
            {"kind": 3, "owner": 2, "media": 7, "name": "a.wav"},
            {"kind": 1, "owner": 1, "dest": 9},
            {"kind": 2, "owner": 4, "address": "http://example.org/"},
            {"kind": 4, "owner": 5, "media": 8, "extra": 3, "name": "m.avi"}],
            "fifth": [{"owner": 6, "media": 2}], "sixth": [{"owner": 7, "v1": 5, "v2": 6}]}}},
        {"type": 15, "content": {"media": [
            {"id": 7, "type": 1, "name": "a.wav", "data": "52494646"},
            {"id": 8, "type": 51, "name": "m.avi", "data": "", "tail": [1, 2, 3, 4, 5]}]}},
        {"type": 19, "content": {"ffn": [{"id": 1, "data": "00112233"}, {"id": 2, "data": ""}]}},
        {"type": 99, "content": {"fill": {"n": 40, "byte": 7}}}]})"},
    {"a 2.x file with a version-2 catalogue", R"({"layout": "2x", "major": 2, "minor": 1, "items": [
        {"type": 8, "content": {"catalog": {"version": 2, "nodes": [
            {"number": 1, "title": "one", "page": 1, "extra1": 5, "extra2": 6}]}}},
        {"type": 2, "content": {"hex": "424d00"}}]})"},
    {"a version text in the header", R"({"layout": "2x", "text": "Korrind ZID V2.01", "items": [
        {"type": 8, "content": {"catalog": {"version": 1, "nodes": [{"number": 1, "title": "v1", "page": 2}]}}}, {"type": 99, "content": {"fill": {"n": 2000}}}]})"},
    {"an index out of order", R"({"items": [
        {"type": 7, "content": {"bookinfo": {"title": "t"}}},
        {"type": 2, "content": {"hex": "ffd8ffe0"}}], "index_order": [1, 0]})"},
    {"links of version 2 and a kind-7 record", R"({"items": [{"type": 14, "content": {"links": {"version": 2,
        "records": [{"kind": 7}, {"kind": 2, "address": "a"}, {"kind": 1, "dest": 2}]}}}]})"},
};

class Agreement : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(Agreement, TheLibraryReadsWhatTheIndependentReaderReadsAndChangesNothing)
{
    Folder folder;
    const std::string path = folder.Path("book.zid");
    WriteZid(GetParam().json, path);
    // Taken once the writer is done, so that a difference at the end can only come from the
    // reading.
    const std::vector<uint8_t> before = ReadBytes(path);
    // Comparable turns the reader's dump into the form that LibraryDump is compared with, so a
    // change to either output has to be matched there.
    const std::vector<std::string> expected = Comparable(ReaderDump(path));
    // Two readers that both found nothing would agree too. A file that cannot be read gives one
    // line, so more than one shows that items were really read.
    EXPECT_GT(expected.size(), 1u);
    EXPECT_EQ(expected, LibraryDump(path));
    EXPECT_EQ(before, ReadBytes(path));
}

// The same naming as for the damaged files: each character that is not a letter or digit becomes
// an underscore, so "a 2.x file" begins as a_2_x_file. Case names must stay different after that.
INSTANTIATE_TEST_SUITE_P(Files, Agreement, ::testing::ValuesIn(kAgreement),
                         [](const auto& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(ZidVersion, BytesOrTextAndEmptyForForeignFiles)
{
    Folder folder;
    const struct {
        const char* json;
        int major, minor;
    } cases[] = {
        {R"({"major": 4, "minor": 2, "items": []})", 4, 2},
        {R"({"layout": "2x", "text": "Korrind ZID 2.10", "items": []})", 2, 10},
        {R"({"layout": "2x", "text": "Korrind ZID V2.x", "items": []})", 0, 0},
    };
    for (const auto& c : cases) {
        const std::string path = folder.Path("v.zid");
        WriteZid(c.json, path);
        char16_t text[kZidVersionTextUnits];
        // Both start at 9, a value no case expects, so a number the call fails to write is
        // noticed.
        uint8_t major = 9, minor = 9;
        GetZIDVersion(Wide(path).c_str(), text, &major, &minor);
        EXPECT_EQ(u"Korrind ZID", std::u16string(text)) << c.json;
        EXPECT_EQ(c.major, major) << c.json;
        EXPECT_EQ(c.minor, minor) << c.json;
    }
    WriteBytes(folder.Path("x.zid"), {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The text starts with a letter, so the empty text expected below must have been written by
    // the call and cannot be left over.
    char16_t text[kZidVersionTextUnits] = {u'x'};
    uint8_t major = 9, minor = 9;
    GetZIDVersion(Wide(folder.Path("x.zid")).c_str(), text, &major, &minor);
    EXPECT_EQ(0, text[0]);
    EXPECT_EQ(0, major);
    EXPECT_EQ(0, minor);
}

// The length of the item decides how a version-1 catalogue is read. The three parts below go
// through an exact fit, a second catalogue behind the nodes, and one byte too many with no
// catalogue in it.
TEST(ZidCatalogue, VersionOneTakesASecondCatalogueWhenTheItemIsLonger)
{
    Folder folder;
    const std::string path = folder.Path("c.zid");
    // Exactly 2 * 81 + 6 bytes: the two version-1 nodes, widened.
    WriteZid(R"({"layout": "2x", "major": 2, "items": [{"type": 8, "content": {"catalog": {"version": 1,
        "nodes": [{"number": 1, "title": "a", "page": 1}, {"number": 2, "title": "b", "page": 2, "extra2": 9}]}}}, {"type": 99, "content": {"fill": {"n": 2000}}}]})",
             path);
    int count = 0;
    // The null array asks for the count alone; the second call below passes that count back as the
    // capacity.
    ASSERT_EQ(1, GetCatalogZID2X(Wide(path).c_str(), nullptr, &count));
    ASSERT_EQ(2, count);
    std::vector<__tagCATALOGNODE_ZID2X> nodes(2);
    ASSERT_EQ(1, GetCatalogZID2X(Wide(path).c_str(), nodes.data(), &count));
    EXPECT_STREQ("b", nodes[1].title);
    // The second node's extra2 comes through the widening with its value.
    EXPECT_EQ(9u, nodes[1].extra2);
    EXPECT_EQ(0, GetCatalog(Wide(path).c_str(), nullptr, &count));  // not a 4.0 file

    // One byte more: the reader looks for a second catalogue after the nodes.
    WriteZid(R"({"layout": "2x", "major": 2, "items": [{"type": 8, "content": {"catalog": {"version": 1,
        "nodes": [{"number": 1, "title": "a", "page": 1}],
        "second": {"version": 2, "nodes": [{"number": 1, "title": "x"}, {"number": 2, "title": "y"},
                                          {"number": 3, "title": "z"}]}}}}, {"type": 99, "content": {"fill": {"n": 2000}}}]})",
             path);
    // Reset, so that the 3 below cannot come from an earlier call.
    count = 0;
    ASSERT_EQ(1, GetCatalogZID2X(Wide(path).c_str(), nullptr, &count));
    // The three nodes of the second catalogue are the ones reported, not the single node of the
    // first, nor the four together.
    EXPECT_EQ(3, count);
    EXPECT_EQ(Comparable(ReaderDump(path)), LibraryDump(path));
    // With a stray byte and no second catalogue the item ends too soon.
    WriteZid(R"({"layout": "2x", "major": 2, "items": [{"type": 8, "content": {"catalog": {"version": 1,
        "nodes": [{"number": 1, "title": "a"}], "extra": "00"}}}, {"type": 99, "content": {"fill": {"n": 2000}}}]})",
             path);
    count = 5;
    // The count passed in is 5, so the 0 checked here is the result of the call and not a lack of
    // capacity.
    EXPECT_EQ(0, GetCatalogZID2X(Wide(path).c_str(), nullptr, &count));
}

TEST(ZidLinks, KindsInAnyOrderAndListsByVersion)
{
    Folder folder;
    const std::string a = folder.Path("a.zid");
    const std::string b = folder.Path("b.zid");
    WriteZid(R"({"items": [{"type": 14, "content": {"links": {"version": 3, "records": [
        {"kind": 3, "media": 4}, {"kind": 1, "dest": 5}, {"kind": 2, "address": "u"}],
        "fifth": [{"media": 1}]}}}]})", a);
    WriteZid(R"({"items": [{"type": 14, "content": {"links": {"version": 3, "records": [
        {"kind": 1, "dest": 5}, {"kind": 2, "address": "u"}, {"kind": 3, "media": 4}],
        "fifth": [{"media": 1}]}}}]})", b);
    // The two files hold the same links in the order 3, 1, 2 and in the order 1, 2, 3. Equal dumps
    // show that the links are sorted into lists by kind, whatever their order in the file.
    EXPECT_EQ(LibraryDump(a), LibraryDump(b));
    int c[6] = {};
    ASSERT_EQ(1, GetHyperLink(Wide(a).c_str(), nullptr, &c[0], nullptr, &c[1], nullptr, &c[2], nullptr, &c[3],
                              nullptr, &c[4], nullptr, &c[5]));
    // One page link, one address and one sound; no movie; one entry in the fifth list and none in
    // the sixth.
    EXPECT_EQ((std::vector<int>{1, 1, 1, 0, 1, 0}), std::vector<int>(c, c + 6));

    // A kind-7 record is a head alone and counts in no list; version 2 has
    // no fifth or sixth list.
    WriteZid(R"({"items": [{"type": 14, "content": {"links": {"version": 2, "records": [
        {"kind": 7}, {"kind": 1, "dest": 2}, {"kind": 7}]}}}]})", a);
    // Each count starts at 9, so every 0 below has been written by the call, those of the fifth
    // and sixth lists included. This is the opposite of the case without a link item, where the
    // counts are left alone.
    int d[6] = {9, 9, 9, 9, 9, 9};
    ASSERT_EQ(1, GetHyperLink(Wide(a).c_str(), nullptr, &d[0], nullptr, &d[1], nullptr, &d[2], nullptr, &d[3],
                              nullptr, &d[4], nullptr, &d[5]));
    // Three records give a total of 1: the two of kind 7 are stepped over, and the page link
    // between them is still read correctly.
    EXPECT_EQ((std::vector<int>{1, 0, 0, 0, 0, 0}), std::vector<int>(d, d + 6));

    // Without a link item the counts stay as the caller set them.
    WriteZid(R"({"items": [{"type": 2, "content": {"hex": "00"}}]})", a);
    int e[6] = {3, 3, 3, 3, 3, 3};
    EXPECT_EQ(0, GetHyperLink(Wide(a).c_str(), nullptr, &e[0], nullptr, &e[1], nullptr, &e[2], nullptr, &e[3],
                              nullptr, &e[4], nullptr, &e[5]));
    EXPECT_EQ((std::vector<int>{3, 3, 3, 3, 3, 3}), std::vector<int>(e, e + 6));
}

// Each list in the file is longer than the capacity passed, and each array has room beyond that
// capacity, so writing too much would show in the next element.
TEST(ZidArrays, TheCallersCountIsTheCapacity)
{
    Folder folder;
    const std::string path = folder.Path("cap.zid");
    WriteZid(R"({"items": [
        {"type": 8, "content": {"catalog": {"nodes": [{"number": 1}, {"number": 2}, {"number": 3}]}}},
        {"type": 14, "content": {"links": {"records": [{"kind": 1, "dest": 1}, {"kind": 1, "dest": 2},
                                                       {"kind": 2, "address": "a"}, {"kind": 2, "address": "b"}],
                                          "fifth": [{"media": 1}, {"media": 2}], "sixth": [{"v1": 1}, {"v1": 2}]}}},
        {"type": 15, "content": {"media": [{"id": 1, "data": "00"}, {"id": 2, "data": "01"}]}},
        {"type": 19, "content": {"ffn": [{"id": 1, "data": "00"}, {"id": 2, "data": "01"}]}},
        {"type": 9, "content": {"pageseg": {"records": ["01", "02"]}}}]})",
             path);
    const std::u16string p = Wide(path);
    std::vector<__tagCATALOGNODE> nodes(3);
    // Room for 1 while the file has 3 nodes: the call succeeds, copies the first and leaves the
    // count at 1, not at the full 3.
    int count = 1;
    ASSERT_EQ(1, GetCatalog(p.c_str(), nodes.data(), &count));
    EXPECT_EQ(1, count);
    // The vector starts with zeroed nodes and the file's second node has number 2, so a 0 means
    // that the element was not written.
    EXPECT_EQ(0, nodes[1].number);  // untouched

    std::vector<__tagGOTOPAGELINK> go(2);
    std::vector<__tagADDRESSLINK> address(2);
    std::vector<__tagSOUNDLINK> fifth(2);
    std::vector<__tagFFNLINK> ffn(2);
    // The third and fourth lists are not in the file, so they get null arrays and a capacity of 0.
    // The other four hold two records each and are cut to one.
    int c[6] = {1, 1, 0, 0, 1, 1};
    ASSERT_EQ(1, GetHyperLink(p.c_str(), go.data(), &c[0], address.data(), &c[1], nullptr, &c[2], nullptr, &c[3],
                              fifth.data(), &c[4], ffn.data(), &c[5]));
    EXPECT_EQ((std::vector<int>{1, 1, 0, 0, 1, 1}), std::vector<int>(c, c + 6));
    EXPECT_EQ(0, go[1].destPage);
    EXPECT_EQ(0, address[1].address[0]);
    EXPECT_EQ(0u, fifth[1].mediaId);
    EXPECT_EQ(0u, ffn[1].value1);

    std::vector<__tagMEDIAINFO> infos(2);
    count = 1;
    ASSERT_EQ(1, GetMediaInfoList(p.c_str(), infos.data(), &count));
    EXPECT_EQ(1, count);
    EXPECT_EQ(0u, infos[1].identifier);
    std::vector<__tagFFNMEDIAINFO> entries(2);
    count = 1;
    ASSERT_EQ(1, GetFFNMediaInfoList(p.c_str(), entries.data(), &count));
    EXPECT_EQ(1, count);
    EXPECT_EQ(0u, entries[1].identifier);
    std::vector<__tagPAGESEGINFO> records(2);
    count = 1;
    ASSERT_EQ(1, GetPageSegInfoData(p.c_str(), records.data(), &count));
    EXPECT_EQ(1, count);
    EXPECT_EQ(0, records[1].bytes[0]);

    int size = 0;
    std::vector<uint8_t> small(1);
    // The file is replaced under the same path, so p stays valid, and the exports are given the
    // path anew on each call.
    WriteZid(R"({"items": [{"type": 2, "content": {"hex": "0102030405"}}]})", path);
    size = 1;
    // A cover is not cut short as the record lists are: with room for 1 of its 5 bytes the call
    // answers 0 and puts the size needed into size.
    EXPECT_EQ(0, GetCoverData(p.c_str(), small.data(), &size));
    EXPECT_EQ(5, size);
}

TEST(ZidMedia, AWrongLengthFindsTheRecordButLeavesTheBuffer)
{
    Folder folder;
    const std::string path = folder.Path("m.zid");
    WriteZid(R"({"items": [{"type": 15, "content": {"media": [
        {"id": 3, "data": "aabb"}, {"id": 4, "data": "ccddee"}]}}]})", path);
    const std::u16string p = Wide(path);
    // Filled with ones, a value that record 4 does not contain, so a byte that was written can be
    // told from one that was not.
    uint8_t buffer[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    // Record 4 has 3 bytes and 2 are asked for: the record is found, which gives 1, but nothing is
    // copied. A result of 1 alone thus does not tell a caller that the buffer was filled.
    EXPECT_EQ(1, GetMediaData(p.c_str(), 4, 2, buffer));
    EXPECT_EQ(1, buffer[0]);
    EXPECT_EQ(1, GetMediaData(p.c_str(), 4, 3, buffer));
    EXPECT_EQ(0xCC, buffer[0]);
    EXPECT_EQ(0xEE, buffer[2]);
    // No record has the identifier 5, so the walk reaches the end of the list and the answer is 0.
    EXPECT_EQ(0, GetMediaData(p.c_str(), 5, 3, buffer));
    // With a null buffer the call only tests whether the record exists.
    EXPECT_EQ(1, GetMediaData(p.c_str(), 3, 2, nullptr));
}

// For an empty cover the two ways of calling differ: asking for the size succeeds with 0, while
// asking for the bytes answers 0 although the buffer has room.
TEST(ZidCover, AnEmptyCoverHasASizeButNoBytes)
{
    Folder folder;
    const std::string path = folder.Path("e.zid");
    WriteZid(R"({"items": [{"type": 2, "content": {"hex": ""}}, {"type": 7, "content": {"hex": "41"}}]})", path);
    // Starts at 7, so the 0 below shows that the size was written.
    int size = 7;
    EXPECT_EQ(1, GetCoverData(Wide(path).c_str(), nullptr, &size));
    EXPECT_EQ(0, size);
    uint8_t buffer[4];
    // Set again, because the call before left it at 0 and the capacity must match the 4-byte
    // buffer.
    size = 4;
    EXPECT_EQ(0, GetCoverData(Wide(path).c_str(), buffer, &size));
}

}  // namespace

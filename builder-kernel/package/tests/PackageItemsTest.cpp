// Item paths, records, encodings, reads and the item tree of a package.
#include <gtest/gtest.h>

#include <algorithm>

#include <zlib.h>

#include <filesystem>
#include <optional>

#include "PackageTestSupport.h"
#include "base/EosStream.h"
#include "platform/DeflateLibrary.h"

using namespace pkgtest;

namespace {

// Tests pass this list with count 1, which stops before the end mark, or with count 2, which
// includes it. Both describe a single deflate layer.
const XdaEcsPair kDeflate[] = {{XDA_ECS_DEFLATE, nullptr}, {XDA_ECS_END, nullptr}};
// The outside reader gets the same sixteen bytes as hexadecimal text in its --key argument, so a
// change here has to be made in those strings too.
const uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// Holds a pointer to kKey, not a copy. Encoding lists take a pointer to a non-const key record,
// hence the const_cast wherever this one is put into a list.
const XdaCipherKey kCipher{kKey, 16, u"AES-128-CTR"};

class PackageItems : public ::testing::Test
{
protected:
    // The package starts without a file name. SaveAs gives it a file, and a later Save(1, 0) then
    // adds its entry to that file, which several tests rely on.
    void SetUp() override
    {
        options.workFolder = scratch / "work";
        package = MakePackage(options);
        ASSERT_EQ(package->Create(u"", kXdaSubsetFull, kXdaVersion12, 0, 0), 0);
    }
    // The path, list and count go on unchanged and the package's code comes back unchecked, so a
    // test can hand in a bad path or a count that does not fit the list and compare the refusal.
    int32_t Add(const std::u16string& path, const Bytes& bytes, const XdaEcsPair* ecs = nullptr, int32_t count = 0,
                uint8_t mark = 0)
    {
        return package->AddItemFromMemory(path.c_str(), bytes.data(), static_cast<int64_t>(bytes.size()), ecs, count,
                                          mark);
    }
    // A failed read is reported without ending the test, and whatever was read so far is returned.
    // The key record works in both directions: the caller sets the raw kind wanted, and the read
    // writes back the kind it delivered.
    Bytes Read(const std::u16string& path, XdaKeyInfo* key = nullptr)
    {
        Bytes content;
        EXPECT_EQ(ReadItemBytes(*package, path, content, 0, key), 0) << U8(CWideString(path.c_str()));
        return content;
    }
    // Returns full paths in the order the package lists them, which is path order and not creation
    // order; Children shows the latter.
    std::vector<std::string> Listed(const char16_t* folder = u"/")
    {
        std::vector<CWideString> items;
        EXPECT_EQ(package->ListItems(folder, items), 0);
        std::vector<std::string> out;
        for (const CWideString& item : items)
            out.push_back(U8(item));
        return out;
    }
    // An unknown folder gives an empty list, as FindNode then returns null. NextChild is asked of
    // the parent and takes no position, so the walk's place is kept behind that node: start with
    // FirstChild and do not interleave two walks over one node.
    std::vector<std::string> Children(const char16_t* folder)
    {
        std::vector<std::string> names;
        CXdaPathNode* node = package->FindNode(folder);
        for (CXdaPathNode* child = node ? node->FirstChild() : nullptr; child; child = node->NextChild())
            names.push_back(U8(child->GetName()));
        return names;
    }
    // The second argument 0 of SaveAs asks for a full save, 1 for an incremental one. The path is
    // returned even when the save fails, since the check does not end the test.
    std::string SaveFull(const char* name = "book.xda")
    {
        std::string file = scratch / name;
        EXPECT_EQ(package->SaveAs(U16(file).c_str(), 0, 0), 0);
        return file;
    }

    // Members are destroyed in reverse order, so the package goes before the scratch folder that
    // holds its work folder and files. Keep the package declared after it.
    ScratchFolder scratch;
    PackageOptions options;
    std::unique_ptr<IXdaPackage> package;
};

// The result may hold at most 1 MiB (1 << 20 bytes). Longer output, like damaged input, makes
// uncompress fail and gives an empty result, which then shows up as a mismatch in the caller.
Bytes Inflate(const uint8_t* data, size_t size)
{
    Bytes plain(1 << 20);
    uLongf length = plain.size();
    if (uncompress(plain.data(), &length, data, static_cast<uLong>(size)) != Z_OK)
        return {};
    plain.resize(length);
    return plain;
}

// The key numbers of the item list of a single-entry package (width 4).
std::vector<uint32_t> ItemListKeys(const Bytes& file)
{
    // Puts four bytes together with the lowest first: 10 01 00 00 in hexadecimal gives 0x110, or
    // 272.
    auto get32 = [&file](size_t at) {
        return static_cast<uint32_t>(file[at] | (file[at + 1] << 8) | (file[at + 2] << 16) | (file[at + 3] << 24));
    };
    // The file header holds the entry's offset at byte 22. Within the entry, the length stands at
    // 4, the flags at 16 and the size of the name block at 33; the names start at 37 and the item
    // list fills the rest. With an entry at 1000, a length of 200 and 50 bytes of names, the list
    // runs from 1087 to 1200, 113 bytes.
    size_t entry = get32(22);
    size_t length = get32(entry + 4);
    uint8_t flags = file[entry + 16];
    size_t names = get32(entry + 33);
    size_t items = entry + 37 + names;
    Bytes list(file.begin() + static_cast<long>(items), file.begin() + static_cast<long>(entry + length));
    // This flag bit says that the item list is deflated. The name block needs no inflating,
    // because it is skipped by the size it takes up in the file.
    if (flags & 2)
        list = Inflate(list.data(), list.size());
    std::vector<uint32_t> keys;
    // Records are 21 bytes long, and a first byte whose low four bits are 15 ends the list. The
    // size condition also stops at a short remainder, so a list that failed to inflate gives no
    // keys. The key is read from two bytes, low byte first, which suits numbers up to 65535.
    for (size_t at = 0; at + 21 <= list.size() && (list[at] & 15) != 15; at += 21)
        keys.push_back(static_cast<uint32_t>(list[at + 5] | (list[at + 6] << 8)));
    return keys;
}

struct PathCase {
    const char* given;
    const char* stored;  // null: the write fails with `code`
    int32_t code;
};

TEST_F(PackageItems, PathsAreNormalisedOrRefused)
{
    // Backslashes count as separators, runs of separators shrink to one, "." is dropped and ".."
    // takes away the folder before it. Climbing above the root gives 1. The other refusals give
    // 5050: a space at either end of a name, a colon, a tab, a bar, or an empty path.
    const PathCase cases[] = {
        {"abc/def", "/abc/def", 0},
        {"\\a\\\\b\\x", "/a/b/x", 0},
        {"/a/./b", "/a/b", 0},
        {"/a/b/../c", "/a/c", 0},
        {"/x//y", "/x/y", 0},
        {"/.hidden/.x", "/.hidden/.x", 0},
        {"/..", nullptr, 1},
        {"/a /b", nullptr, 5050},
        {"/ a", nullptr, 5050},
        {"/a:b", nullptr, 5050},
        {"/a\tb", nullptr, 5050},
        {"/a|b", nullptr, 5050},
        {"", nullptr, 5050},
    };
    Bytes one{1};
    for (const PathCase& c : cases) {
        int32_t code = Add(U16(c.given), one);
        EXPECT_EQ(code, c.code) << c.given;
        if (c.stored) {
            // The cases share one package and its listing grows from case to case, so the stored
            // path is searched for instead of comparing the whole list.
            std::vector<std::string> listed = Listed();
            EXPECT_NE(std::find(listed.begin(), listed.end(), c.stored), listed.end()) << c.given;
        }
    }
    // The slash and 258 letters make 259 units, the longest path accepted; one more letter makes
    // 260 and is refused.
    std::string longest = std::string("/").append(258, 'p');
    EXPECT_EQ(Add(U16(longest), one), 0);
    EXPECT_EQ(Add(U16(longest + "q"), one), 5050);
    std::vector<std::string> folder = Listed(u"\\a\\\\b\\");
    EXPECT_EQ(folder, std::vector<std::string>{"/a/b/x"});
}

TEST_F(PackageItems, RewritingAnItemInTheOpenEntryKeepsOneRecordAndItsPlace)
{
    ASSERT_EQ(Add(u"/d/first", TextBytes(10, 1)), 0);
    ASSERT_EQ(Add(u"/d/second", TextBytes(10, 2)), 0);
    // The first item is written again while its entry is still open. The new content takes over
    // the old record, and the item stays ahead of "second" in the tree.
    ASSERT_EQ(Add(u"/d/first", TextBytes(20, 3)), 0);
    EXPECT_EQ(Read(u"/d/first"), TextBytes(20, 3));
    EXPECT_EQ(Children(u"/d/"), (std::vector<std::string>{"first", "second"}));
    std::string file = SaveFull();
    // The outside reader needs python3; without it this check is left out and the rest still runs.
    // Two items in its answer mean that the overwritten record did not reach the file as a third.
    if (HaveTool("python3")) {
        ReaderResult reader = RunIndependentReader(file);
        ASSERT_EQ(reader.exitCode, 0) << reader.output;
        EXPECT_EQ(reader.items.size(), 2u);
    }
    // Reopened, the tree keeps the creation order, not the path order.
    auto reopened = MakePackage(options);
    ASSERT_EQ(reopened->OpenFile(U16(file).c_str(), 1), 0);
    CXdaPathNode* folder = reopened->FindNode(u"/d/");
    ASSERT_NE(folder, nullptr);
    ASSERT_NE(folder->FirstChild(), nullptr);
    EXPECT_EQ(U8(folder->FirstChild()->GetName()), "first");
}

TEST_F(PackageItems, TreeListsItemsInCreationOrder)
{
    // Path order would give a, m, z, so the expected z, a, m can come from creation order alone.
    // The item n shows up in the root through its folder m.
    ASSERT_EQ(Add(u"/z", Bytes{1}), 0);
    ASSERT_EQ(Add(u"/a", Bytes{2}), 0);
    ASSERT_EQ(Add(u"/m/n", Bytes{3}), 0);
    std::string file = SaveFull();
    auto reopened = MakePackage(options);
    ASSERT_EQ(reopened->OpenFile(U16(file).c_str(), 1), 0);
    std::vector<std::string> names;
    CXdaPathNode* root = reopened->FindNode(u"/");
    for (CXdaPathNode* child = root->FirstChild(); child; child = root->NextChild())
        names.push_back(U8(child->GetName()));
    EXPECT_EQ(names, (std::vector<std::string>{"z", "a", "m"}));
    // GetPathKind answers 1 for a folder, 2 for an item and 0 for a path the package does not
    // know. The folder is found without its closing slash.
    EXPECT_EQ(reopened->GetPathKind(u"/m"), 1);
    EXPECT_EQ(reopened->GetPathKind(u"/m/n"), 2);
    EXPECT_EQ(reopened->GetPathKind(u"/q"), 0);
}

TEST_F(PackageItems, SelectedIdentifierGroupsNewItemsAfterTheSelectedOne)
{
    ASSERT_EQ(Add(u"/a", Bytes{1}), 0);
    ASSERT_EQ(Add(u"/b", Bytes{2}), 0);
    // From here new items go behind /a instead of to the end, and each follows the one added
    // before it: a, b becomes a, c, b and then a, c, d, b. After the reset, /e goes to the end
    // again.
    ASSERT_EQ(package->SelectItemId(u"/a"), 0);
    ASSERT_EQ(Add(u"/c", Bytes{3}), 0);
    ASSERT_EQ(Add(u"/d", Bytes{4}), 0);
    package->ResetItemId();
    ASSERT_EQ(Add(u"/e", Bytes{5}), 0);
    // Selecting an unknown path gives 1. It comes after the last Add, so it has no part in the
    // order checked below.
    EXPECT_EQ(package->SelectItemId(u"/missing"), 1);
    std::string file = SaveFull();
    auto reopened = MakePackage(options);
    ASSERT_EQ(reopened->OpenFile(U16(file).c_str(), 1), 0);
    std::vector<std::string> names;
    CXdaPathNode* root = reopened->FindNode(u"/");
    for (CXdaPathNode* child = root->FirstChild(); child; child = root->NextChild())
        names.push_back(U8(child->GetName()));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "c", "d", "b", "e"}));
}

TEST_F(PackageItems, RemovalsAcrossSavesAndWithinTheOpenEntry)
{
    ASSERT_EQ(Add(u"/kept", Bytes{1}), 0);
    ASSERT_EQ(Add(u"/gone", Bytes{2}), 0);
    std::string file = SaveFull();
    // The record of /gone is already in the saved first entry, so the removal has to be written as
    // part of a second one. The entry count of 2 at the end of the test comes from this.
    ASSERT_EQ(package->RemoveItem(u"/gone"), 0);
    ASSERT_EQ(package->Save(1, 0), 0);
    EXPECT_EQ(Listed(), std::vector<std::string>{"/kept"});
    EXPECT_EQ(package->GetPathKind(u"/gone"), 0);
    XdaItemInfo info;
    CXdaPathNode* node = package->FindNode(u"/gone");
    EXPECT_EQ(node, nullptr);

    // Added and removed before any save: no record is left at all.
    ASSERT_EQ(Add(u"/brief", Bytes{3}), 0);
    ASSERT_EQ(package->RemoveItem(u"/brief"), 0);
    Bytes content;
    // An item that is gone reads as 5054, like one that was never there, while removing an unknown
    // path succeeds with 0.
    EXPECT_EQ(ReadItemBytes(*package, u"/brief", content), 5054);
    EXPECT_EQ(package->RemoveItem(u"/never"), 0);

    // A flat package answers from its records: the deleted item still counts.
    PackageOptions flat = options;
    flat.flat = true;
    auto flatPackage = MakePackage(flat);
    // The file holds what the save of the removal wrote. /brief came and went after that, so its
    // kind is 0 here.
    ASSERT_EQ(flatPackage->OpenFile(U16(file).c_str(), 1), 0);
    EXPECT_EQ(flatPackage->GetPathKind(u"/gone"), 2);
    EXPECT_EQ(flatPackage->GetPathKind(u"/brief"), 0);
    // A flat package has no tree to offer: FindNode gives null and the lookup of item information
    // gives 1, even for an item that exists.
    EXPECT_EQ(flatPackage->FindNode(u"/kept"), nullptr);
    EXPECT_EQ(flatPackage->GetItemInfoByPath(info, u"/kept", 0), 1);
    EXPECT_EQ(flatPackage->GetEntryCount(), 2u);
}

// Paths are ordered by their UTF-16 code units, whether they hold only units
// below 0x100 or wider ones, and keep that order and their content through a
// save, a reopen and the record lists of several entries.
TEST_F(PackageItems, PathsOfNarrowAndWideUnitsKeepUnitOrder)
{
    // U+1F600 is held as the units D83D DE00 and so sorts before U+FF21, although its code point
    // is higher. An order by code points would swap these two.
    const std::vector<std::u16string> paths = {
        u"/m/\u00e9t\u00e9", u"/m/\u4e2d\u6587", u"/m/b", u"/m/ab", u"/m/a", u"/m/\u00ff",
        u"/m/\u0100", u"/m/\U0001F600", u"/m/\uFF21", u"/m/c/b"};
    Expected expected;
    for (size_t i = 0; i < paths.size(); ++i) {
        // The first byte is the path's index, so contents that end up under the wrong path are
        // noticed.
        Bytes content{static_cast<uint8_t>(i), 7};
        ASSERT_EQ(Add(paths[i], content), 0) << i;
        expected[U8(CWideString(paths[i].c_str()))] = content;
    }
    std::vector<std::u16string> sorted = paths;
    // std::u16string compares unit by unit, which makes this sort the reference for the package's
    // own order.
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> order;
    for (const std::u16string& path : sorted)
        order.push_back(U8(CWideString(path.c_str())));
    EXPECT_EQ(Listed(u"/m/"), order);
    EXPECT_EQ(package->GetPathKind(u"/m/\u4e2d\u6587"), 2);
    // The first half of an item's name is neither an item nor a folder.
    EXPECT_EQ(package->GetPathKind(u"/m/\u4e2d"), 0);

    std::string file = SaveFull();
    // A second entry adds records to items of both kinds.
    const Bytes replaced{5, 5, 5};
    // One path with wide units and one with narrow units get a record in the second entry, so the
    // lists of two entries have to be joined for both kinds.
    ASSERT_EQ(package->ReplaceItemFromMemory(u"/m/\u4e2d\u6587", replaced.data(), 3, nullptr, 0, 0), 0);
    // The temporary vector lives until the end of this statement, long enough for the call to use
    // its data.
    ASSERT_EQ(package->AppendItemFromMemory(u"/m/ab", Bytes{9}.data(), 1, nullptr, 0, 0), 0);
    ASSERT_EQ(package->Save(1, 0), 0);
    expected[U8(CWideString(u"/m/\u4e2d\u6587"))] = replaced;
    // /m/ab was added with index 3, so its content grows from 3, 7 to 3, 7, 9.
    expected["/m/ab"].push_back(9);
    EXPECT_EQ(Listed(u"/m/"), order);
    ExpectPackageContent(file, expected);

    PackageOptions flat = options;
    // Flat mode makes the answers below come from the record lists instead of the tree, and they
    // have to agree with the order found above.
    flat.flat = true;
    auto reopened = MakePackage(flat);
    ASSERT_EQ(reopened->OpenFile(U16(file).c_str(), 1), 0);
    std::vector<CWideString> listed;
    ASSERT_EQ(reopened->ListItems(u"/m/", listed), 0);
    std::vector<std::string> listedOrder;
    for (const CWideString& item : listed)
        listedOrder.push_back(U8(item));
    EXPECT_EQ(listedOrder, order);
    EXPECT_EQ(reopened->GetPathKind(u"/m/\u00e9t\u00e9"), 2);
    EXPECT_EQ(reopened->GetPathKind(u"/m/c/"), 1);
    EXPECT_EQ(reopened->GetPathKind(u"/m/\u00e9"), 0);
}

// Batches from ListItemsAfter walk the same live items as ListItems("/"),
// resuming after the last name given, whether it is still an item or not.
TEST_F(PackageItems, ListsLiveItemsInBatchesAfterAName)
{
    // Added out of path order, as batches have to follow the sorted paths.
    for (const char16_t* path : {u"/c", u"/b/2", u"/a", u"/b/0", u"/b/1", u"/d"})
        ASSERT_EQ(Add(path, Bytes{1}), 0);
    ASSERT_EQ(package->Save(1, 0), 0);
    // Both removals stay unsaved, yet the listing has to leave these items out at once. What
    // remains is /a, /b/1, /b/2 and /c.
    ASSERT_EQ(package->RemoveItem(u"/b/0"), 0);
    ASSERT_EQ(package->RemoveItem(u"/d"), 0);
    auto batch = [this](const char16_t* after, uint32_t count) {
        // The leftover item shows that the call replaces the content of the vector: a batch that
        // appended to it would begin with "stale".
        std::vector<CWideString> items{CWideString(u"stale")};
        EXPECT_EQ(package->ListItemsAfter(after, count, items), 0);
        std::vector<std::string> out;
        for (const CWideString& item : items)
            out.push_back(U8(item));
        return out;
    };
    using Names = std::vector<std::string>;
    // A null name, like the empty one used below, starts the walk at the first item.
    EXPECT_EQ(batch(nullptr, 2), (Names{"/a", "/b/1"}));
    EXPECT_EQ(batch(u"/b/1", 2), (Names{"/b/2", "/c"}));
    EXPECT_EQ(batch(u"/c", 2), Names{});
    EXPECT_EQ(batch(u"/b/0", 1), (Names{"/b/1"}));   // removed: the walk goes on after it
    // /b is a folder and not an item, so the walk starts at the place where that name would sort,
    // just before /b/1. Asking for ten gives the three that are left.
    EXPECT_EQ(batch(u"/b", 10), (Names{"/b/1", "/b/2", "/c"}));
    EXPECT_EQ(batch(u"", 0), Names{});
    Names walked;
    // Every round resumes after the last name collected and an empty batch ends the loop.
    // walked.back() is valid there because the body has added at least one name before the step
    // runs. Four live items take five calls.
    for (Names next = batch(u"", 1); !next.empty(); next = batch(U16(walked.back()).c_str(), 1))
        walked.insert(walked.end(), next.begin(), next.end());
    EXPECT_EQ(walked, Listed());
}

TEST_F(PackageItems, AppendsFollowTheFullRecord)
{
    // The three records are stored deflated, plain and deflated again. Reading decodes each by its
    // own list and joins them in order: 100 + 50 + 70 = 220 bytes.
    ASSERT_EQ(Add(u"/log", TextBytes(100, 1), kDeflate, 1), 0);
    ASSERT_EQ(package->AppendItemFromMemory(u"/log", NoiseBytes(50, 2).data(), 50, nullptr, 0, 0), 0);
    ASSERT_EQ(package->AppendItemFromMemory(u"/log", TextBytes(70, 3).data(), 70, kDeflate, 2, 0), 0);
    // The expected bytes are generated afresh, which relies on TextBytes and NoiseBytes giving the
    // same bytes for the same arguments.
    Bytes expected = TextBytes(100, 1);
    Bytes second = NoiseBytes(50, 2);
    Bytes third = TextBytes(70, 3);
    expected.insert(expected.end(), second.begin(), second.end());
    expected.insert(expected.end(), third.begin(), third.end());
    EXPECT_EQ(Read(u"/log"), expected);
    // Appending to an item that does not exist adds it.
    ASSERT_EQ(package->AppendItemFromMemory(u"/new", second.data(), 50, nullptr, 0, 0), 0);
    EXPECT_EQ(Read(u"/new"), second);
    std::string file = SaveFull();
    ExpectPackageContent(file, {{"/log", expected}, {"/new", second}});
    // One name record per record; the item list names the three records of
    // /log by the last of its name records.
    EXPECT_EQ(ItemListKeys(ReadFileBytes(file)), (std::vector<uint32_t>{3, 3, 3, 4}));
}

TEST_F(PackageItems, EncodingListsAreChecked)
{
    Bytes data = TextBytes(40, 1);
    // Nine pairs are refused, and so are eight without an end mark. With the eighth turned into
    // the end mark the list passes, which leaves seven layers as the longest list accepted here.
    std::vector<XdaEcsPair> nine(9, XdaEcsPair{XDA_ECS_DEFLATE, nullptr});
    EXPECT_EQ(Add(u"/nine", data, nine.data(), 9), 1);
    std::vector<XdaEcsPair> eight(8, XdaEcsPair{XDA_ECS_DEFLATE, nullptr});
    EXPECT_EQ(Add(u"/eight", data, eight.data(), 8), 1);
    eight[7].kind = XDA_ECS_END;
    ASSERT_EQ(Add(u"/seven", data, eight.data(), 8), 0);
    EXPECT_EQ(Read(u"/seven"), data);
    // An unknown kind gives 1 when an item is added but 5070 when it is to be put on an existing
    // item.
    XdaEcsPair three{3, nullptr};
    EXPECT_EQ(Add(u"/three", data, &three, 1), 1);
    EXPECT_EQ(package->AddItemEcs(u"/seven", &three, 1), 5070);
    EXPECT_EQ(Add(u"/null", data, nullptr, 1), 1);
    // A cipher without its key record.
    XdaEcsPair keyless{XDA_ECS_CIPHER, nullptr};
    EXPECT_EQ(Add(u"/keyless", data, &keyless, 1), 1);
    // Kinds after a 255 are not applied: the record says what was done.
    XdaEcsPair stopped[] = {{XDA_ECS_DEFLATE, nullptr}, {XDA_ECS_END, nullptr},
                            {XDA_ECS_CIPHER, const_cast<XdaCipherKey*>(&kCipher)}};
    ASSERT_EQ(Add(u"/stopped", data, stopped, 3), 0);
    // The read gets no key and still succeeds, so the cipher after the end mark was neither
    // applied nor recorded.
    EXPECT_EQ(Read(u"/stopped"), data);
    // Missing data with a length gives 5070 and a missing source file 5071. When the item path is
    // empty as well, the path's 5070 wins over the file's 5071. A null stream gives 1.
    EXPECT_EQ(package->AddItemFromMemory(u"/nodata", nullptr, 4, nullptr, 0, 0), 5070);
    EXPECT_EQ(package->AddItemFromFile(u"/nofile", U16(scratch / "missing").c_str(), nullptr, 0, 0), 5071);
    EXPECT_EQ(package->AddItemFromFile(u"", U16(scratch / "missing").c_str(), nullptr, 0, 0), 5070);
    EXPECT_EQ(package->AddItemFromStream(u"/nostream", nullptr, nullptr, 0, 0), 1);
}

TEST_F(PackageItems, RawReadsReturnStoredOrPartlyDecodedBytes)
{
    Bytes data = TextBytes(5000, 4);
    // Layers are applied in list order: the data is deflated first and the result enciphered.
    // Reading undoes them from the other end, so the cipher has to come off before the deflated
    // bytes can be reached.
    XdaEcsPair both[] = {{XDA_ECS_DEFLATE, nullptr}, {XDA_ECS_CIPHER, const_cast<XdaCipherKey*>(&kCipher)}};
    ASSERT_EQ(Add(u"/both", data, both, 2), 0);
    XdaKeyInfo all{kXdaRawAll, &kCipher};
    // This read leaves a decoded copy in the package, which the next request is answered from. The
    // releases between the later reads drop that copy, so that they go back to the stored bytes.
    EXPECT_EQ(Read(u"/both", &all), data);
    // A kept decoded copy answers a raw request too, and says so.
    XdaKeyInfo reused{XDA_ECS_DEFLATE, &kCipher};
    EXPECT_EQ(Read(u"/both", &reused), data);
    EXPECT_EQ(reused.rawKind, kXdaRawAll);
    ASSERT_EQ(package->ReleaseItem(u"/both"), 0);
    // Raw kind 2: the cipher is undone, the deflated bytes stay.
    XdaKeyInfo deflated{XDA_ECS_DEFLATE, &kCipher};
    Bytes packed = Read(u"/both", &deflated);
    EXPECT_EQ(deflated.rawKind, XDA_ECS_DEFLATE);
    Bytes inflated(data.size() + 16);
    // Goes in as the room in the buffer and comes back as the real length. The 16 spare bytes let
    // a result that is slightly too long show up as a difference.
    uLongf inflatedLength = inflated.size();
    ASSERT_EQ(uncompress(inflated.data(), &inflatedLength, packed.data(), packed.size()), Z_OK);
    inflated.resize(inflatedLength);
    EXPECT_EQ(inflated, data);
    // Raw kind 0: the stored bytes as they are (16 bytes of initial counter block first in version 1.2).
    XdaKeyInfo stored{kXdaRawStored, nullptr};
    EXPECT_EQ(Read(u"/both", &stored).size(), packed.size() + 16);
    // A raw kind the item does not have innermost is lowered to 255.
    ASSERT_EQ(package->ReleaseItem(u"*"), 0);
    XdaKeyInfo wrong{XDA_ECS_CIPHER, &kCipher};
    EXPECT_EQ(Read(u"/both", &wrong), data);
    EXPECT_EQ(wrong.rawKind, kXdaRawAll);
    // Without the key the cipher cannot be undone.
    ASSERT_EQ(package->ReleaseItem(u"*"), 0);
    Bytes content;
    // The copy has been released, so the stored bytes have to be decoded again, and that fails
    // with 1.
    EXPECT_EQ(ReadItemBytes(*package, u"/both", content), 1);
}

// Items copied from another package as they are stored: the same stored
// bytes and encodings, read back with the same key, in a new package whose
// streamed entry its incremental save completes in place.
TEST_F(PackageItems, StoredItemsOfAnotherPackageAreCopiedAsStored)
{
    Bytes text = TextBytes(5000, 4), noise = NoiseBytes(300000, 5);
    XdaEcsPair both[] = {{XDA_ECS_DEFLATE, nullptr}, {XDA_ECS_CIPHER, const_cast<XdaCipherKey*>(&kCipher)}};
    ASSERT_EQ(Add(u"/Doc/both", text, both, 2), 0);
    ASSERT_EQ(Add(u"/Doc/plain", noise), 0);
    // With the append below, /Doc/log has two records, which is what makes AddStoredItemOf refuse
    // it with 3.
    ASSERT_EQ(Add(u"/Doc/log", text, kDeflate, 1), 0);
    ASSERT_EQ(package->AppendItemFromMemory(u"/Doc/log", noise.data(), 100, nullptr, 0, 0), 0);
    const std::string source = SaveFull("source.xda");
    std::unique_ptr<IXdaPackage> opened = MakePackage(options);
    ASSERT_EQ(opened->OpenFile(U16(source).c_str(), 1), 0);

    std::unique_ptr<IXdaPackage> copy = MakePackage(options);
    const std::string target = scratch / "copy.xda";
    ASSERT_EQ(copy->Create(U16(target).c_str(), kXdaSubsetFull, kXdaVersion12, 0, 0), 0);
    for (const char16_t* path : {u"/Doc/both", u"/Doc/plain"})
        EXPECT_EQ(copy->AddStoredItemOf(*opened, path, 0), 0);
    // Staged, not yet saved, items of the source come over as well.
    EXPECT_EQ(copy->AddStoredItemOf(*package, u"/Doc/plain", 0), 0);
    EXPECT_EQ(copy->AddStoredItemOf(*opened, u"/Doc/log", 0), 3) << "several records";
    // An item the source does not have gives 5054, and a package named as its own source gives 5.
    EXPECT_EQ(copy->AddStoredItemOf(*opened, u"/Doc/none", 0), 5054);
    EXPECT_EQ(copy->AddStoredItemOf(*copy, u"/Doc/both", 0), 5);
    // Each read gets its own key record, because the call writes the delivered raw kind back into
    // it.
    XdaKeyInfo stored{kXdaRawStored, nullptr}, copied{kXdaRawStored, nullptr};
    Bytes original, carried;
    ASSERT_EQ(ReadItemBytes(*opened, u"/Doc/both", original, 0, &stored), 0);
    ASSERT_EQ(ReadItemBytes(*copy, u"/Doc/both", carried, 0, &copied), 0);
    EXPECT_EQ(carried, original);
    ASSERT_EQ(copy->Save(1, 0), 0);
    // Ends the copying package before its file is read by others at the end of the test.
    copy.reset();
    // A package without temporary folder keeps copies of its own: they
    // outlive the source.
    PackageOptions memoryOnly = options;
    memoryOnly.noTempFolder = true;
    std::unique_ptr<IXdaPackage> kept = MakePackage(memoryOnly);
    ASSERT_EQ(kept->Create(u"", kXdaSubsetFull, kXdaVersion12, 0, 0), 0);
    ASSERT_EQ(kept->AddStoredItemOf(*opened, u"/Doc/plain", 0), 0);
    // With the source closed, the read from "kept" further down can be answered only from what
    // that package holds itself.
    opened.reset();
    EXPECT_EQ(Read(u"/Doc/plain"), noise);
    Bytes held;
    ASSERT_EQ(ReadItemBytes(*kept, u"/Doc/plain", held), 0);
    EXPECT_EQ(held, noise);
    XdaKeyInfo key{kXdaRawAll, &kCipher};
    // The saved target holds the enciphered item with its layers, so both readers need the key
    // although the copying calls were given none.
    ExpectPackageContent(target, {{"/Doc/both", text}, {"/Doc/plain", noise}},
                         "--key 0102030405060708090a0b0c0d0e0f10 --iv-header", &key, kXdaVersion12);
}

TEST_F(PackageItems, CompressedPicturesAreDeflatedIntoStoredBlocks)
{
    // The head is put in front of a common body, and picture tells whether the deflate layer
    // should leave the data uncompressed.
    struct Case {
        const char* name;
        Bytes head;
        bool picture;
    };
    // "cut_png" differs from the PNG head in its last byte alone, 0B for 0A, so matching part of a
    // signature is not enough. "bmp" is a picture too but is compressed like text.
    const Case cases[] = {
        {"jpeg", {0xFF, 0xD8, 0xFF, 0xE0}, true},
        {"png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, true},
        {"gif", {'G', 'I', 'F', '8', '9', 'a'}, true},
        {"j2k", {0xFF, 0x4F, 0xFF, 0x51}, true},
        {"jp2", {0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' '}, true},
        {"text", {}, false},
        {"cut_png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0B}, false},
        {"bmp", {'B', 'M'}, false},
    };
    // A compressible body shows which way the deflate layer went.
    const Bytes body = TextBytes(40000, 7);
    for (const Case& c : cases) {
        Bytes data = c.head;
        data.insert(data.end(), body.begin(), body.end());
        std::u16string path = u"/" + U16(c.name);
        ASSERT_EQ(Add(path, data, kDeflate, 2), 0) << c.name;
        XdaKeyInfo deflated{XDA_ECS_DEFLATE, nullptr};
        // Asking for the deflate kind returns the packed bytes of the layer, whose size tells the
        // two ways apart.
        Bytes packed = Read(path, &deflated);
        ASSERT_EQ(deflated.rawKind, XDA_ECS_DEFLATE) << c.name;
        EXPECT_EQ(Inflate(packed.data(), packed.size()), data) << c.name;
        // Stored blocks carry the data unchanged plus their framing. The jpeg case has 40004 bytes
        // of data, and its zlib stream needs at least 6 bytes around it and 5 per block, so 40015
        // or more. Compressed text has to come out below half its size.
        if (c.picture)
            EXPECT_GT(packed.size(), data.size()) << c.name;
        else
            EXPECT_LT(packed.size(), data.size() / 2) << c.name;
    }
    // Under another layer the deflate input is not the picture: it is compressed as usual.
    Bytes jpeg{0xFF, 0xD8, 0xFF, 0xE0};
    jpeg.insert(jpeg.end(), body.begin(), body.end());
    // The cipher comes first here, so deflate sees enciphered bytes without a picture head. Such
    // bytes hardly compress, which is why the stored size still exceeds the original.
    XdaEcsPair outer[] = {{XDA_ECS_CIPHER, const_cast<XdaCipherKey*>(&kCipher)}, {XDA_ECS_DEFLATE, nullptr}};
    ASSERT_EQ(Add(u"/ciphered", jpeg, outer, 2), 0);
    XdaKeyInfo stored{kXdaRawStored, nullptr};
    EXPECT_GT(Read(u"/ciphered", &stored).size(), jpeg.size());
    ASSERT_EQ(package->ReleaseItem(u"*"), 0);
    XdaKeyInfo all{kXdaRawAll, &kCipher};
    EXPECT_EQ(Read(u"/ciphered", &all), jpeg);
    // The saved package reads back the same bytes.
    ASSERT_EQ(package->RemoveItem(u"/ciphered"), 0);
    std::string file = SaveFull();
    auto reopened = MakePackage(options);
    ASSERT_EQ(reopened->OpenFile(U16(file).c_str(), 1), 0);
    Bytes content;
    ASSERT_EQ(ReadItemBytes(*reopened, u"/png", content), 0);
    Bytes png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    png.insert(png.end(), body.begin(), body.end());
    EXPECT_EQ(content, png);
    if (HaveTool("python3")) {
        ReaderResult reader = RunIndependentReader(file);
        ASSERT_EQ(reader.exitCode, 0) << reader.output;
        EXPECT_EQ(reader.items["/png"].sha256, Sha256Hex(png));
        // The body of 40000 bytes and the four bytes of the jpeg head.
        EXPECT_EQ(reader.items["/jpeg"].size, body.size() + 4);
    }
}

TEST_F(PackageItems, ReadItemSizesAndPartialBuffers)
{
    Bytes data = TextBytes(300, 5);
    ASSERT_EQ(Add(u"/part", data, kDeflate, 1), 0);
    int64_t size = 0;
    // A null buffer asks for the decoded size and copies nothing.
    ASSERT_EQ(package->ReadItem(u"/part", nullptr, &size, 0, nullptr), 0);
    EXPECT_EQ(size, 300);
    Bytes small(100);
    // With a buffer, size goes in as its room and comes back as the number of bytes copied. A
    // buffer that is too small is no error: it gets the first 100 of the 300 bytes.
    size = 100;
    ASSERT_EQ(package->ReadItem(u"/part", small.data(), &size, 0, nullptr), 0);
    EXPECT_EQ(size, 100);
    EXPECT_TRUE(std::equal(small.begin(), small.end(), data.begin()));
    // Room for nothing is not a size query: with a buffer present the answer stays 0 and not 300.
    size = 0;
    EXPECT_EQ(package->ReadItem(u"/part", small.data(), &size, 0, nullptr), 0);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(package->ReadItem(u"/absent", nullptr, &size, 0, nullptr), 5054);
    IEosStream* stream = nullptr;
    // OpenItem hands over a stream that still has to be opened for reading before Read is called.
    ASSERT_EQ(package->OpenItem(u"/part", &stream, 0, nullptr, 0), 0);
    ASSERT_EQ(stream->Open(EOS_MODE_READ), 0);
    Bytes streamed(400);
    int64_t got = 0;
    // Asking for 400 bytes of a 300-byte item succeeds, and got carries the real count, to which
    // the buffer is then cut.
    ASSERT_EQ(stream->Read(streamed.data(), 400, got), 0);
    streamed.resize(static_cast<size_t>(got));
    stream->Close();
    EXPECT_EQ(streamed, data);
}

TEST_F(PackageItems, ExtractedCopiesLiveUntilReleased)
{
    Bytes data = TextBytes(800, 6);
    ASSERT_EQ(Add(u"/x/item.xml", data, kDeflate, 1), 0);
    CWideString temp;
    // An empty path lets the package choose a temporary file and write its name back. That file
    // belongs to the package and disappears when the item is released.
    ASSERT_EQ(package->ExtractItem(u"/x/item.xml", temp, 0, nullptr), 0);
    std::string tempPath = U8(temp);
    EXPECT_NE(tempPath.find("/~~XDA"), std::string::npos) << tempPath;
    EXPECT_EQ(ReadFileBytes(tempPath), data);
    ASSERT_EQ(package->ReleaseItem(u"/x/item.xml"), 0);
    EXPECT_FALSE(std::filesystem::exists(tempPath));

    CWideString again;
    ASSERT_EQ(package->ExtractItem(u"/x/item.xml", again, 0, nullptr), 0);
    // The star releases every item at once, with the same effect on the extracted file as naming
    // it.
    ASSERT_EQ(package->ReleaseItem(u"*"), 0);
    EXPECT_FALSE(std::filesystem::exists(U8(again)));

    // A path that is filled in on entry is used as the target instead of a temporary file.
    CWideString target(U16(scratch / "out.xml").c_str());
    ASSERT_EQ(package->ExtractItem(u"/x/item.xml", target, 0, nullptr), 0);
    EXPECT_EQ(ReadFileBytes(scratch / "out.xml"), data);
}

TEST_F(PackageItems, ItemInfoAndLocation)
{
    Bytes data = TextBytes(1000, 7);
    ASSERT_EQ(Add(u"/i/info.xml", data, kDeflate, 1), 0);
    ASSERT_EQ(Add(u"/i/other", Bytes{9}), 0);
    int64_t offset = 0;
    int64_t size = 0;
    {
        // Before any save the data lies in the new package's own container.
        ASSERT_EQ(package->GetItemLocation(u"/i/other", &offset, &size), 0);
        EXPECT_EQ(size, 1);
        int64_t length = 0;
        // The first call, without a buffer, gives the length for which the second one then has
        // room.
        ASSERT_EQ(package->GetContainerData(nullptr, &length), 0);
        Bytes container(static_cast<size_t>(length));
        ASSERT_EQ(package->GetContainerData(container.data(), &length), 0);
        ASSERT_LT(static_cast<size_t>(offset + 6), container.size());
        // The offset points at the start of the item's data record, not at the data: one check
        // byte, four bytes of length and one more byte come first, so the content starts at offset
        // + 6. The line before keeps this index inside the container.
        EXPECT_EQ(container[static_cast<size_t>(offset) + 1 + 4 + 1], 9);
    }
    std::string file = SaveFull();
    // Gives /i/info.xml a second record, stored plain, in a second entry.
    ASSERT_EQ(package->AppendItemFromMemory(u"/i/info.xml", data.data(), 10, nullptr, 0, 0), 0);
    ASSERT_EQ(package->Save(1, 0), 0);
    XdaItemInfo info;
    ASSERT_EQ(package->GetItemInfoByPath(info, u"/i/info.xml", 0), 0);
    EXPECT_EQ(U8(info.name), "info.xml");
    EXPECT_EQ(U8(info.fullPath), "/i/info.xml");
    EXPECT_EQ(info.isFolder, 0);
    EXPECT_EQ(info.isDeleted, 0);
    // The encoding reported is that of the deflated full record, although the appended record has
    // none.
    EXPECT_EQ(info.ecsCount, 1u);
    EXPECT_EQ(info.ecsKinds[0], XDA_ECS_DEFLATE);
    // The newest entry comes first: 1 holds the append and 0 the full record.
    EXPECT_EQ(info.entryIndexes, (std::vector<int32_t>{1, 0}));
    // The stored size takes in both records and so exceeds the content size. With just the first
    // record counted, below, the two are equal.
    EXPECT_GT(info.storedSize, info.contentSize);
    // Entry limit 1: only the first entry's record counts.
    XdaItemInfo early;
    ASSERT_EQ(package->GetItemInfoByPath(early, u"/i/info.xml", 1), 0);
    EXPECT_EQ(early.storedSize, early.contentSize);
    XdaItemInfo folder;
    ASSERT_EQ(package->GetItemInfoByPath(folder, u"/i", 0), 0);
    EXPECT_EQ(folder.isFolder, 1);
    // A folder's full path comes back with a closing slash, even when it was asked for without
    // one.
    EXPECT_EQ(U8(folder.fullPath), "/i/");
    ASSERT_EQ(package->GetItemLocation(u"/i/other", &offset, &size), 0);
    EXPECT_EQ(size, 1);
    Bytes bytes = ReadFileBytes(file);
    ASSERT_LT(static_cast<size_t>(offset + 6), bytes.size());
    EXPECT_EQ(bytes[static_cast<size_t>(offset) + 1 + 4 + 1], 9);  // check byte, length, 0xFF, the byte
    EXPECT_EQ(package->GetItemLocation(u"/i/none", &offset, &size), 5054);
    // Entry limits on reading: before the append.
    Bytes content;
    // With limit 1 the second entry is passed over, so the read gives 1000 bytes and not 1010.
    ASSERT_EQ(ReadItemBytes(*package, u"/i/info.xml", content, 1), 0);
    EXPECT_EQ(content, data);
}

TEST_F(PackageItems, MarksNeedVersion12)
{
    // The last argument is the mark. It has to survive the save and the reopening below.
    ASSERT_EQ(Add(u"/marked", Bytes{1}, nullptr, 0, 1), 0);
    EXPECT_EQ(package->GetItemMark(u"/marked"), 1);
    std::string file = SaveFull();
    auto reopened = MakePackage(options);
    ASSERT_EQ(reopened->OpenFile(U16(file).c_str(), 1), 0);
    EXPECT_EQ(reopened->GetItemMark(u"/marked"), 1);

    auto older = MakePackage(options);
    ASSERT_EQ(older->Create(u"", kXdaSubsetFull, kXdaVersion11, 0, 0), 0);
    Bytes one{1};
    // An older package accepts the item but drops its mark without an error, and the package
    // version stays at 0x100.
    ASSERT_EQ(older->AddItemFromMemory(u"/marked", one.data(), 1, nullptr, 0, 1), 0);
    EXPECT_EQ(older->GetItemMark(u"/marked"), 0);
    EXPECT_EQ(older->GetPackageVersion(), 0x100u);
}

TEST_F(PackageItems, AddingEncodingsRestoresTheItem)
{
    Bytes data = TextBytes(2000, 8);
    ASSERT_EQ(Add(u"/plain", data), 0);
    // Two records, so adding a layer has to keep the joined content of 2100 bytes and not just the
    // first record's.
    ASSERT_EQ(package->AppendItemFromMemory(u"/plain", data.data(), 100, nullptr, 0, 0), 0);
    // An item stored deflated keeps that layer beneath the new one.
    Bytes packed = TextBytes(3000, 9);
    ASSERT_EQ(Add(u"/packed", packed, kDeflate, 1), 0);
    XdaEcsPair cipher{XDA_ECS_CIPHER, const_cast<XdaCipherKey*>(&kCipher)};
    ASSERT_EQ(package->AddItemEcs(u"/plain", &cipher, 1), 0);
    ASSERT_EQ(package->AddItemEcs(u"/packed", &cipher, 1), 0);
    Bytes expected = data;
    expected.insert(expected.end(), data.begin(), data.begin() + 100);
    XdaKeyInfo key{kXdaRawAll, &kCipher};
    // The key is needed now, and the read still ends at the original bytes because every layer is
    // undone, for /packed the older deflate layer included.
    EXPECT_EQ(Read(u"/plain", &key), expected);
    EXPECT_EQ(Read(u"/packed", &key), packed);
    EXPECT_EQ(package->AddItemEcs(u"/absent", &cipher, 1), 5054);
    // An empty list adds nothing and succeeds, while an unknown item gives 5054.
    EXPECT_EQ(package->AddItemEcs(u"/plain", &cipher, 0), 0);
    const Expected content{{"/plain", expected}, {"/packed", packed}};
    const std::string keyArguments = "--key 0102030405060708090a0b0c0d0e0f10 --iv-header";
    // An incremental save copies the streamed container as it is: its data
    // records list every layer.
    std::string streamed = scratch / "streamed.xda";
    // The 1 asks for an incremental save. The full save further down has to give the same content
    // by its own way.
    ASSERT_EQ(package->SaveAs(U16(streamed).c_str(), 1, 0), 0);
    ExpectPackageContent(streamed, content, keyArguments, &key, kXdaVersion12);
    std::string file = SaveFull();
    ExpectPackageContent(file, content, keyArguments, &key, kXdaVersion12);
}

TEST_F(PackageItems, BinaryXmlNeedsItsSchemaAndStoresIt)
{
    // Subset M of version 1.0 has no schema file.
    auto early = MakePackage(options);
    ASSERT_EQ(early->Create(u"", kXdaSubsetM, kXdaVersion10, 0, 0), 0);
    XdaEcsPair sxc{XDA_ECS_SXC, nullptr};
    Bytes xml{'<', 'a', '/', '>'};
    EXPECT_EQ(early->AddItemFromMemory(u"/a.xml", xml.data(), 4, &sxc, 1, 0), 5068);

    std::string resources = DRAVO_BIN_DIR;
    // The resource folder given to the package is the one above Resource/BinarySchema, and the
    // file name carries the subset and the version that Create is called with below.
    std::string schemaFile = resources + "/Resource/BinarySchema/QUIR_Full_v1.2.bsg";
    if (!std::filesystem::exists(schemaFile))
        GTEST_SKIP() << "schema files not built";
    PackageOptions withSchemas = options;
    withSchemas.resourceFolder = resources;
    auto coded = MakePackage(withSchemas);
    ASSERT_EQ(coded->Create(u"", kXdaSubsetFull, kXdaVersion12, 0, 0), 0);
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><__main Version=\"1.2\" PhysicalModel=\"Book\" SubsetType=\"Full\">"
        "<DocBody><DocInfo><DocID>A1B2</DocID></DocInfo><DocRoot>Doc_1/Document.xml</DocRoot></DocBody></__main>";
    Bytes part(text.begin(), text.end());
    int32_t added = coded->AddItemFromMemory(u"/__main.xml", part.data(), static_cast<int64_t>(part.size()), &sxc, 1, 0);
    // A build that cannot make the binary XML stream leaves the test here; the refusal for subset
    // M has been checked by then.
    if (added == EOS_E_UNSUPPORTED)
        GTEST_SKIP() << "the stream factory makes no binary XML stream yet";
    ASSERT_EQ(added, 0);
    Bytes decoded;
    ASSERT_EQ(ReadItemBytes(*coded, u"/__main.xml", decoded), 0);
    std::string back(decoded.begin(), decoded.end());
    // The check looks for two values instead of the whole text. The decoded bytes are kept as the
    // reference for the reader of the saved file below.
    EXPECT_NE(back.find("A1B2"), std::string::npos) << back;
    EXPECT_NE(back.find("Doc_1/Document.xml"), std::string::npos) << back;
    std::string file = scratch / "coded.xda";
    ASSERT_EQ(coded->SaveAs(U16(file).c_str(), 0, 0), 0);
    // The full save stored the schema, deflated, as the first item.
    CXdaPathNode* root = coded->FindNode(u"/");
    ASSERT_NE(root->FirstChild(), nullptr);
    // The schema is stored during the save, after the part was added, and still has to come first
    // in the tree.
    EXPECT_EQ(U8(root->FirstChild()->GetName()), "__ECSEnv");
    Bytes schema;
    ASSERT_EQ(ReadItemBytes(*coded, kXdaSchemaItemPath, schema), 0);
    EXPECT_EQ(schema, ReadFileBytes(schemaFile));
    if (HaveTool("python3")) {
        ReaderResult reader = RunIndependentReader(file);
        // The binary XML part cannot be decoded by the outside reader; the schema item can.
        auto found = reader.items.find("/__ECSEnv/01/Schema.bsg");
        // A failing outside reader is accepted as long as it does not report the schema item. Once
        // it succeeds or lists that item, the item has to match the schema byte for byte.
        if (reader.exitCode == 0 || found != reader.items.end()) {
            ASSERT_NE(found, reader.items.end()) << reader.output;
            EXPECT_EQ(found->second.sha256, Sha256Hex(schema));
        }
    }
    // A reader of the saved file decodes the part with the stored schema.
    auto reader = MakePackage(options);
    ASSERT_EQ(reader->OpenFile(U16(file).c_str(), 1), 0);
    CWideString schemaPath;
    ASSERT_EQ(reader->GetSchemaPath(schemaPath), 0);
    EXPECT_NE(U8(schemaPath).find("~~XDA"), std::string::npos);
    Bytes again;
    ASSERT_EQ(ReadItemBytes(*reader, u"/__main.xml", again), 0);
    EXPECT_EQ(again, decoded);
}

// The schema item is stored from the schema's prepared deflated copy
// ("<schema>.deflate") as it is, when that copy inflates to exactly the
// schema; any other copy (damaged, of another schema, empty, missing) is
// passed over and the schema deflated as before. Every book's schema item
// reads back as the schema.
TEST_F(PackageItems, TheSchemaItemIsStoredFromItsPreparedCopyOnlyWhenThatInflatesToTheSchema)
{
    const std::string built = std::string(DRAVO_BIN_DIR) + "/Resource/BinarySchema/QUIR_Full_v1.2.bsg";
    if (!std::filesystem::exists(built))
        GTEST_SKIP() << "schema files not built";
    const Bytes schema = ReadFileBytes(built);
    // A resource folder of the test's own lets every case put another prepared copy beside the
    // schema without touching the built files.
    const std::string resources = scratch / "resources";
    const std::string folder = resources + "/Resource/BinarySchema";
    std::filesystem::create_directories(folder);
    WriteFileBytes(folder + "/QUIR_Full_v1.2.bsg", schema);
    // compressBound gives the largest size the output can reach; compress2 sets the real one, to
    // which the vector is cut.
    auto deflated = [](const Bytes& data, int level) {
        uLongf size = compressBound(static_cast<uLong>(data.size()));
        Bytes out(size);
        EXPECT_EQ(compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level), Z_OK);
        out.resize(size);
        return out;
    };
    // Level 1 tells the prepared copy from the package's own deflate (level 6:
    // libdeflate's, or zlib's without it).
    const Bytes prepared = deflated(schema, 1);
    platform::WholeDeflate whole;
    // When WholeDeflate returns false, zlib at the same level gives the bytes to look for. The
    // vector takes a copy of the coder's result.
    const Bytes own = whole.Code(schema.data(), schema.size(), 6, false)
                          ? Bytes(whole.Data(), whole.Data() + whole.Size())
                          : deflated(schema, 6);
    // If both streams were the same, the search in the saved book could not tell which one had
    // been stored.
    ASSERT_NE(prepared, own);
    Bytes other = schema;
    // One changed bit in the last byte keeps the length, so the copy made from it is a valid
    // stream that differs in content alone.
    other.back() ^= 1;
    Bytes trailing = prepared;
    trailing.push_back(0);
    struct Case {
        const char* what;
        // No value means that no file is written, while an empty vector means a file of zero
        // bytes; both have to be passed over.
        std::optional<Bytes> copy;
        bool taken;
    } cases[] = {
        {"a copy that inflates to the schema", prepared, true},
        {"a copy cut short", Bytes(prepared.begin(), prepared.end() - 5), false},
        {"a copy with a byte after its stream", trailing, false},
        {"a copy of other bytes", deflated(other, 1), false},
        {"a copy that is not deflated", schema, false},
        {"an empty copy", Bytes{}, false},
        {"no copy", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before left behind. Removing a file that is not there is no error,
        // so the first round and the round after "no copy" would pass as well.
        std::filesystem::remove(folder + "/QUIR_Full_v1.2.bsg.deflate");
        if (c.copy)
            WriteFileBytes(folder + "/QUIR_Full_v1.2.bsg.deflate", *c.copy);
        PackageOptions withSchemas = options;
        withSchemas.resourceFolder = resources;
        auto coded = MakePackage(withSchemas);
        ASSERT_EQ(coded->Create(u"", kXdaSubsetFull, kXdaVersion12, 0, 0), 0);
        XdaEcsPair sxc{XDA_ECS_SXC, nullptr};
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><__main Version=\"1.2\" "
                           "PhysicalModel=\"Book\" SubsetType=\"Full\"><DocBody><DocInfo><DocID>A1B2</DocID>"
                           "</DocInfo><DocRoot>Doc_1/Document.xml</DocRoot></DocBody></__main>";
        Bytes part(text.begin(), text.end());
        int32_t added =
            coded->AddItemFromMemory(u"/__main.xml", part.data(), static_cast<int64_t>(part.size()), &sxc, 1, 0);
        // Leaves the whole test and not just this case, since no other case could add the part
        // either.
        if (added == EOS_E_UNSUPPORTED)
            GTEST_SKIP() << "the stream factory makes no binary XML stream yet";
        ASSERT_EQ(added, 0);
        std::string file = scratch / "prepared.xda";
        ASSERT_EQ(coded->SaveAs(U16(file).c_str(), 0, 0), 0);
        Bytes stored;
        ASSERT_EQ(ReadItemBytes(*coded, kXdaSchemaItemPath, stored), 0);
        EXPECT_EQ(stored, schema);
        const Bytes book = ReadFileBytes(file);
        // Looks for the stream as one unbroken run anywhere in the file, which works because the
        // schema item is stored deflated with no further layer over it.
        auto holds = [&book](const Bytes& bytes) {
            return std::search(book.begin(), book.end(), bytes.begin(), bytes.end()) != book.end();
        };
        // The two checks belong together: the book holds either the prepared stream or the
        // package's own one, and not both.
        EXPECT_EQ(holds(prepared), c.taken);
        EXPECT_EQ(holds(own), !c.taken);
        if (c.taken && HaveTool("python3")) {
            ReaderResult outside = RunIndependentReader(file);
            auto found = outside.items.find("/__ECSEnv/01/Schema.bsg");
            ASSERT_NE(found, outside.items.end()) << outside.output;
            EXPECT_EQ(found->second.sha256, Sha256Hex(schema));
        }
        // Opened without the resource folder, so both the schema and the decoding of the part
        // depend on what the book carries.
        auto reader = MakePackage(options);
        ASSERT_EQ(reader->OpenFile(U16(file).c_str(), 1), 0);
        Bytes again;
        ASSERT_EQ(ReadItemBytes(*reader, kXdaSchemaItemPath, again), 0);
        EXPECT_EQ(again, schema);
        Bytes decoded;
        ASSERT_EQ(ReadItemBytes(*reader, u"/__main.xml", decoded), 0);
        EXPECT_NE(std::string(decoded.begin(), decoded.end()).find("A1B2"), std::string::npos);
    }
}

TEST_F(PackageItems, ContainerDataIsTheWholePackage)
{
    ASSERT_EQ(Add(u"/a", TextBytes(100, 9)), 0);
    std::string file = SaveFull();
    int64_t size = 0;
    ASSERT_EQ(package->GetContainerData(nullptr, &size), 0);
    Bytes bytes(static_cast<size_t>(size));
    // One byte less than needed is refused with 1, unlike ReadItem, which fills a small buffer
    // with the first part.
    int64_t capacity = size - 1;
    EXPECT_EQ(package->GetContainerData(bytes.data(), &capacity), 1);
    // Set again because the argument also carries the result of the call before.
    capacity = size;
    ASSERT_EQ(package->GetContainerData(bytes.data(), &capacity), 0);
    EXPECT_EQ(bytes, ReadFileBytes(file));
}

}  // namespace

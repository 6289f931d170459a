// Items held as compact rows: streamed into a new package or read from a
// file, they are read, listed, copied and saved as rows, and become records
// again when an item is changed.
#include <gtest/gtest.h>

#include <zlib.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "PackageTestSupport.h"

using namespace pkgtest;

namespace {

// One layer is few enough for a row, so /Doc/b and /Doc/c are held as rows, as are /Doc/a and
// /Doc/d, which have no layers at all.
const XdaEcsPair kRowDeflate[] = {{XDA_ECS_DEFLATE, nullptr}};
// Four layers: more than a row lists, so the item stays a record.
const XdaEcsPair kRowFourLayers[] = {{XDA_ECS_DEFLATE, nullptr},
                                     {XDA_ECS_DEFLATE, nullptr},
                                     {XDA_ECS_DEFLATE, nullptr},
                                     {XDA_ECS_DEFLATE, nullptr}};

struct RowItem {
    const char16_t* path;
    const XdaEcsPair* ecs;
    int32_t ecsCount;
    // Handed over when the item is added and compared with GetItemMark on every later check, so an
    // operation that rewrites an item has to keep the value given here.
    uint8_t mark;
};

// Records before, between and after the rows of the streaming entry.
const RowItem kRowItems[] = {
    {u"/Doc/z_first", kRowFourLayers, 4, 0}, {u"/Doc/b", kRowDeflate, 1, 1}, {u"/Doc/a", nullptr, 0, 0},
    {u"/Doc/y_record", kRowFourLayers, 4, 1}, {u"/Doc/c", kRowDeflate, 1, 0}, {u"/Doc/d", nullptr, 0, 1},
};

// Length and seed both follow from the index: item 0 has 3000 bytes from seed 1, item 5 has 6500
// bytes from seed 6. No two items share a length, so content read from the wrong item's place
// shows up at once.
Bytes RowContent(size_t index) { return TextBytes(3000 + 700 * index, static_cast<uint32_t>(index + 1)); }

// The names of a single-entry package (width 4) in name-table order.
std::vector<std::string> NameTableOrder(const std::string& file)
{
    const Bytes bytes = ReadFileBytes(file);
    // Reads four bytes, lowest first, without a bounds check; the size tests below have to come
    // before the reads they cover.
    auto get32 = [&bytes](size_t at) {
        return static_cast<uint32_t>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24));
    };
    // 26 is 22 + 4, the end of the entry offset read next. An empty result also makes the caller's
    // comparison of names fail, so a malformed file is not passed over.
    if (bytes.size() < 26)
        return {};
    const size_t entry = get32(22);
    if (entry + 37 > bytes.size())
        return {};
    const size_t length = get32(entry + 33);
    Bytes table(bytes.begin() + static_cast<long>(entry + 37), bytes.begin() + static_cast<long>(entry + 37 + length));
    // The low bit of this byte tells whether the table is deflated. The output buffer holds 1 MiB;
    // a larger table makes uncompress return an error, and the result is empty.
    if (bytes[entry + 16] & 1) {
        Bytes plain(1 << 20);
        uLongf size = plain.size();
        if (uncompress(plain.data(), &size, table.data(), static_cast<uLong>(table.size())) != Z_OK)
            return {};
        plain.resize(size);
        table.swap(plain);
    }
    std::vector<std::string> names;
    // Each name ends with a zero byte and is followed by 16 bytes that are skipped. With "/Doc/b"
    // at 20, end is 26, at becomes 27, and the loop step moves it to 43, where the next name
    // starts.
    for (size_t at = 4 + 16; at < table.size(); at += 16) {
        size_t end = at;
        while (end < table.size() && table[end] != 0)
            ++end;
        names.emplace_back(table.begin() + static_cast<long>(at), table.begin() + static_cast<long>(end));
        at = end + 1;
    }
    return names;
}

// Keeps the order the package returns, which the callers compare, and converts to UTF-8 so the
// names match the keys of Expected. A failed listing is recorded, and whatever was returned is
// still compared.
std::vector<std::string> ListedItems(IXdaPackage& package)
{
    std::vector<CWideString> items;
    EXPECT_EQ(package.ListItems(u"/", items), 0);
    std::vector<std::string> out;
    for (const CWideString& item : items)
        out.push_back(U8(item));
    return out;
}

class PackageRows : public ::testing::Test
{
protected:
    void SetUp() override { options.workFolder = scratch / "work"; }

    // A new package at `file` holding kRowItems, written as they are added.
    std::unique_ptr<IXdaPackage> Streamed(const std::string& file)
    {
        std::unique_ptr<IXdaPackage> made = MakePackage(options);
        // EXPECT rather than ASSERT, because a fatal gtest assertion can be used only in a
        // function returning void.
        EXPECT_EQ(made->Create(U16(file).c_str(), kXdaSubsetFull, kXdaVersion12, 0, 0), 0);
        for (size_t i = 0; i < std::size(kRowItems); ++i) {
            // The buffer is gone at the end of each pass, so the reads made later by ExpectItems
            // cannot draw on it.
            const Bytes content = RowContent(i);
            EXPECT_EQ(made->AddItemFromMemory(kRowItems[i].path, content.data(), static_cast<int64_t>(content.size()),
                                              kRowItems[i].ecs, kRowItems[i].ecsCount, kRowItems[i].mark),
                      0);
        }
        return made;
    }

    Expected AllItems() const
    {
        Expected expected;
        for (size_t i = 0; i < std::size(kRowItems); ++i)
            expected[U8(CWideString(kRowItems[i].path))] = RowContent(i);
        return expected;
    }

    // Every item read back with its mark, and the listing in path order.
    void ExpectItems(IXdaPackage& package, const Expected& expected)
    {
        for (size_t i = 0; i < std::size(kRowItems); ++i) {
            const std::string name = U8(CWideString(kRowItems[i].path));
            // An item the test has removed is skipped here; that it is really gone is shown by the
            // comparison of the listing below.
            if (!expected.count(name))
                continue;
            Bytes content;
            EXPECT_EQ(ReadItemBytes(package, kRowItems[i].path, content), 0) << name;
            EXPECT_EQ(content, expected.at(name)) << name;
            EXPECT_EQ(package.GetItemMark(kRowItems[i].path), kRowItems[i].mark) << name;
        }
        std::vector<std::string> names;
        for (const auto& [name, content] : expected)
            names.push_back(name);
        EXPECT_EQ(ListedItems(package), names);
    }

    ScratchFolder scratch;
    PackageOptions options;
};

TEST_F(PackageRows, StreamedItemsKeepTheirPlacesMarksAndContentWhenSavedInPlace)
{
    const std::string file = scratch / "streamed.xda";
    std::unique_ptr<IXdaPackage> package = Streamed(file);
    ExpectItems(*package, AllItems());
    ASSERT_EQ(package->Save(1, 0), 0);
    // After the save the rows are read from the package's own file.
    ExpectItems(*package, AllItems());
    package.reset();
    // Stored order differs from path order: z_first comes first in the table though it is last in
    // the listing. The package is closed before its file is read.
    EXPECT_EQ(NameTableOrder(file), (std::vector<std::string>{"/Doc/z_first", "/Doc/b", "/Doc/a", "/Doc/y_record",
                                                              "/Doc/c", "/Doc/d"}));
    ExpectPackageContent(file, AllItems());
}

TEST_F(PackageRows, ChangingAnItemMakesTheRowsRecordsAgain)
{
    const Bytes changed = TextBytes(1234, 99);
    struct Change {
        const char* name;
        bool saveFirst;
        bool remove;
    };
    // /Doc/a is changed in each case: it is a row with records on both sides in the stored order.
    // The cases differ in whether its entry is still being streamed or is already saved.
    for (const Change& change : {Change{"replaced while streaming", false, false},
                                 Change{"replaced after the save", true, false}, Change{"removed", true, true}}) {
        SCOPED_TRACE(change.name);
        const std::string file = scratch / (std::string(change.name) + ".xda");
        std::unique_ptr<IXdaPackage> package = Streamed(file);
        if (change.saveFirst) {
            ASSERT_EQ(package->Save(1, 0), 0);
        }
        Expected expected = AllItems();
        if (change.remove) {
            ASSERT_EQ(package->RemoveItem(u"/Doc/a"), 0);
            expected.erase("/Doc/a");
        } else {
            // The last argument is 0, the value kRowItems gives /Doc/a, so ExpectItems can go on
            // comparing with that table.
            ASSERT_EQ(package->ReplaceItemFromMemory(u"/Doc/a", changed.data(), static_cast<int64_t>(changed.size()),
                                                     kRowDeflate, 1, 0),
                      0);
            expected["/Doc/a"] = changed;
        }
        // Checked on the live package before the save and on the file after it, so a fault in the
        // change can be told from one in the writing.
        ExpectItems(*package, expected);
        ASSERT_EQ(package->Save(1, 0), 0);
        package.reset();
        ExpectPackageContent(file, expected);
    }
}

TEST_F(PackageRows, OpenedItemsAreReadListedCopiedAndRewritten)
{
    const std::string file = scratch / "book.xda";
    // The temporary package is destroyed at the end of this statement, so the file is no longer
    // held when it is opened below.
    ASSERT_EQ(Streamed(file)->Save(1, 0), 0);
    std::unique_ptr<IXdaPackage> opened = MakePackage(options);
    ASSERT_EQ(opened->OpenFile(U16(file).c_str(), 0), 0);
    ExpectItems(*opened, AllItems());
    std::vector<CWideString> after;
    // In path order /Doc/c and /Doc/d follow /Doc/b, and the limit of 2 leaves out y_record and
    // z_first.
    ASSERT_EQ(opened->ListItemsAfter(u"/Doc/b", 2, after), 0);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(U8(after[0]), "/Doc/c");
    // The item tree lists the items in the order they were stored.
    std::vector<std::string> children;
    CXdaPathNode* folder = opened->FindNode(u"/Doc/");
    ASSERT_NE(folder, nullptr);
    // NextChild is called on the folder, not on the child, so the folder keeps the position of the
    // walk and a second walk over it should not be started inside this one.
    for (CXdaPathNode* child = folder->FirstChild(); child; child = folder->NextChild())
        children.push_back(U8(child->GetName()));
    EXPECT_EQ(children, (std::vector<std::string>{"z_first", "b", "a", "y_record", "c", "d"}));

    // Copied as stored into a new package, the copies are rows too.
    const std::string copyFile = scratch / "copy.xda";
    std::unique_ptr<IXdaPackage> copy = MakePackage(options);
    ASSERT_EQ(copy->Create(U16(copyFile).c_str(), kXdaSubsetFull, kXdaVersion12, 0, 0), 0);
    // The mark is an argument of its own, so it is fetched from the source package for each item.
    for (const RowItem& item : kRowItems)
        ASSERT_EQ(copy->AddStoredItemOf(*opened, item.path, opened->GetItemMark(item.path)), 0);
    ASSERT_EQ(copy->Save(1, 0), 0);
    copy.reset();
    ExpectPackageContent(copyFile, AllItems());

    // A write makes the opened rows records; a full save keeps every item.
    const Bytes added = TextBytes(500, 7);
    ASSERT_EQ(opened->AddItemFromMemory(u"/Doc/new", added.data(), static_cast<int64_t>(added.size()), nullptr, 0, 0),
              0);
    ASSERT_EQ(opened->RemoveItem(u"/Doc/c"), 0);
    Expected expected = AllItems();
    expected.erase("/Doc/c");
    expected["/Doc/new"] = added;
    // The full save replaces the very file the remaining items were opened from. Six items are
    // left: the original six, less /Doc/c, plus /Doc/new.
    ASSERT_EQ(opened->Save(0, 0), 0);
    opened.reset();
    ExpectPackageContent(file, expected);
}

TEST_F(PackageRows, PathsInSeveralEntriesAreRecordsAfterOpening)
{
    const std::string file = scratch / "entries.xda";
    std::unique_ptr<IXdaPackage> package = Streamed(file);
    ASSERT_EQ(package->Save(1, 0), 0);
    const Bytes appended = TextBytes(800, 12);
    // The first save closed the streamed entry, so these bytes go into a second one and /Doc/a
    // then has data in both.
    ASSERT_EQ(package->AppendItemFromMemory(u"/Doc/a", appended.data(), static_cast<int64_t>(appended.size()),
                                            nullptr, 0, 0),
              0);
    ASSERT_EQ(package->Save(1, 0), 0);
    package.reset();
    std::unique_ptr<IXdaPackage> opened = MakePackage(options);
    ASSERT_EQ(opened->OpenFile(U16(file).c_str(), 1), 0);
    EXPECT_EQ(opened->GetEntryCount(), 2u);
    Expected expected = AllItems();
    // The parts are joined in entry order: 4400 bytes from RowContent(2), then the 800 appended,
    // 5200 in all.
    expected["/Doc/a"].insert(expected["/Doc/a"].end(), appended.begin(), appended.end());
    ExpectItems(*opened, expected);
}

}  // namespace

// Saving: in place and into other files, read-only packages, failures that
// leave the old files whole, offsets that do not fit their width, caller's
// streams and memory packages.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "PackageTestSupport.h"
#include "base/EosStream.h"

using namespace pkgtest;
namespace fs = std::filesystem;

namespace {

const XdaEcsPair kDeflatePair{XDA_ECS_DEFLATE, nullptr};

// The expected map mirrors what Add has written. A test that calls the package directly to remove,
// replace or add an item has to update the map itself, or leave it alone when the call is meant to
// fail.
class PackageSave : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Working files go beside the output folder, not into it, so whatever Leftovers finds was
        // put there by a save.
        options.workFolder = scratch / "work";
        fs::create_directories(scratch / "out");
    }
    // A width of 0 is the default; the test of offset limits passes 2. The options are read here,
    // so a test has to set them before it calls this.
    std::unique_ptr<IXdaPackage> NewPackage(int32_t width = 0, int32_t version = kXdaVersion12)
    {
        auto package = MakePackage(options);
        EXPECT_EQ(package->Create(u"", kXdaSubsetFull, version, width, 0), 0);
        return package;
    }
    // Adding a path that exists replaces its content, and the map entry is overwritten to match.
    // On failure the assertion leaves this helper alone: the map keeps its old value and the
    // calling test runs on.
    void Add(IXdaPackage& package, const std::string& path, const Bytes& bytes, bool deflate = false)
    {
        ASSERT_EQ(package.AddItemFromMemory(U16(path).c_str(), bytes.data(), static_cast<int64_t>(bytes.size()),
                                            deflate ? &kDeflatePair : nullptr, deflate ? 1 : 0, 0),
                  0)
            << path;
        expected[path] = bytes;
    }
    // Files in the output folder other than the ones named.
    std::vector<std::string> Leftovers(const std::vector<std::string>& known)
    {
        std::vector<std::string> others;
        // Looks at one level, so the content of a folder placed here is not reported. Directory
        // order is unspecified, which does no harm because the callers compare with an empty list.
        for (const auto& entry : fs::directory_iterator(scratch / "out")) {
            std::string name = entry.path().filename().string();
            if (std::find(known.begin(), known.end(), name) == known.end())
                others.push_back(name);
        }
        return others;
    }

    ScratchFolder scratch;
    PackageOptions options;
    Expected expected;
};

TEST_F(PackageSave, ReadOnlyPackageRefusesSaveButSavesAs)
{
    auto package = NewPackage();
    Add(*package, "/a", TextBytes(100, 1));
    std::string file = scratch / "out/book.xda";
    ASSERT_EQ(package->SaveAs(U16(file).c_str(), 0, 0), 0);
    auto reader = MakePackage(options);
    ASSERT_EQ(reader->OpenFile(U16(file).c_str(), 1), 0);
    // A package opened read-only still accepts changes; it is writing them back to its own file
    // that fails, with 5072 for both kinds of save.
    Add(*reader, "/b", TextBytes(50, 2));
    EXPECT_EQ(reader->Save(1, 0), 5072);
    EXPECT_EQ(reader->Save(0, 0), 5072);
    std::string other = scratch / "out/other.xda";
    // An incremental SaveAs keeps the entry of the source file and adds /b as a second. It also
    // moves the package to the new file, which is why the next Save succeeds and makes a third
    // entry.
    ASSERT_EQ(reader->SaveAs(U16(other).c_str(), 1, 0), 0);
    Add(*reader, "/c", TextBytes(30, 3));
    EXPECT_EQ(reader->Save(1, 0), 0);
    EXPECT_EQ(reader->GetEntryCount(), 3u);
    ExpectPackageContent(other, expected);
    // The first file still holds /a alone, though the package opened from it went on to gain two
    // items.
    ExpectPackageContent(file, {{"/a", expected["/a"]}});
}

TEST_F(PackageSave, IncrementalSaveWithoutChangesWritesNothingAndFullSaveRewrites)
{
    auto package = NewPackage();
    Add(*package, "/a", TextBytes(1000, 1), true);
    std::string file = scratch / "out/book.xda";
    ASSERT_EQ(package->SaveAs(U16(file).c_str(), 0, 0), 0);
    Bytes before = ReadFileBytes(file);
    auto inode = fs::status(file).type();
    (void)inode;
    // With nothing pending, neither the plain nor the merging incremental save may touch the file;
    // the bytes are compared below. The full save further down writes even though nothing has
    // changed.
    EXPECT_EQ(package->Save(1, 0), 0);
    EXPECT_EQ(package->Save(1, 1), 0);
    EXPECT_EQ(ReadFileBytes(file), before);
    EXPECT_EQ(package->IsModified(), 0);
    ASSERT_EQ(package->Save(0, 0), 0);
    ExpectPackageContent(file, expected);
    EXPECT_EQ(Leftovers({"book.xda"}), std::vector<std::string>{});
}

TEST_F(PackageSave, FailedSavesLeaveTheOldFilesWhole)
{
    auto package = NewPackage();
    // Noise stored without deflate keeps the file a little over 100000 bytes, so cutting 1000 from
    // its end reaches into item data.
    Add(*package, "/a", NoiseBytes(50000, 1));
    Add(*package, "/b", NoiseBytes(50000, 2));
    std::string file = scratch / "out/book.xda";
    ASSERT_EQ(package->SaveAs(U16(file).c_str(), 0, 0), 0);
    std::string target = scratch / "out/existing.xda";
    Bytes existing = TextBytes(777, 3);
    WriteFileBytes(target, existing);

    auto editor = MakePackage(options);
    ASSERT_EQ(editor->OpenFile(U16(file).c_str(), 0), 0);
    Bytes content;
    ASSERT_EQ(ReadItemBytes(*editor, u"/b", content), 0);
    // The file loses its tail behind the package's back: the data of /b is cut short.
    const Bytes whole = ReadFileBytes(file);
    Bytes shortened = whole;
    shortened.resize(shortened.size() - 1000);
    WriteFileBytes(file, shortened);

    // Saving elsewhere fails on the unreadable tail, and the 777 bytes already at the target have
    // to survive.
    EXPECT_NE(editor->SaveAs(U16(target).c_str(), 0, 0), 0);
    EXPECT_EQ(ReadFileBytes(target), existing);
    // A full save onto the package's own file fails for the same reason. The file has to stay as
    // it was found, shortened, and not be replaced by a partial book.
    EXPECT_NE(editor->Save(0, 0), 0);
    EXPECT_EQ(ReadFileBytes(file), shortened);
    // Neither failure may leave a half-written file behind in the output folder.
    EXPECT_EQ(Leftovers({"book.xda", "existing.xda"}), std::vector<std::string>{});

    // With the file whole again the package saves as if nothing had failed:
    // the records the failed saves took over kept their values.
    WriteFileBytes(file, whole);
    Bytes replaced = TextBytes(500, 4);
    ASSERT_EQ(editor->ReplaceItemFromMemory(u"/a", replaced.data(), 500, nullptr, 0, 0), 0);
    expected["/a"] = replaced;
    // The same editor is used on purpose: had a failed save altered its records, the offsets it
    // writes now would no longer match the file. The SaveAs that failed above is then repeated and
    // succeeds.
    ASSERT_EQ(editor->Save(1, 0), 0);
    ExpectPackageContent(file, expected);
    ASSERT_EQ(editor->SaveAs(U16(target).c_str(), 0, 0), 0);
    ExpectPackageContent(target, expected);
}

// A new package's full save writes the book from the streamed container
// without ending the container's entry; a save that fails, early or at its
// commit, leaves the package adding to that container as before.
TEST_F(PackageSave, AFailedFullSaveOfANewPackageLeavesItStreamingItsItems)
{
    auto package = NewPackage();
    Add(*package, "/a", NoiseBytes(70000, 1));
    Add(*package, "/b", TextBytes(3000, 2), true);
    Add(*package, "/b", TextBytes(2500, 3), true);  // rewritten within the streamed entry
    // No folder for the book: the save fails before it writes anything.
    EXPECT_NE(package->SaveAs(U16(scratch / "none/book.xda").c_str(), 0, 0), 0);
    Add(*package, "/c", TextBytes(4000, 4));
    // A folder where the book should go: the whole book is written, and its commit fails.
    const std::string folder = scratch / "out/taken.xda";
    // The inner folder makes the outer one non-empty, so neither a rename over it nor a plain
    // delete can clear the way for the book.
    fs::create_directories(folder + "/inside");
    EXPECT_NE(package->SaveAs(U16(folder).c_str(), 0, 0), 0);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(Leftovers({"taken.xda"}), std::vector<std::string>{});
    Add(*package, "/d", NoiseBytes(90000, 5));
    Add(*package, "/a", TextBytes(100, 6));  // a row of the container made a record and rewritten
    // Every item is read before the next save, which shows that the container itself is still
    // sound and not just the book written from it.
    for (const auto& [path, bytes] : expected) {
        Bytes content;
        ASSERT_EQ(ReadItemBytes(*package, U16(path), content), 0) << path;
        EXPECT_TRUE(content == bytes) << path;
    }
    const std::string file = scratch / "out/book.xda";
    ASSERT_EQ(package->SaveAs(U16(file).c_str(), 0, 0), 0);
    ExpectPackageContent(file, expected);
    EXPECT_EQ(Leftovers({"taken.xda", "book.xda"}), std::vector<std::string>{});
    // The saved package goes on as its file's package.
    Add(*package, "/e", TextBytes(500, 7));
    // The file now has an entry of its own, so /e is added by an incremental save instead of
    // another rewrite of the whole book.
    ASSERT_EQ(package->Save(1, 0), 0);
    ExpectPackageContent(file, expected);
}

TEST_F(PackageSave, OffsetsBeyondTheWidthAreRefused)
{
    // Width 2: nothing beyond 65535 bytes can be addressed.
    auto package = NewPackage(2);
    Bytes big = NoiseBytes(70000, 1);
    // 70000 bytes cannot be addressed with two-byte offsets, so the add itself fails. The package
    // is called directly to keep /big out of the expected map, and it has to stay usable for the
    // adds that follow.
    EXPECT_NE(package->AddItemFromMemory(u"/big", big.data(), 70000, nullptr, 0, 0), 0);
    Add(*package, "/a", NoiseBytes(40000, 2));
    std::string file = scratch / "out/small.xda";
    ASSERT_EQ(package->SaveAs(U16(file).c_str(), 0, 0), 0);
    // The two items come to 60000 bytes plus tables, still under 65535, so the entry saved after
    // this one can start at an offset that fits.
    Add(*package, "/b", NoiseBytes(20000, 3));
    ASSERT_EQ(package->Save(1, 0), 0);
    // Data may lie beyond 65535 as long as its offset from its bit stream fits.
    Add(*package, "/c", NoiseBytes(10000, 4));
    ASSERT_EQ(package->Save(1, 0), 0);
    Bytes saved = ReadFileBytes(file);
    ASSERT_GT(saved.size(), 65535u);
    // The next entry would start beyond 65535: refused, and the file is cut back.
    Bytes extra = NoiseBytes(100, 5);
    // The add succeeds because the item alone is small; it is the save that finds the entry's
    // start out of range. /d is left out of the expected map since it never reaches the file.
    ASSERT_EQ(package->AddItemFromMemory(u"/d", extra.data(), 100, nullptr, 0, 0), 0);
    EXPECT_NE(package->Save(1, 0), 0);
    EXPECT_EQ(ReadFileBytes(file), saved);
    // One entry holding all of it would need offsets beyond 65535 too.
    EXPECT_NE(package->SaveAs(U16(scratch / "out/full.xda").c_str(), 0, 0), 0);
    ExpectPackageContent(file, expected);
    EXPECT_EQ(Leftovers({"small.xda"}), std::vector<std::string>{});
}

TEST_F(PackageSave, MergingDropsAnItemAddedAndDeletedInTheMergedEntries)
{
    auto package = NewPackage();
    Add(*package, "/kept", TextBytes(100, 1));
    std::string file = scratch / "out/book.xda";
    ASSERT_EQ(package->SaveAs(U16(file).c_str(), 0, 0), 0);
    Add(*package, "/brief", TextBytes(100, 2));
    ASSERT_EQ(package->Save(1, 0), 0);
    ASSERT_EQ(package->RemoveItem(u"/brief"), 0);
    expected.erase("/brief");
    Add(*package, "/kept", TextBytes(50, 3));
    // Merging joins the pending changes with the last saved entry, which holds /brief. Added and
    // removed within that one entry, /brief vanishes, and the count stays at 2 where a plain
    // incremental save would give 3. /kept lies in the first entry and is overridden by its new
    // content.
    ASSERT_EQ(package->Save(1, 1), 0);
    EXPECT_EQ(package->GetEntryCount(), 2u);
    ExpectPackageContent(file, expected);
    // With one saved entry, the pending one merges into it.
    auto single = NewPackage();
    Expected both{{"/one", Bytes{1}}, {"/two", Bytes{2}}};
    ASSERT_EQ(single->AddItemFromMemory(u"/one", both["/one"].data(), 1, nullptr, 0, 0), 0);
    std::string other = scratch / "out/single.xda";
    ASSERT_EQ(single->SaveAs(U16(other).c_str(), 0, 0), 0);
    ASSERT_EQ(single->AddItemFromMemory(u"/two", both["/two"].data(), 1, nullptr, 0, 0), 0);
    // The only saved entry takes in the pending one, so the count stays at 1 and both items
    // remain.
    ASSERT_EQ(single->Save(1, 1), 0);
    EXPECT_EQ(single->GetEntryCount(), 1u);
    ExpectPackageContent(other, both);
}

TEST_F(PackageSave, CreateWithAPathKeepsTheOldFileUntilTheFirstSave)
{
    std::string file = scratch / "out/book.xda";
    Bytes old = TextBytes(300, 1);
    WriteFileBytes(file, old);
    {
        // The block ends with the package destroyed and never saved. The old file has to be
        // unchanged both while items are being added and after that.
        auto package = MakePackage(options);
        ASSERT_EQ(package->Create(U16(file).c_str(), kXdaSubsetFull, kXdaVersion12, 0, 0), 0);
        Add(*package, "/a", TextBytes(100, 2));
        EXPECT_EQ(ReadFileBytes(file), old);
    }
    EXPECT_EQ(ReadFileBytes(file), old);
    EXPECT_EQ(Leftovers({"book.xda"}), std::vector<std::string>{});

    auto package = MakePackage(options);
    ASSERT_EQ(package->Create(U16(file).c_str(), kXdaSubsetFull, kXdaVersion12, 0, 0), 0);
    Add(*package, "/a", TextBytes(100, 2));
    // Even an incremental save replaces the old file here, since the package was created and not
    // opened from it; the expected content is /a alone. The save after it appends, giving two
    // entries.
    ASSERT_EQ(package->Save(1, 0), 0);
    ExpectPackageContent(file, expected);
    Add(*package, "/b", TextBytes(100, 3), true);
    ASSERT_EQ(package->Save(1, 0), 0);
    EXPECT_EQ(package->GetEntryCount(), 2u);
    ExpectPackageContent(file, expected);
    EXPECT_EQ(Leftovers({"book.xda"}), std::vector<std::string>{});
}

TEST_F(PackageSave, EntryLimitLoadsTheFirstEntriesOnly)
{
    auto package = NewPackage();
    std::string file = scratch / "out/book.xda";
    Add(*package, "/e0", Bytes{0});
    ASSERT_EQ(package->SaveAs(U16(file).c_str(), 0, 0), 0);
    for (int i = 1; i < 5; ++i) {
        Add(*package, "/e" + std::to_string(i), Bytes{static_cast<uint8_t>(i)});
        ASSERT_EQ(package->Save(1, 0), 0);
    }
    auto limited = MakePackage(options);
    // Two of the five entries are loaded, yet the count still reports 5. /e1 sits in the second
    // entry and is found; /e3 sits in the fourth and gives 5054.
    ASSERT_EQ(limited->OpenFileUpTo(U16(file).c_str(), 2), 0);
    EXPECT_EQ(limited->GetEntryCount(), 5u);
    Bytes content;
    EXPECT_EQ(ReadItemBytes(*limited, u"/e1", content), 0);
    EXPECT_EQ(ReadItemBytes(*limited, u"/e3", content), 5054);
    // A package loaded in part refuses to save, with the code a read-only one gives, and the file
    // keeps all five items.
    EXPECT_EQ(limited->Save(1, 0), 5072);
    ExpectPackageContent(file, expected);
}

// Name tables and item lists larger than the pieces they are deflated in, and
// plain ones, are read back by both readers after a save and an incremental one.
TEST_F(PackageSave, LongNameTablesAndItemListsInEveryEntryMode)
{
    for (uint8_t mode : {uint8_t{0}, uint8_t{3}}) {
        SCOPED_TRACE(static_cast<int>(mode));
        // The fixture lives through both passes, so the items of the first mode have to be cleared
        // before the second file is compared.
        expected.clear();
        // Has to be set before NewPackage, which hands the options to the package when it is made.
        options.checkMode = mode;
        auto package = NewPackage();
        // The cast keeps the low byte, so page 256 holds 0 again. One-byte items keep the data
        // small while 3600 long paths make the tables large.
        for (int i = 0; i < 3600; ++i)
            Add(*package, "/Doc_0/Pages/Page_" + std::to_string(i) + "/Content.xml", Bytes{static_cast<uint8_t>(i)});
        std::string file = scratch / ("out/long" + std::to_string(mode) + ".xda");
        ASSERT_EQ(package->SaveAs(U16(file).c_str(), 0, 0), 0);
        // Page 17 is rewritten in the second entry, so the readers have to let a later entry win.
        // The other path has letters outside ASCII and tests the conversion of names.
        Add(*package, "/Doc_0/Pages/Page_17/Content.xml", Bytes{1, 7});
        Add(*package, "/Doc_0/\u00e9t\u00e9.xml", Bytes{2});
        ASSERT_EQ(package->Save(1, 0), 0);
        package.reset();
        ExpectPackageContent(file, expected);
    }
}

TEST_F(PackageSave, ClosedAndMissingPackages)
{
    auto package = MakePackage(options);
    // A package neither created nor opened answers both kinds of save with 1. The failed opens
    // below must leave it in that same empty state, with no entries and a Close that succeeds.
    EXPECT_EQ(package->Save(0, 0), 1);
    EXPECT_EQ(package->SaveAs(U16(scratch / "out/x.xda").c_str(), 0, 0), 1);
    EXPECT_EQ(package->OpenFile(U16(scratch / "missing.xda").c_str(), 1), 5063);
    EXPECT_EQ(package->OpenStream(nullptr, 1), 5063);
    uint8_t byte = 0;
    EXPECT_EQ(package->OpenMemory(&byte, 0, 0), 5);
    EXPECT_EQ(package->GetEntryCount(), 0u);
    EXPECT_EQ(package->Close(), 0);
}

TEST_F(PackageSave, CallerStreamIsRewrittenInPlace)
{
    auto package = NewPackage();
    Add(*package, "/a", TextBytes(2000, 1), true);
    std::string file = scratch / "out/book.xda";
    ASSERT_EQ(package->SaveAs(U16(file).c_str(), 0, 0), 0);
    Bytes bytes = ReadFileBytes(file);

    IEosStream* stream = nullptr;
    ASSERT_EQ(CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_WRITE, &stream), 0);
    ASSERT_EQ(stream->Write(bytes.data(), static_cast<int64_t>(bytes.size())), 0);
    // The stream is handed over closed, and the test opens it again itself once the editor is
    // gone.
    stream->Close();
    auto editor = MakePackage(options);
    ASSERT_EQ(editor->OpenStream(stream, 0), 0);
    Add(*editor, "/b", TextBytes(500, 2));
    ASSERT_EQ(editor->Save(1, 0), 0);
    Add(*editor, "/c", TextBytes(500, 3), true);
    // The merge puts /c into the entry that holds /b, so two entries remain; the full save that
    // follows brings everything into one.
    ASSERT_EQ(editor->Save(1, 1), 0);
    EXPECT_EQ(editor->GetEntryCount(), 2u);
    Add(*editor, "/d", TextBytes(100, 4));
    ASSERT_EQ(editor->Save(0, 0), 0);
    EXPECT_EQ(editor->GetEntryCount(), 1u);
    editor.reset();
    // The caller's stream now holds the package.
    Bytes rewritten;
    ASSERT_EQ(stream->Open(EOS_MODE_READ), 0);
    rewritten.resize(static_cast<size_t>(stream->GetSize()));
    int64_t got = 0;
    ASSERT_EQ(stream->Read(rewritten.data(), static_cast<int64_t>(rewritten.size()), got), 0);
    // The stream stays the caller's: the package is destroyed first and does not delete it, so the
    // test has to.
    delete stream;
    std::string copy = scratch / "out/copy.xda";
    WriteFileBytes(copy, rewritten);
    ExpectPackageContent(copy, expected);
}

TEST_F(PackageSave, MemoryPackageWithoutTemporaryFolder)
{
    // Set before the package is made. Both saves below then work on the package's memory without a
    // file having been named.
    options.noTempFolder = true;
    auto package = NewPackage();
    Add(*package, "/a", TextBytes(3000, 1), true);
    Add(*package, "/b", NoiseBytes(300, 2));
    ASSERT_EQ(package->Save(0, 0), 0);
    Add(*package, "/c", TextBytes(100, 3));
    ASSERT_EQ(package->Save(1, 0), 0);
    int64_t size = 0;
    // Two calls: a null buffer yields the size, then a buffer of that size is filled.
    ASSERT_EQ(package->GetContainerData(nullptr, &size), 0);
    Bytes bytes(static_cast<size_t>(size));
    ASSERT_EQ(package->GetContainerData(bytes.data(), &size), 0);
    std::string file = scratch / "out/memory.xda";
    WriteFileBytes(file, bytes);
    ExpectPackageContent(file, expected);
    CWideString temp;
    // Extraction fails with 1 without a temporary folder, while saving to a named file still
    // works.
    EXPECT_EQ(package->ExtractItem(u"/a", temp, 0, nullptr), 1);
    std::string saved = scratch / "out/saved.xda";
    ASSERT_EQ(package->SaveAs(U16(saved).c_str(), 0, 0), 0);
    ExpectPackageContent(saved, expected);
}

TEST_F(PackageSave, QueriesFromSeveralThreadsWhileItemsAreWritten)
{
    auto package = NewPackage();
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        // The threads hold references to the package and the flag, so they are joined before
        // either goes out of scope.
        readers.emplace_back([&]() {
            while (!done) {
                // Items being streamed do not count as a saved entry, so 0 is right throughout.
                // The listing grows while the loop runs, so its result is not compared; the calls
                // are there to run alongside the writes.
                EXPECT_EQ(package->GetPackageVersion(), 0x101u);
                EXPECT_EQ(package->GetEntryCount(), 0u);
                std::vector<CWideString> items;
                package->ListItems(u"/", items);
                package->GetPathKind(u"/t/item0");
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        Bytes bytes = TextBytes(64, static_cast<uint32_t>(i));
        ASSERT_EQ(package->AddItemFromMemory(U16("/t/item" + std::to_string(i)).c_str(), bytes.data(), 64, nullptr,
                                             0, 0),
                  0);
    }
    // Set before the joins, since the readers loop until they see it. The final count is taken
    // with the writes finished.
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    std::vector<CWideString> items;
    ASSERT_EQ(package->ListItems(u"/t/", items), 0);
    EXPECT_EQ(items.size(), 200u);
}

}  // namespace

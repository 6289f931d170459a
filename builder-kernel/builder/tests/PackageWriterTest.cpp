// The package writer: its current folder and the encodings it gives parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "dravo_test/ThreadCount.h"
#include "base/EosStream.h"
#include "kernel/PackageWriter.h"
#include "kernel/Registry.h"
#include "kernel/XmlPart.h"
#include "package/XdaPackage.h"

namespace {

struct FolderCase {
    const char16_t* start;
    const char16_t* folder;
    int32_t code;
    const char16_t* result;
};

class CurrentFolder : public testing::TestWithParam<FolderCase>
{
};

TEST_P(CurrentFolder, ResolvesAgainstTheCurrentOne)
{
    CPackageWriter writer;
    const FolderCase& c = GetParam();
    ASSERT_EQ(writer.SetCurrentFolder(c.start), 0);
    EXPECT_EQ(writer.SetCurrentFolder(c.folder), c.code);
    EXPECT_EQ(std::u16string(writer.GetCurrentFolder().GetText()), std::u16string(c.result));
}

const std::u16string kLong = u"/" + std::u16string(270, u'a');

INSTANTIATE_TEST_SUITE_P(Folders, CurrentFolder,
                         testing::Values(FolderCase{nullptr, u"Doc_1", 0, u"/Doc_1/"},
                                         FolderCase{u"Doc_1", u"Page_2", 0, u"/Doc_1/Page_2/"},
                                         FolderCase{u"Doc_1/Page_2", u"..", 0, u"/Doc_1/"},
                                         FolderCase{u"Doc_1/Page_2", u"/Doc_3", 0, u"/Doc_3/"},
                                         FolderCase{u"Doc_1", nullptr, 0, u"/"},
                                         FolderCase{u"Doc_1", u"../..", 1, u"/Doc_1/"},
                                         FolderCase{u"Doc_1", kLong.c_str(), 1, u"/Doc_1/"}));

TEST(PackageWriterParts, WithoutPackageEveryWriteGivesFive)
{
    CPackageWriter writer;
    uint8_t byte = 0;
    EXPECT_EQ(writer.StartPackage(QOB_VERSION_12, QOB_SUBSET_FULL, u""), 5);
    EXPECT_EQ(writer.ReserveItem(u"a.xml"), 5);
    EXPECT_EQ(writer.WritePartBuffer(u"a.bin", &byte, 1, true), 5);
    EXPECT_EQ(writer.SavePackageAs(u"/tmp/x"), 5);
    EXPECT_EQ(writer.ClosePackage(), 5);
}

class FixedKey : public IQOBPartKeySource
{
public:
    bool GetPartKey(int32_t page, const uint8_t** key, int32_t* length) override
    {
        pages.push_back(page);
        *key = m_key;
        *length = 16;
        return true;
    }
    std::vector<int32_t> pages;

private:
    uint8_t m_key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
};

class PackageWriterItems : public KernelTest
{
protected:
    // A new package in `writer`, started for version 1.2 and `subset`; null on failure.
    IXdaPackage* Start(CPackageWriter& writer, int32_t subset)
    {
        const std::u16string resource = U16(DRAVO_BIN_DIR);
        XdaPackageParams params{nullptr, resource.c_str(), 3, 0, 0};
        IXdaPackage* package = nullptr;
        if (CreateXdaPackage(&params, &package) != 0)
            return nullptr;
        writer.SetPackage(package);
        return writer.StartPackage(QOB_VERSION_12, subset, u"") == 0 ? package : nullptr;
    }
};

TEST_F(PackageWriterItems, EncodingsByKindPlainFlagAndKey)
{
    CPackageWriter writer;
    IXdaPackage* package = Start(writer, QOB_SUBSET_A);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(writer.GetSubset(), QOB_SUBSET_A);

    const char text[] = "<Page/>";
    IEosStream* stream = nullptr;
    EosMemoryStreamParams memory{const_cast<char*>(text), 7, 7};
    ASSERT_EQ(CreateEosStream(EOS_KIND_MEMORY, &memory, 0, &stream), 0);

    FixedKey key;
    ASSERT_EQ(writer.SetCurrentFolder(u"Doc_1"), 0);
    ASSERT_EQ(writer.WritePartStream(u"plain.xml", stream, CPackageWriter::kDeflate, true, false), 0);
    writer.SetKeySource(&key);
    writer.SetCurrentPage(3);
    ASSERT_EQ(writer.WritePartStream(u"secret.xml", stream, CPackageWriter::kDeflate, false, false), 0);
    ASSERT_EQ(writer.WritePartStream(u"open.xml", stream, CPackageWriter::kDeflate, true, false), 0);
    ASSERT_EQ(writer.WritePartBuffer(u"data.bin", text, 7, false), 0);
    EXPECT_EQ(key.pages, (std::vector<int32_t>{3, 3}));

    auto kinds = [&](const char16_t* path) {
        XdaItemInfo info;
        EXPECT_EQ(package->GetItemInfoByPath(info, path, 0), 0);
        return std::vector<uint8_t>(info.ecsKinds, info.ecsKinds + info.ecsCount);
    };
    EXPECT_EQ(kinds(u"/Doc_1/plain.xml"), (std::vector<uint8_t>{2}));
    EXPECT_EQ(kinds(u"/Doc_1/secret.xml"), (std::vector<uint8_t>{2, 128}));
    EXPECT_EQ(kinds(u"/Doc_1/open.xml"), (std::vector<uint8_t>{2}));
    EXPECT_EQ(kinds(u"/Doc_1/data.bin"), (std::vector<uint8_t>{2, 128}));
    delete stream;
}

// A package of subset Full and the schema its coded parts are coded against.
class CodedParts : public PackageWriterItems
{
protected:
    void SetUp() override
    {
        PackageWriterItems::SetUp();
        package = Start(writer, QOB_SUBSET_FULL);
        ASSERT_NE(package, nullptr);
        schema = writer.PartSchema();
        ASSERT_NE(schema, nullptr);
    }
    void TearDown() override
    {
        writer.SetPackage(nullptr);  // the package goes before the kernel's state
        PackageWriterItems::TearDown();
    }

    // A "Page" part (with an empty `child` element) given to the writer; beside:
    // coded beside the caller, judged by its verdict.
    int32_t WriteCoded(const char16_t* name, bool beside = false, const char16_t* child = nullptr)
    {
        CXmlPart part;
        EXPECT_EQ(part.BeginCoded(schema, beside), 0);
        EXPECT_EQ(part.Writer()->StartElement(u"Page"), 0);
        if (child != nullptr) {
            EXPECT_EQ(part.Writer()->StartElement(child), 0);
            EXPECT_EQ(part.Writer()->EndElement(child), 0);
        }
        EXPECT_EQ(part.Writer()->EndElement(u"Page"), 0);
        EXPECT_EQ(part.End(), 0);
        EXPECT_FALSE(part.Refused());
        return writer.WriteCodedPart(name, part.TakeCoder(), false);
    }

    // The items' records, each found and stored after the one named before it.
    std::vector<XdaItemInfo> StoredInOrder(const std::vector<std::u16string>& order)
    {
        std::vector<XdaItemInfo> infos(order.size());
        int64_t last = -1;
        for (size_t i = 0; i < order.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(package->GetItemInfoByPath(infos[i], order[i].c_str(), 0), 0);
            EXPECT_GT(infos[i].dataOffset, last) << "stored in the order of the calls";
            last = infos[i].dataOffset;
        }
        return infos;
    }

    CPackageWriter writer;
    IXdaPackage* package = nullptr;  // owned by the writer
    const SchemaRef* schema = nullptr;
};

// Coded parts are finished on the part coder's thread; each is stored in the
// place of its call, before the writes that follow it, with the folder and key
// of that moment.
TEST_F(CodedParts, KeepTheirPlaceFolderAndKey)
{
    FixedKey key;
    const uint8_t byte = 7;
    std::vector<std::u16string> order;
    for (int i = 0; i < 6; ++i) {
        const std::u16string folder = u"Page_" + U16(std::to_string(i));
        ASSERT_EQ(writer.SetCurrentFolder(nullptr), 0);
        ASSERT_EQ(writer.SetCurrentFolder(folder.c_str()), 0);
        writer.SetKeySource(i % 2 ? &key : nullptr);
        writer.SetCurrentPage(i + 1);
        ASSERT_EQ(WriteCoded(u"Content.xml"), 0);
        writer.SetKeySource(nullptr);
        ASSERT_EQ(writer.WritePartBuffer(u"data.bin", &byte, 1, true), 0);
        order.push_back(u"/" + folder + u"/Content.xml");
        order.push_back(u"/" + folder + u"/data.bin");
    }
    EXPECT_EQ(key.pages, (std::vector<int32_t>{2, 4, 6}));
    ASSERT_EQ(writer.SettleParts(), 0);
    const std::vector<XdaItemInfo> infos = StoredInOrder(order);
    for (size_t i = 0; i < infos.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<uint8_t> kinds(infos[i].ecsKinds, infos[i].ecsKinds + infos[i].ecsCount);
        if (i % 2 == 1)
            EXPECT_EQ(kinds, (std::vector<uint8_t>{2}));
        else
            EXPECT_EQ(kinds, (i / 2) % 2 ? (std::vector<uint8_t>{1, 128}) : (std::vector<uint8_t>{1}));
    }
}

// The threads of this process (/proc/self/task).
size_t ThreadCount()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// The parts of a one-page book, and of a first page, are finished on the
// caller's thread: no thread is started for them. From the first part of a
// second page on the part coder's threads take them. Every part is stored in
// the place of its call either way.
TEST_F(CodedParts, AreFinishedOnTheCallersThreadUntilASecondPageComes)
{
    // Threads of the tests before (page writers, picture coders) end on
    // their own a little after their work: counted once they have.
    const size_t before = dravo_test::SettledThreads();
    std::vector<std::u16string> order;
    for (int32_t page : {0, 1, 1, 0}) {
        writer.SetCurrentPage(page);
        const std::u16string name = u"part" + U16(std::to_string(order.size())) + u".xml";
        ASSERT_EQ(WriteCoded(name.c_str()), 0);
        order.push_back(u"/" + name);
    }
    EXPECT_EQ(ThreadCount(), before) << "a thread was started for the parts of one page";
    for (int32_t page : {2, 0, 3}) {
        writer.SetCurrentPage(page);
        const std::u16string name = u"part" + U16(std::to_string(order.size())) + u".xml";
        ASSERT_EQ(WriteCoded(name.c_str()), 0);
        order.push_back(u"/" + name);
    }
    EXPECT_GT(ThreadCount(), before) << "the parts of later pages are coded beside the caller";
    ASSERT_EQ(writer.SettleParts(), 0);
    const std::vector<XdaItemInfo> infos = StoredInOrder(order);
    for (const XdaItemInfo& info : infos)
        EXPECT_EQ(std::vector<uint8_t>(info.ecsKinds, info.ecsKinds + info.ecsCount), (std::vector<uint8_t>{1}));
}

// Once every part is coded, the save lets the part coder's threads end on
// their own while the book is written: they are gone before the writer is,
// the book holds every part in its place, and parts written after it are
// coded beside the caller again.
TEST_F(CodedParts, ThreadsEndWhileTheBookIsSavedAndStartAgainForLaterParts)
{
    const size_t before = dravo_test::SettledThreads();
    std::vector<std::u16string> order;
    auto write = [&](int32_t page) {
        writer.SetCurrentPage(page);
        const std::u16string name = u"part" + U16(std::to_string(order.size())) + u".xml";
        ASSERT_EQ(WriteCoded(name.c_str()), 0);
        order.push_back(u"/" + name);
    };
    for (int32_t page : {1, 2, 3, 3})
        write(page);
    EXPECT_GT(ThreadCount(), before);
    ASSERT_EQ(writer.SettleParts(), 0);
    StoredInOrder(order);
    const std::u16string book = U16(Path("ended.quir"));
    ASSERT_EQ(writer.SavePackageAs(book.c_str()), 0);
    EXPECT_EQ(dravo_test::SettledThreads(), before) << "the coder's threads are still there after the save";
    order.clear();
    for (int32_t page : {4, 5, 5})
        write(page);
    EXPECT_GT(ThreadCount(), before) << "later parts are coded beside the caller again";
    ASSERT_EQ(writer.SettleParts(), 0);
    StoredInOrder(order);
    ASSERT_EQ(writer.SavePackageAs(U16(Path("again.quir")).c_str()), 0);
    EXPECT_EQ(dravo_test::SettledThreads(), before);
}

// A placeholder reserved behind waiting coded parts does not wait for them:
// it is stored in the place of its call, with the folder of that moment.
TEST_F(CodedParts, PlaceholdersQueueInTheirPlace)
{
    std::vector<std::u16string> order;
    for (int i = 0; i < 6; ++i) {
        const std::u16string folder = u"Page_" + U16(std::to_string(i));
        ASSERT_EQ(writer.SetCurrentFolder(nullptr), 0);
        ASSERT_EQ(writer.SetCurrentFolder(folder.c_str()), 0);
        ASSERT_EQ(writer.ReserveItem(u"Reserved.xml"), 0);
        ASSERT_EQ(WriteCoded(u"Content.xml"), 0);
        order.push_back(u"/" + folder + u"/Reserved.xml");
        order.push_back(u"/" + folder + u"/Content.xml");
    }
    ASSERT_EQ(writer.SetCurrentFolder(nullptr), 0);
    ASSERT_EQ(writer.SettleParts(), 0);
    const std::vector<XdaItemInfo> infos = StoredInOrder(order);
    for (size_t i = 0; i < infos.size(); i += 2)
        EXPECT_EQ(infos[i].contentSize, 1) << "a one-byte placeholder at " << i;
}

// Data items written behind coded parts of later pages, which the part
// coder's threads finish, wait in their place instead of waiting for them:
// each is stored in the place of its call, with the folder and key of that
// moment and the bytes the caller gave (the caller's buffer is changed
// right after the call). An item larger than the bytes that may wait, or one
// that would pass them, is stored once the parts before it are, in the same
// order.
struct ItemsCase {
    const char* name;
    std::vector<size_t> sizes;
};

class DataItemsBehindParts : public CodedParts, public testing::WithParamInterface<ItemsCase>
{
};

TEST_P(DataItemsBehindParts, KeepTheirPlaceFolderKeyAndBytes)
{
    FixedKey key;
    const uint8_t keyBytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const XdaCipherKey cipher{keyBytes, 16, u"AES-128-CTR"};
    std::vector<std::u16string> order;
    std::vector<std::string> given;
    const std::vector<size_t>& sizes = GetParam().sizes;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const std::u16string folder = u"Page_" + U16(std::to_string(i));
        ASSERT_EQ(writer.SetCurrentFolder(nullptr), 0);
        ASSERT_EQ(writer.SetCurrentFolder(folder.c_str()), 0);
        writer.SetKeySource(i % 2 ? &key : nullptr);
        writer.SetCurrentPage(static_cast<int32_t>(i) + 2);
        ASSERT_EQ(WriteCoded(u"Content.xml"), 0);
        std::string bytes(sizes[i], '\0');
        for (size_t k = 0; k < bytes.size(); ++k)
            bytes[k] = static_cast<char>((k * 7 + i * 13 + k / 251) & 0xff);
        given.push_back(bytes);
        ASSERT_EQ(writer.WritePartBuffer(u"data.bin", bytes.data(), static_cast<int64_t>(bytes.size()), false), 0);
        std::fill(bytes.begin(), bytes.end(), 'x');
        order.push_back(u"/" + folder + u"/Content.xml");
        order.push_back(u"/" + folder + u"/data.bin");
    }
    writer.SetKeySource(nullptr);
    ASSERT_EQ(writer.SetCurrentFolder(nullptr), 0);
    ASSERT_EQ(writer.SettleParts(), 0);
    const std::vector<XdaItemInfo> infos = StoredInOrder(order);
    for (size_t i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(i);
        const XdaItemInfo& info = infos[2 * i + 1];
        EXPECT_EQ(std::vector<uint8_t>(info.ecsKinds, info.ecsKinds + info.ecsCount),
                  i % 2 ? (std::vector<uint8_t>{2, 128}) : (std::vector<uint8_t>{2}));
        std::string read(sizes[i] + 1, '\0');
        int64_t size = static_cast<int64_t>(read.size());
        XdaKeyInfo keyInfo{kXdaRawAll, &cipher};
        ASSERT_EQ(package->ReadItem(order[2 * i + 1].c_str(), read.data(), &size, 0, &keyInfo), 0);
        read.resize(static_cast<size_t>(size));
        EXPECT_TRUE(read == given[i]) << "the item holds other bytes than the call gave";
    }
}

constexpr size_t kMayWait = CPackageWriter::kWaitingItemBytes;

INSTANTIATE_TEST_SUITE_P(
    Items, DataItemsBehindParts,
    testing::Values(ItemsCase{"Small", {1, 100, 0, 4096}}, ItemsCase{"OneLargerThanMayWait", {kMayWait + 1, 10}},
                    ItemsCase{"TogetherMoreThanMayWait", {kMayWait - 10, 64, kMayWait}}),
    [](const testing::TestParamInfo<ItemsCase>& info) { return std::string(info.param.name); });

// A data item behind a part whose bytes cannot be made is not stored; the
// failure answers the write itself when the part is finished by then, else
// the next operation on the package, and every write after it.
TEST_F(CodedParts, DataItemBehindAFailedPartIsDropped)
{
    writer.SetCurrentPage(2);
    std::unique_ptr<IXmlSxcWriter> unstarted(CreateXmlSxcWriter(*schema));
    ASSERT_EQ(writer.WriteCodedPart(u"broken.xml", std::move(unstarted), false), 0);
    const uint8_t byte = 1;
    const int32_t behind = writer.WritePartBuffer(u"behind.bin", &byte, 1, true);
    EXPECT_TRUE(behind == 0 || behind == EOS_E_ENCODE) << behind;
    EXPECT_EQ(writer.SettleParts(), EOS_E_ENCODE);
    EXPECT_EQ(writer.WritePartBuffer(u"later.bin", &byte, 1, true), EOS_E_ENCODE);
    XdaItemInfo info;
    EXPECT_NE(package->GetItemInfoByPath(info, u"/behind.bin", 0), 0);
    EXPECT_NE(package->GetItemInfoByPath(info, u"/later.bin", 0), 0);
}

// Parts coded beside the caller answer at once; their verdicts are kept in
// the order of the calls, and AwaitVerdicts names the first refused one. A
// refused part is not stored: it fails the writes after it.
TEST_F(CodedParts, VerdictsOfPartsCodedBesideAreAwaitedInOrder)
{
    auto coded = [&](const char16_t* name, const char16_t* child) { return WriteCoded(name, true, child); };
    size_t accepted = 99;
    EXPECT_EQ(writer.AwaitVerdicts(&accepted), 0);
    EXPECT_EQ(accepted, 0u);
    ASSERT_EQ(coded(u"one.xml", nullptr), 0);
    ASSERT_EQ(coded(u"two.xml", nullptr), 0);
    EXPECT_EQ(writer.KeptVerdicts(), 2u);
    EXPECT_EQ(writer.AwaitVerdicts(&accepted), 0);
    EXPECT_EQ(accepted, 2u);
    EXPECT_EQ(writer.KeptVerdicts(), 0u);

    ASSERT_EQ(coded(u"three.xml", nullptr), 0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(coded(u"refused.xml", u"NoSuchElement"), 0);
    ASSERT_EQ(coded(u"after.xml", nullptr), 0);
    EXPECT_EQ(writer.AwaitVerdicts(&accepted), EOS_E_ENCODE);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(accepted, 1u);
    EXPECT_EQ(writer.KeptVerdicts(), 0u);
    EXPECT_EQ(writer.SettleParts(), EOS_E_ENCODE);
    XdaItemInfo info;
    EXPECT_EQ(package->GetItemInfoByPath(info, u"/three.xml", 0), 0);
    EXPECT_NE(package->GetItemInfoByPath(info, u"/refused.xml", 0), 0);
    EXPECT_NE(package->GetItemInfoByPath(info, u"/after.xml", 0), 0);
}

// A placeholder queued behind a part whose bytes cannot be made is not stored.
TEST_F(CodedParts, PlaceholderBehindAFailedPartIsDropped)
{
    std::unique_ptr<IXmlSxcWriter> unstarted(CreateXmlSxcWriter(*schema));
    ASSERT_EQ(writer.WriteCodedPart(u"broken.xml", std::move(unstarted), false), 0);
    EXPECT_EQ(writer.ReserveItem(u"reserved.xml"), 0);
    EXPECT_EQ(writer.SettleParts(), EOS_E_ENCODE);
    EXPECT_EQ(writer.ReserveItem(u"later.xml"), EOS_E_ENCODE);
    XdaItemInfo info;
    EXPECT_NE(package->GetItemInfoByPath(info, u"/reserved.xml", 0), 0);
}

// A part whose bytes cannot be made fails the next operation on the package
// and every write after it.
TEST_F(CodedParts, AFailedOneFailsLaterWrites)
{
    std::unique_ptr<IXmlSxcWriter> unstarted(CreateXmlSxcWriter(*schema));
    ASSERT_EQ(writer.WriteCodedPart(u"broken.xml", std::move(unstarted), false), 0);
    EXPECT_EQ(writer.WriteCodedPart(u"none.xml", nullptr, false), 5);
    const uint8_t byte = 1;
    EXPECT_EQ(writer.WritePartBuffer(u"after.bin", &byte, 1, true), EOS_E_ENCODE);
    EXPECT_EQ(writer.ReserveItem(u"later.xml"), EOS_E_ENCODE);
    XdaItemInfo info;
    EXPECT_NE(package->GetItemInfoByPath(info, u"/after.bin", 0), 0);
}

}  // namespace

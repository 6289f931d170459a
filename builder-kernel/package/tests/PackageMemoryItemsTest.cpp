// Items given in memory whose kinds add no layer (bytes coded or deflated by
// the caller, or stored plain) go from the caller's bytes to their place: the
// streamed container of a new package, or the staging file of an open entry.
// Their sizes around the file streams' 64 KB window, their check bytes, and a
// write that fails in the middle of one.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <span>

#include "PackageTestSupport.h"
#include "base/EosStream.h"

using namespace pkgtest;

namespace {

const XdaSxcParams kCodedSxc{1};
const XdaDeflateParams kDeflatedByCaller{1};
const XdaEcsPair kPlain[] = {{XDA_ECS_END, nullptr}};
const XdaEcsPair kCoded[] = {{XDA_ECS_SXC, const_cast<XdaSxcParams*>(&kCodedSxc)}, {XDA_ECS_END, nullptr}};
const XdaEcsPair kDeflated[] = {{XDA_ECS_DEFLATE, const_cast<XdaDeflateParams*>(&kDeflatedByCaller)},
                                {XDA_ECS_END, nullptr}};

// The bytes XdaDeflateAsItem makes of `plain`, as a caller deflates an item.
Bytes DeflatedAsItem(const Bytes& plain)
{
    Bytes copy = plain;
    static uint8_t nothing = 0;
    EosMemoryStreamParams memory{copy.empty() ? &nothing : copy.data(), static_cast<int64_t>(copy.size()),
                                 static_cast<int64_t>(copy.size())};
    IEosStream* source = nullptr;
    IEosStream* deflated = nullptr;
    Bytes out;
    if (CreateEosStream(EOS_KIND_MEMORY, &memory, EOS_MODE_CLOSE, &source) != 0 ||
        CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &deflated) != 0 ||
        XdaDeflateAsItem(source, deflated) != 0 || deflated->Open(EOS_MODE_READ) != 0) {
        delete source;
        delete deflated;
        return out;
    }
    out.resize(static_cast<size_t>(deflated->GetSize()));
    int64_t got = 0;
    if (!out.empty() && (deflated->Read(out.data(), static_cast<int64_t>(out.size()), got) != 0 ||
                         got != static_cast<int64_t>(out.size())))
        out.clear();
    delete source;
    delete deflated;
    return out;
}

// The XOR of every byte, summed one by one.
uint8_t ByteByByte(const Bytes& bytes)
{
    uint8_t sum = 0;
    for (uint8_t byte : bytes)
        sum ^= byte;
    return sum;
}

struct SizeCase {
    const char* name;
    size_t size;
};

const SizeCase kSizes[] = {
    {"empty", 0},
    {"one byte", 1},
    {"one short of the window", 65535},
    {"the window", 65536},
    {"one past the window", 65537},
    {"across three windows", 3 * 65536 + 17},
    {"large", (size_t(5) << 20) + 3},
};

struct KindCase {
    const char* name;
    const XdaEcsPair* ecs;
    int32_t count;
    bool deflated;  // the bytes given are the plain bytes deflated by the caller
};

const KindCase kKinds[] = {
    {"plain", kPlain, 1, false},
    {"no kinds", nullptr, 0, false},
    {"deflated by the caller", kDeflated, 2, true},
};
// Binary XML bytes are opaque to the package; read back they need the
// schema, so that these are only read as stored.
const KindCase kCodedKinds[] = {{"coded by the caller", kCoded, 2, false}};

class PackageMemoryItems : public ::testing::Test
{
protected:
    void SetUp() override
    {
        options.workFolder = scratch / "work";
        package = MakePackage(options);
        ASSERT_EQ(package->Create(u"", kXdaSubsetFull, kXdaVersion12, 0, 0), 0);
    }
    // Adds every size in every kind under `folder`; the expected content of
    // each, and the bytes given, are kept.
    void AddTable(const std::string& folder, uint32_t seed, bool coded = false)
    {
        for (const SizeCase& size : kSizes) {
            for (const KindCase& kind : coded ? std::span<const KindCase>(kCodedKinds) : std::span<const KindCase>(kKinds)) {
                const std::string path = folder + "/" + size.name + "/" + kind.name;
                Bytes plain = (seed + size.size) % 2 ? NoiseBytes(size.size, seed) : TextBytes(size.size, seed);
                ++seed;
                Bytes given = kind.deflated ? DeflatedAsItem(plain) : plain;
                ASSERT_TRUE(!kind.deflated || plain.empty() || !given.empty()) << path;
                static const uint8_t kNothing = 0;
                ASSERT_EQ(package->AddItemFromMemory(U16(path).c_str(), given.empty() ? &kNothing : given.data(),
                                                     static_cast<int64_t>(given.size()), kind.ecs, kind.count, 0),
                          0)
                    << path;
                expected[path] = plain;
                given_[path] = given;
            }
        }
    }
    // Through the package: every item as it was given, and its stored bytes
    // (the encodings left on) the bytes given.
    void ExpectItemsAsGiven()
    {
        for (const auto& [path, plain] : expected) {
            Bytes content;
            XdaKeyInfo stored{kXdaRawStored, nullptr};
            ASSERT_EQ(ReadItemBytes(*package, U16(path), content, 0, &stored), 0) << path;
            EXPECT_TRUE(content == given_[path]) << path << ": " << content.size() << " stored bytes";
        }
    }
    ScratchFolder scratch;
    PackageOptions options;
    std::unique_ptr<IXdaPackage> package;
    Expected expected;
    std::map<std::string, Bytes> given_;
};

TEST_F(PackageMemoryItems, EverySizeAndKindStreamedIsStoredAsGiven)
{
    AddTable("/streamed", 1);
    ExpectItemsAsGiven();
    const std::string file = scratch / "book.xda";
    ASSERT_EQ(package->SaveAs(U16(file).c_str(), 0, 0), 0);
    // The independent reader sums each record's check byte itself.
    ExpectPackageContent(file, expected);
    ExpectItemsAsGiven();
}

TEST_F(PackageMemoryItems, CodedBytesOfEverySizeAreStoredAsGivenStreamedAndStaged)
{
    AddTable("/streamed", 1, true);
    ExpectItemsAsGiven();
    ASSERT_EQ(package->SaveAs(U16(scratch / "book.xda").c_str(), 0, 0), 0);
    ExpectItemsAsGiven();
    AddTable("/staged", 100, true);
    ExpectItemsAsGiven();
    ASSERT_EQ(package->Save(1, 0), 0);
    ExpectItemsAsGiven();
}

TEST_F(PackageMemoryItems, EverySizeAndKindAddedToAnOpenEntryIsStagedAsGiven)
{
    AddTable("/streamed", 1);
    const std::string file = scratch / "book.xda";
    ASSERT_EQ(package->SaveAs(U16(file).c_str(), 0, 0), 0);
    // After the save the package's open entry stages what is added.
    AddTable("/staged", 100);
    ExpectItemsAsGiven();
    ASSERT_EQ(package->Save(1, 0), 0);
    ExpectPackageContent(file, expected);
    ASSERT_EQ(package->SaveAs(U16(scratch / "again.xda").c_str(), 0, 0), 0);
    ExpectPackageContent(scratch / "again.xda", expected);
    ExpectItemsAsGiven();
}

// The head of a plain record: check byte, stored size (width 4), 0xFF.
constexpr size_t kPlainHead = 1 + 4 + 1;

TEST_F(PackageMemoryItems, TheCheckByteOfEachRecordIsTheSumOfItsStoredBytes)
{
    // Every size, with its first byte at every place of an eight-byte step
    // (the large one at one place: the independent reader sums in python).
    for (size_t shift = 0; shift < 8; ++shift) {
        for (const SizeCase& size : kSizes) {
            if (shift > 0 && size.size > (size_t(1) << 20))
                continue;
            Bytes room = NoiseBytes(size.size + shift, static_cast<uint32_t>(shift * 31 + size.size));
            Bytes given(room.begin() + static_cast<long>(shift), room.end());
            const std::string path = "/check/" + std::to_string(shift) + "/" + size.name;
            static const uint8_t kNothing = 0;
            ASSERT_EQ(package->AddItemFromMemory(U16(path).c_str(), given.empty() ? &kNothing : room.data() + shift,
                                                 static_cast<int64_t>(given.size()), kPlain, 1, 0),
                      0);
            expected[path] = given;
        }
    }
    // In the streamed container, and in the book (where the large records
    // were moved untouched, their check byte the one summed when added): the
    // record's head holds the sum, byte by byte, of the bytes after it.
    auto expectRecords = [this](const Bytes& file, const char* where) {
        for (const auto& [path, bytes] : expected) {
            int64_t offset = 0;
            int64_t size = 0;
            ASSERT_EQ(package->GetItemLocation(U16(path).c_str(), &offset, &size), 0) << path;
            ASSERT_EQ(size, static_cast<int64_t>(bytes.size())) << path;
            ASSERT_GE(offset, 0);
            ASSERT_LE(static_cast<size_t>(offset) + kPlainHead + bytes.size(), file.size()) << path;
            const auto at = static_cast<size_t>(offset);
            EXPECT_EQ(file[at], ByteByByte(bytes)) << where << " " << path;
            EXPECT_EQ(file[at + kPlainHead - 1], 0xFF) << where << " " << path;
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), file.begin() + static_cast<long>(at + kPlainHead)))
                << where << " " << path;
        }
    };
    int64_t length = 0;
    ASSERT_EQ(package->GetContainerData(nullptr, &length), 0);
    Bytes container(static_cast<size_t>(length));
    ASSERT_EQ(package->GetContainerData(container.data(), &length), 0);
    expectRecords(container, "container");
    const std::string file = scratch / "book.xda";
    ASSERT_EQ(package->SaveAs(U16(file).c_str(), 0, 0), 0);
    expectRecords(ReadFileBytes(file), "book");
    ExpectPackageContent(file, expected);
}

// Writes past a file size limit fail (EFBIG, the signal ignored) while in scope.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        m_handler = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_before);
        rlimit lowered = m_before;
        lowered.rlim_cur = limit;
        m_set = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_before);
        signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Set() const { return m_set; }

private:
    rlimit m_before{};
    sighandler_t m_handler = SIG_DFL;
    bool m_set = false;
};

struct FailureCase {
    const char* name;
    bool staged;  // into an open entry after a save, else into the streamed container
};

class PackageMemoryItemFailure : public PackageMemoryItems, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(PackageMemoryItemFailure, AWriteFailingInTheMiddleOfAnItemIsReportedAndLeavesThePackageWhole)
{
    const std::string file = scratch / "book.xda";
    const Bytes first = TextBytes(20000, 1);
    ASSERT_EQ(package->AddItemFromMemory(u"/first", first.data(), 20000, kPlain, 1, 0), 0);
    expected["/first"] = first;
    if (GetParam().staged) {
        ASSERT_EQ(package->SaveAs(U16(file).c_str(), 0, 0), 0);
    }
    const Bytes large = NoiseBytes(3 << 20, 2);
    {
        // The item's bytes reach the file in one write that the limit cuts short.
        FileSizeLimit limit(1 << 20);
        ASSERT_TRUE(limit.Set());
        EXPECT_NE(package->AddItemFromMemory(u"/cut", large.data(), static_cast<int64_t>(large.size()), kCoded, 2, 0),
                  0);
    }
    Bytes content;
    EXPECT_NE(ReadItemBytes(*package, u"/cut", content), 0);
    const Bytes after = TextBytes(3000, 3);
    ASSERT_EQ(package->AddItemFromMemory(u"/after", after.data(), 3000, kPlain, 1, 0), 0);
    expected["/after"] = after;
    for (const auto& [path, bytes] : expected) {
        ASSERT_EQ(ReadItemBytes(*package, U16(path), content), 0) << path;
        EXPECT_TRUE(content == bytes) << path;
    }
    // The save that follows holds the items before and after, and nothing of the cut one.
    ASSERT_EQ(package->SaveAs(U16(file).c_str(), 0, 0), 0);
    ExpectPackageContent(file, expected);
    // A save that cannot be written fails and leaves no book behind.
    ASSERT_EQ(package->AddItemFromMemory(u"/big", large.data(), static_cast<int64_t>(large.size()), kPlain, 1, 0), 0);
    const std::string refused = scratch / "refused.xda";
    {
        FileSizeLimit limit(1 << 20);
        ASSERT_TRUE(limit.Set());
        EXPECT_NE(package->SaveAs(U16(refused).c_str(), 0, 0), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(refused));
    expected["/big"] = large;
    ASSERT_EQ(package->SaveAs(U16(refused).c_str(), 0, 0), 0);
    ExpectPackageContent(refused, expected);
}

INSTANTIATE_TEST_SUITE_P(Places, PackageMemoryItemFailure,
                         ::testing::Values(FailureCase{"streamed", false}, FailureCase{"staged", true}),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

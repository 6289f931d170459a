// Damaged packages give the package's codes and never crash: each fixture is
// a good package with one fault put in by the test.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "PackageTestSupport.h"

using namespace pkgtest;

namespace {

// Bytes in an offset field of the fixture. It has to agree with the 4 that MakeFixture passes to
// Create, since the positions below are computed from it.
constexpr int kWidth = 4;

uint32_t Get32(const Bytes& b, size_t at)
{
    // Lowest byte first. The top byte is widened to uint32_t before the shift, because as an int a
    // value from 0x80 up would be shifted into the sign bit.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}

void Put32(Bytes& b, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Offsets inside the fixture (width 4, plain name table and item list).
struct Layout {
    size_t entry = 0;      // "C.En"
    size_t length = 0;     // entry length L
    size_t bitStream = 0;  // "C.BS"
    size_t names = 0;      // name table start
    size_t nameLength = 0;
    size_t items = 0;      // item list start
    size_t firstData = 0;  // first data record
};

// Follows the offsets stored in the bytes, so it works only while they are intact: look positions
// up before damaging the fields they come from, and again after bytes have moved.
Layout Find(const Bytes& b)
{
    Layout l;
    l.entry = Get32(b, 22);
    l.length = Get32(b, l.entry + 4);
    l.bitStream = Get32(b, l.entry + 8);
    // With width 4 an entry has its magic at 0, its length at 4, the bit stream offset at 8, the
    // next entry at 12, flags at 16, the 16-byte check value at 17, the name table length at 33
    // and the name table itself at 37. The item list follows the names directly.
    l.nameLength = Get32(b, l.entry + 25 + 2 * kWidth);
    l.names = l.entry + 29 + 2 * kWidth;
    l.items = l.names + l.nameLength;
    // A record starts with a kind byte, then its data offset, which counts from the start of the
    // bit stream and not of the file.
    l.firstData = l.bitStream + Get32(b, l.items + 1);
    return l;
}

// Recomputes the entry's MD5 check value after an edit of its tables.
void FixCheckValue(Bytes& b)
{
    // The check value covers the bytes from the name table to the end of the entry. The fields
    // before it, such as flags and the next entry offset, are outside, so edits to those need no
    // new value.
    Layout l = Find(b);
    unsigned int size = 0;
    EVP_Digest(b.data() + l.names, l.entry + l.length - l.names, b.data() + l.entry + 9 + 2 * kWidth, &size,
               EVP_md5(), nullptr);
}

struct Fixture {
    Bytes bytes;
    std::vector<std::string> paths;
};

// Three items: plain, deflated and plain again; plain tables so that edits are easy.
Fixture MakeFixture(uint8_t checkMode = 0)
{
    ScratchFolder scratch;
    PackageOptions options;
    options.workFolder = scratch.path();
    options.checkMode = checkMode;
    auto package = MakePackage(options);
    EXPECT_EQ(package->Create(u"", kXdaSubsetFull, kXdaVersion12, 4, 0), 0);
    Fixture fixture;
    XdaEcsPair deflate{XDA_ECS_DEFLATE, nullptr};
    Bytes first = TextBytes(64, 1);
    Bytes second = TextBytes(3000, 2);
    Bytes third = NoiseBytes(40, 3);
    EXPECT_EQ(package->AddItemFromMemory(u"/a/first.xml", first.data(), 64, nullptr, 0, 0), 0);
    EXPECT_EQ(package->AddItemFromMemory(u"/a/second.xml", second.data(), 3000, &deflate, 1, 0), 0);
    EXPECT_EQ(package->AddItemFromMemory(u"/third.bin", third.data(), 40, nullptr, 0, 0), 0);
    std::string file = scratch / "fixture.xda";
    EXPECT_EQ(package->SaveAs(U16(file).c_str(), 0, 0), 0);
    package.reset();
    // Loaded into memory while the scratch folder still exists, so the fixture does not depend on
    // any file afterwards.
    fixture.bytes = ReadFileBytes(file);
    fixture.paths = {"/a/first.xml", "/a/second.xml", "/third.bin"};
    return fixture;
}

int32_t OpenBytes(IXdaPackage& package, const Bytes& bytes)
{
    return package.OpenMemory(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
}

// Reads everything a package offers; damaged content must fail cleanly.
void ReadEverything(IXdaPackage& package)
{
    std::vector<CWideString> items;
    if (package.ListItems(u"/", items) != 0)
        return;
    // Return codes are ignored on purpose: a damaged package may fail in any of these calls, and
    // what counts is that each of them returns.
    for (const CWideString& item : items) {
        Bytes content;
        ReadItemBytes(package, std::u16string(item.GetText()), content);
        XdaItemInfo info;
        package.GetItemInfoByPath(info, item.GetText(), 0);
    }
    package.CheckItems(1);
}

// One fault and the code Open must give for it. An expected 0 means the fault is tolerated, and
// the test then reads the whole package as well.
struct HeaderCase {
    const char* name;
    std::function<void(Bytes&)> damage;
    int32_t expected;
};

class DamagedPackage : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P(DamagedPackage, OpenGivesItsCode)
{
    Fixture fixture = MakeFixture();
    ASSERT_FALSE(fixture.bytes.empty());
    Bytes damaged = fixture.bytes;
    GetParam().damage(damaged);
    auto package = MakePackage();
    EXPECT_EQ(OpenBytes(*package, damaged), GetParam().expected);
    if (GetParam().expected == 0)
        ReadEverything(*package);
}

// In the header the entry count is at 16, flags at 20, the offset width at 21 and the first
// entry's offset at 22. Cases that edit a table call FixCheckValue afterwards; without it Open
// would stop at the check value with 5022, as StoredTableByteChanged shows, and the check meant by
// the case would not be reached.
const HeaderCase kOpenCases[] = {
    {"Magic", [](Bytes& b) { b[3] = 'B'; }, 5000},
    {"Version", [](Bytes& b) { b[15] = 2; }, 5001},
    {"NegativeCount", [](Bytes& b) { Put32(b, 16, 0xFFFFFFFFu); }, 5002},
    {"HeaderFlags", [](Bytes& b) { b[20] = 1; }, 5002},
    {"Width3", [](Bytes& b) { b[21] = 3; }, 5002},
    {"FirstEntryInsideHeader", [](Bytes& b) { Put32(b, 22, 10); }, 5002},
    {"ShortHeader", [](Bytes& b) { b.resize(20); }, 5003},
    {"EntryMagic", [](Bytes& b) { b[Find(b).entry + 1] = 'X'; }, 5021},
    {"EntryLengthBeyondFile", [](Bytes& b) { Put32(b, Find(b).entry + 4, 0x7FFFFFFFu); }, 5021},
    {"EntryLengthBelowBasicInfo", [](Bytes& b) { Put32(b, Find(b).entry + 4, 20); }, 5021},
    {"NameTableAsLongAsEntry",
     [](Bytes& b) { Put32(b, Find(b).entry + 25 + 2 * kWidth, static_cast<uint32_t>(Find(b).length)); }, 5021},
    {"NegativeFirstEntryWidth8",
     [](Bytes& b) {
         // Width 8 stretches the first entry offset over bytes 22 to 29. Byte 29 is then its
         // highest, and 0x80 there makes the number negative.
         b[21] = 8;
         b[29] = 0x80;
     },
     5002},
    {"StoredTableByteChanged", [](Bytes& b) { b[Find(b).names + 5] ^= 0x40; }, 5022},
    {"NameCountTimes16BeyondTable",
     [](Bytes& b) {
         Layout l = Find(b);
         // The smallest count whose 16-byte keys alone cannot fit. A table of 70 bytes gives 85 /
         // 16 = 5 names, which need 80 bytes; one of 64 gives 4, which need 64 while only 60
         // follow the count field.
         Put32(b, l.names, static_cast<uint32_t>((l.nameLength + 15) / 16));
         FixCheckValue(b);
     },
     5023},
    {"NameOfOneByte",
     [](Bytes& b) {
         // Skips the 4-byte count and the first 16-byte key, then puts a zero on the second byte
         // of the name, which cuts it to one byte.
         b[Find(b).names + 4 + 16 + 1] = 0;
         FixCheckValue(b);
     },
     5023},
    {"RecordKind7",
     [](Bytes& b) {
         b[Find(b).items] = 7;
         FixCheckValue(b);
     },
     5024},
    {"RecordKeyNotInNameTable",
     [](Bytes& b) {
         // Changes the sixth byte of the record's 16-byte key, so that it no longer matches a key
         // in the name table.
         b[Find(b).items + 1 + kWidth + 5] = 0x77;
         FixCheckValue(b);
     },
     5024},
    {"ChainShorterThanCount", [](Bytes& b) { Put32(b, 16, 2); }, 5026},
    {"ChainLoops",
     [](Bytes& b) {
         Layout l = Find(b);
         Put32(b, 16, 3);
         // The entry names itself as the next one. With a count of 3 the walk would visit the same
         // entry again and again, so the repetition has to be noticed.
         Put32(b, l.entry + 8 + kWidth, static_cast<uint32_t>(l.entry));
     },
     5026},
    {"NextEntryBeyondFile",
     [](Bytes& b) {
         Put32(b, 16, 2);
         // A positive offset of 1 GiB, so the case fails for its distance past the file and not
         // for its sign.
         Put32(b, Find(b).entry + 8 + kWidth, 0x40000000u);
     },
     5026},
    {"FirstEntryBeyondFile", [](Bytes& b) { Put32(b, 22, 0x40000000u); }, 5026},
    {"EntryFlagBit2IsDropped", [](Bytes& b) { b[Find(b).entry + 8 + 2 * kWidth] |= 4; }, 0},
    {"ReservedBytesAreNotChecked", [](Bytes& b) { std::memset(b.data() + 4, 0x5A, 10); }, 0},
    {"EndRecordMissing",
     [](Bytes& b) {
         Layout l = Find(b);
         size_t end = l.entry + l.length;
         // Cuts the last record of the item list, 1 + 4 + 16 = 21 bytes. The positions in l were
         // taken before the cut and are still right for the fields ahead of it.
         b.erase(b.begin() + static_cast<long>(end - (kWidth + 17)), b.begin() + static_cast<long>(end));
         Put32(b, l.entry + 4, static_cast<uint32_t>(l.length - (kWidth + 17)));
         // The bit stream moved up by the bytes cut out.
         Put32(b, l.entry + 8, static_cast<uint32_t>(l.bitStream - (kWidth + 17)));
         // Must come last: it finds the end of the tables through the shortened entry length. The
         // data offsets in the records need no change, because they count from the bit stream.
         FixCheckValue(b);
     },
     0},
};

INSTANTIATE_TEST_SUITE_P(Faults, DamagedPackage, ::testing::ValuesIn(kOpenCases),
                         [](const ::testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

struct ItemCase {
    const char* name;
    std::function<void(Bytes&)> damage;
    int32_t readCode;   // reading the first item
    int32_t checkCode;  // CheckItems(1)
};

class DamagedItem : public ::testing::TestWithParam<ItemCase>
{
};

TEST_P(DamagedItem, ReadAndCheckGiveTheirCodes)
{
    Fixture fixture = MakeFixture();
    Bytes damaged = fixture.bytes;
    GetParam().damage(damaged);
    auto package = MakePackage();
    // These faults lie in the item records or their data, and Open accepts them all; they show up
    // only when items are read or checked.
    ASSERT_EQ(OpenBytes(*package, damaged), 0);
    Bytes content;
    EXPECT_EQ(ReadItemBytes(*package, U16(fixture.paths[0]), content), GetParam().readCode);
    EXPECT_EQ(package->CheckItems(1), GetParam().checkCode);
}

// A data record is a check byte, a stored length of kWidth bytes, a list of kind bytes up to an
// end mark, then the data. For the plain first item that list is one byte, so its data starts at 1
// + 4 + 1 = 6. In the first two cases reading succeeds: the check byte is compared by CheckItems
// and not by a read.
const ItemCase kItemCases[] = {
    {"CheckByteChanged", [](Bytes& b) { b[Find(b).firstData] ^= 1; }, 0, 5022},
    {"DataByteChanged", [](Bytes& b) { b[Find(b).firstData + 1 + kWidth + 1 + 3] ^= 0x10; }, 0, 5022},
    {"StoredLengthBeyondFile", [](Bytes& b) { Put32(b, Find(b).firstData + 1, 0x7FFFFFF0u); }, 5064, 1},
    {"EightKindsWithoutEnd",
     [](Bytes& b) { std::memset(b.data() + Find(b).firstData + 1 + kWidth, 2, 8); }, 5064, 1},
    {"KindZero", [](Bytes& b) { b[Find(b).firstData + 1 + kWidth] = 0; }, 5064, 1},
    {"RecordKind0",
     [](Bytes& b) {
         b[Find(b).items] = 0;
         FixCheckValue(b);
     },
     5054, 5064},
    {"DataOffsetOutsideFile",
     [](Bytes& b) {
         Put32(b, Find(b).items + 1, 0x7FFFFF00u);
         FixCheckValue(b);
     },
     5064, 1},
};

INSTANTIATE_TEST_SUITE_P(Faults, DamagedItem, ::testing::ValuesIn(kItemCases),
                         [](const ::testing::TestParamInfo<ItemCase>& info) { return info.param.name; });

// Data read from a file is copied by reading it, so a full save stores the
// check byte of the data and not the wrong one the file held.
TEST(DamagedCheckByte, FullSaveOfTheFileStoresTheCheckByteOfTheData)
{
    Fixture fixture = MakeFixture();
    Bytes damaged = fixture.bytes;
    // Only the check byte is changed, so the item itself is still the original text compared at
    // the end.
    damaged[Find(damaged).firstData] ^= 1;
    ScratchFolder scratch;
    WriteFileBytes(scratch / "damaged.xda", damaged);
    PackageOptions options;
    options.workFolder = scratch.path();
    auto package = MakePackage(options);
    ASSERT_EQ(package->OpenFile(U16(scratch / "damaged.xda").c_str(), 1), 0);
    // Makes sure the wrong check byte is seen before the save; otherwise the 0 after it would
    // prove nothing.
    EXPECT_EQ(package->CheckItems(1), 5022);
    ASSERT_EQ(package->SaveAs(U16(scratch / "saved.xda").c_str(), 0, 0), 0);
    package.reset();
    // A new package object, so that the results come from the saved file and not from what the
    // first one held in memory.
    auto saved = MakePackage(options);
    ASSERT_EQ(saved->OpenFile(U16(scratch / "saved.xda").c_str(), 1), 0);
    EXPECT_EQ(saved->CheckItems(1), 0);
    Bytes first;
    EXPECT_EQ(ReadItemBytes(*saved, U16(fixture.paths[0]), first), 0);
    EXPECT_EQ(first, TextBytes(64, 1));
}

TEST(DamagedPackage, RecordsThatCannotBeWrittenAgainFailTheSave)
{
    Fixture fixture = MakeFixture();
    Bytes damaged = fixture.bytes;
    damaged[Find(damaged).items] = 0;  // a record of kind 0 has no data to copy
    // Without a new check value the package would not open, and SaveAs would never be tried.
    FixCheckValue(damaged);
    ScratchFolder scratch;
    WriteFileBytes(scratch / "damaged.xda", damaged);
    auto package = MakePackage();
    ASSERT_EQ(package->OpenFile(U16(scratch / "damaged.xda").c_str(), 0), 0);
    std::string target = scratch / "saved.xda";
    EXPECT_EQ(package->SaveAs(U16(target).c_str(), 0, 0), 5061);
    // A failed save must not leave a partial file under the target name.
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(DamagedPackage, CorruptDeflatedItemFailsToRead)
{
    Fixture fixture = MakeFixture();
    Bytes damaged = fixture.bytes;
    Layout l = Find(damaged);
    // The second record's data: a deflated item; damage bytes in its middle.
    size_t second = l.bitStream + Get32(damaged, l.items + (kWidth + 17) + 1);
    // The deflated item has two kind bytes, so its data starts at 1 + 4 + 2 = 7. The damage begins
    // 20 bytes further on and leaves the start of the compressed stream whole.
    for (size_t i = 0; i < 16; ++i)
        damaged[second + 1 + kWidth + 2 + 20 + i] ^= 0xA5;
    auto package = MakePackage();
    ASSERT_EQ(OpenBytes(*package, damaged), 0);
    Bytes content;
    // Any failure will do; no particular code is demanded for broken compressed data.
    EXPECT_NE(ReadItemBytes(*package, U16(fixture.paths[1]), content), 0);
}

// Every prefix of a package, and every single-byte change of it, is handled
// without a crash (the sanitizers watch); a package that opens is read whole.
TEST(DamagedPackage, EveryTruncationAndByteFlipIsHandled)
{
    for (uint8_t mode : {uint8_t{0}, uint8_t{3}}) {
        Fixture fixture = MakeFixture(mode);
        const Bytes& good = fixture.bytes;
        // One object takes every open in turn, so state left behind by a failed or half-good open
        // would disturb the next. The good bytes must still open at the end.
        auto package = MakePackage();
        for (size_t length = 1; length < good.size(); ++length) {
            // A buffer of its own with just this many bytes, so that the sanitizers catch a read
            // past the cut; passing a smaller length with the full buffer would hide it.
            Bytes cut(good.begin(), good.begin() + static_cast<long>(length));
            if (OpenBytes(*package, cut) == 0)
                ReadEverything(*package);
        }
        for (size_t at = 0; at < good.size(); ++at) {
            Bytes flipped = good;
            // Inverts all eight bits, so the byte is certain to differ from the good one.
            flipped[at] ^= 0xFF;
            if (OpenBytes(*package, flipped) == 0)
                ReadEverything(*package);
        }
        ASSERT_EQ(OpenBytes(*package, good), 0);
    }
}

}  // namespace

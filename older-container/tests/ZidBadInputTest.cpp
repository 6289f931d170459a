// Hostile files: every reading export answers 0 (GetZIDVersion an empty text
// for foreign files) and no call changes the file.
#include <gtest/gtest.h>

#include "ZidTestSupport.h"
#include "razuz/RazuzAzav.h"

using namespace zidtest;

namespace {

// Each case sets one of json and hex and leaves the other null; the test looks at json first.
struct BadFile {
    const char* name;
    const char* json;        // a writer description, or
    const char* hex;         // raw bytes
};

// Several cases are built to get past one check and fail at the next. The FFN entry reaching past
// its item sits in a table whose count fits its room, so ReadFfnTable refuses it in the loop over
// the entries and not at the count.
const BadFile kBadFiles[] = {
    {"a truncated header", nullptr, "4b6f7272696e64205a4944000000030000"},
    {"a short index", R"({"count": 5, "items": [{"type": 8, "content": {"catalog": {"nodes": [{"number": 1}]}}}],
        "truncate": 60})", nullptr},
    {"an offset past the end", R"({"items": [{"type": 8, "index_offset": 900000,
        "content": {"catalog": {"nodes": [{"number": 1}]}}}]})", nullptr},
    {"a length past the end", R"({"items": [{"type": 8, "length": 5000,
        "content": {"catalog": {"nodes": [{"number": 1}]}}}]})", nullptr},
    {"data inside the index", R"({"items": [{"type": 8, "index_offset": 30,
        "content": {"catalog": {"nodes": [{"number": 1}]}}}]})", nullptr},
    {"overlapping items", R"({"items": [{"type": 8, "content": {"catalog": {"nodes": [{"number": 1}]}}},
        {"type": 14, "index_offset": 1800, "content": {"links": {"records": [{"kind": 1}]}}}]})", nullptr},
    {"counts larger than the file", R"({"items": [
        {"type": 8, "content": {"catalog": {"count": 100000000, "nodes": [{"number": 1}]}}},
        {"type": 14, "content": {"links": {"counts": [2000000000, 0, 0, 0], "records": [{"kind": 1}]}}},
        {"type": 15, "content": {"hex": "0100ffffff7f"}},
        {"type": 19, "content": {"hex": "01000600000014000000ffffff0f"}},
        {"type": 9, "content": {"pageseg": {"count": 99999999}}}]})", nullptr},
    {"negative counts", R"({"items": [
        {"type": 8, "content": {"catalog": {"count": -1}}},
        {"type": 14, "content": {"links": {"counts": [-1, 2, 0, 0], "records": [{"kind": 2}, {"kind": 2}]}}},
        {"type": 9, "content": {"pageseg": {"count": -3}}}]})", nullptr},
    {"a media record longer than its item", R"({"items": [{"type": 15, "content": {"hex":
        "010001000000)"
        "0100010100000061000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "0000000000000000000000ffff0000" R"("}}]})", nullptr},
    {"an FFN entry reaching past its item", R"({"items": [{"type": 19, "content": {"hex":
        "01000600000014000000010000000100000006000000ff00f0f7"}}]})", nullptr},
    {"an FFN table before the data head", R"({"items": [{"type": 19, "content": {"hex": "0100020000000000"}}]})",
     nullptr},
    {"a catalogue of an unknown 2.x version", R"({"layout": "2x", "major": 2, "items": [
        {"type": 8, "content": {"catalog": {"version": 7, "nodes": []}}}, {"type": 99, "content": {"fill": {"n": 600}}}]})",
     nullptr},
};

// Takes two digits for each byte, so "4b6f" gives two bytes, and a single digit left at the end is
// dropped. Comparing k + 1 with the size keeps an empty string from wrapping below zero.
// std::stoul throws on a pair that does not start with a hex digit.
std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t k = 0; k + 1 < hex.size(); k += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(k, 2), nullptr, 16)));
    return out;
}

class BadInput : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadInput, EveryReadAnswersZeroAndTheFileStays)
{
    Folder folder;
    const std::string path = folder.Path("bad.zid");
    if (GetParam().json != nullptr)
        WriteZid(GetParam().json, path);
    else
        WriteBytes(path, FromHex(GetParam().hex));
    // Taken after the file is written and before the first call, so the comparisons below cover
    // the reading calls and the conversion.
    const std::vector<uint8_t> before = ReadBytes(path);
    // Must outlive the calls below, since p points into it.
    const std::u16string wide = Wide(path);
    const char16_t* p = wide.c_str();
    // A real count has to be passed: GetMediaInfoList and GetFFNMediaInfoList answer 0 for a null
    // one whatever the file holds, which would prove nothing about the damage.
    int count = 7;
    // Holds 65536 bytes, more than the 40000 asked for below, so a read that wrongly succeeds
    // still stays inside the buffer.
    std::vector<uint8_t> buffer(1 << 16);
    EXPECT_EQ(0, GetCatalog(p, nullptr, &count));
    EXPECT_EQ(0, GetCatalogZID2X(p, nullptr, &count));
    int n[6] = {7, 7, 7, 7, 7, 7};
    EXPECT_EQ(0, GetHyperLink(p, nullptr, &n[0], nullptr, &n[1], nullptr, &n[2], nullptr, &n[3], nullptr, &n[4],
                              nullptr, &n[5]));
    EXPECT_EQ(0, GetMediaInfoList(p, nullptr, &count));
    // GetMediaData answers 1 for a matching identifier even when the length is wrong, so a 0 here
    // means that no record 1 was reached.
    EXPECT_EQ(0, GetMediaData(p, 1, 1, buffer.data()));
    EXPECT_EQ(0, GetFFNMediaInfoList(p, nullptr, &count));
    // The entry is made up here and not taken from the file. Its range ends at 6 + 40000 = 40006,
    // which must lie beyond the item for the call to answer 0.
    EXPECT_EQ(0, GetFFNMediaData(p, __tagFFNMEDIAINFO{1, 6, 40000}, buffer.data()));
    EXPECT_EQ(0, GetPageSegInfoData(p, nullptr, &count));
    // The size goes in as the buffer's capacity, and GetCoverData may change it.
    int size = static_cast<int>(buffer.size());
    EXPECT_EQ(0, GetCoverData(p, buffer.data(), &size));
    EXPECT_EQ(0, GetBookInfoData(p, buffer.data(), &size));
    // The reader's lines: nothing the library shows but the version.
    const std::vector<std::string> library = LibraryDump(path);
    // Stops the test on an empty dump, because the next check calls back(), which needs at least
    // one line.
    ASSERT_FALSE(library.empty());
    EXPECT_EQ(1u, library.size()) << library.back();
    EXPECT_EQ(before, ReadBytes(path));
    // Nor does a conversion of a file it cannot read change it.
    Convert2XTo40(p);
    // This case has the 2.x layout with sound offsets, so the conversion may rewrite the file even
    // though its catalogue is of an unknown version. Its bytes are therefore not compared. The
    // case is picked out by its name, so renaming it in the table means changing this text too.
    if (std::string(GetParam().name) != "a catalogue of an unknown 2.x version") {
        EXPECT_EQ(before, ReadBytes(path));
    }
}

// GoogleTest accepts only letters, digits and underscores in these names, so "a short index"
// becomes a_short_index. The results must also differ from each other: two cases whose names
// differ only in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Files, BadInput, ::testing::ValuesIn(kBadFiles), [](const auto& info) {
    std::string name;
    // The cast matters because std::isalnum is undefined for negative values, which a plain char
    // may hold.
    for (const char* c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

}  // namespace

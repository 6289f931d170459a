#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hul/PdfCMap.h"

namespace {

std::u32string Unicode(const CPdfCMap& map, uint32_t code)
{
    char32_t out[kPdfMaxUnicodePerCode];
    size_t n = map.UnicodeOf(code, out);
    return std::u32string(out, n);
}

std::vector<uint32_t> Codes(const CPdfCMap& map, const std::string& bytes)
{
    std::vector<uint32_t> codes;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t left = bytes.size();
    uint32_t code = 0;
    while (int used = map.NextCode(p, left, &code)) {
        codes.push_back(code);
        p += used;
        left -= static_cast<size_t>(used);
    }
    return codes;
}

const char kToUnicode[] = R"(/CIDInit /ProcSet findresource begin
12 dict begin begincmap
/CMapName /Test-UCS def
1 begincodespacerange <00> <80> endcodespacerange
1 begincodespacerange <8140> <FEFE> endcodespacerange
3 beginbfchar
<41> <0042>
<42> <00660066>
<43> <D83DDE00>
endbfchar
2 beginbfrange
<50> <5A> <0061>
<8140> <8142> [<4E00> <4E8C> <4E09004E>]
endbfrange
endcmap CMapName currentdict /CMap defineresource pop end end
)";

TEST(CPdfCMap, ToUnicodeCharsRangesAndArrays)
{
    CPdfCMap map;
    ASSERT_TRUE(map.Parse(kToUnicode));
    EXPECT_EQ(map.GetName(), "Test-UCS");
    EXPECT_TRUE(map.HasUnicode());
    EXPECT_EQ(Unicode(map, 0x41), U"B");
    EXPECT_EQ(Unicode(map, 0x42), U"ff");
    EXPECT_EQ(Unicode(map, 0x43), U"\U0001F600");
    EXPECT_EQ(Unicode(map, 0x50), U"a");
    EXPECT_EQ(Unicode(map, 0x5A), U"k");
    EXPECT_EQ(Unicode(map, 0x5B), U"");
    EXPECT_EQ(Unicode(map, 0x8140), U"\u4E00");
    EXPECT_EQ(Unicode(map, 0x8142), U"\u4E09\u004E");
    // Mixed one- and two-byte code spaces split strings as the ranges say.
    EXPECT_EQ(Codes(map, "A\x81\x40Z\x81"), (std::vector<uint32_t>{0x41, 0x8140, 0x5A, 0x81}));
}

TEST(CPdfCMap, CidRangesWithUseCMapAndLoopingChainsEnd)
{
    auto loader = [](std::string_view name) -> std::string {
        if (name == "Base")
            return "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                   "1 begincidrange <0100> <01FF> 500 endcidrange /Base usecmap";
        return {};
    };
    CPdfCMap map;
    ASSERT_TRUE(map.Parse("/Base usecmap 1 begincidchar <0105> 7 endcidchar /WMode 1 def", loader));
    EXPECT_TRUE(map.IsVertical());
    EXPECT_EQ(map.CidOf(0x0100), 500u);
    EXPECT_EQ(map.CidOf(0x0101), 501u);
    EXPECT_EQ(map.CidOf(0x0105), 7u);
    EXPECT_EQ(map.CidOf(0x0200), 0u);
    EXPECT_EQ(Codes(map, std::string("\x01\x00\x01", 3)), (std::vector<uint32_t>{0x0100, 0x01}));
}

TEST(CPdfCMap, OnlyTheFirstUseCMapOfEachCMapIsFollowed)
{
    // Twenty usecmap operators a level would load 20^8 CMaps down the chain.
    std::string text = "1 begincodespacerange <00> <FF> endcodespacerange\n";
    for (int i = 0; i < 20; ++i)
        text += "/Base usecmap\n";
    int loads = 0;
    auto loader = [&](std::string_view) {
        ++loads;
        return text;
    };
    CPdfCMap map;
    EXPECT_TRUE(map.Parse(text, loader));
    EXPECT_LE(loads, 8);
    EXPECT_GT(loads, 0);
}

TEST(CPdfCMap, IdentityTakesTwoByteCodesAsCids)
{
    CPdfCMap map = CPdfCMap::Identity(true);
    EXPECT_TRUE(map.IsVertical());
    EXPECT_EQ(Codes(map, std::string("\x12\x34\x00\x41", 4)), (std::vector<uint32_t>{0x1234, 0x41}));
    EXPECT_EQ(map.CidOf(0x1234), 0x1234u);
}

TEST(CPdfCMap, HostileTextIsBounded)
{
    const char* texts[] = {
        "1 begincodespacerange <0000000000> <FFFFFFFFFF> endcodespacerange",
        "1 beginbfrange <FFFF> <0000> <0041> endbfrange",
        "1 beginbfrange <00> <FF> [<0041> endbfrange",
        "1 beginbfchar <41> <00410042004300440045004600470048004900",
        "<<<<((((\\",
        "1 begincidrange <00> <0000> 5 endcidrange",
        "",
    };
    for (const char* text : texts) {
        CPdfCMap map;
        map.Parse(text);
        char32_t out[kPdfMaxUnicodePerCode];
        EXPECT_LE(map.UnicodeOf(0x41, out), kPdfMaxUnicodePerCode) << text;
        EXPECT_EQ(Codes(map, "AB").size() <= 2, true) << text;
    }
}

}  // namespace

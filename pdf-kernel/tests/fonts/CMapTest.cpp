/*
 * Checks how CMap text becomes codes, CIDs and Unicode values, and how a stream's bytes are read
 * under a size hint and a limit. The CMap tests mostly parse a literal text into a CPdfCMap, then
 * question it through two helpers: one gathers the Unicode values of a code, the other splits a
 * byte string into codes. A CMap that names another gets its text from a loader lambda handed to
 * Parse. The stream test builds a PDF in memory and holds the byte reader against the text reader
 * on the same objects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "hul/PdfCMap.h"

namespace {

// One code can stand for several characters, so the buffer has room for the largest number a code
// may give. A code without a mapping gives a count of 0 and so an empty string.
std::u32string Unicode(const CPdfCMap& map, uint32_t code)
{
    char32_t out[kPdfMaxUnicodePerCode];
    size_t n = map.UnicodeOf(code, out);
    return std::u32string(out, n);
}

// NextCode returns how many bytes it used, and 0 ends the loop. It must not report more than it
// was given, or the unsigned count of bytes left would wrap.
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

// Targets are UTF-16BE: <00660066> is two characters, <D83DDE00> one surrogate pair. The first
// bfrange counts up from a single target, the second lists a target for each code.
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
    // 0x5A lies 10 past the start of the range, so its value is 0x61 + 10 = 0x6B, the letter k.
    // The next code is outside and has none.
    EXPECT_EQ(Unicode(map, 0x5A), U"k");
    EXPECT_EQ(Unicode(map, 0x5B), U"");
    EXPECT_EQ(Unicode(map, 0x8140), U"\u4E00");
    EXPECT_EQ(Unicode(map, 0x8142), U"\u4E09\u004E");
    // Mixed one- and two-byte code spaces split strings as the ranges say.
    EXPECT_EQ(Codes(map, "A\x81\x40Z\x81"), (std::vector<uint32_t>{0x41, 0x8140, 0x5A, 0x81}));
}

TEST(CPdfCMap, CidRangesWithUseCMapAndLoopingChainsEnd)
{
    // Base names itself in its last operator, so Parse returns only if it stops following the
    // chain by itself.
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
    // The base range would give 500 + 5 = 505; the map's own cidchar wins over it.
    EXPECT_EQ(map.CidOf(0x0105), 7u);
    EXPECT_EQ(map.CidOf(0x0200), 0u);
    // The odd byte at the end cannot fill a two-byte code, yet it still comes out as a code of its
    // own.
    EXPECT_EQ(Codes(map, std::string("\x01\x00\x01", 3)), (std::vector<uint32_t>{0x0100, 0x01}));
}

TEST(CPdfCMap, OnlyTheFirstUseCMapOfEachCMapIsFollowed)
{
    // Twenty usecmap operators a level would load 20^8 CMaps down the chain.
    std::string text = "1 begincodespacerange <00> <FF> endcodespacerange\n";
    for (int i = 0; i < 20; ++i)
        text += "/Base usecmap\n";
    int loads = 0;
    // The same text comes back for whatever name is asked, so the chain has no natural end and the
    // counter shows where the parser stops.
    auto loader = [&](std::string_view) {
        ++loads;
        return text;
    };
    CPdfCMap map;
    EXPECT_TRUE(map.Parse(text, loader));
    // Following all twenty operators at even one level would break the upper bound; the lower one
    // catches a parser that ignores usecmap.
    EXPECT_LE(loads, 8);
    EXPECT_GT(loads, 0);
}

TEST(CPdfCMap, IdentityTakesTwoByteCodesAsCids)
{
    CPdfCMap map = CPdfCMap::Identity(true);
    EXPECT_TRUE(map.IsVertical());
    // The length is passed because the bytes hold a zero, at which a plain C string would end
    // after two bytes.
    EXPECT_EQ(Codes(map, std::string("\x12\x34\x00\x41", 4)), (std::vector<uint32_t>{0x1234, 0x41}));
    EXPECT_EQ(map.CidOf(0x1234), 0x1234u);
}

TEST(CPdfCMap, HostileTextIsBounded)
{
    // Among these are five-byte codes, a range running backwards, an array and a hex string left
    // open, and range ends of different lengths.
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
        // The result is not checked, as either answer will do; what counts is that the lookups
        // after it stay within their bounds.
        map.Parse(text);
        char32_t out[kPdfMaxUnicodePerCode];
        EXPECT_LE(map.UnicodeOf(0x41, out), kPdfMaxUnicodePerCode) << text;
        // Each code uses at least one byte, so two bytes can give at most two codes.
        EXPECT_EQ(Codes(map, "AB").size() <= 2, true) << text;
    }
}

}  // namespace

// A stream read straight into its bytes gives what its text reading gives,
// whatever the size hint says (none, exact, short, long, past all trust)
// and wherever the limit cuts it: deflated and stored streams, empty ones.
TEST(PdfReadStreamBytes, GiveTheStreamsTextWhateverTheHintAndTheLimit)
{
    // About 12,000 entries of some 25 characters make up the size; the largest product, near 95
    // million, still fits an int.
    std::string program;
    for (int i = 0; program.size() < 300000; ++i)
        program += "/glyph" + std::to_string(i * 7919 % 100003) + " {charstring} ";
    const std::string stored = "a short stored stream";
    auto stream = [](const std::string& entries, const std::string& data) {
        return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    MemoryDoc doc(BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                            {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                            {3, stream("/Filter /FlateDecode", Deflate(program))},
                            {4, stream("", stored)},
                            {5, stream("", "")}},
                           "/Root 1 0 R"));
    ASSERT_TRUE(doc.opened);
    const size_t hints[] = {0, 1, 4096, program.size(), program.size() - 1, program.size() + 1, 100, 1u << 30,
                            SIZE_MAX};
    const size_t limits[] = {1, 4095, 4097, 65536, program.size() - 1, program.size(), 64u << 20};
    for (int32_t number : {3, 4, 5}) {
        const CHULObjectHandle value = doc.doc.GetXRef()->Fetch(number, 0);
        ASSERT_EQ(value.GetType(), PDFOBJ_STREAM) << number;
        for (size_t limit : limits) {
            // Read once for each limit, this text is the reference for every hint.
            const std::string text = PdfReadStreamText(value, limit);
            for (size_t hint : hints) {
                const std::vector<uint8_t> bytes = PdfReadStreamBytes(value, limit, hint);
                ASSERT_EQ(std::string(bytes.begin(), bytes.end()), text)
                    << "object " << number << " limit " << limit << " hint " << hint;
                // What is kept is what was read, give or take an eighth.
                EXPECT_LE(bytes.capacity(), bytes.size() + bytes.size() / 8)
                    << "object " << number << " limit " << limit << " hint " << hint;
            }
        }
    }
    // Ties the text reader to the known content; the loop alone would pass if both readers were
    // wrong in the same way.
    EXPECT_EQ(PdfReadStreamText(doc.doc.GetXRef()->Fetch(3, 0), 64u << 20), program);
    EXPECT_TRUE(PdfReadStreamBytes(CHULObjectHandle(), 100, 10).empty());
    EXPECT_TRUE(PdfReadStreamBytes(doc.doc.GetXRef()->Fetch(4, 0), 0, 10).empty());
}

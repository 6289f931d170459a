#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "objects/TextCode.h"
#include "objects/TextObject.h"

namespace {

// What a packed code says, read through its own pointers: equal for two
// packs of one record wherever their blocks lie.
std::string Describe(const TextCodeRecord& code)
{
    std::string out = "text";
    for (const char16_t* unit = code.text; *unit != 0; ++unit)
        out += " " + std::to_string(static_cast<int>(*unit));
    out += " at " + std::to_string(code.x) + "," + std::to_string(code.y);
    out += code.underline ? " underline" : "";
    out += code.deleteLine ? " delete" : "";
    out += " spacing " + std::to_string(code.charDistance) + "/" + std::to_string(code.charSpace) + "/" +
           std::to_string(code.wordSpace);
    out += " kernings " + std::to_string(code.kerningCount) + (code.kernings == nullptr ? " none" : "");
    for (int32_t k = 0; k < code.kerningCount && code.kernings != nullptr; ++k)
        out += " " + std::to_string(code.kernings[k].position) + ":" + std::to_string(code.kernings[k].value);
    out += " transforms " + std::to_string(code.transformCount) + (code.transforms == nullptr ? " none" : "");
    for (int32_t t = 0; t < code.transformCount && code.transforms != nullptr; ++t) {
        const CGTransformRecord& transform = code.transforms[t];
        out += " [" + std::to_string(transform.codePosition) + "+" + std::to_string(transform.codeCount) + " glyphs " +
               std::to_string(transform.glyphCount) + (transform.glyphs == nullptr ? " none" : "");
        for (int32_t g = 0; g < transform.glyphCount && transform.glyphs != nullptr; ++g)
            out += " " + std::to_string(transform.glyphs[g]);
        out += " advanced " + std::to_string(transform.advancedPositionCount) +
               (transform.advancedPositions == nullptr ? " none" : "");
        for (int32_t a = 0; a < transform.advancedPositionCount && transform.advancedPositions != nullptr; ++a) {
            const AdvancedPositionRecord& position = transform.advancedPositions[a];
            out += " " + std::to_string(position.index) + ":" + std::to_string(position.values[0]) + "," +
                   std::to_string(position.values[1]) + "," + std::to_string(position.values[2]);
        }
        out += "]";
    }
    return out;
}

// Whether every array the packed code points to lies in its block.
bool ArraysInBlock(const TextCodeRecord& code, const uint8_t* block, int64_t size)
{
    const auto inside = [&](const void* start, size_t bytes) {
        const auto* first = static_cast<const uint8_t*>(start);
        return first >= block && first + bytes <= block + size;
    };
    bool in = inside(code.text, sizeof(char16_t));
    if (code.kernings != nullptr)
        in = in && inside(code.kernings, sizeof(KerningRecord) * static_cast<size_t>(code.kerningCount));
    if (code.transforms != nullptr)
        in = in && inside(code.transforms, sizeof(CGTransformRecord) * static_cast<size_t>(code.transformCount));
    for (int32_t t = 0; t < code.transformCount && code.transforms != nullptr; ++t) {
        const CGTransformRecord& transform = code.transforms[t];
        if (transform.glyphs != nullptr)
            in = in && inside(transform.glyphs, sizeof(uint32_t) * static_cast<size_t>(transform.glyphCount));
        if (transform.advancedPositions != nullptr)
            in = in && inside(transform.advancedPositions,
                              sizeof(AdvancedPositionRecord) * static_cast<size_t>(transform.advancedPositionCount));
    }
    return in;
}

// The arrays the table's records point to.
const uint32_t kOneGlyph[] = {7};
const uint32_t kThreeGlyphs[] = {10, 11, 12};
const AdvancedPositionRecord kTwoAdvanced[] = {{0, {1.5, 2.5, 3.5}}, {2, {-1, 0, 1}}};
const KerningRecord kKernings[] = {{0, 4}, {2, -7}, {3, 1}};
const CGTransformRecord kMixed[] = {
    {0, 1, 1, kOneGlyph, 0, nullptr},         // the usual transform
    {1, 2, 3, kThreeGlyphs, 2, kTwoAdvanced}, // glyphs and advanced positions
    {3, 1, 0, nullptr, 2, kTwoAdvanced},      // advanced positions only
    {4, 3, 2, nullptr, 0, nullptr},           // counts without arrays
    {7, 1, 1, kOneGlyph, 5, nullptr},         // a count without its array
};

struct PackCase {
    const char* what;
    std::u16string text;
    std::vector<CGTransformRecord> transforms;
    bool kernings = false;
};

std::vector<PackCase> PackCases()
{
    std::vector<PackCase> cases;
    cases.push_back({"text alone", u"abc", {}});
    cases.push_back({"empty text", u"", {}});
    cases.push_back({"kernings", u"abcd", {}, true});
    cases.push_back({"every transform kind", u"abcdefgh", {std::begin(kMixed), std::end(kMixed)}, true});
    cases.push_back({"transforms without arrays", u"abcdef", {{0, 2, 2, nullptr, 0, nullptr}, {2, 4, 3, nullptr, 1, nullptr}}});
    // One transform of one glyph per unit, the page loop's usual code, in
    // lengths whose sizes fall on either side of the chunks' edges.
    for (size_t units : {1u, 7u, 20u, 21u, 22u, 23u, 24u, 25u, 200u, 1700u}) {
        PackCase c{"one glyph per unit", std::u16string(units, u'x'), {}};
        for (size_t u = 0; u < units; ++u)
            c.transforms.push_back({static_cast<int32_t>(u), 1, 1, kOneGlyph, 0, nullptr});
        cases.push_back(std::move(c));
    }
    return cases;
}

TextCodeRecord RecordOf(const PackCase& c)
{
    TextCodeRecord record{};
    record.text = c.text.c_str();
    record.x = 3.25;
    record.y = -4.5;
    record.underline = true;
    record.charSpace = 0.5;
    record.transformCount = static_cast<int32_t>(c.transforms.size());
    record.transforms = c.transforms.empty() ? nullptr : c.transforms.data();
    if (c.kernings) {
        record.kerningCount = static_cast<int32_t>(std::size(kKernings));
        record.kernings = kKernings;
    }
    return record;
}

// A text's codes added one after the other, across the edges of its chunks
// (one filling the first chunk to its end, one past it, a first code larger
// than the first chunk, a code larger than the largest chunk), read back as
// they were added, each block on an 8-byte boundary and apart from the others.
TEST(TextCodePacking, CodesAddedAcrossChunkEdgesReadBackInOrder)
{
    const std::vector<PackCase> all = PackCases();
    std::vector<std::vector<size_t>> orders = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
        {14, 0, 13, 3, 12, 12, 12, 2, 4, 4},
        {13, 13, 13, 13, 13, 13, 13, 13, 4, 3},
    };
    // Codes of one glyph per unit until the first chunk is exactly full.
    {
        std::vector<size_t> fill;
        int64_t used = 0;
        for (size_t k = 5; k < all.size(); ++k) {
            const int64_t size = (ComputeTextCodeSize(RecordOf(all[k])) + 7) & ~int64_t{7};
            while (used + size <= 1024) {
                fill.push_back(k);
                used += size;
            }
        }
        fill.push_back(6);
        fill.push_back(4);
        orders.push_back(fill);
    }
    for (const std::vector<size_t>& order : orders) {
        CQOBText text;
        std::vector<std::string> want;
        for (size_t k : order) {
            if (all[k].text.empty())
                continue;  // refused by the text, as an empty code is
            const TextCodeRecord record = RecordOf(all[k]);
            ASSERT_EQ(text.AddTextCode(record), 0) << all[k].what;
            std::vector<uint64_t> reference(static_cast<size_t>(ComputeTextCodeSize(record) + 7) / 8);
            PackTextCode(record, reinterpret_cast<uint8_t*>(reference.data()));
            want.push_back(Describe(*reinterpret_cast<const TextCodeRecord*>(reference.data())));
        }
        const std::vector<TextCodeBlock>& blocks = text.GetCodes();
        ASSERT_EQ(blocks.size(), want.size());
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i].bytes) % 8, 0u) << i;
            EXPECT_EQ(Describe(blocks[i].Record()), want[i]) << i;
            EXPECT_TRUE(ArraysInBlock(blocks[i].Record(), blocks[i].bytes, blocks[i].size)) << i;
            for (size_t j = 0; j < i; ++j)
                EXPECT_TRUE(blocks[j].bytes + blocks[j].size <= blocks[i].bytes ||
                            blocks[i].bytes + blocks[i].size <= blocks[j].bytes)
                    << j << " and " << i;
        }
    }
}

// Texts made on one thread and deleted on others, as the page loop and the
// page writers do, several at once: every text reads back its own codes.
TEST(TextCodePacking, TextsMadeHereAndDeletedElsewhereKeepTheirOwnCodes)
{
    const std::vector<PackCase> all = PackCases();
    constexpr int kThreads = 4;
    constexpr int kTexts = 200;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::vector<CQOBText*> made;
            std::vector<std::thread> deleters;
            for (int i = 0; i < kTexts; ++i) {
                auto* text = new CQOBText;
                const PackCase& c = all[5 + static_cast<size_t>(i + t) % (all.size() - 5)];
                for (int k = 0; k <= i % 5; ++k)
                    text->AddTextCode(RecordOf(c));
                for (const TextCodeBlock& block : text->GetCodes())
                    failures[t] += std::u16string(block.Record().text) == c.text ? 0 : 1;
                made.push_back(text);
                if (made.size() == 16) {
                    // Deleted by another thread while this one makes more.
                    deleters.emplace_back([batch = std::move(made)] {
                        for (CQOBText* old : batch)
                            delete old;
                    });
                    made.clear();
                }
            }
            for (CQOBText* text : made)
                delete text;
            for (std::thread& deleter : deleters)
                deleter.join();
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], 0) << t;
}

}  // namespace

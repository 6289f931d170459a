// Invariants of complex layouts over real text and real fonts
// (fonts-wqy-zenhei for wide characters, DejaVu Sans for the others),
// horizontal and vertical, at several block widths. Line widths and the
// hyphenation points taken are checked independently by complex_check.py
// (fontTools' hmtx advances, pyphen with the same Debian dictionaries).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>

#include "LayoutTestSupport.h"
#include "RealFontFixture.h"
#include "RealTextSamples.h"
#include "font/FontEngine.h"
#include "hyphen/Hyphenator.h"
#include "simple/OstralEnviroment.h"
#include "text/CharClass.h"
#include "text/LineRules.h"

namespace ostral::test {
namespace {

// The line records for the checker spell this size out as 16, so both must change together.
constexpr double kSize = 16;
const std::u16string kClosing = u"，。、；：？！）》」』】”’";
const std::u16string kOpening = u"（《「『【“‘";

struct Sample {
    const char* name;
    std::u16string text;
    // The value given to SetHyphenation; Check does not use it, so the samples that go there carry
    // 0.
    int hyphenation;
};

class RealFontComplex : public RealFontTest {
protected:
    // One text item per run of wide or other characters, each with its font.
    std::vector<ComplexLayoutItem> Items(const std::u16string& text, int alignment) {
        std::vector<ComplexLayoutItem> items;
        ForEachFontRun(text, [&](const std::u16string& run, const char16_t* font) {
            // The item keeps a bare pointer to its text, so the run is first stored in the fixture
            // and the pointer is taken from the stored copy, not from the callback's argument.
            texts_.push_back(run);
            ComplexLayoutItem item;
            item.text = texts_.back().c_str();
            item.fontSource = 1;
            item.fontName = font;
            item.fontSize = kSize;
            item.alignment = alignment;
            items.push_back(item);
        });
        return items;
    }

    static std::string Json(const std::u16string& s) {
        std::string out = "\"";
        for (char c : Narrow(s)) {
            if (c == '"' || c == '\\')
                out += '\\';
            // The cast matters where char is signed: bytes from 0x80 up would be negative and be
            // taken for control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
                continue;
            }
            out += c;
        }
        return out + "\"";
    }

    void Check(const Sample& sample, bool vertical, double length, int flags);
    void CheckHyphenation(const Sample& sample, double length, const char* dictionary);
    std::string RunChecker();

    // A deque, because adding at its end leaves the stored strings where they are. In a vector,
    // growth would move them, and the item pointers into short strings would dangle.
    std::deque<std::u16string> texts_;
    // JSON objects gathered over many layouts and written out together by RunChecker. GoogleTest
    // builds a new fixture object for each test, so records of one test do not reach another.
    std::vector<std::string> lineRecords_, hyphenRecords_;
};

// Lays the sample out once, then checks that the characters came through in order and that the
// lines obey the width and the mark rules. Plain horizontal lines are also recorded for the
// checker.
void RealFontComplex::Check(const Sample& sample, bool vertical, double length, int flags) {
    SCOPED_TRACE(std::string(sample.name) + (vertical ? " vertical " : " horizontal ") + std::to_string(length) +
                 " flags " + std::to_string(flags));
    // The side across the lines is practically endless, so the text does not run out of room. In
    // vertical writing the line length is therefore the fourth value, not the third.
    const double rect[4] = {0, 0, vertical ? 1e7 : length, vertical ? length : 1e7};
    IComplexBlockProcessor* p = CreateComplexBlockProcessor(rect, kUnitPixels, 72, &engine_);
    p->SetWritingMode(vertical ? 1 : 0);
    p->SetFlags(flags);
    auto items = Items(sample.text, 0);
    // Points into items, which has to stay alive and unchanged during the layout.
    ComplexItemArray array{items.data(), static_cast<int32_t>(items.size())};
    ASSERT_EQ(p->LayoutItems(&array, 0, 0), kLayoutDone);
    auto* e = p->GetLayoutEnumerator();
    std::vector<ComplexLayoutGlyph> glyphs;
    e->Reset();
    while (e->NextGlyph()) {
        ComplexLayoutGlyph g;
        e->GetGlyph(&g);
        glyphs.push_back(g);
    }
    std::vector<LayoutLine> lines;
    // Starts the enumerator over for the pass by lines.
    e->Reset();
    while (e->NextLine()) {
        LayoutLine l;
        e->GetLine(&l);
        lines.push_back(l);
    }
    // Every character once and in order.
    EXPECT_EQ(e->Count(), static_cast<int>(sample.text.size()));
    std::u16string seen, expected;
    for (const auto& g : glyphs)
        if (!g.added)
            seen += static_cast<char16_t>(g.character);
    // Vertical writing may replace a quotation mark. The replacement is accepted where it was
    // really set, otherwise the original character is expected. The bound on seen keeps the index
    // valid, and the count check above catches a layout that came out shorter.
    for (size_t k = 0; k < sample.text.size() && k < seen.size(); ++k)
        expected += vertical && seen[k] == VerticalQuoteReplacement(sample.text[k]) ? seen[k] : sample.text[k];
    EXPECT_EQ(Narrow(seen), Narrow(expected));

    for (const LayoutLine& l : lines) {
        std::u16string line;
        std::vector<bool> wide;
        int visible = 0;
        for (int k = l.firstGlyph; k < l.firstGlyph + l.glyphCount; ++k)
            line += static_cast<char16_t>(glyphs[static_cast<size_t>(k)].character);
        // Blanks at both ends, the ideographic space included, are cut off so that the rules apply
        // to the first and last visible characters.
        const size_t first = line.find_first_not_of(u" \u3000\t\r\n");
        const size_t last = line.find_last_not_of(u" \u3000\t\r\n");
        if (first == std::u16string::npos)
            continue;
        const std::u16string content = line.substr(first, last - first + 1);
        for (char16_t c : content)
            visible += IsWhite(c) ? 0 : 1;
        const char16_t end = content.back();
        // No line wider than the block but a line of one overlong character,
        // or punctuation that squeezing lets hang by half its width.
        const double hang = (flags & 4) && COstralEnviroment::IsCompressiblePunctuation(end) ? kSize / 2 : 0;
        if (visible > 1 && l.right > length + hang + 0.01) {
            std::string dump;
            for (int k = l.firstGlyph; k < l.firstGlyph + l.glyphCount; ++k) {
                const auto& g = glyphs[static_cast<size_t>(k)];
                dump += Narrow(std::u16string(1, g.character)) + "@" + std::to_string(g.boxLeft) + "-" + std::to_string(g.boxRight) + " ";
            }
            ADD_FAILURE() << dump << " next " << Narrow(std::u16string(1, glyphs[static_cast<size_t>(l.firstGlyph + l.glyphCount)].character));
        }
        if (visible > 1) {
            std::u16string before;
            // Up to 12 glyphs of the preceding text, used in the failure message alone.
            for (int k = std::max(0, l.firstGlyph - 12); k < l.firstGlyph; ++k)
                before += static_cast<char16_t>(glyphs[static_cast<size_t>(k)].character);
            EXPECT_EQ(kClosing.find(content.front()), std::u16string::npos) << Narrow(before) << "|" << Narrow(content);
            EXPECT_EQ(kOpening.find(end), std::u16string::npos) << Narrow(content);
        }
        // Quarter spaces and squeezing change the advances, so only horizontal lines without flags
        // can be compared with plain sums from the font tables.
        if (!vertical && flags == 0) {
            std::string flagsJson = "[";
            // The string holds just "[" before the first entry, so a size above 1 means that a
            // comma is due. The closing bracket is added with the record.
            for (char16_t c : content)
                flagsJson += std::string(flagsJson.size() > 1 ? "," : "") + (IsWideChar(c) ? "true" : "false");
            char width[64];
            std::snprintf(width, sizeof width, "%.6f", l.right - l.left);
            lineRecords_.push_back("{\"text\":" + Json(content) + ",\"wideFlags\":" + flagsJson + "],\"width\":" +
                                   width + ",\"size\":16,\"wide\":" + Json(wide_) + ",\"other\":" + Json(other_) +
                                   "}");
        }
    }
    DestroyComplexBlockProcessor(p);
}

// Lays the sample out justified and hyphenated, then records each split word with its offset. The
// dictionary path goes to the checker alone while the layout follows sample.hyphenation, so both
// must stand for the same language.
void RealFontComplex::CheckHyphenation(const Sample& sample, double length, const char* dictionary) {
    const double rect[4] = {0, 0, length, 1e7};
    IComplexBlockProcessor* p = CreateComplexBlockProcessor(rect, kUnitPixels, 72, &engine_);
    p->SetHyphenation(sample.hyphenation);
    auto items = Items(sample.text, 3);
    ComplexItemArray array{items.data(), static_cast<int32_t>(items.size())};
    ASSERT_EQ(p->LayoutItems(&array, 0, 0), kLayoutDone);
    auto* e = p->GetLayoutEnumerator();
    std::u16string chars;
    std::vector<size_t> hyphens;  // positions in chars where a hyphen was added
    e->Reset();
    while (e->NextGlyph()) {
        ComplexLayoutGlyph g;
        e->GetGlyph(&g);
        // An added hyphen is not stored in chars, so its position is the index of the character
        // that follows it, and chars can still be compared with the sample.
        if (g.added)
            hyphens.push_back(chars.size());
        else
            chars += static_cast<char16_t>(g.character);
    }
    EXPECT_EQ(Narrow(chars), Narrow(sample.text));
    // Everything from 0xC0 up counts as a letter, which takes in umlauts and ß; that is enough for
    // the English and German samples.
    auto isLetter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c >= 0xC0; };
    for (size_t at : hyphens) {
        // Grows the word in both directions from the split until a character that is not a letter.
        size_t start = at, end = at;
        while (start > 0 && isLetter(chars[start - 1]))
            --start;
        while (end < chars.size() && isLetter(chars[end]))
            ++end;
        // The split lies inside a word of letters (punctuation around it aside).
        ASSERT_GE(at - start, 2u) << Narrow(chars.substr(start, end - start));
        ASSERT_GE(end - at, 2u) << Narrow(chars.substr(start, end - start));
        // The offset is counted from the start of the word: a split "hy-phen" is recorded as
        // "hyphen" at 2.
        hyphenRecords_.push_back("{\"dic\":\"" + std::string(dictionary) + "\",\"word\":" +
                                 Json(chars.substr(start, end - start)) + ",\"at\":" + std::to_string(at - start) + "}");
    }
    DestroyComplexBlockProcessor(p);
}

std::string RealFontComplex::RunChecker() {
    // mkstemp writes the final name over the X's, so this has to be a writable array.
    char path[] = "/tmp/ostral-complex-XXXXXX";
    const int fd = mkstemp(path);
    // This text lacks the word "checked", so the calling test fails instead of passing without a
    // check.
    if (fd < 0)
        return "no temporary file";
    close(fd);
    {
        // The inner block closes the stream, so the file is complete before the checker reads it.
        std::ofstream out(path);
        out << "{\"lines\":[";
        for (size_t k = 0; k < lineRecords_.size(); ++k)
            out << (k ? ",\n" : "") << lineRecords_[k];
        out << "],\"hyphens\":[";
        for (size_t k = 0; k < hyphenRecords_.size(); ++k)
            out << (k ? ",\n" : "") << hyphenRecords_[k];
        out << "]}";
    }
    // Error output is joined in, so if the script cannot run, its message appears in the test
    // failure.
    const std::string result =
        ReadCommand("/usr/bin/python3 " DRAVO_TEST_DATA "/complex_check.py " + std::string(path) + " 2>&1");
    std::remove(path);
    return result;
}

TEST_F(RealFontComplex, InvariantsOverRealText) {
    const Sample samples[] = {
        {"chinese", ChineseSample(900), 0},
        {"latin", LatinSample(1600), 0},
        {"mixed", MixedSample(900, 7), 0},
    };
    for (const auto& s : samples) {
        ASSERT_FALSE(s.text.empty()) << s.name;
        // Flags 5 are quarter space and squeezing together. This makes 12 layouts for a sample, of
        // which the three horizontal ones without flags add line records.
        for (bool vertical : {false, true})
            for (double length : {97.0, 203.0, 331.0})
                for (int flags : {0, 5})
                    Check(s, vertical, length, flags);
    }
    const std::string out = RunChecker();
    EXPECT_EQ(out.find("mismatch"), std::string::npos) << out;
    // An empty or broken checker run has no "mismatch" in it either, so its own word of completion
    // is required as well.
    EXPECT_NE(out.find("checked"), std::string::npos) << out;
    // Guards against a pass in which hardly any lines were recorded.
    EXPECT_GT(lineRecords_.size(), 100u);
}

TEST_F(RealFontComplex, HyphenationPointsAreTheDictionarysOwn) {
    const Sample english{"english", LatinSample(4000), kHyphenEnglish};
    const Sample german{"german", GermanSample(4000), kHyphenGerman};
    ASSERT_FALSE(german.text.empty());
    // Narrow lines give more places where a word has to be split.
    for (double length : {97.0, 131.0, 173.0}) {
        CheckHyphenation(english, length, "/usr/share/hyphen/hyph_en_US.dic");
        CheckHyphenation(german, length, "/usr/share/hyphen/hyph_de_DE.dic");
    }
    // Without some splits the dictionary comparison would pass with nothing to compare.
    EXPECT_GT(hyphenRecords_.size(), 5u);
    const std::string out = RunChecker();
    EXPECT_EQ(out.find("mismatch"), std::string::npos) << out;
    EXPECT_NE(out.find("checked"), std::string::npos) << out;
}

} // namespace
} // namespace ostral::test

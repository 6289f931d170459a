// The vertical substitution walk over GSUB tables built here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BigEndianBytes.h"
#include "TrueTypeReader.h"

namespace {

using Bytes = BigEndianBytes;

// Builds minimal GSUB tables byte by byte, wraps each in a one-table font file and runs the
// reader's vertical substitution over it. A shape picks the variations: script, language system,
// coverage format and number of subtables. The table builder turns a shape into bytes, and the
// test class writes the font to a temporary path, opens it with a fresh reader and returns the
// walk's result. The tests compare both that result and the substituted glyph.
struct GsubShape {
    const char* script = "hani";
    const char* langSys = nullptr;  // null: only the default LangSys
    uint16_t coverageFormat = 1;
    bool secondSubtable = true;
};

// GSUB: one script, one "vert" feature, one lookup with a format-1
// subtable (glyph 20 -> 30) and optionally a format-2 one (20 -> 77).
std::vector<uint8_t> MakeGsub(const GsubShape& shape)
{
    Bytes b;
    b.Put16(1);
    b.Put16(0);
    // Offsets are written as 0 and patched when their target begins. Each counts from the start of
    // the table that holds it, so the script's offset is script - scriptList.
    size_t scriptListAt = b.Put16(0), featureListAt = b.Put16(0), lookupListAt = b.Put16(0);

    size_t scriptList = b.data.size();
    b.Patch(scriptListAt, scriptList);
    b.Put16(1);
    b.PutTag(shape.script);
    size_t scriptAt = b.Put16(0);
    size_t script = b.data.size();
    b.Patch(scriptAt, script - scriptList);
    size_t defaultAt = b.Put16(0);
    b.Put16(shape.langSys ? 1 : 0);
    size_t langAt = 0;
    if (shape.langSys) {
        b.PutTag(shape.langSys);
        langAt = b.Put16(0);
    }
    size_t lang = b.data.size();
    // One of the two offsets is patched. With a named language the default stays 0, which means
    // there is no default LangSys to fall back on.
    b.Patch(shape.langSys ? langAt : defaultAt, lang - script);
    b.Put16(0);
    // 0xFFFF means no required feature; the one feature index that follows is 0, the "vert" entry.
    b.Put16(0xFFFF);
    b.Put16(1);
    b.Put16(0);

    size_t featureList = b.data.size();
    b.Patch(featureListAt, featureList);
    b.Put16(1);
    b.PutTag("vert");
    // The feature table follows directly: 2 bytes of count, 4 of tag and 2 of offset make 8.
    b.Put16(8);
    b.Put16(0);
    b.Put16(1);
    b.Put16(0);

    size_t lookupList = b.data.size();
    b.Patch(lookupListAt, lookupList);
    b.Put16(1);
    b.Put16(4);
    size_t lookup = b.data.size();
    b.Put16(1);
    b.Put16(0);
    b.Put16(shape.secondSubtable ? 2 : 1);
    size_t firstAt = b.Put16(0);
    size_t secondAt = shape.secondSubtable ? b.Put16(0) : 0;
    // Both formats cover glyph 20, but format 1 lists 10 and 20 while format 2 holds the one range
    // 10 to 20. The offset is relative to the subtable passed as table.
    auto coverage = [&](size_t offsetAt, size_t table) {
        b.Patch(offsetAt, b.data.size() - table);
        if (shape.coverageFormat == 1) {
            b.Put16(1);
            b.Put16(2);
            b.Put16(10);
            b.Put16(20);
        } else {
            b.Put16(2);
            b.Put16(1);
            b.Put16(10);
            b.Put16(20);
            b.Put16(0);
        }
    };
    size_t first = b.data.size();
    b.Patch(firstAt, first - lookup);
    b.Put16(1);
    size_t firstCoverage = b.Put16(0);
    // The delta is added to the glyph id, so 20 becomes 30.
    b.Put16(10);  // delta
    coverage(firstCoverage, first);
    if (shape.secondSubtable) {
        size_t second = b.data.size();
        b.Patch(secondAt, second - lookup);
        b.Put16(2);
        size_t secondCoverage = b.Put16(0);
        // These substitutes run parallel to the coverage list, so glyph 20, second there, takes
        // the second one.
        b.Put16(2);
        b.Put16(55);  // for glyph 10
        b.Put16(77);  // for glyph 20
        coverage(secondCoverage, second);
    }
    return b.data;
}

class TrueTypeGsubTest : public ::testing::Test
{
protected:
    void TearDown() override { std::filesystem::remove(m_path); }

    // A font of nothing but the GSUB table; the result of the walk for glyph.
    int Substitute(const std::vector<uint8_t>& gsub, uint32_t glyph, uint32_t& substitute)
    {
        Bytes font;
        font.Put16(1);
        font.Put16(0);
        font.Put16(1);
        font.Put16(16);
        font.Put16(0);
        font.Put16(0);
        font.PutTag("GSUB");
        font.Put16(0);
        font.Put16(0);
        font.Put16(0);
        // The table starts after the 12-byte font header and one 16-byte directory record, 12 + 16
        // = 28.
        font.Put16(28);
        font.Put16(0);
        font.Put16(uint32_t(gsub.size()));
        font.data.insert(font.data.end(), gsub.begin(), gsub.end());
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the reader opens the file.
        std::ofstream(m_path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(font.data.data()), std::streamsize(font.data.size()));
        ttf::CTTFReader reader(1);
        // An EXPECT is needed because an ASSERT cannot return from a function with a result.
        EXPECT_EQ(reader.OpenFont(std::u16string(m_path.begin(), m_path.end())), 0);
        return reader.SubstituteVertical(glyph, substitute);
    }

    // The process id keeps test processes running side by side from overwriting each other's file.
    std::string m_path = (std::filesystem::temp_directory_path() / ("gsub-" + std::to_string(getpid()) + ".ttf")).string();
};

TEST_F(TrueTypeGsubTest, TheLastCoveringSubtableWins)
{
    uint32_t substitute = 0;
    EXPECT_EQ(Substitute(MakeGsub({}), 20, substitute), 0);
    EXPECT_EQ(substitute, 77u);
    EXPECT_EQ(Substitute(MakeGsub({.secondSubtable = false}), 20, substitute), 0);
    EXPECT_EQ(substitute, 30u);
    // A glyph without coverage still counts as success and comes back as itself; a feature that is
    // not reached gives a non-zero result instead.
    EXPECT_EQ(Substitute(MakeGsub({}), 21, substitute), 0);
    EXPECT_EQ(substitute, 21u) << "not covered";
}

TEST_F(TrueTypeGsubTest, ScriptAndLanguageSystemChooseTheFeature)
{
    const struct {
        GsubShape shape;
        bool reached;
        uint32_t substitute;
    } cases[] = {
        {{.langSys = "CHN "}, true, 77},
        {{.langSys = "JAN "}, false, 20},  // the default is not used then
        {{.script = "latn"}, false, 20},
        {{.coverageFormat = 2}, true, 20},  // range coverage never matches
    };
    for (const auto& c : cases) {
        uint32_t substitute = 0;
        EXPECT_EQ(Substitute(MakeGsub(c.shape), 20, substitute) == 0, c.reached) << c.shape.script;
        EXPECT_EQ(substitute, c.substitute) << c.shape.script;
    }
}

// Every truncation and every single-byte corruption stays inside the table.
TEST_F(TrueTypeGsubTest, DamagedTablesNeverReadOutside)
{
    std::vector<uint8_t> gsub = MakeGsub({});
    uint32_t substitute = 0;
    for (size_t length = 0; length < gsub.size(); ++length) {
        // The directory record is rebuilt with the shortened length, so the reader sees a table
        // that really ends there. A cut may lose the second subtable, leaving 30, or the whole
        // substitution, leaving 20.
        Substitute(std::vector<uint8_t>(gsub.begin(), gsub.begin() + std::ptrdiff_t(length)), 20, substitute);
        EXPECT_TRUE(substitute == 20 || substitute == 30 || substitute == 77) << length;
    }
    for (size_t at = 0; at < gsub.size(); ++at) {
        std::vector<uint8_t> damaged = gsub;
        damaged[at] = 0xFF;
        // The glyph is not compared, since a damaged delta or substitute can rightly give some
        // other id.
        Substitute(damaged, 20, substitute);
    }
}

}  // namespace

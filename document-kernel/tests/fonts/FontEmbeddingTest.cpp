// Face subsets of the embedding pass and the cluster they make: outlines
// checked by fontTools, files by ots-sanitize, and no "~FONT" temporary file
// left in the private temporary folder after any call.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/EosStream.h"
#include "fonts/FontEmbedding.h"
#include "package/ResCluster.h"

#include "RunCommand.h"

namespace {

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kZenHei[] = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

// Widens the path byte by byte, which is right for ASCII paths only. The sets sort their values
// and drop duplicates, so the order in which a test lists codes has no effect.
QuirFaceUsage Usage(const char* path, int32_t face, std::set<uint32_t> codes, std::set<uint32_t> glyphs = {})
{
    QuirFaceUsage usage;
    const std::string text(path);
    usage.path = CWideString(std::u16string(text.begin(), text.end()).c_str());
    usage.faceIndex = face;
    usage.usedCodes = std::move(codes);
    usage.usedGlyphs = std::move(glyphs);
    return usage;
}

// Each test runs with its own private temporary folder, which must hold no
// "~FONT" file afterwards.
class FontEmbeddingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array.
        char pattern[] = "/tmp/font-embed-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        // The old value is copied into m_oldRuntime because setenv may invalidate the pointer
        // getenv returned. The flag keeps an unset variable apart from an empty one, so TearDown
        // can restore either state.
        const char* old = getenv("XDG_RUNTIME_DIR");
        m_hadRuntime = old != nullptr;
        if (old)
            m_oldRuntime = old;
        setenv("XDG_RUNTIME_DIR", m_root.c_str(), 1);
    }
    void TearDown() override
    {
        std::error_code ec;
        // Must run before remove_all, while leftovers can still be seen. rfind with position 0
        // matches only at the start of the name, so a result of 0 means the "~FONT" prefix is
        // there.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_root, ec))
            EXPECT_NE(entry.path().filename().string().rfind("~FONT", 0), 0u) << entry.path();
        if (m_hadRuntime)
            setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::remove_all(m_root, ec);
    }

    // The stream is a temporary, so the file is flushed and closed at the end of that statement,
    // before an external tool opens it.
    std::string Save(const std::vector<uint8_t>& bytes, const char* name)
    {
        const std::string path = m_root + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    std::streamsize(bytes.size()));
        return path;
    }
    // The subset as it is goes to ttx; the sanitizer, which requires a
    // character map, reads a copy with the cluster's code map added.
    static void ExpectSane(const std::string& path, const std::vector<std::pair<int32_t, int32_t>>& codeMap)
    {
        int status = -1;
        RunCommand("ttx -q -o /dev/null '" + path + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << "ttx rejected " << path;
        std::string pairs;
        // Each pair brings its own leading space, which parts it from the quoted path before it:
        // codes 0x41 and 0x4E00 give " 65:3 19968:4".
        for (const auto& [code, glyph] : codeMap)
            pairs += " " + std::to_string(code) + ":" + std::to_string(glyph);
        const std::string mapped = path + ".cmap.ttf";
        std::string out = RunCommand(std::string("/usr/bin/python3 ") + DRAVO_TEST_DATA + "/embed_check.py --cmap '" +
                                         path + "' '" + mapped + "'" + pairs + " 2>&1",
                                     &status);
        // Without the mapped copy the sanitizer has nothing to read, so stop here. ASSERT leaves
        // only this helper; the calling test goes on.
        ASSERT_EQ(status, 0) << out;
        out = RunCommand("ots-sanitize '" + mapped + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << out;
    }
    // Returns the script's raw output for the caller to compare. A pair is c:code:newGlyph or
    // g:sourceGlyph:newGlyph, in decimal.
    static std::string Check(const char* source, int face, const std::string& subset, const std::string& pairs)
    {
        return RunCommand(std::string("/usr/bin/python3 ") + DRAVO_TEST_DATA + "/embed_check.py '" + source + "' " +
                          std::to_string(face) + " '" + subset + "' " + pairs);
    }

    std::string m_root;
    std::string m_oldRuntime;
    bool m_hadRuntime = false;
};

TEST_F(FontEmbeddingTest, CodesGetGlyphsFromThreeInCodeOrder)
{
    QuirFaceSubset subset;
    // The codes are listed in descending order on purpose: 0x41 must still come first and get
    // glyph 3, then 0x4E00 glyph 4.
    ASSERT_EQ(SubsetFontToBuffer(Usage(kZenHei, 0, {0x4E00, 0x41}), subset), 0);
    const std::vector<std::pair<int32_t, int32_t>> expected{{0x41, 3}, {0x4E00, 4}};
    EXPECT_EQ(subset.codeMap, expected);
    const std::string path = Save(subset.bytes, "cjk.ttf");
    ExpectSane(path, subset.codeMap);
    EXPECT_EQ(Check(kZenHei, 0, path, "c:65:3 c:19968:4"), "checked 2\n");
    // A wrong pair on purpose: 'A' sits at glyph 3, while 4 holds the ideograph. This proves that
    // the script can report a difference, so the match above means something.
    EXPECT_EQ(Check(kZenHei, 0, path, "c:65:4"), "mismatch c:65:4\nchecked 1\n");
}

TEST_F(FontEmbeddingTest, RecordedGlyphIndicesAreKeptAndRenumbered)
{
    // 'e' reached both ways, eacute (a composite in this face) and 'Z' only
    // by glyph index.
    const uint32_t e = 72, eacute = 163, z = 61;
    QuirFaceSubset subset;
    // Codes are numbered first: 'H' gets 3 and 'e' gets 4. Recorded glyphs follow in index order,
    // and since 'e' is already present its glyph 72 maps to 4 instead of taking a new number. That
    // leaves 5 for 'Z' (61) and 6 for eacute (163).
    ASSERT_EQ(SubsetFontToBuffer(Usage(kDejaVu, 0, {'H', 'e'}, {e, eacute, z}), subset), 0);
    ASSERT_EQ(subset.glyphMap.size(), 4u);
    EXPECT_EQ(subset.glyphMap.at(e), 4u);
    EXPECT_EQ(subset.glyphMap.at(z), 5u);
    EXPECT_EQ(subset.glyphMap.at(eacute), 6u);
    const std::string path = Save(subset.bytes, "latin.ttf");
    ExpectSane(path, subset.codeMap);
    // The number 72 appears in two senses: c:72 is the code of 'H', g:72 the source glyph of 'e'.
    EXPECT_EQ(Check(kDejaVu, 0, path, "c:72:3 c:101:4 g:72:4 g:61:5 g:163:6"), "checked 5\n");
}

TEST(FontUsageTest, CharactersAreRecordedByCodeWithSurrogatePairsCombined)
{
    // U+1F600 is stored as D83D DE00 and must come back as 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600. Surrogates that form no pair are recorded under their own values.
    const struct {
        std::u16string text;
        std::set<uint32_t> codes;
    } cases[] = {
        {u"abca", {'a', 'b', 'c'}},
        {u"x\U0001F600y", {'x', 'y', 0x1F600}},
        {std::u16string(u"\xD83D") + u"z", {0xD83D, 'z'}},   // lone high surrogate
        {std::u16string(1, u'\xDE00') + u"\xD83D", {0xDE00, 0xD83D}},  // reversed pair, and one at the end
        {u"", {}},
    };
    for (const auto& c : cases) {
        QuirFaceUsage usage;
        AddUsedChars(usage, c.text.data(), c.text.size());
        EXPECT_EQ(usage.usedCodes, c.codes);
        EXPECT_TRUE(usage.usedGlyphs.empty());
    }
    QuirFaceUsage usage;
    // Null text records nothing, even with a count of 4.
    AddUsedChars(usage, nullptr, 4);
    // Recorded twice, kept once, and without any effect on the codes.
    AddUsedGlyph(usage, 7);
    AddUsedGlyph(usage, 7);
    EXPECT_TRUE(usage.usedCodes.empty());
    EXPECT_EQ(usage.usedGlyphs, std::set<uint32_t>{7});
}

TEST_F(FontEmbeddingTest, UnusedFaceGivesNoBytes)
{
    QuirFaceSubset subset;
    // Nothing used is a success without a font: the status is 0 and the bytes are empty, so a
    // caller has to look at the bytes as well as the status.
    EXPECT_EQ(SubsetFontToBuffer(Usage(kDejaVu, 0, {}), subset), 0);
    EXPECT_TRUE(subset.bytes.empty());
    EXPECT_TRUE(subset.codeMap.empty());
}

TEST_F(FontEmbeddingTest, UnusableFacesFailWithNothingLeft)
{
    // This file lies in the watched folder, but its name lacks the "~FONT" prefix, so the check in
    // TearDown passes over it.
    const std::string notFont = m_root + "/plain.txt";
    std::ofstream(notFont) << "not a font at all";
    const struct {
        std::string path;
        int32_t face;
    } cases[] = {{"/nonexistent/font.ttf", 0}, {notFont, 0}, {kDejaVu, -1}, {"", 0}};
    // A missing file, a file that is no font, a negative face index and an empty path all answer
    // 1. Both a code and a glyph are requested, so the failure cannot be taken for the unused-face
    // case, and no partial output may remain.
    for (const auto& c : cases) {
        QuirFaceSubset subset;
        EXPECT_EQ(SubsetFontToBuffer(Usage(c.path.c_str(), c.face, {'A'}, {5}), subset), 1) << c.path;
        EXPECT_TRUE(subset.bytes.empty() && subset.codeMap.empty() && subset.glyphMap.empty()) << c.path;
    }
}

TEST_F(FontEmbeddingTest, ClusterHoldsOneEntryPerFaceAndReadsBack)
{
    const QuirFaceUsage latin = Usage(kDejaVu, 0, {'Q', 'a'}, {61});
    const QuirFaceUsage cjk = Usage(kZenHei, 0, {0x4E00});
    CFontClusterStore store;
    std::vector<std::map<uint32_t, uint32_t>> glyphMaps;
    // The maps come back in the order of the faces passed in. For the first face 'Q' and 'a' take
    // glyphs 3 and 4, so recorded glyph 61 becomes 5.
    ASSERT_EQ(BuildFontCluster({&latin, &cjk}, store, &glyphMaps), 0);
    ASSERT_EQ(glyphMaps.size(), 2u);
    EXPECT_EQ(glyphMaps[0].at(61), 5u);

    IEosStream* raw = nullptr;
    ASSERT_EQ(CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &raw), EOS_OK);
    // Takes ownership at once, so the stream is freed even when a later ASSERT leaves the test.
    std::unique_ptr<IEosStream> stream(raw);
    ASSERT_EQ(store.Write(stream.get()), 0);
    CFontClusterStore read;
    ASSERT_EQ(read.Read(stream.get()), 0);
    ASSERT_EQ(read.GetDirCount(), 2u);
    CFontClusterStore::EntryView entry{};
    // Entries are numbered from 1, unlike glyphMaps: entry 1 is the DejaVu face and entry 2 the
    // CJK face.
    ASSERT_EQ(read.GetEntry(1, entry), 0);
    ASSERT_EQ(entry.pairCount, 2);
    EXPECT_EQ(entry.pairs[0], std::make_pair(int32_t('Q'), 3));
    EXPECT_EQ(entry.pairs[1], std::make_pair(int32_t('a'), 4));
    const std::string first =
        Save(std::vector<uint8_t>(entry.fontData, entry.fontData + entry.fontLength), "first.ttf");
    // The font bytes and the pairs both come from the cluster that was read back, so this checks
    // the stored form and not the subset in memory.
    ExpectSane(first, {entry.pairs, entry.pairs + entry.pairCount});
    EXPECT_EQ(Check(kDejaVu, 0, first, "c:81:3 c:97:4 g:61:5"), "checked 3\n");
    ASSERT_EQ(read.GetEntry(2, entry), 0);
    ASSERT_EQ(entry.pairCount, 1);
    // Numbering starts from 3 again for each face.
    EXPECT_EQ(entry.pairs[0], std::make_pair(0x4E00, 3));
}

TEST_F(FontEmbeddingTest, ClusterStopsAtTheFirstFailingFace)
{
    const QuirFaceUsage good = Usage(kDejaVu, 0, {'A'});
    const QuirFaceUsage missing = Usage("/nonexistent/font.ttf", 0, {'A'});
    CFontClusterStore store;
    // The good face comes first, yet the result is the 1 that the missing file gives when subset
    // alone.
    EXPECT_EQ(BuildFontCluster({&good, &missing}, store), 1);
    // A null usage has a status of its own, 5, apart from the 1 of an unusable font.
    EXPECT_EQ(BuildFontCluster({nullptr}, store), 5);
}

}  // namespace

// CTTFReader and TrueTypeSubsetter against installed Debian fonts; subsets
// are read back by FreeType, fontTools and ots-sanitize.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TrueTypeReader.h"
#include "TrueTypeSubsetter.h"

#include "RunCommand.h"

namespace {

// The tests open these fonts by absolute path, so all three must be installed. The two .ttc files
// are collections, where a face index picks the member.
const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kZenHei[] = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
const char kUming[] = "/usr/share/fonts/truetype/arphic/uming.ttc";

// Widens byte by byte and decodes nothing, so the text must be ASCII: a two-byte UTF-8 letter
// would come out as two wrong units. That holds for the font paths here and has to hold for the
// temporary folder too.
std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Gives the start of a shell command; callers append a mode and its arguments, "subset" with a
// quoted path or "vert" with a font and a face number.
std::string Checker()
{
    return std::string("/usr/bin/python3 ") + DRAVO_TEST_DATA + "/ttf_check.py";
}

// A file that cannot be opened gives an empty vector rather than an error, so a test that depends
// on the content has to check for that itself.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The outline of a glyph in font units: points, tags and contour ends.
struct Outline {
    // One flat list: x, y and the on-curve bit of each point, then the index of the last point of
    // each contour. A triangle of one contour gives 3 * 3 + 1 = 10 values. Outlines with different
    // point counts differ in length and so compare unequal.
    std::vector<long> values;
    bool operator==(const Outline&) const = default;
};

// An independent reading of a font, used as the reference for the reader's glyph numbers and for
// the written subsets. It owns the library and the face. GlyphCount, GlyphOf and Load use the face
// unchecked, so a font that may not open needs Ok() first.
class FreeTypeFace
{
public:
    FreeTypeFace(const std::string& path, long index)
    {
        FT_Init_FreeType(&m_library);
        // The null face is what Ok() and the destructor go by, so it is set explicitly on failure.
        if (FT_New_Face(m_library, path.c_str(), index, &m_face) != 0)
            m_face = nullptr;
    }
    ~FreeTypeFace()
    {
        // The face goes before the library, because closing the library also frees the faces
        // opened from it.
        if (m_face)
            FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    bool Ok() const { return m_face != nullptr; }
    long GlyphCount() const { return m_face->num_glyphs; }
    uint32_t GlyphOf(uint32_t code) const { return FT_Get_Char_Index(m_face, code); }
    bool Load(uint32_t glyph, Outline& outline, long& advance) const
    {
        // Without scaling the coordinates stay in font units and no size has to be chosen first,
        // so source and subset compare exactly. On failure neither output is touched.
        if (FT_Load_Glyph(m_face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
            return false;
        const FT_Outline& o = m_face->glyph->outline;
        outline.values.clear();
        for (int i = 0; i < o.n_points; ++i) {
            outline.values.push_back(o.points[i].x);
            outline.values.push_back(o.points[i].y);
            // Bit 0 says whether the point lies on the curve. The other tag bits are left out, as
            // they do not change the position or kind of a TrueType point.
            outline.values.push_back(o.tags[i] & 1);
        }
        for (int i = 0; i < o.n_contours; ++i)
            outline.values.push_back(o.contours[i]);
        advance = m_face->glyph->metrics.horiAdvance;
        return true;
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

class TrueTypeSubsetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time out of each other's folder.
        // Tests within one process reuse the name, which works because TearDown removes the folder
        // after each.
        m_folder = std::filesystem::temp_directory_path() / ("ttf-subset-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    std::string Out(const char* name) const { return (m_folder / name).string(); }

    // Every subset glyph 3 + i has the outline and advance of source glyph i.
    static void ExpectSameGlyphs(const std::string& source, long face, const std::string& subset,
                                 const std::vector<uint32_t>& glyphs)
    {
        // The subset is opened as face 0 even when the source is a collection member, since the
        // output is a single font.
        FreeTypeFace from(source, face), to(subset, 0);
        // A failed ASSERT leaves this helper only; the calling test goes on with its next
        // statement.
        ASSERT_TRUE(from.Ok());
        ASSERT_TRUE(to.Ok());
        // Glyphs 0 to 2 of a subset are placeholders, so the first requested glyph is at 3. Glyphs
        // beyond the requested ones, such as the components of composites, are not compared here.
        for (size_t i = 0; i < glyphs.size(); ++i) {
            Outline a, b;
            long advanceA = 0, advanceB = 0;
            ASSERT_TRUE(from.Load(glyphs[i], a, advanceA));
            ASSERT_TRUE(to.Load(uint32_t(3 + i), b, advanceB)) << i;
            EXPECT_EQ(a, b) << "glyph " << glyphs[i];
            EXPECT_EQ(advanceA, advanceB) << "glyph " << glyphs[i];
        }
    }

    // The sanitizer requires a character map: subsets without one go to ttx only.
    static void ExpectSanitized(const std::string& path, bool withCmap)
    {
        // Starts as a failure, so a command that never reports a status cannot pass.
        int status = -1;
        if (withCmap) {
            std::string log = RunCommand("ots-sanitize '" + path + "' 2>&1", &status);
            EXPECT_EQ(status, 0) << log;
        }
        // The converted font is thrown away; ttx has to parse the tables to make it, and its exit
        // status is the result.
        RunCommand("ttx -q -o /dev/null '" + path + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << "ttx rejected " << path;
    }

    // The whole file's checksum is the magic value.
    static void ExpectFileChecksum(const std::string& path)
    {
        // The sum runs over the stored file with the adjustment in its "head" table included. That
        // field is chosen to bring the total to this constant, so a table changed after the
        // adjustment was computed shows up here.
        std::vector<uint8_t> bytes = ReadFile(path);
        EXPECT_EQ(ttf::CTTFReader::Checksum(bytes.data(), bytes.size()), 0xB1B0AFBAu);
    }

    std::filesystem::path m_folder;
};

TEST_F(TrueTypeSubsetTest, LatinSubsetKeepsOutlinesAndPullsInComponents)
{
    // Each character fits one UTF-16 unit, so the units can serve as character codes. The text has
    // 15 of them, with repeats such as "l", and a repeated code still gets its own entry in the
    // glyph list.
    const std::u16string text = u"Hello, Äpfel é%";
    std::vector<uint32_t> codes(text.begin(), text.end());
    ttf::CTTFReader reader;
    ASSERT_EQ(reader.OpenFont(Wide(kDejaVu)), 0);
    EXPECT_EQ(reader.Kind(), ttf::CTTFReader::kPlain);
    reader.AddCharCodes(codes.data(), codes.size());
    // A copy from before WriteSubset, so the later comparison rests on what was requested.
    std::vector<uint32_t> requested = reader.Glyphs();
    FreeTypeFace source(kDejaVu, 0);
    for (size_t i = 0; i < codes.size(); ++i)
        EXPECT_EQ(requested[i], source.GlyphOf(codes[i])) << i;

    std::string out = Out("latin.ttf");
    reader.SetOutputPath(Wide(out));
    ASSERT_EQ(reader.WriteSubset(), 0);
    ExpectSameGlyphs(kDejaVu, 0, out, requested);
    ExpectSanitized(out, false);
    ExpectFileChecksum(out);

    std::string report = RunCommand(Checker() + " subset '" + out + "'");
    // "Ä" and "é" are composites in this font: their components follow.
    FreeTypeFace subset(out, 0);
    // 15 requested glyphs and 3 placeholders make 18; anything above that was added by the writer
    // for the composites.
    EXPECT_GT(subset.GlyphCount(), long(codes.size() + 3));
    EXPECT_NE(report.find("numGlyphs " + std::to_string(subset.GlyphCount())), std::string::npos) << report;
    // The reader was left at its default omitCmap, which therefore has to mean no character map.
    EXPECT_EQ(report.find("cmap"), std::string::npos) << "no character map was asked for";
}

TEST_F(TrueTypeSubsetTest, CharacterMapFromCodesAndGlyphs)
{
    FreeTypeFace source(kDejaVu, 0);
    // 0x1F600 is above the map's range; 0x41 comes twice.
    std::vector<uint32_t> codes = {0x41, 0x1F600, 0x42, 0x41, 0x20AC};
    std::vector<uint32_t> glyphs;
    // Glyph 5 is given outright for 0x1F600, so its slot has a known outline that does not depend
    // on the source font's own map.
    for (uint32_t code : codes)
        glyphs.push_back(code == 0x1F600 ? 5 : source.GlyphOf(code));
    ttf::CTTFReader reader;
    // Zero asks for a character map in the subset. The codes for it come from AddGlyphs, which
    // takes them paired with their glyphs.
    reader.omitCmap = 0;
    ASSERT_EQ(reader.OpenFont(Wide(kDejaVu)), 0);
    reader.AddGlyphs(codes.data(), glyphs.data(), codes.size());
    // Had this call without codes been taken, the report below would count 9 glyphs instead of 8.
    reader.AddGlyphs(nullptr, glyphs.data(), 1);  // ignored
    std::string out = Out("cmap.ttf");
    reader.SetOutputPath(Wide(out));
    ASSERT_EQ(reader.WriteSubset(), 0);
    ExpectSanitized(out, true);
    ExpectFileChecksum(out);
    ExpectSameGlyphs(kDejaVu, 0, out, glyphs);

    std::string report = RunCommand(Checker() + " subset '" + out + "'");
    // The five entries take glyphs 3 to 7, which makes 8 with the placeholders. 0x41 (65) maps to
    // 3, its first place, and the repeat at 6 adds no second entry. 0x1F600 keeps glyph 4 but gets
    // no mapping, 0x42 (66) maps to 5 and 0x20AC (8364) to 7.
    EXPECT_EQ(report, "numGlyphs 8\ncmap 65 3\ncmap 66 5\ncmap 8364 7\n");
}

TEST_F(TrueTypeSubsetTest, CollectionMemberSubset)
{
    const std::u16string text = u"中文字体ABC";
    std::vector<uint32_t> codes(text.begin(), text.end());
    ttf::CTTFReader reader;
    // The face is chosen before OpenFont, which reads the member's tables and refuses an index
    // outside the collection.
    reader.faceIndex = 1;
    ASSERT_EQ(reader.OpenFont(Wide(kZenHei)), 0);
    EXPECT_EQ(reader.Kind(), ttf::CTTFReader::kCollectionMember);
    reader.AddCharCodes(codes.data(), codes.size());
    FreeTypeFace member(kZenHei, 1);
    // Member 1 has to be read through its own character map, so FreeType opens the same member for
    // comparison.
    for (size_t i = 0; i < codes.size(); ++i)
        EXPECT_EQ(reader.Glyphs()[i], member.GlyphOf(codes[i])) << i;
    std::string out = Out("zenhei.ttf");
    reader.SetOutputPath(Wide(out));
    ASSERT_EQ(reader.WriteSubset(), 0);
    ExpectSameGlyphs(kZenHei, 1, out, reader.Glyphs());
    ExpectSanitized(out, false);
    // Seven codes and three placeholders give "numGlyphs 10". The exact match also shows that no
    // component glyphs were added and that no "cmap" line follows.
    EXPECT_EQ(RunCommand(Checker() + " subset '" + out + "'"), "numGlyphs " + std::to_string(codes.size() + 3) + "\n");

    // The same glyphs with their codes: a character map.
    ttf::CTTFReader mapped;
    mapped.faceIndex = 1;
    mapped.omitCmap = 0;
    ASSERT_EQ(mapped.OpenFont(Wide(kZenHei)), 0);
    // The glyph numbers come from the first reader, so both subsets hold the same glyphs and
    // differ in the character map.
    mapped.AddGlyphs(codes.data(), reader.Glyphs().data(), codes.size());
    std::string withMap = Out("zenhei-cmap.ttf");
    mapped.SetOutputPath(Wide(withMap));
    ASSERT_EQ(mapped.WriteSubset(), 0);
    ExpectSanitized(withMap, true);
    ExpectFileChecksum(withMap);
    FreeTypeFace subset(withMap, 0);
    // Reads the new map back through FreeType. The codes are all different, so each one must lead
    // to its own position; a repeated code would lead to its first.
    for (size_t i = 0; i < codes.size(); ++i)
        EXPECT_EQ(subset.GlyphOf(codes[i]), 3 + i);
}

TEST_F(TrueTypeSubsetTest, VerticalFormsFollowTheFontsVertFeature)
{
    // The checker prints pairs of a code and its vertical glyph, taken from the font itself, so
    // the expected values do not come from the code under test.
    std::istringstream expected(RunCommand(Checker() + " vert " + kUming + " 0"));
    std::vector<uint32_t> codes, vertical;
    uint32_t code, glyph;
    // Reading stops at the first thing that is not a number. If the checker prints an error
    // instead of pairs, the list stays empty and the ASSERT below catches it.
    while (expected >> code >> glyph) {
        codes.push_back(code);
        vertical.push_back(glyph);
    }
    ASSERT_FALSE(codes.empty());
    codes.push_back(u'中');  // no vertical form: its own glyph
    FreeTypeFace face(kUming, 0);
    vertical.push_back(face.GlyphOf(u'中'));

    // The constructor argument 1 turns vertical substitution on; the default reader serves as the
    // control.
    ttf::CTTFReader upright, turned(1);
    ASSERT_EQ(upright.OpenFont(Wide(kUming)), 0);
    ASSERT_EQ(turned.OpenFont(Wide(kUming)), 0);
    upright.AddCharCodes(codes.data(), codes.size());
    turned.AddCharCodes(codes.data(), codes.size());
    // The whole list is compared, so the last entry also proves that a glyph without a vertical
    // form passes through unchanged.
    EXPECT_EQ(turned.Glyphs(), vertical);
    for (size_t i = 0; i < codes.size(); ++i)
        EXPECT_EQ(upright.Glyphs()[i], face.GlyphOf(codes[i]));

    // A font without the feature leaves every glyph.
    ttf::CTTFReader plain(1);
    ASSERT_EQ(plain.OpenFont(Wide(kZenHei)), 0);
    uint32_t substitute = 0;
    // A nonzero result means no substitution was found. The output still receives the input glyph,
    // 42 here, so a caller can use it without looking at the result.
    EXPECT_NE(plain.SubstituteVertical(42, substitute), 0);
    EXPECT_EQ(substitute, 42u);
}

TEST_F(TrueTypeSubsetTest, EmptyGlyphListGivesThreePlaceholders)
{
    // Nothing is added before writing, and that is not an error. The three glyphs come from the
    // writer itself, which is why the other tests look for requested glyph i at 3 + i.
    ttf::CTTFReader reader;
    ASSERT_EQ(reader.OpenFont(Wide(kDejaVu)), 0);
    std::string out = Out("empty.ttf");
    reader.SetOutputPath(Wide(out));
    ASSERT_EQ(reader.WriteSubset(), 0);
    EXPECT_EQ(RunCommand(Checker() + " subset '" + out + "'"), "numGlyphs 3\n");
    ExpectFileChecksum(out);
}

TEST_F(TrueTypeSubsetTest, AdapterWritesAndReturnsTheSubset)
{
    ttf::TrueTypeSubsetter subsetter(0);
    std::string out = Out("adapter.ttf");
    subsetter.SetOutputPath(Wide(out).c_str());
    EXPECT_EQ(subsetter.Write(), 1) << "no font open";
    // The face index is set before Open, in the same order as with the reader.
    subsetter.SetFaceIndex(1);
    ASSERT_EQ(subsetter.Open(Wide(kZenHei).c_str()), 0);
    const uint32_t codes[] = {u'字', u'A'};
    // The same glyph twice: the list is not made unique, so each request takes its own place. With
    // the two characters first, the subset holds 字 at 3, A at 4 and glyph 5 at both 5 and 6.
    const uint32_t glyphs[] = {5, 5};
    subsetter.AddChars(codes, 2);
    subsetter.AddGlyphs(glyphs, 2);
    ASSERT_EQ(subsetter.Write(), 0);
    // A null buffer asks for the size alone; a second call with a buffer of that size copies the
    // bytes into it.
    uint8_t* none = nullptr;
    uint32_t size = subsetter.GetOutputData(&none);
    EXPECT_EQ(size, std::filesystem::file_size(out));
    std::vector<uint8_t> data(size);
    uint8_t* buffer = data.data();
    EXPECT_EQ(subsetter.GetOutputData(&buffer), size);
    EXPECT_EQ(data, ReadFile(out));
    FreeTypeFace member(kZenHei, 1);
    ExpectSameGlyphs(kZenHei, 1, out, {member.GlyphOf(u'字'), member.GlyphOf(u'A'), 5, 5});
    EXPECT_EQ(subsetter.Close(), 0);
    // After Close the adapter is back where it was before Open, and writing fails with the same
    // code.
    EXPECT_EQ(subsetter.Write(), 1);
}

TEST_F(TrueTypeSubsetTest, BadFontsAndPathsFail)
{
    std::string missing = Out("missing.ttf");
    {
        ttf::CTTFReader reader;
        EXPECT_EQ(reader.OpenFont(Wide(missing)), 1);
        EXPECT_FALSE(std::filesystem::exists(missing)) << "opening never creates the font";
        EXPECT_EQ(reader.OpenFont(u""), 1);
    }
    {
        ttf::CTTFReader reader;
        // Valid indexes run from 0 to 2, so 3 is the first one out of range.
        reader.faceIndex = 3;  // the collection holds three faces
        EXPECT_EQ(reader.OpenFont(Wide(kZenHei)), 1);
    }
    {
        // An OpenType file with CFF outlines opens but has nothing to subset.
        std::string otto = Out("cff.otf");
        // The length is given because the text holds zero bytes, at which a plain string would
        // end. These 12 bytes are a font header that lists no tables. The temporary stream is
        // destroyed at the end of the statement, so the file is flushed and closed before the
        // reader opens it.
        std::ofstream(otto, std::ios::binary).write("OTTO\0\0\0\0\0\0\0\0", 12);
        ttf::CTTFReader reader;
        ASSERT_EQ(reader.OpenFont(Wide(otto)), 0);
        EXPECT_EQ(reader.Kind(), ttf::CTTFReader::kCff);
        reader.SetOutputPath(Wide(Out("cff-subset.ttf")));
        EXPECT_EQ(reader.WriteSubset(), 1);
    }
    {
        // The output cannot be written.
        ttf::CTTFReader reader;
        ASSERT_EQ(reader.OpenFont(Wide(kDejaVu)), 0);
        // The writer does not create missing folders.
        reader.SetOutputPath(Wide(Out("no/such/folder/out.ttf")));
        EXPECT_EQ(reader.WriteSubset(), 1);
        // This Linux device can be opened but refuses the data with "no space left", so it tests a
        // failure while writing rather than while opening.
        if (std::filesystem::exists("/dev/full")) {
            reader.SetOutputPath(u"/dev/full");
            EXPECT_EQ(reader.WriteSubset(), 1);
        }
    }
}

// A font read in place from memory, its subset made in memory, answers as
// the same bytes read from a file and subset into a file do: a plain font, a
// collection member, a CFF font (nothing to subset), cut and empty fonts
// (the reader stays inside the bytes, which an address sanitizer checks:
// they lie in a buffer of exactly their size).
TEST_F(TrueTypeSubsetTest, FontsInMemorySubsetAsTheirFilesDo)
{
    const std::vector<uint8_t> dejaVu = ReadFile(kDejaVu);
    const std::vector<uint8_t> zenHei = ReadFile(kZenHei);
    ASSERT_FALSE(dejaVu.empty());
    ASSERT_FALSE(zenHei.empty());
    const std::vector<uint8_t> otto = {'O', 'T', 'T', 'O', 0, 0, 0, 0, 0, 0, 0, 0};
    // Each case sets the face and omitCmap on both readers alike. The cut cases do not say whether
    // the font should open, as the test requires equal answers and not particular ones.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t face;
        std::u16string text;
        int32_t omitCmap;
    } cases[] = {
        {"plain", dejaVu, 0, u"Subset ÄÉ%", 1},
        {"plain with a character map", dejaVu, 0, u"Map", 0},
        {"collection member", zenHei, 1, u"中文字体ABC", 0},
        {"cff", otto, 0, u"A", 1},
        {"cut in the directory", std::vector<uint8_t>(dejaVu.begin(), dejaVu.begin() + 100), 0, u"A", 1},
        {"cut in the tables", std::vector<uint8_t>(dejaVu.begin(), dejaVu.begin() + dejaVu.size() / 3), 0, u"AB", 1},
        {"cut by a byte", std::vector<uint8_t>(dejaVu.begin(), dejaVu.end() - 1), 0, u"AB", 1},
        {"empty", {}, 0, u"A", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> codes(c.text.begin(), c.text.end());
        const std::string source = Out("memory-source.ttf");
        std::ofstream(source, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        ttf::CTTFReader fromFile;
        fromFile.faceIndex = c.face;
        fromFile.omitCmap = c.omitCmap;
        const int opened = fromFile.OpenFont(Wide(source));
        // A plain heap block is used because a vector may own more memory than its size. The empty
        // font still allocates one byte, but OpenMemory is then given null and 0.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[std::max<size_t>(c.bytes.size(), 1)]);
        std::copy(c.bytes.begin(), c.bytes.end(), exact.get());
        ttf::CTTFReader inMemory;
        inMemory.faceIndex = c.face;
        inMemory.omitCmap = c.omitCmap;
        // Both ways of opening must return the same code, failures included. When both refuse the
        // font there is nothing more to compare.
        ASSERT_EQ(inMemory.OpenMemory(c.bytes.empty() ? nullptr : exact.get(), c.bytes.size()), opened);
        if (opened != 0)
            continue;
        EXPECT_EQ(inMemory.Kind(), fromFile.Kind());
        if (c.omitCmap) {
            fromFile.AddCharCodes(codes.data(), codes.size());
            inMemory.AddCharCodes(codes.data(), codes.size());
        } else {
            // Codes with their glyphs make the subset's character map.
            std::vector<uint32_t> glyphs;
            for (uint32_t code : codes) {
                glyphs.push_back(fromFile.GlyphOfCode(code));
                EXPECT_EQ(inMemory.GlyphOfCode(code), glyphs.back()) << code;
            }
            fromFile.AddGlyphs(codes.data(), glyphs.data(), codes.size());
            inMemory.AddGlyphs(codes.data(), glyphs.data(), codes.size());
        }
        EXPECT_EQ(inMemory.Glyphs(), fromFile.Glyphs());
        const std::string written = Out("memory-subset.ttf");
        // Removes the subset of the previous case, so an old file cannot be mistaken for the
        // output of this one.
        std::filesystem::remove(written);
        fromFile.SetOutputPath(Wide(written));
        // Starts with content to show that WriteSubset replaces it: on success by exactly the
        // bytes of the file, on failure by nothing.
        std::vector<uint8_t> subset = {1, 2, 3};
        const int made = inMemory.WriteSubset(subset);
        EXPECT_EQ(made, fromFile.WriteSubset());
        EXPECT_EQ(subset, made == 0 ? ReadFile(written) : std::vector<uint8_t>{});
        if (made == 0 && c.omitCmap == 0) {
            FreeTypeFace mapped(written, 0);
            ASSERT_TRUE(mapped.Ok());
            // The first code belongs to the first requested glyph, which sits right after the
            // three placeholders.
            EXPECT_EQ(mapped.GlyphOf(codes[0]), 3u);
        }
    }
    // A reader opens one font only.
    ttf::CTTFReader twice;
    // The second open fails whether it comes from memory or from a file, even for the same font.
    ASSERT_EQ(twice.OpenMemory(dejaVu.data(), dejaVu.size()), 0);
    EXPECT_EQ(twice.OpenMemory(dejaVu.data(), dejaVu.size()), 1);
    EXPECT_EQ(twice.OpenFont(Wide(kDejaVu)), 1);
}

// Every prefix of a real font: the reader and writer stay inside the file.
TEST_F(TrueTypeSubsetTest, TruncatedFontsNeverReadOutside)
{
    std::vector<uint8_t> font = ReadFile(kDejaVu);
    const uint32_t codes[] = {'A', 0xC4, 0xE9, '%'};
    std::string cut = Out("cut.ttf");
    // The header takes 12 bytes and each directory record 16. Length 3 ends inside the header, 12
    // right after it, and 100 in the middle of the sixth record, as (100 - 12) / 16 = 5.5. The
    // last two cut into the table data.
    for (size_t length : {size_t(3), size_t(12), size_t(100), size_t(400), font.size() / 3, font.size() - 1}) {
        std::ofstream(cut, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(font.data()),
                                                                      std::streamsize(length));
        ttf::CTTFReader reader;
        // Refusing a cut font is a valid answer; one that opens goes on to the writer.
        if (reader.OpenFont(Wide(cut)) != 0)
            continue;
        reader.AddCharCodes(codes, 4);
        reader.SetOutputPath(Wide(Out("cut-subset.ttf")));
        // The result is ignored because success and failure are both acceptable. A read out of
        // bounds would show as a crash or a sanitizer report, not as a return value.
        reader.WriteSubset();
    }
}

}  // namespace

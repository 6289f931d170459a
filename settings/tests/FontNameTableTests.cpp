/*
 * Checks how a PostScript name is read out of a font's 'name' table and how the lists and maps of
 * face and full names are built from such names. NameTable packs records into bytes, Font puts
 * those bytes into an enumerated font, and FakeSource hands such fonts to Build or
 * FillFontNameMaps in place of the installed ones. The last test builds from the system's own
 * fonts and compares the result with what fc-list prints, and is skipped where that tool or
 * TrueType fonts are missing.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "TestSupport.h"
#include "settings/FontNameTable.h"

namespace {

// A 'name' table holding one PostScript record per entry of `records`:
// {platform, encoding, bytes}.
struct NameRecord
{
    std::uint16_t platformId, encodingId;
    std::string bytes;
    std::uint16_t nameId = 6;
};

// Lays out a 6-byte header (format, record count, start of the text storage), then 12 bytes per
// record, then the texts. One record with "Cut" in UTF-16 puts the storage at 6 + 12 = 18 and
// makes a table of 24 bytes.
std::vector<std::uint8_t> NameTable(const std::vector<NameRecord>& records)
{
    std::vector<std::uint8_t> t;
    // The table is big-endian, so the high byte goes first. Bits above the lower 16 are dropped
    // without notice, so counts, lengths and offsets have to stay below 65536.
    auto put16 = [&t](std::size_t v) { t.push_back(static_cast<std::uint8_t>(v >> 8)); t.push_back(static_cast<std::uint8_t>(v)); };
    put16(0);
    put16(records.size());
    put16(6 + records.size() * 12);
    std::size_t offset = 0;
    for (const auto& r : records) {
        put16(r.platformId); put16(r.encodingId); put16(0x409); put16(r.nameId);
        put16(r.bytes.size()); put16(offset);
        // Offsets count from the start of the storage, not of the table, and follow record order.
        // The second loop must append the texts in that same order or the records would point at
        // the wrong bytes.
        offset += r.bytes.size();
    }
    for (const auto& r : records)
        t.insert(t.end(), r.bytes.begin(), r.bytes.end());
    return t;
}

// Puts a zero high byte before every character, which is right for ASCII only; other text would
// need a real conversion.
std::string Utf16Be(const char* ascii)
{
    std::string out;
    for (const char* p = ascii; *p; ++p) {
        out += '\0';
        out += *p;
    }
    return out;
}

TEST(PostScriptNameTest, RecordsAndBrokenTables)
{
    EXPECT_EQ(ParsePostScriptName(nullptr, 0), u"");
    auto t = NameTable({{3, 1, Utf16Be("Arial-BoldMT")}});
    EXPECT_EQ(ParsePostScriptName(t.data(), t.size()), u"Arial-BoldMT");
    // A Macintosh record holds single-byte text, so "MacName" goes in unconverted. It stands first
    // and wins over the Windows record after it.
    t = NameTable({{1, 0, "MacName"}, {3, 1, Utf16Be("WinName")}});
    EXPECT_EQ(ParsePostScriptName(t.data(), t.size()), u"MacName");
    t = NameTable({{3, 1, Utf16Be("Full"), 4}, {0, 3, Utf16Be("Uni")}, {3, 1, ""}, {3, 1, Utf16Be("Late")}});
    EXPECT_EQ(ParsePostScriptName(t.data(), t.size()), u"Late") << "other ids, platforms and empty texts give nothing";
    // The text is the last thing in the table, so every shorter size loses part of it. At 22 of 24
    // bytes "Cu" is still there in full, yet the result must be empty rather than a shortened
    // name.
    t = NameTable({{3, 1, Utf16Be("Cut")}});
    for (std::size_t size = 0; size < t.size(); ++size)
        EXPECT_EQ(ParsePostScriptName(t.data(), size), u"") << size;
    // Byte 3 is the low byte of the record count, so 1 becomes 255. The one real record is still
    // to be found.
    t[3] = 0xFF;  // a record count far beyond the table
    EXPECT_EQ(ParsePostScriptName(t.data(), t.size()), u"Cut");
    // Byte 5 is the low byte of the storage offset, which moves from 18 to 255, past the end of
    // the 24 bytes.
    t[5] = 0xFF;  // storage beyond the table
    EXPECT_EQ(ParsePostScriptName(t.data(), t.size()), u"");
}

// Fonts enumerated by face and, for a family, by style.
class FakeSource : public IFontSource
{
public:
    std::vector<EnumeratedFont> faces;
    std::map<std::u16string, std::vector<EnumeratedFont>> styles;
    // Families in the order they were asked for, the empty one included, so a test can check which
    // queries the code under test made.
    std::vector<std::u16string> asked;

    // An empty family stands for the list of faces, any other for the styles of that family. A
    // family without an entry gives no fonts; the lookup merely adds an empty list for it.
    void Enumerate(std::u16string_view family, const std::function<void(const EnumeratedFont&)>& onFont) override
    {
        asked.emplace_back(family);
        if (family.empty()) {
            for (const auto& f : faces)
                onFont(f);
            return;
        }
        for (const auto& f : styles[std::u16string(family)])
            onFont(f);
    }
};

// A null `ps` leaves the name table empty, which stands for a font without a PostScript record.
EnumeratedFont Font(const char16_t* face, const char16_t* full, const char* ps, int charSet = 1)
{
    EnumeratedFont f;
    f.faceName = face;
    f.fullName = full;
    f.charSet = charSet;
    if (ps)
        f.nameTable = NameTable({{3, 1, Utf16Be(ps)}});
    return f;
}

TEST(FontNameTableTest, FacesGetDecoratedEntriesForOtherPostScriptNames)
{
    FakeSource source;
    source.faces = {Font(u"Face", u"Face", "Face-Regular")};
    // Four styles, with Face Bold under character sets 1 and 134. The full names list it once,
    // while the face list gets "Face(Face-Bold)" twice. Face-Regular is the face's own PostScript
    // name and so gets no decorated entry.
    source.styles[u"Face"] = {Font(u"Face", u"Face", "Face-Regular"), Font(u"Face", u"Face Bold", "Face-Bold"),
                              Font(u"Face", u"Face Italic", "Face-Italic"),
                              Font(u"Face", u"Face Bold", "Face-Bold", 134)};
    CPSAndTTFontName table;
    table.Build(source);
    EXPECT_EQ(table.FullNames(), (std::vector<std::u16string>{u"Face", u"Face Bold", u"Face Italic"}));
    EXPECT_EQ(table.FullNamePSNames(), (std::vector<std::u16string>{u"Face-Regular", u"Face-Bold", u"Face-Italic"}));
    EXPECT_EQ(table.FaceNames(), (std::vector<std::u16string>{u"Face", u"Face(Face-Bold)", u"Face(Face-Italic)",
                                                              u"Face(Face-Bold)"}))
        << "a later style adds its decorated entry once per character set; the first adds nothing more";
    // Filled beforehand to show when the lookup writes to it: a hit ignores case and stores the
    // name, a miss returns -1 and leaves the last value in place.
    std::u16string ps = u"unchanged";
    EXPECT_EQ(table.FindFacePSName(u"FACE", ps), 0);
    EXPECT_EQ(ps, u"Face-Regular");
    EXPECT_EQ(table.FindFacePSName(u"None", ps), -1);
    EXPECT_EQ(ps, u"Face-Regular");
}

TEST(FontNameTableTest, MissingPostScriptRecordAndSpecialFaces)
{
    FakeSource source;
    // Each entry tries one rule: no PostScript record, a leading @ for a vertical face, character
    // set 77 for Macintosh, and a face name with leading spaces.
    source.faces = {Font(u"Times New Roman", u"Times New Roman", nullptr), Font(u"@Vertical", u"@Vertical", "V"),
                    Font(u"MacOnly", u"MacOnly", "M", 77), Font(u"  Padded", u"Bold Face", "P")};
    CPSAndTTFontName table;
    table.Build(source);
    // Without a record the PostScript name is made from the full name, with hyphens in place of
    // the spaces.
    EXPECT_EQ(table.FullNamePSNames()[0], u"Times-New-Roman");
    EXPECT_EQ(table.FaceNames(), (std::vector<std::u16string>{u"Times New Roman", u"Padded"}))
        << "vertical faces on a double-byte system and Macintosh sets are left out";
    // The full names keep the two fonts that the face list leaves out, so the two lists differ in
    // length and an index into one is no index into the other.
    EXPECT_EQ(table.FullNames().size(), 4u);
    // "Bold Face" starts with a style word: its family is empty, which enumerates every face again.
    EXPECT_NE(std::find(source.asked.begin(), source.asked.end(), u""), source.asked.end());
}

TEST(FontNameTableTest, MapsPreferShortPlainFullNames)
{
    FakeSource source;
    source.faces = {Font(u"A", u"A Sans Bold", "A-PS"), Font(u"B", u"B Long Name", "B-PS")};
    // The family is the full name up to its style word, so "A Sans Bold" leads to "A Sans", while
    // "B Long Name" has no such word and is used whole. For A-PS the 18-character "A Sans Longer
    // Name" replaces the stored name because that holds Bold, and the 19-character one then loses
    // on length. For B-PS the 7 characters of "B Short" beat 11, and 17 come too late.
    source.styles[u"A Sans"] = {Font(u"A", u"A Sans Longer Name", "A-PS"), Font(u"A", u"A Sans Longest Name", "A-PS")};
    source.styles[u"B Long Name"] = {Font(u"B", u"B Short", "B-PS"), Font(u"B", u"B Shortest Of All", "B-PS")};
    FontNameMapU16 full, face;
    FillFontNameMaps(source, full, face);
    EXPECT_EQ(full[u"A-PS"], u"A Sans Longer Name")
        << "a stored name holding Bold gives way to any later one";
    EXPECT_EQ(full[u"B-PS"], u"B Short") << "else the shortest stays";
    EXPECT_EQ(face[u"A-PS"], u"A");
}

TEST(FontNameTableTest, InstalledFontsMatchFontconfigsNames)
{
    if (!HaveTool("fc-list"))
        GTEST_SKIP() << "fc-list missing";
    std::string listing = RunCommand("fc-list --format '%{fullname[0]}|%{postscriptname}|%{fontformat}\\n'");
    std::map<std::u16string, std::u16string> expected;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        // The first and the last bar enclose the PostScript name: in "DejaVu
        // Sans|DejaVuSans|TrueType" they stand at 11 and 22, which leaves 10 characters between
        // them.
        std::size_t a = line.find('|'), b = line.rfind('|');
        if (a == std::string::npos || line.substr(b + 1) != "TrueType")
            continue;
        expected[U16(line.substr(0, a).c_str())] = U16(line.substr(a + 1, b - a - 1).c_str());
    }
    if (expected.empty())
        GTEST_SKIP() << "no TrueType fonts installed";
    CPSAndTTFontName table;
    table.Build();
    ASSERT_FALSE(table.FullNames().empty());
    std::size_t checked = 0;
    for (std::size_t i = 0; i < table.FullNames().size(); ++i) {
        // Names that fc-list does not report are passed over here. The count after the loop
        // catches the opposite case, a listed font that the table lacks.
        auto it = expected.find(table.FullNames()[i]);
        if (it == expected.end())
            continue;
        EXPECT_EQ(table.FullNamePSNames()[i], it->second) << Utf8(it->first);
        ++checked;
    }
    EXPECT_EQ(checked, expected.size()) << "every installed style is listed";
    ResetFontNameMaps();
    const auto& full = GetPSToFullNameMap();
    // The map is keyed by PostScript name, so full names that share one collapse into a single
    // entry; the set counts them the same way.
    EXPECT_EQ(full.size(), std::set<std::u16string>(table.FullNamePSNames().begin(), table.FullNamePSNames().end()).size());
    // Fixed names can be checked only where this font is installed.
    if (expected.count(u"DejaVu Sans Bold")) {
        std::u16string ps;
        EXPECT_GE(table.FindFacePSName(u"dejavu sans", ps), 0);
        EXPECT_EQ(ps, u"DejaVuSans");
        EXPECT_EQ(full.at(u"DejaVuSans-Bold"), u"DejaVu Sans Bold");
        EXPECT_EQ(GetPSToFaceNameMap().at(u"DejaVuSans"), u"DejaVu Sans");
    }
    ResetFontNameMaps();
}

}  // namespace

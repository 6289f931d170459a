/*
 * GoogleTest cases for font name, encoding and width lookups, plus the shared parser markers.
 * Glyph names are the common key: encoding tables link them to character codes, the glyph list
 * links them to Unicode, and the font metrics link them to widths. Most glyph name checks use the
 * process-wide instance, while the threading test builds its own so that nothing has been looked
 * up in it yet. Standard font records are global, but their widths exist only during the life of a
 * CPdfFontTables, so width checks construct one first. One test also reads AFM files from a fixed
 * system directory and fails if they are absent.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hul/PdfFontTables.h"
#include "hul/PdfValue.h"

namespace {

// Collects the values UnicodeOf writes into a fixed buffer; the returned count says how many are
// valid, and an empty vector means the name has no Unicode value.
std::vector<char32_t> Unicode(const char* glyph)
{
    char32_t out[kPdfMaxUnicodePerCode];
    size_t n = GetGlyphNameTables()->UnicodeOf(glyph, out);
    return std::vector<char32_t>(out, out + n);
}

// The tag must be exactly six capitals ending at the first plus. In "AB+CDEFG+Arial" the first
// plus follows two letters, so nothing is removed, and "ABCDEF+Arial+Bold" loses one tag but keeps
// its later plus.
TEST(StripSubsetTag, RemovesOnlySixCapitalsBeforeTheFirstPlus)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"ABCDEF+Arial", "Arial"},
        {"ABCDE+Arial", "ABCDE+Arial"},
        {"abcdef+Arial", "abcdef+Arial"},
        {"ABC1EF+Arial", "ABC1EF+Arial"},
        {"ABCDEF+Arial+Bold", "Arial+Bold"},
        {"AB+CDEFG+Arial", "AB+CDEFG+Arial"},
        {"ABCDEF+", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string name = c.in;
        // Edits the string in place, hence the copy of the literal.
        StripSubsetTag(name);
        EXPECT_EQ(name, c.out) << c.in;
    }
}

TEST(GlyphNameTables, AreOneSharedInstance) { EXPECT_EQ(GetGlyphNameTables(), GetGlyphNameTables()); }

TEST(GlyphNameTables, EncodingsNameTheGlyphsOfTheStandard)
{
    const CPdfGlyphNameTables* t = GetGlyphNameTables();
    struct Case {
        PdfEncodingId enc;
        int code;
        const char* glyph;
    } cases[] = {
        {PDFENC_STANDARD, 0x27, "quoteright"}, {PDFENC_STANDARD, 0xE1, "AE"},
        {PDFENC_STANDARD, 0x60, "quoteleft"},  {PDFENC_WINANSI, 0x80, "Euro"},
        {PDFENC_WINANSI, 0x92, "quoteright"},  {PDFENC_WINANSI, 0xE9, "eacute"},
        {PDFENC_WINANSI, 0x7F, "bullet"},      {PDFENC_WINANSI, 0xB2, "twosuperior"},
        {PDFENC_MACROMAN, 0x8E, "eacute"},     {PDFENC_MACROMAN, 0xDB, "currency"},
        {PDFENC_SYMBOL, 0x61, "alpha"},        {PDFENC_SYMBOL, 0x44, "Delta"},
        {PDFENC_ZAPFDINGBATS, 0x21, "a1"},     {PDFENC_ZAPFDINGBATS, 0x6C, "a71"},
    };
    for (const Case& c : cases) {
        const char* name = t->GlyphName(c.enc, static_cast<uint8_t>(c.code));
        ASSERT_NE(name, nullptr) << c.enc << " " << c.code;
        EXPECT_STREQ(name, c.glyph) << c.enc << " " << c.code;
        // The way back works only for the lowest code that carries a name, so each code in the
        // table must be that one: WinAnsi has "bullet" at both 0x7F and 0x81, and CodeOf gives
        // 0x7F.
        EXPECT_EQ(t->CodeOf(c.enc, c.glyph), c.code) << c.glyph;
    }
    EXPECT_STREQ(t->GlyphName(PDFENC_WINANSI, 0x81), "bullet");
    // A code without a glyph gives nullptr, while a name or encoding that isn't found gives -1.
    EXPECT_EQ(t->GlyphName(PDFENC_STANDARD, 0x80), nullptr);
    EXPECT_EQ(t->GlyphName(PDFENC_WINANSI, 0x1F), nullptr);
    EXPECT_EQ(t->CodeOf(PDFENC_STANDARD, "Euro"), -1);
    EXPECT_EQ(CPdfGlyphNameTables::EncodingByName("WinAnsiEncoding"), PDFENC_WINANSI);
    EXPECT_EQ(CPdfGlyphNameTables::EncodingByName("Identity-H"), -1);
}

TEST(GlyphNameTables, GlyphNamesGiveUnicode)
{
    using V = std::vector<char32_t>;
    EXPECT_EQ(Unicode("A"), V{0x41});
    EXPECT_EQ(Unicode("Euro"), V{0x20AC});
    // One glyph name may stand for several code points. The extra parentheses keep the macro from
    // splitting its argument at the comma inside the braces.
    EXPECT_EQ(Unicode("dalethatafpatah"), (V{0x05D3, 0x05B2}));
    EXPECT_EQ(Unicode("uni20AC"), V{0x20AC});
    // After "uni" the digits are read in groups of four, so 00410042 gives 0x41 and 0x42; after a
    // plain "u" they form one value.
    EXPECT_EQ(Unicode("uni00410042"), (V{0x41, 0x42}));
    EXPECT_EQ(Unicode("u1F600"), V{0x1F600});
    EXPECT_EQ(Unicode("f_f_i"), (V{'f', 'f', 'i'}));
    EXPECT_EQ(Unicode("a.sc"), V{'a'});
    // The part from the dot on is dropped, then underscores split the rest: Lcommaaccent gives
    // 0x013B, uni20AC0308 gives two values, and u1040C gives one.
    EXPECT_EQ(Unicode("Lcommaaccent_uni20AC0308_u1040C.alternate"), (V{0x013B, 0x20AC, 0x0308, 0x1040C}));
    // Lower-case hex, surrogates, values above the last plane and odd lengths give nothing.
    EXPECT_TRUE(Unicode("uni20ac").empty());
    EXPECT_TRUE(Unicode("uniD801DC0C").empty());
    EXPECT_TRUE(Unicode("u110000").empty());
    EXPECT_TRUE(Unicode("uni20A").empty());
    EXPECT_TRUE(Unicode("g123").empty());
    EXPECT_TRUE(Unicode(".notdef").empty());
    // The count must stop at kPdfMaxUnicodePerCode, the size of the buffer in Unicode(); a larger
    // count would make that helper read past its end.
    EXPECT_EQ(Unicode("a_a_a_a_a_a_a_a_a_a").size(), kPdfMaxUnicodePerCode);
    EXPECT_EQ(Unicode("uni0041004100410041004100410041004100410041").size(), kPdfMaxUnicodePerCode);
    EXPECT_STREQ(GetGlyphNameTables()->NameOf(0x20AC), "Euro");
    EXPECT_EQ(GetGlyphNameTables()->NameOf(0xE000), nullptr);
}

// The code lookups and the Unicode names are made on the first question,
// here by eight threads at once on tables of their own: every answer is
// that of the encoding tables themselves (the lowest code of a name wins)
// and of the glyph list (a single value; afii names give way to others).
TEST(GlyphNameTables, LookupsMadeOnTheirFirstQuestionAnswerAsTheTablesFromEveryThread)
{
    const PdfEncodingId encodings[] = {PDFENC_STANDARD, PDFENC_MACROMAN, PDFENC_WINANSI, PDFENC_SYMBOL,
                                       PDFENC_ZAPFDINGBATS};
    const CPdfGlyphNameTables* shared = GetGlyphNameTables();
    // Must not be queried before the threads start, or its lookups would already be made and the
    // race would not be tested.
    CPdfGlyphNameTables fresh;
    // Each thread appends only to its own slot, so no lock is needed, and the slots are read only
    // after the joins.
    std::vector<std::string> failures[8];
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // With five encodings and eight threads, thread 3 starts at Symbol, and threads 5 to 7
            // start at the same encodings as threads 0 to 2, so some first questions hit the same
            // table.
            for (size_t k = 0; k < std::size(encodings); ++k) {
                // Each thread starts at another encoding, so the first questions race.
                const PdfEncodingId encoding = encodings[(k + size_t(t)) % std::size(encodings)];
                for (int code = 0; code < 256; ++code) {
                    const char* name = shared->GlyphName(encoding, static_cast<uint8_t>(code));
                    if (name == nullptr)
                        continue;
                    int lowest = 0;
                    // Ends at the latest at code itself, whose name is known to be non-null. The
                    // null check comes first because a string_view can't be built from a null
                    // pointer.
                    while (shared->GlyphName(encoding, static_cast<uint8_t>(lowest)) == nullptr ||
                           std::string_view(shared->GlyphName(encoding, static_cast<uint8_t>(lowest))) != name)
                        ++lowest;
                    if (fresh.CodeOf(encoding, name) != lowest)
                        failures[t].push_back(std::to_string(encoding) + " " + name);
                }
                if (fresh.CodeOf(encoding, "nosuchglyph") != -1 || fresh.CodeOf(encoding, "") != -1)
                    failures[t].push_back(std::to_string(encoding) + " unknown name");
            }
            const struct {
                char32_t value;
                const char* name;
            } names[] = {{0x20AC, "Euro"}, {0x41, "A"}, {0x2019, "quoteright"}, {0x05D0, "alef"},
                         {0xE000, nullptr}, {0x10FFFF, nullptr}};
            for (const auto& n : names) {
                const char* got = fresh.NameOf(n.value);
                // The first half catches a name on one side only; the text is compared only when
                // both are present.
                if ((got == nullptr) != (n.name == nullptr) || (got && std::string_view(got) != n.name))
                    failures[t].push_back("NameOf " + std::to_string(n.value));
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_TRUE(failures[t].empty()) << "thread " << t << ": " << failures[t].size() << " wrong, first "
                                         << (failures[t].empty() ? "" : failures[t].front());
    EXPECT_EQ(fresh.CodeOf(static_cast<PdfEncodingId>(kPdfEncodingCount), "A"), -1);
}

TEST(StdFontTables, WidthsComeFromTheFontMetricsWhileTheTablesLive)
{
    ASSERT_EQ(PdfStdFonts().size(), 14u);
    // Needs every earlier CPdfFontTables to be gone, since a live one would have filled these
    // pointers.
    for (const PdfStdFontRecord& r : PdfStdFonts())
        EXPECT_EQ(r.widths, nullptr) << r.name;
    {
        // Construction fills the widths of the global records; the inner block ends its life
        // before the records are checked again.
        CPdfFontTables tables;
        const PdfStdFontRecord* courier = PdfFindStdFont("Courier");
        ASSERT_NE(courier, nullptr);
        ASSERT_NE(courier->widths, nullptr);
        EXPECT_EQ(courier->widths->Width("comma"), 600);
        EXPECT_EQ(courier->widths->Width("nosuchglyph"), -1);
        const PdfStdFontRecord* times = PdfFindStdFont("Times-Roman");
        ASSERT_NE(times, nullptr);
        EXPECT_EQ(times->widths->Width("space"), 250);
        EXPECT_EQ(times->ascent, 682);
        EXPECT_EQ(times->descent, -217);
        EXPECT_EQ(PdfFindStdFont("Symbol")->encoding, PDFENC_SYMBOL);
        EXPECT_EQ(PdfFindStdFont("Symbol")->widths->Width("alpha"), 631);
        EXPECT_EQ(PdfFindStdFont("ZapfDingbats")->widths->Width("a1"), 974);
        EXPECT_EQ(PdfFindStdFont("Helvetica-Bold")->widths->Width("A"), 722);
        // Only the standard names are found; a similar font such as Arial is not mapped to
        // Helvetica here.
        EXPECT_EQ(PdfFindStdFont("Arial"), nullptr);
    }
    // The records outlive the tables, so their pointers must return to null instead of dangling.
    for (const PdfStdFontRecord& r : PdfStdFonts())
        EXPECT_EQ(r.widths, nullptr) << r.name;
}

// Every width of every standard font equals its AFM file's, read here on its own.
TEST(StdFontTables, EveryWidthEqualsTheFontMetricsFile)
{
    const std::pair<const char*, const char*> faces[] = {
        {"Courier", "NimbusMonoPS-Regular"},     {"Courier-Bold", "NimbusMonoPS-Bold"},
        {"Courier-BoldOblique", "NimbusMonoPS-BoldItalic"}, {"Courier-Oblique", "NimbusMonoPS-Italic"},
        {"Helvetica", "NimbusSans-Regular"},     {"Helvetica-Bold", "NimbusSans-Bold"},
        {"Helvetica-BoldOblique", "NimbusSans-BoldItalic"}, {"Helvetica-Oblique", "NimbusSans-Italic"},
        {"Symbol", "StandardSymbolsPS"},         {"Times-Bold", "NimbusRoman-Bold"},
        {"Times-BoldItalic", "NimbusRoman-BoldItalic"}, {"Times-Italic", "NimbusRoman-Italic"},
        {"Times-Roman", "NimbusRoman-Regular"},  {"ZapfDingbats", "D050000L"},
    };
    // Keeps the widths loaded for the whole loop.
    CPdfFontTables tables;
    for (const auto& [font, face] : faces) {
        std::ifstream afm(std::string("/usr/share/fonts/type1/urw-base35/") + face + ".afm");
        ASSERT_TRUE(afm) << face;
        const PdfStdFontRecord* record = PdfFindStdFont(font);
        ASSERT_NE(record, nullptr) << font;
        size_t glyphs = 0;
        for (std::string line; std::getline(afm, line);) {
            // Glyph lines start with "C "; headers, comments and kerning lines are skipped.
            if (line.rfind("C ", 0) != 0)
                continue;
            std::istringstream fields(line);
            std::string word, name;
            double width = -1;
            // Takes the value after each key and ignores other words: "C 65 ; WX 722 ; N A ;"
            // gives width 722 and name "A".
            while (fields >> word) {
                if (word == "WX")
                    fields >> width;
                else if (word == "N")
                    fields >> name;
            }
            ++glyphs;
            EXPECT_EQ(record->widths->Width(name), static_cast<int>(width)) << font << " " << name;
        }
        // The loop finds missing or wrong widths; the count also shows entries that the file
        // doesn't have.
        EXPECT_EQ(record->widths->Count(), glyphs) << font;
    }
}

TEST(ParserMarkers, AreSharedValuesOfEachCode)
{
    for (int n = 0; n <= 10; ++n) {
        const CHULObjectHandle* marker = GetParserMarker(n);
        ASSERT_NE(marker, nullptr);
        // Asking twice must give the same pointer, so a marker is shared and not made per call.
        EXPECT_EQ(marker, GetParserMarker(n));
        EXPECT_TRUE(marker->IsMarker(n));
    }
    // Codes just outside 0 to 10 give nullptr.
    EXPECT_EQ(GetParserMarker(-1), nullptr);
    EXPECT_EQ(GetParserMarker(11), nullptr);
}

}  // namespace

/*
 * Keeps the metrics of the 14 standard fonts in one global array, finds them by exact name and
 * attaches a glyph width table to each. Constructing CPdfFontTables allocates those tables and
 * destroying it deletes them, so a record's widths pointer is null outside that span. Each table
 * fills its hash map only at the first lookup. Two helpers stand apart: shared parser marker
 * objects and the removal of subset tags from font names.
 */
#include <algorithm>
#include <array>
#include <mutex>

#include "fonts/FontTablesData.h"
#include "hul/PdfFontTables.h"
#include "hul/PdfValue.h"

namespace {

// Must stay sorted by name in byte order for the binary search, and in step with kStdWidths, which
// is matched by index.
PdfStdFontRecord g_stdFonts[14] = {
    {"Courier", PDFENC_STANDARD, 624, -207, {-40, -290, 640, 795}, nullptr},
    {"Courier-Bold", PDFENC_STANDARD, 674, -257, {-100, -350, 700, 855}, nullptr},
    {"Courier-BoldOblique", PDFENC_STANDARD, 674, -257, {-145, -350, 817, 855}, nullptr},
    {"Courier-Oblique", PDFENC_STANDARD, 624, -207, {-85, -290, 759, 795}, nullptr},
    {"Helvetica", PDFENC_STANDARD, 729, -219, {-174, -220, 1001, 944}, nullptr},
    {"Helvetica-Bold", PDFENC_STANDARD, 729, -219, {-173, -221, 1003, 936}, nullptr},
    {"Helvetica-BoldOblique", PDFENC_STANDARD, 729, -219, {-177, -221, 1107, 936}, nullptr},
    {"Helvetica-Oblique", PDFENC_STANDARD, 729, -219, {-178, -220, 1108, 944}, nullptr},
    {"Symbol", PDFENC_SYMBOL, 1010, -293, {-180, -293, 1090, 1010}, nullptr},
    {"Times-Bold", PDFENC_STANDARD, 670, -210, {-172, -256, 1008, 965}, nullptr},
    {"Times-BoldItalic", PDFENC_STANDARD, 682, -203, {-168, -232, 1014, 894}, nullptr},
    {"Times-Italic", PDFENC_STANDARD, 684, -206, {-176, -252, 990, 930}, nullptr},
    {"Times-Roman", PDFENC_STANDARD, 682, -217, {-170, -223, 1024, 896}, nullptr},
    {"ZapfDingbats", PDFENC_ZAPFDINGBATS, 820, -143, {-1, -143, 981, 820}, nullptr},
};

}  // namespace

// Only the pointers are kept, so the names and pairs must outlive the table.
CPdfStdFontWidthTable::CPdfStdFontWidthTable(const char* names, const PdfStdWidthPair* pairs, size_t count)
    : m_names(names), m_pairs(pairs), m_count(count)
{
}

const std::unordered_map<std::string_view, int16_t>& CPdfStdFontWidthTable::Widths() const
{
    std::call_once(m_built, [this] {
        m_widths.reserve(m_count);
        for (size_t i = 0; i < m_count; ++i)
            m_widths.emplace(m_names + m_pairs[i].glyph, m_pairs[i].width);
    });
    return m_widths;
}

int CPdfStdFontWidthTable::Width(std::string_view glyph) const
{
    const auto& widths = Widths();
    auto it = widths.find(glyph);
    // -1 tells a missing glyph from one whose width is 0.
    return it == widths.end() ? -1 : it->second;
}

std::span<PdfStdFontRecord> PdfStdFonts() { return g_stdFonts; }

const PdfStdFontRecord* PdfFindStdFont(std::string_view name)
{
    auto it = std::lower_bound(std::begin(g_stdFonts), std::end(g_stdFonts), name,
                               [](const PdfStdFontRecord& r, std::string_view n) { return r.name < n; });
    // The search gives the first name not below the one asked: "Courier-Italic" lands on
    // Courier-Oblique, and the comparison turns that into null.
    return it != std::end(g_stdFonts) && it->name == name ? it : nullptr;
}

void PdfBuildStdFontWidths()
{
    for (size_t i = 0; i < 14; ++i) {
        // Records that already have a table keep it, so a repeated call leaks nothing.
        if (!g_stdFonts[i].widths)
            g_stdFonts[i].widths =
                new CPdfStdFontWidthTable(FontTablesData::kWidthNames, FontTablesData::kStdWidths[i].pairs,
                                          FontTablesData::kStdWidths[i].count);
    }
}

void PdfFreeStdFontWidths()
{
    for (PdfStdFontRecord& record : g_stdFonts) {
        delete record.widths;
        // Clearing the pointer lets a later build allocate again and makes a second free harmless.
        record.widths = nullptr;
    }
}

CPdfFontTables::CPdfFontTables() { PdfBuildStdFontWidths(); }

CPdfFontTables::~CPdfFontTables() { PdfFreeStdFontWidths(); }

const CHULObjectHandle* GetParserMarker(int n)
{
    // Built once and never destroyed before exit, so callers may keep the pointer; a marker's
    // number is its index.
    static const std::array<CHULObjectHandle, PDFMARK_ENDOBJ + 1> markers = [] {
        std::array<CHULObjectHandle, PDFMARK_ENDOBJ + 1> values;
        for (int32_t i = 0; i <= PDFMARK_ENDOBJ; ++i)
            values[i].InitParserMarker(i);
        return values;
    }();
    return n >= 0 && n <= PDFMARK_ENDOBJ ? &markers[n] : nullptr;
}

void StripSubsetTag(std::string& name)
{
    // The first plus sign must follow exactly six capitals: "ABCDEF+Times-Roman" becomes
    // "Times-Roman", while "Abcdef+Times" stays whole.
    if (name.find('+') != 6)
        return;
    for (size_t i = 0; i < 6; ++i)
        if (name[i] < 'A' || name[i] > 'Z')
            return;
    name.erase(0, 7);
}

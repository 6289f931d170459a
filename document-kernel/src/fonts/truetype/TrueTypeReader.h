#pragma once
// CTTFReader: reads one TrueType font (a plain file or one member of a
// collection) and writes a subset of it holding only the glyphs asked for.
// The subset keeps the tables OS/2, glyf, head, hhea, maxp, name, loca,
// post, hmtx, cvt, fpgm and prep; its glyphs are numbered from 3 in the order
// they were added. A character map is written only when omitCmap is 0 and
// codes came with AddGlyphs; otherwise the caller stores the code-to-glyph
// map beside the font.
//
//   CTTFReader reader;                 // faceIndex 0, no vertical forms
//   reader.OpenFont(u"/fonts/a.ttc");  // 0, or 1 when the file is unusable
//   reader.AddCharCodes(codes, n);     // glyphs 3, 4, ... of the subset
//   reader.SetOutputPath(tempPath);
//   reader.WriteSubset();              // 0, or 1 without glyf / output file
//
// The font file is mapped read-only and stays mapped until destruction (or
// read in place from memory, OpenMemory; WriteSubset may fill a buffer); the
// table readers point into the mapping and check every offset against the
// table and file sizes, so a damaged font gives empty tables or empty glyphs,
// never a read outside the file. One object per font and per output file;
// one thread at a time.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TrueTypeOutlines.h"

namespace ttf {

// A bounded big-endian view of a byte range.
struct ByteView {
    const uint8_t* data = nullptr;
    size_t size = 0;

    bool Has(size_t offset, size_t count) const { return offset <= size && count <= size - offset; }
    uint16_t U16(size_t offset) const;   // 0 outside the view
    int16_t S16(size_t offset) const { return static_cast<int16_t>(U16(offset)); }
    uint32_t U32(size_t offset) const;   // 0 outside the view
    ByteView Sub(size_t offset, size_t count) const;  // empty outside the view
};

struct TableEntry {
    uint32_t tag = 0;
    uint32_t checkSum = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
};

// Horizontal metrics of one glyph.
struct LongMetric {
    uint16_t advanceWidth = 0;
    int16_t leftSideBearing = 0;
};

// The fields of the source tables that the subset copies or rebuilds.
struct HeadTable {
    bool present = false;
    uint32_t version = 0, fontRevision = 0, checkSumAdjustment = 0, magicNumber = 0;
    uint16_t flags = 0, unitsPerEm = 0;
    uint8_t dates[16] = {};
    int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    uint16_t macStyle = 0, lowestRecPPEM = 0;
    int16_t fontDirectionHint = 0, indexToLocFormat = 0, glyphDataFormat = 0;
};

struct MaxpTable {
    uint32_t version = 0;
    uint16_t fields[14] = {};  // numGlyphs first
    uint16_t NumGlyphs() const { return fields[0]; }
};

struct HheaTable {
    uint32_t version = 0;
    uint16_t fields[16] = {};  // numberOfHMetrics last
    uint16_t NumberOfHMetrics() const { return fields[15]; }
};

struct PostTable {
    uint32_t version = 0, italicAngle = 0;
    int16_t underlinePosition = 0, underlineThickness = 0;
    uint32_t isFixedPitch = 0, minMemType42 = 0, maxMemType42 = 0, minMemType1 = 0, maxMemType1 = 0;
};

struct NameRecord {
    uint16_t platformID = 0, encodingID = 0, languageID = 0, nameID = 0;
    std::vector<uint8_t> text;
};

struct NameTable {
    bool present = false;
    uint16_t format = 0;
    std::vector<NameRecord> records;  // platform 3 only
};

// One kept platform-3 encoding record with its subtable.
struct CmapSubtable {
    uint16_t encodingID = 0;
    uint16_t format = 0;  // 2, 4, 10, 12 or 14; 0 when unsupported
    ByteView data;        // from the subtable's start to the end of cmap
    uint32_t Lookup(uint32_t code) const;
};

struct CmapTable {
    bool present = false;
    uint16_t version = 0;
    std::vector<CmapSubtable> subtables;
    // The first non-zero glyph of the records in order; 0 for none.
    uint32_t Lookup(uint32_t code) const;
};

struct CharMapper;
struct SubsetState;

class CTTFReader
{
public:
    enum FontKind { kPlain = 0, kCollectionMember = 1, kCff = 2 };

    // vertical: AddCharCodes takes the vertical form of each glyph (GSUB
    // script "hani", language system "CHN ", feature "vert").
    explicit CTTFReader(int32_t vertical = 0);
    ~CTTFReader();
    CTTFReader(const CTTFReader&) = delete;
    CTTFReader& operator=(const CTTFReader&) = delete;

    // Member of a collection to read; set before OpenFont.
    uint32_t faceIndex = 0;
    // 1: the subset gets no character map; 0: AddGlyphs' codes make one.
    int32_t omitCmap = 1;

    // 0 once the header and directory are read; 1 for an empty path, a file
    // that cannot be mapped, a header or directory outside the file, or a
    // collection member index beyond the collection.
    int OpenFont(const std::u16string& path);
    // The same over a font held in memory, read in place (the bytes must
    // outlive the reader; the character maps of GlyphOfCode read them too):
    // 0, or 1 for no bytes or a header or directory outside them.
    int OpenMemory(const uint8_t* data, size_t size);

    // Source glyph of a character: the font's platform-3 character map, then
    // FreeType's character maps of face 0. 0 for none.
    uint32_t GlyphOfCode(uint32_t code) const;
    // The glyph's byte range within glyf; false for an id at or beyond the
    // glyph count or a range outside glyf.
    bool LocaLookup(uint32_t glyph, uint32_t& start, uint32_t& end) const;
    // 0 found; 0xFFFF for an id at or beyond the glyph count.
    int HmtxLookup(uint32_t glyph, LongMetric& metric) const;

    void SetOutputPath(const std::u16string& path);
    // Appends the glyph of each code (GlyphOfCode, its vertical form when
    // asked); nothing without a cmap table.
    void AddCharCodes(const uint32_t* codes, size_t count);
    // Appends codes[i] to the code list and glyphs[i] to the glyph list;
    // nothing when either array is null.
    void AddGlyphs(const uint32_t* codes, const uint32_t* glyphs, size_t count);
    // Appends glyph ids without codes.
    void AddGlyphIds(const uint32_t* glyphs, size_t count);
    // The vertical form of a glyph through GSUB; the glyph itself when none
    // applies. 0 when the walk reached the feature's lookups.
    int SubstituteVertical(uint32_t glyph, uint32_t& substitute) const;
    // 0 on success; 1 when the output cannot be created or written, or the
    // font has no glyf table (the output then stays empty).
    int WriteSubset();
    // The same subset into `out` instead of the output file: 0 on success; 1
    // (out empty) when no font was opened or it has no glyf table.
    int WriteSubset(std::vector<uint8_t>& out);
    // A font of the given outlines on a reader that opened no font: glyph i
    // becomes glyph 3 + i; codes[i] (when given, parallel to glyphs) maps
    // to it in the font's cmap. The whole font goes to out. 0 on success; 1
    // (out empty) for contour ends that do not cover a glyph's points in
    // order, more glyphs or points than the format holds, units per em
    // outside 16..16384, codes not parallel to glyphs, or a reader that
    // opened a font.
    int WriteOutlineSubset(const OutlineFontInfo& info, const std::vector<OutlineGlyph>& glyphs,
                           const std::vector<uint32_t>& codes, std::vector<uint8_t>& out);
    // True exactly when WriteOutlineSubset on a reader that opened no font
    // writes these outlines; nothing is written.
    static bool OutlineSubsetFits(const OutlineFontInfo& info, const std::vector<OutlineGlyph>& glyphs,
                                  const std::vector<uint32_t>& codes);

    FontKind Kind() const { return m_kind; }
    const HeadTable& Head() const { return m_head; }
    const MaxpTable& Maxp() const { return m_maxp; }
    const std::vector<uint32_t>& Glyphs() const { return m_glyphs; }
    bool HasTable(const char* tag) const;

    static uint32_t Tag(const char* text);
    static uint32_t Checksum(const uint8_t* data, size_t length);

private:
    // Reads the header and directory of the opened bytes (m_view): 0, or 1.
    int ReadFont();
    bool ReadDirectory(size_t offset);
    void ReadTables();
    ByteView Table(uint32_t tag) const;
    std::vector<uint8_t> BuildTable(uint32_t tag, const SubsetState& state) const;
    std::vector<uint8_t> BuildCmap() const;
    void BuildGlyphs(SubsetState& state) const;
    // The font file of the built glyphs: directory, tables, checksums.
    std::vector<uint8_t> AssembleFont(const SubsetState& state) const;
    void SetOutlineTables(const OutlineFontInfo& info, const std::vector<OutlineGlyph>& glyphs, SubsetState& state);

    std::unique_ptr<CharMapper> m_mapper;
    const uint8_t* m_view = nullptr;
    size_t m_viewSize = 0;
    bool m_mapped = false;  // m_view is the file's mapping (else the caller's bytes)
    FontKind m_kind = kPlain;
    uint32_t m_sfntVersion = 0;
    std::map<uint32_t, TableEntry> m_tables;
    std::u16string m_outputPath;
    std::vector<uint32_t> m_glyphs;
    std::vector<uint32_t> m_codes;
    int32_t m_vertical = 0;

    HeadTable m_head;
    MaxpTable m_maxp;
    HheaTable m_hhea;
    PostTable m_post;
    NameTable m_name;
    CmapTable m_cmap;
    ByteView m_hmtx, m_loca, m_glyf, m_gsub;
    bool m_hasGlyf = false;
};

}  // namespace ttf

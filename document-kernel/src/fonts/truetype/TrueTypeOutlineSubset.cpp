// The outline entry of the subset writer: a TrueType font whose glyf table is
// encoded from quadratic outlines instead of copied from a source font.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "TrueTypeReader.h"
#include "TrueTypeSubsetState.h"

namespace ttf {

namespace {

// Simple-glyph point flags.
constexpr uint8_t kFlagOnCurve = 0x01;
constexpr uint8_t kFlagXShort = 0x02;
constexpr uint8_t kFlagYShort = 0x04;
// The byte after a flag with this bit gives how many more times that flag applies.
constexpr uint8_t kFlagRepeat = 0x08;
// This bit has two meanings. With the short flag set it is the sign, 1 for positive; without it,
// it says the coordinate equals the one before and no bytes are stored.
constexpr uint8_t kFlagXSameOrPositive = 0x10;
constexpr uint8_t kFlagYSameOrPositive = 0x20;

// Bounds over all points of a glyph, off-curve control points included, so the box can be larger
// than the drawn curve.
struct GlyphBox {
    int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// Adds the coordinate deltas of one axis: short (one byte with a sign flag),
// the same as before, or a full 16-bit delta.
uint8_t EncodeDelta(int32_t delta, uint8_t shortFlag, uint8_t sameFlag, std::vector<uint8_t>& bytes)
{
    // The same flag without the short flag stands for a zero delta, which therefore costs no
    // coordinate bytes.
    if (delta == 0)
        return sameFlag;
    // One byte holds the magnitude and the flag the sign: +10 stores 10 and returns both flags,
    // -10 stores 10 and returns the short flag alone.
    if (delta > -256 && delta < 256) {
        bytes.push_back(uint8_t(delta < 0 ? -delta : delta));
        return uint8_t(shortFlag | (delta > 0 ? sameFlag : 0));
    }
    // The narrowing keeps the value only because SimpleGlyphFits has already refused deltas beyond
    // 32767 either way. For example, -300 is stored as 0xFED4.
    Put16(bytes, uint16_t(int16_t(delta)));
    return 0;
}

// False when a glyph's contour ends do not cover its points in order, or its
// points do not fit a simple glyph record (too many, or two in a row further
// apart than a 16-bit delta reaches).
bool SimpleGlyphFits(const OutlineGlyph& glyph)
{
    // A glyph without points is accepted only when it has no contours either.
    const auto& points = glyph.points;
    if (points.empty())
        return glyph.contourEnds.empty();
    // The last contour must end at the last point, so that ten points need a final end of 9. The
    // contour count stops at 0x7FFF because the glyph record stores it as a signed word, in which
    // negative values mark a composite glyph.
    if (points.size() > 0xFFFF || glyph.contourEnds.empty() || glyph.contourEnds.size() > 0x7FFF ||
        glyph.contourEnds.back() != points.size() - 1)
        return false;
    // Ends must rise strictly; two equal ends would describe a contour without points.
    for (size_t k = 1; k < glyph.contourEnds.size(); ++k)
        if (glyph.contourEnds[k] <= glyph.contourEnds[k - 1])
            return false;
    // Distances are measured as EncodeSimpleGlyph stores them, with the first point taken from the
    // origin. The sums are 32-bit so that a step from -20000 to 20000 shows up as 40000 and is
    // refused instead of wrapping.
    int32_t x = 0, y = 0;
    for (const OutlinePoint& point : points) {
        if (std::abs(int32_t(point.x) - x) > 32767 || std::abs(int32_t(point.y) - y) > 32767)
            return false;
        x = point.x;
        y = point.y;
    }
    return true;
}

// What WriteOutlineSubset refuses before it writes a glyph.
bool OutlineSubsetInputFits(const OutlineFontInfo& info, const std::vector<OutlineGlyph>& glyphs,
                            const std::vector<uint32_t>& codes)
{
    // Room is kept for the placeholder glyphs, so the total still fits a 16-bit glyph count. The
    // codes are either left out altogether or given one per glyph.
    return glyphs.size() <= 0xFFFF - kPlaceholderGlyphs && info.unitsPerEm >= 16 && info.unitsPerEm <= 16384 &&
           (codes.empty() || codes.size() == glyphs.size());
}

// A simple glyph record; false when the glyph does not fit one.
bool EncodeSimpleGlyph(const OutlineGlyph& glyph, std::vector<uint8_t>& out, GlyphBox& box)
{
    // The check comes before the first write, so a refused glyph leaves out and box as they were.
    // An empty glyph succeeds without adding a byte, which gives it a record of length zero.
    const auto& points = glyph.points;
    if (!SimpleGlyphFits(glyph))
        return false;
    if (points.empty())
        return true;

    // The box starts at the first point and not at zero; otherwise a glyph spanning 100 to 500
    // would get an xMin of 0.
    box = {points[0].x, points[0].y, points[0].x, points[0].y};
    for (const OutlinePoint& point : points) {
        box.xMin = std::min(box.xMin, point.x);
        box.yMin = std::min(box.yMin, point.y);
        box.xMax = std::max(box.xMax, point.x);
        box.yMax = std::max(box.yMax, point.y);
    }
    // The order from here on is fixed by the glyf format: contour count, box, contour ends,
    // instruction length, flags, then all x and all y bytes.
    Put16(out, uint16_t(glyph.contourEnds.size()));
    Put16(out, uint16_t(box.xMin));
    Put16(out, uint16_t(box.yMin));
    Put16(out, uint16_t(box.xMax));
    Put16(out, uint16_t(box.yMax));
    for (uint16_t end : glyph.contourEnds)
        Put16(out, end);
    Put16(out, 0);  // no instructions

    // Flags and the two axes are collected apart because the record stores them as three
    // consecutive runs, not point by point.
    std::vector<uint8_t> flags, xs, ys;
    flags.reserve(points.size());
    int32_t x = 0, y = 0;
    for (const OutlinePoint& point : points) {
        uint8_t flag = point.onCurve ? kFlagOnCurve : 0;
        flag |= EncodeDelta(int32_t(point.x) - x, kFlagXShort, kFlagXSameOrPositive, xs);
        flag |= EncodeDelta(int32_t(point.y) - y, kFlagYShort, kFlagYSameOrPositive, ys);
        x = point.x;
        y = point.y;
        flags.push_back(flag);
    }
    // Equal neighbouring flags are folded into one flag and a count of the extra copies: five
    // equal flags become the flag with the repeat bit and a 4. A run ends at 256 because the
    // stored count, 255 at most, has to fit a byte.
    for (size_t i = 0; i < flags.size();) {
        size_t run = 1;
        while (i + run < flags.size() && flags[i + run] == flags[i] && run < 256)
            ++run;
        if (run > 1) {
            out.push_back(flags[i] | kFlagRepeat);
            out.push_back(uint8_t(run - 1));
        } else {
            out.push_back(flags[i]);
        }
        i += run;
    }
    out.insert(out.end(), xs.begin(), xs.end());
    out.insert(out.end(), ys.begin(), ys.end());
    // The buffer holds all glyphs so far, so padding its total size makes the next glyph start on
    // a multiple of 4. The even offsets this gives are also what the short loca format needs.
    while (out.size() % 4)
        out.push_back(0);
    return true;
}

// UTF-16BE of printable ASCII, other characters as '?', at most 63.
std::vector<uint8_t> OutlineNameText(const std::string& text, const char* fallback, bool postScript)
{
    // An empty text takes the fallback. A space survives in family and style names but turns into
    // '-' in a PostScript name, as do the bracket, slash and percent characters; other unprintable
    // bytes become '-' in both. So "My Font (A)" gives "My-Font--A-" as a PostScript name.
    std::string source = text.empty() ? fallback : text;
    std::vector<uint8_t> out;
    for (size_t i = 0; i < source.size() && i < 63; ++i) {
        char c = source[i];
        bool printable = c > ' ' && c < 0x7F;
        if (postScript && std::strchr("[](){}<>/%", c))
            printable = false;
        if (!printable)
            c = postScript || c != ' ' ? '-' : ' ';
        Put16(out, uint8_t(c));
    }
    return out;
}

// Thousandths of the em, truncated toward zero: 75 per mille of 2048 is 153. The product is formed
// in 32 bits, since 16384 times 650 is far beyond 16.
int16_t ScaledEm(uint16_t unitsPerEm, int32_t perMille)
{
    return int16_t(int32_t(unitsPerEm) * perMille / 1000);
}

// An OS/2 table of version 4 from the font's values.
std::vector<uint8_t> BuildOutlineOs2(const OutlineFontInfo& info, const std::vector<OutlineGlyph>& glyphs,
                                     const std::vector<uint32_t>& codes, const SubsetState& state)
{
    // The average leaves out glyphs of zero width: widths 500, 0 and 700 give 600. With no width
    // at all the division is skipped and 0 is written.
    int64_t widthSum = 0, widthCount = 0;
    for (const OutlineGlyph& glyph : glyphs)
        if (glyph.advanceWidth) {
            widthSum += glyph.advanceWidth;
            ++widthCount;
        }
    // The range starts inverted, so that having no code within 16 bits is recognised afterwards
    // and written as 0 to 0. Higher codes are passed over because both fields are 16-bit.
    uint32_t firstChar = 0xFFFF, lastChar = 0;
    for (uint32_t code : codes)
        if (code <= 0xFFFF) {
            firstChar = std::min(firstChar, code);
            lastChar = std::max(lastChar, code);
        }
    if (firstChar > lastChar)
        firstChar = lastChar = 0;
    uint16_t em = info.unitsPerEm;
    std::vector<uint8_t> out;
    Put16(out, 4);
    Put16(out, uint16_t(widthCount ? widthSum / widthCount : 0));
    Put16(out, info.bold ? 700 : 400);
    Put16(out, 5);  // usWidthClass: medium
    Put16(out, 0);  // fsType: installable
    for (int32_t perMille : {650, 600, 0, 75, 650, 600, 0, 350})  // sub- and superscript
        Put16(out, uint16_t(ScaledEm(em, perMille)));
    // The strikeout stroke follows the underline thickness when that is positive, otherwise it is
    // 5 percent of the em: 50 units at 1000.
    Put16(out, uint16_t(info.underlineThickness > 0 ? info.underlineThickness : ScaledEm(em, 50)));
    Put16(out, uint16_t(ScaledEm(em, 250)));
    Put16(out, 0);                       // sFamilyClass
    out.insert(out.end(), 10 + 16, 0);   // panose, ulUnicodeRange1-4
    out.insert(out.end(), {'N', 'O', 'N', 'E'});
    // Bit 0 is italic, bit 5 bold and bit 6 regular. Regular may be set only when the other two
    // are clear, hence the test after them.
    uint16_t selection = info.italic ? 0x0001 : 0;
    if (info.bold)
        selection |= 0x0020;
    if (!selection)
        selection = 0x0040;
    Put16(out, selection);
    Put16(out, firstChar);
    Put16(out, lastChar);
    Put16(out, uint16_t(info.ascender));
    Put16(out, uint16_t(info.descender));
    Put16(out, uint16_t(info.lineGap));
    // The Windows ascent and descent grow to the highest and lowest outline, so that tall glyphs
    // are not clipped. The descent is stored as a positive distance: a descender of -200 and a
    // yMin of -250 give 250. Both fields are unsigned, so values on the wrong side of the baseline
    // clamp to 0.
    int32_t top = std::max<int32_t>(info.ascender, state.yMax);
    int32_t bottom = std::min<int32_t>(info.descender, state.yMin);
    Put16(out, uint16_t(std::clamp(top, 0, 0xFFFF)));
    Put16(out, uint16_t(std::clamp(-bottom, 0, 0xFFFF)));
    Put32(out, 1);  // ulCodePageRange1: Latin 1
    Put32(out, 0);
    Put16(out, 0);  // sxHeight
    Put16(out, 0);  // sCapHeight
    Put16(out, 0);  // usDefaultChar
    Put16(out, 32);  // usBreakChar
    Put16(out, 0);  // usMaxContext
    return out;
}

}  // namespace

// Fills the members that ReadTables otherwise fills from a file. It has to run after the glyphs
// are encoded, because it reads the side bearings from state.metrics, which must hold one entry
// per glyph in the same order.
void CTTFReader::SetOutlineTables(const OutlineFontInfo& info, const std::vector<OutlineGlyph>& glyphs,
                                  SubsetState& state)
{
    m_kind = kPlain;
    m_sfntVersion = 0x00010000;
    m_tables.clear();
    // Offset and length are zero because no source bytes stand behind these entries; they make
    // HasTable answer true for each tag.
    for (const char* tag : {"OS/2", "glyf", "cmap", "head", "hhea", "hmtx", "loca", "maxp", "name", "post"})
        m_tables[Tag(tag)] = TableEntry{Tag(tag), 0, 0, 0};

    m_head = {};
    m_head.present = true;
    m_head.version = 0x00010000;
    m_head.fontRevision = 0x00010000;
    m_head.magicNumber = 0x5F0F3CF5;
    m_head.flags = 0x000B;  // baseline at 0, side bearing at xMin, integer scaling
    m_head.unitsPerEm = info.unitsPerEm;
    // Created and modified: 2020-01-01, in seconds since 1904, so that the
    // same glyphs always give the same font.
    constexpr uint64_t kFontDate = 3660681600u;
    // Writes the 64-bit date big-endian into both halves of the array, the first eight bytes for
    // created and the last eight for modified.
    for (size_t i = 0; i < 8; ++i)
        m_head.dates[i] = m_head.dates[8 + i] = uint8_t(kFontDate >> (56 - 8 * i));
    m_head.macStyle = uint16_t((info.bold ? 1 : 0) | (info.italic ? 2 : 0));
    m_head.lowestRecPPEM = 8;
    m_head.fontDirectionHint = 2;

    // The largest advance counts empty glyphs such as a space, while the bearings and the extent
    // come only from glyphs with points.
    uint16_t maxPoints = 0, maxContours = 0, advanceMax = 0;
    int32_t minLeft = 0, minRight = 0, maxExtent = 0;
    bool anyOutline = false;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const OutlineGlyph& glyph = glyphs[i];
        advanceMax = std::max(advanceMax, glyph.advanceWidth);
        if (glyph.points.empty())
            continue;
        maxPoints = std::max(maxPoints, uint16_t(glyph.points.size()));
        maxContours = std::max(maxContours, uint16_t(glyph.contourEnds.size()));
        // Since left is the glyph's xMin, right ends at its xMax. With an advance of 600 and
        // points from 50 to 560, left is 50, the right bearing 40 and the extent 560.
        int32_t left = state.metrics[i].leftSideBearing, right = left;
        for (const OutlinePoint& point : glyph.points)
            right = std::max<int32_t>(right, point.x);
        int32_t rightBearing = int32_t(glyph.advanceWidth) - right;
        // The first glyph with an outline sets the three values outright; comparing it with the
        // initial zeros would pull a smallest left bearing of 30 down to 0.
        minLeft = anyOutline ? std::min(minLeft, left) : left;
        minRight = anyOutline ? std::min(minRight, rightBearing) : rightBearing;
        maxExtent = anyOutline ? std::max(maxExtent, right) : right;
        anyOutline = true;
    }
    m_maxp = {};
    m_maxp.version = 0x00010000;
    // Index 0 is the first word after the version, as in ReadTables, so 1 and 2 are maxPoints and
    // maxContours.
    m_maxp.fields[1] = maxPoints;
    m_maxp.fields[2] = maxContours;
    m_maxp.fields[5] = 2;  // maxZones

    m_hhea = {};
    m_hhea.version = 0x00010000;
    m_hhea.fields[0] = uint16_t(info.ascender);
    m_hhea.fields[1] = uint16_t(info.descender);
    m_hhea.fields[2] = uint16_t(info.lineGap);
    m_hhea.fields[3] = advanceMax;
    m_hhea.fields[4] = uint16_t(int16_t(minLeft));
    // A wide advance less a negative right edge can exceed 16 signed bits, so this value is
    // clamped before it is narrowed.
    m_hhea.fields[5] = uint16_t(int16_t(std::clamp(minRight, -32768, 32767)));
    m_hhea.fields[6] = uint16_t(int16_t(maxExtent));
    m_hhea.fields[7] = 1;  // caretSlopeRise: upright

    m_post = {};
    m_post.italicAngle = uint32_t(info.italicAngle);
    m_post.underlinePosition = info.underlinePosition;
    m_post.underlineThickness = info.underlineThickness;
    m_post.isFixedPitch = info.fixedPitch ? 1 : 0;

    // The full name joins family and style with a space written as one UTF-16BE unit. The
    // PostScript name serves twice, as the unique identifier (ID 3) and under its own ID 6. The
    // records are for the Windows platform, Unicode, US English.
    m_name = {};
    m_name.present = true;
    std::vector<uint8_t> family = OutlineNameText(info.familyName, "Converted", false);
    std::vector<uint8_t> style = OutlineNameText(info.styleName, "Regular", false);
    std::vector<uint8_t> full = family;
    full.insert(full.end(), {0, ' '});
    full.insert(full.end(), style.begin(), style.end());
    std::vector<uint8_t> postScript = OutlineNameText(info.postScriptName, "Converted", true);
    const std::pair<uint16_t, const std::vector<uint8_t>*> names[] = {
        {1, &family}, {2, &style}, {3, &postScript}, {4, &full}, {6, &postScript}};
    for (const auto& [id, text] : names)
        m_name.records.push_back(NameRecord{3, 1, 0x0409, id, *text});

    m_cmap = {};
    m_cmap.present = true;
    omitCmap = 0;
}

// Runs the checks of WriteOutlineSubset without encoding anything, so a caller can ask beforehand.
// It does not look at whether a font is open, which the writer refuses as well.
bool CTTFReader::OutlineSubsetFits(const OutlineFontInfo& info, const std::vector<OutlineGlyph>& glyphs,
                                   const std::vector<uint32_t>& codes)
{
    if (!OutlineSubsetInputFits(info, glyphs, codes))
        return false;
    for (const OutlineGlyph& glyph : glyphs)
        if (!SimpleGlyphFits(glyph))
            return false;
    return true;
}

// Returns 0 on success and 1 on refusal, in which case out is empty. The reader's own members
// change only after every glyph has been encoded, so a refused glyph leaves them as they were.
int CTTFReader::WriteOutlineSubset(const OutlineFontInfo& info, const std::vector<OutlineGlyph>& glyphs,
                                   const std::vector<uint32_t>& codes, std::vector<uint8_t>& out)
{
    out.clear();
    if (m_view || !OutlineSubsetInputFits(info, glyphs, codes))
        return 1;

    SubsetState state;
    bool anyOutline = false;
    for (const OutlineGlyph& glyph : glyphs) {
        GlyphRecord record;
        record.maybeComposite = false;
        // The offset is taken before encoding, so that the growth of the buffer gives the record's
        // length. An empty glyph ends up with start and end both 0.
        record.outOffset = uint32_t(state.glyf.size());
        GlyphBox box;
        if (!EncodeSimpleGlyph(glyph, state.glyf, box))
            return 1;
        record.start = 0;
        record.end = uint32_t(state.glyf.size()) - record.outOffset;
        state.records.push_back(record);
        // The left side bearing is the glyph's xMin, as the head flags set in SetOutlineTables
        // promise.
        state.metrics.push_back(LongMetric{glyph.advanceWidth, glyph.points.empty() ? int16_t(0) : box.xMin});
        if (glyph.points.empty())
            continue;
        state.xMin = anyOutline ? std::min(state.xMin, box.xMin) : box.xMin;
        state.yMin = anyOutline ? std::min(state.yMin, box.yMin) : box.yMin;
        state.xMax = anyOutline ? std::max(state.xMax, box.xMax) : box.xMax;
        state.yMax = anyOutline ? std::max(state.yMax, box.yMax) : box.yMax;
        anyOutline = true;
    }
    if (!anyOutline)
        state.xMin = state.yMin = state.xMax = state.yMax = 0;
    state.glyfLength = uint32_t(state.glyf.size());
    // The short loca format stores half of each offset in 16 bits, so it reaches 2 * 0xFFFF =
    // 0x1FFFE; a longer glyf table needs 32-bit entries.
    state.longLoca = state.glyfLength > 0x1FFFE;

    // The metrics and the font box must be complete by now: SetOutlineTables reads the first, and
    // BuildOutlineOs2 takes yMin and yMax from the second.
    SetOutlineTables(info, glyphs, state);
    m_codes = codes;
    m_glyphs.clear();
    m_hasGlyf = true;
    state.os2 = BuildOutlineOs2(info, glyphs, codes, state);
    out = AssembleFont(state);
    return 0;
}

}  // namespace ttf

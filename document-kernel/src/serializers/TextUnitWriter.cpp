// The text unit's element writer.
#include "serializers/TextUnitWriter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <vector>

#include "base/TextFormat.h"
#include "base/WideString.h"
#include "base/XmlWriter.h"
#include "model/QuirGraphics.h"
#include "parts/FileContext.h"
#include "serializers/SerializationFrame.h"
#include "serializers/UnitWriters.h"
#include "text/TextRuns.h"
#include "zem/ZemResult.h"

namespace {

// Differences below this count as none, so rounding noise does not bring out attributes.
constexpr double kTextEpsilon = 0.0001;
constexpr int32_t kSubsetA = 1;

// Elements and attributes that stop at the first failure: `code` keeps it.
struct TextUnitXml {
    IXmlWriter* writer;
    int32_t code = 0;

    template <typename Value>
    void Attribute(const char16_t* name, Value&& value)
    {
        // The value is a callable that writes it, so one function with one failure check serves
        // integers, doubles and flags.
        if (code == 0)
            code = WriteAttributeWith(writer, name, value);
    }
    void Int(const char16_t* name, int32_t value)
    {
        Attribute(name, [&] { return writer->WriteInt(value); });
    }
    void Real(const char16_t* name, double value)
    {
        Attribute(name, [&] { return writer->WriteDouble(value); });
    }
    void Bool(const char16_t* name, bool value)
    {
        Attribute(name, [&] { return writer->WriteBool(value); });
    }
    void Start(const char16_t* name)
    {
        if (code == 0)
            code = writer->StartElement(name);
    }
    void End(const char16_t* name)
    {
        if (code == 0)
            code = writer->EndElement(name);
    }
    void TextElement(const char16_t* name, const CWideString& text)
    {
        Start(name);
        if (code == 0)
            code = writer->WriteString(text);
        End(name);
    }
    // Writes the characters from `from` up to but not including `to`. An empty range writes
    // nothing, which happens when two kerning marks share a position.
    void Characters(const std::u16string& text, size_t from, size_t to)
    {
        if (code == 0 && to > from)
            code = writer->WriteText(text.data() + from, static_cast<int32_t>(to - from), 1);
    }
};

// A cluster of one glyph keeps its entry in `single`, larger ones in `entries`. The index is not
// checked, so callers must stay below `count`.
const GlyphEntry& EntryOf(const GlyphCluster& cluster, int32_t index)
{
    return cluster.count == 1 ? cluster.single : cluster.entries[index];
}

// Compares with exact zero and without the tolerance: even a tiny offset is written.
bool HasOffsets(const GlyphEntry& entry)
{
    return entry.advanceDelta != 0.0f || entry.offsetAlong != 0.0f || entry.offsetAcross != 0.0f;
}

// "[glyph delta along across]", trailing zero offsets left out.
CWideString AdvancedPositionText(int32_t glyph, const GlyphEntry& entry)
{
    double values[4] = {double(glyph), entry.advanceDelta, entry.offsetAlong, entry.offsetAcross};
    // The glyph and its advance are the least that is written. An across offset forces all four
    // values even when the along offset is 0, because the values are told apart by place: glyph 0
    // with across 2 alone gives 0, 0, 0, 2.
    int32_t count = entry.offsetAcross != 0.0f ? 4 : entry.offsetAlong != 0.0f ? 3 : 2;
    CWideString text;
    FormatRealArray(text, count, values);
    return text;
}

// The glyph transforms of a run: one per character whose cluster differs
// from drawing the character by its code, covering the characters after it
// that have no cluster of their own. Glyph indices go through `renumbering`
// when given (a font embedded as a subset); one it lacks fails the unit.
void WriteGlyphTransforms(TextUnitXml& xml, const TextRun& run, const std::map<uint32_t, uint32_t>* renumbering)
{
    // The two arrays may differ in length; the shorter one bounds the loop.
    const size_t length = std::min(run.clusters.size(), run.text.size());
    for (size_t i = 0; i < length && xml.code == 0; ++i) {
        const GlyphCluster& cluster = run.clusters[i];
        if (cluster.count < 1)
            continue;
        // Clusters with count 0 belong to the one before them. Counts 1, 0, 0, 1 give a transform
        // over three characters at position 0; positions 1 and 2 are then skipped by the test
        // above, and position 3 stands alone.
        size_t covered = 1;
        while (i + covered < length && run.clusters[i + covered].count == 0)
            ++covered;
        std::vector<int32_t> glyphs;
        bool anyGlyph = false, anyOffset = false;
        for (int32_t g = 0; g < cluster.count; ++g) {
            const GlyphEntry& entry = EntryOf(cluster, g);
            int32_t glyph = entry.glyph;
            // Glyph 0 means that no glyph was chosen and is not looked up, so it cannot fail for
            // lack of an entry.
            if (renumbering && glyph != 0) {
                const auto found = renumbering->find(uint32_t(glyph));
                // Indices are written as signed integers, so a new index above INT32_MAX fails
                // like a missing one. This happens before the transform's element is opened.
                if (found == renumbering->end() || found->second > uint32_t(INT32_MAX)) {
                    xml.code = ZEM_E_FAIL;
                    return;
                }
                glyph = int32_t(found->second);
            }
            glyphs.push_back(glyph);
            // Judged by the index before renumbering, so a chosen glyph still counts as chosen
            // whatever its new index is.
            anyGlyph = anyGlyph || entry.glyph != 0;
            anyOffset = anyOffset || HasOffsets(entry);
        }
        // One character with one glyph 0 and no offsets is drawn by its code anyway, so a
        // transform would add nothing.
        if (cluster.count == 1 && covered == 1 && !anyGlyph && !anyOffset)
            continue;
        xml.Start(u"CGTransform");
        xml.Int(u"CodePosition", static_cast<int32_t>(i));
        if (covered > 1)
            xml.Int(u"CodeCount", static_cast<int32_t>(covered));
        if (cluster.count > 1)
            xml.Int(u"GlyphCount", cluster.count);
        // A single glyph 0 is here for its offsets or for the characters it covers, so no Glyphs
        // element is written. With several glyphs the list is needed in full, zeros included, to
        // match GlyphCount.
        if (anyGlyph || cluster.count > 1) {
            CWideString text;
            FormatIntArray(glyphs, text);
            xml.TextElement(u"Glyphs", text);
        }
        // Glyphs without offsets are skipped, so each element starts with the glyph's place in the
        // cluster, not its font index, to say which one it moves.
        for (int32_t g = 0; g < cluster.count; ++g)
            if (HasOffsets(EntryOf(cluster, g)))
                xml.TextElement(u"AdvancedPosition", AdvancedPositionText(g, EntryOf(cluster, g)));
        xml.End(u"CGTransform");
    }
}

// A kerning mark between two characters of the run: the ones written.
bool IsKerningInside(const KerningMark& mark, const TextRun& run)
{
    // In a run of three characters, positions 1 and 2 are inside; 0 and 3 have a character on one
    // side only. TextUnitDrawingLeftOut uses the same test, so it reports no mark that would not
    // have been written in any case.
    return mark.position > 0 && static_cast<size_t>(mark.position) < run.text.size();
}

// Underlines and strike-throughs are held by every target but QUIR_A from 1.1.
bool TargetHoldsLines(int32_t subset, int32_t version) { return version < 0x101 || subset != kSubsetA; }

// The text, cut at each kerning mark inside it by a Kerning element.
void WriteRunText(TextUnitXml& xml, const TextRun& run, bool kerning)
{
    std::vector<KerningMark> marks;
    if (kerning)
        for (const KerningMark& mark : run.kernings)
            if (IsKerningInside(mark, run))
                marks.push_back(mark);
    // The cuts below need rising positions, as each piece of text starts where the last one ended.
    // The stable sort keeps marks at the same position in their given order.
    std::stable_sort(marks.begin(), marks.end(),
                     [](const KerningMark& a, const KerningMark& b) { return a.position < b.position; });
    // "AVA" with marks at 1 and 2 comes out as "A", Kerning, "V", Kerning, "A". Without marks the
    // last call writes the whole text at once.
    size_t from = 0;
    for (const KerningMark& mark : marks) {
        xml.Characters(run.text, from, static_cast<size_t>(mark.position));
        from = static_cast<size_t>(mark.position);
        xml.Start(u"Kerning");
        if (xml.code == 0)
            xml.code = xml.writer->WriteInt(mark.value);
        xml.End(u"Kerning");
    }
    xml.Characters(run.text, from, run.text.size());
}

}  // namespace

int32_t WriteTextUnitElement(CQuirTextUnit& unit, IXmlWriter* writer, int32_t subset, int32_t version)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    // The font resource is found by ID only when the unit is drawn; here a
    // unit without a font ID is refused.
    if (unit.Font <= 0)
        return 1030;
    // Also refuses NaN, which fails each comparison. Both refusals come before the first write, so
    // the element is left untouched.
    if (!(unit.Size > 0.0))
        return 1032;
    // Must come before the walk over FirstRun below, which reads the runs this call provides.
    EnsureTextRuns(unit, nullptr);
    TextUnitXml xml{writer};
    // The written ID is the translated one, while the glyph renumbering further down is looked up
    // by the unit's own Font. Swapping the two would miss the entry or find another font's.
    xml.Int(u"Font", FinalObjectId(unit.Font, unit.GetFileContext()));
    xml.Real(u"Size", unit.Size);
    if (unit.Stroke)
        xml.Bool(u"Stroke", true);
    if (!unit.Fill)
        xml.Bool(u"Fill", false);
    if (version > 0x100 && std::fabs(unit.HScale - 1.0) > kTextEpsilon)
        xml.Real(u"HScale", unit.HScale);
    if (unit.ReadDirection != 0)
        xml.Int(u"ReadDirection", unit.ReadDirection);
    if (unit.CharDirection != 0)
        xml.Int(u"CharDirection", unit.CharDirection);
    // These children stand between the attributes and the text: later they would follow the runs,
    // earlier they would cut off the attributes.
    if (xml.code == 0 && (unit.Actions || unit.Annot || !unit.CustomObject.empty()))
        xml.code = WriteGraphicUnitChildren(dynamic_cast<CQuirUnitAdapter*>(unit.GetWriterAdapter()), writer, subset,
                                            version);
    const bool lines = TargetHoldsLines(subset, version);
    const std::map<uint32_t, uint32_t>* renumbering = nullptr;
    // Points into the context's own map without a copy. It stays null when the context has no
    // renumbering or this font has no entry, and glyph indices are then written as they are.
    if (const CQuirFileContext* context = unit.GetFileContext(); context && context->GetGlyphRenumbering()) {
        const auto found = context->GetGlyphRenumbering()->find(unit.Font);
        if (found != context->GetGlyphRenumbering()->end())
            renumbering = &found->second;
    }
    // The last position written, not that of the run before. A run at 10, then 10.00006, then
    // 10.00012 writes x again for the third, because it is measured against 10; small steps thus
    // cannot add up unseen. Runs at (10, 20) and (30, 20) write x and y, then x alone.
    double lastX = 0.0, lastY = 0.0;
    bool first = true;
    for (const TextRun* run = unit.FirstRun.get(); run && xml.code == 0; run = run->next.get()) {
        // A run's transforms go out ahead of its TextCode, and their CodePosition counts from the
        // start of that run.
        WriteGlyphTransforms(xml, *run, renumbering);
        xml.Start(u"TextCode");
        if (first || std::fabs(run->x - lastX) > kTextEpsilon) {
            xml.Real(u"x", run->x);
            lastX = run->x;
        }
        if (first || std::fabs(run->y - lastY) > kTextEpsilon) {
            xml.Real(u"y", run->y);
            lastY = run->y;
        }
        first = false;
        if (run->hasCharDistance && std::fabs(run->charDistance) >= kTextEpsilon)
            xml.Real(u"CharDistance", run->charDistance);
        if (std::fabs(run->charSpace) >= kTextEpsilon)
            xml.Real(u"CharSpace", run->charSpace);
        if (std::fabs(run->wordSpace) >= kTextEpsilon)
            xml.Real(u"WordSpace", run->wordSpace);
        if (lines && run->underLine)
            xml.Bool(u"UnderLine", true);
        if (lines && run->deleteLine)
            xml.Bool(u"DeleteLine", true);
        WriteRunText(xml, *run, version > 0x101);
        xml.End(u"TextCode");
    }
    return xml.code;
}

// Writes nothing: it names the first thing that WriteTextUnitElement would drop for this target,
// or gives null. The scale is tested first, then run by run the lines and the kerning, so a unit
// losing several things reports one of them. Its version limits and tolerance mirror the writer's,
// and a change to one must be made in the other.
const char16_t* TextUnitDrawingLeftOut(CQuirTextUnit& unit, int32_t subset, int32_t version)
{
    EnsureTextRuns(unit, nullptr);
    if (version < 0x101 && std::fabs(unit.HScale - 1.0) > kTextEpsilon)
        return u"the horizontal scale of text units";
    const bool lines = TargetHoldsLines(subset, version);
    for (const TextRun* run = unit.FirstRun.get(); run; run = run->next.get()) {
        if (!lines && (run->underLine || run->deleteLine))
            return u"the underlines and strike-throughs of text units";
        // The counterpart of the writer's `version > 0x101`, which turns kerning on.
        if (version < 0x102)
            for (const KerningMark& mark : run->kernings)
                if (IsKerningInside(mark, *run))
                    return u"the kerning of text units";
    }
    return nullptr;
}

/*
 * Turns the text codes and glyph mappings of a text unit into its linked list of runs.
 * EnsureTextRuns drives the work once for each build: MakeRunFromCode joins the text of a code and
 * collects its kerning marks, then MakeGlyphClusters lays the mappings meant for that code over
 * the characters. The order matters, because clusters are sized and checked against the finished
 * text. DropTextRuns clears the list and the RunsBuilt flag, so the next EnsureTextRuns starts
 * afresh.
 */
#include "text/TextRuns.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <string>
#include <cmath>
#include <new>

#include "model/QuirGraphics.h"
#include "schema/Diagnostics.h"
#include "storage/BracketList.h"
#include "storage/ValueText.h"

namespace {

// The code of "Text object contains error in CGTransform."
constexpr int32_t kGlyphTransformError = 1031;
// At most this many glyphs a character: a mapping asking for more is broken.
constexpr int32_t kMaxClusterGlyphs = 256;

// Reads a leading whole number and stops at the first other character, so " -120.5" gives -120.
// Null text or no digits give 0.
int32_t KerningValue(const CWideString& text)
{
    const char16_t* p = text.GetText();
    if (!p)
        return 0;
    while (*p == u' ')
        ++p;
    bool negative = false;
    if (*p == u'-' || *p == u'+')
        negative = *p++ == u'-';
    int64_t value = 0;
    // Capped at each digit in 64 bits, so a long number stays at INT32_MAX and its negative still
    // fits the result.
    for (; *p >= u'0' && *p <= u'9'; ++p)
        value = std::min<int64_t>(value * 10 + (*p - u'0'), INT32_MAX);
    return static_cast<int32_t>(negative ? -value : value);
}

// The numbers of a bracketed list; an item that is not a number gives NaN.
std::vector<double> ListNumbers(const CBracketList& list)
{
    std::vector<double> values;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        const CBracketList& item = list.GetChild(i);
        // A nested list leaves the text empty, which fails to parse and becomes NaN. The item
        // keeps its place, so the numbers after it don't shift.
        const char16_t* text = item.GetKind() == CBracketList::kValue ? item.GetText() : nullptr;
        std::string narrow;
        for (; text && *text && *text != u' ' && *text != u']' && narrow.size() < 64; ++text)
            narrow.push_back(*text < 128 ? static_cast<char>(*text) : '?');
        double value = std::nan("");
        const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
        // The whole item must be a number: "12abc" stops early and becomes NaN, as does text with
        // a non-ASCII character, replaced by '?' above.
        if (error != std::errc() || end != narrow.data() + narrow.size())
            value = std::nan("");
        values.push_back(value);
    }
    return values;
}

int32_t GlyphNumber(double value)
{
    // Written as a negated comparison so that NaN is caught too; it and numbers out of range
    // become glyph 0.
    if (!(value >= 0.0) || value > INT32_MAX)
        return 0;
    return static_cast<int32_t>(value);
}

}  // namespace

void MakeRunFromCode(const CQuirTextCode& code, TextRun& run)
{
    run.x = code.x;
    run.y = code.y;
    run.hasCharDistance = code.CharDistance != nullptr;
    run.charDistance = code.CharDistance ? *code.CharDistance : 0.0;
    run.charSpace = code.CharSpace;
    run.wordSpace = code.WordSpace;
    run.underLine = code.UnderLine != 0;
    run.deleteLine = code.DeleteLine != 0;
    run.text.clear();
    run.kernings.clear();
    for (const CQuirTextCodeItem& item : code.Items) {
        if (item.Kind == 1) {
            const auto position = static_cast<int32_t>(run.text.size());
            const int32_t value = KerningValue(item.Text);
            // Marks with no text between them merge into one. Items "AB", 50, 30, "C" give the
            // text "ABC" and a single mark at position 2 with value 80.
            if (!run.kernings.empty() && run.kernings.back().position == position)
                run.kernings.back().value += value;
            else
                run.kernings.push_back(KerningMark{position, value, false, 0.0});
            continue;
        }
        CWideString piece = item.Text;
        // Unescaping comes before the append, because the positions of later marks count the
        // unescaped characters.
        if (piece.FindChar(0, u'\\') >= 0)
            UnescapeText(piece);
        if (piece.GetText())
            run.text.append(piece.GetText(), static_cast<size_t>(piece.GetLength()));
    }
    const auto length = static_cast<int32_t>(run.text.size());
    // Only marks between two characters remain: a text of length 3 keeps positions 1 and 2. This
    // has to wait until all items are read, when the final length is known.
    std::erase_if(run.kernings,
                  [length](const KerningMark& mark) { return mark.position <= 0 || mark.position >= length; });
    run.kernings.shrink_to_fit();
}

// Works in locals and moves them into the run only at the end, so one bad mapping returns false
// and leaves the run without any clusters. No mappings at all is a success, also with empty
// clusters.
bool MakeGlyphClusters(TextRun& run, const CQuirGlyphTransform* const* transforms, size_t count)
{
    run.clusters.clear();
    run.clusterEntries.clear();
    if (count == 0)
        return true;
    const size_t length = run.text.size();
    std::vector<GlyphCluster> clusters(length);
    std::vector<std::unique_ptr<GlyphEntry[]>> storage;
    for (GlyphCluster& cluster : clusters) {
        cluster.single = GlyphEntry{};
        cluster.count = 1;
    }
    for (size_t t = 0; t < count; ++t) {
        const CQuirGlyphTransform& mapping = *transforms[t];
        // GlyphCount is bounded: it sizes the character's entries.
        if (mapping.CodePosition < 0 || static_cast<size_t>(mapping.CodePosition) >= length ||
            mapping.GlyphCount < 1 || mapping.GlyphCount > kMaxClusterGlyphs || mapping.CodeCount < 1)
            return false;
        const auto position = static_cast<size_t>(mapping.CodePosition);
        const int32_t glyphCount = mapping.GlyphCount;
        std::unique_ptr<GlyphEntry[]> entries(new GlyphEntry[static_cast<size_t>(glyphCount)]());
        int32_t given = 0;
        if (mapping.Glyphs) {
            const std::vector<double> glyphs = ListNumbers(*mapping.Glyphs);
            // Glyphs listed beyond GlyphCount are ignored, since the entries are sized by it.
            given = static_cast<int32_t>(std::min<size_t>(glyphs.size(), static_cast<size_t>(glyphCount)));
            for (int32_t i = 0; i < given; ++i)
                entries[i].glyph = GlyphNumber(glyphs[static_cast<size_t>(i)]);
        }
        for (const auto& list : mapping.AdvancedPosition) {
            if (!list)
                continue;
            const std::vector<double> values = ListNumbers(*list);
            if (values.size() < 2)
                continue;
            // The first value selects a glyph within this cluster, counted from 0, and NaN fails
            // the test as well. With two glyphs, the values 1, 50, 0, -20 give the second an
            // advance delta of 50, no offset along and -20 across; a first value of 2 is skipped.
            if (!(values[0] >= 0.0) || values[0] >= glyphCount)
                continue;
            GlyphEntry& entry = entries[static_cast<size_t>(values[0])];
            // At most three values follow the glyph number.
            auto value = [](double v) { return std::isfinite(v) ? static_cast<float>(v) : 0.0f; };
            entry.advanceDelta = value(values[1]);
            if (values.size() > 2)
                entry.offsetAlong = value(values[2]);
            if (values.size() > 3)
                entry.offsetAcross = value(values[3]);
        }
        GlyphCluster& cluster = clusters[position];
        // The listed glyphs decide the count: GlyphCount 3 with two listed gives 2. With none
        // listed, one entry remains and keeps its adjustments.
        cluster.count = given > 0 ? given : 1;
        if (cluster.count == 1) {
            cluster.single = entries[0];
        } else {
            // The cluster holds a bare pointer, so the array must move into storage, which the run
            // later owns. Moving the unique_ptr doesn't move the array. A single entry is copied
            // instead and its array freed.
            cluster.entries = entries.get();
            storage.push_back(std::move(entries));
        }
        // Marks the other characters of the mapping as covered, cut off at the end of the text.
        // Length 5, position 3 and CodeCount 4 give min(1, 3) = 1, so only index 4 becomes 0.
        // HitTestRun relies on these zeros.
        const size_t covered = std::min<size_t>(length - position - 1, static_cast<size_t>(mapping.CodeCount - 1));
        for (size_t k = 1; k <= covered; ++k)
            clusters[position + k].count = 0;
    }
    run.clusters = std::move(clusters);
    run.clusterEntries = std::move(storage);
    return true;
}

void EnsureTextRuns(CQuirTextUnit& unit, CQuirDiagnostics* diagnostics)
{
    if (unit.RunsBuilt)
        return;
    unit.RunsBuilt = true;
    unit.FirstRun.reset();
    unit.RunCount = 0;
    std::unique_ptr<TextRun>* tail = &unit.FirstRun;
    std::vector<const CQuirGlyphTransform*> transforms;
    for (size_t index = 0; index < unit.TextCode.size(); ++index) {
        const CQuirTextCode* code = unit.TextCode[index].get();
        if (!code)
            continue;
        auto run = std::make_unique<TextRun>();
        MakeRunFromCode(*code, *run);
        transforms.clear();
        for (const auto& mapping : unit.CGTransform)
            if (mapping && mapping->Run == index)
                transforms.push_back(mapping.get());
        // A broken mapping costs the run its clusters but not its text; the run is still added.
        if (!MakeGlyphClusters(*run, transforms.data(), transforms.size()) && diagnostics)
            diagnostics->ReportError(kGlyphTransformError, unit.ID);
        *tail = std::move(run);
        // The tail is the empty slot where the next run goes, which keeps the order of TextCode
        // without walking the list.
        tail = &(*tail)->next;
        ++unit.RunCount;
    }
    if (unit.Size < 0.0) {
        unit.Size = 0.0;
        if (diagnostics)
            diagnostics->ReportWarning(1032, unit.ID);
    }
    // Other angles become 0 rather than being rounded or wrapped: 45, -90 and 450 all give 0.
    // HitTestRun compares with exactly these values.
    auto quarter = [](int32_t degrees) { return degrees == 90 || degrees == 180 || degrees == 270 ? degrees : 0; };
    unit.ReadDirection = quarter(unit.ReadDirection);
    unit.CharDirection = quarter(unit.CharDirection);
}

void DropTextRuns(CQuirTextUnit& unit)
{
    // Frees the runs with their advances and cluster entries, so pointers taken from them earlier,
    // such as the advances given by GetRun, end here.
    unit.FirstRun.reset();
    unit.RunCount = 0;
    unit.RunsBuilt = false;
}

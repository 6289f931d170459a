// The page's text: chunks of its text runs joined into lines, in content
// order or in reading order inside the physical box, and text search.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "base/FloatMatrix.h"
#include "model/QuirDocModel.h"
#include "parts/FileContext.h"
#include "parts/Page.h"
#include "parts/PageContent.h"
#include "serializers/TreeEnumerator.h"
#include "text/TextExtraction.h"
#include "text/TextLayout.h"
#include "zem/ZemResult.h"

namespace {

// One line of chunks.
using ChunkLine = std::vector<CTextChunk>;

// Lines in content order: chunks on the previous chunk's line join it
// (repeats dropped, gaps spaced); others open a new line.
std::vector<ChunkLine> ContentLines(std::vector<CTextChunk>& chunks, bool raw)
{
    // Lines hold copies of the chunks, and each chunk is compared only with the last one kept. A
    // dropped repeat therefore leaves the comparison point where it was.
    std::vector<ChunkLine> lines;
    for (CTextChunk& chunk : chunks) {
        if (!lines.empty()) {
            ChunkLine& line = lines.back();
            CTextChunk& previous = line.back();
            if (SameLine(previous, chunk)) {
                if (IsRepeat(previous, chunk))
                    continue;
                // This has to come before the push_back, which can reallocate the line and leave
                // `previous` dangling. It also stores a copy, so later changes to `chunk` would
                // not reach the line.
                InsertGap(previous, chunk);
                line.push_back(chunk);
                continue;
            }
            // The chunk opens a new line, so the end of the old line is offered for hyphen joining
            // while `chunk` is still uncopied. The chunk before the last goes along when the line
            // has one, else null.
            if (!raw)
                JoinHyphen(&chunk, previous, line.size() > 1 ? &line[line.size() - 2] : nullptr);
        }
        lines.push_back(ChunkLine{chunk});
    }
    return lines;
}

// A chunk without a run falls back on the lower edge of its box; y grows downwards here.
double Baseline(const CTextChunk& chunk) { return chunk.run ? chunk.run->y : chunk.box[3]; }

// Chunks sharing one baseline. The baseline is that of the first chunk, and the measures are taken
// once, before merging. A group that absorbs others keeps its own reach and does not creep down
// the page.
struct LineGroup {
    std::vector<CTextChunk> chunks;
    double baseline = 0.0;
    int64_t characters = 0;
    double height = 0.0;
    void Measure()
    {
        // The height is an average weighted by text length, so a few small characters hardly
        // change it: 10 characters 12 high and 2 characters 6 high give 132 / 12 = 11. A group
        // without text gets height 0.
        characters = 0;
        double weighted = 0.0;
        for (const CTextChunk& chunk : chunks) {
            characters += chunk.text.GetLength();
            weighted += (chunk.box[3] - chunk.box[1]) * chunk.text.GetLength();
        }
        height = characters > 0 ? weighted / static_cast<double>(characters) : 0.0;
    }
};

// Two tests against half the smaller height. Heights 12 and 8 with baselines 100 and 103 pass the
// first, as 3 < 4. A raised piece of height 8 at baseline 92 beside text of height 20 at 100 fails
// it, but the shared band from 84 to 92 is 8 > 4. A group of height 0 passes neither test and
// stays alone.
bool GroupsOverlap(const LineGroup& a, const LineGroup& b)
{
    const double half = std::min(a.height, b.height) / 2.0;
    if (std::fabs(a.baseline - b.baseline) < half)
        return true;
    const double aTop = a.baseline - a.height, bTop = b.baseline - b.height;
    const double overlap = std::min(a.baseline, b.baseline) - std::max(aTop, bTop);
    return overlap > half;
}

// Lines in reading order inside a rectangle: chunks grouped by baseline,
// overlapping lines merged into the fullest, each sorted left to right.
std::vector<ChunkLine> ReadingLines(std::vector<CTextChunk>& chunks, const QuirRect& area, bool raw)
{
    std::vector<CTextChunk> inside;
    for (CTextChunk& chunk : chunks) {
        double box[4];
        ChunkPageBox(chunk, box);
        // A chunk needs only to touch the area, edges included; it is then taken whole, not cut at
        // the border.
        if (box[2] >= area.left && box[0] <= area.right && box[3] >= area.top && box[1] <= area.bottom)
            inside.push_back(chunk);
    }
    // The stable sort keeps content order among chunks with equal baselines, and it makes the
    // single grouping pass below sufficient.
    std::stable_sort(inside.begin(), inside.end(),
                     [](const CTextChunk& a, const CTextChunk& b) { return Baseline(a) < Baseline(b); });
    std::vector<LineGroup> groups;
    for (CTextChunk& chunk : inside) {
        // The comparison is with the group's first baseline, not the previous chunk's, so tiny
        // differences cannot add up along a group.
        if (groups.empty() || std::fabs(Baseline(chunk) - groups.back().baseline) > 0.0001) {
            groups.emplace_back();
            groups.back().baseline = Baseline(chunk);
        }
        groups.back().chunks.push_back(chunk);
    }
    for (LineGroup& group : groups)
        group.Measure();
    std::vector<size_t> order(groups.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Indices are sorted instead of the groups, because the merge below needs the groups to stay
    // in vertical order to find neighbours. Among equal counts the upper group goes first.
    std::stable_sort(order.begin(), order.end(),
                     [&groups](size_t a, size_t b) { return groups[a].characters > groups[b].characters; });
    for (size_t index : order) {
        LineGroup& group = groups[index];
        if (group.chunks.empty())
            continue;
        // True means the walk may go on: the neighbour was absorbed now or was emptied earlier.
        // The first neighbour that does not overlap ends the walk in that direction. Absorbed
        // groups stay in place, empty, so the indices in `order` remain valid.
        auto merge = [&group](LineGroup& other) {
            if (other.chunks.empty())
                return true;
            if (!GroupsOverlap(group, other))
                return false;
            group.chunks.insert(group.chunks.end(), other.chunks.begin(), other.chunks.end());
            other.chunks.clear();
            return true;
        };
        // The index is unsigned, so it is tested before it is decremented; for group 0 the body
        // does not run.
        for (size_t k = index; k-- > 0;)
            if (!merge(groups[k]))
                break;
        for (size_t k = index + 1; k < groups.size(); ++k)
            if (!merge(groups[k]))
                break;
    }
    std::vector<ChunkLine> lines;
    for (LineGroup& group : groups) {
        if (group.chunks.empty())
            continue;
        std::stable_sort(group.chunks.begin(), group.chunks.end(),
                         [](const CTextChunk& a, const CTextChunk& b) { return a.box[0] < b.box[0]; });
        // The first chunk is kept unconditionally, so no line stored here is empty. The front()
        // and back() calls in the hyphen pass rely on that.
        ChunkLine line;
        for (CTextChunk& chunk : group.chunks) {
            // The same text printed over itself (fake bold) is read once.
            if (!line.empty() && IsRepeat(line.back(), chunk))
                continue;
            if (!line.empty())
                InsertGap(line.back(), chunk);
            line.push_back(chunk);
        }
        lines.push_back(std::move(line));
    }
    // Hyphens wait until all lines are built, since only then is it settled which chunk ends one
    // line and which begins the next.
    if (!raw)
        for (size_t i = 1; i < lines.size(); ++i)
            JoinHyphen(&lines[i].front(), lines[i - 1].back(),
                       lines[i - 1].size() > 1 ? &lines[i - 1][lines[i - 1].size() - 2] : nullptr);
    return lines;
}

// With line breaks the last line gets one too. Without them nothing is put between lines, so any
// spacing must already be in the chunks' text.
void AppendLines(const std::vector<ChunkLine>& lines, bool withLineBreaks, std::u16string& out)
{
    for (const ChunkLine& line : lines) {
        for (const CTextChunk& chunk : line)
            if (chunk.text.GetText())
                out.append(chunk.text.GetText(), static_cast<size_t>(chunk.text.GetLength()));
        if (withLineBreaks)
            out.append(u"\r\n");
    }
}

// ASCII letters and digits only: an accented letter or an ideograph counts as a word boundary in
// whole-word search.
bool IsWordChar(char16_t c) { return IsAsciiAlnum(c); }

// Page text and search words must go through the same folding to be comparable. Folding must also
// keep the length, because FindText looks up characters by their position before folding.
void FoldText(CWideString& text, const QuirSearchQuery& query)
{
    if (!query.matchCase)
        ToLower(text);
    if (query.foldTraditional)
        ToSimplified(text);
}

// Lower edges round down and upper edges up, so 10.2 to 20.1 becomes 10 to 21 and still covers the
// text. The clamp comes before the cast because converting an out-of-range double to int32_t is
// undefined.
int32_t RoundOut(double value, bool up)
{
    const double rounded = up ? std::ceil(value) : std::floor(value);
    return static_cast<int32_t>(std::clamp(rounded, -2147483648.0, 2147483647.0));
}

}  // namespace

// Appends to `chunks` without clearing it. When `owners` is given it grows in step, one entry per
// chunk, with the object's ID and the position of the run within its unit.
void CollectPageChunks(CQuirContent& content, std::vector<CTextChunk>& chunks, std::vector<PageChunkOwner>* owners)
{
    CQuirTreeEnumerator walk(&content.Layer, 12);
    while (walk.MoveNext()) {
        CQuirPageObject* object = walk.Current();
        auto* unit = object ? dynamic_cast<CQuirTextUnit*>(object->Unit) : nullptr;
        if (!unit)
            continue;
        // Runs are measured before chunks are made from them.
        EnsureMeasured(*unit);
        const CFloatMatrix& m = walk.CurrentMatrix();
        const float transform[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
        int32_t index = 0;
        for (TextRun* run = unit->FirstRun.get(); run; run = run->next.get(), ++index) {
            chunks.emplace_back();
            MakeChunk(run, chunks.back(), transform, unit->ReadDirection);
            if (owners)
                owners->push_back(PageChunkOwner{object->ID, index});
        }
    }
}

// The outputs are reset first, so a failed call leaves null and 0. The returned pointer refers to
// m_text and holds until the next GetText or Unload.
int32_t CQuirPage::GetText(const char16_t** text, int32_t* length, bool withLineBreaks, int32_t mode)
{
    if (text)
        *text = nullptr;
    if (length)
        *length = 0;
    if (!CheckPermission(4))
        return 51;
    if (mode != 1 && mode != 2)
        return ZEM_E_INVALID_ARG;
    if (const int32_t rc = EnsureLoaded(2))
        return rc;
    try {
        std::vector<CTextChunk> chunks;
        // A page without content still succeeds, with an empty string.
        if (m_part && m_part->Content)
            CollectPageChunks(*m_part->Content, chunks);
        // Lines keep their hyphens when they are kept apart.
        const std::vector<ChunkLine> lines = mode == 1 ? ContentLines(chunks, withLineBreaks)
                                                       : ReadingLines(chunks, m_area[0], withLineBreaks);
        std::u16string out;
        AppendLines(lines, withLineBreaks, out);
        m_text = std::move(out);
    } catch (const std::bad_alloc&) {
        m_text.clear();
        return ZEM_E_NO_MEMORY;
    }
    if (text)
        *text = m_text.c_str();
    // The length counts the terminating zero: "abc" gives 4 and an empty page gives 1.
    if (length)
        *length = static_cast<int32_t>(m_text.size()) + 1;
    return ZEM_OK;
}

// Searches in content order, whatever order GetText was last asked for. Earlier hits are dropped
// even when the query is then refused, so pointers from a previous call end here.
int32_t CQuirPage::FindText(const QuirSearchQuery* query, QuirSearchHit** hits, int32_t* count)
{
    m_searchHits.clear();
    if (hits)
        *hits = nullptr;
    if (count)
        *count = 0;
    // Empty text must not get through: an accepted match resumes at its own end, and with an empty
    // pattern that would not advance.
    if (!query || !query->text || !*query->text)
        return ZEM_E_FAIL;
    if (!CheckPermission(4))
        return 51;
    try {
        if (EnsureLoaded(2))
            return 4;
        std::vector<CTextChunk> chunks;
        if (m_part && m_part->Content)
            CollectPageChunks(*m_part->Content, chunks);
        const std::vector<ChunkLine> lines = ContentLines(chunks, false);
        // The page text with, for each character, its chunk and place in it.
        CWideString pageText;
        // Points into `lines`, which must stay alive and unchanged until the rectangles are made.
        // Chunks follow each other without separators, so a match can cross chunks and lines.
        std::vector<std::pair<const CTextChunk*, int32_t>> places;
        for (const ChunkLine& line : lines)
            for (const CTextChunk& chunk : line)
                for (int32_t i = 0; i < chunk.text.GetLength(); ++i) {
                    pageText.AppendChar(chunk.text.GetAt(i));
                    places.emplace_back(&chunk, i);
                }
        if (pageText.IsEmpty())
            return 2;
        std::vector<CWideString> words;
        CWideString whole(query->text);
        if (query->anyWord)
            SplitWords(whole, words);
        else
            words.push_back(whole);
        FoldText(pageText, *query);
        bool wholeWord = query->wholeWord != 0;
        for (CWideString& word : words) {
            FoldText(word, *query);
            // Whole-word matching is dropped for all words once one contains another kind of
            // character: "e-mail" turns it off because of the hyphen.
            for (int32_t i = 0; i < word.GetLength() && wholeWord; ++i)
                wholeWord = IsWordChar(word.GetAt(i));
        }
        const int32_t length = pageText.GetLength();
        int32_t occurrence = 0;
        const CWideString* pattern = nullptr;
        int32_t next = 0;
        for (int32_t at = FindFirstOf(pageText, words, 0, pattern); at >= 0 && pattern;
             at = FindFirstOf(pageText, words, next, pattern)) {
            const int32_t end = at + pattern->GetLength();
            // A rejected match resumes one character on. Searching "cart art" for the whole word
            // "art" rejects position 1 because of the "c", then accepts position 5.
            next = at + 1;
            if (wholeWord && ((at > 0 && IsWordChar(pageText.GetAt(at - 1))) ||
                              (end < length && IsWordChar(pageText.GetAt(end)))))
                continue;
            // Occurrences do not overlap.
            next = end;
            // One rectangle per spanned chunk.
            for (int32_t k = at; k < end;) {
                const CTextChunk* chunk = places[static_cast<size_t>(k)].first;
                const int32_t first = places[static_cast<size_t>(k)].second;
                int32_t last = first;
                // Takes in the following characters while they lie in the same chunk; `last` is
                // inclusive. A match with 3 characters in one chunk and 2 in the next gives two
                // hits with the same occurrence number.
                while (k + 1 < end && places[static_cast<size_t>(k + 1)].first == chunk) {
                    ++k;
                    last = places[static_cast<size_t>(k)].second;
                }
                ++k;
                double box[4];
                MappedSubRangeBox(box, *chunk, first, last);
                m_searchHits.push_back(QuirSearchHit{{occurrence, RoundOut(box[0], false), RoundOut(box[1], false),
                                                      RoundOut(box[2], true), RoundOut(box[3], true)}});
            }
            ++occurrence;
        }
    } catch (const std::bad_alloc&) {
        m_searchHits.clear();
        return 4;
    }
    if (m_searchHits.empty())
        return 2;
    if (hits)
        *hits = m_searchHits.data();
    // This counts rectangles, which can be more than the occurrences.
    if (count)
        *count = static_cast<int32_t>(m_searchHits.size());
    return ZEM_OK;
}

void CQuirPage::Unload()
{
    // Held exclusively while the buffers behind earlier GetText and FindText results are released.
    // clear() alone would keep their capacity, hence shrink_to_fit.
    RWLockScope hold(&m_lock, RWLockExclusive);
    m_text.clear();
    m_text.shrink_to_fit();
    m_searchHits.clear();
    m_searchHits.shrink_to_fit();
    m_extractLists.reset();
    if (m_hitTest)
        m_hitTest->ReleaseSelection();
}

// The reflow assembler of one page, its font tallies and the font resolver.
#include "reflow/ReflowAssembler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "fonts/FontCache.h"
#include "fonts/FontResources.h"
#include "model/QuirGraphics.h"
#include "model/QuirStructure.h"
#include "reflow/ReflowItems.h"
#include "reflow/ReflowParagraph.h"
#include "reflow/StyleSheet.h"
#include "text/TextExtraction.h"
#include "text/TextLayout.h"
#include "text/TextUnit.h"
#include "zem/ZemResult.h"

// Leaves the array untouched without a source, so callers fill in their fallback colour
// beforehand. The order is alpha, red, green, blue.
void ReadReflowColor(ReflowColorSource source, uint32_t color[4])
{
    if (!source)
        return;
    int32_t a = 255, r = 0, g = 0, b = 0;
    source->GetFillColor(a, r, g, b);
    color[0] = static_cast<uint32_t>(a), color[1] = static_cast<uint32_t>(r);
    color[2] = static_cast<uint32_t>(g), color[3] = static_cast<uint32_t>(b);
}

// Orders the resolver's map by what a font looks like, not by the record's address: colour, size,
// style, trailing, then face name, larger values first and null records last. The font ID, weight
// and italic angle are not compared, so fonts that differ only in these share one style.
bool ReflowFontKeyLess(const ReflowFontKey& a, const ReflowFontKey& b)
{
    if (!a.record)
        return false;
    if (!b.record)
        return true;
    if (const int c = std::memcmp(a.color, b.color, sizeof a.color))
        return c > 0;
    const ReflowFontRecord& x = *a.record;
    const ReflowFontRecord& y = *b.record;
    // Sizes come from a matrix scale, so differences up to 0.0001 are taken as rounding.
    if (std::fabs(x.size - y.size) > 0.0001)
        return y.size < x.size;
    if (x.style != y.style)
        return y.style < x.style;
    if (x.trailing != y.trailing)
        return y.trailing < x.trailing;
    const int32_t n = std::min(x.faceName.GetLength(), y.faceName.GetLength());
    for (int32_t i = 0; i < n; ++i)
        if (x.faceName.GetAt(i) != y.faceName.GetAt(i))
            return y.faceName.GetAt(i) < x.faceName.GetAt(i);
    return y.faceName.GetLength() < x.faceName.GetLength();
}

// Counts weights per font ID in three slots, in bounded space. A font seen again only adds weight;
// the slot keeps the record and colour source it was first given.
void FontTally_Add(FontTally& tally, const ReflowFontRecord* key, int32_t weight, ReflowColorSource value)
{
    if (!key)
        return;
    for (int32_t i = 0; i < tally.used; ++i) {
        if (tally.slots[i].key->fontId == key->fontId) {
            tally.slots[i].weight += weight;
            tally.dominant = -1;
            return;
        }
    }
    tally.dominant = -1;
    if (tally.used < 3) {
        tally.slots[tally.used++] = FontTally::Slot{key, value, weight};
        return;
    }
    // The weights of fonts that found no slot are pooled. With slots of 5, 3 and 2, three further
    // fonts of weight 1 bring the pool to 3, which exceeds 2, so the third of them takes the
    // lightest slot with its own weight 1 and the pool starts again at 0.
    tally.overflow += weight;
    int32_t lightest = 0;
    for (int32_t i = 1; i < 3; ++i)
        if (tally.slots[i].weight < tally.slots[lightest].weight)
            lightest = i;
    if (tally.overflow > tally.slots[lightest].weight) {
        tally.slots[lightest] = FontTally::Slot{key, value, weight};
        tally.overflow = 0;
    }
}

bool FontTally_Dominant(FontTally& tally, const ReflowFontRecord** key, ReflowColorSource* value)
{
    if (tally.used == 0) {
        if (key)
            *key = nullptr;
        if (value)
            *value = nullptr;
        return false;
    }
    // The winner is cached until FontTally_Add resets it to -1. On equal weights the earlier slot
    // wins.
    if (tally.dominant < 0) {
        tally.dominant = 0;
        for (int32_t i = 1; i < tally.used; ++i)
            if (tally.slots[i].weight > tally.slots[tally.dominant].weight)
                tally.dominant = i;
    }
    if (key)
        *key = tally.slots[tally.dominant].key;
    if (value)
        *value = tally.slots[tally.dominant].value;
    return true;
}

const ReflowFontRecord* FontTally_DominantKey(FontTally& tally)
{
    const ReflowFontRecord* key = nullptr;
    FontTally_Dominant(tally, &key, nullptr);
    return key;
}

// The item owns its object until Flush hands it to a paragraph and sets the pointer to null.
ReflowItem::~ReflowItem() { delete object; }

// ---- Font resolver ----

CReflowFontResolver::CReflowFontResolver(CQuirStyleTable* table) : m_table(table) { Reset(); }

void CReflowFontResolver::Reset()
{
    // The map's keys point into m_records, so both are emptied together.
    m_map.clear();
    m_records.clear();
    m_default = nullptr;
    CQuirPieceStyle* style = nullptr;
    // Without a table or a new style the default stays null, and Resolve can then return null.
    if (!m_table || AddNewListItem72(m_table, &style) != ZEM_OK || !style)
        return;
    CQuirStyleFont font;
    font.Size = 12.0;
    if (style->AddFontEntry(font) == ZEM_OK)
        m_default = style;
}

// Returns one table style per distinct font and colour, made on first use. The default style
// stands in when there is no record, when memory runs out or when the table gives no style.
CQuirPieceStyle* CReflowFontResolver::Resolve(const ReflowFontRecord* record, ReflowColorSource source)
{
    if (!record || !m_table)
        return m_default;
    ReflowFontKey key;
    key.record = record;
    ReadReflowColor(source, key.color);
    const auto found = m_map.find(key);
    if (found != m_map.end())
        return found->second;
    try {
        // The caller's record belongs to an assembler, which may be gone before the resolver, so
        // the map key must point to a copy. The copies must not move as m_records grows.
        m_records.push_back(*record);
    } catch (const std::bad_alloc&) {
        return m_default;
    }
    key.record = &m_records.back();
    CQuirPieceStyle* style = nullptr;
    if (AddNewListItem72(m_table, &style) != ZEM_OK || !style) {
        // No map entry refers to the copy yet, so it can be dropped again.
        m_records.pop_back();
        return m_default;
    }
    CQuirStyleFont font;
    font.Name = record->faceName;
    font.Size = record->size;
    const int32_t flags = record->style;
    const bool bold = flags == 1 || flags == 16 || flags == 3 || flags == 18;
    const bool italic = flags == 2 || flags == 3 || flags == 18;
    font.Style = italic ? 1 : 0;
    font.Weight = bold ? 1 : 0;
    CQuirStyleText text;
    text.Color.SetARGB(static_cast<int32_t>(key.color[0]), static_cast<int32_t>(key.color[1]),
                       static_cast<int32_t>(key.color[2]), static_cast<int32_t>(key.color[3]));
    style->AddFontEntry(font);
    style->SetTextRecord(text);
    try {
        // A failure here costs only the sharing: the style is still returned, and the next request
        // for the same font makes another.
        m_map.emplace(key, style);
    } catch (const std::bad_alloc&) {
    }
    return style;
}

// ---- Assembler ----

namespace {

bool IsReflowObjectKind(int32_t kind) { return kind == 15 || kind == 18 || kind == 22; }

bool IsHorizontal(int32_t rotation) { return rotation == 0 || rotation == 180; }

// The thickness of a line across its reading direction: the box height for rotations 0 and 180,
// the width otherwise.
double LineExtent(const ReflowItem& item)
{
    return std::fabs(IsHorizontal(item.rotation) ? item.box[3] - item.box[1] : item.box[2] - item.box[0]);
}

// How far the current line's end reaches beyond the previous line's end, along the reading
// direction of the current line. A positive value means that the previous line stopped short.
double LineEndOffset(const ReflowItem& current, const ReflowItem& previous)
{
    switch (current.rotation) {
    case 180: return previous.box[0] - current.box[0];
    case 90: return current.box[3] - previous.box[3];
    case 270: return previous.box[1] - current.box[1];
    default: return current.box[2] - previous.box[2];
    }
}

void UniteReflowBox(double box[4], const double other[4])
{
    box[0] = std::min(box[0], other[0]);
    box[1] = std::min(box[1], other[1]);
    box[2] = std::max(box[2], other[2]);
    box[3] = std::max(box[3], other[3]);
}

// False again once EmitLine has released the chunks.
bool IsTextLine(const ReflowItem& item) { return !item.object && item.chunks; }

}  // namespace

// The page's objects go through CollectObject one after another, which gathers text lines and
// object items in m_items; Flush then arranges these, cuts them into paragraphs and appends the
// paragraphs to the output. Items never flushed are discarded by the destructor. The output and
// the resolver are borrowed; without a resolver the pieces get no style.
CReflowAssembler::CReflowAssembler(std::vector<IQuirStoryUnit*>* output, CReflowFontResolver* resolver,
                                   int32_t pageNumber, int32_t pageId)
    : m_output(output), m_resolver(resolver), m_pageNumber(pageNumber), m_pageId(pageId)
{
}

CReflowAssembler::~CReflowAssembler()
{
    delete m_paragraph;
    ClearItems();
}

void CReflowAssembler::ClearItems()
{
    for (ReflowItem* item : m_items)
        delete item;
    m_items.clear();
    // Both point into the items just deleted; left set, they would make the next text run continue
    // a line that no longer exists.
    m_line = nullptr;
    m_previous = nullptr;
}

// Looks the font up once per page object and remembers the record. Line tallies, m_objectFonts and
// m_paragraphFont all keep its address, so the elements of m_fonts must not move as more are
// added.
const ReflowFontRecord* CReflowAssembler::FontOf(CQuirPageObject* object, CQuirTextUnit& unit)
{
    const auto known = m_objectFonts.find(object);
    if (known != m_objectFonts.end())
        return known->second;
    ReflowFontRecord record;
    record.fontId = unit.Font;
    ZemFontRequest request;
    if (CZemFontCache* cache = TextFontCache(unit.GetFileContext())) {
        // Held while the font is looked up and read into the request.
        FontCacheWriteLock hold(cache);
        if (const CQuirFont* font = cache->FindFontResource(unit.Font))
            MakeFontRequest(request, font);
    }
    record.faceName = request.name;
    record.style = request.style;
    record.italicAngle = request.italicAngle;
    record.weight = request.weight;
    record.trailing = request.charmapType;
    const double a = object->CTM.a, b = object->CTM.b;
    // Scales the nominal size by the length of the matrix's x axis, so rotation does not matter:
    // size 10 with a = 0 and b = 2 gives 20.
    record.size = unit.Size * std::sqrt(a * a + b * b);
    m_fonts.push_back(record);
    m_objectFonts[object] = &m_fonts.back();
    return &m_fonts.back();
}

// Sorts by resource type: 12 goes on as text, 15, 18 and 22 become object items, and other types
// are ignored. An object item does not close the open line, so text collected after it can still
// continue that line.
void CReflowAssembler::CollectObject(CQuirPageObject* object, const float* transform)
{
    if (!object || !object->Unit)
        return;
    try {
        const int32_t kind = object->Unit->GetResourceType();
        if (kind == 12) {
            auto* unit = dynamic_cast<CQuirTextUnit*>(object->Unit);
            if (!unit)
                return;
            const CFloatMatrix& m = object->CTM;
            const float own[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
            // A transform from the caller replaces the object's own matrix for placing the text;
            // it is not combined with it.
            CollectTextRuns(object, *unit, transform ? transform : own);
            return;
        }
        if (!IsReflowObjectKind(kind))
            return;
        auto item = std::unique_ptr<ReflowItem>(new (std::nothrow) ReflowItem());
        if (!item)
            return;
        item->kind = kind;
        item->object = new (std::nothrow) CQuirPictureItem(object, m_pageId);
        if (!item->object)
            return;
        item->objectSource = object;
        if (object->BoundaryValid) {
            const CGeoRect& r = object->Boundary;
            item->box[0] = r.left, item->box[1] = r.top, item->box[2] = r.right, item->box[3] = r.bottom;
        }
        // The pointer is released only after push_back has succeeded, so an exception still frees
        // the item.
        m_items.push_back(item.get());
        item.release();
    } catch (const std::bad_alloc&) {
    }
}

// Turns each run into a chunk and either adds it to the open line or starts a new one. The open
// line outlives the call, so one line can gather runs from several page objects. False means that
// memory ran out; chunks already added stay.
bool CReflowAssembler::CollectTextRuns(CQuirPageObject* object, CQuirTextUnit& unit, const float transform[6])
{
    // Has to come before the runs are walked, since the chunks are made from them.
    EnsureMeasured(unit);
    int32_t runCount = 0;
    for (const TextRun* run = unit.FirstRun.get(); run; run = run->next.get())
        ++runCount;
    const ReflowFontRecord* font = FontOf(object, unit);
    const int32_t direction =
        unit.ReadDirection == 90 || unit.ReadDirection == 180 || unit.ReadDirection == 270 ? unit.ReadDirection : 0;
    for (TextRun* run = unit.FirstRun.get(); run; run = run->next.get()) {
        auto chunk = std::unique_ptr<CTextChunk>(new (std::nothrow) CTextChunk());
        if (!chunk)
            return false;
        MakeChunk(run, *chunk, transform, direction);
        double box[4];
        ChunkPageBox(*chunk, box);
        if (m_line && !m_items.empty() && m_previous && SameLine(*m_previous, *chunk)) {
            // A repeated chunk is dropped: it neither widens the box nor becomes m_previous.
            if (IsRepeat(*m_previous, *chunk))
                continue;
            InsertGap(*m_previous, *chunk);
            m_line->chunks->push_back(std::move(chunk));
            UniteReflowBox(m_line->box, box);
        } else {
            if (m_line) {
                auto& chunks = *m_line->chunks;
                // Settled only as the line closes, when the first chunk of the next line is known;
                // the chunk before the last is passed along if there is one.
                if (m_previous)
                    JoinHyphen(chunk.get(), *m_previous, chunks.size() > 1 ? chunks[chunks.size() - 2].get() : nullptr);
                // Records how many chunks the line holds up to this object, as a running total.
                // Three chunks from object A and then two from B give (3, A) and (5, B), from
                // which EmitLine cuts one piece per object.
                m_line->runCounts.emplace_back(chunks.size(), object);
            }
            auto line = std::unique_ptr<ReflowItem>(new (std::nothrow) ReflowItem());
            if (!line)
                return false;
            line->kind = 12;
            line->rotation = direction;
            line->chunks.reset(new (std::nothrow) std::vector<std::unique_ptr<CTextChunk>>());
            if (!line->chunks)
                return false;
            std::copy(box, box + 4, line->box);
            m_items.push_back(line.get());
            m_line = line.release();
            m_line->chunks->push_back(std::move(chunk));
            FontTally_Add(m_line->tally, font, runCount, object->DrawParamObject);
        }
        m_previous = m_line->chunks->back().get();
    }
    if (m_line)
        m_line->runCounts.emplace_back(m_line->chunks->size(), object);
    return true;
}

// Moves each object item directly behind the item whose top-left corner is nearest, so that
// pictures follow the text beside them and not the order in which they were collected.
void CReflowAssembler::PlaceObjectItems()
{
    for (size_t i = 0; i < m_items.size();) {
        ReflowItem* item = m_items[i];
        if (!item->object || item->placed) {
            ++i;
            continue;
        }
        double best = 1000000.0;
        size_t nearest = m_items.size();
        for (size_t j = 0; j < m_items.size(); ++j) {
            if (j == i)
                continue;
            // A vertical difference weighs a hundred times as much as a horizontal one: 50 across
            // counts 0.5, while 1 down counts 1.
            const double d =
                std::fabs(m_items[j]->box[0] - item->box[0]) * 0.01 + std::fabs(m_items[j]->box[1] - item->box[1]);
            if (d < best) {
                best = d;
                nearest = j;
            }
        }
        // Set before the move, so that the scan does not take up the same object again when it
        // meets it at its new place.
        item->placed = true;
        if (nearest == m_items.size()) {
            ++i;
            continue;
        }
        const bool before = nearest < i;
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
        // Both cases end up behind the nearest item. For an object at 3 with its nearest at 1, the
        // target is 2; with its nearest at 5, the erase has shifted that item to 4, so 5 is the
        // place behind it.
        const size_t target = before ? nearest + 1 : nearest;
        m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(target), item);
        // What now stands at i is looked at next (placed items are passed
        // over); an item that stayed in place is passed.
        if (target == i)
            ++i;
    }
}

// Compares each text line with the text line before it, passing over objects in between. The first
// text line has nothing to be compared with and is not marked here.
void CReflowAssembler::MarkParagraphBreaks()
{
    ReflowItem* previous = nullptr;
    for (ReflowItem* item : m_items) {
        if (!IsTextLine(*item))
            continue;
        if (previous) {
            const ReflowFontRecord *key = nullptr, *previousKey = nullptr;
            ReflowColorSource value = nullptr, previousValue = nullptr;
            const bool has = FontTally_Dominant(item->tally, &key, &value);
            const bool previousHas = FontTally_Dominant(previous->tally, &previousKey, &previousValue);
            bool starts = IsHorizontal(item->rotation) != IsHorizontal(previous->rotation);
            // A previous line that stopped well short is taken as the end of its paragraph. If it
            // ends at 150 and this one at 200 with a height of 10, then 50 > 30 and a new
            // paragraph starts.
            starts = starts || LineEndOffset(*item, *previous) > 3.0 * LineExtent(*item);
            if (has && previousHas) {
                // Sizes 10 and 10.9 stay together; 10 and 11 part.
                if (key && previousKey && std::fabs(key->size - previousKey->size) > 0.95)
                    starts = true;
                if (value && previousValue) {
                    // Both start as opaque black; they are compared only when both lines have a
                    // colour source.
                    uint32_t a[4] = {255, 0, 0, 0}, b[4] = {255, 0, 0, 0};
                    ReadReflowColor(value, a);
                    ReadReflowColor(previousValue, b);
                    starts = starts || !std::equal(a, a + 4, b);
                }
            } else if (key != previousKey) {
                // Reached when exactly one of the two lines has a dominant font.
                starts = true;
            }
            item->startsParagraph = starts;
        }
        previous = item;
    }
}

// Finishes the paragraph and passes it to the output, or deletes it when there is no output or the
// output cannot grow. Either way the member is set to null, so the destructor does not delete it a
// second time.
void CReflowAssembler::CloseParagraph()
{
    if (!m_paragraph)
        return;
    m_paragraph->Finish();
    try {
        if (m_output)
            m_output->push_back(m_paragraph);
        else
            delete m_paragraph;
    } catch (const std::bad_alloc&) {
        delete m_paragraph;
    }
    m_paragraph = nullptr;
}

// Writes a line as one text piece per source object. The line that opens a paragraph settles font
// and colour from its tally, and later lines reuse them, so small changes within a paragraph do
// not produce new styles.
void CReflowAssembler::EmitLine(ReflowItem& item, bool opened)
{
    if (opened || !m_paragraphFont) {
        m_paragraphFont = nullptr;
        m_paragraphColor = nullptr;
        FontTally_Dominant(item.tally, &m_paragraphFont, &m_paragraphColor);
    }
    CQuirPieceStyle* style = m_resolver ? m_resolver->Resolve(m_paragraphFont, m_paragraphColor) : nullptr;
    const auto& chunks = *item.chunks;
    size_t run = 0;
    CWideString text;
    auto emit = [&](CQuirPageObject* source) {
        // Cleaned before the test for emptiness, so text made up only of line breaks adds no
        // piece.
        RemoveLineBreaks(text);
        ExpandLigatures(text);
        if (text.IsEmpty())
            return;
        auto* piece = new (std::nothrow) CQuirTextPiece(text, 0, 0);
        text.Empty();
        if (!piece)
            return;
        piece->style = style;
        piece->paragraphStyle = style;
        FillTextPieceFromUnit(m_pageId, source, *piece);
        // Each piece is given the box of the whole line, even if its object supplied only part of
        // it.
        m_paragraph->AddPiece(piece, m_pageNumber, m_pageId, source ? source->ID : 0, item.box);
    };
    for (size_t i = 0; i < chunks.size(); ++i) {
        text.AppendString(chunks[i]->text);
        // A loop, because several records can carry the same count when a further object closed
        // the line without adding to it. The first takes the text, and the others find it empty
        // and add nothing.
        while (run < item.runCounts.size() && i + 1 >= item.runCounts[run].first) {
            emit(item.runCounts[run].second);
            ++run;
        }
    }
    // Chunks beyond the last recorded count go to the last recorded object.
    if (!text.IsEmpty())
        emit(item.runCounts.empty() ? nullptr : item.runCounts.back().second);
    item.chunks.reset();
}

// Objects must be placed before the loop, which writes the items in list order. The first item
// opens a paragraph whatever its mark; after that only marked items do. All items are gone
// afterwards, so the assembler can collect again.
void CReflowAssembler::Flush()
{
    PlaceObjectItems();
    MarkParagraphBreaks();
    for (ReflowItem* item : m_items) {
        const bool opens = !m_paragraph || item->startsParagraph;
        if (opens) {
            CloseParagraph();
            m_paragraph = new (std::nothrow) CReflowParagraph();
            if (!m_paragraph) {
                // The paragraphs already closed stay in the output; the remaining items are lost.
                ClearItems();
                return;
            }
        }
        if (item->object) {
            const int32_t objectId = item->objectSource ? item->objectSource->ID : 0;
            m_paragraph->AddPiece(item->object, m_pageNumber, m_pageId, objectId, item->box);
            // The paragraph has taken the object over, so the item's destructor must not delete
            // it.
            item->object = nullptr;
        } else if (item->chunks) {
            EmitLine(*item, opens);
        }
    }
    CloseParagraph();
    ClearItems();
}

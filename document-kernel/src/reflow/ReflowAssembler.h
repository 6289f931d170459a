#pragma once
// The reflow of one page into paragraphs: CReflowAssembler gathers the text
// runs of the page's text units into lines (a font tally per line) and the
// page's pictures, tables and composite units into object items, places the
// objects after their nearest item, marks where paragraphs start and makes a
// CReflowParagraph of each. CReflowFontResolver maps the fonts met to piece
// styles of a style table.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "base/WideString.h"

class CQuirDrawParam;
class CQuirPageObject;
class CQuirPieceStyle;
class CQuirReflowItem;
class CQuirTextUnit;
class CReflowParagraph;
class IQuirStoryUnit;
struct CQuirStyleTable;
struct CTextChunk;

// The font of a text unit as reflow keys compare it.
struct ReflowFontRecord {
    int32_t fontId = 0;
    CWideString faceName;
    int32_t style = 0;  // 1 bold, 2 italic, 16 heavy, 32 explicit angle and weight
    int32_t italicAngle = 0;
    int32_t weight = 400;
    double size = 0.0;
    int32_t trailing = 0;
};

// The colour of a line comes from its page object's draw parameter.
using ReflowColorSource = const CQuirDrawParam*;

// A font record with a colour: alpha, red, green, blue.
struct ReflowFontKey {
    const ReflowFontRecord* record = nullptr;
    uint32_t color[4] = {255, 0, 0, 0};
};

// Fills the colour words from the source's fill colour; the default stays
// without one.
void ReadReflowColor(ReflowColorSource source, uint32_t color[4]);
// The map order: descending by colour bytes, size (0.0001 apart), style
// flags, trailing value and face name. A key without a record orders last.
bool ReflowFontKeyLess(const ReflowFontKey& a, const ReflowFontKey& b);

// Up to three fonts of a line with their weights; the rest weigh in the
// overflow, which takes the lightest slot once it outweighs it.
struct FontTally {
    struct Slot {
        const ReflowFontRecord* key = nullptr;
        ReflowColorSource value = nullptr;
        int32_t weight = 0;
    };
    Slot slots[3];
    int32_t overflow = 0;
    int32_t used = 0;
    int32_t dominant = -1;
};

void FontTally_Add(FontTally& tally, const ReflowFontRecord* key, int32_t weight, ReflowColorSource value);
// The heaviest slot (the first of equal ones), found once; false with null
// key and value for an empty tally.
bool FontTally_Dominant(FontTally& tally, const ReflowFontRecord** key, ReflowColorSource* value);
const ReflowFontRecord* FontTally_DominantKey(FontTally& tally);

// One line of text or one object of a page.
struct ReflowItem {
    ReflowItem() = default;
    ~ReflowItem();
    ReflowItem(const ReflowItem&) = delete;
    ReflowItem& operator=(const ReflowItem&) = delete;

    int32_t kind = 0;  // 12 text; 15, 18 or 22 an object
    double box[4] = {};
    int32_t rotation = 0;
    CQuirReflowItem* object = nullptr;  // owned until handed to a paragraph
    CQuirPageObject* objectSource = nullptr;
    std::unique_ptr<std::vector<std::unique_ptr<CTextChunk>>> chunks;
    bool startsParagraph = false;
    FontTally tally;
    bool placed = false;
    // Per page object whose text went into the line: the line's chunk count
    // once it was added.
    std::vector<std::pair<size_t, CQuirPageObject*>> runCounts;
};

class CReflowFontResolver {
public:
    // The default entry (no font, size 12.0) is made in the table; without
    // a table, or when it cannot be made, unknown fonts resolve to null.
    explicit CReflowFontResolver(CQuirStyleTable* table);
    CReflowFontResolver(const CReflowFontResolver&) = delete;
    CReflowFontResolver& operator=(const CReflowFontResolver&) = delete;

    // The piece style of a font in a colour, appended to the table the first
    // time the pair is met.
    CQuirPieceStyle* Resolve(const ReflowFontRecord* record, ReflowColorSource source);
    CQuirPieceStyle* GetDefaultStyle() const { return m_default; }
    CQuirStyleTable* GetTable() const { return m_table; }
    // Forgets every entry and makes the default again (the table emptied by
    // the caller).
    void Reset();

private:
    struct KeyLess {
        bool operator()(const ReflowFontKey& a, const ReflowFontKey& b) const { return ReflowFontKeyLess(a, b); }
    };
    CQuirStyleTable* m_table;
    CQuirPieceStyle* m_default = nullptr;
    std::deque<ReflowFontRecord> m_records;
    std::map<ReflowFontKey, CQuirPieceStyle*, KeyLess> m_map;
};

class CReflowAssembler {
public:
    // Paragraphs go to `output`; their pieces carry the page's number and ID.
    CReflowAssembler(std::vector<IQuirStoryUnit*>* output, CReflowFontResolver* resolver, int32_t pageNumber,
                     int32_t pageId);
    ~CReflowAssembler();
    CReflowAssembler(const CReflowAssembler&) = delete;
    CReflowAssembler& operator=(const CReflowAssembler&) = delete;

    // A page object of the page: text units give lines, pictures, composite
    // units and tables object items, other units nothing. `transform` is the
    // object's placement on the page (its CTM when null).
    void CollectObject(CQuirPageObject* object, const float* transform = nullptr);
    // False when a chunk or a line cannot be made.
    bool CollectTextRuns(CQuirPageObject* object, CQuirTextUnit& unit, const float transform[6]);
    // Objects after their nearest items, paragraph starts, then the
    // paragraphs themselves; the items are cleared.
    void Flush();

    // Steps of Flush, exposed for tests.
    void PlaceObjectItems();
    void MarkParagraphBreaks();
    const std::vector<ReflowItem*>& GetItems() const { return m_items; }

private:
    const ReflowFontRecord* FontOf(CQuirPageObject* object, CQuirTextUnit& unit);
    void EmitLine(ReflowItem& item, bool opened);
    void CloseParagraph();
    void ClearItems();

    std::vector<IQuirStoryUnit*>* m_output;
    CReflowFontResolver* m_resolver;
    std::vector<ReflowItem*> m_items;
    CReflowParagraph* m_paragraph = nullptr;
    int32_t m_pageNumber;
    int32_t m_pageId;
    CTextChunk* m_previous = nullptr;
    ReflowItem* m_line = nullptr;
    const ReflowFontRecord* m_paragraphFont = nullptr;
    ReflowColorSource m_paragraphColor = nullptr;
    std::deque<ReflowFontRecord> m_fonts;
    std::map<const CQuirPageObject*, const ReflowFontRecord*> m_objectFonts;
};

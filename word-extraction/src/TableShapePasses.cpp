// The shape and table walkers of the structure pass: one item per floating
// shape, one per table and page it covers.
#include "WordExtractor.h"

namespace docinfo {
namespace {

// Left padding Word reports as 0 for tables laid out without one.
constexpr float kDefaultLeftPadding = 5.4f;
// Paddings taken when the table cannot report its own.
constexpr float kFallbackPadding = 10.0f;

float FloatOf(const DispatchDriver& object, int32_t dispId, const char* member)
{
    return float(object.Get(dispId, member).AsDouble(member));
}

// Any non-zero addOnePage adds exactly 1. The dispatch id tells a range (313) from the selection
// (401).
int32_t PageOf(const DispatchDriver& object, int32_t dispId, int32_t addOnePage)
{
    return Information(object, dispId, word::kInfoPage).AsInt32("Information") + (addOnePage ? 1 : 0);
}

// The alignment of a table's first-cell paragraphs, set to 0 while the
// table is measured and put back when the guard goes, on errors too: the
// user's live document must not keep the change.
class AlignmentGuard {
public:
    // The old value is read before the 0 is written. If either call throws, the object was never
    // built, so its destructor does not run and nothing is put back.
    explicit AlignmentGuard(DispatchDriver paragraphs) : m_paragraphs(std::move(paragraphs))
    {
        m_saved = m_paragraphs.Get(word::kAlignment, "Alignment");
        m_paragraphs.Put(word::kAlignment, "Alignment", int32_t(0));
        m_changed = true;
    }
    // A copy would put the alignment back a second time, possibly after a later change.
    AlignmentGuard(const AlignmentGuard&) = delete;
    AlignmentGuard& operator=(const AlignmentGuard&) = delete;
    // The normal road: a failing restore is the pass's failure.
    void Restore()
    {
        // Cleared before the call, so that the destructor does not try again when this restore
        // throws.
        m_changed = false;
        m_paragraphs.Put(word::kAlignment, "Alignment", m_saved);
    }
    ~AlignmentGuard()
    {
        if (!m_changed)
            return;
        // The destructor may run while another exception unwinds, and an exception leaving it
        // would end the process, so a failing restore is dropped here.
        try {
            m_paragraphs.Put(word::kAlignment, "Alignment", m_saved);
        } catch (const platform::automation::AutomationError&) {
        }
    }

private:
    DispatchDriver m_paragraphs;
    // Kept as the variant Word returned and handed back without conversion.
    AutoVariant m_saved;
    bool m_changed = false;
};

struct Paddings {
    float left = kFallbackPadding, bottom = kFallbackPadding, right = kFallbackPadding;
};

// The four reads stand or fall together: one failure gives 10 on all sides, never a mix of read
// and fallback values. The top padding is not stored, but its failure counts as well.
Paddings ReadPaddings(const DispatchDriver& table)
{
    Paddings pad;
    try {
        const float left = FloatOf(table, word::kLeftPadding, "LeftPadding");
        FloatOf(table, word::kTopPadding, "TopPadding");
        const float bottom = FloatOf(table, word::kBottomPadding, "BottomPadding");
        const float right = FloatOf(table, word::kRightPadding, "RightPadding");
        pad = Paddings{left, bottom, right};
    } catch (const platform::automation::AutomationError&) {
        pad = Paddings{};
    }
    // A left padding of 0 becomes 5.4; the fallback of 10 passes unchanged.
    if (pad.left < 0.00001f)
        pad.left = kDefaultLeftPadding;
    return pad;
}

// What the tables of one walk share. It holds references to the extractor and the counter, so it
// must not outlive the WalkTables call, which fills it in member order.
struct TableWalk {
    CWordInfoExtractor& extractor;
    DispatchDriver window, zoom, shapes;
    ScreenScale scale{};
    int32_t keepWindow = 0, addOnePage = 0;
    int32_t& counter;
};

// The box of a table on one page: the whole table measured on the screen,
// else from its first and last cells.
void MeasureOnePageTable(TableWalk& walk, const DispatchDriver& tableRange, const DispatchDriver& firstRange,
                         const DispatchDriver& lastRange, const DispatchDriver& lastCell, const Paddings& pad,
                         float& x, float& y, float& w, float& h)
{
    // Screen distances are pixels and the boxes are points: at 96 dpi the scale is 0.75, so a
    // table 200 pixels right of the page corner gets x = 150.
    const double sx = walk.scale.x, sy = walk.scale.y;
    try {
        // The table must be selected first, because PageCorner measures the page that holds the
        // selection. The outputs are set only after the last Word call, so a failure leaves them
        // untouched for the second attempt.
        SelectItem(tableRange);
        const ScreenRect r = GetScreenRect(walk.window, tableRange);
        const ScreenPoint corner = PageCorner(walk.window, walk.shapes);
        x = float((r.left - corner.x) * sx);
        y = float((r.top - corner.y) * sy);
        w = float(r.width * sx);
        h = float(r.height * sy);
        return;
    } catch (const platform::automation::AutomationError&) {
    }
    try {
        SelectItem(lastRange);
        const ScreenRect last = GetScreenRect(walk.window, lastRange);
        const float cellWidth = CellWidth(lastCell);
        const ScreenRect first = GetScreenRect(walk.window, firstRange);
        // The last cell's width is in points already and is not scaled. With left edges at 100 and
        // 300 pixels, a scale of 0.75, a cell width of 80 and a right padding of 5.4, w is 150 +
        // 80 + 5.4 = 235.4.
        w = float((last.left - first.left) * sx) + cellWidth + pad.right;
        h = float((last.top + last.height - first.top) * sy);
        // If the corner cannot be had, w and h are already set while x and y stay 0, and the
        // caller stores that box.
        const ScreenPoint corner = PageCorner(walk.window, walk.shapes);
        x = float((first.left - corner.x) * sx);
        y = float((first.top - corner.y) * sy);
    } catch (const platform::automation::AutomationError&) {
    }
}

// Stores one item for a table on a single page, else one per page from its first to its last cell.
// An automation error that is not caught inside ends the whole table walk, and the guard then puts
// the alignment back.
void WalkOneTable(TableWalk& walk, const DispatchDriver& table)
{
    CWordInfoExtractor& extractor = walk.extractor;
    // The pixel scale takes no account of zoom, so measuring needs 100 percent.
    walk.zoom.Put(word::kPercentage, "Percentage", int32_t(100));
    if (walk.keepWindow == 0)
        walk.window.Put(word::kWindowState, "WindowState", int32_t(2));
    const DispatchDriver tableRange = table.GetObject(word::kRange, "Range");
    const DispatchDriver cells = tableRange.GetObject(word::kCells, "Cells");
    const DispatchDriver firstCell = cells.CallObject(word::kItem, "Item", {int32_t(1)});
    // Items count from 1, so Count itself is the index of the last cell.
    const DispatchDriver lastCell =
        cells.CallObject(word::kItem, "Item", {cells.Get(word::kCount, "Count").AsInt32("Count")});
    const DispatchDriver firstRange = firstCell.GetObject(word::kRange, "Range");
    const DispatchDriver lastRange = lastCell.GetObject(word::kRange, "Range");
    // Must stand before the measuring and live until Restore, as the boxes are taken with the
    // alignment at 0.
    AlignmentGuard alignment(firstRange.GetObject(word::kSelectionParagraphs, "Paragraphs"));

    const int32_t firstPage = PageOf(firstRange, word::kRangeInformation, walk.addOnePage);
    const int32_t lastPage = PageOf(lastRange, word::kRangeInformation, walk.addOnePage);
    const Paddings pad = ReadPaddings(table);
    ParagraphBox item;
    item.type = 1;
    if (firstPage == lastPage) {
        float x = 0, y = 0, w = 0, h = 0;
        MeasureOnePageTable(walk, tableRange, firstRange, lastRange, lastCell, pad, x, y, w, h);
        // The padding moves the box to the left without widening it: x = 72, padding 5.4 and w =
        // 400 give the edges 66.6 and 466.6.
        item.srcLeft = x - pad.left;
        item.srcRight = item.srcLeft + w;
        item.srcTop = y;
        item.srcBottom = y + h + pad.bottom;
        AddItemToPage(extractor, firstPage, item, firstRange);
        ++walk.counter;
    } else {
        const int32_t span = lastPage - firstPage;
        // Information gives the position in points, so no screen scale is applied here.
        const float startX =
            float(Information(tableRange, word::kRangeInformation, word::kInfoX).AsDouble("Information")) - pad.left;
        const float startY =
            float(Information(tableRange, word::kRangeInformation, word::kInfoY).AsDouble("Information"));
        // Moves the selection to the last page, so that the corner below is the one of that page.
        SelectItem(lastRange);
        // When the last cell cannot be measured, the table's start position stands in for its end.
        float endBottom = startY, endLeft = startX;
        try {
            const ScreenRect r = GetScreenRect(walk.window, lastRange);
            const ScreenPoint corner = PageCorner(walk.window, walk.shapes);
            endBottom = float((r.top + r.height - corner.y) * walk.scale.y);
            endLeft = float((r.left - corner.x) * walk.scale.x);
        } catch (const platform::automation::AutomationError&) {
            endBottom = startY;
            endLeft = startX;
        }
        const float right = CellWidth(lastCell) + endLeft + pad.right;
        float textTop = 0, textBottom = 0, textLeft = 0, textRight = 0;
        // The first part has only isNext set, the middle parts both flags, the last part only
        // isPreviors.
        item.isNext = 1;
        item.srcTop = startY;
        item.srcLeft = startX;
        item.srcRight = right;
        // No bottom is set before this call, which ends the stored item at the text bottom. It
        // also hands back the page's text area, from which the following parts take their top and
        // bottom.
        AddFirstPartToPage(extractor, firstPage, textTop, textBottom, textLeft, textRight, item, firstRange);
        ++walk.counter;
        item.isPreviors = 1;
        item.srcTop = textTop;
        item.srcBottom = textBottom;
        // Only the pages between the ends: for pages 3 to 6 the span is 3 and k gives pages 4 and
        // 5, so the table adds 4 items in all.
        for (int32_t k = 1; k < span; ++k) {
            AddItemToPage(extractor, firstPage + k, item, firstRange);
            ++walk.counter;
        }
        item.isNext = 0;
        // The last part still starts at the text top and ends below the last cell by the bottom
        // padding.
        item.srcBottom = endBottom + pad.bottom;
        AddItemToPage(extractor, lastPage, item, lastRange);
        ++walk.counter;
    }
    alignment.Restore();
}

}  // namespace

// Selects each floating shape in turn, takes page and corner from that selection, and stores one
// item per shape. It changes the selection, the zoom and, with keepWindow 0, the window state, and
// does not put them back.
void WalkShapes(const DispatchDriver& document, CWordInfoExtractor& extractor, const DispatchDriver& application,
                int32_t keepWindow, int32_t addOnePage, int32_t& counter)
{
    const DispatchDriver shapes = document.GetObject(word::kShapes, "Shapes");
    const int32_t n = shapes.Get(word::kCount, "Count").AsInt32("Count");
    if (n <= 0)
        return;
    const ScreenScale scale = CurrentScreenScale();
    const DispatchDriver window = document.GetObject(word::kActiveWindow, "ActiveWindow");
    const DispatchDriver zoom = window.GetObject(word::kView, "View").GetObject(word::kZoom, "Zoom");
    zoom.Put(word::kPercentage, "Percentage", int32_t(100));
    for (int32_t k = 1; k <= n; ++k) {
        zoom.Put(word::kPercentage, "Percentage", int32_t(100));
        if (keepWindow == 0)
            window.Put(word::kWindowState, "WindowState", int32_t(2));
        const DispatchDriver shape = shapes.CallObject(word::kItem, "Item", {k});
        // The optional argument of Select is passed as missing.
        std::vector<AutoArg> select = {{AutoVariant::MissingArgument(), true}};
        shape.Call(word::kShapeSelect, "Select", select);
        const DispatchDriver selection = application.GetObject(word::kSelection, "Selection");
        const int32_t page = PageOf(selection, word::kSelectionInformation, addOnePage);
        // The marker goes into the collection being walked, but is deleted before the next Item
        // call, so k and n stay valid. This line is outside the try: a failure here ends the walk.
        const ScreenPoint corner = PageCorner(window, shapes);
        ParagraphBox item;
        item.type = 4;
        try {
            const ScreenRect r = GetScreenRect(window, shape);
            item.srcLeft = float((r.left - corner.x) * scale.x);
            item.srcTop = float((r.top - corner.y) * scale.y);
            // With r.left 300, a corner at 100, a width of 40 and a scale of 0.75, the left edge
            // is 150 and the right edge 180.
            item.srcRight = item.srcLeft + float(r.width * scale.x);
            item.srcBottom = item.srcTop + float(r.height * scale.y);
        } catch (const platform::automation::AutomationError&) {
            // A shape that cannot be measured is still stored and counted, with an empty box; the
            // reset also clears the type, so it is set again.
            item = ParagraphBox{};
            item.type = 4;
        }
        AddItemToPage(extractor, page, item, selection.GetObject(word::kSelectionRange, "Range"));
        ++counter;
    }
}

void WalkTables(const DispatchDriver& document, CWordInfoExtractor& extractor, int32_t keepWindow,
                int32_t addOnePage, int32_t& counter)
{
    const DispatchDriver tables = document.GetObject(word::kTables, "Tables");
    const int32_t n = tables.Get(word::kCount, "Count").AsInt32("Count");
    if (n <= 0)
        return;
    // The three empty drivers are filled just below, before the first table is walked. The scale
    // is read once for all tables.
    TableWalk walk{extractor, {}, {}, {}, CurrentScreenScale(), keepWindow, addOnePage, counter};
    walk.window = document.GetObject(word::kActiveWindow, "ActiveWindow");
    walk.zoom = walk.window.GetObject(word::kView, "View").GetObject(word::kZoom, "Zoom");
    walk.zoom.Put(word::kPercentage, "Percentage", int32_t(100));
    walk.shapes = document.GetObject(word::kShapes, "Shapes");
    for (int32_t k = 1; k <= n; ++k)
        WalkOneTable(walk, tables.CallObject(word::kItem, "Item", {k}));
}

}  // namespace docinfo

// The Word paragraph areas of a printed page.
#include "FlowRegions.h"

#include <algorithm>
#include <cmath>

#include "PrintEnv.h"
#include "PrnQUIRDoc.h"
#include "PrnQUIRPage.h"
#include "WordInfoLibrary.h"
#include "qob/QOBPage.h"
#include "qob/QOBResource.h"
#include "qob/objects/CompositeUnit.h"
#include "qob/objects/GraphicUnit.h"
#include "qob/objects/Layer.h"

namespace {

// Points to page units.
constexpr double kFlowPointUnits = 3.5277777777777772;
// A table area grows by this on every side.
constexpr double kTableMargin = 6.645;
// At most this many areas are read for one page.
constexpr int32_t kMaxPageAreas = 1 << 16;

// Converts a size in points to page units of 0.1 mm: 12 pt gives 12 * 25.4 / 72 / 0.1 = 42.33. A
// size that is not finite gives 0, which shrinks the glyph tests to the origin point itself.
double EmOf(double size)
{
    return std::isfinite(size) ? size * 25.4 / 72 / 0.1 : 0.0;
}

// An entry made without a font never matches, so the first text after a picture or a path-only
// entry starts an entry of its own. Sizes are compared with a tolerance because they are doubles.
bool SameStyle(const FlowEntry& entry, const FontRecord& font, const TextRecord& run)
{
    const std::u16string face = printcap::FieldText(font.faceName, 128);
    return entry.color == run.color && entry.bold == font.bold && entry.italic == font.italic &&
           std::fabs(entry.size - run.size) < 0.0001 && entry.hasFace && entry.face == face;
}

// The new entry has neither a face nor a block; the caller has to supply the block, through
// NewBlock or MakeFrame, before objects can go into it.
FlowEntry EntryOf(const FlowRegion& region)
{
    FlowEntry entry;
    entry.align = region.align;
    entry.kind = region.kind;
    return entry;
}

// A NaN edge would make every comparison in Holds false and upset the ordering by top, so such
// values become 0.
double FiniteValue(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

}  // namespace

// Asks the library twice: the first call passes no record buffer and yields the count and the body
// area, the second fills a buffer of that size. The records then become regions in a chain whose
// order BuildFlowStructure later follows.
void CFlowPage::ReadFlowInfo()
{
    CPrnQUIRDoc& document = *m_page.Document();
    CWordInfoLibrary& library = document.WordInfo();
    const std::u16string& path = document.WordInfoFile();
    const int32_t number = m_page.Index() + 1;
    int32_t count = 0;
    PageInfoRecord area {};
    const bool loaded = library.Load();
    library.StartParser();
    const bool read = loaded && library.structByPage && !path.empty() &&
                      library.structByPage(path.c_str(), number, &count, nullptr, &area);
    if (read)
        document.Log().Write("读取版心流式信息成功！");
    // A page without usable areas takes the body box kept in the document and has no regions, so
    // the block lookups return null for it.
    if (!read || count <= 0 || count > kMaxPageAreas) {
        m_page.SetBodyBox(document.FirstBodyBox());
        return;
    }
    const double k = kFlowPointUnits;
    const double body[4] = {FiniteValue(area.left) * k, FiniteValue(area.top) * k, FiniteValue(area.right) * k,
                            FiniteValue(area.bottom) * k};
    m_page.SetBodyBox(body);
    // Page 0 provides the fallback box used above, so it has to be read before the pages that may
    // need it.
    if (m_page.Index() == 0)
        document.SetFirstBodyBox(body);
    // The page box takes x, y, width and height, whereas body holds left, top, right and bottom.
    if (IQOBPage* page = m_page.BuilderPage())
        page->SetPageBox(QOB_BOX_CONTENT, QOBPageBox{body[0], body[1], body[2] - body[0], body[3] - body[1]});

    std::vector<ParagraphInfoRecord> records(static_cast<size_t>(count));
    if (!library.structByPage(path.c_str(), number, &count, records.data(), &area))
        return;
    // The second call writes count again. Clamping keeps it within the buffer: with 5 records
    // allocated, an answer of 7 is cut to 5 and one of -1 becomes 0.
    records.resize(size_t(std::clamp<int32_t>(count, 0, int32_t(records.size()))));
    document.Log().Write("读取段落流式信息成功！");
    // Tracks the region inserted last, whatever its type, so a paragraph read after a table is
    // linked directly behind that table. List iterators stay valid across insertions, which this
    // and m_current rely on.
    Region previous = m_regions.end();
    for (const ParagraphInfoRecord& record : records) {
        FlowRegion region;
        region.left = FiniteValue(record.left) * k;
        region.top = FiniteValue(record.top) * k;
        region.right = FiniteValue(record.right) * k;
        region.bottom = FiniteValue(record.bottom) * k;
        region.wordType = record.type;
        switch (record.type) {
        case 1:
            region.kind = kFlowTable;
            // The wider box lets glyph boxes that reach slightly over the table's edge still pass
            // the containment tests.
            region.left -= kTableMargin;
            region.top -= kTableMargin;
            region.right += kTableMargin;
            region.bottom += kTableMargin;
            break;
        case 2:
            region.kind = kFlowPicture;
            break;
        case 3:
            region.kind = kFlowFormula;
            break;
        default:
            region.kind = kFlowParagraph;
            break;
        }
        region.align = record.align;
        region.continuesPrevious = record.isPrevious;
        region.continuesNext = record.isNext;
        region.listNumber = record.isListNum;
        Region at;
        if (m_regions.empty()) {
            at = m_regions.insert(m_regions.end(), std::move(region));
        } else if (record.type == 1 || record.type == 4) {
            // Tables (and Word's type 4) by their top.
            if (m_regions.front().top > region.top) {
                at = m_regions.insert(m_regions.begin(), std::move(region));
            } else {
                Region after = m_regions.begin();
                // Finds the first gap where this top fits: with tops 10, 50 and 90, a table at 60
                // goes behind 50. Equal tops put the new region behind the existing one. The front
                // region is known not to lie lower, so a gap is always found, if need be at the
                // end of the list.
                for (Region r = m_regions.begin(); r != m_regions.end(); ++r) {
                    const Region next = std::next(r);
                    if (!(r->top > region.top) && (next == m_regions.end() || next->top > region.top)) {
                        after = r;
                        break;
                    }
                }
                at = m_regions.insert(std::next(after), std::move(region));
            }
        } else {
            // Right after the region read before it.
            at = m_regions.insert(previous == m_regions.end() ? m_regions.end() : std::next(previous),
                                  std::move(region));
        }
        previous = at;
    }
    // No region has received an object yet; the lookups below move this as objects are printed.
    m_current = m_regions.end();
}

// Mode 1 inserts the block at the given number, any other mode appends it. The result is null when
// the page has no content layer or the layer gives no block, so callers have to test it.
IQOBPageBlock* CFlowPage::NewBlock(const FlowRegion& region, int32_t mode, int32_t number)
{
    IQOBLayer* layer = m_page.ContentLayer();
    IQOBPageBlock* block = !layer ? nullptr : mode == 1 ? layer->InsertPageBlock(number) : layer->AddPageBlock();
    if (block)
        block->SetBoundary(QOBRect{region.left, region.top, region.right, region.bottom});
    return block;
}

// Builds the container of a table or formula: a composite unit with a layer of its own, shown
// through a reference in an ordinary page block. The region's last entry then keeps both blocks,
// the outer one for the structure and the inner one for printed objects. On failure the reason is
// left in m_error.
bool CFlowPage::MakeFrame(FlowRegion& region)
{
    if (region.entries.empty()) {
        m_error = kPrintNoStructureObject;
        return false;
    }
    FlowEntry& entry = region.entries.back();
    IQOBObjectFactory* factory = m_page.Document()->Factory();
    // Each step runs only if the one before it succeeded, and the checks after the chain sort the
    // failures: a missing object or resource gives kPrintNoObject, a missing layer or block
    // kPrintNoLayer.
    auto* frame = factory ? static_cast<IQOBCGU*>(factory->CreateObject(QOB_KIND_COMPOSITE_UNIT)) : nullptr;
    auto* reference = frame ? static_cast<IQOBGraphicRef*>(factory->CreateObject(QOB_KIND_GRAPHIC_REF)) : nullptr;
    IQOBLayerList* content = frame ? frame->GetContent() : nullptr;
    IQOBLayer* layer = content ? content->AddLayer() : nullptr;
    IQOBPageBlock* block = reference && layer ? NewBlock(region, 0, 0) : nullptr;
    if (!frame || !reference || !m_page.Resources()) {
        m_error = kPrintNoObject;
        return false;
    }
    if (!layer || !block) {
        m_error = kPrintNoLayer;
        return false;
    }
    frame->SetWidth(region.right - region.left);
    frame->SetHeight(region.bottom - region.top);
    m_page.Resources()->AddObject(frame);
    reference->SetGraphicUnit(frame);
    // The matrix only shifts, placing the frame's own 0,0 at the region's top left corner. That is
    // why the lookups hand this corner back as origin for objects put into the inner block.
    const float ctm[6] = {1, 0, 0, 1, float(region.left), float(region.top)};
    reference->SetCTM(ctm);
    if (m_page.Document()->QUIRVersion() == 0)
        reference->SetBoundary(QOBRect{region.left, region.top, region.right, region.bottom});
    block->AddPageObject(reference);
    entry.block = block;
    entry.inner = layer->AddPageBlock();
    if (!entry.inner) {
        m_error = kPrintNoLayer;
        return false;
    }
    entry.inner->SetBoundary(QOBRect{region.left, region.top, region.right, region.bottom});
    return true;
}

// Estimates the glyph box from the baseline origin: one em wide, 0.85 em above and 0.15 em below.
// With em 40 at (100, 200) the corners are (100, 166) and (140, 206), and both have to lie inside.
bool CFlowPage::GlyphBoxIn(const FlowRegion& region, double x, double y, double em)
{
    return printcap::PointInRect(x, y - 0.85 * em, region.left, region.top, region.right, region.bottom) &&
           printcap::PointInRect(x + em, y + 0.15 * em, region.left, region.top, region.right, region.bottom);
}

// Boxed regions need the whole glyph box inside; for the others the origin or the point half an em
// to its right is enough.
bool CFlowPage::InRegion(const FlowRegion& region, double x, double y, double em) const
{
    return region.IsBoxed() ? GlyphBoxIn(region, x, y, em) : region.Holds(x, y) || region.Holds(x + em / 2, y);
}

// Picks a region first, then a block in it. Outside tables and formulas, runs of one style share
// the last entry's block and a change of style opens a new one; inside them, all runs go into the
// frame's inner block. Null means that no region takes the run.
IQOBPageBlock* CFlowPage::TextBlock(const TextRecord& run, const FontRecord& font, double origin[2])
{
    origin[0] = origin[1] = 0;
    if (m_regions.empty())
        return nullptr;
    // A run with a matrix carries its position in the translation elements 4 and 5.
    const double x = run.matrixFlag ? run.matrix[4] : run.originX;
    const double y = run.matrixFlag ? run.matrix[5] : run.originY;
    const double em = EmOf(run.size);
    Region region = m_regions.end();
    // The current region is kept while it holds the origin, so overlapping areas do not pull
    // consecutive runs apart.
    if (m_current != m_regions.end() && !m_current->entries.empty() && m_current->Holds(x, y)) {
        region = m_current;
    } else {
        // There is no break, so the last matching region in the chain wins; ImageBlock and
        // PathBlock take the first. The half-em probe catches runs that start just left of their
        // area.
        for (Region r = m_regions.begin(); r != m_regions.end(); ++r)
            if (r->Holds(x, y) || r->Holds(x + em / 2, y))
                region = r;
        // A list number may stand beside its area, so only the vertical range is compared here.
        if (region == m_regions.end())
            for (Region r = m_regions.begin(); r != m_regions.end(); ++r)
                if (r->listNumber && r->top <= y && y <= r->bottom)
                    region = r;
    }
    if (region == m_regions.end())
        return nullptr;
    if (!region->IsBoxed()) {
        m_current = region;
        if (region->entries.empty() || !SameStyle(region->entries.back(), font, run) || !region->entries.back().block) {
            FlowEntry entry = EntryOf(*region);
            entry.face = printcap::FieldText(font.faceName, 128);
            entry.hasFace = true;
            entry.italic = font.italic;
            entry.bold = font.bold;
            entry.size = run.size;
            entry.color = run.color;
            entry.block = NewBlock(*region, 0, 0);
            // The entry is stored only once its block exists, so a failure leaves no empty entry
            // behind in the region.
            if (!entry.block)
                return nullptr;
            region->entries.push_back(std::move(entry));
        }
        return region->entries.back().block;
    }
    // Tables and formulas: the run's glyph box must lie inside; the
    // following boxed regions are tried in turn, a paragraph holding the
    // point ends the search.
    for (Region r = region; r != m_regions.end(); ++r) {
        if (!r->IsBoxed()) {
            if (r->Holds(x, y))
                return nullptr;
            continue;
        }
        if (!GlyphBoxIn(*r, x, y, em))
            continue;
        m_current = r;
        if (r->entries.empty())
            r->entries.push_back(EntryOf(*r));
        // The frame is made for the first object of the region; later objects find the block set
        // and reuse the inner one.
        if (!r->entries.back().block && !MakeFrame(*r))
            return nullptr;
        origin[0] = r->left;
        origin[1] = r->top;
        return r->entries.back().inner;
    }
    return nullptr;
}

IQOBPageBlock* CFlowPage::ImageBlock(double x0, double y0, double x1, double y1, int32_t mode, int32_t blockNumber,
                                     double origin[2])
{
    origin[0] = origin[1] = 0;
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    // Accepting the centre alone keeps a picture slightly larger than its area: for an area from 0
    // to 100 both ways, an image from (-5, -5) to (105, 105) fails on its corners but passes with
    // (50, 50).
    auto holds = [&](const FlowRegion& r) { return (r.Holds(x0, y0) && r.Holds(x1, y1)) || r.Holds(cx, cy); };
    Region region = m_regions.end();
    // Tells a region found by searching from the one already in use. Only the former is retyped as
    // a picture; an image placed amid a region's text leaves the region's kind alone.
    bool fromChain = false;
    if (m_current != m_regions.end() && !m_current->entries.empty() && holds(*m_current)) {
        region = m_current;
    } else {
        region = std::find_if(m_regions.begin(), m_regions.end(), holds);
        fromChain = true;
    }
    if (region == m_regions.end())
        return nullptr;
    m_current = region;
    if (!region->IsBoxed()) {
        // All of the region's pieces are then typed as pictures.
        if (fromChain)
            region->kind = kFlowPicture;
        // Each image gets an entry and a block of its own. As it has no face, text that follows
        // cannot join it and opens another entry, which keeps the pieces in printing order.
        FlowEntry entry = EntryOf(*region);
        entry.kind = kFlowPicture;
        entry.block = NewBlock(*region, mode, blockNumber);
        if (!entry.block)
            return nullptr;
        region->entries.push_back(std::move(entry));
        return region->entries.back().block;
    }
    // The centre is not enough for a frame: both corners have to lie inside the table or formula.
    if (!printcap::PointInRect(x0, y0, region->left, region->top, region->right, region->bottom) ||
        !printcap::PointInRect(x1, y1, region->left, region->top, region->right, region->bottom))
        return nullptr;
    if (region->entries.empty())
        region->entries.push_back(EntryOf(*region));
    if (!region->entries.back().block && !MakeFrame(*region))
        return nullptr;
    origin[0] = region->left;
    origin[1] = region->top;
    return region->entries.back().inner;
}

// In an unboxed region the path joins the last entry's block and so stays with what was printed
// there before. In a table or formula it goes into the frame, provided all its points lie inside.
IQOBPageBlock* CFlowPage::PathBlock(double cx, double cy, const std::vector<double>& points, double origin[2])
{
    origin[0] = origin[1] = 0;
    Region region = m_regions.end();
    if (m_current != m_regions.end() && !m_current->entries.empty() && m_current->Holds(cx, cy)) {
        region = m_current;
    } else {
        region = std::find_if(m_regions.begin(), m_regions.end(),
                              [&](const FlowRegion& r) { return r.Holds(cx, cy); });
        if (region == m_regions.end())
            return nullptr;
        // Guarantees that back() below has an element; the other branch has already required a
        // non-empty list.
        if (region->entries.empty())
            region->entries.push_back(EntryOf(*region));
    }
    m_current = region;
    // This reference points into the vector, so nothing may be appended to entries while it is in
    // use. MakeFrame only fills in this same entry.
    FlowEntry& entry = region->entries.back();
    if (!region->IsBoxed()) {
        if (!entry.block)
            entry.block = NewBlock(*region, 0, 0);
        return entry.block;
    }
    // Written as k + 1 < size so that an empty list does not underflow and an odd last value is
    // left out.
    for (size_t k = 0; k + 1 < points.size(); k += 2)
        if (!region->Holds(points[k], points[k + 1]))
            return nullptr;
    if (!entry.block && !MakeFrame(*region))
        return nullptr;
    origin[0] = region->left;
    origin[1] = region->top;
    return region->entries.back().inner;
}

// Asks the current region first, then the chain in order. A boxed region decides only when exactly
// one of the two runs is inside; another region decides as soon as it holds either run. Runs that
// no region tells apart may share an object.
bool CFlowPage::SameFlowArea(double prevX, double prevY, double x, double y, double size) const
{
    if (m_regions.empty())
        return true;
    const double em = EmOf(size);
    if (m_current != m_regions.end()) {
        const bool before = InRegion(*m_current, prevX, prevY, em), now = InRegion(*m_current, x, y, em);
        if (m_current->IsBoxed()) {
            if (before != now)
                return false;
        } else if (before) {
            return now;
        } else if (now) {
            return false;
        }
    }
    for (const FlowRegion& region : m_regions) {
        const bool before = InRegion(region, prevX, prevY, em), now = InRegion(region, x, y, em);
        if (region.IsBoxed()) {
            if (before != now)
                return false;
        } else if (before) {
            return now;
        } else if (now) {
            return false;
        }
    }
    return true;
}

void CFlowPage::RegisterBodyBlock(IQOBPageBlock* block)
{
    // A region put between two halves of a continued paragraph would break their join in
    // BuildFlowStructure, so nothing is registered here.
    if (m_current != m_regions.end() && m_current->continuesNext)
        return;
    // A box that holds no point: only the block counts.
    FlowRegion region;
    region.left = region.top = 1;
    region.right = region.bottom = 0;
    FlowEntry entry;
    entry.block = block;
    region.entries.push_back(std::move(entry));
    // The block goes behind the current region, or to the front when no region has been used yet.
    // The insertion leaves m_current valid and unmoved.
    const Region at = m_current == m_regions.end() ? m_regions.begin() : std::next(m_current);
    m_regions.insert(at, std::move(region));
}

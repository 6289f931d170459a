// Tables: the grid built from the table's sizes and group weights, the rows
// checked against it, and the drawing of the table's content under its rows'
// cells, each cell moved to its grid row and column.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/FloatMatrix.h"
#include "model/QuirGraphics.h"
#include "parts/GraphicUnit.h"
#include "parts/PageContent.h"
#include "render/RenderDevice.h"
#include "storage/BracketList.h"

namespace {

// Larger layers than this are not made; the table is then not drawn.
constexpr double kMaxTableLayerPixels = 16.0 * 1024 * 1024;
// Tables drawn inside tables (a cell may place its own table) nest at most this deep.
constexpr int kMaxTableNesting = 8;
// Each thread counts its own depth, so tables drawn at the same time on other threads do not use
// up this one's limit.
thread_local int tTableNesting = 0;

// The count goes up even when the table is refused, and the destructor takes it down in either
// case, so the two stay balanced. Eight tables inside one another are drawn; the ninth finds ok
// false.
struct TableNestingGuard {
    bool ok;
    TableNestingGuard() : ok(++tTableNesting <= kMaxTableNesting) {}
    ~TableNestingGuard() { --tTableNesting; }
};

bool ReadGroupWeight(const CBracketList& item, double& out) { return ReadBracketNumber(item, out) && out > 0; }

// The start offsets of `count` grid cells along `length`: in proportion to
// the group's weights when it gives a positive weight for every cell, else
// equal.
std::vector<double> GridStarts(int32_t count, const CBracketList* group, double length)
{
    // With weights 1, 2, 1 and a length of 100 the starts are 0, 25 and 75. Without usable
    // weights, four cells start at 0, 25, 50 and 75. Weights beyond count are ignored.
    std::vector<double> weights(static_cast<size_t>(count), 1.0);
    if (group && group->GetCount() >= count) {
        bool ok = true;
        for (int32_t i = 0; i < count && ok; ++i)
            ok = ReadGroupWeight(group->GetChild(i), weights[static_cast<size_t>(i)]);
        // One unreadable or non-positive weight discards the whole group, including those already
        // read. This also keeps total above zero for the division below.
        if (!ok)
            std::fill(weights.begin(), weights.end(), 1.0);
    }
    double total = 0;
    for (double w : weights)
        total += w;
    std::vector<double> starts(static_cast<size_t>(count), 0.0);
    double run = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        // The start is taken before the cell's own weight is added, so the first is 0 and the far
        // edge of the last cell is not stored.
        starts[i] = length * run / total;
        run += weights[i];
    }
    return starts;
}

struct TableBitmapRelease {
    IZemRenderDevice* device;
    void operator()(IZemRenderBitmap* bitmap) const { device->DestroyObject(bitmap); }
};

// The table's own content goes first, so the cells paint over it. Rows are checked again here
// because DrawTable does not look at Valid, and the check is what keeps the RowStart and
// ColumnStart lookups in range. A row that fails is skipped whole.
void DrawTableRows(CQuirTable& table, IZemRenderDevice* device, const CFloatMatrix& m)
{
    if (table.Content)
        RenderContent(*table.Content, device, m, nullptr);
    for (const auto& row : table.Row) {
        if (!row || !IsTableRowValid(*row, table))
            continue;
        CFloatMatrix rowMatrix;
        // The offsets are in the table's own units and are combined with m, not added in device
        // pixels. A cell in a row starting at 20 and a column starting at 50 has its origin at
        // (50, 20) of the table.
        CFloatMatrix::Multiply(rowMatrix, m,
                               CFloatMatrix(1, 0, 0, 1, 0,
                                            static_cast<float>(table.RowStart[static_cast<size_t>(row->StartGridH)])));
        for (const auto& cell : row->Cell) {
            if (!cell || !cell->Content)
                continue;
            CFloatMatrix cellMatrix;
            CFloatMatrix::Multiply(
                cellMatrix, rowMatrix,
                CFloatMatrix(1, 0, 0, 1, static_cast<float>(table.ColumnStart[static_cast<size_t>(cell->StartGridV)]),
                             0));
            RenderContent(*cell->Content, device, cellMatrix, nullptr);
        }
    }
}

}  // namespace

// Reading stops at the first character that cannot belong to a number, so "12mm" gives 12, while a
// leading space gives no token and fails. What was collected must then parse completely: "1-2" and
// "1e" are refused, and so is "1e999", which is not finite. The output may be overwritten even
// when the result is false.
bool ReadBracketNumber(const CBracketList& item, double& out)
{
    const char16_t* text = item.GetKind() == CBracketList::kValue ? item.GetText() : nullptr;
    if (!text)
        return false;
    std::string token;
    for (; *text && token.size() < 64; ++text) {
        const char16_t c = *text;
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E'))
            break;
        token += static_cast<char>(c);
    }
    if (token.empty())
        return false;
    char* end = nullptr;
    out = std::strtod(token.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

int32_t CheckTable(CQuirTable& table)
{
    table.Valid = false;
    table.ColumnStart.clear();
    table.RowStart.clear();
    // The negated comparisons also catch NaN, which is not greater than zero. A return here leaves
    // both start lists empty, and DrawTable then draws nothing.
    if (!(table.Width > 0) || !(table.Height > 0) || !std::isfinite(table.Width) || !std::isfinite(table.Height))
        return 1200;
    // The grid has one entry per cell: a count beyond this is refused.
    constexpr int32_t kMaxGrid = 1 << 16;
    if (table.GridV < 1 || table.GridH < 1 || table.GridV > kMaxGrid || table.GridH > kMaxGrid)
        return 1201;
    try {
        table.ColumnStart = GridStarts(table.GridV, table.GridVGroup.get(), table.Width);
        table.RowStart = GridStarts(table.GridH, table.GridHGroup.get(), table.Height);
    } catch (const std::bad_alloc&) {
        table.ColumnStart.clear();
        table.RowStart.clear();
        return 8;
    }
    // Rows can be checked only after the grid is built, because IsTableRowValid compares them with
    // the start lists; with empty lists no row passes.
    for (const auto& row : table.Row)
        if (!row || !IsTableRowValid(*row, table))
            return 1202;
    table.Valid = true;
    return 0;
}

bool IsTableRowValid(const CQuirRow& row, const CQuirTable& table)
{
    if (row.MaxHeight < 1 || row.MaxHeight > table.GridH || row.StartGridH < 0 || row.StartGridH >= table.GridH ||
        static_cast<size_t>(row.StartGridH) >= table.RowStart.size())
        return false;
    for (const auto& cell : row.Cell)
        if (!cell || cell->StartGridV < 0 || cell->StartGridV >= table.GridV ||
            static_cast<size_t>(cell->StartGridV) >= table.ColumnStart.size())
            return false;
    return true;
}

void DrawTable(CQuirTable& table, IZemRenderDevice* device, const CFloatMatrix& m)
{
    if (!device || table.Invisible || table.ColumnStart.empty() || table.RowStart.empty())
        return;
    TableNestingGuard nesting;
    if (!nesting.ok)
        return;
    // From here on, each way out must restore the clip, including the returns taken when no layer
    // can be made.
    void* saved = device->SaveClip();
    const double rect[4] = {0.0, 0.0, table.Width, table.Height};
    if (IZemRenderPath* path = device->CreatePath(nullptr)) {
        AddTransformedRect(m, rect, path);
        device->ClipPath(path, ZEM_CLIP_INTERSECT);
        device->DestroyObject(path);
    }
    std::unique_ptr<IZemRenderBitmap, TableBitmapRelease> layer(nullptr, TableBitmapRelease{device});
    // A translucent table is drawn into a layer and blended once as a whole, so overlapping
    // content does not show through itself. An alpha within 0.0001 of 1 is drawn directly.
    if (std::fabs(table.Alpha - 1.0f) > 0.0001f) {
        // The layer covers the table's box within the clip, in whole pixels
        // from the device origin.
        CGeoRect box;
        CFloatMatrix::TransformRectBounds(box, CGeoRect(rect[0], rect[1], rect[2], rect[3]), m);
        double clip[4];
        device->GetClipBounds(clip);
        const double right = std::ceil(std::min(box.right, clip[2]));
        const double bottom = std::ceil(std::min(box.bottom, clip[3]));
        // The negated tests catch NaN as well as a box that ends left of or above the device
        // origin. The limit of 65536 per side keeps the casts to int32_t in range, and the product
        // limits the memory: 8192 by 2048 is just allowed.
        if (!(right >= 1) || !(bottom >= 1) || right * bottom > kMaxTableLayerPixels || right > 65536 ||
            bottom > 65536) {
            device->RestoreClip(saved);
            return;
        }
        layer.reset(device->BeginLayer(static_cast<int32_t>(right), static_cast<int32_t>(bottom)));
        if (!layer) {
            device->RestoreClip(saved);
            return;
        }
    }
    DrawTableRows(table, device, m);
    if (layer) {
        // The layer must end before its bitmap is drawn, so that the image goes to the target
        // below. It is placed at the origin because the layer was measured from there.
        device->EndLayer();
        const double origin[2] = {0.0, 0.0};
        device->DrawImageAt(layer.get(), origin, table.Alpha, nullptr);
    }
    device->RestoreClip(saved);
}

/*
 * Draws form controls onto a render device and measures the height that a text field's value
 * needs. DrawControl paints the base frame, then the captions, then the part that belongs to the
 * control's kind, which takes its value from the forms through LookUpBoundValue. Shapes are given
 * in control coordinates and mapped point by point through the matrix, while pen widths are
 * multiplied by the matrix's line scale. Text goes through a block processor under the font
 * cache's write lock, and MeasureFieldText uses the same processor setup without drawing. The
 * brush and pen belong to the device and are shared, so each drawing step sets the colour it
 * needs.
 */
#include "parts/ControlDrawing.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <memory>
#include <new>

#include "base/CryptoBase64.h"
#include "base/EosMemoryStream.h"
#include "fonts/FontEngine.h"
#include "model/QuirControls.h"
#include "ostral/OstralProcessor.h"
#include "parts/FileContext.h"
#include "parts/Forms.h"
#include "parts/GraphicUnit.h"
#include "parts/PageContent.h"
#include "render/RenderDevice.h"
#include "render/RenderObjects.h"
#include "text/TextLayout.h"

namespace {

constexpr uint32_t kDefaultBackground = 0xFFF0F0F0u;
constexpr uint32_t kMarkColor = 0xFF000000u;
constexpr uint32_t kNeutralMarkColor = 0xFF808080u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// The default face of this charset is used when a field names no font.
constexpr int32_t kChineseCharset = 134;
constexpr int kMaxControlNesting = 4;

// Device objects go back to the device that made them, so the device must outlive every holder
// with this deleter. A null holder makes no call.
struct ControlObjectRelease {
    IZemRenderDevice* device;
    void operator()(IZemDeviceObject* object) const { device->DestroyObject(object); }
};
using ControlPath = std::unique_ptr<IZemRenderPath, ControlObjectRelease>;

struct ProcessorRelease {
    void operator()(ostral::ISimpleBlockProcessor* processor) const { DestroySimpleBlockProcessor(processor); }
};

// A border as drawn: width (negative counts as 0), style (0 and 1 three
// dimensional, 2 and above plain), colour.
struct FrameLine {
    double width = 0.0;
    int32_t style = 2;
    uint32_t color = kMarkColor;
};

// A width that is not a number fails the comparison and becomes 0 as well.
FrameLine LineOf(const CQuirBorder& border)
{
    FrameLine line;
    line.width = border.LineWidth > 0 ? border.LineWidth : 0.0;
    line.style = border.Appearance;
    line.color = border.Color.GetPacked();
    return line;
}

// A background record without a colour still paints, in the default grey; to paint nothing the
// record itself must be absent.
uint32_t BackgroundColor(const CQuirBackground& background)
{
    return background.Color.Value ? background.Color.Value->GetPacked() : kDefaultBackground;
}

uint32_t Lightened(uint32_t argb)
{
    // Moves each channel halfway to white and keeps alpha. 0 becomes 127, 128 becomes 191 and 255
    // stays 255, so no channel can spill into its neighbour: black 0xFF000000 turns into
    // 0xFF7F7F7F.
    auto channel = [&](int shift) { return ((((argb >> shift) & 0xFFu) + 255u) / 2u) << shift; };
    return (argb & 0xFF000000u) | channel(16) | channel(8) | channel(0);
}

CGeoPoint MapControlPoint(const CFloatMatrix& matrix, double x, double y)
{
    CGeoPoint point(x, y);
    CFloatMatrix::TransformPoint(matrix, point);
    return point;
}

// The holder is empty when the device gives no path, so callers test it before use.
ControlPath NewPath(IZemRenderDevice* device) { return ControlPath(device->CreatePath(nullptr), ControlObjectRelease{device}); }

// A polyline through the mapped points, closed when asked.
void AddMappedPolyline(IZemRenderPath* path, const CFloatMatrix& matrix, const double (*points)[2], int count,
                       bool close)
{
    // Each call begins with its own MoveTo, so several polylines can share one path, as the cross
    // mark does.
    for (int i = 0; i < count; ++i) {
        const CGeoPoint p = MapControlPoint(matrix, points[i][0], points[i][1]);
        if (i == 0)
            path->MoveTo(p.x, p.y);
        else
            path->LineTo(p.x, p.y);
    }
    if (close)
        path->CloseFigure();
}

void AddMappedRect(IZemRenderPath* path, const CFloatMatrix& matrix, const double r[4])
{
    // The corners are mapped one by one, so under a rotation or shear the rectangle becomes the
    // matching parallelogram and not its bounding box.
    const double corners[4][2] = {{r[0], r[1]}, {r[2], r[1]}, {r[2], r[3]}, {r[0], r[3]}};
    AddMappedPolyline(path, matrix, corners, 4, true);
}

void FillControlPath(IZemRenderDevice* device, IZemRenderPath* path, uint32_t color)
{
    // The colour stays set on the device's brush afterwards; without a brush nothing is filled.
    if (IZemRenderBrush* brush = device->GetBrush()) {
        brush->SetColor(color);
        device->FillPath(path);
    }
}

// `width` is taken as already scaled by MatrixLineScale. The dash style is set back to 0 because
// the pen is shared and may still hold another one.
void StrokeControlPath(IZemRenderDevice* device, IZemRenderPath* path, uint32_t color, double width)
{
    if (IZemRenderPen* pen = device->GetPen()) {
        pen->SetColor(color);
        pen->SetWidth(width);
        pen->SetDashStyle(0);
        device->StrokePath(path);
    }
}

// Two edges of a rectangle inset by `inset`: left and top, or right and bottom.
void StrokeEdges(IZemRenderDevice* device, const CFloatMatrix& matrix, const double r[4], double inset,
                 bool leftTop, uint32_t color, double width)
{
    ControlPath path = NewPath(device);
    if (!path)
        return;
    // For the rectangle (0, 0, 100, 20) and an inset of 1, left and top run (1, 19), (1, 1), (99,
    // 1), and right and bottom run (99, 1), (99, 19), (1, 19). The two halves meet at the same two
    // corners.
    const double x0 = r[0] + inset, y0 = r[1] + inset, x1 = r[2] - inset, y1 = r[3] - inset;
    const double leftTopEdges[3][2] = {{x0, y1}, {x0, y0}, {x1, y0}};
    const double rightBottomEdges[3][2] = {{x1, y0}, {x1, y1}, {x0, y1}};
    AddMappedPolyline(path.get(), matrix, leftTop ? leftTopEdges : rightBottomEdges, 3, false);
    StrokeControlPath(device, path.get(), color, width);
}

// Fills first and strokes second, so the border line lies over the edge of the fill. A null
// background or border leaves that step out.
void DrawFrame(const CFloatMatrix& matrix, IZemRenderDevice* device, const double rect[4], const uint32_t* background,
               const FrameLine* border)
{
    ControlPath path = NewPath(device);
    if (!path)
        return;
    AddMappedRect(path.get(), matrix, rect);
    if (background)
        FillControlPath(device, path.get(), *background);
    if (!border)
        return;
    // The pen gets the scaled width, but the edge lines below are inset by the unscaled one, as
    // their points still go through the matrix.
    const double width = border->width * MatrixLineScale(matrix);
    StrokeControlPath(device, path.get(), border->color, width);
    // Style 0 has white left and top edges and lightened right and bottom ones, which looks
    // raised. Style 1 swaps the two colours and looks sunken. Other styles keep the plain outline.
    if (border->style == 0 || border->style == 1) {
        const uint32_t light = Lightened(border->color);
        const bool sunken = border->style == 1;
        StrokeEdges(device, matrix, rect, border->width, true, sunken ? light : kWhite, width);
        StrokeEdges(device, matrix, rect, border->width, false, sunken ? kWhite : light, width);
    }
}

// The frame of the base's Background and Border over (0, 0, Width, Height).
void DrawBaseFrame(const CQuirControl& control, IZemRenderDevice* device, const CFloatMatrix& matrix)
{
    const double bounds[4] = {0.0, 0.0, control.Width, control.Height};
    // The 0 is a filler for a missing background; DrawFrame then gets a null pointer and does not
    // read it.
    uint32_t background = control.Background ? BackgroundColor(*control.Background) : 0;
    FrameLine border;
    if (control.Border)
        border = LineOf(*control.Border);
    DrawFrame(matrix, device, bounds, control.Background ? &background : nullptr,
              control.Border ? &border : nullptr);
}

// The kind's own frame over its content rectangle, drawn only when both
// records are set.
void DrawKindFrame(const CQuirControl& control, IZemRenderDevice* device, const CFloatMatrix& matrix,
                   const double rect[4])
{
    const CQuirBorder* border = control.KindBorder();
    const CQuirBackground* background = control.KindBackground();
    if (!border || !background)
        return;
    const uint32_t color = BackgroundColor(*background);
    const FrameLine line = LineOf(*border);
    DrawFrame(matrix, device, rect, &color, &line);
}

// The rectangle is in the control's own coordinates, in the order left, top, right, bottom that
// the drawing helpers expect.
void ContentRect(const CQuirControl& control, double rect[4])
{
    rect[0] = control.UIBoundary.left;
    rect[1] = control.UIBoundary.top;
    rect[2] = control.UIBoundary.right;
    rect[3] = control.UIBoundary.bottom;
}

// Draws the box of a check box or radio button and the mark in it. Shapes 0 and 2 are round, 1 is
// a plain rectangle and other values a sunken one. State 0 draws no mark, 2 draws it in grey, and
// other states in black.
void DrawMarkBox(IZemRenderDevice* device, const CFloatMatrix& matrix, const double r[4], const CQuirBorder* border,
                 const CQuirBackground* background, int32_t shape, int32_t mark, int32_t state)
{
    const double scale = MatrixLineScale(matrix);
    FrameLine line;
    // Without a border record the outline is still drawn, black and one unit wide.
    line.width = border ? LineOf(*border).width : 1.0;
    line.color = border ? border->Color.GetPacked() : kMarkColor;
    line.style = border ? border->Appearance : 2;
    const double width = line.width * scale;
    uint32_t fill = background ? BackgroundColor(*background) : 0;
    if (shape == 0 || shape == 2) {
        ControlPath circle = NewPath(device);
        if (!circle)
            return;
        circle->AddArc(r, 0.0, 360.0, &matrix);
        circle->CloseFigure();
        if (background)
            FillControlPath(device, circle.get(), fill);
        StrokeControlPath(device, circle.get(), line.color, width);
        if (shape == 2) {
            ControlPath arc = NewPath(device);
            // The second arc lies one line width inside the outline: a box 10 wide with a line of
            // 1 leaves 8. A box too small for it goes without.
            const double inner[4] = {r[0] + line.width, r[1] + line.width, r[2] - line.width, r[3] - line.width};
            if (arc && inner[2] > inner[0] && inner[3] > inner[1]) {
                arc->AddArc(inner, 135.0, 45.0, &matrix);
                StrokeControlPath(device, arc.get(), Lightened(line.color), width);
            }
        }
    } else {
        FrameLine frame = line;
        // The shape decides the rectangle's style here and replaces the Appearance taken from the
        // border.
        frame.style = shape == 1 ? 2 : 1;
        DrawFrame(matrix, device, r, background ? &fill : nullptr, &frame);
    }
    if (state == 0)
        return;
    const uint32_t color = state == 2 ? kNeutralMarkColor : kMarkColor;
    // The mark keeps two line widths away from each side. In a box 12 wide with a line of 1 it
    // spans 2 to 10; in a box 4 wide no room is left and no mark is drawn.
    const double inset = 2 * line.width;
    const double x0 = r[0] + inset, y0 = r[1] + inset, x1 = r[2] - inset, y1 = r[3] - inset;
    if (!(x1 > x0) || !(y1 > y0))
        return;
    ControlPath path = NewPath(device);
    if (!path)
        return;
    const double w = x1 - x0, h = y1 - y0;
    switch (mark) {
    case 0: {
        // In an area of 9 by 9 at the origin the tick runs (0, 4.5), (3, 9), (9, 0).
        const double check[3][2] = {{x0, y0 + h / 2}, {x0 + w / 3, y1}, {x1, y0}};
        AddMappedPolyline(path.get(), matrix, check, 3, false);
        // The stroke is at least one control unit wide, so the tick does not shrink to nothing
        // when the border width is 0.
        StrokeControlPath(device, path.get(), color, std::max(width, scale));
        break;
    }
    case 1: {
        const double first[2][2] = {{x0, y0}, {x1, y1}};
        const double second[2][2] = {{x1, y0}, {x0, y1}};
        // Both diagonals go into one path as separate figures and are stroked together.
        AddMappedPolyline(path.get(), matrix, first, 2, false);
        AddMappedPolyline(path.get(), matrix, second, 2, false);
        StrokeControlPath(device, path.get(), color, std::max(width, scale));
        break;
    }
    case 2: {
        // Five outer points and five inner ones, the outer radius 1.6 times the inner.
        const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, outer = std::min(w, h) / 2, inner = outer / 1.6;
        double star[10][2];
        for (int i = 0; i < 10; ++i) {
            // The first point lies straight up, as y grows downward, and each step turns 36
            // degrees. Even indexes take the outer radius and odd ones the inner: an outer radius
            // of 8 gives an inner one of 5.
            const double angle = -M_PI / 2 + i * M_PI / 5;
            const double radius = i % 2 == 0 ? outer : inner;
            star[i][0] = cx + radius * std::cos(angle);
            star[i][1] = cy + radius * std::sin(angle);
        }
        AddMappedPolyline(path.get(), matrix, star, 10, true);
        FillControlPath(device, path.get(), color);
        break;
    }
    default: {
        // Any other mark is a filled round spot over the whole mark area.
        const double box[4] = {x0, y0, x1, y1};
        path->AddArc(box, 0.0, 360.0, &matrix);
        path->CloseFigure();
        FillControlPath(device, path.get(), color);
        break;
    }
    }
}

// What a field's text is drawn with.
struct FieldTextStyle {
    // A borrowed pointer into the control's text style record; null selects the default face. The
    // style must not outlive that record.
    const char16_t* face = nullptr;
    // Size in points; FieldPointsToUnits turns it into document units where it is used.
    double size = 10.0;
    uint32_t color = kMarkColor;
    int32_t hAlign = 0;
    int32_t vAlign = 1;
};

FieldTextStyle TextStyleOf(const CQuirControl& control)
{
    FieldTextStyle style;
    if (const CQuirTextStyle* record = control.KindTextStyle()) {
        style.face = record->Font.IsEmpty() ? nullptr : record->Font.GetText();
        // A size of 0 or less falls back to 10 points, so layout does not run with an empty font
        // size.
        style.size = record->Size > 0 ? static_cast<double>(record->Size) : 10.0;
        style.color = record->Color.GetPacked();
        style.hAlign = record->HAlign;
        style.vAlign = record->VAlign;
    }
    return style;
}

double FieldPointsToUnits(const CQuirFileContext* context, double points)
{
    // Without a file context there is no unit to convert to, and the number of points is used as
    // it is.
    return context ? context->PointsToUnits(points) : points;
}

// The processor numbers its alignments differently from the fields: 1 and 2 change places, 3 stays
// and the rest become 0.
int ProcessorAlignment(int32_t hAlign)
{
    switch (hAlign) {
    case 1: return 2;
    case 2: return 1;
    case 3: return 3;
    default: return 0;
    }
}

// A simple block processor over a box of the given size with the field's
// face, size in document units and alignment.
std::unique_ptr<ostral::ISimpleBlockProcessor, ProcessorRelease> FieldProcessor(CZemFontEngine& engine,
                                                                               const CQuirFileContext* context,
                                                                               const FieldTextStyle& style,
                                                                               double width, double height)
{
    const double box[4] = {0.0, 0.0, width, height};
    // The processor receives a pointer to the engine, so callers declare the engine first and it
    // is destroyed last.
    std::unique_ptr<ostral::ISimpleBlockProcessor, ProcessorRelease> processor(
        CreateSimpleBlockProcessor(box, 0, 0, &engine));
    if (!processor)
        return processor;
    const char16_t* face = style.face ? style.face : DefaultFaceForCharset(kChineseCharset);
    const double size = FieldPointsToUnits(context, style.size);
    // Both font slots get the same face and size, so the field's text looks alike whichever slot
    // is used.
    processor->SetFont(0, face, size);
    processor->SetFont(1, face, size);
    processor->SetAlignment(ProcessorAlignment(style.hAlign));
    return processor;
}

// The height of the laid-out text: the last line's baseline less its descent.
bool LaidOutHeight(ostral::ISimpleBlockLayoutEnumerator* lines, double* height)
{
    if (!lines)
        return false;
    // Walks the enumerator to its end, so a caller that wants the glyphs afterwards must call
    // Reset again. After the loop `line` holds the line of the last glyph.
    lines->Reset();
    bool any = false;
    ostral::LayoutLine line;
    while (lines->NextGlyph()) {
        lines->GetLine(&line);
        any = true;
    }
    if (any)
        *height = line.baseline - line.descent;
    return any;
}

// The length of the longest laid-out line, from its first glyph that is not
// white space to the end of its last.
bool LaidOutLength(ostral::ISimpleBlockLayoutEnumerator* lines, double* length)
{
    if (!lines)
        return false;
    lines->Reset();
    bool any = false;
    double longest = 0.0;
    ostral::LayoutLine line;
    while (lines->NextGlyph()) {
        lines->GetLine(&line);
        any = true;
        // Lines may differ in length, so each glyph's line is compared and the longest kept. As in
        // LaidOutHeight, the enumerator ends up used and the output is written only if there was a
        // glyph.
        longest = std::max(longest, line.right - line.left);
    }
    if (any)
        *length = longest;
    return any;
}

// How a text field's lines run: down the field from its right edge
// (vertical), or from right to left.
struct FieldTextDirection {
    bool vertical = false;
    // Has no effect when `vertical` is also set, as DrawFieldText mirrors horizontal text only.
    bool rightToLeft = false;
};

// Glyph painters over one transform, drawing into the device directly or
// through an outline path for large glyphs.
class FieldGlyphPainter {
public:
    FieldGlyphPainter(IZemRenderDevice* device, TextDrawState& state, const CFloatMatrix& transform)
        : m_outline(nullptr, ControlObjectRelease{device})
    {
        // The font size is read from `state` here, so the request must be filled in before a
        // painter is built. If the outline path or the painter cannot be made, get() returns null.
        if (device->WantsOutlineText() || IsLargeGlyph(state.request.size, transform)) {
            m_outline.reset(device->CreatePath(nullptr));
            if (m_outline)
                m_painter.reset(new (std::nothrow)
                                    COutlineGlyphPainter(transform, &state, device, m_outline.get(), true));
        } else {
            m_painter.reset(new (std::nothrow) CBitmapGlyphPainter(transform, &state, device));
        }
    }
    CGlyphPainter* get() const { return m_painter.get(); }

private:
    std::unique_ptr<CGlyphPainter> m_painter;
    ControlPath m_outline;
};

CFloatMatrix BlockMatrix(const ostral::BlockTransform& t)
{
    return CFloatMatrix(static_cast<float>(t.a), static_cast<float>(t.b), static_cast<float>(t.c),
                        static_cast<float>(t.d), static_cast<float>(t.e), static_cast<float>(t.f));
}

// Lays the text out in a box of the rectangle's size at the origin, then draws it glyph by glyph
// through matrices that bring the lines into the field. Empty text, an empty rectangle or a
// missing font cache draws nothing.
void DrawFieldText(IZemRenderDevice* device, const CWideString& text, const CQuirControl& control,
                   const CFloatMatrix& matrix, const double rect[4], const FieldTextStyle& style, bool multiLine,
                   FieldTextDirection direction)
{
    CQuirFileContext* context = control.GetFileContext();
    CZemFontCache* cache = TextFontCache(context);
    const double width = rect[2] - rect[0], height = rect[3] - rect[1];
    if (!cache || text.IsEmpty() || !(width > 0) || !(height > 0))
        return;
    // Held until the function ends, over both layout and drawing. Being declared before the engine
    // and the processor, it is released after both are gone.
    FontCacheWriteLock lock(cache);
    CZemFontEngine engine(cache);
    auto processor = FieldProcessor(engine, context, style, width, height);
    if (!processor)
        return;
    // The writing mode has to be set before LayoutString, which does the layout.
    if (direction.vertical)
        processor->SetWritingMode(1);
    const int result = processor->LayoutString(text.GetText(), 0);
    ostral::ISimpleBlockLayoutEnumerator* glyphs = processor->GetLayoutEnumerator();
    // A full block is accepted too: the text that fitted is drawn and the rest is dropped.
    if (!glyphs || (result != ostral::kLayoutDone && result != ostral::kLayoutBlockFull))
        return;
    // Lines are laid out along x and stacked along y; the block transform
    // turns them into the field (a quarter turn for vertical text).
    ostral::BlockTransform block;
    glyphs->GetBlockSummary(&block);
    // Lines stack across the field and run along it, so vertical text swaps the roles of width and
    // height.
    const double across = direction.vertical ? width : height;
    const double along = direction.vertical ? height : width;
    double shift = 0.0, used = 0.0;
    // With 20 units across and 12 used, vAlign 1 shifts by 4 and vAlign 2 by 8. Text that
    // overflows gets no shift, so its beginning stays in view.
    if (result == ostral::kLayoutDone && LaidOutHeight(glyphs, &used) && used < across)
        shift = style.vAlign == 1 ? (across - used) / 2 : style.vAlign == 2 ? across - used : 0.0;
    CFloatMatrix placed, blockPlaced, layout;
    // Read from right to left, `layout` applies the alignment shift, the block transform, the move
    // to the rectangle's corner and then the control's matrix. The shift must come first because
    // it is measured across the stacked lines, before any quarter turn.
    CFloatMatrix::Multiply(placed, matrix,
                           CFloatMatrix(1, 0, 0, 1, static_cast<float>(rect[0]), static_cast<float>(rect[1])));
    CFloatMatrix::Multiply(blockPlaced, placed, BlockMatrix(block));
    CFloatMatrix::Multiply(layout, blockPlaced, CFloatMatrix(1, 0, 0, 1, 0, static_cast<float>(shift)));
    TextDrawState state;
    state.owner = context;
    // Both painters share this state, so the font is taken from the engine after layout and before
    // they are built.
    if (const ZemFontRequest* current = engine.GetCurrentFont())
        state.request = *current;
    // Glyphs along the lines, and (vertical text) upright glyphs placed in
    // the field without the quarter turn.
    FieldGlyphPainter alongLines(device, state, layout);
    FieldGlyphPainter upright(device, state, placed);
    if (!alongLines.get() || !upright.get())
        return;
    if (IZemRenderBrush* brush = device->GetBrush())
        brush->SetColor(style.color);
    // LaidOutHeight may have run the enumerator to its end, so it has to be rewound before
    // drawing.
    glyphs->Reset();
    int32_t firstLine = -1;
    ostral::SimpleLayoutGlyph glyph;
    ostral::LayoutLine line;
    while (glyphs->NextGlyph()) {
        glyphs->GetLine(&line);
        if (firstLine < 0)
            firstLine = line.firstGlyph;
        // The index of its first glyph identifies a line. A field that is not multi-line stops as
        // soon as a second line begins.
        if (!multiLine && line.firstGlyph != firstLine)
            break;
        glyphs->GetGlyph(&glyph);
        if (!glyph.ink)
            continue;
        // The upright painter works with `placed`, which holds neither the shift nor the block
        // transform. Both are therefore applied to the glyph's position here, which moves the
        // glyph without turning it.
        if (direction.vertical && !glyph.turned) {
            CGeoPoint at(glyph.x, glyph.y);
            CFloatMatrix::TransformPoint(CFloatMatrix(1, 0, 0, 1, 0, static_cast<float>(shift)), at);
            CFloatMatrix::TransformPoint(BlockMatrix(block), at);
            upright.get()->Draw(0, glyph.character, nullptr, true, at.x, at.y);
            continue;
        }
        // Right to left: each glyph's box mirrored within the line.
        const double x = direction.rightToLeft && !direction.vertical
                             ? along - glyph.boxRight + (glyph.x - glyph.boxLeft)
                             : glyph.x;
        // In a field 100 units long, a glyph with its box from 10 to 18 and x at 11 is drawn right
        // to left at 100 - 18 + (11 - 10) = 83, so its box runs from 82 to 90.
        alongLines.get()->Draw(0, glyph.character, nullptr, false, x, glyph.y);
    }
}

// Within the clip of (0, 0, Width, Height).
void DrawClippedText(IZemRenderDevice* device, const CWideString& text, const CQuirControl& control,
                     const CFloatMatrix& matrix, const double rect[4], const FieldTextStyle& style, bool multiLine,
                     FieldTextDirection direction = {})
{
    // The clip covers the whole control and not `rect`, so text may run past its own rectangle.
    // The saved clip is put back after drawing, or later controls would be cut by this one.
    void* saved = device->SaveClip();
    ControlPath clip = NewPath(device);
    if (clip) {
        const double bounds[4] = {0.0, 0.0, control.Width, control.Height};
        AddMappedRect(clip.get(), matrix, bounds);
        device->ClipPath(clip.get(), ZEM_CLIP_INTERSECT);
    }
    DrawFieldText(device, text, control, matrix, rect, style, multiLine, direction);
    device->RestoreClip(saved);
}

void DrawCheckBox(const CQuirCheckBox& box, IZemRenderDevice* device, const CFloatMatrix& matrix)
{
    // A failed lookup or a value that matches neither string leaves the box unmarked. The on value
    // is tested first and wins if both strings are the same.
    CWideString value;
    int32_t state = 0;
    if (LookUpBoundValue(box, value) == 0) {
        const CWideString on = box.OnValue.IsEmpty() ? CWideString(u"True") : box.OnValue;
        const CWideString neutral = box.NeutralValue.IsEmpty() ? CWideString(u"Neutral") : box.NeutralValue;
        state = value == on ? 1 : value == neutral ? 2 : 0;
    }
    double rect[4];
    ContentRect(box, rect);
    DrawMarkBox(device, matrix, rect, box.KindBorder(), box.KindBackground(), box.Shape, box.Mark, state);
}

void DrawRadioGroup(CQuirRadioGroup& group, IZemRenderDevice* device, const CFloatMatrix& matrix)
{
    CWideString value;
    // Kept apart from the value, because a failed lookup can leave an empty string, which would
    // otherwise select a radio whose Value is empty.
    const bool found = LookUpBoundValue(group, value) == 0;
    // The value belongs to the group and is looked up once; every visible radio with that Value
    // gets the mark.
    for (const auto& radio : group.Radio) {
        if (!radio || radio->Invisible)
            continue;
        const bool selected = found && radio->Value == value;
        double rect[4];
        // The radio's rectangle is read in the group's coordinates, as the group's matrix is used
        // for it unchanged.
        ContentRect(*radio, rect);
        DrawMarkBox(device, matrix, rect, radio->KindBorder(), radio->KindBackground(), radio->Shape, radio->Mark,
                    selected ? 1 : 0);
    }
}

void DrawTextField(const CQuirTextField& field, IZemRenderDevice* device, const CFloatMatrix& matrix)
{
    double rect[4];
    ContentRect(field, rect);
    DrawKindFrame(field, device, matrix, rect);
    CWideString value;
    // The frame is already drawn at this point, so a field without a value still shows its box.
    if (LookUpBoundValue(field, value) != 0 || value.IsEmpty())
        return;
    // One unit is left free on each side; MeasureFieldText adds the matching 2 to the height it
    // reports.
    const double inner[4] = {rect[0] + 1, rect[1] + 1, rect[2] - 1, rect[3] - 1};
    DrawClippedText(device, value, field, matrix, inner, TextStyleOf(field), field.MultipleLine != 0,
                    FieldTextDirection{field.Vertical != 0, field.RightToLeft != 0});
}

// A height set by the list wins; otherwise a row is 1.2 times the font size, so 10 units give 12.
double ItemRowHeight(const CQuirChoiceControl& list, const FieldTextStyle& style)
{
    const double height = list.GetChoiceItemHeight();
    return height > 0 ? height : FieldPointsToUnits(list.GetFileContext(), style.size) * 1.2;
}

void DrawDropdownList(const CQuirDropdownList& list, IZemRenderDevice* device, const CFloatMatrix& matrix)
{
    double rect[4];
    ContentRect(list, rect);
    DrawKindFrame(list, device, matrix, rect);
    const FieldTextStyle style = TextStyleOf(list);
    CWideString value;
    if (LookUpBoundValue(list, value) == 0) {
        const char16_t* shown = nullptr;
        for (int32_t i = 0; i < list.GetChoiceItemCount(); ++i) {
            const char16_t* itemValue = nullptr;
            const char16_t* itemText = nullptr;
            list.GetChoiceItem(i, &itemValue, &itemText);
            // The loop goes on after a match, so among items with the same value the last one
            // supplies the text. A value that matches no item shows nothing.
            if (itemValue && value == CWideString(itemValue))
                shown = itemText;
        }
        if (shown && *shown) {
            // The text takes one row in the middle of the field: between 0 and 30 a row of 12 lies
            // from 9 to 21.
            const double row = FieldPointsToUnits(list.GetFileContext(), style.size) * 1.2;
            const double top = (rect[1] + rect[3] - row) / 2;
            const double line[4] = {rect[0] + 1, top, rect[2] - 1, top + row};
            FieldTextStyle single = style;
            single.vAlign = 1;
            DrawClippedText(device, CWideString(shown), list, matrix, line, single, false);
        }
    }
    // The drop-down button: a square at the right end with a triangle pointing down.
    const double side = rect[3] - rect[1] - 4;
    // The button follows the text so that it covers a long one. In a field 24 high the side is 20,
    // and the button spans from 22 to 2 units left of the right edge; a field of 4 or less gets
    // none.
    if (!(side > 0))
        return;
    const double button[4] = {rect[2] - 2 - side, rect[1] + 2, rect[2] - 2, rect[1] + 2 + side};
    ControlPath square = NewPath(device);
    if (!square)
        return;
    AddMappedRect(square.get(), matrix, button);
    FillControlPath(device, square.get(), 0xFFDCDCDCu);
    StrokeControlPath(device, square.get(), kMarkColor, MatrixLineScale(matrix));
    ControlPath triangle = NewPath(device);
    if (!triangle)
        return;
    // With a side of 20 the triangle is 10 wide and 5 high, centred in the button.
    const double cx = (button[0] + button[2]) / 2, cy = (button[1] + button[3]) / 2, half = side / 4;
    const double points[3][2] = {{cx - half, cy - half / 2}, {cx + half, cy - half / 2}, {cx, cy + half / 2}};
    AddMappedPolyline(triangle.get(), matrix, points, 3, true);
    FillControlPath(device, triangle.get(), kMarkColor);
}

void DrawListBox(const CQuirListBox& list, IZemRenderDevice* device, const CFloatMatrix& matrix)
{
    double rect[4];
    ContentRect(list, rect);
    DrawKindFrame(list, device, matrix, rect);
    const FieldTextStyle style = TextStyleOf(list);
    const double row = ItemRowHeight(list, style);
    // A row height of 0 would keep `top` from moving, and items would be drawn over each other.
    if (!(row > 0))
        return;
    double top = rect[1] + 1;
    // A row is drawn if it starts above the bottom edge, even when it ends below it: between 0 and
    // 30, rows of 12 start at 1, 13 and 25. An item without text still uses up its row.
    for (int32_t i = 0; i < list.GetChoiceItemCount() && top < rect[3]; ++i, top += row) {
        const char16_t* text = nullptr;
        list.GetChoiceItem(i, nullptr, &text);
        if (!text || !*text)
            continue;
        const double line[4] = {rect[0] + 1, top, rect[2] - 1, top + row};
        DrawClippedText(device, CWideString(text), list, matrix, line, style, false);
    }
}

// "[type]:Base64" decoded and drawn into the content rectangle.
void DrawImageField(const CQuirImageField& field, IZemRenderDevice* device, const CFloatMatrix& matrix)
{
    CWideString value;
    if (LookUpBoundValue(field, value) != 0)
        return;
    const std::u16string_view text(value.GetText(), size_t(value.GetLength()));
    if (text.size() < 2 || text[0] != u'[')
        return;
    // The search starts at index 2, so at least one character must stand between the brackets. In
    // "[a]:QUJD" the match is at 2 and the data begins at 4; a value with nothing after the colon
    // is not drawn.
    const size_t close = text.find(u"]:", 2);
    if (close == text.npos || close + 2 >= text.size())
        return;
    std::string narrow;
    // Base64 is plain ASCII, so other characters are dropped before decoding and do not get cut
    // down to a wrong byte.
    for (char16_t c : text.substr(close + 2))
        if (c < 0x80)
            narrow.push_back(static_cast<char>(c));
    uint8_t* bytes = nullptr;
    int length = 0;
    if (Velmont_DecodeBase64(narrow.data(), static_cast<int>(narrow.size()), 0, &bytes, &length) != 0 || !bytes)
        return;
    // Takes over the decoded block, to be released with free. It is declared before the stream, so
    // the bytes are still there for as long as the stream lives.
    std::unique_ptr<uint8_t, decltype(&std::free)> owned(bytes, &std::free);
    if (length <= 0)
        return;
    CEosMemoryStream stream(bytes, length, length);
    IZemRenderBitmap* bitmap = device->CreateBitmapFromStream(&stream);
    if (!bitmap)
        return;
    double rect[4];
    ContentRect(field, rect);
    device->DrawImage(bitmap, rect, 1.0f, &matrix);
    // The bitmap is held by a plain pointer, so a return added above this line would have to
    // destroy it too.
    device->DestroyObject(bitmap);
}

}  // namespace

// Returns 0 with the value found, or 1 when there are no forms or the control has no binding. The
// current value of the field comes first; if it cannot be read, the result of the default value
// lookup is returned. `value` is emptied at the start, so an earlier text is not mistaken for a
// result.
int32_t LookUpBoundValue(const CQuirControl& control, CWideString& value)
{
    value.Empty();
    CQuirFileContext* context = control.GetFileContext();
    CQuirForms* forms = context ? context->GetForms() : nullptr;
    if (!forms || control.Binding.IsEmpty())
        return 1;
    if (forms->GetCurrentFieldValue(control.Binding, value) == 0)
        return 0;
    return forms->GetDefaultFieldValue(control.Binding, value);
}

void DrawControl(CQuirControl& control, IZemRenderDevice* device, const CFloatMatrix& matrix)
{
    // A caption may place a control (even its own): nesting is bounded.
    static thread_local int tControlNesting = 0;
    // The counter is per thread and tested before it is raised, so four nested controls are drawn
    // and a fifth is left out.
    if (!device || control.Invisible || tControlNesting >= kMaxControlNesting)
        return;
    struct NestingScope {
        NestingScope() { ++tControlNesting; }
        ~NestingScope() { --tControlNesting; }
    } nesting;
    // Later steps paint over earlier ones: the frame lies under the captions, and both lie under
    // the content of the kind.
    DrawBaseFrame(control, device, matrix);
    CQuirClipState clips(matrix, device);
    for (const auto& caption : control.Caption.TextObj)
        if (caption)
            RenderPageObject(*caption, device, matrix, clips);
    // Each cast relies on GetControlType naming the object's real class, so a number and its class
    // must change together. Other types show just their frame and captions.
    switch (control.GetControlType()) {
    case 2: DrawImageField(static_cast<CQuirImageField&>(control), device, matrix); break;
    case 3: DrawCheckBox(static_cast<CQuirCheckBox&>(control), device, matrix); break;
    case 4: DrawRadioGroup(static_cast<CQuirRadioGroup&>(control), device, matrix); break;
    case 6: DrawTextField(static_cast<CQuirTextField&>(control), device, matrix); break;
    case 8: DrawDropdownList(static_cast<CQuirDropdownList&>(control), device, matrix); break;
    case 9: DrawListBox(static_cast<CQuirListBox&>(control), device, matrix); break;
    default: break;
    }
}

// Stores in *height the height that the field's value needs, margins included, and 0 when it
// cannot be told. Returns 5 for a null `height`, 1 for a missing binding or failed layout, 8
// without a font cache or processor, and otherwise the lookup's own code. A `limit` of 0 or less
// means no limit.
int32_t MeasureFieldText(CQuirTextField& field, double limit, double* height)
{
    if (!height)
        return 5;
    *height = 0.0;
    if (field.Binding.IsEmpty())
        return 1;
    CWideString value;
    if (const int32_t found = LookUpBoundValue(field, value); found != 0)
        return found;
    const CQuirFileContext* context = field.GetFileContext();
    const FieldTextStyle style = TextStyleOf(field);
    // An empty value still needs room for one line: at a size of 10 units that is 12. Under a
    // limit of 11 this does not fit and the height stays 0.
    if (value.IsEmpty()) {
        const double needed = FieldPointsToUnits(context, style.size) + 2;
        *height = limit > 0 && needed > limit ? 0.0 : needed;
        return 0;
    }
    // The limit includes the margin of 2, so a limit of 30 leaves a box of 28 for the text.
    // Without a limit the box is made so tall that text is not expected to fill it. A limit of 2
    // or less leaves no room and reports 0 as a success.
    const double boxHeight = limit > 0 ? limit - 2 : 1e6;
    if (!(boxHeight > 0))
        return 0;
    CZemFontCache* cache = TextFontCache(field.GetFileContext());
    if (!cache)
        return 8;
    FontCacheWriteLock lock(cache);
    CZemFontEngine engine(cache);
    // The width loses the same 2 units of margin as the height.
    auto processor = FieldProcessor(engine, context, style, field.Width - 2, boxHeight);
    if (!processor)
        return 8;
    // Vertical text runs down the field: the height it needs is the length
    // of its longest line, the columns stacking across the width.
    const bool vertical = field.Vertical != 0;
    if (vertical)
        processor->SetWritingMode(1);
    const int result = processor->LayoutString(value.GetText(), 0);
    // A font failure counts as success with a height of 0, unlike the other layout failures below.
    if (result == ostral::kLayoutFontFailed)
        return 0;
    if (result != ostral::kLayoutDone && result != ostral::kLayoutBlockFull)
        return 1;
    double used = 0.0;
    // Either helper leaves `used` alone when there are no glyphs, and the height then stays 0.
    // When the block was full, the result covers the part of the text that fitted.
    if (vertical ? LaidOutLength(processor->GetLayoutEnumerator(), &used)
                 : LaidOutHeight(processor->GetLayoutEnumerator(), &used))
        *height = used + 2;
    return 0;
}

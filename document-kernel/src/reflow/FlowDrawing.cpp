// The laid-out lines of the flow layout driver read back: the items of a
// line with their boxes, hit tests against lines, and the glyphs and objects
// of a range of lines drawn on a render device.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>

#include "base/FloatMatrix.h"
#include "fonts/FontCache.h"
#include "fonts/FontEngine.h"
#include "model/QuirGraphics.h"
#include "model/QuirStructure.h"
#include "parts/GraphicUnit.h"
#include "parts/ResourceObjects.h"
#include "reflow/FlowLayout.h"
#include "reflow/PageContext.h"
#include "render/RenderDevice.h"
#include "text/TextLayout.h"
#include "zem/ZemResult.h"

namespace {

// The style table's text flags: what a piece brings itself.
constexpr int32_t kPieceFont = 1;
constexpr int32_t kPieceSize = 2;
// This flag and the next matter only once an embedded font was found: they then cancel the italic
// or bold that the style asks for.
constexpr int32_t kPieceNoItalic = 4;
constexpr int32_t kPieceNoBold = 8;
// Covers the horizontal scale as well as the colour, see LookOfPiece.
constexpr int32_t kPieceColours = 16;

// The pointer is borrowed from the style's list, so it is valid only as long as the style keeps
// that font.
const CQuirStyleFont* FirstFontOf(const CQuirPieceStyle* style)
{
    return style && !style->Font.empty() ? style->Font.front().get() : nullptr;
}

// Distance from a point to a box (0 inside).
double DistanceToBox(double x, double y, double x0, double y0, double x1, double y1)
{
    // On each axis only the overshoot past the nearer edge counts. For the box 0, 0, 10, 20 the
    // point 13, 24 gives dx 3 and dy 4, so the distance is 5.
    const double dx = x < x0 ? x0 - x : x > x1 ? x - x1 : 0.0;
    const double dy = y < y0 ? y0 - y : y > y1 ? y - y1 : 0.0;
    return std::hypot(dx, dy);
}

CFloatMatrix ViewOf(const double* m)
{
    return CFloatMatrix(static_cast<float>(m[0]), static_cast<float>(m[1]), static_cast<float>(m[2]),
                        static_cast<float>(m[3]), static_cast<float>(m[4]), static_cast<float>(m[5]));
}

// What a text piece is drawn with.
struct PieceLook {
    // Borrowed from the style font's name or from the default face, never freed here.
    const char16_t* face = nullptr;
    const CQuirFont* font = nullptr;  // an embedded font, chosen over the face
    double points = 10.0;
    // For italic and bold alike 1 means off and 2 means on.
    int32_t italic = 1;
    int32_t bold = 1;
    uint32_t color = 0xFF000000u;
    double scale = 1.0;
};

// Size, font and colour are chosen separately, each from the piece or from its paragraph as its
// flag says, so a piece can take its size from one and its colour from the other.
PieceLook LookOfPiece(const CQuirReflowItem& item, const CQuirStyleTable* styles, CQuirPageContext* pages)
{
    // Without a style table every flag bit is set: the piece brings its own font, size and
    // colours, and an embedded font is drawn without added italic or bold.
    const int32_t flags = styles ? styles->TextFlags : -1;
    const auto& piece = static_cast<const CQuirTextPiece&>(item);
    const CQuirStyleFont* own = FirstFontOf(piece.style);
    const CQuirStyleFont* paragraph = FirstFontOf(piece.paragraphStyle);
    PieceLook look;
    if (flags & kPieceSize)
        look.points = piece.fontSize > 0 ? piece.fontSize : own && own->Size > 0 ? own->Size : 10.0;
    else
        look.points = paragraph && paragraph->Size > 0 ? paragraph->Size : 10.0;
    // An infinite size passes the tests above, so it is caught here. The clamp below then always
    // starts from a finite, positive number.
    if (!std::isfinite(look.points) || look.points <= 0)
        look.points = 10.0;
    if (styles)
        styles->ClampFontSize(look.points);
    // There is no fallback from one source to the other: with kPieceFont set and no font in the
    // piece's style, the default face is used even if the paragraph names one.
    const CQuirStyleFont* font = (flags & kPieceFont) ? own : paragraph;
    look.face = font && !font->Name.IsEmpty() ? font->Name.GetText() : DefaultFaceForCharset(134);
    if (font) {
        look.italic = font->Style == 1 ? 2 : 1;
        look.bold = font->Weight == 1 ? 2 : 1;
    }
    // The Font the layout measured the piece in (CQuirTextPiece::FillBlockContent).
    if (flags & kPieceFont) {
        look.font = piece.EmbeddedFontOf(pages);
        if (look.font && (flags & kPieceNoItalic))
            look.italic = 1;
        if (look.font && (flags & kPieceNoBold))
            look.bold = 1;
    }
    // A piece without a style of its own takes the paragraph's colour even when the flag is set,
    // and its scale then stays 1.
    if ((flags & kPieceColours) && piece.style) {
        look.color = piece.style->GetColorARGB();
        if (piece.scale > 0 && std::isfinite(piece.scale))
            look.scale = piece.scale;
    } else if (piece.paragraphStyle) {
        look.color = piece.paragraphStyle->GetColorARGB();
    }
    return look;
}

}  // namespace

int32_t CZemFlowLayout::PieceOfCharacter(int32_t number) const
{
    if (!m_pieces || m_pieceStarts.empty() || number < 0)
        return -1;
    // The last piece starting at or before the number that has characters.
    auto it = std::upper_bound(m_pieceStarts.begin(), m_pieceStarts.end(), number);
    // Null and empty pieces share their start with the next piece, so they are stepped over. With
    // lengths 3, 0 and 2 the starts are 0, 3 and 3: number 3 gives index 2, and number 5 lies past
    // the last piece and gives -1.
    while (it != m_pieceStarts.begin()) {
        --it;
        const size_t index = static_cast<size_t>(it - m_pieceStarts.begin());
        const CQuirReflowItem* piece = (*m_pieces)[index];
        if (piece && piece->GetLength() > 0)
            return number < *it + piece->GetLength() ? static_cast<int32_t>(index) : -1;
    }
    return -1;
}

int32_t CZemFlowLayout::GetLineBoxes(int32_t line, int32_t* glyphCount, bool closed, ZemFlowItem* items, double dx,
                                     double dy)
{
    // A negative *glyphCount is refused only when items is given; when items is null the value is
    // not read as a capacity, just overwritten.
    if (!glyphCount || line < 0 || static_cast<size_t>(line) >= m_lines.size() || (items && *glyphCount < 0))
        return ZEM_E_INVALID_ARG;
    const ZemFlowLine& record = m_lines[static_cast<size_t>(line)];
    // Both values are clamped to the glyph records, so a line reaching past them yields fewer
    // items instead of an index out of range.
    const int32_t first = std::clamp(record.firstGlyph, 0, static_cast<int32_t>(m_glyphs.size()));
    const int32_t available = std::clamp(record.glyphCount, 0, static_cast<int32_t>(m_glyphs.size()) - first);
    // A line of 5 glyphs with a hyphen at its end wants 6 items, or 5 when closed. A buffer for 4
    // gets 4 and *glyphCount says 4, so a caller that needs them all asks with null items first.
    const int32_t wanted = available + (!closed && record.hasLineEnd ? 1 : 0);
    const int32_t capacity = items ? std::min(*glyphCount, wanted) : wanted;
    auto fill = [&](ZemFlowItem& item, const ZemFlowGlyph& glyph, int32_t index) {
        // Clears what the caller's buffer held, since each kind fills only its own fields.
        item = ZemFlowItem();
        item.glyph = index;
        item.x = glyph.x + dx;
        item.y = glyph.y + dy;
        item.box[0] = glyph.box[0] + dx;
        item.box[1] = glyph.box[1] + dy;
        item.box[2] = glyph.box[2] + dx;
        item.box[3] = glyph.box[3] + dy;
        item.flags = glyph.visible ? 1 : 0;
        // A glyph whose piece index is -1 or out of range has no piece and is reported below as a
        // plain character.
        const CQuirReflowItem* piece
            = m_pieces && glyph.piece >= 0 && static_cast<size_t>(glyph.piece) < m_pieces->size()
            ? (*m_pieces)[static_cast<size_t>(glyph.piece)]
            : nullptr;
        if (piece && piece->GetKind() == QUIR_REFLOW_PICTURE) {
            const auto* picture = static_cast<const CQuirPictureItem*>(piece);
            item.kind = 2;
            item.references[0] = picture->unitId;
            item.references[1] = picture->resourceId;
        } else {
            item.kind = 1;
            // A line break piece is reported as a newline whatever character its glyph carries.
            item.code = piece && piece->GetKind() == QUIR_REFLOW_LINE_BREAK ? u'\n' : glyph.character;
        }
    };
    if (items) {
        for (int32_t k = 0; k < capacity; ++k) {
            // Positions past the glyph records can only be the line's end glyph, which has no
            // record and so gets index -1.
            if (k < available)
                fill(items[k], m_glyphs[static_cast<size_t>(first + k)], first + k);
            else
                fill(items[k], record.lineEnd, -1);
        }
    }
    *glyphCount = capacity;
    return ZEM_OK;
}

int32_t CZemFlowLayout::HitTestLines(double x, double y, int32_t firstLine, int32_t lineCount, double dx, double dy,
                                     int32_t* glyphOffset)
{
    if (!glyphOffset || firstLine < 0 || lineCount < 1 || !std::isfinite(x) || !std::isfinite(y))
        return ZEM_E_INVALID_ARG;
    // A firstLine past the last line leaves the loop empty, and the call then fails because no
    // line was found.
    const size_t end = std::min(m_lines.size(), static_cast<size_t>(firstLine) + static_cast<size_t>(lineCount));
    // The records are stored without the drawing offset, so it is taken off the point instead of
    // being added to every box.
    const double px = x - dx, py = y - dy;
    int32_t best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (size_t i = static_cast<size_t>(firstLine); i < end; ++i) {
        const ZemFlowLine& line = m_lines[i];
        // An empty line has no glyph to answer with, and the last step relies on the chosen line
        // having at least one.
        if (line.glyphCount <= 0)
            continue;
        // The line's extent is that of its glyphs (pictures have no start and end).
        double x0 = line.x0, x1 = line.x1;
        for (int32_t k = 0; k < line.glyphCount; ++k) {
            const ZemFlowGlyph& glyph = m_glyphs[static_cast<size_t>(line.firstGlyph + k)];
            x0 = std::min(x0, glyph.box[0]);
            x1 = std::max(x1, glyph.box[2]);
        }
        const double distance = DistanceToBox(px, py, x0, line.y0, x1, line.y1);
        // The strict comparison lets the earlier line win when two are equally near.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int32_t>(i);
        }
        if (distance == 0.0)
            break;
    }
    if (best < 0)
        return ZEM_E_FAIL;
    const ZemFlowLine& line = m_lines[static_cast<size_t>(best)];
    // Glyphs wholly left of the point come before the one under it.
    int32_t before = 0;
    // With right edges at 10, 20 and 30, a point at 20 has two glyphs before it and gives the
    // third. A point at 35 has three before it, which the limit below brings back to the last
    // glyph.
    for (int32_t k = 0; k < line.glyphCount; ++k)
        if (m_glyphs[static_cast<size_t>(line.firstGlyph + k)].box[2] <= px)
            ++before;
    *glyphOffset = line.firstGlyph + std::min(before, line.glyphCount - 1);
    return ZEM_OK;
}

int32_t CZemFlowLayout::DrawTextRun(CQuirLayoutContext* load, const CQuirReflowItem& piece,
                                    const ZemFlowGlyph* const* glyphs, int32_t count, IZemRenderDevice* device,
                                    double dx, double dy)
{
    CZemFontCache* cache = m_fontEngine->GetCache();
    if (!cache)
        return ZEM_E_FAIL;
    // Found before the lock: finding a page may load it.
    const PieceLook look = LookOfPiece(piece, m_styles, load ? load->Pages : nullptr);
    // Held until the method returns, so the font selected below stays the current one of the cache
    // while the glyphs are drawn.
    FontCacheWriteLock lock(cache);
    // The feeder still has the resolution and zoom of the last layout, so the glyphs get the size
    // their positions were computed for.
    const double size = PointsToDevice(&m_feeder, look.points);
    const bool selected = look.font ? m_fontEngine->SelectFontMemory(look.font, size, look.italic, look.bold)
                                    : m_fontEngine->SelectFontByName(look.face, size, look.italic, look.bold);
    // A run whose font cannot be selected is left out but counts as success, so DrawGlyphs goes on
    // with the remaining runs.
    if (!selected)
        return ZEM_OK;
    const ZemFontRequest* font = m_fontEngine->GetCurrentFont();
    if (!font)
        return ZEM_OK;
    TextDrawState state;
    state.owner = m_context;
    state.request = *font;
    state.hScale = look.scale;
    cache->SelectFont(state.request);
    // A device may have no brush or no pen. The colours set here are not put back afterwards.
    if (IZemRenderBrush* brush = device->GetBrush())
        brush->SetColor(look.color);
    if (IZemRenderPen* pen = device->GetPen())
        pen->SetColor(look.color);
    const CFloatMatrix view = ViewOf(m_viewMatrix);
    std::unique_ptr<CGlyphPainter> painter;
    IZemRenderPath* path = nullptr;
    // Outlines are used when the device asks for them or when the glyphs are large under the view
    // matrix; otherwise bitmaps are drawn. If no path can be created the painter stays empty and
    // the call reports no memory.
    if (device->WantsOutlineText() || IsLargeGlyph(state.request.size, view)) {
        path = device->CreatePath(nullptr);
        if (path)
            painter.reset(new (std::nothrow) COutlineGlyphPainter(view, &state, device, path, true));
    } else {
        painter.reset(new (std::nothrow) CBitmapGlyphPainter(view, &state, device));
    }
    if (!painter) {
        // The path exists here only when allocating its painter failed, so it must be given back
        // before leaving.
        if (path)
            device->DestroyObject(path);
        return ZEM_E_NO_MEMORY;
    }
    painter->Prepare();
    for (int32_t k = 0; k < count; ++k) {
        const ZemFlowGlyph& glyph = *glyphs[k];
        if (!glyph.visible || glyph.kind != 0 || glyph.character == 0)
            continue;
        // A rotation of 270 is not passed as an angle: the painter is set to 0 and the case is
        // told to Draw by its own argument.
        if (m_vertical)
            painter->SetRotation(glyph.glyphRotation == 270 ? 0 : glyph.glyphRotation);
        // The layout measured a vertical form by its glyph index: draw that
        // glyph, not the character's horizontal one.
        painter->Draw(m_vertical ? glyph.verticalGlyph : 0, glyph.character, nullptr,
                      m_vertical && glyph.glyphRotation == 270, glyph.x + dx, glyph.y + dy);
    }
    // The painter was built on the path, so it has to go before the path is destroyed.
    painter.reset();
    if (path)
        device->DestroyObject(path);
    return ZEM_OK;
}

// Fits the unit's bounds into the glyph's box, turned by the glyph's rotation. Whatever cannot be
// found or has no usable size is skipped silently, so one bad object does not stop the drawing of
// a line.
void CZemFlowLayout::DrawObjectPiece(CQuirLayoutContext* load, const CQuirReflowItem& piece, const ZemFlowGlyph& glyph,
                                     IZemRenderDevice* device, double dx, double dy)
{
    if (!load || !load->Pages || piece.GetKind() != QUIR_REFLOW_PICTURE)
        return;
    const auto& picture = static_cast<const CQuirPictureItem&>(piece);
    CQuirPage* page = load->Pages->FindPage(picture.pageId);
    // The cast also yields null for a resource that is not a graphic unit, which the test below
    // treats like a missing one.
    auto* unit = dynamic_cast<CQuirGraphic*>(page ? load->Pages->FindResource(page, picture.resourceId) : nullptr);
    CGeoRect bounds;
    if (!unit || !GetUnitBounds(unit, nullptr, bounds))
        return;
    const double unitWidth = bounds.right - bounds.left, unitHeight = bounds.bottom - bounds.top;
    // Written as negated comparisons so that a NaN size is rejected too, before it is used as a
    // divisor.
    if (!(unitWidth > 0) || !(unitHeight > 0))
        return;
    // The glyph's box; by the rotation the corner that becomes the object's
    // origin, width and height swapped for quarter turns.
    const double x0 = glyph.box[0] + dx, y0 = glyph.box[1] + dy, x1 = glyph.box[2] + dx, y1 = glyph.box[3] + dy;
    // For a box from 100, 20 to 140, 80 an unrotated object starts at 100, 20 and is 40 by 60. At
    // 90 degrees it starts at 140, 20 and is 60 by 40, measured along the object's own axes.
    double ox = x0, oy = y0, width = x1 - x0, height = y1 - y0;
    switch (glyph.glyphRotation) {
    case 90:
        ox = x1;
        std::swap(width, height);
        break;
    case 180:
        ox = x1;
        oy = y1;
        break;
    case 270:
        oy = y1;
        std::swap(width, height);
        break;
    default:
        break;
    }
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        return;
    CFloatMatrix place;
    CFloatMatrix::SetRightAngleRotation(place, glyph.glyphRotation);
    const double sx = width / unitWidth, sy = height / unitHeight;
    // The translation brings the left and top of the bounds to 0. For bounds from 10 to 30 and a
    // width of 60, sx is 3 and the offset -30, so 10 maps to 0 and 30 maps to 60.
    CFloatMatrix scale(static_cast<float>(sx), 0.0f, 0.0f, static_cast<float>(sy),
                       static_cast<float>(-bounds.left * sx), static_cast<float>(-bounds.top * sy));
    CFloatMatrix::Multiply(place, place, scale);
    // Added after the product so that the corner, already in layout coordinates, is neither scaled
    // nor turned.
    place.e += static_cast<float>(ox);
    place.f += static_cast<float>(oy);
    CFloatMatrix matrix;
    CFloatMatrix::Multiply(matrix, ViewOf(m_viewMatrix), place);
    RenderUnit(unit, device, matrix, nullptr);
}

int32_t CZemFlowLayout::DrawGlyphs(int32_t offsetShift, int32_t firstLine, CQuirLayoutContext* load,
                                   IZemRenderDevice* device, int32_t lastLine, double dx, double dy)
{
    if (!device || !m_fontEngine)
        return ZEM_E_INVALID_ARG;
    // Checked before the line range, so a layout without content draws nothing and succeeds
    // whatever lines were asked for.
    if (m_lines.empty() || m_glyphs.empty() || !m_pieces)
        return ZEM_OK;
    if (firstLine < 0 || lastLine < firstLine || !std::isfinite(dx) || !std::isfinite(dy))
        return ZEM_E_INVALID_ARG;
    // When firstLine lies past the last line this makes lastLine the smaller one, and the loop
    // does not run.
    lastLine = std::min(lastLine, static_cast<int32_t>(m_lines.size()) - 1);
    std::vector<const ZemFlowGlyph*> run;
    for (int32_t i = firstLine; i <= lastLine; ++i) {
        const ZemFlowLine& line = m_lines[static_cast<size_t>(i)];
        // Computed in 64 bits and cut to the records. A line of 5 glyphs starting at 10 with a
        // shift of -12 covers -2 to 3 and so draws records 0 to 2.
        const int64_t begin = std::max<int64_t>(0, int64_t(line.firstGlyph) + offsetShift);
        const int64_t end
            = std::min<int64_t>(int64_t(m_glyphs.size()), int64_t(line.firstGlyph) + line.glyphCount + offsetShift);
        // Consecutive glyphs of one piece are drawn together; the line's end
        // glyph goes with the last text piece.
        for (int64_t k = begin; k < end;) {
            const int32_t pieceIndex = m_glyphs[static_cast<size_t>(k)].piece;
            const CQuirReflowItem* piece = pieceIndex >= 0 && static_cast<size_t>(pieceIndex) < m_pieces->size()
                ? (*m_pieces)[static_cast<size_t>(pieceIndex)]
                : nullptr;
            run.clear();
            // This loop advances k for the outer one, which has no step of its own. Its first
            // glyph always matches pieceIndex, so each round consumes at least one glyph.
            for (; k < end && m_glyphs[static_cast<size_t>(k)].piece == pieceIndex; ++k)
                run.push_back(&m_glyphs[static_cast<size_t>(k)]);
            if (!piece)
                continue;
            if (piece->GetKind() == QUIR_REFLOW_TEXT) {
                // Only the run that reaches the end of the line's range takes the end glyph, so a
                // hyphen is drawn once and in the font of the text it follows.
                if (k == end && line.hasLineEnd)
                    run.push_back(&line.lineEnd);
                // The first failing run ends the call, and what was drawn before it stays on the
                // device.
                if (const int32_t rc
                    = DrawTextRun(load, *piece, run.data(), static_cast<int32_t>(run.size()), device, dx, dy))
                    return rc;
            } else if (piece->GetKind() == QUIR_REFLOW_PICTURE) {
                for (const ZemFlowGlyph* glyph : run)
                    DrawObjectPiece(load, *piece, *glyph, device, dx, dy);
            }
        }
    }
    return ZEM_OK;
}

// Path construction, painting, clipping and marked content of the drawing
// modes, with the current-object rule and the end of a path.
#include <string_view>

#include <algorithm>
#include <cmath>

#include "content/ContentResources.h"
#include "content/ContentStream.h"
#include "content/GraphicsState.h"
#include "content/Path.h"
#include "hul/PdfColorSpace.h"
#include "writer/ContentResourceRef.h"

namespace {

// Red goes in the lowest byte and fractions are cut off, not rounded: (1, 0.5, 0) gives 255 + 127
// * 256 = 32767.
uint32_t PackRGB(const double rgb[3])
{
    // Without the clamp a component above 1 would spill into the next channel's byte.
    auto channel = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 1.0) * 255); };
    return channel(rgb[0]) + channel(rgb[1]) * 256 + channel(rgb[2]) * 65536;
}

// True when the matrix neither turns nor shears.
bool AxisAligned(const double m[6])
{
    // A matrix mirrored in x has an angle of pi and so does not count as aligned, while one
    // mirrored in y, such as {1, 0, 0, -1, 0, 0}, does.
    const double rotation = std::atan2(m[1], m[0]);
    const double det = m[0] * m[3] - m[1] * m[2];
    // A singular matrix would divide by zero; its shear is taken as 0 and the angle alone decides.
    const double shear = det != 0 ? (m[0] * m[2] + m[1] * m[3]) / det : 0;
    return std::fabs(rotation) <= 0.0001 && std::fabs(shear) <= 0.0001;
}

}  // namespace

// Request 1 looks up the current object and creates nothing, request 2 reuses one of the same kind
// or starts a new one, and other values start a new one regardless. The pointer returned is
// borrowed: the reference belongs to the current slot, so a caller that ends the object must take
// its own first.
CSLGraphicObject* CSLContentStream::GetCurGraphics(int32_t kind, int32_t request)
{
    if (request == 1)
        return m_pCurObject != nullptr && m_pCurObject->GetKind() == kind ? m_pCurObject : nullptr;
    if (request == 2 && m_pCurObject != nullptr && m_pCurObject->GetKind() == kind)
        return m_pCurObject;
    if (m_pCurObject != nullptr) {
        // A path begun while text is current sets the text aside instead of emitting it. The
        // slot's reference moves along with the pointer, and FinishPath moves it back. There is
        // room for one such text; with the place taken, the current object is emitted.
        if (request == 2 && m_pCurObject->GetKind() == GRAPHIC_TEXT && m_pSuspendedText == nullptr) {
            m_pSuspendedText = m_pCurObject;
        } else {
            // The object gets a copy of the state, so later operators that change m_pState do not
            // alter what was emitted.
            EmitObject(m_pCurObject, m_pState != nullptr ? m_pState->Clone() : nullptr);
            m_pCurObject->Release();
        }
        m_pCurObject = nullptr;
    }
    CSLGraphicObject* object = CreateGraphicObject(kind);
    if (object != nullptr) {
        object->AddRef();  // the current slot's
        m_pCurObject = object;
    }
    return object;
}

// Adds to the end of the list that FreeLines later destroys. A null line is dropped, which lets
// callers pass the result of CreateHULLine straight in.
void CSLContentStream::AppendLine(__HULLINE* line)
{
    if (line == nullptr)
        return;
    // The new line becomes the tail, so it must end the list whatever its link held before.
    line->next = nullptr;
    (m_lineTail != nullptr ? m_lineTail->next : m_lineHead) = line;
    m_lineTail = line;
}

void CSLContentStream::FreeLines()
{
    __HULLINE::DestroyHULLineList(m_lineHead);
    // Both ends must be cleared together: AppendLine tests the tail, and a stale one would make it
    // write into a destroyed line.
    m_lineHead = m_lineTail = nullptr;
}

// Ends the current path for PaintPath and OP_EndPath: it applies a pending clip, emits the path,
// hands over the recorded lines and empties the slot. The caller sets paintKind or m_noPaint
// beforehand, since both are read here.
void CSLContentStream::FinishPath(CSLGraphicObject* object)
{
    if (object == nullptr || object->GetKind() != GRAPHIC_PATH)
        return;
    auto* path = static_cast<CSLPath*>(object);
    // Releasing the slot below may drop the last other reference, so the path is held until the
    // end of the method.
    path->AddRef();
    if (m_clipMode != 0) {
        // A path that clips without painting still has to be emitted, so it gets a kind of its
        // own. With neither clip nor paint it is not emitted at all.
        if (path->paintKind == PAINT_NONE)
            path->paintKind = PAINT_CLIP_ONLY;
        path->clipMode = m_clipMode;
        // The rule line goes in before AddClipPath so that the clip receives it as the last line.
        // When a path both clips and paints, this is the clip's rule and no second line is added
        // for the paint.
        AppendLine(__HULLINE::CreateHULLine(m_clipMode == 2 ? HUL_GRAOP_EVENODD : HUL_GRAOP_NONZERO));
        m_pState->AddClipPath(m_lineHead);
        // The copy is taken after AddClipPath, so the emitted state already includes the new clip.
        EmitObject(path, m_pState->Clone());
    } else if (path->paintKind != PAINT_NONE) {
        EmitObject(path, m_pState->Clone());
        AppendLine(__HULLINE::CreateHULLine(CSLPath::IsEvenOdd(path->paintKind) ? HUL_GRAOP_EVENODD
                                                                                  : HUL_GRAOP_NONZERO));
    }
    // After OP_EndPath the lines served the clip at most and are not listed as a path. The list is
    // destroyed at the end of this method, so a receiver must not count on the pointer afterwards.
    if (!m_noPaint && m_pGraphicList != nullptr && m_lineHead != nullptr) {
        m_pGraphicList->AddPath(m_lineHead);
        m_pGraphicList->AttachClip(m_pState->GetClipPath());
    }
    // Both flags hold for one path; left set, they would clip or hide the next one.
    m_clipMode = 0;
    m_noPaint = false;
    if (m_pCurObject == path) {
        m_pCurObject->Release();  // the current slot's
        // The suspended text becomes current again with the reference it already had, so there is
        // no AddRef here. With no text waiting, the slot becomes null.
        m_pCurObject = m_pSuspendedText;
        m_pSuspendedText = nullptr;
    }
    path->Release();
    FreeLines();
}

// Stores one segment twice: in the path object with its operands as given, and through
// RecordSegment with mapped points. A segment that cannot start a path is ignored when no path is
// current.
void CSLContentStream::AddPathSegment(int32_t opcode, const CHULObjectHandle* operands, int32_t count, bool start)
{
    // The work counted is one unit per point and at least one: 1 for a line, 3 for a curve with
    // six operands, 1 for a close. A refusal drops the segment.
    if (!CountWork(0, static_cast<uint64_t>(std::max(count / 2, 1)), 0))
        return;
    CSLGraphicObject* object = GetCurGraphics(GRAPHIC_PATH, start ? 2 : 1);
    if (object == nullptr)
        return;
    // Room for the longest segment, a curve of three points. A close comes with null operands and
    // count 0, so the loop does not touch them.
    double values[6] = {};
    for (int32_t i = 0; i < count && i < 6; ++i)
        values[i] = operands[i].GetNumber();
    // The data run keeps a close only in its line list.
    if (!(opcode == HUL_GRAOP_CLOSE && m_runMode == RUN_DATA_OBJECTS))
        static_cast<CSLPath*>(object)->AddSegment(opcode, values, count);
    RecordSegment(opcode, values, count);
}

// Records the segment for the two run modes that collect graphics: as a line that waits for
// FinishPath, or as an item added to the graphic list at once.
void CSLContentStream::RecordSegment(int32_t opcode, const double* values, int32_t count)
{
    if (m_runMode != RUN_GRAPHIC_OPS && m_runMode != RUN_DATA_OBJECTS)
        return;
    double device[6] = {};
    // Operands are taken as x and y pairs; the bound i + 1 keeps a lone last value from being read
    // as a point.
    for (int32_t i = 0; i + 1 < count; i += 2)
        m_pState->TransformPoint(values[i], values[i + 1], &device[i], &device[i + 1]);
    if (m_runMode == RUN_DATA_OBJECTS) {
        __HULLINE* line = __HULLINE::CreateHULLine(opcode);
        if (line != nullptr && line->points != nullptr)
            std::copy_n(device, count, line->points);
        AppendLine(line);
    } else if (m_pGraphicList != nullptr) {
        __HULGRAINFO* info = __HULGRAINFO::CreateHULGraInfo(opcode);
        if (info != nullptr && info->points != nullptr)
            std::copy_n(device, count, info->points);
        m_pGraphicList->AddGraphicInfo(info);
    }
}

// Adds the rectangle to the path as a move, four lines and a close, the fourth line returning to
// the start. What is recorded beside it depends on the run mode and on how the matrix turns the
// rectangle.
void CSLContentStream::RecordRectangle(CSLPath* path, const double rect[4])
{
    const double x = rect[0], y = rect[1], w = rect[2], h = rect[3];
    const double* m = m_pState->ctm;
    if (m_runMode == RUN_DATA_OBJECTS) {
        double X = 0, Y = 0, W = 0, H = 0;
        m_pState->TransformPoint(x, y, &X, &Y);
        m_pState->TransformVector(w, h, &W, &H);
        const double corners[5][2] = {{X, Y}, {X + W, Y}, {X + W, Y + H}, {X, Y + H}, {X, Y}};
        path->AddSegment(HUL_GRAOP_MOVE, corners[0], 2);
        for (int32_t i = 1; i < 5; ++i)
            path->AddSegment(HUL_GRAOP_LINE, corners[i], 2);
        path->AddSegment(HUL_GRAOP_CLOSE, nullptr, 0);
        // While the sides stay parallel to the axes, one rectangle line with corner and lengths is
        // enough. Otherwise the four corners are mapped one by one and joined by lines, which
        // keeps the turned shape.
        if (AxisAligned(m)) {
            __HULLINE* line = __HULLINE::CreateHULLine(HUL_GRAOP_RECT);
            if (line != nullptr) {
                const double values[4] = {X, Y, W, H};
                std::copy_n(values, 4, line->points);
            }
            AppendLine(line);
        } else {
            const double points[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
            for (int32_t i = 0; i < 4; ++i) {
                __HULLINE* line = __HULLINE::CreateHULLine(i == 0 ? HUL_GRAOP_MOVE : HUL_GRAOP_LINE);
                if (line != nullptr)
                    m_pState->TransformPoint(points[i][0], points[i][1], &line->points[0], &line->points[1]);
                AppendLine(line);
            }
            AppendLine(__HULLINE::CreateHULLine(HUL_GRAOP_CLOSE));
        }
        return;
    }
    const double corners[5][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}};
    path->AddSegment(HUL_GRAOP_MOVE, corners[0], 2);
    for (int32_t i = 1; i < 5; ++i)
        path->AddSegment(HUL_GRAOP_LINE, corners[i], 2);
    path->AddSegment(HUL_GRAOP_CLOSE, nullptr, 0);
    if (m_runMode == RUN_GRAPHIC_OPS && m_pGraphicList != nullptr) {
        // The bounding box of the turned rectangle.
        double xs[4], ys[4];
        const double points[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
        for (int32_t i = 0; i < 4; ++i)
            m_pState->TransformPoint(points[i][0], points[i][1], &xs[i], &ys[i]);
        // Mapped corners (0, 0), (3, 3), (1, 5) and (-2, 2) give left -2 and bottom 0 with width 5
        // and height 5.
        const double left = *std::min_element(xs, xs + 4), right = *std::max_element(xs, xs + 4);
        const double bottom = *std::min_element(ys, ys + 4), top = *std::max_element(ys, ys + 4);
        __HULGRAINFO* info = __HULGRAINFO::CreateHULGraInfo(HUL_GRAOP_RECT);
        if (info != nullptr) {
            const double values[4] = {left, bottom, std::fabs(right - left), std::fabs(top - bottom)};
            std::copy_n(values, 4, info->points);
        }
        m_pGraphicList->AddGraphicInfo(info);
    }
}

// Fills in the half of the record that belongs to a fill or to a stroke and leaves the other
// fields as they were constructed. A pattern colour space has no single colour, so the colour
// field is left alone too.
void CSLContentStream::MakePaintRecord(bool fill, PathPaintRecord* record) const
{
    double rgb[3] = {0, 0, 0};
    if (fill) {
        record->role = 3;
        record->fillAlpha = m_pState->fillAlpha;
        if (m_pState->fillColorSpace == nullptr || m_pState->fillColorSpace->GetFamily() != PDFCS_PATTERN) {
            m_pState->GetFillColorRGB(rgb);
            record->fillColor = PackRGB(rgb);
        }
        return;
    }
    record->role = 2;
    record->strokeAlpha = m_pState->strokeAlpha;
    record->join = m_pState->lineJoin;
    record->cap = m_pState->lineCap;
    // The width is stored as the state's matrix scales it, unlike the raw lineWidth that
    // RecordPaint puts in a graphic item.
    record->width = m_pState->TransformLength(m_pState->lineWidth);
    if (m_pState->strokeColorSpace == nullptr || m_pState->strokeColorSpace->GetFamily() != PDFCS_PATTERN) {
        m_pState->GetStrokeColorRGB(rgb);
        record->strokeColor = PackRGB(rgb);
    }
    // A null array counts as no dashes whatever dashCount says.
    const int32_t n = m_pState->dashArray != nullptr ? m_pState->dashCount : 0;
    for (int32_t i = 0; i < 3; ++i)
        record->dash[i] = i < n ? m_pState->dashArray[i] : -1;
    // The third slot carries the phase once there is a dash or a phase: dashes 3 and 2 with phase
    // 1 become 3, 2, 1 before the lengths are mapped.
    if (n > 0 || std::fabs(m_pState->dashPhase) > 0.0001)
        record->dash[2] = m_pState->dashPhase;
    for (double& value : record->dash)
        value = m_pState->TransformLength(value);
}

// Reports the paint to the graphic list. PaintPath calls it after FinishPath, because in the data
// run the paint goes to the path which that call has just added.
void CSLContentStream::RecordPaint(int32_t paintKind)
{
    const bool fills = paintKind == PAINT_FILL || paintKind == PAINT_EOFILL || paintKind == PAINT_FILL_STROKE ||
                       paintKind == PAINT_EOFILL_STROKE || paintKind == PAINT_CLOSE_FILL_STROKE ||
                       paintKind == PAINT_CLOSE_EOFILL_STROKE;
    // This is a range test, so the enumerators between these two must all be kinds that stroke.
    const bool strokes = paintKind >= PAINT_STROKE && paintKind <= PAINT_CLOSE_EOFILL_STROKE;
    const bool evenOdd = CSLPath::IsEvenOdd(paintKind);
    if (m_pGraphicList == nullptr)
        return;
    if (m_runMode == RUN_DATA_OBJECTS) {
        // A kind that does both applies two records, the fill before the stroke.
        if (fills) {
            PathPaintRecord record;
            MakePaintRecord(true, &record);
            record.rule = evenOdd ? 0 : 1;
            m_pGraphicList->ApplyPaint(&record);
        }
        if (strokes) {
            PathPaintRecord record;
            MakePaintRecord(false, &record);
            m_pGraphicList->ApplyPaint(&record);
        }
        if (m_pContentResources != nullptr && (fills || strokes)) {
            const auto usesPattern = [](const CPdfColorSpace* space) {
                return space != nullptr && space->GetFamily() == PDFCS_PATTERN;
            };
            // Bit 1 marks a patterned fill and bit 2 a patterned stroke, so 3 means both. A
            // pattern space that this paint does not use is not counted.
            const int32_t patternMode = (fills && usesPattern(m_pState->fillColorSpace) ? 1 : 0) |
                                        (strokes && usesPattern(m_pState->strokeColorSpace) ? 2 : 0);
            m_pContentResources->AddPath(m_pGraphicList->LastPath(), patternMode, m_pState);
        }
        return;
    }
    double rgb[3] = {0, 0, 0};
    if (fills) {
        __HULGRAINFO* info = __HULGRAINFO::CreateHULGraInfo(evenOdd ? HUL_GRAOP_FILL_EVENODD : HUL_GRAOP_FILL);
        if (info != nullptr) {
            m_pState->GetFillColorRGB(rgb);
            info->style->color = PackRGB(rgb);
        }
        m_pGraphicList->AddGraphicInfo(info);
    }
    if (strokes) {
        __HULGRAINFO* info = __HULGRAINFO::CreateHULGraInfo(HUL_GRAOP_STROKE);
        if (info != nullptr) {
            m_pState->GetStrokeColorRGB(rgb);
            *info->style = {m_pState->lineWidth, m_pState->strokeAlpha, PackRGB(rgb), m_pState->lineJoin,
                            m_pState->lineCap,   m_pState->flatness};
            const int32_t n = m_pState->dashArray != nullptr ? m_pState->dashCount : 0;
            // Just the first three dash lengths are kept, unscaled; places beyond the array hold
            // -1.
            for (int32_t i = 0; i < 3; ++i)
                info->dash[i] = i < n ? m_pState->dashArray[i] : -1;
        }
        m_pGraphicList->AddGraphicInfo(info);
    }
}

// The shared end of the painting operators, which does nothing when no path is current. The order
// matters: the close line and paintKind come before FinishPath, which uses both, and RecordPaint
// comes after it.
void CSLContentStream::PaintPath(int32_t paintKind, bool close)
{
    CSLGraphicObject* object = GetCurGraphics(GRAPHIC_PATH, 1);
    if (object == nullptr)
        return;
    auto* path = static_cast<CSLPath*>(object);
    // s adds a close item to the path; s, b and b* close the recorded lines.
    if (close)
        path->AddSegment(HUL_GRAOP_CLOSE, nullptr, 0);
    const bool closes = paintKind == PAINT_CLOSE_STROKE || paintKind == PAINT_CLOSE_FILL_STROKE ||
                        paintKind == PAINT_CLOSE_EOFILL_STROKE;
    // FinishPath hands over and then destroys the line list, so the close has to be in it by now.
    if (closes && m_runMode == RUN_DATA_OBJECTS)
        AppendLine(__HULLINE::CreateHULLine(HUL_GRAOP_CLOSE));
    path->paintKind = paintKind;
    // FinishPath gives up the current slot's reference; this one keeps the path until the method
    // ends.
    path->AddRef();
    FinishPath(path);
    if (closes && m_runMode == RUN_GRAPHIC_OPS && m_pGraphicList != nullptr)
        m_pGraphicList->AddGraphicInfo(__HULGRAINFO::CreateHULGraInfo(HUL_GRAOP_CLOSE));
    RecordPaint(paintKind);
    path->Release();
}

// The operand count is not looked at here or in the operators below, so the caller must supply as
// many operands as each one reads: two for this one.
void CSLContentStream::OP_MoveTo(CHULObjectHandle* operands, int32_t)
{
    AddPathSegment(HUL_GRAOP_MOVE, operands, 2, true);
}

void CSLContentStream::OP_LineTo(CHULObjectHandle* operands, int32_t)
{
    AddPathSegment(HUL_GRAOP_LINE, operands, 2, false);
}

void CSLContentStream::OP_CurveTo(CHULObjectHandle* operands, int32_t)
{
    AddPathSegment(HUL_GRAOP_CURVE, operands, 6, false);
}

// The PDF operator v: the current point is the first control point, so the operands are the second
// control point and the end.
void CSLContentStream::OP_CurveTo1(CHULObjectHandle* operands, int32_t)
{
    AddPathSegment(HUL_GRAOP_CURVE_V, operands, 4, false);
}

// The PDF operator y: the operands are the first control point and the end, which is also the
// second control point.
void CSLContentStream::OP_CurveTo2(CHULObjectHandle* operands, int32_t)
{
    AddPathSegment(HUL_GRAOP_CURVE_Y, operands, 4, false);
}

void CSLContentStream::OP_ClosePath(CHULObjectHandle*, int32_t)
{
    AddPathSegment(HUL_GRAOP_CLOSE, nullptr, 0, false);
}

// Joins a path already under construction or starts one, so several rectangles in a row end up in
// the same object. It counts as four units of work, one per corner.
void CSLContentStream::OP_Rectangle(CHULObjectHandle* operands, int32_t)
{
    if (!CountWork(0, 4, 0))
        return;
    CSLGraphicObject* object = GetCurGraphics(GRAPHIC_PATH, 2);
    if (object == nullptr)
        return;
    const double rect[4] = {operands[0].GetNumber(), operands[1].GetNumber(), operands[2].GetNumber(),
                            operands[3].GetNumber()};
    RecordRectangle(static_cast<CSLPath*>(object), rect);
}

void CSLContentStream::OP_Fill(CHULObjectHandle*, int32_t)
{
    PaintPath(PAINT_FILL, false);
}

void CSLContentStream::OP_EOFill(CHULObjectHandle*, int32_t)
{
    PaintPath(PAINT_EOFILL, false);
}

void CSLContentStream::OP_Stroke(CHULObjectHandle*, int32_t)
{
    PaintPath(PAINT_STROKE, false);
}

void CSLContentStream::OP_CloseStroke(CHULObjectHandle*, int32_t)
{
    PaintPath(PAINT_CLOSE_STROKE, true);
}

void CSLContentStream::OP_FillStroke(CHULObjectHandle*, int32_t)
{
    PaintPath(PAINT_FILL_STROKE, false);
}

void CSLContentStream::OP_EOFillStroke(CHULObjectHandle*, int32_t)
{
    PaintPath(PAINT_EOFILL_STROKE, false);
}

// Passes false, so no close item is stored; the paint kind itself makes CSLPath::Draw close the
// figure.
void CSLContentStream::OP_CloseFillStroke(CHULObjectHandle*, int32_t)
{
    PaintPath(PAINT_CLOSE_FILL_STROKE, false);
}

void CSLContentStream::OP_CloseEOFillStroke(CHULObjectHandle*, int32_t)
{
    PaintPath(PAINT_CLOSE_EOFILL_STROKE, false);
}

void CSLContentStream::OP_EndPath(CHULObjectHandle*, int32_t)
{
    // Has to be set before FinishPath, which reads it to keep the lines out of the graphic list
    // and then clears it. A pending clip is still applied there.
    m_noPaint = true;
    if (CSLGraphicObject* object = GetCurGraphics(GRAPHIC_PATH, 1))
        FinishPath(object);
    if (m_runMode == RUN_GRAPHIC_OPS && m_pGraphicList != nullptr)
        m_pGraphicList->AddGraphicInfo(__HULGRAINFO::CreateHULGraInfo(HUL_GRAOP_NONZERO));
}

// Just notes the rule. The clip takes effect when the path ends, as PDF requires, and a later clip
// operator on the same path replaces the choice.
void CSLContentStream::OP_Clip(CHULObjectHandle*, int32_t)
{
    m_clipMode = 1;
}

void CSLContentStream::OP_EOClip(CHULObjectHandle*, int32_t)
{
    m_clipMode = 2;
}

// BDC and BMC. One stack holds every open section, so EMC always closes the
// innermost one, whether it is an optional-content section or not.
void CSLContentStream::OP_MarkedContent(CHULObjectHandle* operands, int32_t count)
{
    // A section is tracked by name when its tag is OC and its second operand is a name. Other
    // forms, such as an OC section with an inline dictionary, go on the stack untracked.
    if (count == 2 && operands[0].GetType() == PDFOBJ_NAME && std::string_view(operands[0].GetName()) == "OC" &&
        operands[1].GetType() == PDFOBJ_NAME) {
        // What was drawn so far lies outside the new section, so it is flushed before the section
        // is pushed, under the name of the section around it or PageContent.
        if (m_pGroups != nullptr && m_runOrigin == 0 && !m_displayList.empty()) {
            const char* enclosing = "PageContent";
            // Searches from the innermost section outwards and skips untracked ones, which have no
            // name to give.
            for (auto open = m_openMarks.rbegin(); open != m_openMarks.rend(); ++open)
                if (open->tracked) {
                    enclosing = open->name.c_str();
                    break;
                }
            FlushGroup(enclosing);
        }
        const char* name = operands[1].GetName();
        m_openMarks.push_back({true, name != nullptr ? name : ""});
        return;
    }
    // Untracked sections are pushed as well; otherwise their EMC would close a tracked section
    // around them.
    m_openMarks.push_back({false, {}});
    ++m_untrackedMarks;
}

// With a tracked section A around an untracked one, the first EMC just pops and the second flushes
// the drawing under A. An EMC without an open section is ignored.
void CSLContentStream::OP_EndMarkedContent(CHULObjectHandle*, int32_t)
{
    if (m_openMarks.empty())
        return;
    // This is a copy because pop_back destroys the element while its name is still needed below.
    const CSLMarkedSection innermost = m_openMarks.back();
    m_openMarks.pop_back();
    if (!innermost.tracked) {
        if (m_untrackedMarks > 0)
            --m_untrackedMarks;
        return;
    }
    FlushGroup(innermost.name.c_str());
}

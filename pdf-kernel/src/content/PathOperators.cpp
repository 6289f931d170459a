// Path construction, painting, clipping and marked content of the drawing
// modes, with the current-object rule and the end of a path.
#include <string_view>

#include "content/ContentStream.h"
#include "content/GraphicsState.h"
#include "content/Path.h"

CSLGraphicObject* CSLContentStream::GetCurGraphics(int32_t kind, int32_t request)
{
    if (request == 1)
        return m_pCurObject != nullptr && m_pCurObject->GetKind() == kind ? m_pCurObject : nullptr;
    if (request == 2 && m_pCurObject != nullptr && m_pCurObject->GetKind() == kind)
        return m_pCurObject;
    if (m_pCurObject != nullptr) {
        if (request == 2 && m_pCurObject->GetKind() == GRAPHIC_TEXT && m_pSuspendedText == nullptr) {
            m_pSuspendedText = m_pCurObject;
        } else {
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

void CSLContentStream::AppendLine(__HULLINE* line)
{
    if (line == nullptr)
        return;
    line->next = nullptr;
    (m_lineTail != nullptr ? m_lineTail->next : m_lineHead) = line;
    m_lineTail = line;
}

void CSLContentStream::FreeLines()
{
    __HULLINE::DestroyHULLineList(m_lineHead);
    m_lineHead = m_lineTail = nullptr;
}

void CSLContentStream::FinishPath(CSLGraphicObject* object)
{
    if (object == nullptr || object->GetKind() != GRAPHIC_PATH)
        return;
    auto* path = static_cast<CSLPath*>(object);
    path->AddRef();
    if (m_clipMode != 0) {
        if (path->paintKind == PAINT_NONE)
            path->paintKind = PAINT_CLIP_ONLY;
        path->clipMode = m_clipMode;
        AppendLine(__HULLINE::CreateHULLine(m_clipMode == 2 ? HUL_GRAOP_EVENODD : HUL_GRAOP_NONZERO));
        m_pState->AddClipPath(m_lineHead);
        EmitObject(path, m_pState->Clone());
    } else if (path->paintKind != PAINT_NONE) {
        EmitObject(path, m_pState->Clone());
        AppendLine(__HULLINE::CreateHULLine(CSLPath::IsEvenOdd(path->paintKind) ? HUL_GRAOP_EVENODD
                                                                                  : HUL_GRAOP_NONZERO));
    }
    m_clipMode = 0;
    m_noPaint = false;
    if (m_pCurObject == path) {
        m_pCurObject->Release();  // the current slot's
        m_pCurObject = m_pSuspendedText;
        m_pSuspendedText = nullptr;
    }
    path->Release();
    FreeLines();
}

void CSLContentStream::AddPathSegment(int32_t opcode, const CHULObjectHandle* operands, int32_t count, bool start)
{
    CSLGraphicObject* object = GetCurGraphics(GRAPHIC_PATH, start ? 2 : 1);
    if (object == nullptr)
        return;
    double values[6] = {};
    for (int32_t i = 0; i < count && i < 6; ++i)
        values[i] = operands[i].GetNumber();
    static_cast<CSLPath*>(object)->AddSegment(opcode, values, count);
}

void CSLContentStream::PaintPath(int32_t paintKind, bool close)
{
    CSLGraphicObject* object = GetCurGraphics(GRAPHIC_PATH, 1);
    if (object == nullptr)
        return;
    auto* path = static_cast<CSLPath*>(object);
    if (close)
        path->AddSegment(HUL_GRAOP_CLOSE, nullptr, 0);
    path->paintKind = paintKind;
    FinishPath(path);
}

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

void CSLContentStream::OP_CurveTo1(CHULObjectHandle* operands, int32_t)
{
    AddPathSegment(HUL_GRAOP_CURVE_V, operands, 4, false);
}

void CSLContentStream::OP_CurveTo2(CHULObjectHandle* operands, int32_t)
{
    AddPathSegment(HUL_GRAOP_CURVE_Y, operands, 4, false);
}

void CSLContentStream::OP_ClosePath(CHULObjectHandle*, int32_t)
{
    AddPathSegment(HUL_GRAOP_CLOSE, nullptr, 0, false);
}

void CSLContentStream::OP_Rectangle(CHULObjectHandle* operands, int32_t)
{
    CSLGraphicObject* object = GetCurGraphics(GRAPHIC_PATH, 2);
    if (object == nullptr)
        return;
    auto* path = static_cast<CSLPath*>(object);
    const double x = operands[0].GetNumber(), y = operands[1].GetNumber();
    const double w = operands[2].GetNumber(), h = operands[3].GetNumber();
    const double corners[5][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}};
    path->AddSegment(HUL_GRAOP_MOVE, corners[0], 2);
    for (int32_t i = 1; i < 5; ++i)
        path->AddSegment(HUL_GRAOP_LINE, corners[i], 2);
    path->AddSegment(HUL_GRAOP_CLOSE, nullptr, 0);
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
    m_noPaint = true;
    if (CSLGraphicObject* object = GetCurGraphics(GRAPHIC_PATH, 1))
        FinishPath(object);
}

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
    if (count == 2 && operands[0].GetType() == PDFOBJ_NAME && std::string_view(operands[0].GetName()) == "OC" &&
        operands[1].GetType() == PDFOBJ_NAME) {
        if (m_pGroups != nullptr && m_runOrigin == 0 && !m_displayList.empty()) {
            const char* enclosing = "PageContent";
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
    m_openMarks.push_back({false, {}});
    ++m_untrackedMarks;
}

void CSLContentStream::OP_EndMarkedContent(CHULObjectHandle*, int32_t)
{
    if (m_openMarks.empty())
        return;
    const CSLMarkedSection innermost = m_openMarks.back();
    m_openMarks.pop_back();
    if (!innermost.tracked) {
        if (m_untrackedMarks > 0)
            --m_untrackedMarks;
        return;
    }
    FlushGroup(innermost.name.c_str());
}

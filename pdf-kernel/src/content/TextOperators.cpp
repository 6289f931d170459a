// Text objects and text state: BT, ET, Tf, the positioning operators and the
// showing operators. Display runs queue each string in the current text
// object and emit it; capture runs hand glyphs to the text collector;
// text-run, data and re-emission runs make text-run records.
#include <cmath>

#include "content/ContentContext.h"
#include "content/ContentStream.h"
#include "content/GraphicsState.h"
#include "content/Path.h"
#include "content/TextObject.h"
#include "hul/PdfFont.h"

// The open text object: the current object, or the one a path begun inside
// it holds aside until the path is painted (text shown meanwhile goes on it).
CSLTextObject* CSLContentStream::GetCurrentText() const
{
    if (m_pCurObject != nullptr && m_pCurObject->GetKind() == GRAPHIC_TEXT)
        return static_cast<CSLTextObject*>(m_pCurObject);
    if (m_pSuspendedText != nullptr && m_pSuspendedText->GetKind() == GRAPHIC_TEXT)
        return static_cast<CSLTextObject*>(m_pSuspendedText);
    return nullptr;
}

void CSLContentStream::StoreTextCarry(const CSLTextObject* text)
{
    m_textCarry.charSpacing = text->charSpacing;
    m_textCarry.wordSpacing = text->wordSpacing;
    m_textCarry.horizScale = text->horizScale * 100;
    m_textCarry.leading = text->leading;
    m_textCarry.renderMode = text->renderMode;
    m_textCarry.rise = text->rise;
}

namespace {

// The values BT gives a new or kept text object.
void StartTextObject(CSLTextObject* text, const CSLTextCarry& carry, const CSLState* state)
{
    text->horizScale = carry.horizScale * 0.01;
    text->rise = carry.rise;
    text->SetTextMatrix(1, 0, 0, 1, 0, 0);
    text->pendingAdjustFlag = 0;
    text->pendingAdjust = 0;
    if (state != nullptr) {
        text->charSpacing = state->charSpacing;
        text->wordSpacing = state->wordSpacing;
        text->leading = state->leading;
        text->renderMode = state->renderMode;
    }
}

}  // namespace

void CSLContentStream::OP_BeginText(CHULObjectHandle*, int32_t)
{
    auto* text = static_cast<CSLTextObject*>(GetCurGraphics(GRAPHIC_TEXT, 0));
    if (text == nullptr)
        return;
    StartTextObject(text, m_textCarry, m_pState);
    text->SetClip(std::make_shared<CSLTextClip>());
}

void CSLContentStream::OP_BeginText_Mode2(CHULObjectHandle*, int32_t)
{
    auto* text = static_cast<CSLTextObject*>(GetCurGraphics(GRAPHIC_TEXT, 2));
    if (text != nullptr)
        StartTextObject(text, m_textCarry, m_pState);
}

void CSLContentStream::OP_EndText(CHULObjectHandle*, int32_t)
{
    CSLTextObject* text = GetCurrentText();
    if (text == nullptr)
        return;
    StoreTextCarry(text);
    text->SetAppliesClip(text->renderMode >= 4);
    text->End();
    EmitObject(text, m_pState->Clone());
    text->Release();  // its slot's
    // A path begun inside the text object and not yet painted stays current.
    (text == m_pSuspendedText ? m_pSuspendedText : m_pCurObject) = nullptr;
}

// Text and scaling values outlive the text object in every mode, so the
// next BT places its glyphs as the drawing runs do.
void CSLContentStream::OP_EndText_Mode1(CHULObjectHandle*, int32_t)
{
    CSLTextObject* text = GetCurrentText();
    if (text != nullptr)
        StoreTextCarry(text);
    if (text != nullptr && text == m_pSuspendedText) {
        // A path begun inside the text object stays current.
        m_pSuspendedText->Release();
        m_pSuspendedText = nullptr;
        return;
    }
    if (m_pCurObject == nullptr)
        return;
    m_pCurObject->Release();
    m_pCurObject = nullptr;
}

void CSLContentStream::OP_SetFont(CHULObjectHandle* operands, int32_t)
{
    // Display runs ask the general context; the others the font context.
    const bool display = m_runMode != RUN_TEXT_CAPTURE && m_runMode != RUN_TEXT_RUNS &&
                         m_runMode != RUN_DATA_OBJECTS && m_runMode != RUN_REEMIT;
    CPdfContentContext* context = display || m_pFontResource == nullptr ? m_pSLResource : m_pFontResource;
    if (context == nullptr)
        context = m_pFontResource;
    if (context == nullptr || m_pState == nullptr)
        return;
    CPDFFont* font = context->GetFontByName(operands[0].GetName(), m_runMode == RUN_TEXT_CAPTURE ? 1 : 0);
    if (font == nullptr)
        return;
    m_pState->SetFontSize(operands[1].GetNumber());
    m_pState->SetFont(font);
    font->Release();
}

void CSLContentStream::OP_SetCharSpacing(CHULObjectHandle* operands, int32_t)
{
    if (CSLTextObject* text = GetCurrentText()) {
        text->charSpacing = operands[0].GetNumber();
        m_pState->SetCharSpacing(text->charSpacing);
    }
}

void CSLContentStream::OP_SetWordSpacing(CHULObjectHandle* operands, int32_t)
{
    if (CSLTextObject* text = GetCurrentText()) {
        text->wordSpacing = operands[0].GetNumber();
        m_pState->SetWordSpacing(text->wordSpacing);
    }
}

void CSLContentStream::OP_SetHorizScaling(CHULObjectHandle* operands, int32_t)
{
    if (CSLTextObject* text = GetCurrentText())
        text->horizScale = operands[0].GetNumber() * 0.01;
}

void CSLContentStream::OP_SetTextLeading(CHULObjectHandle* operands, int32_t)
{
    if (CSLTextObject* text = GetCurrentText()) {
        text->leading = operands[0].GetNumber();
        m_pState->SetLeading(text->leading);
    }
}

void CSLContentStream::OP_SetTextRise(CHULObjectHandle* operands, int32_t)
{
    if (CSLTextObject* text = GetCurrentText())
        text->rise = operands[0].GetNumber();
}

void CSLContentStream::OP_SetTextRender(CHULObjectHandle* operands, int32_t)
{
    const int32_t mode = operands[0].GetInteger();
    m_pState->SetRenderMode(mode);
    if (CSLTextObject* text = GetCurrentText())
        text->renderMode = mode;
}

void CSLContentStream::OP_TextMove(CHULObjectHandle* operands, int32_t)
{
    if (CSLTextObject* text = GetCurrentText()) {
        text->pendingAdjustFlag = 0;
        text->MoveLineStart(operands[0].GetNumber(), operands[1].GetNumber());
    }
}

void CSLContentStream::OP_TextMoveSet(CHULObjectHandle* operands, int32_t)
{
    if (CSLTextObject* text = GetCurrentText()) {
        const double ty = operands[1].GetNumber();
        text->leading = -ty;
        m_pState->SetLeading(-ty);
        text->pendingAdjustFlag = 0;
        text->MoveLineStart(operands[0].GetNumber(), ty);
    }
}

void CSLContentStream::OP_SetTextMatrix(CHULObjectHandle* operands, int32_t)
{
    if (CSLTextObject* text = GetCurrentText()) {
        text->pendingAdjustFlag = 0;
        text->SetTextMatrix(operands[0].GetNumber(), operands[1].GetNumber(), operands[2].GetNumber(),
                            operands[3].GetNumber(), operands[4].GetNumber(), operands[5].GetNumber());
    }
}

void CSLContentStream::MoveToNextLine(CSLTextObject* text)
{
    text->MoveLineStart(0, -text->leading);
}

void CSLContentStream::OP_TextNextLine(CHULObjectHandle*, int32_t)
{
    if (CSLTextObject* text = GetCurrentText())
        MoveToNextLine(text);
}

// The text object and font a show needs, with the object given the state's
// font and size; null when either is missing.
CSLTextObject* CSLContentStream::PrepareShow(bool)
{
    CSLTextObject* text = GetCurrentText();
    if (text == nullptr || m_pState == nullptr || m_pState->GetFont() == nullptr)
        return nullptr;
    text->SetFont(m_pState->GetFont(), m_pState->fontSize);
    return text;
}

void CSLContentStream::ShowStringInMode(CSLTextObject* text, const CHULObjectHandle& string, double adjustment)
{
    int32_t length = 0;
    const uint8_t* bytes = string.GetString(&length);
    if (bytes == nullptr || length <= 0 || !CountWork(0, 0, static_cast<uint64_t>(length)))
        return;
    switch (m_runMode) {
    case RUN_TEXT_CAPTURE:
        ShowTextToCollector(bytes, length);
        break;
    case RUN_TEXT_RUNS:
    case RUN_REEMIT:
        ShowTextRecord(bytes, length);
        break;
    case RUN_DATA_OBJECTS: {
        // Type 3 strings run their glyph procedures into the collector from
        // where they start; every string is then recorded as a run from that
        // point (which moves the point past it). Data runs draw nothing, so
        // other strings are not queued in the text object.
        const double x = text->positionX, y = text->positionY;
        text->Bind(m_pSLResource);
        if (text->runsGlyphProcs) {
            text->dataCollector = m_pContentResources;
            text->ShowString(bytes, length, m_pState, 0);
            text->dataCollector = nullptr;
            if (m_pContentResources != nullptr)
                m_pState->dirty = 1;
        } else {
            text->pendingAdjustFlag = 0;
        }
        text->positionX = x;
        text->positionY = y;
        ShowTextRecord(bytes, length);
        break;
    }
    default:
        text->Bind(m_pSLResource);
        text->ShowString(bytes, length, m_pState, adjustment);
        break;
    }
}

void CSLContentStream::EndDisplayShow(CSLTextObject* text)
{
    // The shown object goes to the display list; a fresh one takes its values.
    if (text == m_pSuspendedText) {
        // Shown while a path is being built: the path stays current.
        EmitObject(text, m_pState != nullptr ? m_pState->Clone() : nullptr);
        auto* next = static_cast<CSLTextObject*>(CreateGraphicObject(GRAPHIC_TEXT));
        if (next != nullptr) {
            next->AddRef();  // the held slot's
            next->CopyTextState(text);
        }
        text->Release();
        m_pSuspendedText = next;
        return;
    }
    text->AddRef();
    auto* next = static_cast<CSLTextObject*>(GetCurGraphics(GRAPHIC_TEXT, 0));
    if (next != nullptr)
        next->CopyTextState(text);
    text->Release();
}

namespace {

bool IsDisplayMode(int32_t mode)
{
    return mode != RUN_TEXT_CAPTURE && mode != RUN_TEXT_RUNS && mode != RUN_DATA_OBJECTS && mode != RUN_REEMIT;
}

}  // namespace

void CSLContentStream::OP_ShowText(CHULObjectHandle* operands, int32_t)
{
    CSLTextObject* text = PrepareShow(false);
    if (text == nullptr)
        return;
    ShowStringInMode(text, operands[0], 0);
    if (IsDisplayMode(m_runMode))
        EndDisplayShow(text);
}

void CSLContentStream::OP_MoveShowText(CHULObjectHandle* operands, int32_t)
{
    CSLTextObject* text = PrepareShow(true);
    if (text == nullptr)
        return;
    MoveToNextLine(text);
    ShowStringInMode(text, operands[0], 0);
    if (IsDisplayMode(m_runMode))
        EndDisplayShow(text);
}

void CSLContentStream::OP_MoveSetShowText(CHULObjectHandle* operands, int32_t)
{
    CSLTextObject* text = PrepareShow(true);
    if (text == nullptr)
        return;
    text->wordSpacing = operands[0].GetNumber();
    text->charSpacing = operands[1].GetNumber();
    MoveToNextLine(text);
    ShowStringInMode(text, operands[2], 0);
    if (IsDisplayMode(m_runMode))
        EndDisplayShow(text);
}

void CSLContentStream::ShowTextArray(CSLTextObject* text, const CHULObjectHandle& array)
{
    const int32_t n = array.ArrayGetCount();
    if (IsDisplayMode(m_runMode)) {
        // The number before a string is its adjustment; a second number in a
        // row replaces the first.
        double adjustment = 0;
        for (int32_t i = 0; i < n; ++i) {
            const CHULObjectHandle element = array.ArrayGetAt(i);
            if (element.IsNumber()) {
                adjustment = element.GetNumber();
            } else if (element.GetType() == PDFOBJ_STRING) {
                int32_t length = 0;
                if (element.GetString(&length) != nullptr && length > 0) {
                    ShowStringInMode(text, element, adjustment);
                    adjustment = 0;
                }
            }
        }
        EndDisplayShow(text);
        return;
    }
    if (n == 1) {
        const CHULObjectHandle element = array.ArrayGetAt(0);
        if (element.GetType() == PDFOBJ_STRING)
            ShowStringInMode(text, element, 0);
        return;
    }
    // Numbers move the point by -t/1000 of the size along the writing
    // direction, unscaled; capture runs use the signed size.
    const bool vertical = text->IsVertical();
    const double size = m_runMode == RUN_TEXT_CAPTURE ? text->fontSize : std::fabs(text->fontSize);
    for (int32_t i = 0; i < n; ++i) {
        const CHULObjectHandle element = array.ArrayGetAt(i);
        if (element.IsNumber()) {
            text->ApplyAdjustment(-element.GetNumber() / 1000 * size, vertical);
        } else if (element.GetType() == PDFOBJ_STRING) {
            ShowStringInMode(text, element, 0);
        }
    }
}

void CSLContentStream::OP_ShowSpaceText(CHULObjectHandle* operands, int32_t)
{
    CSLTextObject* text = PrepareShow(true);
    if (text == nullptr)
        return;
    ShowTextArray(text, operands[0]);
}

// Do (form and image XObjects) and sh (shadings) of the display runs.
#include "content/ContentContext.h"
#include "content/ContentStream.h"
#include "content/FormObject.h"
#include "content/GraphicObject.h"
#include "content/GraphicsState.h"
#include "hul/PdfNames.h"

void CSLContentStream::EmitCurrentObject()
{
    if (m_pCurObject == nullptr)
        return;
    EmitObject(m_pCurObject, m_pState != nullptr ? m_pState->Clone() : nullptr);
    m_pCurObject->Release();
    m_pCurObject = nullptr;
}

void CSLContentStream::OP_DoXObject(CHULObjectHandle* operands, int32_t)
{
    EmitCurrentObject();
    if (m_pSLResource == nullptr || m_pState == nullptr)
        return;
    const PdfNameAtom name = operands[0].GetName();
    const CHULObjectHandle stream = m_pSLResource->FindResource(PDFRES_XOBJECT, name);
    if (stream.GetType() != PDFOBJ_STREAM)
        return;
    const CHULObjectHandle subtype = stream.GetStreamDict().DictGet(PdfNames::Subtype);
    if (subtype.GetType() == PDFOBJ_NAME && subtype.IsNameEqual(PdfNames::Image)) {
        DoImageXObject(stream, m_pSLResource->FindResourceRaw(PDFRES_XOBJECT, name));
        return;
    }
    const int32_t loadLevel = m_runOrigin == 0 ? 1 : 2;
    CSLGraphicObject* object = m_pSLResource->GetCachedResource(PDFRES_XOBJECT, name, loadLevel);
    if (object == nullptr)
        return;
    if (object->GetKind() == GRAPHIC_FORM) {
        CSLState* copy = m_pState->Clone();
        // A page run leaves the content to the drawing; a nested run runs it now.
        if (copy != nullptr && m_runOrigin != 0)
            static_cast<CSLForm*>(object)->RunContent(copy, RUN_DISPLAY, false);
        EmitObject(object, copy);
    }
    object->Release();
}

void CSLContentStream::OP_PaintShading(CHULObjectHandle* operands, int32_t)
{
    EmitCurrentObject();
    if (m_pSLResource == nullptr || m_pState == nullptr)
        return;
    CSLGraphicObject* shading = m_pSLResource->GetCachedResource(PDFRES_SHADING, operands[0].GetName(), 2);
    if (shading == nullptr)
        return;
    EmitObject(shading, m_pState->Clone());
    shading->Release();
}

// Do (form and image XObjects) and sh (shadings) of the display runs.
#include "content/ContentContext.h"
#include "content/ContentStream.h"
#include "content/FormObject.h"
#include "content/GraphicObject.h"
#include "content/GraphicsState.h"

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
    const int32_t loadLevel = m_runOrigin == 0 ? 1 : 2;
    CSLGraphicObject* object = m_pSLResource->GetCachedResource(PDFRES_XOBJECT, operands[0].GetName(), loadLevel);
    if (object == nullptr)
        return;
    if (object->GetKind() == GRAPHIC_FORM) {
        CSLState* copy = m_pState->Clone();
        // A page run leaves the content to the drawing; a nested run runs it now.
        if (copy != nullptr && m_runOrigin != 0)
            static_cast<CSLForm*>(object)->RunContent(copy, RUN_DISPLAY, false);
        EmitObject(object, copy);
    } else if (object->GetKind() == GRAPHIC_IMAGE) {
        DoImageXObject(object);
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

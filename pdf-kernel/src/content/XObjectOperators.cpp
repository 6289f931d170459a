// Do (form and image XObjects) and sh (shadings) of the display and data runs.
#include <algorithm>
#include <memory>
#include <vector>

#include "content/ContentContext.h"
#include "content/ContentResources.h"
#include "content/ContentStream.h"
#include "content/FormObject.h"
#include "content/GraphicObject.h"
#include "content/GraphicsState.h"
#include "content/Shading.h"
#include "hul/PdfNames.h"
#include "writer/ContentResourceRef.h"

namespace {

// Forms whose content this thread is collecting: one that draws itself is not run again.
thread_local std::vector<int32_t> t_collectingForms;

}  // namespace

// Before an image, form or shading: a path in construction ends there (the
// text object it interrupted is current again); an open text object stays
// open, so the text shown after the drawing belongs to it.
void CSLContentStream::EmitCurrentObject()
{
    if (m_pCurObject == nullptr || m_pCurObject->GetKind() == GRAPHIC_TEXT)
        return;
    EmitObject(m_pCurObject, m_pState != nullptr ? m_pState->Clone() : nullptr);
    m_pCurObject->Release();
    m_pCurObject = m_pSuspendedText;
    m_pSuspendedText = nullptr;
}

bool CSLContentStream::DoXObjectStream(PdfNameAtom name)
{
    const CHULObjectHandle stream = m_pSLResource->FindResource(PDFRES_XOBJECT, name);
    if (stream.GetType() != PDFOBJ_STREAM)
        return false;
    const CHULObjectHandle subtype = stream.GetStreamDict().DictGet(PdfNames::Subtype);
    if (subtype.GetType() == PDFOBJ_NAME && subtype.IsNameEqual(PdfNames::Image)) {
        DoImageXObject(stream, m_pSLResource->FindResourceRaw(PDFRES_XOBJECT, name));
        return false;
    }
    return true;
}

void CSLContentStream::OP_DoXObject(CHULObjectHandle* operands, int32_t)
{
    EmitCurrentObject();
    if (m_pSLResource == nullptr || m_pState == nullptr)
        return;
    const PdfNameAtom name = operands[0].GetName();
    if (!DoXObjectStream(name))
        return;
    const int32_t loadLevel = m_runOrigin == 0 ? 1 : 2;
    CSLGraphicObject* object = m_pSLResource->GetCachedResource(PDFRES_XOBJECT, name, loadLevel);
    if (object == nullptr)
        return;
    // A form whose content is running on this thread is left out: its run
    // would be refused (it draws nothing), and its content would hold it.
    if (object->GetKind() == GRAPHIC_FORM &&
        !FormContentIsRunning(m_pSLResource->FindResource(PDFRES_XOBJECT, name))) {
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

void CSLContentStream::OP_DoXObject_Data(CHULObjectHandle* operands, int32_t)
{
    if (m_pSLResource == nullptr || m_pState == nullptr)
        return;
    const PdfNameAtom name = operands[0].GetName();
    if (!DoXObjectStream(name))
        return;
    if (m_pContentResources == nullptr)
        return;
    CSLGraphicObject* object = m_pSLResource->GetCachedResource(PDFRES_XOBJECT, name, 1);
    if (object == nullptr)
        return;
    if (object->GetKind() == GRAPHIC_FORM) {
        auto* form = static_cast<CSLForm*>(object);
        CPdfContentResources::FormRequest request;
        request.name = name != nullptr ? name : "";
        std::copy_n(form->GetMatrix(), 6, request.matrix);
        std::copy_n(form->GetFormBox(), 4, request.box);
        const int32_t number = form->GetStream().GetObjNum();
        const bool running = std::find(t_collectingForms.begin(), t_collectingForms.end(), number) !=
                             t_collectingForms.end();
        if (!m_pContentResources->HasNamedEntry(request.name) && !running && form->Owner() != nullptr) {
            // The form's content is collected once, into its own collector.
            std::unique_ptr<CSLState> clone(m_pState->Clone());
            if (clone != nullptr) {
                const double* m = request.matrix;
                clone->ConcatCTM(m[0], m[1], m[2], m[3], m[4], m[5]);
                clone->dirty = 1;
                request.nested = m_pContentResources->MakeNested();
                CPdfContentResourceRef list;
                CSLContentStream run;
                run.SetGraphicList(&list);
                run.SetContentResources(request.nested.get());
                t_collectingForms.push_back(number);
                const CSLWorkCount before = PageWork();
                run.RunNested(nullptr, m_pDoc, form->GetStream(), clone.get(), nullptr, form->Owner(),
                              RUN_DATA_OBJECTS);
                t_collectingForms.pop_back();
                const CSLWorkCount after = PageWork();
                m_formWork[request.name] = {after.operators - before.operators, after.points - before.points,
                                            after.glyphs - before.glyphs};
            }
        } else if (auto found = m_formWork.find(request.name); found != m_formWork.end()) {
            // Placed again: its records are used once more (a form drawing
            // two of another, level after level, doubles them each time).
            if (!CountWork(found->second.operators, found->second.points, found->second.glyphs)) {
                object->Release();
                return;
            }
        }
        m_pContentResources->AddForm(std::move(request), m_pState);
    }
    object->Release();
}

void CSLContentStream::OP_PaintShading_Data(CHULObjectHandle* operands, int32_t)
{
    EmitCurrentObject();
    if (m_pSLResource == nullptr || m_pState == nullptr)
        return;
    CSLGraphicObject* shading = m_pSLResource->GetCachedResource(PDFRES_SHADING, operands[0].GetName(), 2);
    if (shading == nullptr)
        return;
    if (m_pContentResources != nullptr && shading->GetKind() == GRAPHIC_SHADING)
        m_pContentResources->AddShading(static_cast<CSLShading*>(shading), m_pState);
    EmitObject(shading, m_pState->Clone());
    shading->Release();
}

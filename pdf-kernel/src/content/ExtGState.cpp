// gs: the parameters of an ExtGState dictionary that the state keeps (blend
// mode, alpha-is-shape, soft mask, text knockout, fill and stroke alpha).
#include <cstring>
#include <memory>

#include "content/ContentContext.h"
#include "content/ContentStream.h"
#include "content/FormObject.h"
#include "content/GraphicsState.h"
#include "hul/PdfColorSpace.h"
#include "hul/PdfFunction.h"

namespace {

// The null test comes before strcmp, which must not be given a null pointer.
bool IsNamed(const CHULObjectHandle& value, const char* name)
{
    return value.GetType() == PDFOBJ_NAME && value.GetName() != nullptr && std::strcmp(value.GetName(), name) == 0;
}

// The group record and the dictionary are reset together, so that the state does not name a mask
// whose group is gone.
void DropSoftMask(CSLState* state)
{
    ReleaseSoftMaskGroup(state->softMaskGroup);
    state->softMaskGroup = nullptr;
    state->softMask = CHULObjectHandle();
}

}  // namespace

// An entry that is absent or of the wrong type leaves its parameter as it was: a dictionary
// holding only ca 0.5 changes the fill alpha and nothing else.
void CSLContentStream::OP_SetExtGState(CHULObjectHandle* operands, int32_t)
{
    if (m_pSLResource == nullptr || m_pState == nullptr)
        return;
    CHULObjectHandle dict = m_pSLResource->FindResource(PDFRES_EXTGSTATE, operands[0].GetName());
    if (dict.GetType() != PDFOBJ_DICTIONARY)
        return;
    CHULObjectHandle blend = dict.DictGetResolvedByName("BM");
    // Of a list of blend modes only the first is considered.
    if (blend.GetType() == PDFOBJ_ARRAY && blend.ArrayGetCount() > 0)
        blend = blend.ArrayGetAt(0);
    if (blend.GetType() == PDFOBJ_NAME)
        m_pState->SetBlendMode(blend.GetName());
    CHULObjectHandle ais = dict.DictGetResolvedByName("AIS");
    if (ais.GetType() == PDFOBJ_BOOLEAN)
        m_pState->alphaIsShape = ais.GetBool() ? 1 : 0;
    // This copies the state for the mask's group, so the copy has the blend mode set above but not
    // yet the ca and CA read below.
    SetSoftMask(dict.DictGetResolvedByName("SMask"));
    CHULObjectHandle knockout = dict.DictGetResolvedByName("TK");
    if (knockout.GetType() == PDFOBJ_BOOLEAN)
        m_pState->textKnockout = knockout.GetBool() ? 1 : 0;
    CHULObjectHandle fillAlpha = dict.DictGetResolvedByName("ca");
    if (fillAlpha.IsNumber())
        m_pState->SetFillAlpha(fillAlpha.GetNumber());
    CHULObjectHandle strokeAlpha = dict.DictGetResolvedByName("CA");
    if (strokeAlpha.IsNumber())
        m_pState->SetStrokeAlpha(strokeAlpha.GetNumber());
}

// Turns a soft mask dictionary into a form that draws into a layer of its own and keeps that layer
// as the mask. The state remembers the form, and CSLForm::EndLayered later applies the layer to
// the groups drawn under this state.
void CSLContentStream::SetSoftMask(const CHULObjectHandle& softMask)
{
    // None ends the soft mask in force.
    if (IsNamed(softMask, "None")) {
        DropSoftMask(m_pState);
        return;
    }
    if (softMask.GetType() != PDFOBJ_DICTIONARY)
        return;
    CHULObjectHandle group = softMask.DictGetResolvedByName("G");
    if (group.GetType() != PDFOBJ_STREAM || !IsNamed(group.GetStreamDict().DictGetResolvedByName("Subtype"), "Form"))
        return;
    auto* form = new CSLForm;
    form->SetStream(group, softMask.DictGetByName("G"));
    if (!form->ParseDict()) {
        delete form;
        return;
    }
    m_pSLResource->Bind(form);
    auto* mask = new CSLSoftMask;
    CHULObjectHandle transfer = softMask.DictGetResolvedByName("TR");
    if (transfer.GetType() == PDFOBJ_DICTIONARY || transfer.GetType() == PDFOBJ_STREAM)
        mask->transfer = PdfCreateFunction(transfer);
    CHULObjectHandle groupDict = group.GetStreamDict().DictGetResolvedByName("Group");
    CHULObjectHandle backdrop = softMask.DictGetResolvedByName("BC");
    // The backdrop's numbers are in the group's colour space, so BC is used only together with a
    // group dictionary. With a one-component space and BC [1], just components[0] is set, and
    // GetRGB turns it into the colour that fills the layer.
    if (groupDict.GetType() == PDFOBJ_DICTIONARY && backdrop.GetType() == PDFOBJ_ARRAY) {
        CPdfColorSpace* space = m_pSLResource->GetColorSpace(groupDict.DictGetByName("CS"));
        if (space != nullptr) {
            const int32_t n = space->GetComponentCount();
            double components[8] = {};
            for (int32_t i = 0; i < n && i < 8; ++i)
                components[i] = backdrop.ArrayGetAt(i).GetNumber();
            space->GetRGB(components, mask->backdrop, false);
            space->Release();
        }
    }
    form->SetSoftMaskGroup(mask);
    // The old mask is dropped only now, so each earlier return except the one for None leaves it
    // in force.
    DropSoftMask(m_pState);
    m_pState->softMask = softMask;
    auto* record = new CSLSoftMaskGroup;
    record->group = form;
    // The record needs a reference of its own because the same form also goes out through
    // EmitObject.
    form->AddRef();
    m_pState->softMaskGroup = record;
    // The mask's group is drawn where the gs stands; its layer stays in the record.
    CSLState* copy = m_pState->Clone();
    if (copy == nullptr)
        return;
    // The content is cached under the copy's address, the same state the form is emitted with, so
    // that drawing finds it. The form has to be drawn before the groups it masks, as its layer is
    // the mask.
    form->RunContent(copy, RUN_DISPLAY, false);
    EmitObject(form, copy);
}

// Image XObjects drawn by Do.
#include "content/ContentContext.h"
#include "content/ContentStream.h"
#include "content/GraphicsState.h"
#include "content/Image.h"
#include "hul/PdfNames.h"

void CSLContentStream::DoImageXObject(const CHULObjectHandle& stream, const CHULObjectHandle& reference)
{
    EmitCurrentObject();
    if (stream.GetType() != PDFOBJ_STREAM || m_pSLResource == nullptr || m_pState == nullptr)
        return;
    CSLImage* image = PdfCreateImage(stream, reference, m_pSLResource);
    if (image == nullptr)
        return;
    image->SetOwner(nullptr);  // parsed: the context is not needed after the run
    EmitObject(image, m_pState->Clone());
    image->Release();
}

// Do: image XObjects only until forms are drawn.
void CSLContentStream::OP_DoXObject(CHULObjectHandle* operands, int32_t count)
{
    if (count < 1 || operands[0].GetType() != PDFOBJ_NAME || m_pSLResource == nullptr)
        return;
    const PdfNameAtom name = operands[0].GetName();
    const CHULObjectHandle stream = m_pSLResource->FindResource(PDFRES_XOBJECT, name);
    if (stream.GetType() != PDFOBJ_STREAM)
        return;
    const CHULObjectHandle subtype = stream.GetStreamDict().DictGet(PdfNames::Subtype);
    if (subtype.GetType() == PDFOBJ_NAME && subtype.IsNameEqual(PdfNames::Image))
        DoImageXObject(stream, m_pSLResource->FindResourceRaw(PDFRES_XOBJECT, name));
}

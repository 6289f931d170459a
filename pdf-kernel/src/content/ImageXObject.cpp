// Image XObjects drawn by Do.
#include "content/ContentContext.h"
#include "content/ContentResources.h"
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
    DrawImageObject(image);
    image->Release();
}

void CSLContentStream::DrawImageObject(CSLImage* image)
{
    if (image == nullptr || m_pState == nullptr)
        return;
    image->SetOwner(nullptr);  // parsed: the context is not needed after the run
    if (m_pContentResources != nullptr)
        m_pContentResources->AddImage(image, m_pState);
    EmitObject(image, m_pState->Clone());
}

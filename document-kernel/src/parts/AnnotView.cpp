/*
 * Presents a model annotation through the IQuirAnnotation interface: each getter reads the wrapped
 * pointer on demand and falls back to null or 0 when there is none.
 */
#include "parts/AnnotView.h"

#include "model/ModelWriting.h"
#include "model/QuirGraphics.h"

namespace {

constexpr int32_t kStampType = 10;
constexpr int32_t kAttachmentType = 12;

}  // namespace

void* CQuirAnnotView::CastTo(int32_t id)
{
    // Only id 14 yields the view itself; other ids go to the model object, so the result may point
    // to something other than this view.
    if (id == 14)
        return static_cast<IQuirAnnotation*>(this);
    return m_annot ? m_annot->CastTo(id) : nullptr;
}

const char16_t* CQuirAnnotView::GetCreator() { return m_annot ? TextOrNull(m_annot->Creator) : nullptr; }
const char16_t* CQuirAnnotView::GetLastModDate() { return m_annot ? TextOrNull(m_annot->LastModDate) : nullptr; }
int32_t CQuirAnnotView::GetAnnotType() { return m_annot ? m_annot->Type : 0; }
const char16_t* CQuirAnnotView::GetRemark() { return m_annot ? TextOrNull(m_annot->Remark) : nullptr; }
const char16_t* CQuirAnnotView::GetAssociate() { return m_annot ? TextOrNull(m_annot->Associate) : nullptr; }

int32_t CQuirAnnotView::GetFlagBit(int32_t bit)
{
    // Bits 0 to 4 are exposed; a Flag of 5 gives 1 for bits 0 and 2.
    if (!m_annot || bit < 0 || bit > 4)
        return 0;
    return (m_annot->Flag >> bit) & 1;
}

int32_t CQuirAnnotView::GetStampValue()
{
    if (!m_annot || m_annot->Type != kStampType || !m_annot->Galleries)
        return 0;
    return m_annot->Galleries->Signature;
}

void CollectAnnotFiles(const CQuirAnnot& annot, std::vector<CWideString>& paths)
{
    if (annot.Type == kAttachmentType && annot.Galleries && !annot.Galleries->Name().IsEmpty())
        paths.push_back(annot.Galleries->Name());
}

// The page producer of reflow paragraphs: the page walk that feeds the
// reflow assembler.
#include "parts/ReflowPageProducer.h"

#include <algorithm>
#include <new>

#include "base/FloatMatrix.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "model/QuirStructure.h"
#include "parts/DocumentObject.h"
#include "parts/Page.h"
#include "parts/PageAccessScope.h"
#include "parts/PageContent.h"
#include "reflow/StoryUnit.h"
#include "serializers/TreeEnumerator.h"
#include "zem/ZemResult.h"

namespace {

// Inverted boxes count as empty as well as those without width or height.
bool IsEmptyBox(const QuirRect& r) { return !(r.right > r.left) || !(r.bottom > r.top); }

// The intersection of the page's physical, application and bleed boxes
// (boxes left unset do not narrow it); false when nothing is visible.
bool VisibleArea(CQuirPage& page, QuirRect& area)
{
    bool any = false;
    // The first usable box is taken whole and each later one can just narrow it: left edges 0 and
    // 10 with right edges 210 and 200 give 10 to 200.
    for (int32_t type : {0, 1, 3}) {
        QuirRect box{};
        if (page.GetBox(type, &box) != 0 || IsEmptyBox(box))
            continue;
        if (!any) {
            area = box;
            any = true;
            continue;
        }
        area.left = std::max(area.left, box.left);
        area.top = std::max(area.top, box.top);
        area.right = std::min(area.right, box.right);
        area.bottom = std::min(area.bottom, box.bottom);
    }
    return any;
}

}  // namespace

CReflowPageProducer::CReflowPageProducer(CQuirStyleTable* styles) : m_styles(styles) {}

CReflowPageProducer::~CReflowPageProducer() { Clear(); }

void CReflowPageProducer::Clear()
{
    // The paragraphs are raw pointers owned by the producer, so whoever passes its own list to
    // CollectPage has to delete what it receives.
    for (IQuirStoryUnit* paragraph : m_paragraphs)
        delete paragraph;
    m_paragraphs.clear();
}

int32_t CReflowPageProducer::Begin(CQuirDocument* document)
{
    if (!document)
        return ZEM_E_INVALID_ARG;
    Clear();
    // The document is not owned and must outlive its use here. ProduceUpTo and Reset fail until
    // this call has set it and made a resolver.
    m_document = document;
    m_nextPage = 1;
    m_finished = false;
    m_resolver.reset(new (std::nothrow) CReflowFontResolver(m_styles));
    return m_resolver ? ZEM_OK : ZEM_E_NO_MEMORY;
}

int32_t CReflowPageProducer::Reset()
{
    if (!m_document || !m_resolver)
        return ZEM_E_FAIL;
    Clear();
    // The resolver was built on this table, so the two are emptied together before page 1 is read
    // again.
    if (m_styles)
        m_styles->RemoveAll();
    m_resolver->Reset();
    m_nextPage = 1;
    m_finished = false;
    return ZEM_OK;
}

IQuirStoryUnit* CReflowPageProducer::GetAt(int32_t index) const
{
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    return index >= 0 && static_cast<size_t>(index) < m_paragraphs.size() ? m_paragraphs[static_cast<size_t>(index)]
                                                                           : nullptr;
}

void CReflowPageProducer::CollectPage(CQuirPage& page, int32_t pageNumber, CReflowFontResolver* resolver,
                                      std::vector<IQuirStoryUnit*>& out)
{
    // A page that does not load or has no content adds no paragraphs and reports no error.
    if (page.EnsureLoaded(2) != 0 || !page.GetPart() || !page.GetPart()->Content)
        return;
    page.GetContent();
    QuirRect area{};
    if (!VisibleArea(page, area))
        return;
    CReflowAssembler assembler(&out, resolver, pageNumber, page.GetPageID());
    CQuirTreeEnumerator walk(&page.GetPart()->Content->Layer, 0);
    while (walk.MoveNext()) {
        CQuirPageObject* object = walk.Current();
        // An object without a valid boundary cannot be tested against the area, so it is
        // collected.
        if (!object || (object->BoundaryValid && !BoxMeetsRect(object->Boundary, area)))
            continue;
        const CFloatMatrix& m = walk.CurrentMatrix();
        const float transform[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
        assembler.CollectObject(object, transform);
    }
    assembler.Flush();
}

int32_t CReflowPageProducer::ProduceUpTo(uint32_t index, CQuirPageAccessScope* pages)
{
    // Paragraphs already made are served without looking at `pages`, which may then be null.
    if (index < m_paragraphs.size())
        return ZEM_OK;
    if (!m_document || !pages || !m_resolver)
        return ZEM_E_FAIL;
    // A page can give no paragraph or many, so the count is tested after each page. With 3
    // paragraphs and index 5, pages adding 1 and then 2 make 6 and end the loop; later pages wait
    // for a higher index.
    while (index >= m_paragraphs.size() && !m_finished) {
        int32_t pageId = 0;
        auto* page = dynamic_cast<CQuirPage*>(pages->GetPage(m_nextPage, &pageId));
        if (!page) {
            // The first page number without a page ends the production for good, until Begin or
            // Reset.
            m_finished = true;
            break;
        }
        if (pages->CanViewPage(pageId)) {
            try {
                CollectPage(*page, m_nextPage, m_resolver.get(), m_paragraphs);
            } catch (const std::bad_alloc&) {
                // Running out of memory ends the production, but the paragraphs already in the
                // list remain available.
                m_finished = true;
            }
        }
        ++m_nextPage;
    }
    return index < m_paragraphs.size() ? ZEM_OK : ZEM_E_FAIL;
}

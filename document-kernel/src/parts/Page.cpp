// The page object: its part read in levels, its resources bound, and its
// drawing between the templates behind and in front of it.
#include "parts/Page.h"
#include "parts/PageEditor.h"

#include <new>

#include "base/FloatMatrix.h"
#include "model/QuirDocModel.h"
#include "parts/DocSecurity.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/MainHeader.h"
#include "parts/PageContent.h"
#include "parts/Resources.h"
#include "parts/TemplatePages.h"
#include "render/RenderDevice.h"
#include "schema/Diagnostics.h"
#include "schema/QuirGrammars.h"
#include "schema/SchemaSaxHandler.h"
#include "serializers/TimeLineSteps.h"
#include "storage/TextFunctions.h"
#include "zem/ZemResult.h"

namespace {

void CopyBox(const CGeoRect& from, QuirRect& to) { to = QuirRect{from.left, from.top, from.right, from.bottom}; }

// The order is the box numbering GetBox uses: 0 physical, 1 application, 2 content, 3 bleed.
void CopyArea(const CQuirPageArea& area, QuirRect out[4])
{
    CopyBox(area.PhysicalBox, out[0]);
    CopyBox(area.ApplicationBox, out[1]);
    CopyBox(area.ContentBox, out[2]);
    CopyBox(area.BleedBox, out[3]);
}

}  // namespace

// The boxes start as a copy of the document's common area, so GetBox has an answer before the part
// is read; LoadPart may replace them.
CQuirPage::CQuirPage(CQuirDocument* owner, int32_t pageNumber, const char16_t* partPath)
    : m_owner(owner), m_pageNumber(pageNumber), m_partPath(partPath ? partPath : u"")
{
    if (owner) {
        Attach(owner);
        if (const CQuirCommonData* common = owner->GetCommonData())
            CopyArea(common->PageArea, m_area);
    }
}

CQuirPage::~CQuirPage()
{
    // The part goes after the structure index and the resources, so it still exists while they are
    // destroyed.
    m_structureIndex.reset();
    m_resources.reset();
    m_marks.reset();
    m_part.reset();
}

// Each answer is cast to its exact base before it becomes void*, because with several bases their
// addresses can differ; a caller must cast back to that same type.
void* CQuirPage::CastTo(int32_t id)
{
    switch (id) {
    case 0: return static_cast<CQuirNode*>(this);
    case 52: return static_cast<IQuirPage*>(this);
    case 127: {
        CQuirWriterAdapter* adapter = GetWriterAdapter();
        return adapter ? static_cast<IQuirPageEditor*>(static_cast<CQuirPageEditor*>(adapter)) : nullptr;
    }
    case 155:
        // If memory runs out the pointer stays null, so a later request tries again.
        if (!m_structureIndex)
            m_structureIndex.reset(new (std::nothrow) CQuirPageStructureIndex(this));
        return m_structureIndex ? static_cast<IQuirPageStructureIndex*>(m_structureIndex.get()) : nullptr;
    case 154:
        if (!m_hitTest)
            m_hitTest.reset(new (std::nothrow) CQuirPageHitTest(this));
        return m_hitTest ? static_cast<IQuirPageHitTest*>(m_hitTest.get()) : nullptr;
    default: return nullptr;
    }
}

CQuirWriterAdapter* CQuirPage::GetWriterAdapter() { return AdapterOf<CQuirPageEditor>(); }

int32_t CQuirPage::GetPageNumber() { return m_pageNumber; }

// Looked up by the current page number, so it follows SetPageNumber.
int32_t CQuirPage::GetPageID() { return m_owner ? m_owner->GetPageID(m_pageNumber) : 0; }

int32_t CQuirPage::GetBox(int32_t type, QuirRect* box)
{
    if (type < 0 || type > 3 || !box)
        return 5;
    *box = m_area[type];
    return 0;
}

double CQuirPage::GetDefaultUnit()
{
    CQuirFileContext* context = GetFileContext();
    return context ? context->GetDefaultUnit() : 0.1;
}

int32_t CQuirPage::RenderTo(void* request)
{
    if (!m_owner || !request)
        return 1;
    // The request must point to a QuirRenderRecord. Its page field is overwritten with this page's
    // number before the document draws it.
    auto* record = static_cast<QuirRenderRecord*>(request);
    record->page = m_pageNumber;
    return m_owner->RenderPage(record, nullptr);
}

int32_t CQuirPage::RenderToAlt(void* request)
{
    if (!m_owner || !request)
        return 1;
    auto* record = static_cast<QuirRenderRecord*>(request);
    record->page = m_pageNumber;
    return m_owner->RenderPageExt(record, nullptr);
}

int32_t CQuirPage::GetTemplateCount() { return static_cast<int32_t>(m_templateIds.size()); }

IQuirObject* CQuirPage::GetTemplate(int32_t index)
{
    // Indexes the resolved templates, so this gives null until ResolveTemplates has run for the
    // current IDs.
    if (index < 0 || static_cast<size_t>(index) >= m_templates.size())
        return nullptr;
    CQuirPage* page = GetTemplateContentPage(m_templates[static_cast<size_t>(index)]);
    return page ? reinterpret_cast<IQuirObject*>(static_cast<IQuirPage*>(page)) : nullptr;
}

// Only stores the IDs and forgets the resolved pages; ResolveTemplates must run before these
// templates are drawn. Null leaves the list as it is.
void CQuirPage::SetTemplateIDs(const std::vector<int32_t>* ids)
{
    if (!ids)
        return;
    m_templateIds = *ids;
    m_templates.clear();
    m_templatesFromDirectory = true;
}

void CQuirPage::ReplaceTemplates(const std::vector<int32_t>& ids)
{
    m_templateIds = ids;
    m_templatesFromDirectory = false;
    // Resolving comes before the copy into the part, so the part receives only the IDs that were
    // kept: with no template page 9, {4, 9} is stored as {4}.
    ResolveTemplates();
    if (m_part)
        m_part->Template = std::make_unique<std::vector<int32_t>>(m_templateIds);
}

// The document's template pages by ID (read without the document's lock:
// pages are fetched under it), each loaded on first use.
void CQuirPage::ResolveTemplates()
{
    m_templates.clear();
    const CQuirCommonData* common = m_owner ? m_owner->GetCommonData() : nullptr;
    std::vector<int32_t> kept;
    for (int32_t id : m_templateIds) {
        CQuirTemplatePage* found = nullptr;
        // The search does not stop at a match, so of several template pages with the same ID the
        // last one is taken.
        if (common)
            for (const auto& candidate : common->TemplatePage)
                if (candidate && candidate->ID == id)
                    found = candidate.get();
        // An ID that is unknown or whose page fails to load is dropped without failing the call.
        if (!found || LoadTemplatePage(found, m_owner) != 0)
            continue;
        kept.push_back(id);
        m_templates.push_back(found);
    }
    // Replacing the IDs with the kept ones makes index i mean the same template in both lists, as
    // GetTemplateCount and GetTemplate need.
    m_templateIds = std::move(kept);
}

bool CQuirPage::CheckPermission(int32_t operation)
{
    CQuirFileContext* context = GetFileContext();
    CQuirDocSecurity* security = context ? context->GetSecurity() : nullptr;
    // A document without security allows every operation.
    if (!security || !security->IsSecured())
        return true;
    return security->CheckPagePermission(m_pageNumber, operation, 0xFFFF);
}

int32_t CQuirPage::LoadPart()
{
    CQuirFileContext* context = GetFileContext();
    if (!context)
        return 1;
    CQuirDiagnostics* diagnostics = context->GetDiagnostics();
    diagnostics->SetCurrentPath(m_partPath.GetText());
    CQuirSchemaElement* root = GetQuirRoot(context->GetVersion(), context->GetSubset(), QUIR_ROOT_PAGE);
    // The part is filled in a local object and handed to m_part only after reading succeeded, so a
    // failed read leaves the page's part and boxes untouched.
    std::unique_ptr<CQuirPagePart> part(new (std::nothrow) CQuirPagePart);
    if (!root || !part)
        return 8;
    int32_t result = 0;
    {
        CQuirSchemaSaxHandler handler(root, part.get(), diagnostics);
        // A page in a segment has its part enciphered with the segment's key.
        const int32_t segment = m_owner ? m_owner->GetSegmentOfPage(m_pageNumber) : 0;
        result = context->OpenPartStream(context->GetItemKeyInfo(m_partPath.GetText(), segment),
                                         m_partPath.GetText(), &handler, nullptr);
        // Reports malformed XML only if reading failed inside an open element and the handler had
        // not stopped the parse itself.
        if (result != 0 && !handler.IsStopped() && handler.GetDepth() > 0)
            diagnostics->ReportFatal(QUIR_READ_NOT_WELL_FORMED, nullptr);
    }
    if (result != 0)
        return result;
    // A part without content gets an empty one, because BindResources dereferences Content without
    // checking.
    if (!part->Content)
        part->Content.reset(new (std::nothrow) CQuirContent);
    if (!part->Content)
        return 8;
    part->Content->CQuirNode::Attach(this);
    CWideString folder;
    GetParentPath(folder, m_partPath);
    std::u16string base = folder.GetText();
    if (base.empty() || base.back() != u'/')
        base += u'/';
    // Resource paths are relative to the part's own folder: for a part in "/Doc_0/Pages/Page_0",
    // "PageRes.xml" becomes "/Doc_0/Pages/Page_0/PageRes.xml".
    for (CWideString& path : part->PageRes)
        path = CWideString(CombinePackagePath(base.c_str(), path.GetText()).c_str());
    // A page part's own area replaces the document's where it gives one.
    if (!part->Area.PhysicalBox.IsEmpty())
        CopyArea(part->Area, m_area);
    // So does its own template list (written when the page's list was edited).
    const bool ownTemplates = part->Template != nullptr;
    if (ownTemplates) {
        m_templateIds = *part->Template;
        m_templatesFromDirectory = false;
    }
    // From here on the local pointer is null, which is why ownTemplates was taken before the move.
    m_part = std::move(part);
    if (ownTemplates)
        ResolveTemplates();
    return 0;
}

// Needs the part, so level 1 must be reached first. A failure leaves the load level at 1, and the
// next attempt starts with a new container.
int32_t CQuirPage::BindResources()
{
    CQuirResourceHolder* publicResources = m_owner ? m_owner->GetResourceContainer() : nullptr;
    CWideString folder;
    GetParentPath(folder, m_partPath);
    m_resources.reset(new (std::nothrow) CQuirResourceContainer(this, folder.GetText(), publicResources));
    if (!m_resources)
        return 8;
    m_resources->SetOwner(m_owner);
    CQuirFileContext* context = GetFileContext();
    CQuirDocSecurity* security = context ? context->GetSecurity() : nullptr;
    // The segment must be set before LoadParts opens the resource parts, since parts of a page in
    // a segment are enciphered with that segment's key.
    if (!m_part->PageRes.empty() && security && security->IsSecured() && m_owner)
        m_resources->SetSegment(m_owner->GetSegmentOfPage(m_pageNumber));
    if (int32_t result = LoadParts(m_resources.get(), &m_part->PageRes); result != 0)
        return result;
    // Resolving comes last, because the content's references are looked up in the resources just
    // loaded.
    return ResolveContent(*m_part->Content, m_resources.get());
}

// Climbs from the level already reached. Each level is recorded only after its step succeeded, so
// a call after a failure repeats just the failed step.
int32_t CQuirPage::EnsureLoaded(int32_t level)
{
    if (m_loadLevel >= level)
        return 0;
    // Level 3 is reached by a Render without a device, which lays the page out and sets the level
    // itself. Render calls back with level 2, which is satisfied by then, so the recursion ends
    // there.
    if (level >= 3 && m_loadLevel >= 2)
        return Render(nullptr, CFloatMatrix(), nullptr, 0);
    if (m_loadLevel < 1) {
        if (int32_t result = LoadPart(); result != 0)
            return result;
        m_loadLevel = 1;
    }
    if (level >= 2 && m_loadLevel < 2) {
        if (int32_t result = BindResources(); result != 0)
            return result;
        m_loadLevel = 2;
    }
    if (level >= 3)
        return Render(nullptr, CFloatMatrix(), nullptr, 0);
    return 0;
}

// The templates of one z-order ("Background" behind the content).
int32_t CQuirPage::RenderTemplates(IZemRenderDevice* device, const CFloatMatrix& matrix, void* timelineRequest,
                                   int32_t options, bool background)
{
    for (CQuirTemplatePage* templatePage : m_templates) {
        CQuirPage* page = GetTemplateContentPage(templatePage);
        // Type 1 is drawn behind the content and every other type in front. A template whose
        // content page is this page is skipped, since rendering it would call back here without
        // end.
        if (!page || page == this || (templatePage->ZOrderType == 1) != background)
            continue;
        if (int32_t result = page->Render(device, matrix, timelineRequest, options); result != 0)
            return result;
    }
    return 0;
}

int32_t CQuirPage::Render(IZemRenderDevice* device, const CFloatMatrix& matrix, void* timelineRequest, int32_t options)
{
    if (int32_t result = EnsureLoaded(2); result != 0)
        return result;
    // A pass without a device only lays the page out and needs no permission. With one, a device
    // that has outline text asks for operation 3 (print), others for 1 (view).
    if (device && !CheckPermission(device->GetOutlineText() ? 3 : 1))
        return 51;
    if (int32_t result = RenderTemplates(device, matrix, timelineRequest, options, true); result != 0)
        return result;
    // The marks are copied under the page's lock, so marking while the page
    // is drawn changes the next drawing only.
    std::unique_ptr<QuirSkipTable> marks;
    {
        // The lock covers only the copy and is released before the content is drawn, so a long
        // drawing does not hold up marking. Without marks no copy is made and the pointer stays
        // null.
        RWLockScope hold(&m_lock, RWLockShared);
        if (m_marks && !m_marks->empty()) {
            marks.reset(new (std::nothrow) QuirSkipTable);
            if (!marks)
                return 8;
            try {
                *marks = *m_marks;
            } catch (const std::bad_alloc&) {
                return 8;
            }
        }
    }
    RenderPageContent(*m_part, device, matrix, static_cast<const QuirTimeLineRequest*>(timelineRequest),
                      marks.get());
    // Front templates come after the content so that they cover it; a failure here returns before
    // level 3 is recorded.
    if (int32_t result = RenderTemplates(device, matrix, timelineRequest, options, false); result != 0)
        return result;
    // The level is only ever raised here; LimitLoadLevel lowers it again after an edit.
    if (m_loadLevel < 3)
        m_loadLevel = 3;
    return 0;
}

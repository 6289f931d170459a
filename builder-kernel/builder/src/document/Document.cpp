/*
 * Builds the in-memory document and hands out its parts, most of them made on first request and
 * kept until destruction. Initialise has to run first, because pages, resources and the factory
 * are made with the key it creates. One ID counter serves pages, template pages and the security
 * object, and the object factory gets its address. The page flushes end in FlushPagesImpl, which
 * fails unless PrepareDocumentSave has opened a progressive save.
 */
#include "document/Document.h"

#include <algorithm>
#include <new>

#include "document/DocInfo.h"
#include "document/ObjectFactory.h"
#include "document/Page.h"
#include "document/PageRun.h"
#include "document/Resource.h"
#include "document/SecurityObjects.h"
#include "document/TreeRoots.h"
#include "kernel/FamilyHooks.h"
#include "objects/Attachments.h"
#include "kernel/Registry.h"
#include "platform/Guid.h"
#include "qob/QOBReturnCodes.h"

CQOBDocument::CQOBDocument() = default;

CQOBDocument::~CQOBDocument()
{
    // Pages left to the page writers are not written any further.
    StopRunningPages();
    // The objects destroyed below were made with the key's address, so m_key is not reset here and
    // outlives them as a member.
    UnregisterDocument(m_key.get());
    // Pages and containers let go of their objects before the factory
    // destroys them.
    for (PageSlot& slot : m_pages)
        delete slot.page;
    for (PageSlot& slot : m_removedPages)
        delete slot.page;
    m_templates.clear();
    m_publicRes.reset();
    m_info.reset();
    m_outlines.reset();
    m_factory.reset();
    m_security.reset();
    m_actions.reset();
    m_structure.reset();
}

bool CQOBDocument::Initialise(const CWideString& workFolder)
{
    m_key.reset(new (std::nothrow) QOBDocumentGuid{});
    if (!m_key || !platform::NewGuid(m_key->bytes))
        return false;
    m_info.reset(new (std::nothrow) CQOBDocInfo(m_key.get()));
    m_workFolder = workFolder;
    return m_info != nullptr;
}

IQOBObjectFactory* CQOBDocument::GetObjectFactory()
{
    if (!m_factory)
        m_factory.reset(new (std::nothrow) CQOBObjectFactory(&m_nextId, m_key.get()));
    if (m_factory)
        m_factory->SetDocumentKey(m_key.get());
    return m_factory.get();
}

void CQOBDocument::SetPageBox(int32_t type, const QOBPageBox& box)
{
    // Types 0 to 3 have a slot; other values are ignored without an error.
    if (type >= 0 && type < static_cast<int32_t>(m_boxes.size()))
        m_boxes[type] = box;
}

IQOBDocInfo* CQOBDocument::GetDocInfo()
{
    return m_info.get();
}

IQOBPage* CQOBDocument::AddPage()
{
    auto* page = new (std::nothrow) CQOBPage(m_key.get(), m_nextId);
    if (page == nullptr)
        return nullptr;
    try {
        m_pages.push_back(PageSlot{m_nextId, page});
    } catch (const std::bad_alloc&) {
        delete page;
        return nullptr;
    }
    // The ID is used up only once the page is in the list, so a failed call leaves no gap.
    ++m_nextId;
    return page;
}

void CQOBDocument::RemovePage(IQOBPage* page)
{
    // Stored pages leave slots with a null page. A null argument would match the first of these
    // and shift the numbers of the pages after it.
    if (page == nullptr)
        return;
    auto found = std::find_if(m_pages.begin(), m_pages.end(),
                              [page](const PageSlot& slot) { return slot.page == page; });
    if (found == m_pages.end())
        return;
    // The page is kept until the document goes, so the caller's pointer stays valid.
    m_removedPages.push_back(*found);
    m_pages.erase(found);
}

IQOBTemplatePage* CQOBDocument::AddTemplatePage()
{
    auto* templatePage = new (std::nothrow) CQOBTemplatePage(m_key.get(), m_nextId);
    if (templatePage == nullptr)
        return nullptr;
    try {
        m_templates.emplace_back(templatePage);
    } catch (const std::bad_alloc&) {
        delete templatePage;
        return nullptr;
    }
    ++m_nextId;
    return templatePage;
}

IQOBOutlineRoot* CQOBDocument::GetOutlines()
{
    if (!m_outlines)
        m_outlines.reset(new (std::nothrow) CQOBOutlineRoot);
    return m_outlines.get();
}

IQOBResource* CQOBDocument::GetPublicRes()
{
    if (!m_publicRes)
        m_publicRes.reset(new (std::nothrow) CQOBResource(m_key.get()));
    return m_publicRes.get();
}

IQOBStructureRoot* CQOBDocument::GetStructureRoot()
{
    if (!m_structure) {
        m_structure.reset(new (std::nothrow) CQOBStructureRoot(m_key.get()));
        // Covers a structure first requested during a progressive save; PrepareDocumentSave does
        // the same for one that exists already.
        SpillStructure();
    }
    return m_structure.get();
}

void CQOBDocument::SpillStructure()
{
    // Only a structure the save writes; without a file it stays in memory.
    if (m_structure && m_save && m_save->subset != QOB_SUBSET_A && m_save->version != QOB_VERSION_10)
        m_structure->StartSpilling(m_workFolder, m_save->version);
}

// The first call secures the document, even if the caller sets nothing: saves then derive keys,
// and fail for subset A or version 10.
IQOBSecurity* CQOBDocument::GetSecurity()
{
    if (!m_security) {
        auto* security = new (std::nothrow) CQOBSecurity(m_key.get(), m_nextId);
        if (security == nullptr)
            return nullptr;
        m_security.reset(security);
        ++m_nextId;
    }
    return m_security.get();
}

IQOBActionList* CQOBDocument::GetActions()
{
    if (!m_actions)
        m_actions.reset(CreateActionList(m_key.get()));
    return m_actions.get();
}

IQOBPageSections* CQOBDocument::CreatePageSections()
{
    if (!m_sections)
        m_sections.reset(new (std::nothrow) CQOBPageSections);
    return m_sections.get();
}

// The count is the number of the last page to write, not how many more. With 10 pages and 4
// written, 6 writes pages 5 and 6, and 3 writes nothing new. A negative count means all pages.
int32_t CQOBDocument::FlushPages(int32_t count)
{
    return FlushPagesImpl(count, false);
}

int32_t CQOBDocument::FlushPagesBeside(int32_t count)
{
    return FlushPagesImpl(count, false, true);
}

int32_t CQOBDocument::StoreWrittenPages()
{
    // QOB_OK here can also mean that the run has not settled and its pages are still unstored.
    if (!m_running.run || !m_running.run->Settled())
        return QOB_OK;
    // The pages left running and nothing after them.
    return FlushPagesImpl(m_running.last, false, false, false);
}

void CQOBDocument::LimitPageWriters(int32_t count)
{
    // A negative count becomes 0, no writers, and does not bring back the choice by cores. The
    // limit is read when a save first makes its writers, so later calls don't change that save.
    m_pageWriterLimit = count < 0 ? 0 : count;
}

void CQOBDocument::DiscardSaveSettings()
{
    // Has to come before the reset, since joining the writers goes through m_save.
    StopRunningPages();
    m_save.reset();
}

int32_t CQOBDocument::GetWrittenPageCount()
{
    return m_save ? m_save->pagesWritten : -1;
}

void CQOBDocument::SetDefaultColorSpace(IQOBColorSpace* colorSpace)
{
    if (colorSpace != nullptr)
        m_defaultColorSpace = ColorSpaceIdOf(colorSpace);
}

void CQOBDocument::SetDefaultReadingMode(int32_t type)
{
    m_preferredReadingMode = type;
    // Tells a chosen mode 0 from the untouched default, which is also 0.
    m_hasReadingModes = true;
}

void CQOBDocument::AddReadingMode(const ReadingModeEntry& mode)
{
    m_readingModes.push_back(mode);
    m_hasReadingModes = true;
}

int32_t TakeNextObjectId(QOBDocumentKey key)
{
    IQOBDoc* document = LookupDocument(key);
    // IDs start at 1, so 0 can stand for an unknown key.
    return document != nullptr ? static_cast<CQOBDocument*>(document)->TakeNextId() : 0;
}

CWideString FormatDocumentId(QOBDocumentKey key)
{
    CWideString text;
    if (key == nullptr)
        return text;
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    for (uint8_t byte : key->bytes) {
        // High half first: 0x3F gives "3", then "F".
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

/*
 * Holds what the caller builds for a page, a template page or the page sections until the part
 * writers read it. A page makes its layer list, action list and time line at the first request,
 * returns the same one afterwards and destroys them with itself.
 */
#include "document/Page.h"

#include <algorithm>
#include <new>

#include "document/Resource.h"
#include "kernel/FamilyHooks.h"
#include "objects/Attachments.h"

CQOBPage::~CQOBPage()
{
    DestroyLayerList(m_content);
    DestroyTimeLine(m_timeLine);
    DestroyActionList(m_actions);
}

void CQOBPage::SetTemplate(IQOBTemplatePage* templatePage)
{
    // Cleared before the null check in AddTemplate, so a null template leaves the page with none.
    m_templates.clear();
    AddTemplate(templatePage);
}

void CQOBPage::AddTemplate(IQOBTemplatePage* templatePage)
{
    if (templatePage == nullptr)
        return;
    // Only the ID is kept, in order of first use; 0 and repeats are dropped, so adding 5, 7, 5
    // gives 5, 7.
    int32_t id = static_cast<CQOBTemplatePage*>(templatePage)->GetID();
    if (id == 0 || std::find(m_templates.begin(), m_templates.end(), id) != m_templates.end())
        return;
    m_templates.push_back(id);
}

void CQOBPage::SetPageBox(int32_t type, const QOBPageBox& box)
{
    if (type >= 0 && type < static_cast<int32_t>(m_boxes.size()))
        m_boxes[type] = box;
}

IQOBLayerList* CQOBPage::GetContent()
{
    if (m_content == nullptr)
        m_content = CreateLayerList(m_documentKey);
    return m_content;
}

IQOBActionList* CQOBPage::GetActions()
{
    if (m_actions == nullptr)
        m_actions = CreateActionList(m_documentKey);
    return m_actions;
}

IQOBTimeLine* CQOBPage::CreateTimeLine()
{
    if (m_timeLine == nullptr)
        m_timeLine = CreatePageTimeLine();
    return m_timeLine;
}

IQOBResource* CQOBPage::AddPageRes()
{
    auto* container = new (std::nothrow) CQOBResource(m_documentKey);
    if (container == nullptr)
        return nullptr;
    try {
        m_resources.emplace_back(container);
    } catch (const std::bad_alloc&) {
        // The vector could not grow, so no unique_ptr took the container over and it must be
        // deleted here.
        delete container;
        return nullptr;
    }
    return container;
}

CQOBTemplatePage::~CQOBTemplatePage()
{
    delete m_page;
}

void CQOBTemplatePage::SetName(const char16_t* name)
{
    m_name = name != nullptr ? name : u"";
}

IQOBPage* CQOBTemplatePage::CreatePage()
{
    // A template has one page: a second call gets null, not the page made before.
    if (m_page != nullptr)
        return nullptr;
    m_page = new (std::nothrow) CQOBPage(m_documentKey, m_id);
    return m_page;
}

void CQOBPageSections::AddPageSection(const PageSectionInfo& info)
{
    PageSection section;
    // Null texts become empty ones; WriteSection later refuses an empty title but merely omits an
    // empty prefix or suffix.
    section.title = info.title != nullptr ? info.title : u"";
    section.firstPage = info.firstPage;
    section.lastPage = info.lastPage;
    section.firstPageNumber = info.firstPageNumber;
    section.numberStyle = info.numberStyle;
    section.prefix = info.prefix != nullptr ? info.prefix : u"";
    section.suffix = info.suffix != nullptr ? info.suffix : u"";
    m_sections.push_back(std::move(section));
}

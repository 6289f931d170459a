#pragma once
// CQOBPage, CQOBTemplatePage and CQOBPageSections: the page objects of a
// document and the writers of their parts.
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "base/WideString.h"
#include "document/Resource.h"
#include "qob/QOBPage.h"

class CQOBObjectFactory;
class CReleasedObjects;
class IQOBObjectFactory;
struct DeferredPageParts;

class CQOBPage final : public IQOBPage
{
public:
    CQOBPage(QOBDocumentKey key, int32_t id) : m_documentKey(key), m_id(id) {}
    ~CQOBPage() override;
    CQOBPage(const CQOBPage&) = delete;
    CQOBPage& operator=(const CQOBPage&) = delete;

    void SetTemplate(IQOBTemplatePage* templatePage) override;
    void AddTemplate(IQOBTemplatePage* templatePage) override;
    void SetPageBox(int32_t type, const QOBPageBox& box) override;
    IQOBLayerList* GetContent() override;
    IQOBResource* AddPageRes() override;
    IQOBActionList* GetActions() override;
    IQOBTimeLine* CreateTimeLine() override;

    int32_t GetID() const override { return m_id; }
    QOBDocumentKey GetDocumentKey() const { return m_documentKey; }
    const std::vector<int32_t>& GetTemplates() const { return m_templates; }
    const std::optional<QOBPageBox>& GetBox(int32_t type) const { return m_boxes[type]; }
    IQOBLayerList* GetContentIfAny() const { return m_content; }
    IQOBTimeLine* GetTimeLineIfAny() const { return m_timeLine; }
    IQOBActionList* GetActionsIfAny() const { return m_actions; }
    const std::vector<std::unique_ptr<CQOBResource>>& GetPageResources() const { return m_resources; }

private:
    QOBDocumentKey m_documentKey;
    int32_t m_id;
    std::vector<int32_t> m_templates;
    std::array<std::optional<QOBPageBox>, 4> m_boxes;
    IQOBLayerList* m_content = nullptr;
    IQOBTimeLine* m_timeLine = nullptr;
    IQOBActionList* m_actions = nullptr;
    std::vector<std::unique_ptr<CQOBResource>> m_resources;
};

class CQOBTemplatePage final : public IQOBTemplatePage
{
public:
    CQOBTemplatePage(QOBDocumentKey key, int32_t id) : m_documentKey(key), m_id(id) {}
    ~CQOBTemplatePage() override;

    void SetName(const char16_t* name) override;
    void SetZOrderType(int32_t type) override { m_zOrder = type; }
    IQOBPage* CreatePage() override;

    int32_t GetID() const { return m_id; }
    QOBDocumentKey GetDocumentKey() const { return m_documentKey; }
    const CWideString& GetName() const { return m_name; }
    int32_t GetZOrderType() const { return m_zOrder; }
    CQOBPage* GetPage() const { return m_page; }
    void SetFolderName(const CWideString& folder) { m_folder = folder; }
    const CWideString& GetFolderName() const { return m_folder; }

private:
    QOBDocumentKey m_documentKey;
    int32_t m_id;
    CWideString m_name;
    CWideString m_folder;
    int32_t m_zOrder = 1;
    CQOBPage* m_page = nullptr;
};

struct PageSection {
    CWideString title;
    int32_t firstPage = 0;
    int32_t lastPage = 0;
    int32_t firstPageNumber = 0;
    int32_t numberStyle = 0;
    CWideString prefix;
    CWideString suffix;
};

class CQOBPageSections final : public IQOBPageSections
{
public:
    void AddPageSection(const PageSectionInfo& section) override;
    const std::vector<PageSection>& GetSections() const { return m_sections; }

private:
    std::vector<PageSection> m_sections;
};

// Fills an open "Page" element. The package writer's current folder is the
// page's folder. With `deferred` (a page that PageWritesAlone, on any
// thread) the page resource parts are left there instead of being stored.
int32_t WritePage(CQOBPage* page, IXmlWriter* writer, int32_t subset, int32_t version,
                  DeferredPageParts* deferred = nullptr);
// Fills an open "TemplatePage" element and stores the template's part; the
// current folder is the template's folder and its folder name is set.
int32_t WriteTemplatePage(CQOBTemplatePage* templatePage, IXmlWriter* writer, int32_t subset, int32_t version);
// Fills an open "PageSections" element.
int32_t WritePageSections(IXmlWriter* writer, const CQOBPageSections* sections, int32_t subset, int32_t version);
// After a flushed page was written: lets its resource containers and its
// content go, hands their objects back to the factory (which destroys
// those no other container holds) and destroys the page.
void RemovePageObjects(IQOBObjectFactory* factory, CQOBPage* page);
// The same with the document's own factory; with `beside`, the objects that
// DeletesAlone are taken out of the factory and left there to delete.
void RemovePageObjects(CQOBObjectFactory* factory, CQOBPage* page, CReleasedObjects* beside);

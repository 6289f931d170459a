#pragma once
// IQOBPage: one page of a document (or the page of a template page): page
// boxes, template references, content layers, page resource containers,
// actions and a time line. Owned by its document (or template page); a
// page flushed during a progressive save is destroyed and must not be used
// afterwards.
//
// IQOBTemplatePage: a page stored once and named by ID from other pages.
// IQOBPageSections: ranges of pages with a title and a numbering style.
#include <cstdint>

#include "qob/QOBForward.h"
#include "qob/QOBTypes.h"

// Number styles of PageSectionInfo::numberStyle.
enum QOBNumberStyle : int32_t {
    QOB_NUMBER_ARABIC = 0,
    QOB_NUMBER_SIMPLE_CHINESE = 1,       // versions 1.0, 1.1
    QOB_NUMBER_TRADITIONAL_CHINESE = 2,  // versions 1.0, 1.1
    QOB_NUMBER_UPPER_CHINESE = 3,        // version 1.2
    QOB_NUMBER_LOWER_CHINESE = 4,        // version 1.2
    QOB_NUMBER_UPPER_ROMAN = 5,
    QOB_NUMBER_LOWER_ROMAN = 6,
    QOB_NUMBER_UPPER_LETTER = 7,
    QOB_NUMBER_LOWER_LETTER = 8,
};

class IQOBPage
{
public:
    // Empties the template list, then adds the template.
    virtual void SetTemplate(IQOBTemplatePage* templatePage) = 0;
    // Adds the template's ID once; null or a template without ID is ignored.
    virtual void AddTemplate(IQOBTemplatePage* templatePage) = 0;
    // type: QOB_BOX_PHYSICAL .. QOB_BOX_BLEED; other types are ignored.
    virtual void SetPageBox(int32_t type, const QOBPageBox& box) = 0;
    // The content layers, made on first call; null when memory runs out.
    virtual IQOBLayerList* GetContent() = 0;
    // A new page resource container.
    virtual IQOBResource* AddPageRes() = 0;
    virtual IQOBActionList* GetActions() = 0;
    virtual IQOBTimeLine* CreateTimeLine() = 0;
    virtual ~IQOBPage() = default;
    // The page's ID, given when it was made; structure fragments name their
    // page by it once the page itself is flushed.
    virtual int32_t GetID() const = 0;
};

class IQOBTemplatePage
{
public:
    virtual void SetName(const char16_t* name) = 0;
    // 0 foreground, 1 background (the default).
    virtual void SetZOrderType(int32_t type) = 0;
    // The template's page; null when it already exists.
    virtual IQOBPage* CreatePage() = 0;
    virtual ~IQOBTemplatePage() = default;
};

class IQOBPageSections
{
public:
    virtual void AddPageSection(const PageSectionInfo& section) = 0;
    virtual ~IQOBPageSections() = default;
};

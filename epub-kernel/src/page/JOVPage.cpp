/*
 * Keeps a page's items in the order added and walks them with one shared cursor: First rewinds,
 * Next moves and reports whether an item is there, Current reads it. The page owns its items and
 * frees them through FreePageItem when destroyed.
 */
#include "page/JOVPage.h"

CJOVPage::CJOVPage()
    : m_cursor(m_items.end())
{
}

CJOVPage::~CJOVPage()
{
    for (EKPageItem* item : m_items)
        FreePageItem(item);
}

void CJOVPage::First()
{
    m_cursor = m_items.begin();
    m_beforeFirst = true;
}

bool CJOVPage::Next()
{
    // The first call after First lands on the first item instead of stepping past it, so First
    // followed by a loop on Next misses nothing.
    if (m_beforeFirst) {
        m_beforeFirst = false;
        m_cursor = m_items.begin();
    } else if (m_cursor != m_items.end()) {
        ++m_cursor;
    }
    return m_cursor != m_items.end();
}

EKPageItem* CJOVPage::Current()
{
    return m_cursor != m_items.end() ? *m_cursor : nullptr;
}

EKPageItem* CJOVPage::Find(int32_t id)
{
    for (EKPageItem* item : m_items) {
        if (!item || !item->payload)
            continue;
        int32_t itemId;
        switch (item->kind) {
        case EK_ITEM_TEXT: itemId = static_cast<EKTextRun*>(item->payload)->id; break;
        case EK_ITEM_IMAGE: itemId = static_cast<EKImageBox*>(item->payload)->id; break;
        case EK_ITEM_PATH: itemId = static_cast<EKPathShape*>(item->payload)->id; break;
        default: continue;
        }
        if (itemId == id)
            return item;
    }
    return nullptr;
}

void CJOVPage::AddItem(EKPageItem* item)
{
    m_items.push_back(item);
}

void FreePageItem(EKPageItem* item)
{
    if (!item)
        return;
    // The kind decides the type the payload is deleted as, so it must match what was allocated.
    // Arrays go before the record that points to them.
    switch (item->kind) {
    case EK_ITEM_TEXT:
        if (auto* run = static_cast<EKTextRun*>(item->payload)) {
            delete[] run->origins;
            delete run;
        }
        break;
    case EK_ITEM_IMAGE:
        delete static_cast<EKImageBox*>(item->payload);
        break;
    case EK_ITEM_PATH:
        if (auto* shape = static_cast<EKPathShape*>(item->payload)) {
            delete[] shape->points;
            delete shape;
        }
        break;
    default:
        break;
    }
    delete item;
}

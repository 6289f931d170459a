#pragma once
// A page with one rectangle path in its own resources, placed once: the
// smallest page the secured-book tests and tools save.
#include "qob/QOBKernel.h"
#include "qob/objects/Layer.h"
#include "qob/objects/Path.h"

inline void AddPathPage(IQOBDoc* doc, int32_t number)
{
    IQOBPage* page = doc->AddPage();
    const QOBPageBox box{0, 0, 100, 100};
    for (int32_t type : {QOB_BOX_PHYSICAL, QOB_BOX_APPLICATION, QOB_BOX_CONTENT})
        page->SetPageBox(type, box);
    auto* path = static_cast<IQOBPath*>(doc->GetObjectFactory()->CreateObject(QOB_KIND_PATH));
    path->AddRect(10, 10, 20 + number, 30);
    page->AddPageRes()->AddObject(path);
    auto* placed = static_cast<IQOBGraphicRef*>(doc->GetObjectFactory()->CreateObject(QOB_KIND_GRAPHIC_REF));
    placed->SetGraphicUnit(path);
    placed->SetBoundary(QOBRect{10, 10, 40, 40});
    page->GetContent()->AddLayer()->AddPageBlock()->AddPageObject(placed);
}

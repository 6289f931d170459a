// The image enumerator of a page over the display list's image walk.
#include "render/PageImageEnum.h"

#include "hul/Document.h"

CDLPageImageEnum::CDLPageImageEnum(CDLPage* page) : m_page(page) {}

CDLPageImageEnum::~CDLPageImageEnum() = default;

void* CDLPageImageEnum::QueryInterface(int32_t id)
{
    return id == kInterfaceImageEnum || id == kInterfaceBase ? this : nullptr;
}

// Asked again at every step: the page builds its content on the first call and hands back the same
// list afterwards, while a failed run stores nothing and is tried again.
CPdfDisplayList* CDLPageImageEnum::Content()
{
    return m_page != nullptr ? m_page->GetContent() : nullptr;
}

// The position is kept in the page's list, not here, so two enumerators of one page move each
// other.
bool CDLPageImageEnum::First()
{
    CPdfDisplayList* content = Content();
    return content != nullptr && content->FirstImage();
}

bool CDLPageImageEnum::Next()
{
    CPdfDisplayList* content = Content();
    return content != nullptr && content->NextImage();
}

bool CDLPageImageEnum::GetCurrent(PdfImageRecord* record)
{
    CPdfDisplayList* content = Content();
    return content != nullptr && content->GetImage(record);
}

CDLPageImageEnum* NewPageImageEnum(CDLPage* page)
{
    return page != nullptr ? new CDLPageImageEnum(page) : nullptr;
}

CDLPageImageEnum* CDLPage::NewImageEnum()
{
    return new CDLPageImageEnum(this);
}

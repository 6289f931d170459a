// The image enumerator of a page over the display list's image walk.
#include "render/PageImageEnum.h"

#include <string>

#include "content/ContentStream.h"
#include "content/GraphicObject.h"
#include "content/GraphicsState.h"
#include "hul/Document.h"

namespace {

// Sorts a drawing run's groups into a display list; the states stay with
// the enumerator.
class CDisplayListSink final : public ISLGroupSink {
public:
    CDisplayListSink(CPdfDisplayList& list, std::vector<CSLState*>& states, void* page)
        : m_list(list), m_states(states), m_page(page)
    {
    }
    void AddGroup(const char* name, const std::vector<CSLDisplayItem>& items) override
    {
        CPdfObjectGroup* group =
            CPdfObjectGroup::AddNamedGroup(m_list.Groups(), PDF_GROUP_PAGE, name, m_page);
        for (const CSLDisplayItem& item : items) {
            group->AddObjectWithState(item.object, item.state);
            if (item.state != nullptr)
                m_states.push_back(item.state);
        }
    }

private:
    CPdfDisplayList& m_list;
    std::vector<CSLState*>& m_states;
    void* m_page;
};

}  // namespace

CDLPageImageEnum::CDLPageImageEnum(CDLPage* page) : m_page(page) {}

CDLPageImageEnum::~CDLPageImageEnum()
{
    m_content.reset();  // the groups release their objects before the states go
    for (CSLState* state : m_states)
        delete state;
}

void* CDLPageImageEnum::QueryInterface(int32_t id)
{
    return id == kInterfaceImageEnum || id == kInterfaceBase ? this : nullptr;
}

CPdfDisplayList* CDLPageImageEnum::Content()
{
    if (!m_tried && m_page != nullptr) {
        m_tried = true;
        auto list = std::make_unique<CPdfDisplayList>(m_page);
        CDisplayListSink sink(*list, m_states, m_page);
        const bool ran = m_page->RunContent(RUN_DISPLAY, &sink, nullptr);
        m_page->ResetContent();
        if (ran)
            m_content = std::move(list);
    }
    return m_content.get();
}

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

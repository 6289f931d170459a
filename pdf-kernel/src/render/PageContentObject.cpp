// The page's content object: a drawing run sorted into the object groups of a
// display list, flattened with its forms expanded while their contexts live.
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "content/ContentStream.h"
#include "content/GraphicObject.h"
#include "content/GraphicsState.h"
#include "hul/Document.h"
#include "render/PdfDisplayList.h"

namespace {

// The display list with the states of its groups' entries (owned here).
struct CDLPageContentObject {
    explicit CDLPageContentObject(void* page) : list(page) {}
    ~CDLPageContentObject()
    {
        list.ClearAll();  // the groups release their objects before the states go
        for (CSLState* state : states)
            delete state;
    }
    CDLPageContentObject(const CDLPageContentObject&) = delete;
    CDLPageContentObject& operator=(const CDLPageContentObject&) = delete;

    CPdfDisplayList list;
    std::vector<CSLState*> states;
};

// Sorts a drawing run's groups into the content object.
class CContentObjectSink final : public ISLGroupSink {
public:
    explicit CContentObjectSink(CDLPageContentObject& content) : m_content(content) {}
    void AddGroup(const char* name, const std::vector<CSLDisplayItem>& items) override
    {
        // The annotations' appearances are groups of their own kind.
        const int32_t kind = std::strcmp(name, "AnnotContent") == 0 ? PDF_GROUP_ANNOT : PDF_GROUP_PAGE;
        CPdfObjectGroup* group = CPdfObjectGroup::AddNamedGroup(m_content.list.Groups(), kind, name, m_content.list.Page());
        for (const CSLDisplayItem& item : items) {
            group->AddObjectWithState(item.object, item.state);
            if (item.state != nullptr)
                m_content.states.push_back(item.state);
        }
    }

private:
    CDLPageContentObject& m_content;
};

}  // namespace

CPdfDisplayList* CDLPage::GetContent()
{
    std::lock_guard guard(m_contentObjectLock);
    if (m_contentObject != nullptr)
        return &static_cast<CDLPageContentObject*>(m_contentObject.get())->list;
    auto content = std::make_shared<CDLPageContentObject>(this);
    CContentObjectSink sink(*content);
    const bool ran = RunContent(RUN_DISPLAY, &sink, nullptr);
    // Forms run their content for each placement now, while the run's
    // contexts are alive; the interpreter lets them go after.
    if (ran)
        content->list.Flatten(true);
    ResetContent();
    if (!ran)
        return nullptr;
    m_contentObject = content;
    return &content->list;
}

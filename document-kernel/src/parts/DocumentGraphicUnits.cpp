// Copying and moving page objects between pages of one document.
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "model/QuirGraphics.h"
#include "parts/DocumentEdit.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/Page.h"
#include "parts/PageEditor.h"
#include "parts/Resources.h"

namespace {

constexpr int32_t kGraphicUnitEditPermission = 5;

// A fetched page of the document, released at the end of the scope.
class FetchedPage {
public:
    FetchedPage(CQuirDocument& document, int32_t number) : m_document(document), m_page(document.GetPage(number)) {}
    ~FetchedPage()
    {
        if (m_page)
            m_document.ReleasePageObject(m_page);
    }
    FetchedPage(const FetchedPage&) = delete;
    FetchedPage& operator=(const FetchedPage&) = delete;

    CQuirPage* Page() const { return static_cast<CQuirPage*>(m_page); }
    CQuirPageEditor* Editor() const
    {
        CQuirWriterAdapter* adapter = m_page ? Page()->GetWriterAdapter() : nullptr;
        return adapter ? dynamic_cast<CQuirPageEditor*>(adapter) : nullptr;
    }

private:
    CQuirDocument& m_document;
    IQuirPage* m_page;
};

// The type of the page's layer holding the object (the body layer when none does).
int32_t HoldingLayerType(CQuirPage& page, IQuirObject* object)
{
    IQuirObject* found = nullptr;
    page.FindObjectLayer(object, &found, nullptr);
    auto* layer = dynamic_cast<CQuirLayer*>(found);
    return layer ? layer->Type.type : 4;
}

// The page's own resource parts (not the document's) that hold what the
// object refers to: its unit, its DrawParam and those of its clips.
std::vector<CWideString> ReferencedPageParts(const CQuirPageObject& object, CQuirResourceContainer& container)
{
    std::vector<CWideString> paths;
    auto note = [&](int32_t id, int32_t kind) {
        if (id == 0)
            return;
        for (int32_t i = 0; CQuirResourcePart* part = container.PartAt(i); ++i)
            if (part->Find(id, kind)) {
                if (std::find(paths.begin(), paths.end(), part->GetPartPath()) == paths.end())
                    paths.push_back(part->GetPartPath());
                return;
            }
    };
    note(object.BaseRef, 0);
    note(object.DrawParam, 8);
    for (const auto& clips : object.Clips)
        if (clips)
            for (const CQuirClipArea& area : clips->Area) {
                note(area.PageObject, 0);
                note(area.DrawParam, 8);
            }
    return paths;
}

// A copy of the placement (unit, matrix, DrawParam, clips) without ID.
std::unique_ptr<CQuirPageObject> CopyPlacement(const CQuirPageObject& source)
{
    auto copy = std::make_unique<CQuirPageObject>();
    copy->BaseRef = source.BaseRef;
    copy->CTM = source.CTM;
    copy->DrawParam = source.DrawParam;
    for (const auto& clips : source.Clips) {
        if (!clips)
            continue;
        auto held = std::make_unique<CQuirClips>();
        held->Attach(copy.get());
        held->Area = clips->Area;
        copy->Clips.push_back(std::move(held));
    }
    return copy;
}

}  // namespace

IQuirObject* CQuirDocumentEdit::CloneGraphicUnit(int32_t fromPage, IQuirObject* pageObject, int32_t toPage)
{
    return TransferGraphicUnit(fromPage, pageObject, toPage, false);
}

IQuirObject* CQuirDocumentEdit::MoveGraphicUnit(int32_t fromPage, IQuirObject* pageObject, int32_t toPage)
{
    return TransferGraphicUnit(fromPage, pageObject, toPage, true);
}

IQuirObject* CQuirDocumentEdit::TransferGraphicUnit(int32_t fromPage, IQuirObject* pageObject, int32_t toPage,
                                                    bool move)
{
    auto* object = dynamic_cast<CQuirPageObject*>(pageObject);
    if (!m_document || !object || fromPage < 1 || toPage < 1 || fromPage > m_document->PageCount() ||
        toPage > m_document->PageCount())
        return nullptr;
    FetchedPage source(*m_document, fromPage);
    FetchedPage target(*m_document, toPage);
    CQuirFileContext* context = m_document->GetFileContext();
    if (!source.Editor() || !target.Editor() || !context || source.Page()->EnsureLoaded(2) != 0 ||
        !source.Page()->GetResourceContainer() || source.Page()->GetObjectByID(object->ID) != pageObject)
        return nullptr;
    // A composite unit's members may rest on resources of its own part; an
    // object the page's timeline animates is held by the timeline.
    if (!object->Unit || object->Unit->GetResourceType() == 18 || (move && object->Animated))
        return nullptr;
    if (move && fromPage == toPage)
        return pageObject;
    if (!target.Page()->CheckPermission(kGraphicUnitEditPermission))
        return nullptr;
    try {
        const std::vector<CWideString> parts = ReferencedPageParts(*object, *source.Page()->GetResourceContainer());
        const int32_t layerType = HoldingLayerType(*source.Page(), pageObject);
        if (!move) {
            std::unique_ptr<CQuirPageObject> copy = CopyPlacement(*object);
            copy->SetFileContext(context);
            copy->ID = context->NewObjectID();
            CQuirPageObject* placed = copy.get();
            if (copy->ID == 0 || target.Editor()->AdoptObject(copy, layerType, parts) != 0)
                return nullptr;
            return static_cast<IQuirObject*>(placed);
        }
        std::unique_ptr<CQuirPageObject> moved = source.Editor()->TakeObject(object->ID);
        if (!moved)
            return nullptr;
        if (target.Editor()->AdoptObject(moved, layerType, parts) != 0) {
            // Back to the source page, whose resources hold its unit.
            source.Editor()->AdoptObject(moved, layerType, {});
            return nullptr;
        }
        return pageObject;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

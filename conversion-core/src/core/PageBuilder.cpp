/*
 * Sets up one page in the document of a CZulDocBuilder and collects its content, resources and
 * colours. Initialize comes first, since it fetches the pointers the other methods work on;
 * without them those methods do nothing or return null or an error code. Content goes into a block
 * made on demand, and closing that block makes the next content open another.
 */
#include "core/PageBuilder.h"

#include "core/DocBuilder.h"
#include "quircore/ResultCodes.h"

CZulPageBuilder::~CZulPageBuilder() = default;

int32_t CZulPageBuilder::Initialize(CZulDocBuilder* builder)
{
    IQOBDoc* document = builder != nullptr ? builder->GetDocument() : nullptr;
    if (document == nullptr)
        return QUIR_E_NO_FILE;
    // From here each step needs the pointer obtained before it. A failure returns with the earlier
    // pointers still set and, once AddPage has succeeded, with the page already in the document.
    docBuilder = builder;
    page = document->AddPage();
    if (page == nullptr)
        return QUIR_E_NO_PAGE;
    resources = page->AddPageRes();
    if (resources == nullptr)
        return QUIR_E_NO_LAYER;
    content = page->GetContent();
    if (content == nullptr)
        return QUIR_E_NO_CONTENT;
    layers = content->AddLayer();
    if (layers == nullptr)
        return QUIR_E_NO_CONTENT;
    layers->SetType(QOB_LAYER_BODY);
    return QUIR_OK;
}

IQOBPageBlock* CZulPageBuilder::GetContentLayer()
{
    if (currentLayer == nullptr && layers != nullptr)
        currentLayer = layers->AddPageBlock();
    return currentLayer;
}

int32_t CZulPageBuilder::AddContent(IQOBGraphicRef* object)
{
    if (object == nullptr)
        return QUIR_E_NO_OBJECT;
    IQOBPageBlock* block = GetContentLayer();
    if (block == nullptr)
        return QUIR_E_NO_CONTENT;
    // A block that refuses the object gives the same code as a block that could not be made.
    return block->AddPageObject(object) ? QUIR_OK : QUIR_E_NO_CONTENT;
}

void CZulPageBuilder::CloseContentLayer()
{
    // layerRecord is read only now, so it must hold this block's rectangle before the call. It is
    // not reset for the next block.
    if (currentLayer != nullptr)
        currentLayer->SetBoundary(layerRecord);
    currentLayer = nullptr;
}

void CZulPageBuilder::AddPageResource(IQOBObject* object)
{
    if (resources != nullptr && object != nullptr)
        resources->AddObject(object);
}

void CZulPageBuilder::SetPageBoxes(const QOBRect& rect)
{
    if (page == nullptr)
        return;
    // The last two values are width and height: {10, 20, 110, 220} becomes {10, 20, 100, 200}.
    QOBPageBox box{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    for (int32_t type : {QOB_BOX_PHYSICAL, QOB_BOX_APPLICATION, QOB_BOX_CONTENT})
        page->SetPageBox(type, box);
}

IQOBDrawParam* CZulPageBuilder::GetColor(int32_t alpha, int32_t red, int32_t green, int32_t blue)
{
    if (alpha == 255 && red == 0 && green == 0 && blue == 0)
        return nullptr;
    for (const ColorEntry& entry : m_colorCache)
        if (entry.object != nullptr && entry.alpha == alpha && entry.red == red && entry.green == green &&
            entry.blue == blue)
            return entry.object;
    IQOBObjectFactory* factory = docBuilder != nullptr ? docBuilder->GetObjectFactory() : nullptr;
    if (factory == nullptr)
        return nullptr;
    auto* color = static_cast<IQOBDrawParam*>(factory->CreateObject(QOB_KIND_DRAW_PARAM));
    if (color == nullptr)
        return nullptr;
    // A new colour joins the page's resources once; a cache hit has returned above without adding
    // it again.
    AddPageResource(color);
    color->SetFillColor(alpha, red, green, blue);
    try {
        m_colorCache.push_back({alpha, red, green, blue, color});
    } catch (...) {
        // Without a cache entry the next request makes another object.
    }
    return color;
}

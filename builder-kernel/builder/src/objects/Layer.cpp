/*
 * Builds the layers of a page and writes them as nested Layer, PageBlock and PageObject elements.
 * A layer list owns its layers and a layer owns its blocks, but a block merely refers to its page
 * objects and counts a reference on each. Writing runs from WriteLayerList down to
 * WriteGraphicRefElement: each level opens the child element, lets the child fill it and closes
 * it, and the first error code goes straight back up with the elements still open. Values such as
 * flags, layouts and layer types are checked during this walk, not when they are set.
 */
#include <new>

#include "base/XmlWriter.h"
#include "kernel/FamilyHooks.h"
#include "kernel/Identity.h"
#include "kernel/KernelObject.h"
#include "kernel/Registry.h"
#include "objects/GraphicRef.h"
#include "objects/LayerObjects.h"
#include "objects/ObjectXml.h"
#include "qob/QOBReturnCodes.h"
#include "qob/objects/DrawParam.h"

namespace {

constexpr int32_t kBadBlockLayout = 4320;
constexpr int32_t kBadFlag = 4321;
constexpr int32_t kAnchorVersion = 4322;
constexpr int32_t kBadLayerType = 4330;
constexpr int32_t kBadLayerLayout = 4331;
constexpr double kZeroTolerance = 0.0001;

// Takes or gives back one reference on the object's identity core. An object that yields no kernel
// object or no core is left uncounted, in both directions alike, so the calls stay balanced.
void ChangeReference(IQOBGraphicRef* object, bool add)
{
    IQOBKernelObject* kernel = KernelObjectOf(object);
    CQOBIdentityCore* core = kernel != nullptr ? kernel->GetIdentityCore() : nullptr;
    if (core == nullptr)
        return;
    if (add)
        core->AddRef();
    else
        core->Release();
}

const char16_t* LayoutWord(int32_t layout)
{
    switch (layout) {
    case QOB_LAYOUT_CANVAS: return u"CanvasLayout";
    case QOB_LAYOUT_HORIZON: return u"HorizonLayout";
    case QOB_LAYOUT_WRAP: return u"WrapLayout";
    default: return nullptr;
    }
}

// 0, or the error code for a layout outside 0..3.
int32_t WriteLayout(IXmlWriter* writer, int32_t layout, int32_t badLayout)
{
    // No layout is the default and writes no attribute. Any other value without a word gives the
    // caller's own code, which tells a bad block layout from a bad layer layout.
    if (layout == QOB_LAYOUT_NONE)
        return QOB_OK;
    const char16_t* word = LayoutWord(layout);
    if (word == nullptr)
        return badLayout;
    return WriteAttrWord(writer, u"Layout", word) != 0 ? QOB_E_FAIL : QOB_OK;
}

// All four edges must be near zero. A rectangle of 0, 0, 0, 5 has no width, yet does not count as
// zero and is written.
bool IsZeroRect(const CGeoRect& r)
{
    return NearlyEqual(r.left, 0, kZeroTolerance) && NearlyEqual(r.top, 0, kZeroTolerance) &&
           NearlyEqual(r.right, 0, kZeroTolerance) && NearlyEqual(r.bottom, 0, kZeroTolerance);
}

}  // namespace

// Gives back one reference for each entry, so an object inserted twice is released twice. The
// objects are not deleted here, but they must still exist, because each is asked for its identity
// core.
CQOBPageBlock::~CQOBPageBlock()
{
    for (IQOBGraphicRef* object : m_objects)
        ChangeReference(object, false);
}

void CQOBPageBlock::SetBoundary(const QOBRect& boundary)
{
    m_boundary.Set(boundary.left, boundary.top, boundary.right, boundary.bottom);
}

bool CQOBPageBlock::AddPageObject(IQOBGraphicRef* object)
{
    // The current size is one past the last index, which InsertPageObject treats as an append.
    return InsertPageObject(object, static_cast<int32_t>(m_objects.size()));
}

bool CQOBPageBlock::InsertPageObject(IQOBGraphicRef* object, int32_t index)
{
    if (object == nullptr)
        return false;
    try {
        // With three objects, index 1 puts the new one before the second, while 3 or -1 adds it at
        // the end. An index out of range is therefore not an error.
        if (index >= 0 && static_cast<size_t>(index) < m_objects.size())
            m_objects.insert(m_objects.begin() + index, object);
        else
            m_objects.push_back(object);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The reference is taken after the insertion has succeeded. Taken earlier, a failed insertion
    // would leave a count that the destructor does not give back.
    ChangeReference(object, true);
    return true;
}

void CQOBPageBlock::SetAnchorName(const char16_t* name)
{
    if (name == nullptr)
        m_anchorName.Empty();
    else
        m_anchorName = name;
}

int32_t CQOBPageBlock::WriteElement(IXmlWriter* writer, int32_t subset, int32_t version)
{
    return WritePageBlockElement(writer, this, subset, version);
}

int32_t WritePageBlockElement(IXmlWriter* writer, CQOBPageBlock* block, int32_t subset, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (block == nullptr || block->GetID() == 0)
        return QOB_E_FAIL;
    if (WriteAttrLong(writer, u"ID", block->GetID()) != 0)
        return QOB_E_FAIL;
    const CQOBPageBlock& b = *block;
    // QOB_VERSION_10 gets the boundary even when it is zero; other versions leave a zero boundary
    // out.
    if (version == QOB_VERSION_10 || !IsZeroRect(b.m_boundary)) {
        if (WriteAttrRect(writer, u"Boundary", b.m_boundary) != 0)
            return QOB_E_FAIL;
    }
    // For QOB_SUBSET_A the flag, layout and anchor name are neither written nor checked, so a bad
    // flag that fails another subset passes here.
    if (subset != QOB_SUBSET_A) {
        if (b.m_flag == QOB_BLOCK_REFLOW_AS_BLOCK || b.m_flag == QOB_BLOCK_NOT_REFLOW) {
            if (WriteAttrWord(writer, u"Flag", b.m_flag == QOB_BLOCK_REFLOW_AS_BLOCK ? u"ReflowAsBlock" : u"NotReflow") !=
                0)
                return QOB_E_FAIL;
        } else if (b.m_flag != QOB_BLOCK_NONE) {
            return kBadFlag;
        }
        int32_t code = WriteLayout(writer, b.m_layout, kBadBlockLayout);
        if (code != QOB_OK)
            return code;
        if (!b.m_anchorName.IsEmpty()) {
            // An anchor name makes a QOB_VERSION_10 write fail instead of being dropped without
            // notice.
            if (version == QOB_VERSION_10)
                return kAnchorVersion;
            if (WriteAttributeString(writer, u"AnchorName", b.m_anchorName) != 0)
                return QOB_E_FAIL;
        }
    }
    for (IQOBGraphicRef* object : b.m_objects) {
        // WriteGraphicRefElement needs the concrete class, so an entry the cast does not accept
        // ends the write.
        auto* placed = FinalCast<CQOBGraphicRef>(object);
        if (placed == nullptr)
            return QOB_E_FAIL;
        if (writer->StartElement(u"PageObject") != 0)
            return QOB_E_FAIL;
        int32_t code = WriteGraphicRefElement(writer, placed, subset, version);
        if (code != QOB_OK)
            return code;
        if (writer->EndElement(u"PageObject") != 0)
            return QOB_E_FAIL;
    }
    return QOB_OK;
}

IQOBPageBlock* CQOBLayer::AddPageBlock()
{
    return InsertPageBlock(static_cast<int32_t>(m_blocks.size()));
}

IQOBPageBlock* CQOBLayer::InsertPageBlock(int32_t index)
{
    // An ID of 0 means none was available, and WritePageBlockElement would refuse such a block.
    // The ID is taken before the block is made and is not handed back if a later step fails.
    int32_t id = TakeNextObjectId(m_documentKey);
    if (id == 0)
        return nullptr;
    std::unique_ptr<CQOBPageBlock> block(new (std::nothrow) CQOBPageBlock(m_documentKey, id));
    if (block == nullptr)
        return nullptr;
    // The pointer is saved before the move, which leaves the local owner empty. The layer owns the
    // block from then on, and the caller must not delete it.
    CQOBPageBlock* made = block.get();
    try {
        // The same index rule as for page objects: an index out of range appends.
        if (index >= 0 && static_cast<size_t>(index) < m_blocks.size())
            m_blocks.insert(m_blocks.begin() + index, std::move(block));
        else
            m_blocks.push_back(std::move(block));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return made;
}

void CQOBLayer::SetDrawParam(IQOBDrawParam* drawParam)
{
    // Keeps the ID as it is now, so the draw parameter needs its ID before this call; null clears
    // it to 0, which writes no attribute.
    m_drawParamId = drawParam != nullptr ? drawParam->GetID() : 0;
}

int32_t CQOBLayer::WriteLayerElement(IXmlWriter* writer, int32_t subset, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    // A null type means no Type attribute. That is the case for a body layer, and for a form layer
    // in any subset other than QOB_SUBSET_FULL, which is still written with its blocks.
    const char16_t* type = nullptr;
    switch (m_type) {
    case QOB_LAYER_BODY: break;
    case QOB_LAYER_ANNOTATION: type = u"Annotation"; break;
    case QOB_LAYER_FORM: type = subset == QOB_SUBSET_FULL ? u"Form" : nullptr; break;
    case QOB_LAYER_FOREGROUND: type = u"Foreground"; break;
    case QOB_LAYER_BACKGROUND: type = u"Background"; break;
    default: return kBadLayerType;
    }
    if (type != nullptr && WriteAttrWord(writer, u"Type", type) != 0)
        return QOB_E_FAIL;
    if (m_drawParamId != 0 && WriteAttrLong(writer, u"DrawParam", m_drawParamId) != 0)
        return QOB_E_FAIL;
    if (subset != QOB_SUBSET_A) {
        int32_t code = WriteLayout(writer, m_layout, kBadLayerLayout);
        if (code != QOB_OK)
            return code;
    }
    for (const auto& block : m_blocks) {
        if (writer->StartElement(u"PageBlock") != 0)
            return QOB_E_FAIL;
        int32_t code = block->WriteElement(writer, subset, version);
        if (code != QOB_OK)
            return code;
        if (writer->EndElement(u"PageBlock") != 0)
            return QOB_E_FAIL;
    }
    return QOB_OK;
}

IQOBLayer* CQOBLayerList::AddLayer()
{
    std::unique_ptr<CQOBLayer> layer(new (std::nothrow) CQOBLayer(m_documentKey));
    if (layer == nullptr)
        return nullptr;
    try {
        m_layers.push_back(std::move(layer));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The local pointer is empty after the move, so the new layer is read back from the end of the
    // list.
    return m_layers.back().get();
}

IQOBLayerList* CreateLayerList(QOBDocumentKey key)
{
    return new (std::nothrow) CQOBLayerList(key);
}

void DestroyLayerList(IQOBLayerList* content)
{
    delete content;
}

int32_t WriteLayerList(IXmlWriter* writer, IQOBLayerList* content, int32_t subset, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    auto* list = dynamic_cast<CQOBLayerList*>(content);
    // Null content and content of another class both fail here, whereas a list without layers
    // writes nothing and returns QOB_OK.
    if (list == nullptr)
        return QOB_E_FAIL;
    for (const auto& layer : list->GetLayers()) {
        if (writer->StartElement(u"Layer") != 0)
            return QOB_E_FAIL;
        int32_t code = layer->WriteLayerElement(writer, subset, version);
        if (code != QOB_OK)
            return code;
        if (writer->EndElement(u"Layer") != 0)
            return QOB_E_FAIL;
    }
    return QOB_OK;
}

// Appends the page objects to the caller's vector without clearing it, in the order they are
// written: by layer, then block, then position. An object placed twice appears twice, and the
// pointers carry no reference, so they are good only while the objects live.
void CollectLayerListObjects(IQOBLayerList* content, std::vector<IQOBObject*>& objects)
{
    auto* list = dynamic_cast<CQOBLayerList*>(content);
    if (list == nullptr)
        return;
    for (const auto& layer : list->GetLayers()) {
        for (const auto& block : layer->GetBlocks())
            objects.insert(objects.end(), block->GetPageObjects().begin(), block->GetPageObjects().end());
    }
}

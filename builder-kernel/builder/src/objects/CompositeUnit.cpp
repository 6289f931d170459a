// The composite graphic unit resource and its element.
#include <cmath>
#include <new>

#include "base/XmlWriter.h"
#include "document/Resource.h"
#include "kernel/FamilyHooks.h"
#include "kernel/ItemStore.h"
#include "kernel/XmlPart.h"
#include "objects/CompositeUnitObject.h"
#include "objects/ContentReferences.h"
#include "objects/ObjectXml.h"
#include "qob/QOBReturnCodes.h"
#include "qob/objects/Image.h"
#include "qob/objects/Pattern.h"

namespace {

constexpr int32_t kNoContent = 4160;
constexpr int32_t kBadSize = 4161;
constexpr int32_t kBadAlpha = 4162;

// A size that was never set is still 0.0 and is refused here with kBadSize.
int32_t WritePositive(IXmlWriter* writer, const char16_t* name, double value)
{
    if (value <= 0.0)
        return kBadSize;
    return WriteAttrDouble(writer, name, value) != 0 ? QOB_E_FAIL : QOB_OK;
}

bool IsChannelDepth(int32_t bits)
{
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 32;
}

// A child element naming the item, then the bytes stored under that name.
int32_t StorePicture(IXmlWriter* writer, const char16_t* element, const CWideString& name, const QOBNamedBuffer& data,
                     QOBDocumentKey key)
{
    if (WriteTextElement(writer, element, name) != 0)
        return QOB_E_FAIL;
    // Stored only once the reference is written, under the same name, so the element and the item
    // agree.
    return StoreBufferForDocument(name.GetText(), key, data.data, data.count);
}

// The unit's resource container as a part of its own.
int32_t WriteResourcePart(IXmlWriter* writer, IQOBResource& resources, int32_t id, QOBDocumentKey key,
                          int32_t subset, int32_t version)
{
    CWideString name;
    name.Format(u"CompositeGraphicUnit_%d_Res.xml", id);
    if (WriteTextElement(writer, u"Res", name) != 0)
        return QOB_E_FAIL;
    // The resources go to a writer of their own; the outer element receives only the part's file
    // name, for example "CompositeGraphicUnit_7_Res.xml" for ID 7.
    CXmlPart part;
    int32_t code = part.Begin(false);
    if (code != QOB_OK)
        return code;
    if (part.Writer()->StartElement(u"Res") != 0)
        return QOB_E_FAIL;
    code = resources.Write(part.Writer(), subset, version);
    if (code != QOB_OK)
        return code;
    // The part must be ended before its stream is handed on, or the document in it would be
    // incomplete.
    if (part.Writer()->EndElement(u"Res") != 0 || part.End() != 0)
        return QOB_E_FAIL;
    return WriteDocumentPart(name.GetText(), part.Stream(), key, subset, false);
}

}  // namespace

CQOBCGU::~CQOBCGU()
{
    ReleaseHeldObjects();
}

// Both pointers are cleared after release, so the destructor may run after an earlier call without
// freeing anything twice. A unit released this way has no content, and writing it ends in
// kNoContent.
void CQOBCGU::ReleaseHeldObjects()
{
    delete m_resources;
    m_resources = nullptr;
    DestroyLayerList(m_content);
    m_content = nullptr;
}

int32_t CQOBCGU::SetFunction(IQOBFunction* function)
{
    // Only the ID is kept, so the function must have its ID by now; 0 means no function and is not
    // written.
    m_functionId = function != nullptr ? function->GetID() : 0;
    return m_functionId;
}

IQOBResource* CQOBCGU::GetResources()
{
    // Made on first request with the document key of that moment, so the key has to be set
    // earlier. The result is null without a graphic part or when memory runs out.
    if (m_resources == nullptr && m_part != nullptr)
        m_resources = new (std::nothrow) CQOBResource(GetDocumentKey());
    return m_resources;
}

IQOBLayerList* CQOBCGU::GetContent()
{
    // Also made on first request. The writer never creates content itself, so a unit whose content
    // was never asked for cannot be written.
    if (m_content == nullptr && m_part != nullptr)
        m_content = CreateLayerList(GetDocumentKey());
    return m_content;
}

const QOBNamedBuffer* CQOBCGU::SetThumbnail(const QOBNamedBuffer* picture)
{
    m_thumbnail.Assign(picture);
    return m_thumbnail.get();
}

const QOBNamedBuffer* CQOBCGU::SetSubstitution(const QOBNamedBuffer* picture)
{
    m_substitution.Assign(picture);
    return m_substitution.get();
}

// The mask setters call this first, so a mask image, an alpha array in a store and an alpha buffer
// exclude each other and the last call wins.
void CQOBCGU::ClearMask()
{
    m_maskImageId = 0;
    m_alphaWidth = 0;
    m_alphaHeight = 0;
    m_bitsPerChannel = 0;
    m_alphaStore = nullptr;
    m_alphaItem = 0;
    m_alphaBuffer.Reset();
}

int32_t CQOBCGU::SetMask(IQOBImage* image)
{
    // Passing null therefore just removes any mask or alpha array.
    ClearMask();
    m_maskImageId = image != nullptr ? image->GetID() : 0;
    return m_maskImageId;
}

void CQOBCGU::SetAlphaArray(int32_t width, int32_t height, int32_t bitsPerChannel, IQOBDataPackage* store,
                            int32_t index)
{
    ClearMask();
    m_alphaWidth = width;
    m_alphaHeight = height;
    m_bitsPerChannel = bitsPerChannel;
    // The store is kept as a plain pointer and read only when the unit is written, so it must live
    // until then.
    m_alphaStore = store;
    m_alphaItem = index;
}

const QOBNamedBuffer* CQOBCGU::SetAlphaArray(int32_t width, int32_t height, int32_t bitsPerChannel,
                                             const QOBNamedBuffer* data)
{
    ClearMask();
    m_alphaWidth = width;
    m_alphaHeight = height;
    m_bitsPerChannel = bitsPerChannel;
    m_alphaBuffer.Assign(data);
    return m_alphaBuffer.get();
}

void CQOBCGU::GetElementNames(CWideString& group, CWideString& element)
{
    group = u"CompositeGraphicUnits";
    element = u"CompositeGraphicUnit";
}

int32_t CQOBCGU::WriteElement(IXmlWriter* writer, int32_t subset, int32_t version)
{
    return WriteCguElement(writer, this, subset, version);
}

void CQOBCGU::GetDependencies(std::vector<int32_t>& ids)
{
    // Reports just the units placed by the content; the mask image and function IDs are not
    // included.
    CollectPlacedUnitIds(m_content, ids);
}

namespace {

// "Mask" holding "AlphaArray", and the alpha bytes as a data item.
int32_t WriteAlphaArray(IXmlWriter* writer, int32_t id, QOBDocumentKey key, double unitWidth, double unitHeight,
                        int32_t width, int32_t height, int32_t bits, const QOBNamedBuffer* buffer,
                        IQOBDataPackage* store, int32_t item, int32_t version)
{
    if (writer->StartElement(u"Mask") != 0 || writer->StartElement(u"AlphaArray") != 0)
        return QOB_E_FAIL;
    // The caller ensures that a buffer or a store exists. Without a buffer the item index counts
    // from 1, so 0 is refused.
    if (width < 1 || height < 1 || !IsChannelDepth(bits) || (buffer == nullptr && item < 1))
        return kBadAlpha;
    // Below version 12 a size equal to the unit's rounded-up size is implied: with a unit width of
    // 99.2, an alpha width of 100 is left out and 98 is written. From version 12 on both sizes are
    // always written.
    if ((version >= QOB_VERSION_12 || width != std::ceil(unitWidth)) && WriteAttributeInt(writer, u"Width", width) != 0)
        return QOB_E_FAIL;
    if ((version >= QOB_VERSION_12 || height != std::ceil(unitHeight)) &&
        WriteAttributeInt(writer, u"Height", height) != 0)
        return QOB_E_FAIL;
    if (WriteAttributeInt(writer, u"BitsPerChannel", bits) != 0)
        return QOB_E_FAIL;
    QOBNamedBuffer record{};
    if (buffer == nullptr) {
        if (!store->GetItemFormat(item, &record))
            return QOB_E_FAIL;
        // Forces an end on the name before it is used as a string.
        record.name[31] = 0;
        buffer = &record;
    }
    int32_t code = QOB_OK;
    // Errors from here on are kept in code instead of returned, because an item taken from the
    // store must still be released below.
    if (!IsPlainExtension(buffer->name)) {
        code = QOB_E_INVALID_INPUT;
    } else {
        CWideString name;
        name.Format(u"CompositeGraphicUnit_%d_AlphaArray.%s", id, buffer->name);
        code = WriteAttributeString(writer, u"Data", name) != 0 ? QOB_E_FAIL : QOB_OK;
        if (code == QOB_OK)
            code = StoreBufferForDocument(name.GetText(), key, buffer->data, buffer->count);
    }
    // Only a buffer that points at the local record came from the store; the unit's own buffer
    // needs no release.
    if (buffer == &record)
        store->ReleaseItem(item);
    if (code != QOB_OK)
        return code;
    if (writer->EndElement(u"AlphaArray") != 0 || writer->EndElement(u"Mask") != 0)
        return QOB_E_FAIL;
    return QOB_OK;
}

}  // namespace

int32_t WriteCguElement(IXmlWriter* writer, CQOBCGU* unit, int32_t subset, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    // The graphic part supplies the common attributes and children, so a unit without one cannot
    // be written.
    if (unit == nullptr || unit->GetGraphicPart() == nullptr)
        return QOB_E_FAIL;
    const CQOBCGU& u = *unit;
    // The steps run in this order because Width and Height are attributes and must be written
    // before the first child element. Each step is skipped once one has failed.
    int32_t code = WriteGraphicUnitAttributes(writer, unit->GetGraphicPart());
    if (code == QOB_OK)
        code = WritePositive(writer, u"Width", u.m_width);
    if (code == QOB_OK)
        code = WritePositive(writer, u"Height", u.m_height);
    if (code == QOB_OK)
        code = WriteGraphicUnitChildren(writer, unit->GetGraphicPart(), subset, version);
    if (code != QOB_OK)
        return code;

    int32_t id = unit->GetID();
    QOBDocumentKey key = unit->GetDocumentKey();
    // GetResources may have created a container that was never filled; an empty one gets no part.
    if (u.m_resources != nullptr && u.m_resources->IsEmpty() == 0) {
        code = WriteResourcePart(writer, *u.m_resources, id, key, subset, version);
        if (code != QOB_OK)
            return code;
    }
    if (const QOBNamedBuffer* thumbnail = u.m_thumbnail.get()) {
        // The picture's name becomes the extension of its item, so a thumbnail named "png" on unit
        // 7 is stored as "CompositeGraphicUnit_7_Thumbnail.png".
        if (!IsPlainExtension(thumbnail->name))
            return QOB_E_INVALID_INPUT;
        CWideString name;
        name.Format(u"CompositeGraphicUnit_%d_Thumbnail.%s", id, thumbnail->name);
        code = StorePicture(writer, u"Thumbnail", name, *thumbnail, key);
        if (code != QOB_OK)
            return code;
    }
    if (const QOBNamedBuffer* substitution = u.m_substitution.get()) {
        if (!IsPlainExtension(substitution->name))
            return QOB_E_INVALID_INPUT;
        CWideString name;
        name.Format(u"CompositeGraphicUnit_%dSubstitution.%s", id, substitution->name);
        code = StorePicture(writer, u"Substitution", name, *substitution, key);
        if (code != QOB_OK)
            return code;
    }

    bool maskWritten = false;
    // Subset A leaves out the function and the mask image. An alpha array is still written there,
    // as its block lies outside this test.
    if (subset != QOB_SUBSET_A) {
        if (u.m_functionId != 0 && WriteLongElement(writer, u"Function", u.m_functionId) != 0)
            return QOB_E_FAIL;
        if (u.m_maskImageId != 0) {
            if (writer->StartElement(u"Mask") != 0 || WriteLongElement(writer, u"Image", u.m_maskImageId) != 0 ||
                writer->EndElement(u"Mask") != 0)
                return QOB_E_FAIL;
            maskWritten = true;
        }
    }
    if (!maskWritten && (u.m_alphaBuffer || u.m_alphaStore != nullptr)) {
        code = WriteAlphaArray(writer, id, key, u.m_width, u.m_height, u.m_alphaWidth, u.m_alphaHeight,
                               u.m_bitsPerChannel, u.m_alphaBuffer.get(), u.m_alphaStore, u.m_alphaItem, version);
        if (code != QOB_OK)
            return code;
    }

    // Checked last, so by the time this code is returned the resources and pictures may already
    // have been stored.
    if (u.m_content == nullptr)
        return kNoContent;
    if (writer->StartElement(u"Content") != 0)
        return QOB_E_FAIL;
    code = WriteLayerList(writer, u.m_content, subset, version);
    if (code != QOB_OK)
        return code;
    return writer->EndElement(u"Content") != 0 ? QOB_E_FAIL : QOB_OK;
}

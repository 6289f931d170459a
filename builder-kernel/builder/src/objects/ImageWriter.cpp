// The "Image" element and the data items of its picture.
#include "base/XmlWriter.h"
#include "kernel/ItemStore.h"
#include "objects/ImageObject.h"
#include "objects/ObjectXml.h"
#include "qob/QOBReturnCodes.h"

namespace {

constexpr int32_t kBadUnit = 4150;
constexpr int32_t kBadSize = 4151;
constexpr int32_t kNoData = 4152;
constexpr int32_t kBadData = 4153;
constexpr double kUnitTolerance = 0.0001;

// A unit close to 1.0 is the default and is left out: 1.00005 writes nothing, 0.5 is written, and
// 0 or a negative value returns kBadUnit.
int32_t WriteUnit(IXmlWriter* writer, const char16_t* name, double value)
{
    if (NearlyEqual(value, 1.0, kUnitTolerance))
        return QOB_OK;
    if (value <= 0.0)
        return kBadUnit;
    return WriteAttrDouble(writer, name, value) != 0 ? QOB_E_FAIL : QOB_OK;
}

// A child element naming the item, then the bytes stored under that name.
int32_t StorePicture(IXmlWriter* writer, const char16_t* element, int32_t id, const char16_t* role,
                     const char16_t* extension, const void* data, int64_t length, QOBDocumentKey key)
{
    // The extension comes from the caller's data and becomes part of an item name, so it is
    // checked before anything is written.
    if (!IsPlainExtension(extension))
        return QOB_E_INVALID_INPUT;
    CWideString name;
    // Image 12 with role ImageFile and extension png becomes Image_12_ImageFile.png. The ID and
    // role keep a picture and its substitution apart.
    name.Format(u"Image_%d_%s.%s", id, role, extension);
    if (WriteTextElement(writer, element, name) != 0)
        return QOB_E_FAIL;
    return StoreBufferForDocument(name.GetText(), key, data, length);
}

}  // namespace

int32_t WriteImageElement(IXmlWriter* writer, CQOBImage* image, int32_t subset, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (image == nullptr || image->GetGraphicPart() == nullptr)
        return QOB_E_FAIL;
    const CQOBImage& i = *image;
    int32_t code = WriteGraphicUnitAttributes(writer, image->GetGraphicPart());
    // Each step runs only while the code is still QOB_OK, so the first error is the one returned.
    // The attributes have to come before the children, since XML takes no attributes once an
    // element has content.
    if (code == QOB_OK)
        code = WriteSizeAttr(writer, u"Width", i.m_width, kBadSize);
    if (code == QOB_OK)
        code = WriteSizeAttr(writer, u"Height", i.m_height, kBadSize);
    if (code == QOB_OK)
        code = WriteUnit(writer, u"UnitWidth", i.m_unitWidth);
    if (code == QOB_OK)
        code = WriteUnit(writer, u"UnitHeight", i.m_unitHeight);
    if (code == QOB_OK)
        code = WriteGraphicUnitChildren(writer, image->GetGraphicPart(), subset, version);
    if (code != QOB_OK)
        return code;

    int32_t id = image->GetID();
    QOBDocumentKey key = image->GetDocumentKey();
    // The substitution is separate from the picture's source and is written before Data, whichever
    // source is used.
    if (const QOBNamedBuffer* substitution = i.m_substitution.get()) {
        code = StorePicture(writer, u"Substitution", id, u"Substitution", substitution->name, substitution->data,
                            substitution->count, key);
        if (code != QOB_OK)
            return code;
    }
    if (writer->StartElement(u"Data") != 0)
        return QOB_E_FAIL;
    // The binding is tested first because a bound image keeps its bitmap. If the bitmap were
    // tested earlier, the picture would be stored again as a file of its own and the cluster entry
    // left without a reference.
    if (i.m_bound) {
        // A binding is usable only with a cluster ID, a colour space and an entry number of 1 or
        // more; entry 0 means unbound.
        if (i.m_clusterId == 0 || i.m_clusterItem <= 0 || i.m_colorSpaceId == 0)
            return kBadData;
        if (writer->StartElement(u"ImageFileEx") != 0 || WriteAttrLong(writer, u"BaseRef", i.m_clusterId) != 0 ||
            WriteAttributeInt(writer, u"Index", i.m_clusterItem) != 0 ||
            WriteAttrLong(writer, u"ColorSpace", i.m_colorSpaceId) != 0 || writer->EndElement(u"ImageFileEx") != 0)
            return QOB_E_FAIL;
    } else if (const QOBNamedBuffer* file = i.m_file.get()) {
        code = StorePicture(writer, u"ImageFile", id, u"ImageFile", file->name, file->data, file->count, key);
    } else if (i.m_store != nullptr) {
        if (i.m_storeItem < 0)
            return kBadData;
        QOBNamedBuffer record{};
        if (!i.m_store->GetItemFormat(i.m_storeItem, &record))
            return QOB_E_FAIL;
        // Ends the name at its index 31, in case the store filled the field without a terminator.
        record.name[31] = 0;
        code = StorePicture(writer, u"ImageFile", id, u"ImageFile", record.name, record.data, record.count, key);
        // The item is released whether or not storing worked, and only after the bytes in the
        // record have been used.
        i.m_store->ReleaseItem(i.m_storeItem);
    } else if (i.m_bitmap != nullptr) {
        // SetImageData has already built a complete BMP file, so the bytes are stored as they are.
        code = StorePicture(writer, u"ImageFile", id, u"ImageFile", u"bmp", i.m_bitmap.get(), i.m_bitmapSize, key);
    } else {
        return kNoData;
    }
    if (code != QOB_OK)
        return code;
    // Data is closed on success alone. After an error code the element is left open, and the
    // output cannot be used as a finished element.
    return writer->EndElement(u"Data") != 0 ? QOB_E_FAIL : QOB_OK;
}

// The "ImageFileCluster" element and its "!IFC" data item.
#include <memory>
#include <new>

#include "base/XmlWriter.h"
#include "kernel/ItemStore.h"
#include "objects/Bitmap.h"
#include "objects/ImageObject.h"
#include "objects/ObjectXml.h"
#include "package/ResCluster.h"
#include "qob/QOBReturnCodes.h"

namespace {

constexpr int32_t kBadClusterDepth = 4154;

// Layout 2 groups the items by bit count: 24 -> 0, 8 -> 1, 1 -> 2.
int32_t GroupOfDepth(int32_t bitCount)
{
    switch (bitCount) {
    case 24: return 0;
    case 8: return 1;
    case 1: return 2;
    default: return -1;
    }
}

}  // namespace

// Packs the bitmaps of the listed images into one data item and binds each packed image to its
// entry. It has to run before the images' own elements are written, because WriteImageElement
// reads that binding to choose between a cluster reference and a separate file.
int32_t WriteImagePackageElement(IXmlWriter* writer, CQOBImagePackage* cluster, int32_t version)
{
    CImageClusterWriter builder;
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (cluster == nullptr || cluster->GetImages().empty())
        return QOB_E_FAIL;
    int32_t code = cluster->GetIdentity().WriteIdAttribute(writer);
    if (code != QOB_OK)
        return code;
    int32_t layout = version == QOB_VERSION_12 ? 2 : 1;
    code = builder.Init(layout);
    if (code != QOB_OK)
        return code;
    int32_t added = 0;
    for (CQOBImage* image : cluster->GetImages()) {
        // Drops the entry from an earlier save first, so an image skipped below is written from
        // its own bitmap and does not point at an old cluster.
        image->Unbind();
        const uint8_t* file = image->GetBitmap();
        if (file == nullptr)
            continue;
        QOBBitmapInfoHeader info = BmpInfo(file);
        BitmapLayout measured;
        if (!MeasureBitmap(info, measured))
            continue;
        IfcImageItem item{};
        item.width = info.width;
        item.height = info.height;
        item.data = BmpBits(file);
        item.length = static_cast<int32_t>(measured.pixelBytes);
        item.reserved = 0;
        item.groupA = 256;
        item.groupB = 256;
        if (layout == 2) {
            // Layout 2 needs a known group: an 8-bit bitmap gets groupA 0 and groupB 1, while a
            // 16-bit one ends the whole write with kBadClusterDepth.
            item.groupA = 0;
            item.groupB = GroupOfDepth(info.bitCount);
            if (item.groupB < 0)
                return kBadClusterDepth;
        }
        int32_t identifier = 0;
        // An image the builder refuses is passed over without failing the cluster; it stays
        // unbound.
        if (builder.AddImage(&item, &identifier) != QOB_OK)
            continue;
        image->BindImageToCluster(cluster->GetID(), identifier);
        ++added;
    }
    if (added == 0)
        return QOB_E_FAIL;
    int32_t size = 0;
    // The first call has no buffer and yields the size; the second fills a buffer of that size.
    code = builder.Serialize(layout, nullptr, &size);
    if (code != QOB_OK)
        return code;
    if (size <= 0)
        return QOB_E_FAIL;
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
    if (bytes == nullptr)
        return QOB_E_NO_MEMORY;
    code = builder.Serialize(layout, bytes.get(), &size);
    if (code != QOB_OK)
        return code;
    CWideString name;
    // The attribute and the stored item must share this name, or the reference finds nothing.
    // Cluster 7 gives ImageFileCluster_7.ifc.
    name.Format(u"ImageFileCluster_%d.ifc", cluster->GetID());
    if (WriteAttributeString(writer, u"BaseLoc", name) != 0)
        return QOB_E_FAIL;
    return StoreBufferForDocument(name.GetText(), cluster->GetDocumentKey(), bytes.get(), size);
}

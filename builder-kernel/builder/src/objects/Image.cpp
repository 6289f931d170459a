/*
 * Keeps an image's picture data, decides whether a bitmap fits a cluster, and links images to
 * clusters. Each way of setting the data clears the others first, so one source is held at a time.
 * Linking has two stages: AttachToImageCluster puts the image on the cluster's list, and
 * BindImageToCluster gives it an entry number when the cluster element is written.
 */
#include "objects/Bitmap.h"
#include "objects/ImageObject.h"
#include "qob/QOBReturnCodes.h"

namespace {

constexpr int64_t kClusterLimit = 65535;

}  // namespace

void CQOBImage::ClearImageData()
{
    m_file.Reset();
    m_bitmap.reset();
    m_bitmapSize = 0;
    m_store = nullptr;
    m_storeItem = -1;
    m_bound = false;
    m_clusterId = 0;
    m_clusterItem = 0;
}

const QOBNamedBuffer* CQOBImage::SetSubstitution(const QOBNamedBuffer* picture)
{
    m_substitution.Assign(picture);
    return m_substitution.get();
}

int32_t CQOBImage::SetImageData(const QOBBitmapInfoHeader* info, const uint8_t* bits)
{
    // Clearing comes before the checks, so bad input or a failed build leaves the image with no
    // data instead of the former picture.
    ClearImageData();
    if (info == nullptr || bits == nullptr)
        return QOB_E_INVALID_INPUT;
    int32_t code = QOB_OK;
    int32_t size = 0;
    m_bitmap = BuildBmpFile(info, bits, &size, &code);
    if (m_bitmap != nullptr)
        m_bitmapSize = size;
    return code;
}

void CQOBImage::SetImageData(IQOBDataPackage* store, int32_t index)
{
    ClearImageData();
    m_store = store;
    m_storeItem = index;
}

const QOBNamedBuffer* CQOBImage::SetImageData(const QOBNamedBuffer* file)
{
    ClearImageData();
    m_file.Assign(file);
    return m_file.get();
}

void CQOBImage::GetElementNames(CWideString& group, CWideString& element)
{
    group = u"Images";
    element = u"Image";
}

int32_t CQOBImage::WriteElement(IXmlWriter* writer, int32_t subset, int32_t version)
{
    return WriteImageElement(writer, this, subset, version);
}

int32_t CQOBImage::GetClusterBitDepth()
{
    if (m_bitmap == nullptr)
        return -1;
    QOBBitmapInfoHeader info = BmpInfo(m_bitmap.get());
    BitmapLayout layout;
    // The size limit covers the pixel bytes as well as each side. A 24-bit bitmap of 200 by 100
    // has 600-byte rows, 60000 bytes in all, and fits; at 200 by 110 it has 66000 and is refused.
    if (!MeasureBitmap(info, layout) || info.height < 1 || info.width > kClusterLimit ||
        info.height > kClusterLimit || layout.pixelBytes > kClusterLimit)
        return -1;
    if (info.bitCount == 24)
        return 24;
    if ((info.bitCount == 1 || info.bitCount == 8) &&
        IsGreyRampPalette(info, BmpPalette(m_bitmap.get()), layout.paletteEntries))
        return info.bitCount;
    return -1;
}

void CQOBImage::AttachToImageCluster(IQOBObject* cluster, int32_t colorSpaceId)
{
    // Without a colour space the picture stays a file of its own.
    Unbind();
    if (colorSpaceId == 0)
        return;
    // This lists the image but does not bind it. Until the cluster is written, IsBound stays
    // false.
    AddImageToCluster(this, cluster);
    SetClusterColorSpace(colorSpaceId);
}

void CQOBImage::BindImageToCluster(int32_t clusterId, int32_t item)
{
    m_file.Reset();
    m_store = nullptr;
    m_storeItem = -1;
    m_clusterId = clusterId;
    m_clusterItem = item;
    m_bound = true;
}

void CQOBImage::Unbind()
{
    m_bound = false;
    m_clusterId = 0;
    m_clusterItem = 0;
}

void CQOBImagePackage::GetElementNames(CWideString& group, CWideString& element)
{
    group = u"Images";
    element = u"ImageFileCluster";
}

int32_t CQOBImagePackage::WriteElement(IXmlWriter* writer, int32_t subset, int32_t version)
{
    return WriteImagePackageElement(writer, this, version);
}

void CQOBImagePackage::AddImage(CQOBImage* image)
{
    if (image == nullptr)
        return;
    // If memory runs out the image is left off the list, stays unbound and is written as a file of
    // its own.
    try {
        m_images.push_back(image);
    } catch (const std::bad_alloc&) {
    }
}

void AddImageToCluster(IQOBObject* image, IQOBObject* cluster)
{
    // A cluster of another class is ignored, and an image of another class becomes null, which
    // AddImage skips.
    auto* target = dynamic_cast<CQOBImagePackage*>(cluster);
    if (target != nullptr)
        target->AddImage(dynamic_cast<CQOBImage*>(image));
}

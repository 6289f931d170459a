#pragma once
// CQOBImage: the image resource (kind 5), and CQOBImagePackage, the image
// file cluster (kind 19) that a save makes for the small grey and RGB
// bitmaps of a resource container. The image data is one of: a picture
// file, an item of the caller's image store, or a BMP file built from a
// bitmap; setting one drops the others. A save binds a clustered bitmap to
// its entry in that save's cluster and keeps the bitmap, so that every
// save of the book writes the picture.
#include <memory>
#include <vector>

#include "kernel/Identity.h"
#include "objects/GraphicResource.h"
#include "objects/NamedCopy.h"
#include "qob/objects/Image.h"

class CQOBImagePackage;

class CQOBImage final : public TGraphicResource<IQOBImage>
{
public:
    CQOBImage() : TGraphicResource(QOB_KIND_IMAGE) {}

    void SetWidth(int32_t width) override { m_width = width; }
    void SetHeight(int32_t height) override { m_height = height; }
    void SetUnitWidth(double unitWidth) override { m_unitWidth = unitWidth; }
    void SetUnitHeight(double unitHeight) override { m_unitHeight = unitHeight; }
    const QOBNamedBuffer* SetSubstitution(const QOBNamedBuffer* picture) override;
    int32_t SetImageData(const QOBBitmapInfoHeader* info, const uint8_t* bits) override;
    void SetImageData(IQOBDataPackage* store, int32_t index) override;
    const QOBNamedBuffer* SetImageData(const QOBNamedBuffer* file) override;
    void GetElementNames(CWideString& group, CWideString& element) override;

    int32_t WriteElement(IXmlWriter* writer, int32_t subset, int32_t version) override;
    // A picture file of its own (no store item, no bitmap for a cluster):
    // its write reads the image and stores that file's bytes only.
    bool WritesAlone() override
    {
        return m_file && m_store == nullptr && m_bitmap == nullptr && !m_bound && PartWritesAlone();
    }
    // 1, 8 or 24 for a bitmap the cluster of a save can take (black and
    // white, grey ramp or RGB, rows from the bottom, within the cluster's
    // limits); -1 otherwise.
    int32_t GetClusterBitDepth() override;
    void AttachToImageCluster(IQOBObject* cluster, int32_t colorSpaceId) override;

    void SetClusterColorSpace(int32_t colorSpaceId) { m_colorSpaceId = colorSpaceId; }
    // Refers to entry `item` of the cluster. The bitmap stays, so that a
    // later save can put it into the cluster of that save.
    void BindImageToCluster(int32_t clusterId, int32_t item);
    // Forgets the cluster entry of an earlier write.
    void Unbind();

    const uint8_t* GetBitmap() const { return m_bitmap.get(); }
    int32_t GetBitmapSize() const { return m_bitmapSize; }
    bool IsBound() const { return m_bound; }

private:
    friend int32_t WriteImageElement(IXmlWriter* writer, CQOBImage* image, int32_t subset, int32_t version);
    void ClearImageData();

    int32_t m_width = 0;
    int32_t m_height = 0;
    double m_unitWidth = 1.0;
    double m_unitHeight = 1.0;
    NamedCopy m_substitution;
    NamedCopy m_file;
    IQOBDataPackage* m_store = nullptr;
    int32_t m_storeItem = 0;
    std::unique_ptr<uint8_t[]> m_bitmap;
    int32_t m_bitmapSize = 0;
    bool m_bound = false;
    int32_t m_clusterId = 0;
    int32_t m_clusterItem = 0;
    int32_t m_colorSpaceId = 0;
};

class CQOBImagePackage final : public IQOBImagePackage, public IQOBKernelObject
{
public:
    CQOBImagePackage() : m_identity(QOB_KIND_IMAGE_PACKAGE) {}

    int32_t GetKind() override { return m_identity.GetKind(); }
    int32_t GetID() override { return m_identity.GetID(); }
    void GetElementNames(CWideString& group, CWideString& element) override;
    void SetDocumentKey(QOBDocumentKey key) override { m_identity.SetDocumentKey(key); }
    void SetID(int32_t id) override { m_identity.SetID(id); }
    QOBDocumentKey GetDocumentKey() override { return m_identity.GetDocumentKey(); }
    int32_t GetReferenceCount() override { return m_identity.GetReferenceCount(); }

    CQOBIdentityCore* GetIdentityCore() override { return m_identity.GetCore(); }
    int32_t WriteElement(IXmlWriter* writer, int32_t subset, int32_t version) override;
    // A cluster that got no image is left out of its group.
    bool HasContent() override { return !m_images.empty(); }

    void AddImage(CQOBImage* image);
    const std::vector<CQOBImage*>& GetImages() const { return m_images; }
    CQOBIdentity& GetIdentity() { return m_identity; }

private:
    std::vector<CQOBImage*> m_images;
    CQOBIdentity m_identity;
};

// Appends the image to the cluster's list; a null image does nothing.
void AddImageToCluster(IQOBObject* image, IQOBObject* cluster);
int32_t WriteImageElement(IXmlWriter* writer, CQOBImage* image, int32_t subset, int32_t version);
int32_t WriteImagePackageElement(IXmlWriter* writer, CQOBImagePackage* cluster, int32_t version);

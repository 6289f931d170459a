// Image units: a picture from an image file of the package (decrypted with
// the item's key, decoded by the device; pictures of at most 1024 bytes kept
// with the image) or an item of an image file cluster (read and parsed once;
// rows of grey or colour pixels made into a bitmap), drawn into the unit
// rectangle (0, 0, UnitWidth, UnitHeight).
#include <memory>
#include <mutex>
#include <vector>

#include "base/EosMemoryStream.h"
#include "model/QuirGraphics.h"
#include "package/ResCluster.h"
#include "parts/FileContext.h"
#include "parts/GraphicUnit.h"
#include "render/RenderDevice.h"

namespace {

// Cluster items wider or taller than this are refused.
constexpr int64_t kMaxClusterDimension = 1 << 16;
// Encoded pictures of at most this many bytes stay with their image.
constexpr int64_t kSmallPictureBytes = 1024;

// Guards the pictures and clusters kept between draws: pages that share
// resources draw under the document's shared lock.
std::mutex& PictureLock()
{
    static std::mutex lock;
    return lock;
}

// The picture of an image file: the kept small picture, else a copy of the
// package item (the package's own item streams are shared, so the copy is
// read whole); a copy of 1 to 1024 bytes is kept for the next draw.
IZemRenderBitmap* BitmapFromFile(CQuirImage& image, IZemRenderDevice* device)
{
    std::shared_ptr<const std::vector<uint8_t>> kept;
    {
        std::lock_guard<std::mutex> lock(PictureLock());
        kept = image.SmallPicture;
    }
    if (kept) {
        CEosMemoryStream stream(const_cast<uint8_t*>(kept->data()), int64_t(kept->size()), int64_t(kept->size()));
        return device->CreateBitmapFromStream(&stream);
    }
    CQuirFileContext* context = image.GetFileContext();
    const CWideString& path = image.Data.ImageFile->Name();
    uint8_t* data = nullptr;
    int64_t length = 0;
    if (!context || path.IsEmpty() ||
        context->ReadItem(context->GetItemKeyInfo(path.GetText(), 0), path.GetText(), &data, &length) != 0)
        return nullptr;
    std::unique_ptr<uint8_t[]> bytes(data);
    if (length < 1 || length > 0x7FFFFFFF)
        return nullptr;
    if (length <= kSmallPictureBytes) {
        auto small = std::make_shared<std::vector<uint8_t>>(bytes.get(), bytes.get() + length);
        std::lock_guard<std::mutex> lock(PictureLock());
        image.SmallPicture = std::move(small);
    }
    CEosMemoryStream stream(bytes.get(), length, length);
    return device->CreateBitmapFromStream(&stream);
}

// Reads and parses the cluster's item once; a failed load is not retried.
// The caller holds the picture lock.
CImageClusterWriter* LoadedCluster(CQuirImageFileCluster& cluster)
{
    if (!cluster.Loaded) {
        cluster.Loaded = true;
        CQuirFileContext* context = cluster.GetFileContext();
        uint8_t* data = nullptr;
        int64_t length = 0;
        if (!context || cluster.BaseLoc.IsEmpty() ||
            context->ReadItem(context->GetItemKeyInfo(cluster.BaseLoc.GetText(), 0), cluster.BaseLoc.GetText(), &data,
                              &length) != 0)
            return nullptr;
        std::unique_ptr<uint8_t[]> owned(data);
        auto bytes = std::make_shared<std::vector<uint8_t>>(owned.get(), owned.get() + length);
        auto parser = std::make_shared<CImageClusterWriter>();
        if (parser->Open(bytes->data(), int64_t(bytes->size())) != 0)
            return nullptr;
        cluster.Bytes = std::move(bytes);
        cluster.Parser = std::move(parser);
    }
    return cluster.Parser.get();
}

}  // namespace

// The cluster item's rows, bottom-up and padded to 32 bits, of the colour
// space's bits per pixel (1 and 8 grey, 24 and 32 colour). Sizes are
// computed in 64 bits and must match the item's byte count.
IZemRenderBitmap* ClusterItemBitmap(const uint8_t* pixels, int64_t length, int32_t width, int32_t height,
                                    int32_t bits, IZemRenderDevice* device)
{
    if (!pixels || width <= 0 || height <= 0 || width > kMaxClusterDimension || height > kMaxClusterDimension)
        return nullptr;
    int32_t paletteSize = bits == 1 ? 2 : bits == 8 ? 256 : bits == 24 || bits == 32 ? 0 : -1;
    if (paletteSize < 0)
        return nullptr;
    const int64_t row = (int64_t(bits) * width + 31) / 32 * 4;
    if (row * height != length)
        return nullptr;
    std::vector<uint32_t> info(sizeof(ZemBitmapInfoHeader) / 4 + std::max(paletteSize, 1), 0);
    auto* header = reinterpret_cast<ZemBitmapInfo*>(info.data());
    header->header = ZemBitmapInfoHeader{40, width, height, 1, static_cast<uint16_t>(bits), 0, 0, 0, 0, 0, 0};
    for (int32_t i = 0; i < paletteSize; ++i) {
        uint32_t g = static_cast<uint32_t>(i * 255 / (paletteSize - 1));
        info[sizeof(ZemBitmapInfoHeader) / 4 + i] = 0xFF000000u | g << 16 | g << 8 | g;
    }
    return device->CreateBitmapFromDib(header, pixels);
}

IZemRenderBitmap* ImageUnitBitmap(CQuirImage& image, IZemRenderDevice* device)
{
    if (!device)
        return nullptr;
    if (image.Data.ImageFile)
        return BitmapFromFile(image, device);
    if (CQuirImageFileEx* ex = image.Data.ImageFileEx.get(); ex && ex->Cluster && ex->ColorSpaceObject) {
        // The item's pixels stay with the cluster; the lock covers the
        // parser, which inflates items on first use.
        std::lock_guard<std::mutex> lock(PictureLock());
        CImageClusterWriter* cluster = LoadedCluster(*ex->Cluster);
        const IfcImage* item = cluster ? cluster->GetImage(ex->Index) : nullptr;
        if (!item)
            return nullptr;
        return ClusterItemBitmap(item->data, item->length, item->width, item->height,
                                 ex->ColorSpaceObject->BitsPerComponent, device);
    }
    return nullptr;
}

void DrawImage(CQuirImage& image, IZemRenderDevice* device, const CFloatMatrix& matrix)
{
    if (!device || image.Invisible)
        return;
    IZemRenderBitmap* bitmap = ImageUnitBitmap(image, device);
    if (!bitmap)
        return;
    const double rect[4] = {0.0, 0.0, image.UnitWidth, image.UnitHeight};
    device->DrawImage(bitmap, rect, image.Alpha, &matrix);
    device->DestroyObject(bitmap);
}

// Image units: a picture from an image file of the package (read whole,
// decrypted with the item's key, decoded by the device) or an item of an
// image file cluster (rows of grey or colour pixels made into a bitmap),
// drawn into the unit rectangle (0, 0, UnitWidth, UnitHeight).
#include <memory>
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

bool ReadPackageItem(CQuirFileContext* context, const CWideString& path, std::unique_ptr<uint8_t[]>& bytes,
                   int64_t& length)
{
    uint8_t* data = nullptr;
    length = 0;
    if (!context || path.IsEmpty() ||
        context->ReadItem(context->GetItemKeyInfo(path.GetText(), 0), path.GetText(), &data, &length) != 0)
        return false;
    bytes.reset(data);
    return length > 0 && length <= 0x7FFFFFFF;
}

IZemRenderBitmap* BitmapFromFile(CQuirImage& image, IZemRenderDevice* device)
{
    std::unique_ptr<uint8_t[]> bytes;
    int64_t length = 0;
    if (!ReadPackageItem(image.GetFileContext(), image.Data.ImageFile->Name(), bytes, length))
        return nullptr;
    CEosMemoryStream stream(bytes.get(), length, length);
    return device->CreateBitmapFromStream(&stream);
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

void DrawImage(CQuirImage& image, IZemRenderDevice* device, const CFloatMatrix& matrix)
{
    if (!device || image.Invisible)
        return;
    IZemRenderBitmap* bitmap = nullptr;
    if (image.Data.ImageFile) {
        bitmap = BitmapFromFile(image, device);
    } else if (CQuirImageFileEx* ex = image.Data.ImageFileEx.get(); ex && ex->Cluster && ex->ColorSpaceObject) {
        std::unique_ptr<uint8_t[]> bytes;
        int64_t length = 0;
        if (!ReadPackageItem(ex->Cluster->GetFileContext(), ex->Cluster->BaseLoc, bytes, length))
            return;
        CImageClusterWriter cluster;
        if (cluster.Open(bytes.get(), length) != 0)
            return;
        const IfcImage* item = cluster.GetImage(ex->Index);
        if (!item)
            return;
        bitmap = ClusterItemBitmap(item->data, item->length, item->width, item->height,
                                   ex->ColorSpaceObject->BitsPerComponent, device);
    }
    if (!bitmap)
        return;
    const double rect[4] = {0.0, 0.0, image.UnitWidth, image.UnitHeight};
    device->DrawImage(bitmap, rect, image.Alpha, &matrix);
    device->DestroyObject(bitmap);
}

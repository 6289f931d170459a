// Image units drawn from an image file of the package: the item is read
// whole (decrypted with the item's key) and decoded by the device into the
// unit rectangle (0, 0, UnitWidth, UnitHeight).
#include <memory>

#include "base/EosMemoryStream.h"
#include "model/QuirGraphics.h"
#include "parts/FileContext.h"
#include "parts/GraphicUnit.h"
#include "render/RenderDevice.h"

void DrawImage(CQuirImage& image, IZemRenderDevice* device, const CFloatMatrix& matrix)
{
    if (!device || image.Invisible || !image.Data.ImageFile)
        return;
    CQuirFileContext* context = image.GetFileContext();
    const CWideString& path = image.Data.ImageFile->Name();
    if (!context || path.IsEmpty())
        return;
    uint8_t* bytes = nullptr;
    int64_t length = 0;
    if (context->ReadItem(context->GetItemKeyInfo(path.GetText(), 0), path.GetText(), &bytes, &length) != 0)
        return;
    std::unique_ptr<uint8_t[]> owned(bytes);
    if (length <= 0 || length > 0x7FFFFFFF)
        return;
    CEosMemoryStream stream(owned.get(), length, length);
    IZemRenderBitmap* bitmap = device->CreateBitmapFromStream(&stream);
    if (!bitmap)
        return;
    const double rect[4] = {0.0, 0.0, image.UnitWidth, image.UnitHeight};
    device->DrawImage(bitmap, rect, image.Alpha, &matrix);
    device->DestroyObject(bitmap);
}

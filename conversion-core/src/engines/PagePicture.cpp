/*
 * Turns encoded picture bytes into an image object on an output page and derives the key under
 * which equal pictures are shared. PlacePicture first asks the builder for a picture kept under
 * the key and makes a new image object only when there is none; either way a fresh graphic
 * reference carries the size for this page. PictureKeyOfBytes does not touch the builder, so it
 * can run ahead of the placing on another thread.
 */
#include "engines/PagePicture.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/Crypto.h"
#include "core/DocBuilder.h"
#include "core/Extensions.h"
#include "core/PageBuilder.h"
#include "qob/objects/Image.h"
#include "quircore/ResultCodes.h"

int32_t PlacePicture(CZulDocBuilder* builder, CZulPageBuilder* page, int32_t pixelWidth, int32_t pixelHeight,
                     const std::vector<uint8_t>& bytes, int32_t format, double width, double height,
                     bool withBoundary, const std::string& key)
{
    IQOBObjectFactory* factory = builder ? builder->GetObjectFactory() : nullptr;
    if (!factory || !page)
        return QUIR_E_NO_OBJECT;
    auto* image = key.empty() ? nullptr : static_cast<IQOBImage*>(builder->FindPicture(key, page));
    if (!image) {
        image = static_cast<IQOBImage*>(factory->CreateObject(QOB_KIND_IMAGE));
        if (!image)
            return QUIR_E_NO_OBJECT;
        image->SetWidth(pixelWidth);
        image->SetHeight(pixelHeight);
        if (key.empty() || builder->KeepPicture(key, image, page))
            page->AddPageResource(image);
        // The buffer's count is 32-bit, so empty or larger bytes leave the image with its pixel
        // size and no data.
        if (!bytes.empty() && bytes.size() <= UINT32_MAX) {
            QOBNamedBuffer data{};
            const char16_t* extension = ExtensionOfImageFormat(format);
            std::u16string_view name = extension ? extension : u"jpg";
            // The copy writes no terminator; the zeroed buffer supplies it.
            name.copy(data.name, name.size());
            data.count = uint32_t(bytes.size());
            data.data = const_cast<uint8_t*>(bytes.data());
            image->SetImageData(&data);
        }
    }

    auto* reference = static_cast<IQOBGraphicRef*>(factory->CreateObject(QOB_KIND_GRAPHIC_REF));
    if (!reference)
        return QUIR_E_NO_OBJECT;
    const float matrix[6] = {float(width), 0.0f, 0.0f, float(height), 0.0f, 0.0f};
    reference->SetCTM(matrix);
    if (withBoundary)
        reference->SetBoundary(QOBRect{0.0, 0.0, width, height});
    reference->SetGraphicUnit(image);
    return page->AddContent(reference);
}

std::string PictureKeyOfBytes(const std::vector<uint8_t>& bytes, int32_t format, int32_t pixelWidth,
                              int32_t pixelHeight)
{
    // The digest call takes its length as an int.
    if (bytes.empty() || bytes.size() > size_t(INT32_MAX))
        return std::string();
    uint8_t* digest = nullptr;
    int length = 0;
    const bool digested = Velmont_Digest(bytes.data(), int(bytes.size()), &digest, &length, VelmontSha256) == 0 &&
                          digest && length == 32;
    std::string key;
    if (digested) {
        static constexpr char kHex[] = "0123456789abcdef";
        // A PNG of 640 x 480 gives "bytes 13 640x480 " followed by 64 hex digits.
        key = "bytes " + std::to_string(format) + " " + std::to_string(pixelWidth) + "x" +
              std::to_string(pixelHeight) + " ";
        for (int i = 0; i < length; ++i) {
            key += kHex[digest[i] >> 4];
            key += kHex[digest[i] & 15];
        }
    }
    // Reached on failure too; freeing null does nothing.
    std::free(digest);
    return key;
}

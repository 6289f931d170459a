#include "engines/PagePicture.h"

#include <string_view>

#include "core/DocBuilder.h"
#include "core/Extensions.h"
#include "core/PageBuilder.h"
#include "qob/objects/Image.h"
#include "quircore/ResultCodes.h"

int32_t PlacePicture(CZulDocBuilder* builder, CZulPageBuilder* page, int32_t pixelWidth, int32_t pixelHeight,
                     const std::vector<uint8_t>& bytes, int32_t format, double width, double height,
                     bool withBoundary)
{
    IQOBObjectFactory* factory = builder ? builder->GetObjectFactory() : nullptr;
    if (!factory || !page)
        return QUIR_E_NO_OBJECT;
    auto* image = static_cast<IQOBImage*>(factory->CreateObject(QOB_KIND_IMAGE));
    if (!image)
        return QUIR_E_NO_OBJECT;
    image->SetWidth(pixelWidth);
    image->SetHeight(pixelHeight);
    page->AddPageResource(image);
    if (!bytes.empty() && bytes.size() <= UINT32_MAX) {
        QOBNamedBuffer data{};
        const char16_t* extension = ExtensionOfImageFormat(format);
        std::u16string_view name = extension ? extension : u"jpg";
        name.copy(data.name, name.size());
        data.count = uint32_t(bytes.size());
        data.data = const_cast<uint8_t*>(bytes.data());
        image->SetImageData(&data);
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

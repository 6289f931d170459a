// Page content drawn from hostile parts and image-cluster items. The input is
// a page part, a zero byte, a resource part, a zero byte and the bytes of an
// image file cluster (each part XML text of version 1.2, QUIR_Full). The page
// is resolved against the resources and drawn into a small buffer under a
// matrix chosen by the first byte; every item of the cluster is made into a
// bitmap with 1, 8, 24 and 32 bits. The resolved content and the resource
// part are also written again for a version and subset the selector chooses.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzPageInput.h"
#include "base/EosMemoryStream.h"
#include "base/XmlWriter.h"
#include "model/QuirDocModel.h"
#include "package/ResCluster.h"
#include "parts/GraphicUnit.h"
#include "parts/PageContent.h"
#include "parts/Resources.h"
#include "render/RenderDevice.h"
#include "schema/PartReader.h"
#include "serializers/PageContentWriters.h"
#include "serializers/ResourcePartWriter.h"
#include "storage/SaxHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t selector = data[0];
    const uint8_t* at = data + 1;
    const uint8_t* end = data + size;
    size_t pageLength = 0, resLength = 0, clusterLength = 0;
    const uint8_t* page = NextFuzzField(at, end, pageLength);
    const uint8_t* res = NextFuzzField(at, end, resLength);
    const uint8_t* cluster = NextFuzzField(at, end, clusterLength);
    clusterLength = size_t(end - cluster);

    FuzzPageParts parts(page, pageLength, res, resLength);
    FuzzRasterDevice raster;
    IZemRenderDevice* device = raster.device.get();
    if (!device)
        return 0;

    if (parts.ok) {
        auto* content = parts.page.As<CQuirPagePart>()->Content.get();
        CQuirResourcePart resources(nullptr, u"/res.xml", nullptr);
        resources.SetContent(std::unique_ptr<CQuirResPart>(static_cast<CQuirResPart*>(parts.res.Release())));
        resources.RegisterMembers();
        if (content && ResolveContent(*content, &resources) == 0) {
            const float scale = 0.25f + float(selector & 7);
            const CFloatMatrix matrices[] = {CFloatMatrix(scale, 0, 0, scale, 0, 0),
                                             CFloatMatrix(scale, 0.5f, -0.5f, scale, 3, -2)};
            RenderContent(*content, device, matrices[(selector >> 3) & 1], nullptr);
            // The content written again for the target chosen by the selector.
            static const int32_t kVersions[] = {0x100, 0x101, 0x102};
            static const int32_t kSubsets[] = {1, 8, 16};
            CEosDynamicMemoryStream stream;
            std::unique_ptr<IXmlWriter> writer(CreateXmlTextWriter(&stream));
            if (writer && writer->StartDocument(nullptr) == 0 && writer->StartElement(u"Content") == 0)
                WriteLayers(writer.get(), *content, nullptr, kSubsets[(selector >> 4) % 3], kVersions[(selector >> 6) % 3]);
            CEosDynamicMemoryStream resourceStream;
            // As a conversion does: what the target would not draw first.
            if (CanWriteResourcePart(resources) &&
                !ResourcePartDrawingLeftOut(resources, kSubsets[(selector >> 4) % 3], kVersions[(selector >> 6) % 3]))
                WriteResourcePart(&resourceStream, resources, kSubsets[(selector >> 4) % 3], kVersions[(selector >> 6) % 3]);
        }
    }

    CImageClusterWriter images;
    if (clusterLength > 0 && images.Open(cluster, int64_t(clusterLength)) == 0) {
        const int32_t last = std::min(images.GetGroupCount() * images.GetGroupSize(), 64);
        for (int32_t number = 1; number <= last; ++number)
            if (const IfcImage* image = images.GetImage(number))
                for (int32_t bits : {1, 8, 24, 32})
                    if (IZemRenderBitmap* bitmap =
                            ClusterItemBitmap(image->data, image->length, image->width, image->height, bits, device)) {
                        const double rect[4] = {0, 0, 64, 48};
                        device->DrawImage(bitmap, rect, 1.0f, nullptr);
                        device->DestroyObject(bitmap);
                    }
    }
    return 0;
}

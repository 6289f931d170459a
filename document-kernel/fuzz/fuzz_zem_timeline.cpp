// A page's time line played from hostile parts. The input is a selector
// byte, a page part (with its TimeLine), a zero byte and a resource part
// (XML of version 1.2, QUIR_Full). The content is resolved against the
// resources; the steps are built and every step is drawn into a small
// buffer at times the selector chooses, the whole page once.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzPageInput.h"
#include "model/QuirAnimations.h"
#include "model/QuirDocModel.h"
#include "parts/PageContent.h"
#include "parts/Resources.h"
#include "render/RenderDevice.h"
#include "schema/PartReader.h"
#include "serializers/TimeLineSteps.h"
#include "storage/SaxHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t selector = data[0];
    const uint8_t* at = data + 1;
    const uint8_t* end = data + size;
    size_t pageLength = 0, resLength = 0;
    const uint8_t* page = NextFuzzField(at, end, pageLength);
    const uint8_t* res = NextFuzzField(at, end, resLength);
    resLength = size_t(end - res);

    FuzzPageParts parts(page, pageLength, res, resLength);
    if (!parts.ok)
        return 0;
    CQuirPagePart& part = *parts.page.As<CQuirPagePart>();
    if (!part.Content || !part.TimeLine)
        return 0;
    CQuirResourcePart resources(nullptr, u"/res.xml", nullptr);
    resources.SetContent(std::unique_ptr<CQuirResPart>(static_cast<CQuirResPart*>(parts.res.Release())));
    resources.RegisterMembers();
    if (ResolveContent(*part.Content, &resources) != 0)
        return 0;

    FuzzRasterDevice raster;
    IZemRenderDevice* device = raster.device.get();
    if (!device)
        return 0;
    CQuirTimeLinePlayer player(*part.TimeLine, part.Content.get());
    const int32_t steps = player.GetStepCount();
    TimeValue start, stop;
    player.GetTotalSpan(start, stop);
    for (const auto& animation : part.TimeLine->Animation)
        player.GetAnimationSpan(animation.get(), start, stop);
    const CFloatMatrix matrix(0.5f, 0, 0, 0.5f, 0, 0);
    const double times[] = {0.0, 250.0 * (selector & 7), 1e6, -5.0};
    QuirTimeLineRequest whole{1, 0, 0.0};
    RenderPageContent(part, device, matrix, &whole, nullptr);
    for (int32_t step = 0; step < steps && step < 16; ++step)
        for (double time : times) {
            QuirTimeLineRequest request{0, step, time};
            RenderPageContent(part, device, matrix, &request, nullptr);
        }
    return 0;
}

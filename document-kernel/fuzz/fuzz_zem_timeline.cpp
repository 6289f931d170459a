// A page's time line played from hostile parts. The input is a selector
// byte, a page part (with its TimeLine), a zero byte and a resource part
// (XML of version 1.2, QUIR_Full). The content is resolved against the
// resources; the steps are built and every step is drawn into a small
// buffer at times the selector chooses, the whole page once.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "model/QuirAnimations.h"
#include "model/QuirDocModel.h"
#include "parts/PageContent.h"
#include "parts/Resources.h"
#include "render/RenderDevice.h"
#include "schema/PartReader.h"
#include "serializers/TimeLineSteps.h"
#include "storage/SaxHandler.h"

namespace {

const uint8_t* NextTimeLinePiece(const uint8_t*& at, const uint8_t* end, size_t& length)
{
    const uint8_t* start = at;
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(at, 0, size_t(end - at)));
    length = size_t((zero ? zero : end) - start);
    at = zero ? zero + 1 : end;
    return start;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t selector = data[0];
    const uint8_t* at = data + 1;
    const uint8_t* end = data + size;
    size_t pageLength = 0, resLength = 0;
    const uint8_t* page = NextTimeLinePiece(at, end, pageLength);
    const uint8_t* res = NextTimeLinePiece(at, end, resLength);
    resLength = size_t(end - res);

    CQuirSchema* schema = GetSchema(kQuirVersion12, QUIR_SUBSET_FULL);
    if (!schema)
        return 0;
    std::unique_ptr<IXmlSaxReader> reader(CreateSaxReader());
    CQuirDiagnostics diagnostics;
    CQuirPartObject pagePart, resPart;
    ReadQuirPartBytes(*schema, *reader, page, pageLength, u"/page.xml", diagnostics, pagePart);
    ReadQuirPartBytes(*schema, *reader, res, resLength, u"/res.xml", diagnostics, resPart);
    if (pagePart.Slot() != QUIR_ROOT_PAGE || resPart.Slot() != QUIR_ROOT_RESOURCE)
        return 0;
    CQuirPagePart& part = *pagePart.As<CQuirPagePart>();
    if (!part.Content || !part.TimeLine)
        return 0;
    CQuirResourcePart resources(nullptr, u"/res.xml", nullptr);
    resources.SetContent(std::unique_ptr<CQuirResPart>(static_cast<CQuirResPart*>(resPart.Release())));
    resources.RegisterMembers();
    if (ResolveContent(*part.Content, &resources) != 0)
        return 0;

    std::vector<uint32_t> pixels(48 * 32, 0xFFFFFFFFu);
    RenderTarget target;
    target.width = 48;
    target.height = 32;
    target.pixelFormat = ZEM_PIXELS_OPAQUE;
    target.dpi = 96;
    target.pixels = pixels.data();
    std::unique_ptr<IZemRenderDevice> device(NewRenderDevice(ZEM_DEVICE_RASTER, ZEM_TARGET_BUFFER, &target));
    if (!device || !device->Attach(ZEM_TARGET_BUFFER, &target, false, 0))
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
    RenderPageContent(part, device.get(), matrix, &whole, nullptr);
    for (int32_t step = 0; step < steps && step < 16; ++step)
        for (double time : times) {
            QuirTimeLineRequest request{0, step, time};
            RenderPageContent(part, device.get(), matrix, &request, nullptr);
        }
    device->Detach();
    return 0;
}

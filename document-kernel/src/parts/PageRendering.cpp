// A document's page drawn into a caller's target: the page is fetched and
// held, the area of the page box the record names is mapped onto the target
// at the record's scales and rotation, and the page draws itself there.
#include <cmath>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "parts/DocumentObject.h"
#include "parts/Page.h"
#include "render/RenderDevice.h"

namespace {

// Draws one page into a target for both public render calls, which share RenderRecord. That
// function checks the record, takes the document's lock shared and keeps it while the page is
// fetched and drawn. DrawHeldPage then builds the device, the matrix and the clip, and passes them
// to the page. A bad record gives 5, a failed fetch or attach 1, and a missing device 7.
struct OwnedDevice {
    void operator()(IZemRenderDevice* device) const { delete device; }
};

int32_t DrawHeldPage(CQuirDocument& document, QuirRenderRecord* record, CQuirPage* page)
{
    QuirRect box{};
    page->GetBox(0, &box);
    const QuirRect& area = record->area;
    double left = std::max(area.left, box.left), top = std::max(area.top, box.top);
    double right = std::min(area.right, box.right), bottom = std::min(area.bottom, box.bottom);
    // An area outside the page box, or one with NaN sides, draws nothing and counts as success.
    if (!(right > left) || !(bottom > top))
        return 0;
    RenderTarget* target = record->target;
    // A target with a dc is drawn through it even if it also has pixels.
    int32_t targetKind = target->dc ? ZEM_TARGET_DC : ZEM_TARGET_BUFFER;
    std::unique_ptr<IZemRenderDevice, OwnedDevice> device(NewRenderDevice(record->deviceKind, targetKind, target));
    if (!device)
        return 7;
    if (!device->Attach(targetKind, target, false, 0))
        return 1;
    device->SetRenderFlags(record->flags);
    device->SetGamma(record->factor);
    double dpiX = 96, dpiY = 96;
    device->GetResolution(&dpiX, &dpiY);
    double unit = document.GetUnit();
    double u = unit * dpiX / 25.4 * record->scaleX, v = unit * dpiY / 25.4 * record->scaleY;
    double angle = -record->rotation * 3.141592653589793 / 180.0;
    double c = std::cos(angle), s = std::sin(angle);
    // The shift uses the requested area, not the part cut to the page box. Without rotation, an
    // area starting at -10 on a box starting at 0 puts the page 10 units in from the target's
    // edge.
    CFloatMatrix m(static_cast<float>(u * c), static_cast<float>(u * s), static_cast<float>(-v * s),
                   static_cast<float>(v * c), static_cast<float>(-u * area.left), static_cast<float>(-v * area.top));
    void* saved = device->SaveClip();
    if (IZemRenderPath* path = device->CreatePath(nullptr)) {
        const double clip[4] = {left, top, right, bottom};
        AddTransformedRect(m, clip, path);
        device->ClipPath(path, ZEM_CLIP_INTERSECT);
        device->DestroyObject(path);
    }
    int32_t result = page->Render(device.get(), m, nullptr, record->pageFlags);
    device->RestoreClip(saved);
    device->Detach();
    return result;
}

int32_t RenderRecord(CQuirDocument& document, QuirRenderRecord* record)
{
    if (!record || !record->target)
        return 5;
    // The comparisons reject zero, negative and NaN scales, isfinite the infinite ones.
    if (!(record->scaleX > 0) || !(record->scaleY > 0) || !std::isfinite(record->scaleX) ||
        !std::isfinite(record->scaleY) || !std::isfinite(record->rotation))
        return 5;
    std::shared_lock<std::shared_mutex> lock(document.GetLock());
    CQuirPage* page = nullptr;
    if (document.FetchPage(record->page, true, &page) != 0 || !page)
        return 1;
    try {
        // An exception while drawing becomes result 1; the lock and the device are released as the
        // stack unwinds.
        return DrawHeldPage(document, record, page);
    } catch (...) {
        return 1;
    }
}

}  // namespace

int32_t CQuirDocument::RenderPage(QuirRenderRecord* record, IQuirObject* progress)
{
    return RenderRecord(*this, record);
}

int32_t CQuirDocument::RenderPageExt(QuirRenderRecord* record, int32_t* options)
{
    return RenderRecord(*this, record);
}

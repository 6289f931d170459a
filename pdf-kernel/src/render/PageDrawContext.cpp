/*
 * Brackets the drawing of one view: Begin stores the device and derives the matrix, Draw uses both
 * for each item, and End undoes the setup. The lock taken in Begin stays held across the Draw
 * calls because the fields describe a single bracket, so each Begin needs its End.
 */
#include "PageDrawContext.h"

#include <new>

CPageDrawContext::CPageDrawContext() : lock_(CreateCriticalSectionObject())
{
    // The other methods use the lock without a null check, so a context must not exist without
    // one.
    if (!lock_)
        throw std::bad_alloc();
}

CPageDrawContext::~CPageDrawContext()
{
    DestroyCriticalSectionObject(lock_);
}

bool CPageDrawContext::Begin(const PdfDrawView& view, void* target, IHULRenderDevice* device, double r0, double r1,
                             double r2, double r3, IPdfDrawAttachment* attached)
{
    LockCriticalSection(lock_);
    target_ = target;
    device_ = device;
    hasState_ = device != nullptr;
    savedState_ = device ? device->SaveState(target) : 0;
    double page[4] = {r0, r1, r2, r3};
    bool yDown = device ? device->IsYAxisDown() : true;
    SetDeviceMatrix(view.left, r1 - view.bottom, view.xScale, static_cast<int32_t>(view.rotation), page, yDown);
    attached_ = nullptr;
    // Other kinds are not kept, so End releases just an attachment that was reset here.
    if (attached && attached->GetKind() == 7) {
        attached->Reset();
        attached_ = attached;
    }
    return true;
}

bool CPageDrawContext::SetDeviceMatrix(double x, double y, double s, int32_t rotation, const double r[4], bool down)
{
    // With rotation 0, y down, s 2, r[0] 0, r[1] 792, left 10 and bottom 700, Begin passes y 92;
    // m[4] is -20 and m[5] is 1584 - 184 = 1400, so page point (10, 700) lands on (0, 0).
    double xs = x * s, ys = y * s;
    double m[6];
    switch (rotation) {
    case 0:
        m[0] = s, m[1] = 0, m[2] = 0, m[3] = down ? -s : s;
        m[4] = -s * r[0] - xs, m[5] = (down ? s * r[1] : -s * r[3]) - ys;
        break;
    case 90:
        m[0] = 0, m[1] = down ? s : -s, m[2] = s, m[3] = 0;
        m[4] = -s * r[1] - xs, m[5] = (down ? -s * r[0] : s * r[2]) - ys;
        break;
    case 180:
        m[0] = -s, m[1] = 0, m[2] = 0, m[3] = down ? s : -s;
        m[4] = s * r[0] - xs, m[5] = (down ? -s * r[1] : s * r[3]) - ys;
        break;
    case 270:
        m[0] = 0, m[1] = down ? s : -s, m[2] = -s, m[3] = 0;
        m[4] = s * r[1] - xs, m[5] = (down ? s * r[0] : -s * r[0]) - ys;
        break;
    default:
        return false;
    }
    for (int i = 0; i < 6; ++i)
        matrix_[i] = m[i];
    return true;
}

bool CPageDrawContext::Draw(const PdfDrawItem& item, const PdfDrawView& view, void* target, void* pass, int32_t flag,
                            int32_t value, int32_t)
{
    if (item.renderer)
        item.renderer->Render(device_, target, matrix_, view.left * view.xScale, view.bottom * view.yScale,
                              view.right * view.xScale, view.top * view.yScale, pass, item.context,
                              static_cast<uint8_t>(flag), value);
    return true;
}

void CPageDrawContext::End()
{
    if (attached_) {
        attached_->Release();
        attached_ = nullptr;
    }
    if (device_ && hasState_)
        device_->RestoreState(target_, savedState_, false, nullptr);
    device_ = nullptr;
    hasState_ = false;
    // Unlocking comes last, since a waiting Begin overwrites the fields at once.
    UnlockCriticalSection(lock_);
}

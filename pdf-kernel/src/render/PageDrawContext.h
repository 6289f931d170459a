#pragma once
// CPageDrawContext: one per open document. Begin takes the context's lock
// (held until End, so brackets from several threads run one at a time),
// saves the device state and sets the matrix from page space to device space
// for the view's scale and rotation; Draw hands an item to its renderer with
// that matrix; End restores the device state and releases the lock.
#include <cstdint>

#include "HULRenderDevice.h"
#include "hul/PdfHelpers.h"

// The view: rectangle, scales and rotation in degrees (0, 90, 180, 270).
struct PdfDrawView {
    double left, top, right, bottom;
    double xScale, yScale;
    double rotation;
};

// An object kept for the length of a bracket when it answers kind 7.
class IPdfDrawAttachment {
public:
    virtual ~IPdfDrawAttachment() = default;
    virtual int32_t GetKind() = 0;
    virtual void Reset() = 0;
    virtual void Release() = 0;
};

// What draws one item: its renderer gets the device, the matrix (a, b, c, d,
// e, f) and the view's rectangle scaled (left, bottom, right, top).
class IPdfItemRenderer {
public:
    virtual ~IPdfItemRenderer() = default;
    virtual bool Render(IHULRenderDevice* device, void* target, const double matrix[6], double left, double bottom,
                        double right, double top, void* pass, void* itemContext, uint8_t flag, int32_t value) = 0;
};

struct PdfDrawItem {
    IPdfItemRenderer* renderer = nullptr;
    void* context = nullptr;
};

class CPageDrawContext final {
public:
    CPageDrawContext();
    ~CPageDrawContext();
    CPageDrawContext(const CPageDrawContext&) = delete;
    CPageDrawContext& operator=(const CPageDrawContext&) = delete;

    virtual bool Begin(const PdfDrawView& view, void* target, IHULRenderDevice* device, double r0, double r1,
                       double r2, double r3, IPdfDrawAttachment* attached);
    virtual bool Draw(const PdfDrawItem& item, const PdfDrawView& view, void* target, void* pass, int32_t flag,
                      int32_t value, int32_t ignored);
    virtual void End();

    const double* Matrix() const { return matrix_; }
    // Sets the matrix for the rotation; false (matrix kept) for another rotation.
    bool SetDeviceMatrix(double x, double y, double scale, int32_t rotation, const double page[4], bool yDown);

private:
    PdfCriticalSection* lock_;
    double matrix_[6] = {1, 0, 0, 1, 0, 0};
    void* target_ = nullptr;
    IHULRenderDevice* device_ = nullptr;
    int32_t savedState_ = 0;
    bool hasState_ = false;
    IPdfDrawAttachment* attached_ = nullptr;
};

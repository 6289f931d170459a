#pragma once
// CSLForm: a form XObject (kind 3). ParseDict reads BBox, Matrix and
// Resources; RunContent runs the content once per calling state (the state
// copy the form was emitted with is the key) into display items the form
// keeps; Draw is called twice around the drawing of those items: first to
// begin (a device state saved, or an offscreen layer opened when the form
// needs a transparency group), then to end (restored, or the layer
// composited with the state's opacity, blend mode and soft mask).
//
// A soft-mask form draws the group of a CSLSoftMask: its layer, filled with
// the backdrop colour first, is kept in the record, and forms drawn later
// with that soft mask are masked by its luminosity.
#include <cstdint>
#include <map>
#include <vector>

#include "content/ContentStream.h"
#include "content/GraphicObject.h"
#include "hul/PdfValue.h"
#include "render/HULRenderDevice.h"

class CPdfFunction;

// The soft mask of an ExtGState: shared by the mask form and the states
// that use it.
struct CSLSoftMask {
    CSLSoftMask() = default;
    ~CSLSoftMask();
    CSLSoftMask(const CSLSoftMask&) = delete;
    CSLSoftMask& operator=(const CSLSoftMask&) = delete;
    void AddRef() { ++refCount; }
    void Release()
    {
        if (--refCount <= 0)
            delete this;
    }

    int32_t refCount = 0;
    double backdrop[3] = {0, 0, 0};  // red, green, blue
    CPdfFunction* transfer = nullptr;  // owned
    double rect[4] = {0, 0, 0, 0};  // the group's layer on the device: left, top, right, bottom
    IHULRenderBitmap* result = nullptr;  // the group's layer, owned
};

// The transfer function at a luminosity (0..255), as 0..255.
int32_t SoftMaskTransfer(int32_t value, const CSLSoftMask* mask);

class CSLForm final : public CSLGraphicObject {
public:
    // Form content runs started from one outermost form run at most (a
    // guard against content that fans out through many nested forms).
    static constexpr int32_t kMaxRunsPerDraw = 4096;
    // A layer is at most this many pixels a side.
    static constexpr int32_t kMaxLayerSide = 1 << 16;

    CSLForm() = default;
    ~CSLForm() override;

    int32_t GetKind() override { return GRAPHIC_FORM; }
    void SetStream(const CHULObjectHandle& stream, const CHULObjectHandle& reference);
    // False without a stream or a BBox of four elements.
    bool ParseDict();
    // Runs the content for the calling state (nothing when it is cached and
    // force is clear); false without a stream, a state or an owner, or
    // when the form is already running on this thread.
    bool RunContent(const CSLState* state, int32_t mode, bool force);
    // The items for the key, else the first cached ones, else null.
    const std::vector<CSLDisplayItem>* GetContent(const CSLState* key) const;
    // The items run for the key only, else null.
    const std::vector<CSLDisplayItem>* GetContentOf(const CSLState* key) const;
    // Moves the cache entry of one key to another (the run's state copies
    // are copied again by whoever keeps a nested run's items).
    void RekeyContent(const CSLState* from, const CSLState* to);

    void Draw(IHULRenderDevice* device, void* context, const double matrix[6], const double area[4], void* pass,
              CSLState* state, bool maskFlag, bool passFlag) override;
    void TransformBox(const double box[4], const double matrix[6], double out[4]) override;
    bool GetBox(const CSLState*, double box[4]) override;
    bool IsExempt() override { return true; }
    // The content for the state as display-list entries (the content run
    // for that state first when needed); null when it cannot run.
    const std::vector<PdfGroupEntry>* GetContentEntries(const CSLState* state) override;

    // Makes this form the group of the soft mask (a reference taken).
    void SetSoftMaskGroup(CSLSoftMask* mask);
    CSLSoftMask* GetSoftMask() const { return m_softMask; }
    bool IsSoftMaskGroup() const { return m_softMaskGroup; }
    bool IsWatermark() const { return m_watermark; }
    int32_t GetDrawPhase() const { return m_drawPhase; }
    const CHULObjectHandle& GetStream() const { return m_stream; }
    const CHULObjectHandle& GetResources() const { return m_resources; }
    const double* GetMatrix() const { return m_matrix; }
    // left, top, right, bottom (top is BBox[3]).
    const double* GetFormBox() const { return m_box; }

private:
    // The device box of the form for a drawing state and device matrix,
    // within the device clip; false when empty.
    bool DeviceBox(IHULRenderDevice* device, void* context, const double matrix[6], const CSLState* state,
                   int32_t box[4]) const;
    void ClipToBox(IHULRenderDevice* device, void* context, const double matrix[6], const CSLState* state) const;
    void BeginLayered(IHULRenderDevice* device, void* context, const double matrix[6], const CSLState* state);
    void EndLayered(IHULRenderDevice* device, void* context, const CSLState* state);

    std::map<const CSLState*, std::vector<CSLDisplayItem>> m_cache;
    // The cached items as display-list entries, made when first asked.
    std::map<const CSLState*, std::vector<PdfGroupEntry>> m_entries;
    CHULObjectHandle m_stream;
    CHULObjectHandle m_reference;
    CHULObjectHandle m_resources;
    double m_matrix[6] = {1, 0, 0, 1, 0, 0};
    double m_box[4] = {0, 0, 0, 0};
    bool m_watermark = false;
    int32_t m_drawPhase = 0;
    IHULRenderBitmap* m_layer = nullptr;
    CSLSoftMask* m_softMask = nullptr;
    int32_t m_savedState = 0;
    bool m_layered = false;
    double m_layerOrigin[2] = {0, 0};
    bool m_softMaskGroup = false;
};

// Draws display items in order; a form's items are drawn between its two
// Draw calls (its content run first when needed), at most kMaxNesting forms
// deep.
void DrawDisplayItems(const std::vector<CSLDisplayItem>& items, IHULRenderDevice* device, void* context,
                      const double matrix[6], const double area[4], void* pass, bool maskFlag, bool passFlag);

// True while the content of a form of that stream runs on this thread.
bool FormContentIsRunning(const CHULObjectHandle& stream);

// Copies the entries of a finished nested run (references taken, states
// cloned); forms among them keep their content under the cloned states.
std::vector<CSLDisplayItem> CopyNestedEntries(const CSLContentStream& run);

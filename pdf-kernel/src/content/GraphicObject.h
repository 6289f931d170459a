#pragma once
// CSLGraphicObject: the counted base of everything a content run produces for
// drawing (paths, texts, images, forms, patterns, shadings, save markers).
// A new object has no reference; whoever keeps one calls AddRef, and the last
// Release deletes it. Object groups of the display list hold them through
// the display list's interface.
#include <cstdint>

#include "render/PdfDisplayList.h"

class IHULRenderDevice;
class CPdfContentContext;

enum GraphicObjectKind : int32_t {
    GRAPHIC_TEXT = 0,
    GRAPHIC_PATH = 1,
    GRAPHIC_IMAGE = 2,
    GRAPHIC_FORM = 3,
    GRAPHIC_TILING_PATTERN = 5,
    GRAPHIC_SHADING = 6,
    GRAPHIC_SAVE_MARKER = 7,
};

class CSLGraphicObject : public CPdfGraphicObject {
public:
    CSLGraphicObject() = default;
    ~CSLGraphicObject() override = default;
    CSLGraphicObject(const CSLGraphicObject&) = delete;
    CSLGraphicObject& operator=(const CSLGraphicObject&) = delete;

    int32_t GetKind() override = 0;
    virtual int32_t GetLoadState() { return m_loadState; }
    virtual void SetLoadState(int32_t state) { m_loadState = state; }
    // Draws on the device's context: matrix maps the page to the device,
    // area is the visible rectangle, state the state the object was made in.
    virtual void Draw(IHULRenderDevice* device, void* context, const double matrix[6], const double area[4],
                      void* pass, CSLState* state, bool maskFlag, bool passFlag) = 0;
    bool HitTest(const double[2], const double[6]) override { return false; }
    bool GetBox(const CSLState*, double box[4]) override
    {
        GetBoundingBox(box);
        return false;
    }
    void TransformBox(const double box[4], const double[6], double out[4]) override
    {
        for (int i = 0; i < 4; ++i)
            out[i] = box[i];
    }
    CPdfObjectGroup* GetGroup() override { return nullptr; }
    virtual void GetBoundingBox(double box[4])
    {
        box[0] = box[1] = box[2] = box[3] = 0;
    }
    virtual void GetLocalBox(double[4]) {}
    virtual int32_t GetExtra() { return 0; }
    virtual void SetOwner(CPdfContentContext* owner) { m_owner = owner; }

    void AddRef() override { ++m_refCount; }
    void Release() override
    {
        if (--m_refCount <= 0)
            delete this;
    }
    int32_t RefCount() const { return m_refCount; }
    CPdfContentContext* Owner() const { return m_owner; }

private:
    CPdfContentContext* m_owner = nullptr;
    int32_t m_refCount = 0;
    int32_t m_loadState = 0;
};

#pragma once
// CQOBGraphicRef: a page object (kind 22). It places a graphic unit (not
// owned) with a transform, a boundary, a draw parameter (kept by ID), an
// anchor name and a clip set (not owned). WriteGraphicRefElement fills an
// open "PageObject" element.
#include "base/GeoRect.h"
#include "base/WideString.h"
#include "kernel/Identity.h"
#include "kernel/KernelObject.h"
#include "qob/objects/GraphicUnit.h"

class CQOBClip;

class CQOBGraphicRef final : public IQOBGraphicRef, public IQOBKernelObject
{
public:
    CQOBGraphicRef() : m_identity(QOB_KIND_GRAPHIC_REF) {}

    int32_t GetKind() override { return m_identity.GetKind(); }
    int32_t GetID() override { return m_identity.GetID(); }
    void SetGraphicUnit(IQOBGraphicUnit* unit) override { m_unit = unit; }
    int32_t SetDrawParam(IQOBDrawParam* drawParam) override;
    void SetBoundary(const QOBRect& boundary) override;
    void SetCTM(const float ctm[6]) override;
    void SetClip(IQOBClip* clip) override { m_clip = clip; }
    IQOBClip* GetClip() override { return m_clip; }
    void SetAnchorName(const char16_t* name) override;
    void SetDocumentKey(QOBDocumentKey key) override { m_identity.SetDocumentKey(key); }
    void SetID(int32_t id) override { m_identity.SetID(id); }
    QOBDocumentKey GetDocumentKey() override { return m_identity.GetDocumentKey(); }
    int32_t GetReferenceCount() override { return m_identity.GetReferenceCount(); }

    CQOBIdentityCore* GetIdentityCore() override { return m_identity.GetCore(); }
    // Page objects belong to no resource group: both names stay unchanged.
    void GetElementNames(CWideString& group, CWideString& element) override {}
    int32_t WriteElement(IXmlWriter* writer, int32_t subset, int32_t version) override;

    IQOBGraphicUnit* GetUnit() const { return m_unit; }
    const float* GetCTM() const { return m_ctm; }
    const CGeoRect& GetBoundary() const { return m_boundary; }
    bool HasBoundary() const { return m_boundarySet; }
    int32_t GetDrawParamId() const { return m_drawParamId; }
    const CWideString& GetAnchorName() const { return m_anchorName; }
    CQOBIdentity& GetIdentity() { return m_identity; }

private:
    IQOBGraphicUnit* m_unit = nullptr;
    float m_ctm[6] = {1, 0, 0, 1, 0, 0};
    CGeoRect m_boundary{0.0, 0.0, 0.0, 0.0};
    bool m_boundarySet = false;
    int32_t m_drawParamId = 0;
    IQOBClip* m_clip = nullptr;
    CQOBIdentity m_identity;
    CWideString m_anchorName;
};

int32_t WriteGraphicRefElement(IXmlWriter* writer, CQOBGraphicRef* object, int32_t subset, int32_t version);

/*
 * Gathers line and colour settings in plain members and keeps them until the element is written.
 * The setters defined here store their argument as given, without a range check. Identity calls
 * are forwarded to m_identity, which starts with this class's kind. The writing function is a
 * friend because it reads the settings directly, not through getters.
 */
#pragma once
// CQOBDrawParam: the draw parameter resource (kind 2). It has no graphic
// part. WriteDrawParamElement fills an open "DrawParam" element; it depends
// on the version only.
#include <vector>

#include "base/ValueArray.h"
#include "kernel/Identity.h"
#include "kernel/KernelObject.h"
#include "qob/objects/DrawParam.h"

class CQOBDrawParam final : public IQOBDrawParam, public IQOBKernelObject
{
public:
    CQOBDrawParam() : m_identity(QOB_KIND_DRAW_PARAM) {}

    int32_t GetKind() override { return m_identity.GetKind(); }
    int32_t GetID() override { return m_identity.GetID(); }
    int32_t SetRelative(IQOBDrawParam* relative) override;
    int32_t SetColorSpace(IQOBColorSpace* colorSpace) override;
    // The four-argument overloads differ by argument type alone. SetFillColor(1.0, 0.0, 0.0, 0.0)
    // picks c, m, y, k, while SetFillColor(1, 0, 0, 0) picks alpha, red, green, blue. A mix such
    // as (0, 0.5, 0, 1) is ambiguous and does not compile. The stroke overloads work alike.
    void SetFillColor(double alpha, double c, double m, double y, double k) override;
    void SetFillColor(double c, double m, double y, double k) override;
    void SetFillColor(int32_t alpha, int32_t red, int32_t green, int32_t blue) override;
    void SetFillColor(int32_t red, int32_t green, int32_t blue) override;
    void SetStrokeColor(double alpha, double c, double m, double y, double k) override;
    void SetStrokeColor(double c, double m, double y, double k) override;
    void SetStrokeColor(int32_t alpha, int32_t red, int32_t green, int32_t blue) override;
    void SetStrokeColor(int32_t red, int32_t green, int32_t blue) override;
    void SetLineWidth(double width) override { m_lineWidth = width; }
    void SetLineJoin(int32_t join) override { m_join = join; }
    void SetDashPhase(double phase) override { m_dashPhase = phase; }
    void SetDash(const double* values, int32_t count) override;
    void SetLineCap(int32_t cap) override { m_cap = cap; }
    void SetMiterLimit(double limit) override { m_miterLimit = limit; }
    void GetElementNames(CWideString& group, CWideString& element) override;
    void SetDocumentKey(QOBDocumentKey key) override { m_identity.SetDocumentKey(key); }
    void SetID(int32_t id) override { m_identity.SetID(id); }
    QOBDocumentKey GetDocumentKey() override { return m_identity.GetDocumentKey(); }
    int32_t GetReferenceCount() override { return m_identity.GetReferenceCount(); }

    CQOBIdentityCore* GetIdentityCore() override { return m_identity.GetCore(); }
    int32_t WriteElement(IXmlWriter* writer, int32_t subset, int32_t version) override;
    bool WritesAlone() override { return true; }

private:
    friend int32_t WriteDrawParamElement(IXmlWriter* writer, CQOBDrawParam* drawParam, int32_t version);

    // The related objects are held as numbers, not pointers, so this object neither owns them nor
    // keeps them alive.
    int32_t m_relativeId = 0;
    int32_t m_colorSpaceId = 0;
    CQuirValueArray m_fillColor;
    // Kept apart from the values, so that a colour never set can be told from one whose components
    // are all zero.
    bool m_fillSet = false;
    CQuirValueArray m_strokeColor;
    bool m_strokeSet = false;
    double m_lineWidth = 0.0;
    int32_t m_join = 0;
    int32_t m_cap = 0;
    double m_miterLimit = 10.0;
    double m_dashPhase = 0.0;
    std::vector<double> m_dash;
    CQOBIdentity m_identity;
};

int32_t WriteDrawParamElement(IXmlWriter* writer, CQOBDrawParam* drawParam, int32_t version);

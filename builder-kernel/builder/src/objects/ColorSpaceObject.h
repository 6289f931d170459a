#pragma once
// CQOBColorSpace: the colour space resource (kind 20). It has no graphic
// part. WriteColorSpaceElement fills an open "ColorSpace" element and
// stores the profile as the data item "ColorSpace_<id>_Profile.<ext>"; it
// depends on neither the subset nor the version.
#include <memory>
#include <vector>

#include "base/ValueArray.h"
#include "kernel/Identity.h"
#include "kernel/KernelObject.h"
#include "objects/NamedCopy.h"
#include "qob/objects/ColorSpace.h"

class CQOBColorSpace final : public IQOBColorSpace, public IQOBKernelObject
{
public:
    CQOBColorSpace() : m_identity(QOB_KIND_COLOR_SPACE) {}

    int32_t GetKind() override { return m_identity.GetKind(); }
    int32_t GetID() override { return m_identity.GetID(); }
    void SetType(int32_t type) override { m_type = type; }
    void SetBitsPerComponent(int32_t bits) override { m_bitsPerComponent = bits; }
    const QOBNamedBuffer* SetProfile(const QOBNamedBuffer* profile) override;
    const CQuirValueArray* AddColor(double alpha, double c, double m, double y, double k) override;
    const CQuirValueArray* AddColor(double c, double m, double y, double k) override;
    const CQuirValueArray* AddColor(int32_t alpha, int32_t red, int32_t green, int32_t blue) override;
    const CQuirValueArray* AddColor(int32_t red, int32_t green, int32_t blue) override;
    void GetElementNames(CWideString& group, CWideString& element) override;
    void SetDocumentKey(QOBDocumentKey key) override { m_identity.SetDocumentKey(key); }
    void SetID(int32_t id) override { m_identity.SetID(id); }
    QOBDocumentKey GetDocumentKey() override { return m_identity.GetDocumentKey(); }
    int32_t GetReferenceCount() override { return m_identity.GetReferenceCount(); }

    CQOBIdentityCore* GetIdentityCore() override { return m_identity.GetCore(); }
    int32_t WriteElement(IXmlWriter* writer, int32_t subset, int32_t version) override;

private:
    friend int32_t WriteColorSpaceElement(IXmlWriter* writer, CQOBColorSpace* colorSpace);
    // A new palette entry, or null when memory runs out.
    CQuirValueArray* NewEntry();

    int32_t m_type = 0;
    int32_t m_bitsPerComponent = 0;
    NamedCopy m_profile;
    CQOBIdentity m_identity;
    std::vector<std::unique_ptr<CQuirValueArray>> m_palette;
};

int32_t WriteColorSpaceElement(IXmlWriter* writer, CQOBColorSpace* colorSpace);

#pragma once
// CQOBClip: a clip set (kind 25): entries naming graphic units by ID, each
// with a draw parameter ID, a transform and a combine mode. Mode 0 or 1
// starts a new "Clips" group when written, mode 2 joins the group opened
// last. The set has an identity core but no identity record.
#include <vector>

#include "kernel/Identity.h"
#include "kernel/KernelObject.h"
#include "qob/objects/GraphicUnit.h"

struct ClipEntry {
    int32_t unitId;
    int32_t drawParamId;
    float ctm[6];
    int32_t mode;
};

class CQOBClip final : public IQOBClip, public IQOBKernelObject
{
public:
    CQOBClip() : m_core(QOB_KIND_CLIP) {}

    int32_t GetKind() override { return m_core.GetKind(); }
    int32_t AddGraphicUnit(int32_t mode, IQOBGraphicUnit* unit, const float ctm[6], IQOBDrawParam* drawParam) override;
    void SetDocumentKey(QOBDocumentKey key) override { m_core.SetDocumentKey(key); }
    void SetID(int32_t id) override { m_core.SetID(id); }
    QOBDocumentKey GetDocumentKey() override { return m_core.GetDocumentKey(); }
    int32_t GetReferenceCount() override { return m_core.GetReferenceCount(); }

    CQOBIdentityCore* GetIdentityCore() override { return &m_core; }
    // Clip sets belong to no resource group: both names stay unchanged.
    void GetElementNames(CWideString& group, CWideString& element) override {}
    // Clip sets are written by their page objects: 7.
    int32_t WriteElement(IXmlWriter* writer, int32_t subset, int32_t version) override;

    const std::vector<ClipEntry>& GetEntries() const { return m_entries; }

private:
    std::vector<ClipEntry> m_entries;
    CQOBIdentityCore m_core;
};

// Writes the set's "Clips" groups into an open "PageObject" element.
int32_t WriteClipAreas(IXmlWriter* writer, IQOBClip* clip, int32_t version);

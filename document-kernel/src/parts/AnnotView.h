#pragma once
// CQuirAnnotView: IQuirAnnotation over an annotation of the model, and the
// package item an Attachment annotation refers to.
#include <cstdint>
#include <vector>

#include "base/WideString.h"
#include "zem/QuirAnnot.h"

class CQuirAnnot;

class CQuirAnnotView final : public IQuirAnnotation {
public:
    explicit CQuirAnnotView(CQuirAnnot* annot) : m_annot(annot) {}

    void* CastTo(int32_t id) override;
    const char16_t* GetCreator() override;
    const char16_t* GetLastModDate() override;
    int32_t GetAnnotType() override;
    const char16_t* GetRemark() override;
    const char16_t* GetAssociate() override;
    int32_t GetFlagBit(int32_t bit) override;
    int32_t GetStampValue() override;

private:
    CQuirAnnot* m_annot;
};

// Appends the attachment's package path of an Attachment annotation (none when empty).
void CollectAnnotFiles(const CQuirAnnot& annot, std::vector<CWideString>& paths);

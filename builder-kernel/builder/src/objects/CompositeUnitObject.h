#pragma once
// CQOBCGU: the composite graphic unit resource (kind 4). It owns its
// resource container (which does not own its objects) and its content.
// WriteCguElement fills an open "CompositeGraphicUnit" element, stores the
// unit's resources as the part "CompositeGraphicUnit_<id>_Res.xml" and its
// pictures and alpha data as data items, all in the package writer's
// current folder.
#include <vector>

#include "objects/GraphicResource.h"
#include "objects/NamedCopy.h"
#include "qob/objects/CompositeUnit.h"

class CQOBCGU final : public TGraphicResource<IQOBCGU>
{
public:
    CQOBCGU() : TGraphicResource(QOB_KIND_COMPOSITE_UNIT) {}
    ~CQOBCGU();

    void SetWidth(double width) override { m_width = width; }
    void SetHeight(double height) override { m_height = height; }
    int32_t SetFunction(IQOBFunction* function) override;
    IQOBResource* GetResources() override;
    IQOBLayerList* GetContent() override;
    const QOBNamedBuffer* SetThumbnail(const QOBNamedBuffer* picture) override;
    const QOBNamedBuffer* SetSubstitution(const QOBNamedBuffer* picture) override;
    int32_t SetMask(IQOBImage* image) override;
    void SetAlphaArray(int32_t width, int32_t height, int32_t bitsPerChannel, IQOBDataPackage* store,
                       int32_t index) override;
    const QOBNamedBuffer* SetAlphaArray(int32_t width, int32_t height, int32_t bitsPerChannel,
                                        const QOBNamedBuffer* data) override;
    void GetElementNames(CWideString& group, CWideString& element) override;

    int32_t WriteElement(IXmlWriter* writer, int32_t subset, int32_t version) override;
    void GetDependencies(std::vector<int32_t>& ids) override;
    void ReleaseHeldObjects() override;

private:
    friend int32_t WriteCguElement(IXmlWriter* writer, CQOBCGU* unit, int32_t subset, int32_t version);
    // Drops the mask image and the alpha array.
    void ClearMask();

    double m_width = 0.0;
    double m_height = 0.0;
    IQOBResource* m_resources = nullptr;
    IQOBLayerList* m_content = nullptr;
    NamedCopy m_thumbnail;
    NamedCopy m_substitution;
    int32_t m_maskImageId = 0;
    int32_t m_alphaWidth = 0;
    int32_t m_alphaHeight = 0;
    int32_t m_bitsPerChannel = 0;
    NamedCopy m_alphaBuffer;
    IQOBDataPackage* m_alphaStore = nullptr;
    int32_t m_alphaItem = 0;
    int32_t m_functionId = 0;
};

int32_t WriteCguElement(IXmlWriter* writer, CQOBCGU* unit, int32_t subset, int32_t version);

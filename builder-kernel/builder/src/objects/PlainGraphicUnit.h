#pragma once
// CQOBPlainGraphicUnit: the resource of kind 13, a graphic part alone. Its
// element names (group "Fonts", no element) make a resource container
// refuse to write it.
#include "objects/GraphicResource.h"

class CQOBPlainGraphicUnit final : public TGraphicResource<IQOBPlainGraphicUnit>
{
public:
    CQOBPlainGraphicUnit() : TGraphicResource(QOB_KIND_PLAIN_UNIT) {}

    void GetElementNames(CWideString& group, CWideString& element) override;
    int32_t WriteElement(IXmlWriter* writer, int32_t subset, int32_t version) override;
};

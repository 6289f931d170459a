/*
 * Records how one graphic unit is placed and writes that into an element the caller has already
 * opened. The setters store values without checking them, so missing units and boundaries come to
 * light in WriteGraphicRefElement. That function stops at the first failure, and the attributes
 * written before it stay in the writer.
 */
#include "objects/GraphicRef.h"

#include "base/XmlWriter.h"
#include "objects/Clip.h"
#include "objects/ObjectXml.h"
#include "qob/QOBReturnCodes.h"
#include "qob/objects/DrawParam.h"

namespace {

constexpr int32_t kNoUnit = 4411;
constexpr int32_t kNoBoundary = 4412;

}  // namespace

int32_t CQOBGraphicRef::SetDrawParam(IQOBDrawParam* drawParam)
{
    // The ID is copied now, so the draw parameter needs its ID before this call. Null gives 0,
    // which the writer takes as no draw parameter.
    m_drawParamId = drawParam != nullptr ? drawParam->GetID() : 0;
    return m_drawParamId;
}

void CQOBGraphicRef::SetBoundary(const QOBRect& boundary)
{
    m_boundary.Set(boundary.left, boundary.top, boundary.right, boundary.bottom);
    // The flag marks a boundary as present, so a rectangle of zeros set here is still written.
    m_boundarySet = true;
}

void CQOBGraphicRef::SetCTM(const float ctm[6])
{
    if (ctm == nullptr)
        return;
    for (int i = 0; i < 6; ++i)
        m_ctm[i] = ctm[i];
}

void CQOBGraphicRef::SetAnchorName(const char16_t* name)
{
    if (name == nullptr)
        m_anchorName.Empty();
    else
        m_anchorName = name;
}

int32_t CQOBGraphicRef::WriteElement(IXmlWriter* writer, int32_t subset, int32_t version)
{
    return WriteGraphicRefElement(writer, this, subset, version);
}

int32_t WriteGraphicRefElement(IXmlWriter* writer, CQOBGraphicRef* object, int32_t subset, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (object == nullptr)
        return QOB_E_FAIL;
    if (version >= QOB_VERSION_11) {
        int32_t code = object->GetIdentity().WriteIdAttribute(writer);
        if (code != QOB_OK)
            return code;
    }
    IQOBGraphicUnit* unit = object->GetUnit();
    if (unit == nullptr || unit->GetID() == 0)
        return kNoUnit;
    if (WriteAttrLong(writer, u"BaseRef", unit->GetID()) != 0)
        return QOB_E_FAIL;
    if (!IsIdentityTransform(object->GetCTM()) && WriteAttrMatrix(writer, u"CTM", object->GetCTM()) != 0)
        return QOB_E_FAIL;
    // Without a boundary, QOB_VERSION_10 fails in every case and QOB_VERSION_12 fails when the
    // unit has an annotation; other versions leave the attribute out. GetAnnot(false) looks for
    // the annotation without making one.
    if (object->HasBoundary()) {
        if (WriteAttrRect(writer, u"Boundary", object->GetBoundary()) != 0)
            return QOB_E_FAIL;
    } else if (version == QOB_VERSION_10 || (version == QOB_VERSION_12 && unit->GetAnnot(false) != nullptr)) {
        return kNoBoundary;
    }
    if (object->GetDrawParamId() != 0 && WriteAttrLong(writer, u"DrawParam", object->GetDrawParamId()) != 0)
        return QOB_E_FAIL;
    if (subset != QOB_SUBSET_A && !object->GetAnchorName().IsEmpty() &&
        WriteAttributeString(writer, u"AnchorName", object->GetAnchorName()) != 0)
        return QOB_E_FAIL;
    if (object->GetClip() != nullptr)
        return WriteClipAreas(writer, object->GetClip(), version);
    return QOB_OK;
}

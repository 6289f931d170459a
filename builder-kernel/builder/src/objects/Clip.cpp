/*
 * Collects clip entries and writes them as "Clips" groups of "Area" elements. AddGraphicUnit
 * records IDs instead of pointers, so units and draw parameters need their final IDs before they
 * are added. Modes and missing units are not checked until WriteClipAreas runs, which stops at the
 * first error and leaves the elements opened so far unclosed.
 */
#include "objects/Clip.h"

#include <new>

#include "base/XmlWriter.h"
#include "objects/ObjectXml.h"
#include "qob/QOBReturnCodes.h"
#include "qob/objects/DrawParam.h"

namespace {

constexpr int32_t kBadMode = 4130;
constexpr int32_t kNoUnit = 4131;
constexpr int32_t kMatrixVersion = 4132;

int32_t WriteArea(IXmlWriter* writer, const ClipEntry& entry, int32_t version)
{
    if (writer->StartElement(u"Area") != 0)
        return QOB_E_FAIL;
    // An identity transform is left out, so only a real matrix is refused in version 10.
    if (!IsIdentityTransform(entry.ctm)) {
        if (version == QOB_VERSION_10)
            return kMatrixVersion;
        if (WriteAttrMatrix(writer, u"CTM", entry.ctm) != 0)
            return QOB_E_FAIL;
    }
    if (entry.drawParamId != 0 && WriteAttrLong(writer, u"DrawParam", entry.drawParamId) != 0)
        return QOB_E_FAIL;
    if (entry.unitId == 0)
        return kNoUnit;
    if (WriteAttrLong(writer, u"PageObject", entry.unitId) != 0)
        return QOB_E_FAIL;
    return writer->EndElement(u"Area") != 0 ? QOB_E_FAIL : QOB_OK;
}

}  // namespace

int32_t CQOBClip::AddGraphicUnit(int32_t mode, IQOBGraphicUnit* unit, const float ctm[6], IQOBDrawParam* drawParam)
{
    if (ctm == nullptr)
        return QOB_E_INVALID_INPUT;
    ClipEntry entry{};
    // A null unit is accepted here as ID 0 and makes WriteArea return kNoUnit later.
    entry.unitId = unit != nullptr ? unit->GetID() : 0;
    entry.drawParamId = drawParam != nullptr ? drawParam->GetID() : 0;
    for (int i = 0; i < 6; ++i)
        entry.ctm[i] = ctm[i];
    entry.mode = mode;
    // A replacing entry drops those before it and becomes the first.
    if (mode == QOB_CLIP_REPLACE)
        m_entries.clear();
    try {
        m_entries.push_back(entry);
    } catch (const std::bad_alloc&) {
        return QOB_E_NO_MEMORY;
    }
    return QOB_OK;
}

int32_t CQOBClip::WriteElement(IXmlWriter* writer, int32_t subset, int32_t version)
{
    return QOB_E_UNSUPPORTED;
}

int32_t WriteClipAreas(IXmlWriter* writer, IQOBClip* clip, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    auto* set = dynamic_cast<CQOBClip*>(clip);
    if (set == nullptr)
        return QOB_E_FAIL;
    bool open = false;
    for (const ClipEntry& entry : set->GetEntries()) {
        if (entry.mode < 0 || entry.mode > 2)
            return kBadMode;
        // A join with no open group starts one itself: modes 0, 2, 2 and modes 2, 2, 2 both give
        // one group of three areas.
        if (entry.mode != QOB_CLIP_JOIN || !open) {
            if (open && writer->EndElement(u"Clips") != 0)
                return QOB_E_FAIL;
            if (writer->StartElement(u"Clips") != 0)
                return QOB_E_FAIL;
            open = true;
        }
        int32_t code = WriteArea(writer, entry, version);
        if (code != QOB_OK)
            return code;
    }
    // Closes the last group; an empty set opened none and writes nothing.
    if (open && writer->EndElement(u"Clips") != 0)
        return QOB_E_FAIL;
    return QOB_OK;
}

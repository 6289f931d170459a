// The attributes and children every graphic unit writes, the rule of which
// page objects a target admits, and the copy ID map.
#include "serializers/UnitWriters.h"

#include <cmath>

#include "base/XmlWriter.h"
#include "model/QuirGraphics.h"
#include "serializers/ActionWriters.h"
#include "serializers/PageExtrasWriters.h"
#include "shared/XmlHelpers.h"
#include "zem/ZemResult.h"

namespace {

// Null for a missing adapter and also for one whose owner is not a graphic; the callers turn both
// into ZEM_E_FAIL.
const CQuirGraphic* GraphicOf(CQuirUnitAdapter* unit)
{
    return unit ? dynamic_cast<const CQuirGraphic*>(unit->GetOwner()) : nullptr;
}

// Alpha is written inside (0, 1) away from 1, and for values about 0.
bool AlphaWritten(float alpha)
{
    // So 0.5 and 0 are written, while 1, 0.99995, 1.5 and -0.5 are left out.
    const double value = alpha;
    if (value > -0.0001 && value < 0.0001)
        return true;
    return value > 0 && value < 1 && std::fabs(value - 1) > 0.0001;
}

// Fills a CustomObject element the caller has already opened. A record without properties is an
// error, not an empty element, and it stops the whole unit from being written.
int32_t WriteCustomObject(IXmlWriter* writer, const CQuirCustomObject& record)
{
    if (record.Property.empty())
        return ZEM_E_FAIL;
    // Attributes belong to the start tag, so both must be written before the first Property child.
    if (WriteAttributeString(writer, u"AppName", record.AppName) != 0 ||
        WriteAttributeString(writer, u"AppVersion", record.AppVersion) != 0)
        return ZEM_E_FAIL;
    for (const auto& property : record.Property) {
        if (!property)
            continue;
        if (writer->StartElement(u"Property") != 0 || WriteAttributeString(writer, u"Type", property->First) != 0 ||
            WriteAttributeString(writer, u"Data", property->Second) != 0 || writer->EndElement(u"Property") != 0)
            return ZEM_E_FAIL;
    }
    return ZEM_OK;
}

}  // namespace

// Must run while the unit's start tag is still open. Any failure of the writer comes back as
// ZEM_E_FAIL, whatever its own code was.
int32_t WriteGraphicAttributes(IXmlWriter* writer, const CQuirGraphic& unit, const CQuirFileContext* context)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    if (WriteObjectIdAttribute(writer, unit.ID, context) != 0)
        return ZEM_E_FAIL;
    if (unit.Name && !unit.Name->IsEmpty() && WriteAttributeString(writer, u"Name", *unit.Name) != 0)
        return ZEM_E_FAIL;
    // Visible units get no attribute, so only the exception is stored.
    if (unit.Invisible && WriteAttributeText(writer, u"Invisible", u"true") != 0)
        return ZEM_E_FAIL;
    if (AlphaWritten(unit.Alpha)) {
        int32_t code = writer->BeginAttribute(u"Alpha");
        if (code == 0)
            code = writer->WriteDouble(unit.Alpha);
        // EndAttribute stands first in the condition so that it is called even after a failed
        // write; either failure ends the method.
        if (writer->EndAttribute() != 0 || code != 0)
            return ZEM_E_FAIL;
    }
    return ZEM_OK;
}

// Writes Actions, Annot and CustomObject in that order. Unlike WriteGraphicAttributes it passes on
// the first failing code unchanged, and the element being written is then left open.
int32_t WriteGraphicChildren(IXmlWriter* writer, const CQuirGraphic& unit, int32_t subset, int32_t version)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    int32_t code = 0;
    // Actions only when some operation passes the target's gates.
    if (HasWritableActions(unit.Actions.get(), subset, version)) {
        if ((code = writer->StartElement(u"Actions")) != 0 ||
            (code = WriteUnitActionsContent(writer, *unit.Actions, unit.GetFileContext(), subset, version)) != 0 ||
            (code = writer->EndElement(u"Actions")) != 0)
            return code;
    }
    if (unit.Annot) {
        if ((code = writer->StartElement(u"Annot")) != 0 ||
            (code = WriteUnitAnnotContent(writer, *unit.Annot, subset)) != 0 ||
            (code = writer->EndElement(u"Annot")) != 0)
            return code;
    }
    // Custom objects need a version above 0x100 and a subset other than 1: subset 16 at 0x101
    // writes them, subset 16 at 0x100 does not. Leaving them out is not an error.
    if (subset == 1 || version <= 0x100)
        return ZEM_OK;
    for (const auto& record : unit.CustomObject) {
        if (!record)
            continue;
        if ((code = writer->StartElement(u"CustomObject")) != 0 || (code = WriteCustomObject(writer, *record)) != 0 ||
            (code = writer->EndElement(u"CustomObject")) != 0)
            return code;
    }
    return ZEM_OK;
}

// Types 16 and 17 are barred from subset 1 at any version. Type 21 needs subset 16 and at least
// 0x101; type 22 needs at least 0x101 and any subset but 1. Other types go everywhere, so a new
// restricted type needs its own case.
bool IsUnitPlaceable(const CQuirGraphic* unit, int32_t subset, int32_t version)
{
    if (!unit)
        return false;
    switch (unit->GetResourceType()) {
    case 16:
    case 17:
        return subset != 1;
    case 21:
        return subset == 16 && version >= 0x101;
    case 22:
        return version >= 0x101 && subset != 1;
    default:
        return true;
    }
}

int32_t WriteGraphicUnitAttributes(IXmlWriter* writer, CQuirUnitAdapter* unit)
{
    const CQuirGraphic* graphic = GraphicOf(unit);
    // A null writer is reported first, even when the unit is unusable too.
    if (!writer)
        return ZEM_E_INVALID_ARG;
    return graphic ? WriteGraphicAttributes(writer, *graphic, graphic->GetFileContext()) : ZEM_E_FAIL;
}

int32_t WriteGraphicUnitChildren(CQuirUnitAdapter* unit, IXmlWriter* writer, int32_t subset, int32_t version)
{
    const CQuirGraphic* graphic = GraphicOf(unit);
    if (!writer)
        return ZEM_E_INVALID_ARG;
    return graphic ? WriteGraphicChildren(writer, *graphic, subset, version) : ZEM_E_FAIL;
}

// Here the adapter's owner is the page object, not the graphic. The answer depends on the unit it
// holds, and an object without a unit is not writable.
bool IsPageObjectWritable(CQuirUnitAdapter* pageObject, int32_t subset, int32_t version)
{
    const auto* object = pageObject ? dynamic_cast<const CQuirPageObject*>(pageObject->GetOwner()) : nullptr;
    return object && IsUnitPlaceable(object->Unit, subset, version);
}

// start is the last number taken, not the first to give out: with 100 the first new ID is 101.
void InitIdMap(int32_t start, QuirIdMap& map)
{
    map.next = start;
    map.renumbered.clear();
}

// Forgets the pairs but keeps next, so numbers given out later don't repeat earlier ones.
void ResetIdMap(QuirIdMap& map) { map.renumbered.clear(); }

void DestroyIdMap(QuirIdMap& map) { map.renumbered.clear(); }

int32_t AllocateMappedId(int32_t oldId, QuirIdMap& map)
{
    const int32_t fresh = ++map.next;
    // emplace keeps the first pair for an old ID. If ID 5 is allocated twice and gets 101 and 102,
    // RemapObjectID(5) still gives 101.
    map.renumbered.emplace(oldId, fresh);
    return fresh;
}

int32_t RemapObjectID(int32_t id, const QuirIdMap& map)
{
    auto found = map.renumbered.find(id);
    // An ID that was never renumbered is returned as it is, so references to objects outside the
    // map keep their target.
    return found == map.renumbered.end() ? id : found->second;
}

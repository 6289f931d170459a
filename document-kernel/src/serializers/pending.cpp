// Operations declared for work still to come: each answers "not supported"
// (7), null, false or nothing until its code lands.
#include "serializers/PartNaming.h"
#include "serializers/TreeEnumerator.h"
#include "serializers/UnitWriters.h"
#include "zem/ZemResult.h"

namespace {

// What an operation returning a reference hands out meanwhile.
template <typename T>
T& PendingValue()
{
    static T value;
    return value;
}

}  // namespace

void EnsureBlockIndex(CQuirLayer* layer) {}
void DropBlockIndex(CQuirLayer* layer) {}
int32_t WriteGraphicUnitAttributes(IXmlWriter* writer, CQuirUnitAdapter* unit) { return ZEM_E_PENDING; }
int32_t WriteGraphicUnitChildren(CQuirUnitAdapter* unit, IXmlWriter* writer, int32_t subset, int32_t version)
{
    return ZEM_E_PENDING;
}
bool IsPageObjectWritable(CQuirUnitAdapter* pageObject, int32_t subset, int32_t version) { return false; }
void InitIdMap(int32_t start, QuirIdMap& map) {}
void ResetIdMap(QuirIdMap& map) {}
void DestroyIdMap(QuirIdMap& map) {}
int32_t AllocateMappedId(int32_t oldId, QuirIdMap& map) { return 0; }
int32_t RemapObjectID(int32_t id, const QuirIdMap& map) { return 0; }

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

CQuirTreeEnumerator::CQuirTreeEnumerator() {}
CQuirTreeEnumerator::CQuirTreeEnumerator(void* layers) {}
CQuirTreeEnumerator::CQuirTreeEnumerator(void* layers, int32_t kindFilter) {}
CQuirTreeEnumerator::~CQuirTreeEnumerator() {}
bool CQuirTreeEnumerator::MoveNext() { return false; }
CQuirPageObject* CQuirTreeEnumerator::Current() const { return nullptr; }
const CFloatMatrix& CQuirTreeEnumerator::CurrentMatrix() { return PendingValue<CFloatMatrix>(); }
void CQuirTreeEnumerator::SetDeep(bool deep) {}
bool CQuirTreeEnumerator::GetDeep() const { return false; }
CQuirPageBlock* FindBlockByAnchorName(const char16_t* name, CQuirLayer* layer, CQuirPageObject** object)
{
    return nullptr;
}
CQuirPageBlock* FindBlockHolding(CQuirLayer* layer, CQuirPageObject* pageObject) { return nullptr; }
void EnsureBlockIndex(CQuirLayer* layer) {}
void DropBlockIndex(CQuirLayer* layer) {}
int32_t ResolveLayerDrawParam(CQuirLayer* layer, CQuirResourceHolder* resources) { return ZEM_E_PENDING; }
CQuirPage* GetPageOfLayer(CQuirLayer* layer) { return nullptr; }
CGeoRect GetClipRecordBounds(const void* record) { return CGeoRect(); }
void GetClipSetBounds(const CQuirClips* clips, CGeoRect& bounds) {}
int32_t BindClipSet(CQuirClips* clips, CQuirResourceHolder* resources, CQuirDrawParam* defaultDrawParam)
{
    return ZEM_E_PENDING;
}
bool ClipSetsEqual(const CQuirClips* a, const CQuirClips* b) { return false; }
IZemRenderPath* BuildClipDevicePath(CQuirClips* clips, int32_t index, IZemRenderDevice* device,
                                    const CFloatMatrix& matrix)
{
    return nullptr;
}
bool ClipSetContainsPoint(CQuirClips* clips, IZemRenderDevice* device, double x, double y) { return false; }
IZemRenderRegion* BuildClipUnionRegion(CQuirClips* clips, IZemRenderDevice* device, const CFloatMatrix& matrix)
{
    return nullptr;
}
void ApplyClipSet(CQuirClips* clips, IZemRenderDevice* device, const CFloatMatrix& matrix) {}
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

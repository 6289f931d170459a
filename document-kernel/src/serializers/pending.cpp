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

int32_t ComparePartNames(const char16_t* a, const char16_t* b) { return ZEM_E_PENDING; }
CQuirPartNameRegistry::CQuirPartNameRegistry(IXdaPackage* package) {}
CQuirPartNameRegistry::~CQuirPartNameRegistry() {}
void CQuirPartNameRegistry::SetBaseFolder(const char16_t* folder) {}
const CWideString& CQuirPartNameRegistry::GetBaseFolder() const { return PendingValue<CWideString>(); }
int32_t CQuirPartNameRegistry::Register(const char16_t* name) { return ZEM_E_PENDING; }
void CQuirPartNameRegistry::Clear() {}
int32_t NamePagePart(CQuirPartNameRegistry& registry, int32_t pageNumber, CWideString& name) { return ZEM_E_PENDING; }
int32_t NameTemplatePagePart(CQuirPartNameRegistry& registry, int32_t templatesBefore, CWideString& name)
{
    return ZEM_E_PENDING;
}
int32_t NameResourceFolder(CQuirPartNameRegistry& registry, const char16_t* owningPart, CWideString& name)
{
    return ZEM_E_PENDING;
}
int32_t NameResourcePart(CQuirPartNameRegistry& registry, const char16_t* folder, CWideString& name)
{
    return ZEM_E_PENDING;
}
int32_t NameImageItem(CQuirPartNameRegistry& registry, const char16_t* folder, int32_t id, const char16_t* ext,
                      CWideString& name)
{
    return ZEM_E_PENDING;
}
int32_t NameMediaItem(CQuirPartNameRegistry& registry, const char16_t* folder, int32_t id, const char16_t* ext,
                      CWideString& name)
{
    return ZEM_E_PENDING;
}
int32_t NameFontItem(CQuirPartNameRegistry& registry, const char16_t* folder, int32_t id, const char16_t* ext,
                     CWideString& name)
{
    return ZEM_E_PENDING;
}
int32_t NameFontClusterItem(CQuirPartNameRegistry& registry, const char16_t* folder, int32_t number, CWideString& name)
{
    return ZEM_E_PENDING;
}
int32_t NameSignaturePart(CQuirPartNameRegistry& registry, int32_t number, CWideString& name) { return ZEM_E_PENDING; }
int32_t NameStyleTablePart(CQuirPartNameRegistry& registry, const char16_t* folder, CWideString& name)
{
    return ZEM_E_PENDING;
}
int32_t NameStructureRootPart(CQuirPartNameRegistry& registry, CWideString& name) { return ZEM_E_PENDING; }
int32_t NameFormsPart(CQuirPartNameRegistry& registry, CWideString& name) { return ZEM_E_PENDING; }
int32_t NameFormDataPart(CQuirPartNameRegistry& registry, const char16_t* formName, bool defaultData, CWideString& name)
{
    return ZEM_E_PENDING;
}
int32_t NameSecurityPart(CQuirPartNameRegistry& registry, CWideString& name) { return ZEM_E_PENDING; }
int32_t NameExtensionPart(CQuirPartNameRegistry& registry, const char16_t* extensionName, CWideString& name)
{
    return ZEM_E_PENDING;
}
int32_t NameLaunchFileItem(CQuirPartNameRegistry& registry, const char16_t* ext, CWideString& name)
{
    return ZEM_E_PENDING;
}
int32_t NameCoverItem(CQuirPartNameRegistry& registry, const char16_t* docId, const char16_t* ext, CWideString& name)
{
    return ZEM_E_PENDING;
}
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

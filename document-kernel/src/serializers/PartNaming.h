#pragma once
// CQuirPartNameRegistry: names new parts and items inside the package of one
// opened file and remembers the names handed out (compared ignoring the case
// of A-Z), so two new parts never share a name. The naming operations answer
// 0 with the name in `name`, 8 when registration runs out of memory, 1 when
// every candidate of a retried pattern is taken, 5 when a caller's text
// (a name, an extension or a DocID) holds "/", "\" or "..".
#include <cstdint>
#include <set>
#include <string>

#include "base/WideString.h"

class IXdaPackage;

// Orders names ignoring the case of A-Z only; null before any other.
int32_t ComparePartNames(const char16_t* a, const char16_t* b);

class CQuirPartNameRegistry {
public:
    explicit CQuirPartNameRegistry(IXdaPackage* package);
    ~CQuirPartNameRegistry();
    CQuirPartNameRegistry(const CQuirPartNameRegistry&) = delete;
    CQuirPartNameRegistry& operator=(const CQuirPartNameRegistry&) = delete;

    // The folder of the document's parts, ending in "/".
    void SetBaseFolder(const char16_t* folder);
    const CWideString& GetBaseFolder() const;
    int32_t Register(const char16_t* name);
    void Clear();

    // Held by the package or handed out already (case of A-Z ignored).
    bool IsTaken(const std::u16string& name) const;
    // The first free candidate of make(0), make(2) ... make(9999), written to
    // `name` and registered (as `registered(candidate)` when given); 1 when
    // every candidate is taken.
    template <typename Make>
    int32_t NameFree(Make make, CWideString& name);

private:
    struct NameOrder {
        bool operator()(const std::u16string& a, const std::u16string& b) const
        {
            return ComparePartNames(a.c_str(), b.c_str()) < 0;
        }
    };
    IXdaPackage* m_package;
    CWideString m_baseFolder;
    std::set<std::u16string, NameOrder> m_names;
};

int32_t NamePagePart(CQuirPartNameRegistry& registry, int32_t pageNumber, CWideString& name);
int32_t NameTemplatePagePart(CQuirPartNameRegistry& registry, int32_t templatesBefore, CWideString& name);
// `name` receives the folder's own name; the full folder is registered.
int32_t NameResourceFolder(CQuirPartNameRegistry& registry, const char16_t* owningPart, CWideString& name);
int32_t NameResourcePart(CQuirPartNameRegistry& registry, const char16_t* folder, CWideString& name);
int32_t NameImageItem(CQuirPartNameRegistry& registry, const char16_t* folder, int32_t id, const char16_t* ext,
                      CWideString& name);
int32_t NameMediaItem(CQuirPartNameRegistry& registry, const char16_t* folder, int32_t id, const char16_t* ext,
                      CWideString& name);
int32_t NameFontItem(CQuirPartNameRegistry& registry, const char16_t* folder, int32_t id, const char16_t* ext,
                     CWideString& name);
int32_t NameFontClusterItem(CQuirPartNameRegistry& registry, const char16_t* folder, int32_t number,
                            CWideString& name);
// Not registered.
int32_t NameSignaturePart(CQuirPartNameRegistry& registry, int32_t number, CWideString& name);
int32_t NameStyleTablePart(CQuirPartNameRegistry& registry, const char16_t* folder, CWideString& name);
int32_t NameStructureRootPart(CQuirPartNameRegistry& registry, CWideString& name);
int32_t NameFormsPart(CQuirPartNameRegistry& registry, CWideString& name);
int32_t NameFormDataPart(CQuirPartNameRegistry& registry, const char16_t* formName, bool defaultData,
                         CWideString& name);
int32_t NameSecurityPart(CQuirPartNameRegistry& registry, CWideString& name);
// Whether a name given for a part reaches out of its folder ("/", "\\" or "..").
bool PartNameLeavesFolder(const char16_t* name);
int32_t NameExtensionPart(CQuirPartNameRegistry& registry, const char16_t* extensionName, CWideString& name);
int32_t NameLaunchFileItem(CQuirPartNameRegistry& registry, const char16_t* ext, CWideString& name);
// At the package root, not under the base folder.
int32_t NameCoverItem(CQuirPartNameRegistry& registry, const char16_t* docId, const char16_t* ext,
                      CWideString& name);

// A part path as a part below `folder` (ending in '/') names it: relative
// when the path lies below the folder, else as it is.
std::u16string PathRelativeToFolder(const CWideString& path, const std::u16string& folder);

#pragma once
// Resource parts and the containers that hold them: lookup of a resource by
// kind and ID up the chain of containers (a page's part, the document's,
// the public one), the loading of parts, their font lists and the script
// engine of script resources. Kinds 1-22 as listed in model/QuirIds.h; kind
// 0 is every kind.
#include <cstdint>
#include <map>
#include <vector>

#include "base/WideString.h"
#include "model/QuirNode.h"

class CQuirDocument;
class CQuirResourceObject;
class CQuirResourceGroup;
class CQuirResourcePart;
class CZemScriptEngine;
struct ZemFontRequest;

using QuirResourceTable = std::map<int32_t, CQuirResourceObject*>;

// What the two classes share: the lookup interface (CastTo 62), the security
// segment whose key applies, the container asked next and the owning document.
class CQuirResourceHolder : public CQuirNode {
public:
    virtual void SetSegment(int32_t segment) = 0;
    virtual int32_t GetFontRequests(ZemFontRequest** requests, int32_t* count) = 0;
    virtual void CollectFilePaths(std::vector<CWideString>& paths) = 0;
    virtual CQuirResourcePart* FindOwnerPart(int32_t id, int32_t kind) = 0;
    virtual CQuirResourceObject* Find(int32_t id, int32_t kind) = 0;
    virtual CQuirResourceObject* FindFontCluster(int32_t id) = 0;

    int32_t GetSegment() const { return m_segment; }
    CQuirResourceHolder* GetParentContainer() const { return m_parentContainer; }
    CQuirDocument* GetOwner() const { return m_owner; }

protected:
    int32_t m_segment = 0;
    CQuirResourceHolder* m_parentContainer = nullptr;
    CQuirDocument* m_owner = nullptr;
};

class CQuirResourceContainer final : public CQuirResourceHolder {
public:
    CQuirResourceContainer(CQuirNode* parent, const char16_t* folder, CQuirResourceHolder* parentContainer);
    ~CQuirResourceContainer() override;

    int32_t GetKind() const override;
    void SetSegment(int32_t segment) override;
    int32_t GetFontRequests(ZemFontRequest** requests, int32_t* count) override;
    void CollectFilePaths(std::vector<CWideString>& paths) override;
    CQuirResourcePart* FindOwnerPart(int32_t id, int32_t kind) override;
    CQuirResourceObject* Find(int32_t id, int32_t kind) override;
    CQuirResourceObject* FindFontCluster(int32_t id) override;
};

class CQuirResourcePart final : public CQuirResourceHolder {
public:
    CQuirResourcePart(CQuirResourceContainer* container, const char16_t* partPath,
                      CQuirResourceHolder* parentContainer);
    ~CQuirResourcePart() override;

    int32_t GetKind() const override { return 33; }
    void SetSegment(int32_t segment) override;
    int32_t GetFontRequests(ZemFontRequest** requests, int32_t* count) override;
    void CollectFilePaths(std::vector<CWideString>& paths) override;
    CQuirResourcePart* FindOwnerPart(int32_t id, int32_t kind) override;
    CQuirResourceObject* Find(int32_t id, int32_t kind) override;
    CQuirResourceObject* FindFontCluster(int32_t id) override;
};

// One font of a part or container; both strings are new[].
struct QuirFontListRecord {
    char16_t* fontName;
    char16_t* substituteName;  // for fonts without an embedded font
    uint8_t hasEmbeddedFont;
    int32_t encoding;
};

CQuirResourceObject* LookupResource(CQuirResourceHolder* container, int32_t kind, int32_t id);
CQuirResourceObject* FindFontClusterUp(CQuirResourceHolder* container, int32_t id);
QuirResourceTable* GetResourceTable(CQuirResourcePart* part, int32_t kind);
QuirResourceTable* GetOrCreateKindTable(int32_t kind, CQuirResourcePart* part);
int32_t LoadParts(CQuirResourceContainer* container, const std::vector<CWideString>* paths);
int32_t LoadPart(CQuirResourcePart* part);
const CWideString& GetBaseFolder(CQuirResourcePart* part);
void SetBaseLoc(const char16_t* text, CQuirResourcePart* part);
void CollectPartPaths(CQuirResourceContainer* container, std::vector<CWideString>& paths);
int32_t GetFontList(CQuirResourceHolder* holder, QuirFontListRecord** records, int32_t* count);
void FreeFontList(int32_t count, QuirFontListRecord* records);
// JavaScript (language 0) only; null otherwise or when the engine cannot start.
CZemScriptEngine* CreateScriptEngine(int32_t languageType, CQuirDocument* document);
double ScriptValueToNumber(uint64_t value);

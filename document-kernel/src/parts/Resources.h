#pragma once
// Resource parts and the containers that hold them: lookup of a resource by
// kind and ID up the chain of containers (a page's part, the document's,
// the public one), the loading of parts, their font lists and the script
// engine of script resources. Kinds 1-22 as listed in model/QuirIds.h; kind
// 0 is every kind.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/WideString.h"
#include "model/QuirNode.h"
#include "zem/QuirResources.h"

class CQuirDocument;
class CQuirResourceObject;
class CQuirResourceGroup;
class CQuirResourcePart;
class CZemScriptEngine;
struct CQuirResPart;
struct ZemFontRequest;

using QuirResourceTable = std::map<int32_t, CQuirResourceObject*>;

// IQuirResource over one resource object of a part: its kind, ID and tag.
class CQuirResourceView final : public IQuirResource {
public:
    explicit CQuirResourceView(CQuirResourceObject* object) : m_object(object) {}
    void* CastTo(int32_t id) override;
    int32_t GetResourceKind() override;
    int32_t GetID() override;
    int32_t GetTag() override { return m_tag; }
    void SetTag(int32_t tag) override { m_tag = tag; }
    CQuirResourceObject* GetObject() const { return m_object; }

private:
    CQuirResourceObject* m_object;
    int32_t m_tag = 0;
};

// What the two classes share: the lookup interface (CastTo 62), the security
// segment whose key applies, the container asked next and the owning document.
class CQuirResourceHolder : public CQuirNode, public IQuirResourceLookup, public IQuirResourceFactory {
public:
    // The factory (parts/ResourceEditing.cpp): new objects enter the part
    // FactoryPart gives (null: none is made).
    IQuirObject* CreateResource(int32_t kind) override;
    IQuirObject* CreateGraphicUnit(int32_t kind) override;
    IQuirObject* CreateFormField(int32_t type) override;
    virtual CQuirResourcePart* FactoryPart() = 0;
    // Adds a resource made elsewhere to the last part (a container makes one
    // when it has none) with AddResource's steps.
    virtual int32_t AddResource(std::unique_ptr<CQuirResourceObject> resource, bool keepPending) = 0;
    // Takes the resource out of every part holding it (a container: then its
    // parent); with keepFile clear its files go from the package at the next
    // save. True when one held it.
    virtual bool RemoveResource(int32_t kind, int32_t id, bool keepFile) = 0;

    virtual void SetSegment(int32_t segment) = 0;
    virtual int32_t GetFontRequests(ZemFontRequest** requests, int32_t* count) = 0;
    virtual void CollectFilePaths(std::vector<CWideString>& paths) = 0;
    virtual CQuirResourcePart* FindOwnerPart(int32_t id, int32_t kind) = 0;
    virtual CQuirResourceObject* Find(int32_t id, int32_t kind) = 0;
    virtual CQuirResourceObject* FindFontCluster(int32_t id) = 0;

    // The lookup interface.
    IQuirResource* FindResource(int32_t id, int32_t kind) override;
    bool HasResource(int32_t id) override;
    bool HasObject(IQuirObject* object) override;
    bool HasFont(IQuirObject* object) override;
    int32_t GetItemRecords(QuirItemLocation** records, int32_t* count) override;
    void FreeRecords(QuirItemLocation* records) override { delete[] records; }

    // The view of an object this holder's parts hold; null for others.
    virtual IQuirResource* ViewOf(CQuirResourceObject* object) = 0;

    int32_t GetSegment() const { return m_segment; }
    CQuirResourceHolder* GetParentContainer() const { return m_parentContainer; }
    CQuirDocument* GetOwner() const { return m_owner; }
    void SetOwner(CQuirDocument* owner) { m_owner = owner; }

protected:
    int32_t m_segment = 0;
    CQuirResourceHolder* m_parentContainer = nullptr;
    CQuirDocument* m_owner = nullptr;
};

class CQuirResourceContainer final : public CQuirResourceHolder,
                                     public IQuirResourcePartList,
                                     public IQuirResourcePartListEdit {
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
    IQuirResource* ViewOf(CQuirResourceObject* object) override;

    void* CastTo(int32_t id) override;
    int32_t GetCount() override;
    IQuirResource* GetAt(int32_t index) override;
    int32_t GetPartCount() override { return static_cast<int32_t>(m_parts.size()); }
    IQuirResourceLookup* GetPart(int32_t index) override;

    CQuirResourcePart* FactoryPart() override { return EnsureResourcePart(); }
    int32_t AddResource(std::unique_ptr<CQuirResourceObject> resource, bool keepPending) override;
    bool RemoveResource(int32_t kind, int32_t id, bool keepFile) override;
    int32_t AddResourcePart(int32_t index, IQuirResourceLookup** part) override;
    int32_t RemoveResourcePart(int32_t index) override;
    // The last part; a new one (AddResourcePart at 0) when there is none.
    CQuirResourcePart* EnsureResourcePart();

    const CWideString& GetFolder() const { return m_folder; }
    // Takes the part over; false without memory (the part is then destroyed).
    bool AddPart(std::unique_ptr<CQuirResourcePart> part);
    CQuirResourcePart* PartAt(int32_t index) const
    {
        return index >= 0 && static_cast<size_t>(index) < m_parts.size() ? m_parts[static_cast<size_t>(index)].get()
                                                                          : nullptr;
    }

private:
    CWideString m_folder;
    std::vector<std::unique_ptr<CQuirResourcePart>> m_parts;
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
    IQuirResource* ViewOf(CQuirResourceObject* object) override;

    void* CastTo(int32_t id) override;
    int32_t GetCount() override;
    IQuirResource* GetAt(int32_t index) override;

    const CWideString& GetPartPath() const { return m_partPath; }
    int32_t GetMemberSegment() const { return m_memberSegment; }
    // The part's own security segment, set before it is read.
    void SetPartSegment(int32_t segment) { m_segment = segment; }
    // The groups read from the part; null before it is read.
    CQuirResPart* GetContent() const { return m_content.get(); }
    // A part that failed to read keeps what it read for lookups but is never
    // written back from it: a save carries the part's stored bytes.
    bool IsLoadFailed() const { return m_loadFailed; }

    // LoadPart's steps: the groups taken over, then every member entered in
    // the ID tables (a duplicate ID reported as 1171, level 2).
    void SetContent(std::unique_ptr<CQuirResPart> content);
    void SetLoadFailed(bool failed) { m_loadFailed = failed; }
    int32_t RegisterMembers();
    // The member of `kind` and `id` taken out of its group and the ID tables
    // and destroyed; false when the part holds none. Files it keeps beside
    // the part stay in the package.
    bool RemoveResource(int32_t kind, int32_t id);
    bool RemoveResource(int32_t kind, int32_t id, bool keepFile) override;
    CQuirResourcePart* FactoryPart() override { return this; }
    // Enters the resource into the group of its kind (made when missing) and
    // the ID tables; unless keepPending it waits for the next save to store
    // its files, and a font takes the part's BaseLoc as its folder. 8 for a
    // null resource or without memory, 1 for a kind above 22.
    int32_t AddResource(std::unique_ptr<CQuirResourceObject> resource, bool keepPending) override;

    // What the next save stores for the part: whether it changed (its
    // members or its list), the resources whose files it stores and the
    // files of removed resources it deletes. ClearEdits after a save.
    bool IsEdited() const { return m_edited; }
    void MarkEdited() { m_edited = true; }
    const std::vector<CQuirResourceObject*>& PendingResources() const { return m_pending; }
    const std::vector<CWideString>& RemovedFiles() const { return m_removedFiles; }
    void ClearEdits();

    QuirResourceTable& IdTable() { return m_idTable; }
    QuirResourceTable* KindTable(int32_t kind);
    QuirResourceTable* EnsureKindTable(int32_t kind);
    CWideString& BaseLoc() { return m_baseLoc; }
    bool& BaseLocResolved() { return m_baseLocResolved; }

private:
    CWideString m_partPath;
    int32_t m_memberSegment = 0;
    std::unique_ptr<CQuirResPart> m_content;
    QuirResourceTable m_idTable;
    std::array<std::unique_ptr<QuirResourceTable>, 22> m_kindTables;
    std::map<CQuirResourceObject*, std::unique_ptr<CQuirResourceView>> m_views;
    CWideString m_baseLoc;
    bool m_baseLocResolved = false;
    bool m_loadFailed = false;
    bool m_edited = false;
    std::vector<CQuirResourceObject*> m_pending;
    std::vector<CWideString> m_removedFiles;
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
// The DrawParams of a read part that name a relative DrawParam (not
// themselves) get it from the part's chain of containers (null when none).
void BindResourceDrawParams(CQuirResourcePart* part);
QuirResourceTable* GetResourceTable(CQuirResourcePart* part, int32_t kind);
QuirResourceTable* GetOrCreateKindTable(int32_t kind, CQuirResourcePart* part);
int32_t LoadParts(CQuirResourceContainer* container, const std::vector<CWideString>* paths);
int32_t LoadPart(CQuirResourcePart* part);
const CWideString& GetBaseFolder(CQuirResourcePart* part);
// A package path named by a member of the part, made absolute against the
// part's base folder (else the part's own folder); absolute paths stay.
void ResolvePartItemName(CWideString& name, CQuirResourcePart* part);
void SetBaseLoc(const char16_t* text, CQuirResourcePart* part);
void CollectPartPaths(CQuirResourceContainer* container, std::vector<CWideString>& paths);
int32_t GetFontList(CQuirResourceHolder* holder, QuirFontListRecord** records, int32_t* count);
void FreeFontList(int32_t count, QuirFontListRecord* records);
// JavaScript (language 0) only; null otherwise or when the engine cannot start.
CZemScriptEngine* CreateScriptEngine(int32_t languageType, CQuirDocument* document);
double ScriptValueToNumber(uint64_t value);

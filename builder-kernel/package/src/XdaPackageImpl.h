#pragma once
// CXdaPackage: the package object behind IXdaPackage.
//
// Container states: 0 closed, 1 named file, 2 caller's memory block,
// 3 caller's stream, 4 new package in a private temporary file, 5 new package
// in memory. The package owns its entries, whose records hold the item data;
// the path map and the item tree index them. Item data written since the last
// save is staged in private temporary files ("~~XDA...") or, for a new
// package, written straight into its container (streaming).
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "XdaEntry.h"
#include "XdaHeader.h"
#include "XdaItemRecord.h"
#include "XdaPathMap.h"
#include "base/RWLock.h"
#include "base/WideString.h"
#include "package/XdaPackage.h"

// A temporary data stream with the name of its file (empty in memory).
struct XdaSaveRecord;

struct XdaTempStream {
    IEosStream* stream = nullptr;
    CWideString path;
};

enum XdaContainerState : int32_t {
    XDA_STATE_CLOSED = 0,
    XDA_STATE_FILE = 1,
    XDA_STATE_MEMORY = 2,
    XDA_STATE_CALLER_STREAM = 3,
    XDA_STATE_NEW_TEMP_FILE = 4,
    XDA_STATE_NEW_MEMORY = 5,
};

class CXdaPackage final : public IXdaPackage
{
public:
    CXdaPackage(const XdaPackageParams& params, const CWideString& tempFolder, const CWideString& resourceFolder);
    ~CXdaPackage() override;
    CXdaPackage(const CXdaPackage&) = delete;
    CXdaPackage& operator=(const CXdaPackage&) = delete;

    int32_t Create(const char16_t* path, uint32_t subset, int32_t version, int32_t offsetWidth,
                   int32_t headerFlag) override;
    int32_t OpenStream(IEosStream* stream, uint8_t readOnly) override;
    int32_t OpenFile(const char16_t* path, uint8_t readOnly) override;
    int32_t OpenMemory(const void* data, int64_t length, uint32_t entryLimit) override;
    int32_t OpenStreamUpTo(IEosStream* stream, uint32_t entryLimit) override;
    int32_t OpenFileUpTo(const char16_t* path, uint32_t entryLimit) override;
    int32_t Close() override;
    int32_t Save(uint8_t incremental, uint8_t merge) override;
    int32_t SaveAs(const char16_t* path, uint8_t incremental, uint8_t merge) override;
    uint8_t IsModified() override;
    int32_t GetContainerData(void* buffer, int64_t* size) override;
    int32_t AddItemFromStream(const char16_t* path, IEosStream* source, const XdaEcsPair* ecs, int32_t ecsCount,
                              uint8_t mark) override;
    int32_t AddItemFromMemory(const char16_t* path, const void* data, int64_t length, const XdaEcsPair* ecs,
                              int32_t ecsCount, uint8_t mark) override;
    int32_t AddItemFromFile(const char16_t* path, const char16_t* sourcePath, const XdaEcsPair* ecs,
                            int32_t ecsCount, uint8_t mark) override;
    int32_t RemoveItem(const char16_t* path) override;
    int32_t ReplaceItemFromStream(const char16_t* path, IEosStream* source, const XdaEcsPair* ecs,
                                  int32_t ecsCount, uint8_t mark) override;
    int32_t ReplaceItemFromMemory(const char16_t* path, const void* data, int64_t length, const XdaEcsPair* ecs,
                                  int32_t ecsCount, uint8_t mark) override;
    int32_t ReplaceItemFromFile(const char16_t* path, const char16_t* sourcePath, const XdaEcsPair* ecs,
                                int32_t ecsCount, uint8_t mark) override;
    int32_t AppendItemFromStream(const char16_t* path, IEosStream* source, const XdaEcsPair* ecs,
                                 int32_t ecsCount, uint8_t mark) override;
    int32_t AppendItemFromMemory(const char16_t* path, const void* data, int64_t length, const XdaEcsPair* ecs,
                                 int32_t ecsCount, uint8_t mark) override;
    int32_t AppendItemFromFile(const char16_t* path, const char16_t* sourcePath, const XdaEcsPair* ecs,
                               int32_t ecsCount, uint8_t mark) override;
    int32_t AddItemEcs(const char16_t* path, const XdaEcsPair* ecs, int32_t ecsCount) override;
    int32_t AddStoredItemOf(IXdaPackage& source, const char16_t* path, uint8_t mark) override;
    uint8_t GetItemMark(const char16_t* path) override;
    int32_t ReadItem(const char16_t* path, void* buffer, int64_t* size, uint32_t entryLimit,
                     XdaKeyInfo* keyInfo) override;
    int32_t OpenItem(const char16_t* path, IEosStream** stream, uint32_t entryLimit, XdaKeyInfo* keyInfo,
                     uint8_t assemble) override;
    int32_t ExtractItem(const char16_t* path, CWideString& filePath, uint32_t entryLimit,
                        XdaKeyInfo* keyInfo) override;
    int32_t ReleaseItem(const char16_t* path) override;
    uint32_t GetPackageVersion() override;
    uint32_t GetEntryCount() override;
    int32_t GetPathKind(const char16_t* path) override;
    int32_t ListItems(const char16_t* folder, std::vector<CWideString>& items) override;
    CXdaPathNode* FindNode(const char16_t* path) override;
    int32_t GetItemInfoByPath(XdaItemInfo& info, const char16_t* path, uint32_t entryLimit) override;
    int32_t GetItemInfo(XdaItemInfo& info, CXdaPathNode* node, uint32_t entryLimit) override;
    int32_t GetItemLocation(const char16_t* path, int64_t* offset, int64_t* size) override;
    int32_t GetSchemaPath(CWideString& path) override;
    int32_t SetSubsetAndVersion(uint32_t subset, int32_t version) override;
    int32_t SetSchemaFile(const char16_t* path) override;
    int32_t SetEntryMode(uint32_t mode) override;
    int32_t CheckItems(uint8_t all) override;
    int32_t SelectItemId(const char16_t* path) override;
    void ResetItemId() override;
    int32_t ListItemsAfter(const char16_t* after, uint32_t count, std::vector<CWideString>& items) override;

    // Services for the entries and the record collection (called under the lock).
    void NextIdentifier(int32_t& identifier, int32_t& sequence);
    // The newest staging stream, open and positioned at its end.
    int32_t GetStagingStream(IEosStream** stream);
    // Records are added without flushing their file streams: what the newest
    // staging stream and a streaming entry's container hold in their windows
    // is written to their files before record data is read through a second handle.
    int32_t SettleStagedData();
    // A new "~~XDA" temporary file stream (closed), or a memory stream without temp folder.
    int32_t CreateTempDataStream(XdaTempStream& temp);
    // A temporary file that holds staged data until the next save or close.
    void KeepSpillFile(const XdaTempStream& temp);
    // packed: the plain data is already compressed; a deflate layer applied
    // to it first keeps it in stored blocks.
    int32_t BuildEcsChain(CXdaItem& holder, const XdaEcsPair* pairs, int32_t count, bool memory,
                          bool packed = false);
    bool HasNoTempFolder() const { return m_noTempFolder != 0; }
    bool IsFlat() const { return m_flat != 0; }
    int32_t GetDocumentVersion() const { return m_docVersion; }
    int32_t GetWidth() const { return m_width; }
    std::vector<CXdaEntry*>& Entries() { return m_entries; }
    XdaPathMap& PathMap() { return m_pathMap; }
    // The record list of the record's path, made when missing; the record then
    // shares the map's copy of its path. Throws std::bad_alloc.
    XdaRecordList& PathListOf(CXdaItemRecord* record);
    // The entries' rows (read from a file, or streamed: CXdaEntry::CompactLast)
    // made records again and listed by the path map: called before the map or
    // the entries' records are used otherwise than to read items, list them
    // or add new ones. 0 or XDA_E_NO_MEMORY.
    int32_t ExpandRows();
    // Locates a record's data in its entry: 5061 for a missing entry, else the entry's code.
    int32_t LocateRecordData(CXdaItemRecord* record);
    // XOR of all bytes of a stream, read in 64 KB blocks; the stream is closed afterwards.
    int32_t XorCheckByte(IEosStream* stream, uint8_t& check);

private:
    // Lifecycle.
    void CloseContainerStream();
    void CloseImpl();
    int32_t OpenImpl(IEosStream* stream, const CWideString& path, int32_t state,
                     uint8_t readOnly, uint32_t entryLimit);
    int32_t OpenPath(const char16_t* path, uint8_t readOnly, uint32_t entryLimit);
    int32_t OpenCaller(IEosStream* stream, uint8_t readOnly, uint32_t entryLimit);
    int32_t SaveImpl(const CWideString& path, bool incremental, bool merge, bool own);
    bool DiscardsContainer(bool inPlace, bool incremental) const;
    void DestroyEntries();
    void RebuildPathMap();
    int32_t OpenContainerForReading();

    // Items.
    int32_t NormalizeItemPath(const char16_t* text, CWideString& path) const;
    // storedKinds: the source is encoded already, by these kinds (ecs empty then).
    // bytes: the source's bytes when they lie in memory (its whole content).
    int32_t WriteItem(uint8_t mode, const char16_t* path, IEosStream* source, const XdaEcsPair* ecs,
                      int32_t ecsCount, uint8_t mark, const std::vector<uint8_t>* storedKinds = nullptr,
                      const uint8_t* bytes = nullptr);
    int32_t WriteItemFromMemory(uint8_t mode, const char16_t* path, const void* data, int64_t length,
                                const XdaEcsPair* ecs, int32_t ecsCount, uint8_t mark);
    int32_t WriteItemFromFile(uint8_t mode, const char16_t* path, const char16_t* sourcePath,
                              const XdaEcsPair* ecs, int32_t ecsCount, uint8_t mark);
    int32_t EnsureOpenEntry(CXdaEntry** entry);
    // A new record of the item registered: kept copies released, the path
    // map and the item tree updated, the package modified. The record's
    // list in the path map (valid until the map changes), null when the
    // record was dropped.
    XdaRecordList* ItemWritten(CXdaItemRecord* record, const CWideString& normal, uint8_t mark, bool binaryXml);
    // A new item's record just streamed into `entry`, in `list`, kept as a compact row when it can be.
    void CompactStreamed(CXdaEntry* entry, CXdaItemRecord* record, XdaRecordList* list);
    // The row of a row list; null for other lists.
    const XdaCompactRow* RowOf(const XdaRecordList& list) const;
    // Whether the list's newest record holds content; also in use (IsLiveItem).
    bool NewestHasContent(const XdaRecordList& list) const;
    bool IsLiveItem(const XdaRecordList& list) const;
    // The record of a row list's row, made for one read: it lives until the
    // next call (m_rowRecord). Null without the row or memory.
    CXdaItemRecord* RowRecord(const XdaRecordList& list);
    // The row keeps the data layout its record located (see CXdaEntry::KeepRowLayout).
    void KeepRowLayout(const XdaRecordList& list, const CXdaItemRecord& record);
    // ExpandRows when the path's list is a row (an item written again); the list found after.
    int32_t ExpandRowOf(const CWideString& normal, XdaPathMap::iterator& found);
    // The record's list, as ItemWritten gives it.
    XdaRecordList* RegisterRecord(CXdaItemRecord* record, uint8_t mark);
    int32_t CollectContent(const CWideString& path, uint32_t entryLimit, int32_t& rawKind,
                           std::vector<CXdaItemRecord*>& records);
    // The item's content as a kept copy (reused when one fits); the copy stays the package's.
    int32_t ReadContent(const CWideString& path, CXdaItem** item, uint32_t entryLimit, XdaKeyInfo* keyInfo,
                        bool assemble, bool toTempFile);
    // The stored data of an item held by one content record (a clone, closed),
    // that record's encodings and its path (shared);
    // XDA_E_NOT_IMPLEMENTED for several records.
    int32_t CloneStoredData(const CWideString& path, std::unique_ptr<IEosStream>& data,
                            std::vector<uint8_t>& kinds, XdaPath& shared);
    int32_t DecodeRecord(CXdaItemRecord* record, int32_t rawKind, const XdaKeyInfo* keyInfo, CXdaItem& holder);
    int32_t TakeAssemblyStream(XdaTempStream** assembly);
    void KeepCopy(const CWideString& path, CXdaItem* item);
    void ReleaseCopies(const CWideString& path);
    void ReleaseAllCopies();

    // Item tree.
    CXdaPathNode* GetTree();
    int32_t RebuildPathTree();
    int32_t AddPathToTree(const CWideString& path);
    int32_t RemovePathFromTree(const CWideString& path);
    CXdaPathNode* FindNodeImpl(const char16_t* path);
    int32_t GetItemInfoImpl(XdaItemInfo& info, CXdaPathNode* node, uint32_t entryLimit);

    // Schema.
    CWideString ResolveSchemaFile() const;
    int32_t ResolveSchemaState();
    int32_t GetSchemaPathImpl(CWideString& path);
    void ResetSchemaState();
    int32_t AddSchemaItem();

    // Saving.
    int32_t CompleteStreamingEntry(CXdaEntry* entry);
    // Both write an entry that borrows the records listed in `taken` (see XdaSaveRecord).
    int32_t WriteFullImage(IEosStream* target, std::unique_ptr<CXdaEntry>& fresh, std::vector<XdaSaveRecord>& taken,
                           int32_t& nextIdentifier);
    int32_t AppendPendingEntry(IEosStream* target, CXdaEntry* pending);
    int32_t AppendInPlace(CXdaEntry* pending);
    int32_t WriteMergedImage(IEosStream* target, std::unique_ptr<CXdaEntry>& merged,
                             std::vector<XdaSaveRecord>& taken);
    bool MergePossible() const;
    int32_t CommitFile(IEosStream* written, const CWideString& writtenPath, const CWideString& finalPath);
    int32_t CommitImage(IEosStream* image);
    void DiscardStaging();

    IEosStream* m_container = nullptr;
    CWideString m_containerPath;
    // Create with a path: the package lives beside its target until the first save.
    CWideString m_stagedFile;
    int32_t m_state = XDA_STATE_CLOSED;
    uint8_t m_readOnly = 1;
    uint8_t m_modified = 0;
    std::unique_ptr<XdaHeader> m_header;
    uint32_t m_entryCount = 0;
    std::vector<CXdaEntry*> m_entries;
    std::vector<CXdaEntry*> m_superseded;
    CWideString m_currentFolder;
    std::unique_ptr<CXdaPathNode> m_root;
    XdaPathMap m_pathMap;   // keyed by the path its records share (see PathListOf)
    // Rows the entries hold (see ExpandRows); changed under the exclusive lock only.
    size_t m_rowCount = 0;
    std::unique_ptr<CXdaItemRecord> m_rowRecord;   // see RowRecord
    int32_t m_width = 4;
    int32_t m_rawWidth = 4;
    int32_t m_headerFlag = 0;
    uint8_t m_checkMode = 0;
    CWideString m_resourceFolder;
    CWideString m_tempFolder;
    uint8_t m_schemaNeeded = 0;
    CWideString m_resolvedSchema;
    CWideString m_explicitSchema;
    uint8_t m_schemaInPackage = 0;
    int32_t m_docVersion = 0;
    uint32_t m_subset = 0;
    uint8_t m_noTempFolder = 0;
    uint8_t m_flat = 0;
    std::map<CWideString, std::vector<CXdaItem*>> m_extracted;
    std::vector<XdaTempStream> m_staging;   // newest last
    std::vector<XdaTempStream> m_assembly;  // newest last
    std::vector<XdaTempStream> m_spill;
    std::map<int32_t, int32_t> m_identifiers;
    int32_t m_selectedId = -1;
    int32_t m_nextId = 100;
    RWLock* m_lock = nullptr;
    // Readers share the package lock; the item tree they build on first use is guarded here.
    std::mutex m_treeBuild;
};

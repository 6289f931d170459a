// Item writes, removals and re-encodings.
#include <algorithm>
#include <memory>
#include <new>

#include "XdaPackageImpl.h"
#include "base/EosStream.h"

namespace {

bool IsFirstKindValid(int32_t kind)
{
    // The end mark is accepted in first place: it makes a valid list without encodings.
    return kind == XDA_ECS_SXC || kind == XDA_ECS_DEFLATE || kind == XDA_ECS_CIPHER || kind == XDA_ECS_END;
}

bool UsesSchema(const XdaEcsPair* ecs, int32_t count)
{
    // A null list counts as empty, and kinds after the end mark are ignored: deflate, end, SXC
    // gives false.
    for (int32_t i = 0; ecs && i < count && ecs[i].kind != XDA_ECS_END; ++i) {
        if (ecs[i].kind == XDA_ECS_SXC)
            return true;
    }
    return false;
}

}  // namespace

// An entry that is not yet written is reused, so new ones are made just when the last is written
// or none exists. This keeps the unwritten entry at the end of m_entries, where SaveImpl looks for
// it, and makes its index equal to its place.
int32_t CXdaPackage::EnsureOpenEntry(CXdaEntry** entry)
{
    if (!m_entries.empty() && !m_entries.back()->IsWritten()) {
        *entry = m_entries.back();
        return XDA_OK;
    }
    int32_t version = m_header ? m_header->version : 0x101;
    CXdaEntry* made = new (std::nothrow)
        CXdaEntry(this, version, static_cast<int32_t>(m_entries.size()), m_width, m_checkMode);
    if (!made)
        return XDA_E_NO_MEMORY;
    try {
        m_entries.push_back(made);
    } catch (const std::bad_alloc&) {
        // The vector did not take the pointer, so the entry is still ours to free.
        delete made;
        return XDA_E_NO_MEMORY;
    }
    *entry = made;
    return XDA_OK;
}

// Finds or creates the list for the record's path and lets the record share the map key's text, so
// one copy serves them all. A new path gets an empty list here, which the caller must fill or
// erase.
XdaRecordList& CXdaPackage::PathListOf(CXdaItemRecord* record)
{
    auto place = m_pathMap.try_emplace(record->path).first;
    if (!record->path.Shares(place->first))
        record->path = place->first;
    return place->second;
}

// Makes the record the newest of its path. The list must hold records, not a row, so callers
// expand rows first. Returns null when the record cancelled itself out and was freed, after which
// the caller must not use it.
XdaRecordList* CXdaPackage::RegisterRecord(CXdaItemRecord* record, uint8_t mark)
{
    XdaRecordList& list = PathListOf(record);
    record->mark = mark;
    bool newestInEntry = !list.empty() && list.back()->entryIndex == record->entryIndex;
    if (newestInEntry && record->kind != XDA_RECORD_APPENDED) {
        // A rewrite within the open entry replaces what the entry held for the item.
        int32_t identifier = record->identifier;
        int32_t sequence = record->sequence;
        // The records dropped are freed: a long streaming save keeps no trace of them.
        CXdaEntry* entry = m_entries[static_cast<size_t>(record->entryIndex)];
        // The loop runs from newest to oldest, so identifier and sequence end up as those of the
        // first record the entry held for the item, and the replacement takes over that place.
        while (!list.empty() && list.back()->entryIndex == record->entryIndex) {
            CXdaItemRecord* dropped = list.back();
            identifier = dropped->identifier;
            sequence = dropped->sequence;
            list.pop_back();
            entry->DiscardRecord(dropped);
        }
        record->identifier = identifier;
        record->sequence = sequence;
        // What remains decides the kind. If the item was first added in this entry, the list is
        // empty now and a replacement becomes an addition; if an older entry still holds content,
        // it stays a replacement. A removal of an item that existed only in this entry leaves no
        // record at all.
        if (list.empty() || list.back()->kind == XDA_RECORD_DELETED) {
            if (record->kind == XDA_RECORD_DELETED) {
                // The item simply did not exist.
                if (list.empty())
                    m_pathMap.erase(record->path);
                // The path is erased before this, because the record supplies the key and is freed
                // here.
                entry->DiscardRecord(record);
                return nullptr;
            }
            record->kind = XDA_RECORD_ADDED;
        }
    } else if (newestInEntry) {
        // An appended piece takes the mark of the piece it continues, not the one passed in, so
        // the pieces within an entry agree.
        record->mark = list.back()->mark;
    }
    list.push_back(record);
    return &list;
}

// Common path of the add, replace and append calls. The caller holds the exclusive lock and keeps
// ownership of the source, which is opened and closed here.
int32_t CXdaPackage::WriteItem(uint8_t mode, const char16_t* path, IEosStream* source, const XdaEcsPair* ecs,
                               int32_t ecsCount, uint8_t mark, const std::vector<uint8_t>* storedKinds,
                               const uint8_t* bytes)
{
    if (!source)
        return XDA_E_FAIL;
    // Up to eight pairs are accepted, and the first must be of a known kind; later kinds are not
    // checked at this point.
    if (ecsCount < 0 || ecsCount > 8 || (ecsCount > 0 && (!ecs || !IsFirstKindValid(ecs[0].kind))))
        return XDA_E_FAIL;
    if (!m_header)
        return XDA_E_FAIL;
    if (m_docVersion < 258)
        mark = 0;
    CWideString normal;
    int32_t code = NormalizeItemPath(path, normal);
    if (code != XDA_OK)
        return code;
    uint8_t kind = mode;
    XdaPathMap::iterator found;
    // Rows must be expanded before the test below, which reads the kind from the newest record of
    // the list.
    if ((code = ExpandRowOf(normal, found)) != XDA_OK)
        return code;
    // The requested mode is fitted to what exists. Appending to or replacing a missing or removed
    // item becomes an addition, and adding an existing item becomes a replacement; appending to
    // existing content stays an append.
    if (found == m_pathMap.end() || found->second.empty() || found->second.back()->kind == XDA_RECORD_DELETED)
        kind = XDA_RECORD_ADDED;
    else if (kind == XDA_RECORD_ADDED)
        kind = XDA_RECORD_REPLACED;
    CXdaEntry* entry = nullptr;
    // If a later step fails, the entry made here may remain without records. That does no harm, as
    // SaveImpl sets such an entry aside instead of writing it.
    code = EnsureOpenEntry(&entry);
    if (code != XDA_OK)
        return code;
    code = source->Open(EOS_MODE_READ);
    if (code != XDA_OK)
        return code;
    CXdaItemRecord* record = nullptr;
    code = entry->AddItem(kind, normal, source, ecs, ecsCount, &record, storedKinds, bytes);
    // Closed before the result is looked at, so a failed write does not leave the source open.
    source->Close();
    if (code != XDA_OK)
        return code;
    // ItemWritten runs first, as an argument, and supplies the list that CompactStreamed may turn
    // into a row. The record pointer must not be used after this.
    CompactStreamed(entry, record, ItemWritten(record, normal, mark, UsesSchema(ecs, ecsCount)));
    return XDA_OK;
}

XdaRecordList* CXdaPackage::ItemWritten(CXdaItemRecord* record, const CWideString& normal, uint8_t mark,
                                        bool binaryXml)
{
    if (binaryXml)
        m_schemaNeeded = 1;
    // Copies kept of this item show its former content, so they go whenever the item is written.
    ReleaseCopies(normal);
    XdaRecordList* list = RegisterRecord(record, mark);
    // A tree that has not been built needs no update, and a flat package has none to maintain.
    if (!m_flat && m_root)
        AddPathToTree(normal);
    m_modified = 1;
    return list;
}

int32_t CXdaPackage::WriteItemFromMemory(uint8_t mode, const char16_t* path, const void* data, int64_t length,
                                         const XdaEcsPair* ecs, int32_t ecsCount, uint8_t mark)
{
    RWLockScope lock(m_lock, RWLockExclusive);
    // A length of 0 is allowed and writes an empty item, but the pointer must still be non-null.
    if (!data || length < 0)
        return XDA_E_WRITE_ARGS;
    // The stream's parameters want a non-const pointer; WriteItem opens the source for reading, so
    // the caller's buffer is not written to.
    EosMemoryStreamParams memory{const_cast<void*>(data), length, length};
    IEosStream* source = nullptr;
    if (CreateEosStream(EOS_KIND_MEMORY, &memory, EOS_MODE_CLOSE, &source) != XDA_OK || !source)
        return XDA_E_WRITE_SOURCE;
    int32_t code = WriteItem(mode, path, source, ecs, ecsCount, mark, nullptr, static_cast<const uint8_t*>(data));
    delete source;
    return code;
}

int32_t CXdaPackage::WriteItemFromFile(uint8_t mode, const char16_t* path, const char16_t* sourcePath,
                                       const XdaEcsPair* ecs, int32_t ecsCount, uint8_t mark)
{
    RWLockScope lock(m_lock, RWLockExclusive);
    if (!path || !*path)
        return XDA_E_WRITE_ARGS;
    if (!sourcePath || !*sourcePath)
        return XDA_E_WRITE_SOURCE;
    EosFileStreamParams file{sourcePath, 1};
    IEosStream* source = nullptr;
    if (CreateEosStream(EOS_KIND_FILE, &file, EOS_MODE_CLOSE, &source) != XDA_OK || !source)
        return XDA_E_WRITE_SOURCE;
    int32_t code = WriteItem(mode, path, source, ecs, ecsCount, mark);
    delete source;
    // A source file that cannot be opened shows up first when WriteItem opens the stream. Its code
    // is translated so that the caller sees the same error as for a missing source path.
    return code == EOS_E_FILE_OPEN ? XDA_E_WRITE_SOURCE : code;
}

int32_t CXdaPackage::AddItemFromStream(const char16_t* path, IEosStream* source, const XdaEcsPair* ecs,
                                       int32_t ecsCount, uint8_t mark)
{
    // WriteItem does not lock, so the stream variants lock here. The memory and file variants
    // leave it to WriteItemFromMemory and WriteItemFromFile, which avoids taking the lock twice.
    RWLockScope lock(m_lock, RWLockExclusive);
    return WriteItem(XDA_RECORD_ADDED, path, source, ecs, ecsCount, mark);
}

int32_t CXdaPackage::AddItemFromMemory(const char16_t* path, const void* data, int64_t length,
                                       const XdaEcsPair* ecs, int32_t ecsCount, uint8_t mark)
{
    return WriteItemFromMemory(XDA_RECORD_ADDED, path, data, length, ecs, ecsCount, mark);
}

int32_t CXdaPackage::AddItemFromFile(const char16_t* path, const char16_t* sourcePath, const XdaEcsPair* ecs,
                                     int32_t ecsCount, uint8_t mark)
{
    return WriteItemFromFile(XDA_RECORD_ADDED, path, sourcePath, ecs, ecsCount, mark);
}

int32_t CXdaPackage::ReplaceItemFromStream(const char16_t* path, IEosStream* source, const XdaEcsPair* ecs,
                                           int32_t ecsCount, uint8_t mark)
{
    RWLockScope lock(m_lock, RWLockExclusive);
    // Replacing does not require the item to exist: WriteItem turns the request into an addition
    // when it does not.
    return WriteItem(XDA_RECORD_REPLACED, path, source, ecs, ecsCount, mark);
}

int32_t CXdaPackage::ReplaceItemFromMemory(const char16_t* path, const void* data, int64_t length,
                                           const XdaEcsPair* ecs, int32_t ecsCount, uint8_t mark)
{
    return WriteItemFromMemory(XDA_RECORD_REPLACED, path, data, length, ecs, ecsCount, mark);
}

int32_t CXdaPackage::ReplaceItemFromFile(const char16_t* path, const char16_t* sourcePath, const XdaEcsPair* ecs,
                                         int32_t ecsCount, uint8_t mark)
{
    return WriteItemFromFile(XDA_RECORD_REPLACED, path, sourcePath, ecs, ecsCount, mark);
}

int32_t CXdaPackage::AppendItemFromStream(const char16_t* path, IEosStream* source, const XdaEcsPair* ecs,
                                          int32_t ecsCount, uint8_t mark)
{
    RWLockScope lock(m_lock, RWLockExclusive);
    // On an existing item this adds a further record beside the earlier ones; on a missing one
    // WriteItem makes a plain addition.
    return WriteItem(XDA_RECORD_APPENDED, path, source, ecs, ecsCount, mark);
}

int32_t CXdaPackage::AppendItemFromMemory(const char16_t* path, const void* data, int64_t length,
                                          const XdaEcsPair* ecs, int32_t ecsCount, uint8_t mark)
{
    return WriteItemFromMemory(XDA_RECORD_APPENDED, path, data, length, ecs, ecsCount, mark);
}

int32_t CXdaPackage::AppendItemFromFile(const char16_t* path, const char16_t* sourcePath, const XdaEcsPair* ecs,
                                        int32_t ecsCount, uint8_t mark)
{
    return WriteItemFromFile(XDA_RECORD_APPENDED, path, sourcePath, ecs, ecsCount, mark);
}

// A removal is itself a record in the open entry, so content in written entries stays where it is.
// Removing an unknown path succeeds and changes no item.
int32_t CXdaPackage::RemoveItem(const char16_t* path)
{
    RWLockScope lock(m_lock, RWLockExclusive);
    if (int32_t expanded = ExpandRows(); expanded != XDA_OK)
        return expanded;
    CWideString normal;
    int32_t code = NormalizeItemPath(path, normal);
    if (code != XDA_OK)
        return code;
    auto found = m_pathMap.find(normal);
    if (found == m_pathMap.end() || found->second.empty())
        return XDA_OK;
    if (!m_header)
        return XDA_E_FAIL;
    CXdaEntry* entry = nullptr;
    code = EnsureOpenEntry(&entry);
    if (code != XDA_OK)
        return code;
    CXdaItemRecord* record = nullptr;
    code = entry->AddRemoval(normal, &record);
    if (code != XDA_OK)
        return code;
    ReleaseCopies(normal);
    if (!m_flat && m_root)
        RemovePathFromTree(normal);
    // The returned list is ignored: if the item existed only in the open entry, the removal record
    // is freed along with the item's own.
    RegisterRecord(record, 0);
    m_modified = 1;
    return XDA_OK;
}

// Puts further encodings on top of the stored data of an item. An item kept as deflated data and
// given a cipher gets the cipher applied to the deflated bytes, and its kinds then read deflate,
// cipher.
int32_t CXdaPackage::AddItemEcs(const char16_t* path, const XdaEcsPair* ecs, int32_t ecsCount)
{
    RWLockScope lock(m_lock, RWLockExclusive);
    if (int32_t expanded = ExpandRows(); expanded != XDA_OK)
        return expanded;
    if (ecsCount == 0)
        return XDA_OK;
    if (ecsCount < 0 || ecsCount > 8 || !ecs || !IsFirstKindValid(ecs[0].kind))
        return XDA_E_WRITE_ARGS;
    // An empty request succeeds before the path is looked at, so it does so for unknown paths too.
    if (ecs[0].kind == XDA_ECS_END)
        return XDA_OK;
    CWideString normal;
    int32_t code = NormalizeItemPath(path, normal);
    if (code != XDA_OK)
        return code;
    if (!m_pathMap.count(normal))
        return XDA_E_NO_DATA;
    int32_t rawKind = kXdaRawAll;
    std::vector<CXdaItemRecord*> records;
    code = CollectContent(normal, 0, rawKind, records);
    if (code != XDA_OK)
        return code;
    if (records.empty())
        return XDA_E_NO_DATA;
    if (!m_header)
        return XDA_E_FAIL;
    int32_t given = 0;
    // Counts the pairs before the end mark and checks every one of them, not just the first.
    while (given < ecsCount && ecs[given].kind != XDA_ECS_END) {
        int32_t kind = ecs[given].kind;
        if (kind != XDA_ECS_SXC && kind != XDA_ECS_DEFLATE && kind != XDA_ECS_CIPHER)
            return XDA_E_FAIL;
        ++given;
    }
    // Clone every source first: registering the first new record releases the
    // open entry's old records of the item.
    std::vector<std::unique_ptr<IEosStream>> sources;
    for (CXdaItemRecord* record : records) {
        // Old and new kinds together must fit the stored limit. This is tested for each record
        // before the first write, so exceeding it leaves the item unchanged.
        if (uint32_t{record->ecsCount} + given > kXdaMaxStoredEcs)
            return XDA_E_FAIL;
        IEosStream* clone = record->data ? record->data->Clone() : nullptr;
        if (!clone)
            return XDA_E_FAULTY_DATA;
        sources.emplace_back(clone);
    }
    std::vector<std::vector<uint8_t>> combined;
    for (CXdaItemRecord* record : records) {
        // Old kinds come first, then the given ones, in the order in which the encodings were
        // applied.
        std::vector<uint8_t> kinds(record->ecsKinds, record->ecsKinds + record->ecsCount);
        for (int32_t i = 0; i < given; ++i)
            kinds.push_back(static_cast<uint8_t>(ecs[i].kind));
        combined.push_back(std::move(kinds));
    }
    CXdaEntry* entry = nullptr;
    code = EnsureOpenEntry(&entry);
    if (code != XDA_OK)
        return code;
    int32_t written = 0;
    // From the first registration on, the pointers in records may be dangling, so the loop works
    // from the clones and the combined kinds and uses just the size of that list.
    for (size_t i = 0; i < records.size(); ++i) {
        IEosStream* source = sources[i].get();
        code = source->Open(EOS_MODE_READ);
        CXdaItemRecord* made = nullptr;
        // The first piece replaces the item and the others are appended to it: three records
        // become one replacement and two appends, in the same order.
        uint8_t kind = i == 0 ? XDA_RECORD_REPLACED : XDA_RECORD_APPENDED;
        // The data record lists the old kinds and the given ones.
        if (code == XDA_OK)
            code = entry->AddItem(kind, normal, source, ecs, given, &made, &combined[i]);
        source->Close();
        if (code != XDA_OK)
            break;
        RegisterRecord(made, 0);
        ++written;
    }
    if (UsesSchema(ecs, given))
        m_schemaNeeded = 1;
    // A failure midway still counts as a change, because the pieces before it have been
    // registered.
    if (written > 0) {
        ReleaseCopies(normal);
        m_modified = 1;
    }
    return code;
}

// Hands out the item's stored bytes with their kinds, without decoding them. The caller must hold
// this package's exclusive lock. An item made of several records is refused, since the result has
// room for one stream and one list of kinds.
int32_t CXdaPackage::CloneStoredData(const CWideString& path, std::unique_ptr<IEosStream>& data,
                                     std::vector<uint8_t>& kinds, XdaPath& shared)
{
    // Whether the item's newest record has no data stream yet (CollectContent locates it).
    bool located = false;
    if (auto found = m_pathMap.find(path); found != m_pathMap.end() && found->second.IsRow())
        located = true;
    else if (found != m_pathMap.end() && !found->second.empty())
        located = found->second.back() && !found->second.back()->data;
    int32_t rawKind = kXdaRawStored;
    std::vector<CXdaItemRecord*> records;
    int32_t code = CollectContent(path, 0, rawKind, records);
    if (code != XDA_OK)
        return code;
    if (records.empty())
        return XDA_E_NO_DATA;
    if (records.size() > 1)
        return XDA_E_NOT_IMPLEMENTED;
    CXdaItemRecord* record = records.front();
    shared = record->path;
    // The clone has to be made before DropData below, which takes away the stream it is made from.
    data.reset(record->data ? record->data->Clone() : nullptr);
    // A window located over the package's file for this copy is made again
    // when needed: a book copied item by item keeps none of them.
    if (located && record->dataOffset > 0 && record->entryIndex >= 0 &&
        static_cast<size_t>(record->entryIndex) < m_entries.size() && m_entries[record->entryIndex]->IsWritten())
        record->DropData();
    if (!data)
        return XDA_E_FAULTY_DATA;
    const uint32_t count = record->ecsCount < kXdaMaxStoredEcs ? record->ecsCount : kXdaMaxStoredEcs;
    try {
        kinds.assign(record->ecsKinds, record->ecsKinds + count);
    } catch (const std::bad_alloc&) {
        return XDA_E_NO_MEMORY;
    }
    return XDA_OK;
}

int32_t CXdaPackage::AddStoredItemOf(IXdaPackage& source, const char16_t* path, uint8_t mark)
{
    auto* other = dynamic_cast<CXdaPackage*>(&source);
    // A package cannot copy from itself; the source must also be of this class, because its
    // internals are used directly.
    if (!other || other == this)
        return XDA_E_INVALID_INPUT;
    CWideString theirs;
    int32_t code = other->NormalizeItemPath(path, theirs);
    if (code != XDA_OK)
        return code;
    std::unique_ptr<IEosStream> data;
    std::vector<uint8_t> kinds;
    // The new record shares the source's spelling of the path (one copy for both packages).
    XdaPath shared;
    {
        // Exclusive although it is a copy, since locating and dropping the data changes the
        // source's records. The lock is released before this package takes its own, so two
        // packages copying from each other cannot block one another.
        RWLockScope lock(other->m_lock, RWLockExclusive);
        code = other->CloneStoredData(theirs, data, kinds, shared);
    }
    if (code != XDA_OK)
        return code;

    RWLockScope lock(m_lock, RWLockExclusive);
    if (!m_header)
        return XDA_E_FAIL;
    if (m_docVersion < 258)
        mark = 0;
    CWideString normal;
    // The path is normalized once by each package, and the results may differ; the shared text is
    // passed on below only when both are equal.
    if ((code = NormalizeItemPath(path, normal)) != XDA_OK)
        return code;
    XdaPathMap::iterator found;
    if ((code = ExpandRowOf(normal, found)) != XDA_OK)
        return code;
    const bool fresh =
        found == m_pathMap.end() || found->second.empty() || found->second.back()->kind == XDA_RECORD_DELETED;
    CXdaEntry* entry = nullptr;
    if ((code = EnsureOpenEntry(&entry)) != XDA_OK)
        return code;
    // A streaming entry writes the bytes into its container at once; others
    // stage them, and a package without temporary folder keeps them as the
    // record's data (a window over the source would not outlive it).
    std::unique_ptr<IEosStream> staged;
    IEosStream* stored = data.get();
    // The memory copy detaches the data from the source package, whose container may be closed or
    // replaced while this record still exists.
    if (!entry->IsStreaming() || HasNoTempFolder()) {
        IEosStream* memory = nullptr;
        if (CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &memory) != XDA_OK || !memory)
            return XDA_E_NO_MEMORY;
        staged.reset(memory);
        code = staged->Open(EOS_MODE_WRITE);
        if (code == XDA_OK)
            code = data->Open(EOS_MODE_READ);
        if (code == XDA_OK)
            code = CopyEosStream(staged.get(), data.get(), nullptr, EOS_SEEK_BEGIN, 0);
        data->Close();
        staged->Close();
        if (code != XDA_OK)
            return code;
        stored = staged.get();
    }
    if ((code = stored->Open(EOS_MODE_READ)) != XDA_OK)
        return code;
    CXdaItemRecord* record = nullptr;
    code = entry->AddStoredItem(fresh ? XDA_RECORD_ADDED : XDA_RECORD_REPLACED, normal, stored, kinds.data(),
                                static_cast<uint32_t>(kinds.size()), &record,
                                !shared.IsEmpty() && shared.Compare(normal) == 0 ? &shared : nullptr);
    // When the record has taken the memory stream as its data, ownership passes to it and the
    // stream stays as it is. Otherwise the stream is closed here and freed on return.
    if (record && record->data == stored)
        (void)staged.release();  // the record keeps the memory stream as its data
    else
        stored->Close();
    if (code != XDA_OK)
        return code;
    // The stored kinds decide whether a schema is needed, as no encoding pairs are given for data
    // copied in its stored form.
    CompactStreamed(entry, record,
                    ItemWritten(record, normal, mark, std::find(kinds.begin(), kinds.end(), XDA_ECS_SXC) != kinds.end()));
    return XDA_OK;
}

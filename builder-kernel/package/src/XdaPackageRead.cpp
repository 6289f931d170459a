// Reading items: collecting an item's content records, decoding and assembling
// them, and the kept copies that later reads reuse.
#include <algorithm>
#include <new>

#include "TempFiles.h"
#include "XdaFormat.h"
#include "XdaPackageImpl.h"
#include "base/EosStream.h"

// Turns an item's records into a readable stream and keeps the result for later reads. ReadItem,
// OpenItem and ExtractItem lock, normalize the path and call ReadContent, which first looks for a
// fitting kept copy and otherwise has CollectContent pick the records and DecodeRecord undo their
// ecs kinds. Depending on the item and the request, the copy reads the container directly, or
// holds the joined records in a shared assembly stream or a stream of its own. Copies belong to
// m_extracted until ReleaseItem drops them, so callers must not delete what they are given.
int32_t CXdaPackage::CollectContent(const CWideString& path, uint32_t entryLimit, int32_t& rawKind,
                                    std::vector<CXdaItemRecord*>& records)
{
    records.clear();
    if (SettleStagedData() != XDA_OK)
        return XDA_E_TEMP_FILE;
    auto found = m_pathMap.find(path);
    if (found == m_pathMap.end())
        return XDA_OK;
    // A row's record is made for this read.
    const XdaRecordList& list = found->second;
    CXdaItemRecord* rowRecord = list.IsRow() ? RowRecord(list) : nullptr;
    if (list.IsRow() && !rowRecord)
        return XDA_E_NO_MEMORY;
    // Walks back from the newest record and stops at the first full one, since older content is
    // replaced by it. With records full, full, partial, the last two are collected. A row stands
    // for exactly one record.
    for (size_t i = rowRecord ? 1 : list.size(); i-- > 0;) {
        CXdaItemRecord* record = rowRecord ? rowRecord : list[i];
        if (!record)
            return XDA_E_FAULTY_DATA;
        if (!record->inUse)
            continue;
        if (!record->HasContent())
            break;
        if (entryLimit != 0 && static_cast<uint32_t>(record->entryIndex) >= entryLimit)
            continue;
        if (!record->data && (LocateRecordData(record) != XDA_OK || !record->data))
            return XDA_E_FAULTY_DATA;
        if (record == rowRecord)
            KeepRowLayout(list, *record);
        records.push_back(record);
        // A caller may ask for data with a given first kind left in place. That works only if
        // every collected record starts with that kind; a single mismatch switches the whole item
        // to kXdaRawAll, so that pieces in different forms are never joined.
        if (rawKind != kXdaRawStored && rawKind != kXdaRawAll &&
            (record->ecsCount == 0 || record->ecsKinds[0] != rawKind))
            rawKind = kXdaRawAll;
        if (record->IsFull())
            break;
    }
    // The records were gathered newest first, but assembly appends them oldest first.
    std::reverse(records.begin(), records.end());
    return XDA_OK;
}

// Builds a decoding stream over one record. For a record with kinds A and B, kXdaRawAll decodes
// both, kXdaRawStored decodes neither, and asking for A leaves A in place and decodes from B
// onward. The holder is reset at the start, so fields set earlier are lost.
int32_t CXdaPackage::DecodeRecord(CXdaItemRecord* record, int32_t rawKind, const XdaKeyInfo* keyInfo,
                                  CXdaItem& holder)
{
    holder = CXdaItem();
    if (!record->data)
        return XDA_OK;
    uint32_t first = 0;
    uint32_t count = record->ecsCount < kXdaMaxEcsKinds ? record->ecsCount : kXdaMaxEcsKinds;
    if (rawKind == kXdaRawStored) {
        first = count;
    } else if (rawKind != kXdaRawAll) {
        if (count == 0 || record->ecsKinds[0] != rawKind)
            return XDA_E_FAIL;
        first = 1;
    }
    std::vector<XdaEcsPair> pairs;
    for (uint32_t i = first; i < count; ++i) {
        uint8_t kind = record->ecsKinds[i];
        void* param = nullptr;
        if (kind == XDA_ECS_CIPHER) {
            // A cipher kind without a key fails here, before any stream is cloned.
            if (!keyInfo || !keyInfo->cipherKey)
                return XDA_E_FAIL;
            param = const_cast<XdaCipherKey*>(keyInfo->cipherKey);
        }
        pairs.push_back(XdaEcsPair{kind, param});
    }
    // The chain works on a clone, so releasing the holder leaves the record's own data stream in
    // place.
    holder.stream = record->data->Clone();
    if (!holder.stream)
        return XDA_E_FAIL;
    int32_t code = BuildEcsChain(holder, pairs.data(), static_cast<int32_t>(pairs.size()), true);
    if (code != XDA_OK)
        holder.Release();
    return code;
}

// Hands out the shared stream that assembled items are appended to, positioned at its end. Only
// the newest stream is considered: if it is closed, over the reuse limit or cannot seek, it is
// closed and a new one started. Older streams stay in m_assembly because kept copies may still
// read windows of them. The returned pointer points into m_assembly, so use it before that list
// changes again.
int32_t CXdaPackage::TakeAssemblyStream(XdaTempStream** assembly)
{
    if (!m_assembly.empty()) {
        XdaTempStream& newest = m_assembly.back();
        if (newest.stream->IsOpen() && newest.stream->GetSize() <= xda::kStreamReuseLimit &&
            newest.stream->Seek(0, EOS_SEEK_END) == XDA_OK) {
            *assembly = &newest;
            return XDA_OK;
        }
        newest.stream->Close();
    }
    XdaTempStream temp;
    int32_t code = CreateTempDataStream(temp);
    if (code != XDA_OK)
        return code;
    // The stream is listed before it is opened, so m_assembly owns it even if opening fails; the
    // next call then finds it not open and starts another.
    m_assembly.push_back(temp);
    code = temp.stream->Open(EOS_MODE_CREATE_RW);
    if (code != XDA_OK)
        return code;
    *assembly = &m_assembly.back();
    return XDA_OK;
}

// Hands the item over to m_extracted. One path can have several copies, as they may differ in
// entry limit or raw kind.
void CXdaPackage::KeepCopy(const CWideString& path, CXdaItem* item)
{
    m_extracted[path].push_back(item);
}

void CXdaPackage::ReleaseCopies(const CWideString& path)
{
    auto found = m_extracted.find(path);
    if (found == m_extracted.end())
        return;
    for (CXdaItem* item : found->second) {
        item->Release();
        delete item;
    }
    m_extracted.erase(found);
}

void CXdaPackage::ReleaseAllCopies()
{
    for (auto& [path, items] : m_extracted) {
        for (CXdaItem* item : items) {
            item->Release();
            delete item;
        }
    }
    m_extracted.clear();
    m_resolvedSchema.Empty();
}

int32_t CXdaPackage::ReadContent(const CWideString& path, CXdaItem** out, uint32_t entryLimit,
                                 XdaKeyInfo* keyInfo, bool assemble, bool toTempFile)
{
    *out = nullptr;
    int32_t rawKind = keyInfo ? keyInfo->rawKind : kXdaRawAll;
    auto kept = m_extracted.find(path);
    if (kept != m_extracted.end()) {
        // Newest copies are tried first. An assembled read accepts only copies whose working
        // stream is the stream itself, and a temp file read needs a copy with a file name.
        for (size_t i = kept->second.size(); i-- > 0;) {
            CXdaItem* copy = kept->second[i];
            if (copy->unusable || !copy->stream || copy->entryLimit != entryLimit)
                continue;
            if ((assemble && copy->working != copy->stream) || (toTempFile && copy->name.IsEmpty()))
                continue;
            // A fully decoded copy also serves a request for a particular first kind, and the
            // caller is then told through keyInfo that it got kXdaRawAll. It cannot serve a
            // request for the stored bytes.
            if (!(copy->rawKind == rawKind || (copy->rawKind == kXdaRawAll && rawKind != kXdaRawStored)))
                continue;
            // Opening is a trial. A copy that fails it stays in the list, marked so that later
            // reads pass over it, and the search goes on.
            if (copy->stream->Open(EOS_MODE_READ) != XDA_OK) {
                copy->unusable = 1;
                continue;
            }
            copy->stream->Close();
            if (keyInfo && copy->rawKind != rawKind)
                keyInfo->rawKind = kXdaRawAll;
            *out = copy;
            return XDA_OK;
        }
    }
    if (!m_pathMap.count(path))
        return XDA_E_NO_DATA;
    std::vector<CXdaItemRecord*> records;
    int32_t code = CollectContent(path, entryLimit, rawKind, records);
    if (code != XDA_OK)
        return code;
    if (records.empty())
        return XDA_E_NO_DATA;
    // Reports the form actually delivered, which CollectContent may have changed from the one
    // requested.
    if (keyInfo)
        keyInfo->rawKind = rawKind;
    CXdaItem* item = new (std::nothrow) CXdaItem;
    if (!item)
        return XDA_E_NO_MEMORY;
    item->rawKind = static_cast<uint8_t>(rawKind);
    item->entryLimit = entryLimit;
    auto fail = [item](int32_t failure) {
        item->Release();
        delete item;
        return failure;
    };

    CXdaItemRecord* single = records.size() == 1 ? records.front() : nullptr;
    if (single && !toTempFile) {
        // No decoding is needed when the record has no kinds, when stored bytes are wanted, or
        // when its only kind is the one to be left in place. A clone of the container data is then
        // enough, without copying any content.
        bool stored = single->ecsCount == 0 || rawKind == kXdaRawStored ||
                      (single->ecsCount == 1 && single->ecsKinds[0] == rawKind);
        if (stored) {
            item->stream = item->working = single->data->Clone();
            if (!item->stream)
                return fail(XDA_E_FAIL);
            item->readsContainer = 1;
            KeepCopy(path, item);
            *out = item;
            return XDA_OK;
        }
        if (!assemble) {
            code = DecodeRecord(single, rawKind, keyInfo, *item);
            if (code != XDA_OK)
                return fail(code);
            // DecodeRecord reset the item, so these two fields must be set again; the search for
            // kept copies compares them.
            item->rawKind = static_cast<uint8_t>(rawKind);
            item->entryLimit = entryLimit;
            item->readsContainer = 1;
            KeepCopy(path, item);
            *out = item;
            return XDA_OK;
        }
    }

    // Assembly: every record decoded and copied one after another.
    IEosStream* target = nullptr;
    XdaTempStream own;
    int64_t start = 0;
    if (toTempFile || m_noTempFolder) {
        code = CreateTempDataStream(own);
        if (code == XDA_OK)
            code = own.stream->Open(EOS_MODE_CREATE_RW);
        if (code != XDA_OK) {
            // The item does not hold this stream yet, so fail would not release it.
            if (own.stream)
                own.path.IsEmpty() ? delete own.stream : own.stream->Discard();
            return fail(code);
        }
        target = own.stream;
        item->name = own.path;
    } else {
        XdaTempStream* assembly = nullptr;
        code = TakeAssemblyStream(&assembly);
        if (code != XDA_OK)
            return fail(code);
        target = assembly->stream;
        // The item begins where the shared stream now ends, behind whatever earlier items wrote.
        start = target->GetSize();
    }
    for (CXdaItemRecord* record : records) {
        CXdaItem decoded;
        code = DecodeRecord(record, rawKind, keyInfo, decoded);
        if (code == XDA_OK && decoded.stream)
            code = decoded.stream->Open(EOS_MODE_READ);
        if (code == XDA_OK && decoded.stream)
            code = CopyEosStream(target, decoded.stream, nullptr, EOS_SEEK_END, 0);
        // Released before the code is tested, so a failed record gives up its stream as well.
        decoded.Release();
        if (code != XDA_OK)
            break;
    }
    if (code == XDA_OK)
        code = target->Flush();
    if (own.stream) {
        target->Close();
        // Attached before the code is tested, so that fail also releases the private stream.
        item->stream = item->working = own.stream;
        if (code != XDA_OK)
            return fail(code);
    } else {
        int64_t end = target->GetSize();
        if (code != XDA_OK) {
            // Cuts off the partly written item. Otherwise its bytes would stay in the shared
            // stream and count towards the reuse limit.
            target->SetSize(start);
            return fail(code);
        }
        // The copy sees only its own part: with start 4096 and end 5096 the window is 1000 bytes
        // long. It reads through a clone, so later appends to the shared stream do not go through
        // the same object.
        EosSubStreamParams window{target->Clone(), start, end - start};
        if (!window.inner)
            return fail(XDA_E_FAIL);
        code = CreateEosStream(EOS_KIND_SUB_STREAM, &window, EOS_MODE_CLOSE, &item->stream);
        if (code != XDA_OK)
            return fail(code);
        item->working = item->stream;
    }
    item->readsContainer = 0;
    KeepCopy(path, item);
    *out = item;
    return XDA_OK;
}

// Copies an item into the caller's buffer. A null buffer just asks for the length; otherwise size
// gives the capacity on entry and the bytes read on return. A buffer that is too small is no
// error: 400 bytes of room for a 1000 byte item yields the first 400 and XDA_OK.
int32_t CXdaPackage::ReadItem(const char16_t* path, void* buffer, int64_t* size, uint32_t entryLimit,
                              XdaKeyInfo* keyInfo)
{
    RWLockScope lock(m_lock, RWLockExclusive);
    if (!size)
        return XDA_E_INVALID_OUTPUT;
    CWideString normal;
    int32_t code = NormalizeItemPath(path, normal);
    if (code != XDA_OK)
        return code;
    CXdaItem* item = nullptr;
    code = ReadContent(normal, &item, entryLimit, keyInfo, true, false);
    if (code != XDA_OK)
        return code;
    IEosStream* stream = item->stream;
    int64_t content = stream->GetSize();
    if (content < 0) {
        // A stream may not know its size until it is opened. It stays open after this, which is
        // why the read below tests IsOpen first.
        stream->Open(EOS_MODE_READ);
        content = stream->GetSize();
        if (content < 0) {
            stream->Close();
            return XDA_E_FAIL;
        }
    }
    if (!buffer) {
        *size = content;
        stream->Close();
        return XDA_OK;
    }
    if (*size <= 0) {
        *size = 0;
        stream->Close();
        return XDA_OK;
    }
    if (!stream->IsOpen())
        code = stream->Open(EOS_MODE_READ);
    int64_t got = 0;
    if (code == XDA_OK)
        code = stream->Read(buffer, std::min(*size, content), got);
    stream->Close();
    if (code != XDA_OK)
        return code;
    *size = got;
    return XDA_OK;
}

// The stream handed out is the kept copy's own, closed so that the caller opens it. A later call
// that finds the same copy returns the same stream object, and ReleaseItem ends its use.
int32_t CXdaPackage::OpenItem(const char16_t* path, IEosStream** stream, uint32_t entryLimit,
                              XdaKeyInfo* keyInfo, uint8_t assemble)
{
    RWLockScope lock(m_lock, RWLockExclusive);
    if (!stream)
        return XDA_E_INVALID_OUTPUT;
    *stream = nullptr;
    CWideString normal;
    int32_t code = NormalizeItemPath(path, normal);
    if (code != XDA_OK)
        return code;
    CXdaItem* item = nullptr;
    code = ReadContent(normal, &item, entryLimit, keyInfo, assemble != 0, false);
    if (code != XDA_OK)
        return code;
    if (!item->stream)
        return XDA_E_FAIL;
    item->stream->Close();
    *stream = item->stream;
    return XDA_OK;
}

int32_t CXdaPackage::ExtractItem(const char16_t* path, CWideString& filePath, uint32_t entryLimit,
                                 XdaKeyInfo* keyInfo)
{
    RWLockScope lock(m_lock, RWLockExclusive);
    CWideString normal;
    int32_t code = NormalizeItemPath(path, normal);
    if (code != XDA_OK)
        return code;
    // An empty filePath asks for a temp file, whose name is returned. The file stays tied to the
    // kept copy, so the caller should finish with it before releasing the item.
    if (filePath.IsEmpty()) {
        if (m_noTempFolder)
            return XDA_E_FAIL;
        CXdaItem* item = nullptr;
        code = ReadContent(normal, &item, entryLimit, keyInfo, true, true);
        if (code != XDA_OK)
            return code;
        if (item->name.IsEmpty())
            return XDA_E_FAIL;
        filePath = item->name;
        return XDA_OK;
    }
    CXdaItem* item = nullptr;
    code = ReadContent(normal, &item, entryLimit, keyInfo, true, false);
    if (code != XDA_OK)
        return code;
    // The file is written beside its target and renamed over it.
    CWideString target = filePath;
    CWideString staged;
    // Staging in the target's own folder lets the final step be a rename rather than a copy
    // between volumes.
    if (!MakeTempFile(FolderOf(target), ".~XDA", staged))
        return XDA_E_TARGET_FILE;
    EosFileStreamParams file{staged.GetText(), 1};
    IEosStream* out = nullptr;
    if (CreateEosStream(EOS_KIND_FILE, &file, EOS_MODE_WRITE, &out) != XDA_OK || !out) {
        RemoveTempFile(staged);
        return XDA_E_TARGET_FILE;
    }
    code = item->stream->Open(EOS_MODE_READ);
    if (code == XDA_OK)
        code = CopyEosStream(out, item->stream, nullptr, EOS_SEEK_BEGIN, 0);
    item->stream->Close();
    // The result of Close counts, because buffered data may fail to reach the disk only at this
    // point. The target is replaced only after both the copy and the close succeed, so an earlier
    // failure leaves an existing file as it was.
    int32_t closed = out->Close();
    delete out;
    if (code == XDA_OK && closed != XDA_OK)
        code = XDA_E_TARGET_FILE;
    if (code == XDA_OK && !ReplaceFile(staged, target))
        code = XDA_E_TARGET_FILE;
    if (code != XDA_OK)
        RemoveTempFile(staged);
    return code;
}

int32_t CXdaPackage::ReleaseItem(const char16_t* path)
{
    RWLockScope lock(m_lock, RWLockExclusive);
    if (path && path[0] == u'*' && path[1] == 0) {
        // Copies go before the assembly streams, since their windows read from clones of those
        // streams.
        ReleaseAllCopies();
        for (XdaTempStream& temp : m_assembly)
            temp.path.IsEmpty() ? delete temp.stream : temp.stream->Discard();
        m_assembly.clear();
        return XDA_OK;
    }
    CWideString normal;
    int32_t code = NormalizeItemPath(path, normal);
    if (code != XDA_OK)
        return code;
    // Releasing one path leaves m_assembly alone, so space used in a shared stream is given back
    // only by the "*" form. A path with no kept copy still returns XDA_OK.
    ReleaseCopies(normal);
    return XDA_OK;
}

// Saving: full (one entry holding every live item), incremental (the pending
// entry appended) and incremental with merging (the last two entries replaced
// by one). A file is never rewritten in place: the new file is written beside
// its target and renamed over it. Only a plain incremental save into the
// package's own file appends to it directly, and it cuts the file back when it fails.
#include <new>

#include "PathSeparators.h"
#include "TempFiles.h"
#include "XdaSaveRecords.h"
#include "base/EosStream.h"

namespace {

// A new file beside the target, opened for reading and writing.
int32_t CreateBesideFile(const CWideString& finalPath, CWideString& path, IEosStream** stream)
{
    *stream = nullptr;
    // Placing the new file in the target's own folder keeps both on one volume, where a rename
    // needs no copying.
    if (!MakeTempFile(FolderOf(finalPath), ".~XDA", path))
        return XDA_E_TARGET_FILE;
    EosFileStreamParams file{path.GetText(), 1};
    if (CreateEosStream(EOS_KIND_FILE, &file, EOS_MODE_CREATE_RW, stream) != XDA_OK || !*stream) {
        // The name was already claimed on disk by MakeTempFile, so a stream that cannot be opened
        // must not leave that file behind.
        RemoveTempFile(path);
        *stream = nullptr;
        return XDA_E_TARGET_FILE;
    }
    return XDA_OK;
}

// The stream goes first because some platforms refuse to remove a file that is still open. A null
// stream and an empty path are both accepted, which lets a save that failed before creating its
// file come here too.
void DropBesideFile(IEosStream*& stream, const CWideString& path)
{
    delete stream;
    stream = nullptr;
    if (!path.IsEmpty())
        RemoveTempFile(path);
}

}  // namespace

int32_t CXdaPackage::Save(uint8_t incremental, uint8_t merge)
{
    RWLockScope lock(m_lock, RWLockExclusive);
    // SaveImpl takes no lock itself, so both entry points hold the exclusive one for the whole
    // save.
    return SaveImpl(CWideString(), incremental != 0, merge != 0, true);
}

int32_t CXdaPackage::SaveAs(const char16_t* path, uint8_t incremental, uint8_t merge)
{
    RWLockScope lock(m_lock, RWLockExclusive);
    // Separators are mapped first because SaveImpl compares this path with m_containerPath to tell
    // a save in place from one to another file.
    return SaveImpl(MapSeparators(path), incremental != 0, merge != 0, false);
}

int32_t CXdaPackage::OpenContainerForReading()
{
    if (!m_container)
        return XDA_OK;
    m_container->Close();
    return m_container->Open(EOS_MODE_READ);
}

void CXdaPackage::RebuildPathMap()
{
    // Rows stay rows: only a save that appends to the package's own file keeps them, and their
    // entries are where they were.
    const bool rows = m_rowCount != 0;
    if (!rows)
        m_pathMap.clear();
    // The tree is dropped rather than updated; the item writers touch it only while m_root is set.
    m_root.reset();
    std::vector<CXdaItemRecord*> records;
    // Entries are walked from oldest to newest, so each path's records arrive in the order they
    // were written. Other methods count on this when they take the last record of a list as the
    // newest.
    for (CXdaEntry* entry : m_entries) {
        for (CXdaItemRecord* record : entry->Records()) {
            if (record->inUse)
                records.push_back(record);
        }
    }
    if (rows)
        m_pathMap.AssignKeepingRows(records);
    else
        m_pathMap.Assign(records);
}

// Finishes an entry whose data already lies in the container. The entry is ended first, then
// linked from its predecessor, then counted in the header, and its place is adopted after a good
// flush. For index 2 of three entries, m_entries[1] receives the link and the header the count 3;
// index 0 has no predecessor, so the header itself receives its offset.
int32_t CXdaPackage::CompleteStreamingEntry(CXdaEntry* entry)
{
    int32_t code = entry->EndBitStream();
    if (code != XDA_OK)
        return code;
    int32_t index = entry->GetIndex();
    if (index > 0) {
        CXdaEntry* previous = m_entries[index - 1];
        previous->SetTarget(m_container);
        if (previous->PatchNext(entry->GetTargetEntryOffset()) != XDA_OK)
            return XDA_E_NEXT_PATCH;
        code = PatchXdaHeader(static_cast<int32_t>(m_entries.size()), -1, *m_header, m_container);
    } else {
        code = PatchXdaHeader(1, entry->GetTargetEntryOffset(), *m_header, m_container);
    }
    if (code == XDA_OK && m_container->Flush() != XDA_OK)
        code = XDA_E_HEADER_UPDATE;
    if (code == XDA_OK)
        entry->AdoptWrittenPlace();
    return code;
}

namespace {

// The new entry lists the records taken, which get their kinds and offsets for the write.
int32_t BorrowInto(CXdaEntry& entry, std::vector<XdaSaveRecord>& taken)
{
    // The list is complete before the entry or a record is touched, so running out of memory here
    // changes neither.
    std::vector<CXdaItemRecord*> records;
    try {
        records.reserve(taken.size());
        for (const XdaSaveRecord& saved : taken)
            records.push_back(saved.record);
    } catch (const std::bad_alloc&) {
        return XDA_E_NO_MEMORY;
    }
    entry.BorrowRecords(records);
    ApplyWriteValues(taken);
    return XDA_OK;
}

}  // namespace

int32_t CXdaPackage::WriteFullImage(IEosStream* target, std::unique_ptr<CXdaEntry>& fresh,
                                    std::vector<XdaSaveRecord>& taken, int32_t& nextIdentifier)
{
    // The header goes out with zeros first, since the entry's offset is known only once the entry
    // is written; the patch at the end fills it in. A package without entries stops after the
    // header, leaving fresh null, a case SaveImpl handles.
    m_header->entryCount = 0;
    m_header->firstEntry = 0;
    int32_t code = WriteXdaHeader(*m_header, target);
    if (code != XDA_OK || m_entries.empty())
        return code;
    AddSchemaItem();
    std::vector<XdaSaveRecord> records;
    code = CollectSaveRecords(this, XDA_COLLECT_CURRENT, m_pathMap, records, nextIdentifier);
    if (code != XDA_OK)
        return code;
    fresh.reset(new (std::nothrow) CXdaEntry(this, m_header->version, 0, m_width, m_checkMode));
    if (!fresh)
        return XDA_E_NO_MEMORY;
    // The records are handed to the caller before BorrowInto alters their write values, so that a
    // failure in a later step can still be undone by RestoreWriteValues.
    taken.swap(records);
    code = BorrowInto(*fresh, taken);
    if (code == XDA_OK)
        code = fresh->Write(target, true);
    if (code == XDA_OK)
        code = fresh->Finish(nullptr);
    if (code == XDA_OK)
        code = PatchXdaHeader(1, fresh->GetTargetEntryOffset(), *m_header, target);
    return code;
}

int32_t CXdaPackage::AppendPendingEntry(IEosStream* target, CXdaEntry* pending)
{
    int32_t index = pending->GetIndex();
    CXdaEntry* previous = index > 0 ? m_entries[index - 1] : nullptr;
    if (index > 0 && !previous)
        return XDA_E_FAULTY_DATA;
    // The entry is written and finished before the previous entry or the header refers to it. A
    // failure here returns with no link to an incomplete entry.
    int32_t code = pending->Write(target, false);
    if (code == XDA_OK)
        code = pending->Finish(nullptr);
    if (code != XDA_OK)
        return code;
    if (previous) {
        previous->SetTarget(target);
        code = previous->PatchNext(pending->GetTargetEntryOffset());
        if (code == XDA_OK)
            code = PatchXdaHeader(static_cast<int32_t>(m_entries.size()), -1, *m_header, target);
        return code;
    }
    return PatchXdaHeader(1, pending->GetTargetEntryOffset(), *m_header, target);
}

// Appends without a second file, so everything needed to go back is noted first: the length, the
// previous entry's link and a copy of the header. The container is left open, and SaveImpl reopens
// it for reading.
int32_t CXdaPackage::AppendInPlace(CXdaEntry* pending)
{
    int64_t position = m_container->Tell();
    m_container->Close();
    if (m_container->Open(EOS_MODE_READ_WRITE) != XDA_OK) {
        // Without write access the container returns to reading, as the entries still take their
        // data from it.
        m_container->Open(EOS_MODE_READ);
        return XDA_E_TARGET_FILE;
    }
    if (position > 0)
        m_container->Seek(position, EOS_SEEK_BEGIN);
    int64_t originalSize = m_container->GetSize();
    int32_t index = pending->GetIndex();
    CXdaEntry* previous = index > 0 ? m_entries[index - 1] : nullptr;
    int64_t previousNext = previous ? previous->GetNextOffset() : 0;
    XdaHeader header = *m_header;
    int32_t code = AppendPendingEntry(m_container, pending);
    if (code == XDA_OK)
        code = m_container->Flush();
    if (code != XDA_OK) {
        // Undo: the file gets back its old length, links and count.
        m_container->SetSize(originalSize);
        if (previous)
            previous->PatchNext(previousNext);
        PatchXdaHeader(header.entryCount, header.firstEntry, *m_header, m_container);
        m_container->Flush();
        // The entry was not saved, so it has to be pending again for the next attempt.
        pending->Unwrite();
    }
    return code;
}

bool CXdaPackage::MergePossible() const
{
    size_t count = m_entries.size();
    if (count < 2 || m_entries[count - 1]->IsWritten() || !m_entries[count - 2]->IsWritten() || !m_container)
        return false;
    // The earlier of the two entries starts at this offset, and a merge keeps just the bytes
    // before it. The offset must therefore lie behind the header and inside the container.
    int64_t start = m_entries[count - 2]->RegionStart();
    if (start < kXdaHeaderFixedBytes + m_width || start >= m_container->GetSize())
        return false;
    // Older entries must start before the cut. With four entries, entries 0 and 1 are checked: if
    // entry 2 starts at 5000 and the bit stream of entry 0 at 6000, copying the first 5000 bytes
    // would lose that stream, so the merge is refused.
    for (size_t i = 0; i + 2 < count; ++i) {
        if (m_entries[i]->GetEntryOffset() >= start || m_entries[i]->GetBitStreamOffset() >= start)
            return false;
    }
    return true;
}

// Copies the container up to the last written entry and writes one entry in place of the last two.
// With four entries, 2 and 3 become a new entry with index 2, entry 1 is linked to it and the
// header counts 3. With two entries nothing precedes the new one, so the header receives its
// offset and the count 1.
int32_t CXdaPackage::WriteMergedImage(IEosStream* target, std::unique_ptr<CXdaEntry>& merged,
                                      std::vector<XdaSaveRecord>& taken)
{
    size_t count = m_entries.size();
    CXdaEntry* previous = m_entries[count - 2];
    int64_t start = previous->RegionStart();
    int32_t code = CopyEosStream(target, m_container, nullptr, EOS_SEEK_BEGIN, start);
    if (code != XDA_OK)
        return code;
    std::vector<XdaSaveRecord> records;
    // This counter is local: an incremental save leaves m_nextId as it is.
    int32_t nextIdentifier = 0;
    code = CollectSaveRecords(this, XDA_COLLECT_LAST_TWO, m_pathMap, records, nextIdentifier);
    if (code != XDA_OK)
        return code;
    merged.reset(new (std::nothrow) CXdaEntry(this, m_header->version, previous->GetIndex(), m_width, m_checkMode));
    if (!merged)
        return XDA_E_NO_MEMORY;
    taken.swap(records);
    code = BorrowInto(*merged, taken);
    if (code == XDA_OK)
        code = merged->Write(target, true);
    if (code == XDA_OK)
        code = merged->Finish(nullptr);
    if (code != XDA_OK)
        return code;
    CXdaEntry* before = count >= 3 ? m_entries[count - 3] : nullptr;
    if (!before)
        return PatchXdaHeader(1, merged->GetTargetEntryOffset(), *m_header, target);
    // The link must change in the new file, not in the container, which stays intact until the
    // commit. If the save fails, SaveImpl points the entry back at the container.
    before->SetTarget(target);
    code = before->PatchNext(merged->GetTargetEntryOffset());
    if (code == XDA_OK)
        code = PatchXdaHeader(static_cast<int32_t>(count - 1), -1, *m_header, target);
    return code;
}

// The finished file replaces the final path; the package then reads it as its container.
int32_t CXdaPackage::CommitFile(IEosStream* written, const CWideString& writtenPath, const CWideString& finalPath)
{
    // The stream is closed before the rename, since an open file can block it and a failed close
    // means the data may be incomplete. Null is passed for the staged file, which the caller has
    // closed already.
    if (written) {
        int32_t code = written->Close();
        if (code != XDA_OK)
            return XDA_E_TARGET_FILE;
    }
    if (!ReplaceFile(writtenPath, finalPath))
        return XDA_E_TARGET_FILE;
    bool replacedOwnFile = finalPath == m_containerPath;
    if (m_container) {
        // A private temporary container is discarded unless its path has just received the new
        // file, which must survive. A caller's stream is closed but not deleted, because the
        // caller owns it.
        if (m_state == XDA_STATE_NEW_TEMP_FILE && !replacedOwnFile)
            m_container->Discard();
        else if (m_state == XDA_STATE_CALLER_STREAM)
            m_container->Close();
        else
            delete m_container;
        m_container = nullptr;
    }
    if (!m_stagedFile.IsEmpty()) {
        // A staged file that was itself renamed is no longer at its old path, so just its name is
        // cleared. In that case writtenPath is a reference to m_stagedFile and must not be read
        // after this block.
        if (m_stagedFile != writtenPath)
            RemoveTempFile(m_stagedFile);
        m_stagedFile.Empty();
    }
    EosFileStreamParams file{finalPath.GetText(), 1};
    if (CreateEosStream(EOS_KIND_FILE, &file, EOS_MODE_READ, &m_container) != XDA_OK)
        m_container = nullptr;
    return m_container ? XDA_OK : XDA_E_TARGET_FILE;
}

// The image replaces the content of a container that is no file of the package's.
int32_t CXdaPackage::CommitImage(IEosStream* image)
{
    // The image is flushed and proven readable before the container is opened for writing; a
    // failure up to that point leaves the container's content alone. Afterwards the container is
    // closed, and SaveImpl opens it again.
    int32_t code = image->Flush();
    if (code == XDA_OK)
        code = image->Close();
    if (code == XDA_OK)
        code = image->Open(EOS_MODE_READ);
    if (code != XDA_OK)
        return XDA_E_TEMP_FILE;
    m_container->Close();
    if (m_container->Open(EOS_MODE_WRITE) != XDA_OK ||
        CopyEosStream(m_container, image, nullptr, EOS_SEEK_BEGIN, 0) != XDA_OK || m_container->Close() != XDA_OK)
        return XDA_E_TARGET_FILE;
    return XDA_OK;
}

// A full save into a file of its own from a new package's private temporary
// container, which the save's commit discards.
bool CXdaPackage::DiscardsContainer(bool inPlace, bool incremental) const
{
    return !inPlace && !incremental && m_state == XDA_STATE_NEW_TEMP_FILE;
}

// Runs in four stages: find the target, settle the open entry, write and commit, then either move
// the package to the new entries or put everything back. The caller holds the exclusive lock.
int32_t CXdaPackage::SaveImpl(const CWideString& requested, bool incremental, bool merge, bool own)
{
    CWideString path = own ? CWideString() : requested;
    bool inPlace = false;
    switch (m_state) {
    case XDA_STATE_MEMORY:
    case XDA_STATE_CALLER_STREAM:
        if (!m_container || (!own && path.IsEmpty()))
            return XDA_E_FAIL;
        // These containers are saved in place whatever path is given. A path from SaveAs is merely
        // remembered as m_containerPath after success.
        inPlace = true;
        break;
    case XDA_STATE_NEW_MEMORY:
        inPlace = own || path.IsEmpty() || path == m_containerPath;
        break;
    case XDA_STATE_FILE:
    case XDA_STATE_NEW_TEMP_FILE:
        if (own)
            path = m_containerPath;
        if (path.IsEmpty())
            return XDA_E_FAIL;
        inPlace = m_container && path == m_containerPath;
        break;
    default:
        return XDA_E_FAIL;
    }
    // A save to another path turns the package into a file package, but m_state takes this value
    // only once the save has succeeded.
    const int32_t newState = inPlace ? m_state : XDA_STATE_FILE;
    if (!m_header || (m_header->version != 0x100 && m_header->version != 0x101))
        return XDA_E_FAIL;
    if (inPlace && m_readOnly)
        return XDA_E_READ_ONLY;
    CXdaEntry* open = !m_entries.empty() && !m_entries.back()->IsWritten() ? m_entries.back() : nullptr;
    bool pending = open && open->HasRecordInUse();
    // Without a change in the open entry there is nothing to append, and success is reported
    // without writing. The read-only test comes earlier, so a read-only package gets its error
    // even then.
    if (inPlace && incremental && !(m_modified && pending))
        return XDA_OK;

    // Kept copies read the container and the staging files: they go first.
    ReleaseAllCopies();
    m_rowRecord.reset();
    int32_t code = XDA_OK;
    bool keptStreaming = false;
    if (open && !pending) {
        // An open entry without a record in use is not worth writing. It moves to m_superseded
        // instead of being deleted here.
        m_entries.pop_back();
        m_superseded.push_back(open);
        open = nullptr;
    } else if (open && open->IsStreaming() && DiscardsContainer(inPlace, incremental)) {
        // The full image takes the records from the container as they lie;
        // the container's own entry, never read before the container goes,
        // is not written. A failed save leaves the entry streaming.
        code = SettleStagedData();
        keptStreaming = true;
        open = nullptr;
    } else if (open && open->IsStreaming()) {
        code = CompleteStreamingEntry(open);
        open = nullptr;
    }
    // Whether the result is a file of its own (written beside and renamed) or a stream's new content.
    const bool fileTarget = !inPlace || m_state == XDA_STATE_FILE || m_state == XDA_STATE_NEW_TEMP_FILE;
    const CWideString finalPath = inPlace ? (fileTarget ? m_containerPath : CWideString()) : path;
    // Looked up again, because the steps above may have removed or finished the open entry.
    CXdaEntry* pendingEntry = !m_entries.empty() && !m_entries.back()->IsWritten() ? m_entries.back() : nullptr;
    // Asking for a merge does not rule out a direct append: with a single entry MergePossible is
    // false, and the pending entry is appended to the container as usual.
    const bool direct = incremental && inPlace && !(merge && MergePossible());
    // Only a save that appends to the package's own file leaves the entries as they are.
    if (code == XDA_OK && !direct)
        code = ExpandRows();
    // The header record follows what is written; a failed save gets it back.
    const XdaHeader headerBefore = *m_header;

    std::unique_ptr<CXdaEntry> fresh;
    std::vector<XdaSaveRecord> taken;   // the records the new entry borrows
    // A copy, so that a failed save does not move the package's own counter.
    int32_t nextIdentifier = m_nextId;
    IEosStream* target = nullptr;
    CWideString targetPath;
    XdaTempStream image;
    bool merged = false;
    if (code == XDA_OK && direct) {
        if (pendingEntry)
            code = AppendInPlace(pendingEntry);
        // The container may itself be a staged file. Once the entry is in it, the file is closed
        // and renamed to the final path.
        if (code == XDA_OK && !m_stagedFile.IsEmpty()) {
            m_container->Close();
            code = CommitFile(nullptr, m_stagedFile, finalPath);
        }
    } else if (code == XDA_OK) {
        if (fileTarget) {
            code = CreateBesideFile(finalPath, targetPath, &target);
        } else {
            // The image is built apart from the container, which is still the source of the data
            // being written and must not change before CommitImage.
            code = CreateTempDataStream(image);
            if (code == XDA_OK && image.stream->Open(EOS_MODE_CREATE_RW) != XDA_OK)
                code = XDA_E_TEMP_FILE;
            target = image.stream;
        }
        if (code == XDA_OK && !incremental) {
            code = WriteFullImage(target, fresh, taken, nextIdentifier);
        } else if (code == XDA_OK && merge && MergePossible()) {
            merged = true;
            code = WriteMergedImage(target, fresh, taken);
        } else if (code == XDA_OK) {
            // Buffered writes must reach the container before it is copied. A failed flush is
            // tolerated when the container is open for reading, as there is nothing of ours to
            // write out then.
            code = m_container->Flush() == XDA_OK || m_container->GetAccess() == EOS_ACCESS_READ ? XDA_OK
                                                                                                 : XDA_E_TARGET_FILE;
            if (code == XDA_OK)
                code = CopyEosStream(target, m_container, nullptr, EOS_SEEK_BEGIN, 0);
            if (code == XDA_OK && m_entries.empty())
                code = PatchXdaHeader(0, 0, *m_header, target);
            else if (code == XDA_OK && pendingEntry)
                code = AppendPendingEntry(target, pendingEntry);
        }
        if (code == XDA_OK)
            code = target->Flush();
        if (code == XDA_OK)
            code = fileTarget ? CommitFile(target, targetPath, finalPath) : CommitImage(target);
        // After a commit the file bears its final name, so just the stream object goes; after a
        // failure the unfinished file is removed with it.
        if (fileTarget) {
            if (code == XDA_OK)
                delete target;
            else
                DropBesideFile(target, targetPath);
        } else if (image.stream) {
            image.path.IsEmpty() ? delete image.stream : image.stream->Discard();
        }
        target = nullptr;
    }

    if (code == XDA_OK) {
        if (!incremental) {
            // The records written move to the new entry; the rest go with the old entries.
            if (fresh) {
                CommitSaveRecords(taken);
                // The old entries must let go of the adopted records before DestroyEntries runs,
                // otherwise they would free records that the new entry now owns.
                for (CXdaEntry* entry : m_entries)
                    entry->DropAdopted();
                for (CXdaEntry* entry : m_superseded)
                    entry->DropAdopted();
                fresh->KeepRecords();
            }
            DestroyEntries();
            if (fresh) {
                m_entries.push_back(fresh.release());
                // The entry was written through a target stream that is gone; from here on it
                // reads from the new container at the offsets it was given there.
                m_entries.back()->Rebase(m_container, m_entries.back()->GetTargetEntryOffset(),
                                         m_entries.back()->GetTargetBitStreamOffset());
            }
            m_identifiers.clear();
            m_selectedId = -1;
            m_nextId = nextIdentifier;
            RebuildPathMap();
        } else {
            if (merged) {
                CommitSaveRecords(taken);
                fresh->KeepRecords();
                // Removes the pending entry and the written one before it, the two that the merged
                // entry stands for. Each drops its adopted records first so that deleting it
                // cannot free them.
                for (int i = 0; i < 2; ++i) {
                    m_entries.back()->DropAdopted();
                    delete m_entries.back();
                    m_entries.pop_back();
                }
                m_entries.push_back(fresh.release());
                // The pending entry has just been deleted, so the loop below must not compare
                // against its old address.
                pendingEntry = nullptr;
            }
            for (CXdaEntry* entry : m_entries) {
                // Only the entry just written takes new offsets. The others pass -1, since their
                // bytes lie where they did before, whether the file was appended to or copied.
                bool placed = entry == pendingEntry || (merged && entry == m_entries.back());
                entry->Rebase(m_container, placed ? entry->GetTargetEntryOffset() : -1,
                              placed ? entry->GetTargetBitStreamOffset() : -1);
            }
            RebuildPathMap();
        }
        DiscardStaging();
        if (!finalPath.IsEmpty())
            m_containerPath = finalPath;
        else if (!own && !path.IsEmpty())
            m_containerPath = path;
        m_state = newState;
        m_readOnly = 0;
        m_modified = 0;
        m_entryCount = static_cast<uint32_t>(m_entries.size());
        m_header->entryCount = static_cast<int32_t>(m_entries.size());
    } else {
        // The entries keep their places in the unchanged container, the records their values.
        RestoreWriteValues(taken);
        *m_header = headerBefore;
        // Entries may still aim at the abandoned target, so written ones return to the container
        // and the pending one becomes unwritten. An entry that is still streaming is left
        // untouched and can go on.
        for (CXdaEntry* entry : m_entries) {
            if (entry == pendingEntry && !entry->IsStreaming())
                entry->Unwrite();
            else if (entry->IsWritten())
                entry->SetTarget(m_container);
        }
    }
    // A container still streaming stays open for its writes.
    if (code == XDA_OK || !keptStreaming)
        OpenContainerForReading();
    // The schema state is rebuilt after failure as well as success, since the records it reads may
    // have been replaced or changed on the way.
    ResetSchemaState();
    ResolveSchemaState();
    return code;
}

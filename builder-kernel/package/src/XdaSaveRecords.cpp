// Gathering the records of a new entry, and checking stored check bytes.
#include "XdaSaveRecords.h"

#include <algorithm>
#include <new>

#include "base/EosStream.h"

namespace {

// A record taken, with its kind and entry index in the new entry; the full
// save records are made from these once the order is known.
struct Taken {
    CXdaItemRecord* record = nullptr;
    // Starts as the record's own index; a merging save changes it here, leaving the record
    // untouched.
    int32_t entryIndex = 0;
    // Starts as the record's own kind and may become XDA_RECORD_ADDED here without changing the
    // record.
    uint8_t kind = 0;
};

// A run of records of one path, kept in the flat list of records taken.
struct Run {
    // The three sort keys come from the path's oldest record, not from the run's first one.
    int32_t identifier = 0;
    int32_t sequence = 0;
    int32_t entryIndex = 0;
    uint8_t mark = 0;
    // The run covers flat[first] up to flat[first + count - 1], so sorting runs never moves the
    // records themselves.
    uint32_t first = 0;
    uint32_t count = 0;
};

// Index of the newest record that is not an append (walking back over appends).
int32_t CurrentStart(const XdaRecordList& list, size_t& start, int32_t failure)
{
    // The list must not be empty, or the index would wrap around. For added, appended, replaced,
    // appended the result is 2, the replaced record. A list of appends alone ends at index 0 and
    // is accepted.
    start = list.size() - 1;
    while (true) {
        const CXdaItemRecord* record = list[start];
        if (!record || !record->inUse)
            return failure;
        if (record->kind != XDA_RECORD_APPENDED || start == 0)
            return XDA_OK;
        --start;
    }
}

// The stored length of a record's data, located once when unknown.
int32_t KnowStoredSize(CXdaPackage* package, CXdaItemRecord* record)
{
    if (!record->HasContent() || record->StoredSize() >= 0)
        return XDA_OK;
    int32_t code = package->LocateRecordData(record);
    if (code != XDA_OK)
        return code;
    if (!record->data)
        return XDA_E_BIT_STREAM_READ;
    record->storedSize = record->data->GetSize();
    // Only the length is needed here, so the data is let go again rather than held for every item
    // of a long save.
    record->DropData();
    return record->storedSize < 0 ? XDA_E_BIT_STREAM_READ : XDA_OK;
}

}  // namespace

int32_t CollectSaveRecords(CXdaPackage* package, int32_t mode, XdaPathMap& paths,
                           std::vector<XdaSaveRecord>& records, int32_t& nextIdentifier)
{
    // Set before any return, so a package without entries also gets 100 as its next identifier.
    nextIdentifier = 100;
    records.clear();
    std::vector<CXdaEntry*>& entries = package->Entries();
    if (entries.empty())
        return XDA_OK;
    const int32_t last = static_cast<int32_t>(entries.size()) - 1;
    std::vector<Run> runs;
    std::vector<Taken> flat;
    int32_t code = XDA_OK;
    try {
        // Sized once: a long save holds these for every item.
        size_t most = 0;
        // size() asserts that a list is not a compact row, so rows must have been made records
        // before this call.
        for (const auto& [path, list] : paths)
            most += list.size();
        flat.reserve(most);
        // One run per path is the usual case; a path whose marks alternate can need more, and the
        // vector then grows.
        runs.reserve(paths.size());
        std::vector<Taken> taken;
        for (auto& [path, list] : paths) {
            if (list.empty())
                continue;
            taken.clear();
            auto take = [&](CXdaItemRecord* record) -> int32_t {
                if (!record)
                    return XDA_E_COLLECT;
                // The stored length is settled before the record is taken, because the offsets
                // laid out below are sums of these lengths.
                int32_t result = KnowStoredSize(package, record);
                if (result != XDA_OK)
                    return result;
                taken.push_back(Taken{record, record->entryIndex, record->kind});
                return XDA_OK;
            };
            if (mode == XDA_COLLECT_ALL) {
                // Records not in use are passed over in this mode, while a null one fails the
                // whole collection.
                for (CXdaItemRecord* record : list) {
                    if (!record)
                        code = XDA_E_COLLECT;
                    else if (record->inUse)
                        code = take(record);
                    if (code != XDA_OK)
                        break;
                }
            } else if (mode == XDA_COLLECT_CURRENT) {
                size_t start = 0;
                code = CurrentStart(list, start, XDA_E_COLLECT);
                // Starts at the newest full record and takes the appends after it. If that start
                // is a deletion, it is not taken itself, so a deleted item without later appends
                // drops out of the new entry.
                for (size_t i = start; code == XDA_OK && i < list.size(); ++i) {
                    CXdaItemRecord* record = list[i];
                    if (!record || record->kind == 0 || record->kind > XDA_RECORD_DELETED)
                        code = XDA_E_COLLECT;
                    else if (record->kind != XDA_RECORD_DELETED && record->inUse)
                        code = take(record);
                }
            } else {
                CXdaItemRecord* newer = nullptr;   // oldest record of the last entry
                CXdaItemRecord* older = nullptr;   // oldest record of the entry before it
                // Walks from newest to oldest and stops at the first record older than the last
                // two entries, so the list must be ordered by entry. Each assignment overwrites
                // the one before, which leaves the oldest record of each entry. With a single
                // entry, `last` is 0 and `older` stays null.
                for (size_t i = list.size(); i-- > 0;) {
                    CXdaItemRecord* record = list[i];
                    if (!record || !record->inUse) {
                        code = XDA_E_COLLECT;
                        break;
                    }
                    if (record->entryIndex < last - 1)
                        break;
                    if (record->entryIndex == last)
                        newer = record;
                    else
                        older = record;
                }
                std::vector<CXdaItemRecord*> kept;
                if (code == XDA_OK && newer && older) {
                    // Both entries touched the path. The first thing the last entry did to it
                    // decides what survives of the older entry's records.
                    switch (newer->kind) {
                    case XDA_RECORD_APPENDED:
                        // The older entry's records, then the appends of the newer one.
                        for (CXdaItemRecord* record : list) {
                            if (record->entryIndex >= last - 1)
                                kept.push_back(record);
                        }
                        break;
                    // The last entry brings complete content, so what the older entry held for the
                    // path is superseded.
                    case XDA_RECORD_REPLACED:
                    case XDA_RECORD_ADDED:
                        for (CXdaItemRecord* record : list) {
                            if (record->entryIndex == last)
                                kept.push_back(record);
                        }
                        break;
                    case XDA_RECORD_DELETED:
                        // An item added in one entry and deleted in the next cancels out and
                        // leaves nothing. Otherwise the deletion must be kept, since entries
                        // before these two may still hold the item.
                        if (older->kind != XDA_RECORD_ADDED) {
                            for (CXdaItemRecord* record : list) {
                                if (record->entryIndex == last)
                                    kept.push_back(record);
                            }
                        }
                        break;
                    default:
                        break;
                    }
                } else if (code == XDA_OK && (newer || older)) {
                    // Only one of the two entries touched the path, so its records are kept
                    // unchanged.
                    for (CXdaItemRecord* record : list) {
                        if (record->entryIndex >= last - 1)
                            kept.push_back(record);
                    }
                }
                for (size_t i = 0; code == XDA_OK && i < kept.size(); ++i)
                    code = take(kept[i]);
                // The older addition or deletion was dropped above, so the replacement has nothing
                // left to replace and becomes an addition.
                if (code == XDA_OK && newer && older && newer->kind == XDA_RECORD_REPLACED && !taken.empty() &&
                    (older->kind == XDA_RECORD_ADDED || older->kind == XDA_RECORD_DELETED))
                    taken.front().kind = XDA_RECORD_ADDED;
                // The merged entry takes the place of the older one: with `last` at 3, these
                // records all get index 2.
                for (Taken& saved : taken)
                    saved.entryIndex = last - 1;
            }
            if (code != XDA_OK)
                return code;
            if (taken.empty())
                continue;
            // The item's content starts with a full record.
            if (mode == XDA_COLLECT_CURRENT && taken.front().record->HasContent())
                taken.front().kind = XDA_RECORD_ADDED;
            // Runs: a new one starts where a marked record follows an unmarked one.
            const CXdaItemRecord* first = list.front();
            // The keys come from the whole list, not from the records taken, so an item keeps its
            // creation order even when its oldest record is left out.
            bool usable = first && first->inUse;
            for (size_t i = 0; i < taken.size(); ++i) {
                // Marks 0, 0, 1, 1, 0, 1 give three runs: 0, 0 then 1, 1, 0 then 1. An unmarked
                // record after a marked one stays in the same run.
                bool starts = i == 0 || (taken[i].record->mark && !taken[i - 1].record->mark);
                if (starts) {
                    Run run;
                    run.identifier = usable ? first->identifier : 0;
                    run.sequence = usable ? first->sequence : 0;
                    run.entryIndex = usable ? first->entryIndex : 0;
                    run.mark = taken[i].record->mark;
                    run.first = static_cast<uint32_t>(flat.size());
                    runs.push_back(run);
                }
                flat.push_back(taken[i]);
                ++runs.back().count;
            }
        }
        // Unmarked runs come before marked ones, then creation order counts. Runs of one path with
        // the same mark have equal keys, and the stable sort keeps them in sequence.
        std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
            if (a.mark != b.mark)
                return a.mark < b.mark;
            if (a.identifier != b.identifier)
                return a.identifier < b.identifier;
            if (a.sequence != b.sequence)
                return a.sequence < b.sequence;
            return a.entryIndex < b.entryIndex;
        });
        const int32_t width = package->GetWidth();
        // Each record with content takes width + ecsCount + size + 2 bytes. With a width of 4, one
        // ECS kind and 100 stored bytes, the first record is at 4 and the next at 111.
        int64_t running = 4;
        int32_t identifier = 100;
        records.reserve(flat.size());
        for (const Run& run : runs) {
            for (uint32_t k = run.first; k < run.first + run.count; ++k) {
                XdaSaveRecord saved;
                saved.record = flat[k].record;
                saved.kind = flat[k].kind;
                // Only a merging save keeps an entry index of its own; in the other modes every
                // record gets index 0.
                saved.entryIndex = mode != XDA_COLLECT_LAST_TWO ? 0 : flat[k].entryIndex;
                // Records without content use up an identifier too, though they take no room in
                // the layout.
                saved.identifier = identifier++;
                const CXdaItemRecord* record = saved.record;
                if (record->HasContent()) {
                    int64_t size = record->StoredSize();
                    if (size < 0) {
                        // Cleared so that the caller never sees a half-filled list; the running
                        // offset cannot go on without this size.
                        records.clear();
                        return XDA_E_BIT_STREAM_READ;
                    }
                    saved.writeOffset = running;
                    running += width + record->ecsCount + size + 2;
                } else {
                    saved.writeOffset = 0;
                }
                records.push_back(saved);
            }
        }
        // One past the last identifier given: three records get 100 to 102 and this becomes 103.
        // On failure it stays at 100.
        nextIdentifier = identifier;
    } catch (const std::bad_alloc&) {
        records.clear();
        return XDA_E_NO_MEMORY;
    }
    return XDA_OK;
}

void ApplyWriteValues(std::vector<XdaSaveRecord>& records)
{
    for (XdaSaveRecord& saved : records) {
        CXdaItemRecord* record = saved.record;
        // The old values must be saved before the new ones go in. A second call without a restore
        // in between would save the write values as the old ones.
        saved.oldKind = record->kind;
        saved.oldWriteOffset = record->writeOffset;
        // Not changed here, but kept because the write may correct it.
        saved.oldCheckByte = record->checkByte;
        record->kind = saved.kind;
        record->writeOffset = saved.writeOffset;
    }
}

void RestoreWriteValues(std::vector<XdaSaveRecord>& records)
{
    // Valid only after ApplyWriteValues: before it, the old fields are still 0 and would overwrite
    // the records' values. Identifiers and entry indexes need no restoring, as only
    // CommitSaveRecords sets them.
    for (XdaSaveRecord& saved : records) {
        CXdaItemRecord* record = saved.record;
        record->kind = saved.oldKind;
        record->writeOffset = saved.oldWriteOffset;
        record->checkByte = saved.oldCheckByte;
    }
}

void CommitSaveRecords(std::vector<XdaSaveRecord>& records)
{
    for (XdaSaveRecord& saved : records) {
        CXdaItemRecord* record = saved.record;
        // Kind and offset already hold their new values from ApplyWriteValues, so only the
        // remaining ones are set.
        record->identifier = saved.identifier;
        // The new identifiers are unique within the save, so no sequence is needed to order the
        // records.
        record->sequence = 0;
        record->entryIndex = saved.entryIndex;
        record->adopted = 1;
    }
}

int32_t VerifyItemCheckBytes(CXdaPackage* package, XdaPathMap& paths, bool all)
{
    if (package->Entries().empty())
        return XDA_OK;
    for (auto& [path, list] : paths) {
        // empty() asserts that the list is not a compact row, so rows must be expanded before
        // checking as well.
        if (list.empty())
            continue;
        size_t start = 0;
        // Without `all`, only the current content is checked, from the newest record that is not
        // an append. Superseded records before it are not read.
        if (!all) {
            int32_t code = CurrentStart(list, start, XDA_E_FAULTY_DATA);
            if (code != XDA_OK)
                return code;
        }
        for (size_t i = start; i < list.size(); ++i) {
            CXdaItemRecord* record = list[i];
            if (!record || record->kind == 0 || record->kind > XDA_RECORD_DELETED)
                return XDA_E_FAULTY_DATA;
            // Deletions and records not in use have no check byte to compare.
            if (record->kind == XDA_RECORD_DELETED || !record->inUse)
                continue;
            if (!record->data) {
                int32_t code = package->LocateRecordData(record);
                // A collection error is reported as faulty data here; other codes from locating
                // the data pass through unchanged.
                if (code == XDA_E_COLLECT)
                    return XDA_E_FAULTY_DATA;
                if (code != XDA_OK)
                    return code;
                if (!record->data)
                    return XDA_E_BIT_STREAM_READ;
            }
            uint8_t check = 0;
            if (package->XorCheckByte(record->data, check) != XDA_OK)
                return XDA_E_BIT_STREAM_READ;
            // The first mismatch ends the check, so the result does not tell how many items are
            // affected.
            if (check != record->checkByte)
                return XDA_E_CHECK_VALUE;
        }
    }
    return XDA_OK;
}

#pragma once
// One queued job of the main program. Its texts (paths, template names) and
// its source and target lists live in blocks owned by the record, the first
// sized by the record's maker: a batch job of one source and one target is
// two allocations, its record and one block. JobDeck's fixed-field items are
// made from it only when the job's script is written (JobDeckItems).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "jobdeck/JobRecords.h"

enum JobState : int32_t { kJobWaiting = 0, kJobStarted = 1, kJobSucceeded = 2, kJobFailed = 3, kJobStopped = 4 };
enum JobType : int32_t { kJobConvert = 1, kJobMerge = 2, kJobSplit = 3, kJobBatch = 4 };

// The blocks of one record: bump-allocated, freed with the record.
class JobTextStore
{
public:
    JobTextStore() = default;
    JobTextStore(const JobTextStore&) = delete;
    JobTextStore& operator=(const JobTextStore&) = delete;
    ~JobTextStore();

    // Room for `bytes` more in the current block (one block for what follows).
    void Reserve(std::size_t bytes);
    void* Allocate(std::size_t bytes, std::size_t align);
    // The address lies in one of the blocks.
    bool Owns(const void* address) const;
    // A first block the store's owner made beside it (it is not freed here).
    void Adopt(void* room, std::size_t bytes);

private:
    struct Block;
    void AddBlock(std::size_t bytes);

    unsigned char* m_room = nullptr;  // the adopted block
    std::size_t m_roomSize = 0;

    Block* m_blocks = nullptr;  // the newest first
    unsigned char* m_free = nullptr;
    std::size_t m_left = 0;
};

// A text of a queued record: a view of its zero-ended units in the record's
// blocks, set through the record. Read it as a view or as a string.
class JobText
{
public:
    JobText() = default;
    JobText(const JobText&) = default;
    JobText& operator=(const JobText&) = delete;

    std::u16string_view view() const { return {m_text, m_size}; }
    operator std::u16string_view() const { return view(); }
    operator std::u16string() const { return std::u16string(view()); }
    std::u16string str() const { return std::u16string(view()); }
    const char16_t* c_str() const { return m_text; }
    const char16_t* data() const { return m_text; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    friend bool operator==(const JobText& a, std::u16string_view b) { return a.view() == b; }

private:
    friend class JobStartRecord;
    // Copies the text into the store, or shares it when the store already holds it.
    void Assign(JobTextStore& store, std::u16string_view text);

    const char16_t* m_text = u"";
    std::uint32_t m_size = 0;
};

struct QueuedSource
{
    JobText Path;
    JobText TemplateName;
    int32_t PageNumberStart = 1;
    int32_t PageNumberEnd = -1;
};

struct QueuedTarget
{
    JobText Path;
    int32_t PageNumberStart = 1;
    int32_t PageNumberEnd = -1;
};

// A record's list of sources or targets, its items in the record's blocks.
template <typename Item>
class JobItemList
{
public:
    JobItemList() = default;
    JobItemList(const JobItemList&) = delete;
    JobItemList& operator=(const JobItemList&) = delete;

    const Item* begin() const { return m_items; }
    const Item* end() const { return m_items + m_size; }
    Item* begin() { return m_items; }
    Item* end() { return m_items + m_size; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const Item& front() const { return m_items[0]; }
    Item& front() { return m_items[0]; }
    const Item& back() const { return m_items[m_size - 1]; }
    const Item& operator[](std::size_t i) const { return m_items[i]; }
    Item& operator[](std::size_t i) { return m_items[i]; }
    const Item& at(std::size_t i) const
    {
        if (i >= m_size)
            throw std::out_of_range("JobItemList::at");
        return m_items[i];
    }

private:
    friend class JobStartRecord;
    // Appends a default item; a full list moves to a larger array in the store.
    Item& Append(JobTextStore& store)
    {
        if (m_size == m_capacity) {
            const std::uint32_t capacity = m_capacity ? m_capacity * 2 : 1;
            Item* items = static_cast<Item*>(store.Allocate(sizeof(Item) * capacity, alignof(Item)));
            for (std::uint32_t i = 0; i < m_size; ++i)
                new (items + i) Item(m_items[i]);
            m_items = items;
            m_capacity = capacity;
        }
        return *new (m_items + m_size++) Item();
    }

    Item* m_items = nullptr;
    std::uint32_t m_size = 0, m_capacity = 0;
};

class JobStartRecord
{
public:
    JobStartRecord() = default;
    JobStartRecord(const JobStartRecord&) = delete;
    JobStartRecord& operator=(const JobStartRecord&) = delete;

    // A record with room beside it for `units` text units (their ends
    // counted) and the given numbers of items: built to that size, the
    // record and its texts are one allocation.
    static std::unique_ptr<JobStartRecord> Make(std::size_t units, std::size_t sources = 1, std::size_t targets = 1);
    // Records are freed as they were made, with or without room.
    static void operator delete(void* record) { ::operator delete(record); }

    // Makes the next block hold `units` text units and the given numbers of items.
    void ReserveText(std::size_t units, std::size_t sources = 1, std::size_t targets = 1);
    // Appends an item with that path; the reference holds until the next append.
    QueuedSource& AppendSource(std::u16string_view path, std::u16string_view templateName = {});
    QueuedTarget& AppendTarget(std::u16string_view path);
    // A text of this record (a target's path, say) is shared, not copied.
    void SetTargetPath(std::u16string_view path) { TargetPath.Assign(m_store, path); }
    void SetPictureFile(std::u16string_view path) { PictureFile.Assign(m_store, path); }
    void SetRedHeadFile(std::u16string_view path) { RedHeadFile.Assign(m_store, path); }
    void SetScriptPath(std::u16string_view path) { ScriptPath.Assign(m_store, path); }

    JobItemList<QueuedSource> Sources;
    JobItemList<QueuedTarget> Target;
    JobText PictureFile;
    JobText RedHeadFile;
    JobText TargetPath;
    JobText ScriptPath;
    int32_t ProcessId = -1;
    int32_t JobId = 0;
    int32_t State = kJobWaiting;
    int32_t Type = kJobConvert;
    int32_t Kind = 0;           // 1: a source goes through the print path
    uint8_t AddAllCover = 0;
    bool NotSkippable = false;  // the task list's skip command leaves it running

private:
    static std::size_t RoomFor(std::size_t units, std::size_t sources, std::size_t targets);

    JobTextStore m_store;
};

// True when a text fits a job script's field (259 units and its end).
inline bool FitsJobText(std::u16string_view text) { return text.size() < static_cast<std::size_t>(kJobTextChars); }

// The record's lists as JobDeck's items, for its script writer. A path or
// file that does not fit its field is never cut: Fits() is false and the
// lists are empty.
class JobDeckItems
{
public:
    explicit JobDeckItems(const JobStartRecord& record);
    ~JobDeckItems();
    JobDeckItems(const JobDeckItems&) = delete;
    JobDeckItems& operator=(const JobDeckItems&) = delete;
    bool Fits() const { return m_fits; }
    const JobSourceItem* Sources() const { return m_sources; }
    const JobTargetItem* Targets() const { return m_targets; }

private:
    JobSourceItem* m_sources = nullptr;
    JobTargetItem* m_targets = nullptr;
    bool m_fits = false;
};

// Copies a zero-terminated text into a field; false (field left empty) when it does not fit.
bool CopyJobText(char16_t (&field)[kJobTextChars], const char16_t* text);

/*
 * Stores a queued job's texts and item lists in blocks owned by the record, and turns them into
 * JobDeck's linked items when a script is written. Make places the record and its first room in
 * one allocation, and the store hands out that room from front to back, adding a block when it
 * runs short. Nothing handed out is moved or freed before the record goes, so views of stored
 * texts stay valid while lists grow. JobDeckItems owns separate copies and frees them itself.
 */
#include "JobStartRecord.h"

#include <algorithm>

namespace {

template <typename Item>
void FreeDeckItems(Item* item)
{
    // Next is read before the item holding it is deleted.
    while (item) {
        Item* next = item->Next;
        delete item;
        item = next;
    }
}

// Appends a zero-filled item at *tail; the new tail.
template <typename Item>
Item** AppendDeckItem(Item** tail, Item*& made)
{
    // The braces zero the item, so its Next is null and the list is properly ended after each
    // append.
    made = new Item{};
    *tail = made;
    return &made->Next;
}

void CopyFitting(char16_t (&field)[kJobTextChars], std::u16string_view text)
{
    // The caller must have checked the length with FitsJobText: there is no bound here, and the
    // end needs one unit beyond the text.
    std::copy(text.begin(), text.end(), field);
    field[text.size()] = 0;
}

}  // namespace

struct JobTextStore::Block
{
    Block* next;
    std::size_t size;
};

namespace {

// What a block holds beside its own header, aligned for the items it holds.
constexpr std::size_t kJobBlockHeader = (sizeof(void*) * 2 + 15) / 16 * 16;
constexpr std::size_t kJobBlockLeast = 256;

}  // namespace

JobTextStore::~JobTextStore()
{
    while (m_blocks) {
        Block* next = m_blocks->next;
        ::operator delete(m_blocks);
        m_blocks = next;
    }
}

void JobTextStore::AddBlock(std::size_t bytes)
{
    // A record rarely outgrows its first block; later blocks double.
    const std::size_t size = std::max({bytes, kJobBlockLeast, m_blocks ? m_blocks->size * 2 : m_roomSize * 2});
    // The header size is rounded up to a multiple of 16, so the usable bytes keep the alignment
    // operator new gives. With an adopted room of 100 bytes, the first block holds max(bytes, 256,
    // 200), so at least 256, and the next at least 512.
    void* memory = ::operator new(kJobBlockHeader + size);
    Block* block = new (memory) Block{m_blocks, size};
    // The rest of the previous block is no longer handed out, but the block stays in the chain for
    // Owns and the destructor.
    m_blocks = block;
    m_free = static_cast<unsigned char*>(memory) + kJobBlockHeader;
    m_left = size;
}

void JobTextStore::Reserve(std::size_t bytes)
{
    if (m_left < bytes)
        AddBlock(bytes);
}

void* JobTextStore::Allocate(std::size_t bytes, std::size_t align)
{
    // Bytes to skip to the next aligned address: for align 8, an address with remainder 6 gives 2,
    // and one with remainder 0 gives 0 thanks to the outer modulo.
    std::size_t pad = (align - reinterpret_cast<std::uintptr_t>(m_free) % align) % align;
    if (!m_free || m_left < bytes + pad) {
        // The padding is always less than align, so this size is enough wherever the new block
        // starts.
        AddBlock(bytes + align);
        pad = (align - reinterpret_cast<std::uintptr_t>(m_free) % align) % align;
    }
    unsigned char* at = m_free + pad;
    m_free = at + bytes;
    m_left -= bytes + pad;
    return at;
}

void JobTextStore::Adopt(void* room, std::size_t bytes)
{
    m_room = static_cast<unsigned char*>(room);
    m_roomSize = bytes;
    m_free = m_room;
    m_left = bytes;
}

bool JobTextStore::Owns(const void* address) const
{
    const auto* at = static_cast<const unsigned char*>(address);
    if (m_room && at >= m_room && at < m_room + m_roomSize)
        return true;
    for (const Block* block = m_blocks; block; block = block->next) {
        const auto* first = reinterpret_cast<const unsigned char*>(block) + kJobBlockHeader;
        if (at >= first && at < first + block->size)
            return true;
    }
    return false;
}

void JobText::Assign(JobTextStore& store, std::u16string_view text)
{
    if (text.empty()) {
        m_text = u"";
        m_size = 0;
        return;
    }
    // A text is shared only when the store holds it and a zero follows it; a slice from the middle
    // of a stored path is copied, since c_str() needs the end. Ownership is tested first because a
    // caller's view need not have a readable unit after it.
    if (!store.Owns(text.data()) || text.data()[text.size()] != u'\0') {
        auto* units = static_cast<char16_t*>(store.Allocate((text.size() + 1) * sizeof(char16_t), alignof(char16_t)));
        std::copy(text.begin(), text.end(), units);
        units[text.size()] = u'\0';
        text = std::u16string_view(units, text.size());
    }
    m_text = text.data();
    m_size = static_cast<std::uint32_t>(text.size());
}

std::size_t JobStartRecord::RoomFor(std::size_t units, std::size_t sources, std::size_t targets)
{
    // The last term covers the padding that may come before each of the two item arrays.
    return units * sizeof(char16_t) + sources * sizeof(QueuedSource) + targets * sizeof(QueuedTarget) +
           2 * alignof(QueuedSource);
}

std::unique_ptr<JobStartRecord> JobStartRecord::Make(std::size_t units, std::size_t sources, std::size_t targets)
{
    // The room starts right after the record, so this keeps its first byte aligned for a source
    // item.
    static_assert(sizeof(JobStartRecord) % alignof(QueuedSource) == 0);
    const std::size_t room = RoomFor(units, sources, targets);
    // The record is built in raw memory larger than its type; the class's own operator delete
    // returns it whole, adopted room included.
    void* memory = ::operator new(sizeof(JobStartRecord) + room);
    std::unique_ptr<JobStartRecord> record(new (memory) JobStartRecord);
    record->m_store.Adopt(static_cast<unsigned char*>(memory) + sizeof(JobStartRecord), room);
    return record;
}

void JobStartRecord::ReserveText(std::size_t units, std::size_t sources, std::size_t targets)
{
    m_store.Reserve(RoomFor(units, sources, targets));
}

QueuedSource& JobStartRecord::AppendSource(std::u16string_view path, std::u16string_view templateName)
{
    QueuedSource& item = Sources.Append(m_store);
    item.Path.Assign(m_store, path);
    item.TemplateName.Assign(m_store, templateName);
    return item;
}

QueuedTarget& JobStartRecord::AppendTarget(std::u16string_view path)
{
    QueuedTarget& item = Target.Append(m_store);
    item.Path.Assign(m_store, path);
    return item;
}

JobDeckItems::JobDeckItems(const JobStartRecord& record)
{
    // Everything is checked before the first item is made, so a text that is too long leaves both
    // lists null.
    const bool fits =
        std::all_of(record.Sources.begin(), record.Sources.end(),
                    [](const QueuedSource& s) { return FitsJobText(s.Path) && FitsJobText(s.TemplateName); }) &&
        std::all_of(record.Target.begin(), record.Target.end(),
                    [](const QueuedTarget& t) { return FitsJobText(t.Path); }) &&
        FitsJobText(record.PictureFile) && FitsJobText(record.RedHeadFile);
    if (!fits)
        return;
    // The tail points to the link to fill next, which keeps the record's order without walking the
    // list.
    JobSourceItem** sourceTail = &m_sources;
    for (const QueuedSource& s : record.Sources) {
        JobSourceItem* item = nullptr;
        sourceTail = AppendDeckItem(sourceTail, item);
        CopyFitting(item->Path, s.Path);
        CopyFitting(item->TemplateName, s.TemplateName);
        item->PageNumberStart = s.PageNumberStart;
        item->PageNumberEnd = s.PageNumberEnd;
    }
    JobTargetItem** targetTail = &m_targets;
    for (const QueuedTarget& t : record.Target) {
        JobTargetItem* item = nullptr;
        targetTail = AppendDeckItem(targetTail, item);
        CopyFitting(item->Path, t.Path);
        item->PageNumberStart = t.PageNumberStart;
        item->PageNumberEnd = t.PageNumberEnd;
    }
    m_fits = true;
}

JobDeckItems::~JobDeckItems()
{
    FreeDeckItems(m_sources);
    FreeDeckItems(m_targets);
}

bool CopyJobText(char16_t (&field)[kJobTextChars], const char16_t* text)
{
    // Clearing first leaves the field empty on refusal. A null text counts as length 0 and
    // succeeds with an empty field.
    std::fill_n(field, kJobTextChars, u'\0');
    int n = 0;
    while (text && text[n])
        ++n;
    if (n >= kJobTextChars)
        return false;
    std::copy(text, text + n, field);
    return true;
}

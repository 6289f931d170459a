#include "JobStartRecord.h"

#include <algorithm>

namespace {

template <typename Item>
void FreeDeckItems(Item* item)
{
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
    made = new Item{};
    *tail = made;
    return &made->Next;
}

void CopyFitting(char16_t (&field)[kJobTextChars], const std::u16string& text)
{
    std::copy(text.begin(), text.end(), field);
    field[text.size()] = 0;
}

}  // namespace

QueuedSource& JobStartRecord::AppendSource(std::u16string path, std::u16string templateName)
{
    QueuedSource& item = Sources.emplace_back();
    item.Path = std::move(path);
    item.TemplateName = std::move(templateName);
    return item;
}

QueuedTarget& JobStartRecord::AppendTarget(std::u16string path)
{
    QueuedTarget& item = Target.emplace_back();
    item.Path = std::move(path);
    return item;
}

JobDeckItems::JobDeckItems(const JobStartRecord& record)
{
    const bool fits =
        std::all_of(record.Sources.begin(), record.Sources.end(),
                    [](const QueuedSource& s) { return FitsJobText(s.Path) && FitsJobText(s.TemplateName); }) &&
        std::all_of(record.Target.begin(), record.Target.end(),
                    [](const QueuedTarget& t) { return FitsJobText(t.Path); }) &&
        FitsJobText(record.PictureFile) && FitsJobText(record.RedHeadFile);
    if (!fits)
        return;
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
    std::fill_n(field, kJobTextChars, u'\0');
    int n = 0;
    while (text && text[n])
        ++n;
    if (n >= kJobTextChars)
        return false;
    std::copy(text, text + n, field);
    return true;
}

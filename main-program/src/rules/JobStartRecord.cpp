#include "JobStartRecord.h"

#include <algorithm>

namespace {

template <typename Item>
void FreeItems(Item* item)
{
    while (item) {
        Item* next = item->Next;
        delete item;
        item = next;
    }
}

template <typename Item>
Item* AppendItem(Item*& head)
{
    Item* item = new Item{};
    item->PageNumberStart = 1;
    item->PageNumberEnd = -1;
    Item** at = &head;
    while (*at)
        at = &(*at)->Next;
    *at = item;
    return item;
}

void CopyCut(char16_t (&field)[kJobTextChars], const char16_t* text)
{
    int n = 0;
    for (; text && text[n] && n < kJobTextChars - 1; ++n)
        field[n] = text[n];
    field[n] = 0;
}

}  // namespace

JobStartRecord::~JobStartRecord()
{
    FreeItems(Sources);
    FreeItems(Target);
}

JobSourceItem* JobStartRecord::AppendSource(const char16_t* path, const char16_t* templateName)
{
    JobSourceItem* item = AppendItem(Sources);
    CopyCut(item->Path, path);
    CopyCut(item->TemplateName, templateName);
    return item;
}

JobTargetItem* JobStartRecord::AppendTarget(const char16_t* path)
{
    JobTargetItem* item = AppendItem(Target);
    CopyCut(item->Path, path);
    return item;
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

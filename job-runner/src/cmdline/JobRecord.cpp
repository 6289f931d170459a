/*
 * Fills the fixed text fields of the job record and builds, searches and frees its two linked
 * lists. Items are appended at the tail, so a position in the list matches the order in which they
 * were added.
 */
#include "cmdline/JobRecord.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "jobdeck/JobTemplate.h"

namespace jobrunner {

void InitJobRecord(JobParamEx& job)
{
    // Zeroing by memset is valid only while the record has no members with constructors of their
    // own.
    static_assert(std::is_trivially_copyable_v<JobParamEx>);
    std::memset(&job, 0, sizeof job);
}

bool StoreText(char16_t (&field)[kJobTextChars], std::u16string_view text)
{
    if (text.size() >= static_cast<size_t>(kJobTextChars))
        return false;
    // Clearing the whole field supplies the terminator and removes the rest of a longer earlier
    // text.
    std::fill(std::begin(field), std::end(field), u'\0');
    std::copy(text.begin(), text.end(), field);
    return true;
}

std::u16string FieldText(const char16_t (&field)[kJobTextChars])
{
    // Without a terminator the search ends at the field's end, so reading stays inside it.
    return std::u16string(field, std::find(std::begin(field), std::end(field), u'\0'));
}

JobSourceItem* NewSourceItem(std::u16string_view path, jobdeck::CParaTPLX* tpl)
{
    auto* item = new JobSourceItem{};
    StoreText(item->Path, path);
    item->Template = tpl;
    item->PageNumberStart = 1;
    item->PageNumberEnd = -1;
    return item;
}

JobTargetItem* NewTargetItem(std::u16string_view path)
{
    auto* item = new JobTargetItem{};
    StoreText(item->Path, path);
    item->PageNumberStart = 1;
    item->PageNumberEnd = -1;
    return item;
}

void AppendSource(JobParamEx& job, JobSourceItem* item)
{
    // Pointing at the link rather than the item lets an empty list need no special case.
    JobSourceItem** link = &job.Sources;
    while (*link != nullptr)
        link = &(*link)->Next;
    *link = item;
}

void AppendTarget(JobParamEx& job, JobTargetItem* item)
{
    JobTargetItem** link = &job.Targets;
    while (*link != nullptr)
        link = &(*link)->Next;
    *link = item;
}

void FreeOwnItems(JobParamEx& job)
{
    while (JobSourceItem* item = job.Sources) {
        // The list moves on before the item holding Next is deleted.
        job.Sources = item->Next;
        delete item->Template;
        delete item;
    }
    while (JobTargetItem* item = job.Targets) {
        job.Targets = item->Next;
        delete item;
    }
    delete[] job.KeyData;
    // Cleared so that a second call finds nothing to free.
    job.KeyData = nullptr;
    job.KeyLength = 0;
}

JobSourceItem* SourceAt(const JobParamEx& job, int index)
{
    // In a list of two, index 1 gives the second item and index 2 null.
    JobSourceItem* item = job.Sources;
    for (; item != nullptr && index > 0; --index)
        item = item->Next;
    return item;
}

JobTargetItem* TargetAt(const JobParamEx& job, int index)
{
    JobTargetItem* item = job.Targets;
    for (; item != nullptr && index > 0; --index)
        item = item->Next;
    return item;
}

}  // namespace jobrunner

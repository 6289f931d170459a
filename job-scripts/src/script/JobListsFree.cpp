// Releasing what the readers allocate.
#include "jobdeck/JobTemplate.h"
#include "script/JobScripts.h"

namespace jobdeck {

namespace {

// Takes the head by reference, so the caller's own pointer is null when the loop ends.
template <class T>
void DeleteList(T*& head)
{
    // Next has to be read before the node holding it is deleted.
    while (head != nullptr) {
        T* next = head->Next;
        delete head;
        head = next;
    }
}

}  // namespace

void DeleteJobParam(JobParamEx* job)
{
    if (job == nullptr)
        return;
    for (JobSourceItem* source = job->Sources; source != nullptr;) {
        JobSourceItem* next = source->Next;
        // A source owns its Template, and the item holds the pointer, so the template goes first.
        delete source->Template;
        delete source;
        source = next;
    }
    for (JobTargetItem* target = job->Targets; target != nullptr;) {
        JobTargetItem* next = target->Next;
        delete target;
        target = next;
    }
    // The array comes from new[] in DecodeKeyText, hence delete[].
    delete[] job->KeyData;
    job->KeyData = nullptr;
}

void DeleteAllJobLists(CZidJob** zidJobs, CPsJob** psJobs, CPageMerge** pageMerges, SecuritySetRecord** security,
                       CWaterMarkSet** waterMark, CAttachmentFile** attachments)
{
    if (zidJobs != nullptr) {
        // The inner lists go before the jobs: once a CZidJob is deleted, its PsFiles can no longer
        // be reached from here. The page merges and their Items below keep the same order.
        for (CZidJob* job = *zidJobs; job != nullptr; job = job->Next)
            DeleteList(job->PsFiles);
        DeleteList(*zidJobs);
    }
    if (psJobs != nullptr)
        DeleteList(*psJobs);
    if (pageMerges != nullptr) {
        for (CPageMerge* merge = *pageMerges; merge != nullptr; merge = merge->Next)
            DeleteList(merge->Items);
        DeleteList(*pageMerges);
    }
    if (attachments != nullptr)
        DeleteList(*attachments);
    // Security and water mark are single records, not chains, so a plain delete is enough.
    if (security != nullptr) {
        delete *security;
        *security = nullptr;
    }
    if (waterMark != nullptr) {
        delete *waterMark;
        *waterMark = nullptr;
    }
}

}  // namespace jobdeck

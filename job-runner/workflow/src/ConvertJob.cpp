#include "workflow/ConvertJob.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BookParts.h"
#include "JobChecks.h"
#include "PrintPath.h"
#include "TemplateOptions.h"
#include "WorkflowText.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "quircore/HandedOffSources.h"
#include "quircore/QUIRCore.h"
#include "quircore/ZemKernelLoader.h"

namespace {

using workflow::Message;
using workflow::Text;

// The job being converted: the core's callbacks carry no context of their own.
struct RunningJob
{
    WorkflowMessageCallback message = nullptr;
    WorkflowProgressCallback progress = nullptr;
    int32_t pagesBefore = 0;  // pages of the sources already converted
    int32_t lastPage = 0;     // last page finished in the current source
};

RunningJob* g_running = nullptr;

void Report(const RunningJob& job, int32_t type, const std::string& text)
{
    if (job.message != nullptr)
        job.message(text.c_str(), type, 0, 0, 0);
}

void OnCoreMessage(const char* text, int32_t kind, int32_t, int32_t, const char16_t*)
{
    if (g_running != nullptr && g_running->message != nullptr)
        g_running->message(text, kind, 0, 0, 0);
}

void OnCoreEvent(const void* record)
{
    if (g_running == nullptr || record == nullptr)
        return;
    const auto* event = static_cast<const PageEvent*>(record);
    if (event->EventKind != 1)
        return;
    g_running->lastPage = std::max(g_running->lastPage, event->PageNumber);
    const WorkflowProgress progress{0, 1, g_running->pagesBefore + g_running->lastPage};
    if (g_running->progress != nullptr)
        g_running->progress(&progress);
}

// The job's last report: done, with its page count, or failed, with its result.
void ReportEnd(const RunningJob& job, int32_t result)
{
    if (job.message == nullptr)
        return;
    if (result == kWorkflowOk)
        job.message(Message(Text::JobDone, {}, job.pagesBefore).c_str(), 0, 0, 0, job.pagesBefore);
    else
        job.message(Message(Text::JobFailed, {}, result).c_str(), 3, 0, 0, result);
}

std::u16string Text16(const char16_t (&field)[kJobTextChars])
{
    return std::u16string(field, std::find(field, field + kJobTextChars, u'\0'));
}

const char16_t* OrNull(const char16_t (&field)[kJobTextChars])
{
    return field[0] != u'\0' ? field : nullptr;
}

// The red-head file, when the job names one: a file that becomes a book as a
// source would (a QUIR book as it is).
JobSourceItem RedHeadSource(const JobParamEx& job)
{
    JobSourceItem item{};
    std::copy(std::begin(job.RedHeadFile), std::end(job.RedHeadFile), item.Path);
    item.PageNumberStart = 1;
    item.PageNumberEnd = 1;
    return item;
}

int32_t CheckRedHead(const JobParamEx& job, const RunningJob& running)
{
    if (job.RedHeadFile[0] == u'\0')
        return kWorkflowOk;
    if (std::optional<workflow::Refusal> refusal = workflow::CheckSource(RedHeadSource(job), true)) {
        Report(running, 3, Message(refusal->text, refusal->subject));
        return refusal->result;
    }
    return kWorkflowOk;
}

// What every job through the kernel needs: sources, targets and a usable red head.
int32_t CheckBookJob(const JobParamEx& job, const RunningJob& running)
{
    if (int32_t result = CheckRedHead(job, running); result != kWorkflowOk)
        return result;
    if (job.Sources == nullptr || job.Targets == nullptr) {
        Report(running, 3, Message(job.Sources == nullptr ? Text::NoSource : Text::NoTarget));
        return kWorkflowBadJob;
    }
    return kWorkflowOk;
}

// Why an Unbind job cannot run, or 0 when it can: one source, any QUIR book
// or convertible file, and one target per part.
int32_t CheckUnbind(const JobParamEx& job, const RunningJob& running)
{
    if (int32_t result = CheckBookJob(job, running); result != kWorkflowOk)
        return result;
    if (job.Sources->Next != nullptr) {
        Report(running, 3, Message(Text::UnbindSources));
        return kWorkflowBadJob;
    }
    const JobSourceItem& source = *job.Sources;
    std::optional<workflow::Refusal> refusal = workflow::CheckSource(source, true);
    if (!refusal && source.Template != nullptr)
        refusal = workflow::CheckTemplate(*source.Template);
    for (const JobTargetItem* target = job.Targets; !refusal && target != nullptr; target = target->Next)
        refusal = workflow::CheckTarget(job, *target);
    if (refusal) {
        Report(running, 3, Message(refusal->text, refusal->subject));
        return refusal->result;
    }
    return kWorkflowOk;
}

// Why a merge cannot run, or 0 when it can: QUIR books or convertible files
// into one target.
int32_t CheckMerge(const JobParamEx& job, const RunningJob& running)
{
    if (int32_t result = CheckBookJob(job, running); result != kWorkflowOk)
        return result;
    if (job.Targets->Next != nullptr) {
        Report(running, 3, Message(Text::SeveralSources));
        return kWorkflowBadJob;
    }
    std::optional<workflow::Refusal> refusal = workflow::CheckTarget(job, *job.Targets);
    for (const JobSourceItem* source = job.Sources; !refusal && source != nullptr; source = source->Next) {
        refusal = workflow::CheckSource(*source, true);
        if (!refusal && source->Template != nullptr)
            refusal = workflow::CheckTemplate(*source->Template);
    }
    if (refusal) {
        Report(running, 3, Message(refusal->text, refusal->subject));
        return refusal->result;
    }
    return kWorkflowOk;
}

// Why a job cannot be converted here, or 0 when it can.
int32_t CheckJob(const JobParamEx& job, const RunningJob& running)
{
    switch (job.Kind) {
    case 0:
        break;
    case 1:
        return CheckMerge(job, running);
    case 2:
        return CheckUnbind(job, running);
    case 3:
        Report(running, 3, Message(Text::NotQuirTarget));
        return kWorkflowUnsupported;
    default:
        Report(running, 3, Message(Text::UnknownKind));
        return kWorkflowBadJob;
    }
    if (int32_t result = CheckRedHead(job, running); result != kWorkflowOk)
        return result;
    int sources = 0;
    int targets = 0;
    for (const JobSourceItem* item = job.Sources; item != nullptr; item = item->Next)
        ++sources;
    for (const JobTargetItem* item = job.Targets; item != nullptr; item = item->Next)
        ++targets;
    if (sources == 0 || targets == 0) {
        Report(running, 3, Message(sources == 0 ? Text::NoSource : Text::NoTarget));
        return kWorkflowBadJob;
    }
    if (targets == 1 && sources > 1)
        return CheckMerge(job, running);
    if (targets < sources) {
        Report(running, 3, Message(Text::SeveralSources));
        return kWorkflowBadJob;
    }
    if (targets > sources) {
        Report(running, 3, Message(Text::TooManyTargets));
        return kWorkflowBadJob;
    }
    // Every refusal comes before the first conversion: a refused job leaves
    // no book and touches no target.
    const JobTargetItem* target = job.Targets;
    for (const JobSourceItem* source = job.Sources; source != nullptr; source = source->Next, target = target->Next) {
        std::optional<workflow::Refusal> refusal = workflow::CheckSource(*source);
        if (!refusal && source->Template != nullptr)
            refusal = workflow::CheckTemplate(*source->Template);
        if (!refusal)
            refusal = workflow::CheckTarget(job, *target);
        if (refusal) {
            Report(running, 3, Message(refusal->text, refusal->subject));
            return refusal->result;
        }
    }
    return kWorkflowOk;
}

// An office source printed into its book; the result treated as the core's.
int32_t PrintOne(const JobParamEx& job, const JobSourceItem& source, const std::u16string& targetPath,
                 RunningJob& running, const char16_t* cover)
{
    const std::u16string path = Text16(source.Path);
    Report(running, 0, Message(Text::Printing, path));
    // The book's pages are counted through the document kernel once it is
    // printed: the kernel is started while the office prints.
    quircore::ZemKernelWarmup kernel(true);
    const workflow::PrintOutcome outcome = workflow::PrintSource(job, source, targetPath, cover);
    if (outcome.noPrinter) {
        Report(running, 3, Message(Text::NoPrinter));
        return kWorkflowNoPrinter;
    }
    if (outcome.result != 0) {
        Report(running, 3, Message(Text::PrintFailed, path + u" -> " + targetPath, outcome.result));
        return outcome.result;
    }
    if (!workflow::IsRegularFile(targetPath)) {
        Report(running, 3, Message(Text::NoBook, targetPath));
        return kWorkflowNoBook;
    }
    // The count goes through the core's own loader, which does not wait.
    kernel.Wait();
    const int pages = GetPageCount(targetPath.c_str());
    running.pagesBefore += pages > 0 ? pages : 0;
    const WorkflowProgress progress{0, 1, running.pagesBefore};
    if (running.progress != nullptr)
        running.progress(&progress);
    return kWorkflowOk;
}

int32_t ConvertOne(const JobParamEx& job, const JobSourceItem& source, const JobTargetItem& target,
                   RunningJob& running, bool withCover = true)
{
    const std::u16string path = Text16(source.Path);
    const std::u16string targetPath = Text16(target.Path);
    if (IsPrintPathSource(source.Path)) {
        const char16_t* cover = withCover ? OrNull(job.CoverFile) : nullptr;
        if (cover != nullptr && !workflow::CoverReadable(cover)) {
            Report(running, 2, Message(Text::CoverDropped, cover));
            cover = nullptr;
        }
        return PrintOne(job, source, targetPath, running, cover);
    }
    Report(running, 0, Message(Text::Converting, path));
    // A cover that cannot be read is left out, with a warning.
    const char16_t* cover = withCover ? OrNull(job.CoverFile) : nullptr;
    if (cover != nullptr && !workflow::CoverReadable(cover)) {
        Report(running, 2, Message(Text::CoverDropped, cover));
        cover = nullptr;
    }
    auto options = std::make_unique<ConvertOptions>();
    workflow::FillConvertOptions(source.Template, *options);

    ConvertParams params{};
    params.SourcePath = source.Path;
    params.FirstPage = source.PageNumberStart;
    params.LastPage = source.PageNumberEnd;
    params.OutputPath = target.Path;
    params.FirstPageNumber = 1;
    params.LastPageNumber = -1;
    params.CoverImagePath = cover;
    params.WorkingFolder = OrNull(job.WorkDir);
    params.Options = options.get();
    params.MessageCallback = OnCoreMessage;
    params.EventCallback = OnCoreEvent;
    params.EstimateSink = static_cast<CZulEstimateEngine*>(job.EstimateEngine);
    params.SourceKey = job.KeyData;
    params.SourceKeyLength = job.KeyData != nullptr ? job.KeyLength : 0;
    params.SourceKeyKind = job.KeyType;

    running.lastPage = 0;
    const int32_t result = ConvertFileToQUIR(&params);
    running.pagesBefore += running.lastPage;
    if (result == 0 && !workflow::IsRegularFile(targetPath)) {
        Report(running, 3, Message(Text::NoBook, targetPath));
        return kWorkflowNoBook;
    }
    if (result != 0)
        Report(running, 3, Message(Text::Failed, path + u" -> " + targetPath, result));
    return result;
}

// The source as a book: itself when it is one, else converted into a
// temporary folder, which `folder` names for removal.
int32_t SourceBook(const JobParamEx& job, RunningJob& running, std::u16string& book, std::string& folder)
{
    const JobSourceItem& source = *job.Sources;
    if (workflow::IsQuirBook(Text16(source.Path))) {
        book = Text16(source.Path);
        return kWorkflowOk;
    }
    std::error_code ec;
    folder = platform::CreateTempFolder("", "unbind-", ec);
    const std::optional<std::u16string> name = platform::Utf8ToUtf16(folder + "/source.quir");
    if (folder.empty() || !name || name->size() >= kJobTextChars) {
        Report(running, 3, Message(Text::NoBook, u"source.quir"));
        return kWorkflowNoBook;
    }
    book = *name;
    JobTargetItem temporary{};
    std::copy(book.begin(), book.end(), temporary.Path);
    // The parts report the progress of the job; the temporary book does not.
    const WorkflowProgressCallback progress = running.progress;
    running.progress = nullptr;
    // The job's cover goes to the parts (Unbind), not to the whole book.
    const int32_t result = ConvertOne(job, source, temporary, running, false);
    running.progress = progress;
    running.pagesBefore = 0;
    return result;
}

// Saves the source as each target with only that target's pages. A failed
// job removes the targets it made.
int32_t Unbind(const JobParamEx& job, RunningJob& running)
{
    std::u16string book;
    std::string folder;
    int32_t result = SourceBook(job, running, book, folder);
    // The cover goes in front of the first part, or of every part with AddAllCover.
    const char16_t* cover = OrNull(job.CoverFile);
    if (result == kWorkflowOk && cover != nullptr && !workflow::CoverReadable(cover)) {
        Report(running, 2, Message(Text::CoverDropped, cover));
        cover = nullptr;
    }
    std::vector<std::u16string> made;
    for (const JobTargetItem* target = job.Targets; result == kWorkflowOk && target != nullptr;
         target = target->Next) {
        const std::u16string targetPath = Text16(target->Path);
        Report(running, 0, Message(Text::Cutting, targetPath));
        int32_t pages = 0;
        const bool covered = cover != nullptr && (made.empty() || (job.AddAllCover & 0xFF) == 1);
        result = workflow::SaveBookPart(book, targetPath, target->PageNumberStart, target->PageNumberEnd, &pages,
                                        covered ? std::u16string(cover) : std::u16string());
        if (result != kWorkflowOk) {
            Report(running, 3, Message(Text::Failed, book + u" -> " + targetPath, result));
            break;
        }
        made.push_back(targetPath);
        running.pagesBefore += pages;
        const WorkflowProgress progress{0, 1, running.pagesBefore};
        if (running.progress != nullptr)
            running.progress(&progress);
    }
    if (result != kWorkflowOk) {
        for (const std::u16string& path : made)
            workflow::RemoveFile(path);
    }
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    return result;
}

// Converts each source that is not a book into a temporary book (its page
// range applied there), then merges the books into the one target, whose
// cover becomes the job's cover file. Progress counts the target's pages.
int32_t Merge(const JobParamEx& job, RunningJob& running)
{
    std::error_code ec;
    std::string folder;
    std::vector<workflow::BookRange> books;
    int32_t result = kWorkflowOk;
    const WorkflowProgressCallback progress = running.progress;
    for (const JobSourceItem* source = job.Sources; source != nullptr && result == kWorkflowOk;
         source = source->Next) {
        const std::u16string path = Text16(source->Path);
        if (workflow::IsQuirBook(path)) {
            books.push_back({path, std::max(source->PageNumberStart, 1), source->PageNumberEnd});
            continue;
        }
        if (folder.empty())
            folder = platform::CreateTempFolder("", "merge-", ec);
        const std::string name = folder + "/source" + std::to_string(books.size() + 1) + ".quir";
        const std::optional<std::u16string> book = platform::Utf8ToUtf16(name);
        if (folder.empty() || !book || book->size() >= kJobTextChars) {
            Report(running, 3, Message(Text::NoBook, u"source.quir"));
            result = kWorkflowNoBook;
            break;
        }
        JobTargetItem temporary{};
        std::copy(book->begin(), book->end(), temporary.Path);
        // The merged book reports the job's progress; temporary books do not.
        running.progress = nullptr;
        result = ConvertOne(job, *source, temporary, running, false);
        running.progress = progress;
        running.pagesBefore = 0;
        books.push_back({*book, 1, -1});
    }
    const std::u16string target = Text16(job.Targets->Path);
    if (result == kWorkflowOk) {
        Report(running, 0, Message(Text::Merge, target));
        const char16_t* cover = OrNull(job.CoverFile);
        if (cover != nullptr && !workflow::CoverReadable(cover)) {
            Report(running, 2, Message(Text::CoverDropped, cover));
            cover = nullptr;
        }
        result = workflow::MergeBooks(books, target, cover != nullptr ? std::u16string(cover) : std::u16string(),
                                      [&running](int32_t pages) {
                                          running.pagesBefore = pages;
                                          const WorkflowProgress record{0, 1, pages};
                                          if (running.progress != nullptr)
                                              running.progress(&record);
                                      });
        if (result != kWorkflowOk)
            Report(running, 3, Message(Text::Failed, target, result));
    }
    if (result != kWorkflowOk)
        running.pagesBefore = 0;
    if (!folder.empty())
        std::filesystem::remove_all(folder, ec);
    return result;
}

// Page 1 of the red-head file laid under page 1 of every target the job made:
// the red head becomes a book first (converted or printed into a temporary
// folder, or a QUIR book as it is). A target it cannot be laid under is
// removed.
int32_t ApplyRedHead(const JobParamEx& job, RunningJob& running)
{
    const JobSourceItem source = RedHeadSource(job);
    std::u16string book = Text16(source.Path);
    std::error_code ec;
    std::string folder;
    int32_t result = kWorkflowOk;
    if (!workflow::IsQuirBook(book)) {
        folder = platform::CreateTempFolder("", "redhead-", ec);
        const std::optional<std::u16string> name = platform::Utf8ToUtf16(folder + "/redhead.quir");
        if (folder.empty() || !name || name->size() >= kJobTextChars) {
            Report(running, 3, Message(Text::NoBook, u"redhead.quir"));
            result = kWorkflowNoBook;
        } else {
            book = *name;
            JobTargetItem temporary{};
            std::copy(book.begin(), book.end(), temporary.Path);
            // The red head is no page of the job: it counts nothing.
            const WorkflowProgressCallback progress = running.progress;
            const int32_t pages = running.pagesBefore;
            running.progress = nullptr;
            result = ConvertOne(job, source, temporary, running, false);
            running.progress = progress;
            running.pagesBefore = pages;
        }
    }
    for (const JobTargetItem* target = job.Targets; result == kWorkflowOk && target != nullptr; target = target->Next) {
        const std::u16string path = Text16(target->Path);
        Report(running, 0, Message(Text::RedHead, path));
        result = workflow::UnderlayRedHead(path, book);
        if (result != kWorkflowOk) {
            Report(running, 3, Message(Text::Failed, Text16(source.Path) + u" -> " + path, result));
            workflow::RemoveFile(path);
        }
    }
    if (!folder.empty())
        std::filesystem::remove_all(folder, ec);
    return result;
}

}  // namespace

int ConvertJob(JobParamEx* job)
{
    if (job == nullptr)
        return kWorkflowBadJob;
    RunningJob running;
    running.message = reinterpret_cast<WorkflowMessageCallback>(job->MessageCallback);
    running.progress = reinterpret_cast<WorkflowProgressCallback>(job->ProgressCallback);
    int32_t result = CheckJob(*job, running);
    if (result != kWorkflowOk) {
        ReportEnd(running, result);
        return result;
    }

    InitQUIRCoreDLL();
    g_running = &running;
    if (job->Kind == 2) {
        result = Unbind(*job, running);
    } else if (job->Kind == 1 || (job->Targets != nullptr && job->Targets->Next == nullptr &&
                                  job->Sources != nullptr && job->Sources->Next != nullptr)) {
        result = Merge(*job, running);
    } else {
        const JobTargetItem* target = job->Targets;
        for (const JobSourceItem* source = job->Sources; source != nullptr && result == kWorkflowOk;
             source = source->Next, target = target->Next)
            result = ConvertOne(*job, *source, *target, running);
    }
    if (result == kWorkflowOk && job->RedHeadFile[0] != u'\0')
        result = ApplyRedHead(*job, running);
    g_running = nullptr;
    DestroyQUIRCoreDLL();
    ReportEnd(running, result);
    return result;
}

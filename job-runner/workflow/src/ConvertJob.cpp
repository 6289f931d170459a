#include "workflow/ConvertJob.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "JobChecks.h"
#include "TemplateOptions.h"
#include "WorkflowText.h"
#include "quircore/QUIRCore.h"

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

// Why a job cannot be converted here, or 0 when it can.
int32_t CheckJob(const JobParamEx& job, const RunningJob& running)
{
    switch (job.Kind) {
    case 0:
        break;
    case 1:
        Report(running, 3, Message(Text::Merge));
        return kWorkflowUnsupported;
    case 2:
        Report(running, 3, Message(Text::Split));
        return kWorkflowUnsupported;
    case 3:
        Report(running, 3, Message(Text::NotQuirTarget));
        return kWorkflowUnsupported;
    default:
        Report(running, 3, Message(Text::UnknownKind));
        return kWorkflowBadJob;
    }
    if (job.RedHeadFile[0] != u'\0') {
        Report(running, 3, Message(Text::RedHead));
        return kWorkflowUnsupported;
    }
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
    if (targets < sources) {
        Report(running, 3, Message(Text::SeveralSources));
        return kWorkflowUnsupported;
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

int32_t ConvertOne(const JobParamEx& job, const JobSourceItem& source, const JobTargetItem& target,
                   RunningJob& running)
{
    const std::u16string path = Text16(source.Path);
    const std::u16string targetPath = Text16(target.Path);
    Report(running, 0, Message(Text::Converting, path));
    // A cover that cannot be read is left out, with a warning.
    const char16_t* cover = OrNull(job.CoverFile);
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
    const JobTargetItem* target = job->Targets;
    for (const JobSourceItem* source = job->Sources; source != nullptr && result == kWorkflowOk;
         source = source->Next, target = target->Next)
        result = ConvertOne(*job, *source, *target, running);
    g_running = nullptr;
    DestroyQUIRCoreDLL();
    ReportEnd(running, result);
    return result;
}

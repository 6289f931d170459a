/*
 * Saves unfinished jobs as script files listed in an ini file and queues them again later.
 * WriteJobHistory walks the queue, gives each kept job a script of its own, then writes the
 * numbered keys and their count. ResumeJobHistory reads that list, copies each script into the
 * work folder, parses the copy and passes the job to the sink. In both directions a job that fails
 * is passed over and the rest go on.
 */
#include "JobHistory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

#include "BatchPaths.h"
#include "MainFolders.h"
#include "MainIni.h"
#include "TaskDispatcher.h"
#include "jobdeck/JobDeck.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "settings_env/FileIO.h"

namespace job_history_detail {

constexpr const char* kSection = "JobHistory";
constexpr int kMaxHistory = 10000;

bool WriteAll(int fd, const std::string& bytes)
{
    // write may take only part of the bytes, so the loop goes on from where the last call stopped.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A copy of `from` under a new unique name in `folder` ("<stem>-XXXXXX<ext>");
// empty when it could not be made (nothing is left behind then).
std::u16string CopyToUniqueFile(const std::u16string& from, const std::u16string& folder)
{
    std::string bytes;
    if (ReadWholeFileBytes(BatchUtf8(from), bytes) != FileReadResult::Ok)
        return {};
    const std::u16string name = BatchFileName(from);
    // "scan.job" splits into "scan-" and ".job". A name without a dot, or with its only dot in
    // front, stays whole as the stem and gets no extension.
    const std::size_t dot = name.rfind(u'.');
    const std::string stem = BatchUtf8(dot == std::u16string::npos || dot == 0 ? name : name.substr(0, dot)) + "-";
    const std::string ext = dot == std::u16string::npos || dot == 0 ? std::string() : BatchUtf8(name.substr(dot));
    std::error_code ec;
    int fd = -1;
    const std::string made = platform::CreateTempFile(BatchUtf8(folder), stem, ext, ec, &fd);
    if (made.empty())
        return {};
    // The bytes must have reached the disk before success is reported, because ResumeJobHistory
    // may delete the original right afterwards.
    const bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(made.c_str());
        return {};
    }
    return BatchUtf16(made);
}

bool CanOpenForWriting(const std::u16string& path)
{
    // Append mode leaves existing content alone, but it creates the file when there is none.
    std::FILE* probe = std::fopen(BatchUtf8(path).c_str(), "ab");
    if (!probe)
        return false;
    std::fclose(probe);
    return true;
}

bool DirectlyIn(const std::u16string& file, const std::u16string& folder)
{
    std::u16string parent = BatchParentFolder(file);
    std::u16string base = folder;
    // The folder may be given with a trailing '/', as in "/data/ParamTPL/", and must be compared
    // without it. A lone "/" is kept. A file in a subfolder has another parent and does not match.
    while (base.size() > 1 && base.back() == u'/')
        base.pop_back();
    return parent == base;
}

}  // namespace job_history_detail

std::u16string JobHistoryPath() { return GetRoamingDataFolder() + u"Sysdata/BatchJob.ini"; }

JobHistoryFolders DefaultJobHistoryFolders()
{
    return {GetRoamingDataFolder() + u"ParamTPL/", GetWorkFolder(), GetAppDirectory()};
}

JobHistoryWrite WriteJobHistory(const CTaskDispatcher& queue, const std::u16string& iniPath,
                                const JobHistoryFolders& folders)
{
    using namespace job_history_detail;
    JobHistoryWrite result;
    const std::string ini = AnsiPath(iniPath);
    // On this return opened stays false, which tells the caller that nothing was attempted.
    if (ini.empty() || !CanOpenForWriting(iniPath))
        return result;
    result.opened = true;
    std::vector<std::string> files;
    // The scripts are made under the queue lock, as the queue is walked.
    queue.ForEachRecord([&](const JobStartRecord& record) {
        if (record.State != kJobWaiting && record.State != kJobStopped)
            return;
        std::u16string jobFile;
        // A job that already has a script gets a copy of it, so the history does not depend on the
        // original file. For any other job a script is generated from its record.
        if (!record.ScriptPath.empty()) {
            jobFile = CopyToUniqueFile(record.ScriptPath, folders.paramTpl);
        } else {
            std::error_code ec;
            const std::string made = platform::CreateTempFile(BatchUtf8(folders.paramTpl), "Job", ".job", ec);
            if (!made.empty()) {
                jobFile = BatchUtf16(made);
                const JobDeckItems items(record);
                if (!items.Fits() ||
                    PARAMS_CreatJobDeck_Ex(jobFile.c_str(), items.Sources(), items.Targets(), record.Type,
                                           record.PictureFile.c_str(), record.AddAllCover, record.RedHeadFile.c_str(), nullptr,
                                           folders.work.c_str(), folders.program.c_str(), record.JobId, nullptr,
                                           u"3000", nullptr, nullptr, 0) != 1) {
                    ::unlink(made.c_str());
                    // The empty name sends the job into the refusal check below, the same way as a
                    // failed copy.
                    jobFile.clear();
                }
            }
        }
        // A refused job is named by its first source, or by its target path when it has no
        // sources.
        const std::u16string what = !record.Sources.empty() ? record.Sources.front().Path : record.TargetPath;
        if (jobFile.empty()) {
            result.refused.push_back(what);
            return;
        }
        // A path that cannot be converted is refused, and its script is removed because no key
        // would point to it.
        auto narrow = platform::Utf16ToAnsi(jobFile, platform::OnInvalid::Fail);
        if (!narrow) {
            ::unlink(BatchUtf8(jobFile).c_str());
            result.refused.push_back(what);
            return;
        }
        files.push_back(*narrow);
    });
    // files holds only the jobs that succeeded, so refusals leave no gap: if the second of three
    // jobs is refused, the keys are JobFile0 and JobFile1 and the count is 2.
    for (std::size_t i = 0; i < files.size(); ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "JobFile%zu", i);
        IniWriteString(kSection, key, files[i].c_str(), ini.c_str());
    }
    // Keys of a longer earlier history may remain in the file; the count keeps the reader from
    // going past the new ones.
    IniWriteInt(kSection, "JobHistoryCount", static_cast<int32_t>(files.size()), ini.c_str());
    result.written = static_cast<int>(files.size());
    return result;
}

std::vector<std::u16string> ReadJobHistoryList(const std::u16string& iniPath)
{
    std::vector<std::u16string> list;
    char* text = nullptr;
    std::size_t length = 0;
    if (ReadWholeFile(AnsiPath(iniPath).c_str(), &text, &length) != 1)
        return list;
    const int count = IniGetInt(job_history_detail::kSection, "JobHistoryCount", 0, text);
    // The history is written without gaps: a missing key ends it. A count
    // beyond any history is a damaged file (each lookup reads the text).
    for (int i = 0; i < count && i < job_history_detail::kMaxHistory; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "JobFile%d", i);
        char value[260] = {};
        if (IniGetString(job_history_detail::kSection, key, value, sizeof value, nullptr, text) != 1)
            break;
        // An empty value is only skipped, while a missing key ends the list.
        if (!value[0])
            continue;
        // A path that does not decode is left out of the list.
        if (auto wide = platform::CodePageToUtf16(936, value, platform::OnInvalid::Fail))
            list.push_back(*wide);
    }
    // The loop leaves by break and not by return, so that the buffer is released here.
    FreeFileBuffer(&text);
    return list;
}

int ResumeJobHistory(const std::u16string& iniPath, const JobHistoryFolders& folders, int state,
                     IBatchJobSink& sink, const std::function<int()>& nextJobId)
{
    using namespace job_history_detail;
    // The file must be writable before anything is queued: if the count could not be set to 0 at
    // the end, the same jobs would be queued again next time.
    if (!CanOpenForWriting(iniPath))
        return -1;
    const std::vector<std::u16string> listed = ReadJobHistoryList(iniPath);
    int queued = 0;
    for (const auto& script : listed) {
        // A listed script that no longer exists is passed over without a report.
        if (!BatchIsRegularFile(script))
            continue;
        const std::u16string copy = CopyToUniqueFile(script, folders.work);
        if (copy.empty())
            continue;
        auto record = std::make_unique<JobStartRecord>();
        int type = kJobConvert, kind = 0;
        // The copy is parsed, not the listed file, because the copy is what the queued record will
        // point to.
        if (ParseJobFile(copy, *record, type, kind) != 0 || !FitsJobText(copy)) {
            // The listed script stays where it is; only the copy goes.
            sink.ReportScriptFailure(script);
            ::unlink(BatchUtf8(copy).c_str());
            continue;
        }
        // Only the history's own scripts are removed; a listed file elsewhere stays.
        if (DirectlyIn(script, folders.paramTpl))
            ::unlink(BatchUtf8(script).c_str());
        record->SetScriptPath(copy);
        if (!record->Target.empty())
            record->SetTargetPath(record->Target.front().Path);
        record->JobId = nextJobId();
        record->State = state;
        // The type parsed from the script goes into the row only; the record itself carries
        // kJobConvert.
        record->Type = kJobConvert;
        record->Kind = kind;
        BatchTaskRow row;
        row.jobId = record->JobId;
        row.type = type;
        row.origin = kJobConvert;
        row.kind = kind;
        row.state = state;
        for (const QueuedSource& item : record->Sources)
            row.sources.push_back(item.Path);
        for (const QueuedTarget& item : record->Target)
            row.targets.push_back(item.Path);
        row.scriptPath = copy;
        // The copy's name is unique, so the output name derived from it differs from job to job.
        row.outputPath = copy + u".quir";
        // The record is moved away here, so everything the row needs from it has to be copied
        // before this call.
        sink.QueueJob(std::move(record), row);
        ++queued;
    }
    // The count is cleared even when some scripts failed, so those are not tried again. The
    // JobFile keys stay, but a count of 0 hides them.
    if (!listed.empty())
        IniWriteInt(job_history_detail::kSection, "JobHistoryCount", 0, AnsiPath(iniPath).c_str());
    return queued;
}

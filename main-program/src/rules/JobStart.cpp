/*
 * Turns a queued record into a job file and an argument vector for the runner. The job file is
 * made first, then filled either by copying a queued script and adding the run-time parameters, or
 * by writing a script from the record's lists. Only then are the last-task copy and the arguments
 * made, as both use the finished file. A failure before that point returns a job with ok false and
 * a reason.
 */
#include "JobStart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "jobdeck/JobDeck.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "settings_env/FileIO.h"

namespace {

std::string Utf8Of(const std::u16string& text) { return platform::Utf16ToUtf8(text).value_or(std::string()); }

std::u16string Utf16Of(const std::string& text)
{
    return platform::Utf8ToUtf16(text, platform::OnInvalid::Replace).value_or(std::u16string());
}

bool CopyWhole(const std::string& from, const std::string& to)
{
    std::string bytes;
    return ReadWholeFileBytes(from, bytes) == FileReadResult::Ok && ReplaceFileAtomically(to, bytes);
}

}  // namespace

std::u16string ProgressServerText(uint16_t port)
{
    // The digits are ASCII, so widening them one by one gives valid UTF-16: 8080 becomes u"8080".
    std::string digits = std::to_string(port);
    return std::u16string(digits.begin(), digits.end());
}

bool IsRunnableProgram(const std::string& path)
{
    struct stat st {};
    // A directory can carry the execute bit too, hence the regular-file test; stat follows links,
    // so a link to a program passes.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

PreparedJob PrepareJobStart(const JobStartRecord& record, const JobStartFolders& folders, uint16_t port)
{
    PreparedJob job;
    std::error_code ec;
    std::string file = platform::CreateTempFile(Utf8Of(folders.work), "Job", ".tmp.job", ec);
    if (file.empty()) {
        job.error = u"The job file could not be made in " + folders.work;
        return job;
    }
    job.jobFile = Utf16Of(file);
    const std::u16string server = ProgressServerText(port);
    // The two calls report success differently: PARAMS_APPENDJOBPARAM with 0,
    // PARAMS_CreatJobDeck_Ex with 1. The items built in the else branch live until the whole if
    // statement ends, so the lists stay valid during the call.
    if (!record.ScriptPath.empty()) {
        if (!CopyWhole(Utf8Of(record.ScriptPath), file) ||
            PARAMS_APPENDJOBPARAM(job.jobFile.c_str(), record.JobId, server.c_str()) != 0) {
            job.error = u"The job script " + record.ScriptPath.str() + u" could not be read or written";
            ::unlink(file.c_str());
            return job;
        }
    } else if (const JobDeckItems items(record);
               !items.Fits() ||
               PARAMS_CreatJobDeck_Ex(job.jobFile.c_str(), items.Sources(), items.Targets(), record.Type,
                                      record.PictureFile.c_str(), record.AddAllCover, record.RedHeadFile.c_str(), nullptr,
                                      folders.work.c_str(), folders.program.c_str(), record.JobId,
                                      folders.window.empty() ? nullptr : folders.window.c_str(), server.c_str(),
                                      nullptr, nullptr, 0) != 1) {
        job.error = u"The job script could not be written: " + job.jobFile;
        ::unlink(file.c_str());
        return job;
    }
    if (!folders.lastTask.empty())
        CopyWhole(file, Utf8Of(folders.lastTask));  // the last task is a convenience: its failure stops nothing
    job.argv = {Utf8Of(folders.program) + "JobRunner", "-j", file};
    // A queued script names no window of its own (a batch folder's, the job
    // history's): the runner is told where its final record goes.
    if (!record.ScriptPath.empty() && !folders.window.empty()) {
        job.argv.push_back("-wnd");
        job.argv.push_back(Utf8Of(folders.window));
    }
    // Set last, so each early return above leaves ok false.
    job.ok = true;
    return job;
}

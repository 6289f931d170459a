/*
 * Keeps the rows, records, progress entries and printed-page counts of the jobs, tied together by
 * job id, and makes the texts shown for them. A job normally gets a record and a row, is started,
 * receives progress reports and ticks, and is then finished or skipped. Starting needs both the
 * record and the row to be there first. Every change of a row's state adjusts the shared counters
 * in the same method, so a state must not be set elsewhere. Nothing here locks, so calls from
 * several threads need outside ordering.
 */
#include "TaskList.h"

#include <algorithm>
#include <cstdio>

#include "MainFolders.h"

std::u16string FormatInts(std::u16string format, std::initializer_list<long long> values)
{
    // The search goes on behind the digits just written, so inserted text is not scanned again.
    // "%d of %d" with 3 and 12 gives "3 of 12". Surplus values are ignored, and surplus
    // placeholders stay in the text.
    std::size_t at = 0;
    for (long long v : values) {
        std::size_t found = format.find(u"%d", at);
        if (found == std::u16string::npos)
            break;
        std::string digits = std::to_string(v);
        std::u16string wide(digits.begin(), digits.end());
        format.replace(found, 2, wide);
        at = found + wide.size();
    }
    return format;
}

std::u16string RemainingTimeText(int seconds)
{
    if (seconds < 0)
        seconds = 0;
    // 3725 seconds pass 1, 2 and 5 to the message: hours, minutes, seconds.
    if (seconds >= 3600)
        return FormatInts(LoadUIText(341), {seconds / 3600, seconds / 60 % 60, seconds % 60});
    // Exactly 60 still counts as seconds only; 61 is the first value to give minutes and seconds,
    // 1 and 1.
    if (seconds <= 60)
        return FormatInts(LoadUIText(343), {seconds});
    return FormatInts(LoadUIText(342), {seconds / 60, seconds % 60});
}

std::u16string ElapsedClockText(std::chrono::steady_clock::duration elapsed)
{
    // Fractions of a second are cut, not rounded. 3725 seconds give "01:02:05"; from 100 hours on
    // the first field simply grows wider.
    long long s = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    if (s < 0)
        s = 0;
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

std::u16string FinishedLine(std::chrono::steady_clock::duration elapsed)
{
    long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    if (ms < 0)
        ms = 0;
    // Parts that are zero are left out. 3725450 ms gives 1 hour, 2 minutes and 5450 ms within the
    // minute, which is written as 5.4.
    std::u16string line = LoadUIText(62) + u" ";
    auto number = [](long long v) {
        std::string d = std::to_string(v);
        return std::u16string(d.begin(), d.end());
    };
    if (ms / 3600000 > 0)
        line += number(ms / 3600000) + LoadUIText(122);
    if (ms / 60000 % 60 > 0)
        line += number(ms / 60000 % 60) + LoadUIText(123);
    const long long withinMinute = ms % 60000;
    // A rest below a tenth of a second would read 0.0 and is dropped. 60050 ms therefore shows one
    // minute alone, and a total under 100 ms leaves just the opening text and its space.
    if (withinMinute >= 100) {
        // One decimal, cut as the log's lines are (tenths of the milliseconds).
        line += number(withinMinute / 1000) + u"." + number(withinMinute / 100 % 10) + LoadUIText(124);
    }
    return line;
}

std::u16string CountersText(const TaskCounters& c)
{
    return FormatInts(LoadUIText(402), {c.Succeeded, c.Failed, c.Skipped, c.Waiting});
}

std::u16string ConvertedPagesText(int32_t count, int32_t total)
{
    // Without a positive total, the message with the count alone is taken.
    return total <= 0 ? FormatInts(LoadUIText(340), {count}) : FormatInts(LoadUIText(396), {count, total});
}

std::u16string FileNameOf(const std::u16string& path)
{
    // A path without a separator is returned whole; one that ends in a separator gives an empty
    // name.
    std::size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

void TaskList::AddJobRecord(TaskJob job)
{
    // The id is read first because the next statement gives job's contents away.
    const int32_t id = job.JobId;
    m_jobs[id] = std::move(job);
}

const TaskJob* TaskList::Job(int32_t jobId) const
{
    // The pointer survives the adding and deleting of other jobs, since map nodes do not move; it
    // ends when Delete erases this job.
    auto it = m_jobs.find(jobId);
    return it == m_jobs.end() ? nullptr : &it->second;
}

TaskJob* TaskList::Job(int32_t jobId)
{
    auto it = m_jobs.find(jobId);
    return it == m_jobs.end() ? nullptr : &it->second;
}

void TaskList::SetJobFilePath(int32_t jobId, const std::u16string& path)
{
    if (TaskJob* job = Job(jobId))
        job->JobFile = path;
}

void TaskList::SetJobStartStamp(int32_t jobId, std::chrono::system_clock::time_point when)
{
    if (TaskJob* job = Job(jobId))
        job->StartStamp = when;
}

// The pointer leads into a vector: inserting or erasing a row can make it invalid, so it must not
// be kept across such calls.
TaskRow* TaskList::FindRow(int32_t jobId)
{
    for (TaskRow& row : m_rows) {
        if (row.JobId == jobId)
            return &row;
    }
    return nullptr;
}

// The cast lends the search to const callers; FindRow itself changes nothing.
const TaskRow* TaskList::Row(int32_t jobId) const { return const_cast<TaskList*>(this)->FindRow(jobId); }

void TaskList::SetRowProgressText(int32_t jobId, const std::u16string& text)
{
    if (TaskRow* row = FindRow(jobId))
        row->Progress = text;
}

int TaskList::RowIndex(int32_t jobId) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].JobId == jobId)
            return static_cast<int>(i);
    }
    return -1;
}

// The order is read from the first two rows alone. With fewer than two there is no order to read,
// and the row goes to the end.
void TaskList::InsertRow(TaskRow row)
{
    // Rows shown newest first (the list sorted that way) take new rows at the top.
    if (m_rows.size() >= 2 && m_rows[0].JobId > m_rows[1].JobId)
        m_rows.insert(m_rows.begin(), std::move(row));
    else
        m_rows.push_back(std::move(row));
}

bool TaskList::AddTaskRow(const std::u16string& source, const std::u16string& target, int state, int32_t jobId,
                          const std::u16string& date, bool clock)
{
    // Refusing a known id keeps one row per job, which FindRow and RowIndex rely on when they stop
    // at the first match.
    if (source.empty() || target.empty() || FindRow(jobId) != nullptr)
        return false;
    TaskRow row;
    row.JobId = jobId;
    row.Source = source;
    row.Target = target;
    row.FileName = FileNameOf(target);
    row.Date = date;
    if (clock)
        row.Elapsed = u"00:00:00";
    if (state == kRowSkipped) {
        row.State = kRowSkipped;
        row.Progress = LoadUIText(550);
        ++m_counters.Skipped;
    } else {
        row.State = kRowWaiting;
        ++m_counters.Waiting;
    }
    InsertRow(std::move(row));
    return true;
}

bool TaskList::RemoveWaitingRow(int32_t jobId)
{
    const int i = RowIndex(jobId);
    // With the state checked here, the waiting counter can drop by exactly one below.
    if (i < 0 || m_rows[static_cast<std::size_t>(i)].State != kRowWaiting)
        return false;
    m_rows.erase(m_rows.begin() + i);
    --m_counters.Waiting;
    return true;
}

bool TaskList::OnJobStarted(int32_t jobId, Clock::time_point now)
{
    TaskRow* row = FindRow(jobId);
    const TaskJob* job = Job(jobId);
    // Checked before anything is changed, so a refused start leaves the row and counters as they
    // were.
    if (row == nullptr || job == nullptr || job->Sources.empty() || job->Targets.empty())
        return false;
    if (row->State == kRowWaiting)
        --m_counters.Waiting;
    row->State = kRowConverting;
    row->Elapsed = u"00:00:00";
    row->Progress.clear();
    TaskProgress entry;
    entry.Start = now;
    // A fresh entry replaces one from an earlier run. Its percentage of 0 is what
    // UpdateJobProgress takes as "nothing reported yet".
    m_progress[jobId] = entry;
    return true;
}

TaskProgress* TaskList::Progress(int32_t jobId)
{
    auto it = m_progress.find(jobId);
    return it == m_progress.end() ? nullptr : &it->second;
}

bool TaskList::UpdateJobProgress(int32_t jobId, float fraction, int remainingSeconds, bool* firstReport)
{
    if (firstReport != nullptr)
        *firstReport = false;
    TaskProgress* entry = Progress(jobId);
    if (entry == nullptr)
        return false;
    bool changed = false;
    const float percent = fraction * 100.0f;
    // The figure only moves forward: with 40 stored, a fraction of 0.25 is ignored, while 0.425 is
    // stored as 42.5 and shown as "42%". A stored 0 accepts whatever comes, so a first report of 0
    // still puts "0%" in the row.
    if (percent - entry->Percent > 0.0001f || entry->Percent == 0.0f) {
        // Must be read before the new percentage is stored. It stays true for later reports as
        // long as the stored figure is still 0.
        if (firstReport != nullptr)
            *firstReport = entry->Percent == 0.0f;
        entry->Percent = percent;
        // The entry keeps the new figure even if the row is not converting; only the row's text
        // and the result depend on that.
        if (TaskRow* row = FindRow(jobId); row != nullptr && row->State == kRowConverting) {
            int whole = static_cast<int>(percent);
            whole = std::clamp(whole, 0, 100);
            std::string digits = std::to_string(whole) + "%";
            row->Progress.assign(digits.begin(), digits.end());
            changed = true;
        }
    }
    // Zero or less means no estimate, and the previous text is kept.
    if (remainingSeconds > 0)
        entry->Remaining = RemainingTimeText(remainingSeconds);
    return changed;
}

void TaskList::CompleteJobProgress(int32_t jobId)
{
    // Touches the entry alone; the row's "100%" comes from FinishTaskRow. The entry stays until
    // RemoveProgress, Skip or Delete erases it.
    if (TaskProgress* entry = Progress(jobId)) {
        entry->Percent = 100.0f;
        entry->Remaining.clear();
    }
}

bool TaskList::FinishTaskRow(int32_t errorCode, int32_t jobId)
{
    TaskRow* row = FindRow(jobId);
    // A row that was skipped or already ended keeps its state, so a late end of its job is not
    // counted a second time.
    if (row == nullptr || (row->State != kRowConverting && row->State != kRowWaiting))
        return false;
    // A job may end without its row ever having become converting; it must then leave the waiting
    // count here.
    if (row->State == kRowWaiting)
        --m_counters.Waiting;
    if (errorCode != 0) {
        row->State = kRowFailed;
        row->Progress = LoadUIText(549);
        ++m_counters.Failed;
    } else {
        row->State = kRowSucceeded;
        row->Progress = u"100%";
        ++m_counters.Succeeded;
    }
    return true;
}

void TaskList::Tick(Clock::time_point now)
{
    for (const auto& [jobId, entry] : m_progress) {
        // An entry can outlast its row's converting state; the test then leaves the last elapsed
        // time standing.
        if (TaskRow* row = FindRow(jobId); row != nullptr && row->State == kRowConverting)
            row->Elapsed = ElapsedClockText(now - entry.Start);
    }
}

bool TaskList::CanSkipRunning(int32_t jobId) const
{
    // An unknown job is skippable. Merge and split jobs, and those with several sources or
    // targets, are not, whatever their flag says.
    const TaskJob* job = Job(jobId);
    if (job == nullptr)
        return true;
    if (job->Type == 2 || job->Type == 3 || job->Sources.size() > 1 || job->Targets.size() > 1)
        return false;
    return !job->NotSkippable;
}

std::vector<std::pair<int32_t, bool>> TaskList::Skip(const std::vector<int32_t>& selected)
{
    std::vector<std::pair<int32_t, bool>> skipped;
    for (int32_t jobId : selected) {
        TaskRow* row = FindRow(jobId);
        if (row == nullptr)
            continue;
        // Rows handled before this point stay skipped and are returned. With 5 waiting, 6 running
        // and not skippable, and 7 waiting, the result is job 5 alone and 7 goes on waiting.
        if (row->State == kRowConverting && !CanSkipRunning(jobId))
            break;
        if (row->State != kRowWaiting && row->State != kRowConverting)
            continue;
        // Noted before the state is overwritten, as the counter, the progress entry and the result
        // all depend on it.
        const bool running = row->State == kRowConverting;
        if (!running)
            --m_counters.Waiting;
        ++m_counters.Skipped;
        row->State = kRowSkipped;
        row->Progress = LoadUIText(550);
        // With the entry gone, later reports for this job find nothing in UpdateJobProgress and
        // change nothing.
        if (running)
            m_progress.erase(jobId);
        skipped.emplace_back(jobId, running);
    }
    return skipped;
}

std::vector<int32_t> TaskList::Begin(const std::vector<int32_t>& selected)
{
    std::vector<int32_t> queued;
    for (int32_t jobId : selected) {
        TaskRow* row = FindRow(jobId);
        // An id listed twice is queued once, because its row is already waiting the second time.
        if (row == nullptr || row->State != kRowSkipped)
            continue;
        row->State = kRowWaiting;
        row->Progress.clear();
        --m_counters.Skipped;
        ++m_counters.Waiting;
        queued.push_back(jobId);
    }
    return queued;
}

std::vector<int32_t> TaskList::Delete(const std::vector<int32_t>& selected)
{
    std::vector<int32_t> gone;
    for (int32_t jobId : selected) {
        // Looked up afresh for each id, since every erase shifts the rows behind it.
        const int i = RowIndex(jobId);
        if (i < 0)
            continue;
        const int state = m_rows[static_cast<std::size_t>(i)].State;
        if (state == kRowConverting)
            continue;
        // Succeeded and Failed are not lowered, so these two go on counting jobs whose rows are
        // gone.
        if (state == kRowWaiting)
            --m_counters.Waiting;
        else if (state == kRowSkipped)
            --m_counters.Skipped;
        m_rows.erase(m_rows.begin() + i);
        m_progress.erase(jobId);
        m_printed.erase(jobId);
        m_jobs.erase(jobId);
        gone.push_back(jobId);
    }
    return gone;
}

std::vector<int32_t> TaskList::Clear()
{
    // The ids are copied first because Delete erases from m_rows. Converting rows stay and are
    // missing from the result.
    std::vector<int32_t> all;
    for (const TaskRow& row : m_rows)
        all.push_back(row.JobId);
    return Delete(all);
}

TaskCommands TaskList::Commands(const std::vector<int32_t>& selected, bool (*exists)(const std::u16string&)) const
{
    // The flags add up over the selection: one fitting row is enough to allow a command. Without
    // an exists function both open commands stay off.
    TaskCommands c;
    for (int32_t jobId : selected) {
        const TaskRow* row = Row(jobId);
        if (row == nullptr)
            continue;
        const TaskJob* job = Job(jobId);
        if (row->State == kRowSucceeded) {
            c.Preview = true;
            if (exists != nullptr && exists(row->Target))
                c.OpenTarget = true;
        }
        if (exists != nullptr && exists(row->Source))
            c.OpenSource = true;
        // The record's sources are asked only while no source has been found, neither this row's
        // own nor one of an earlier row.
        if (job != nullptr && exists != nullptr && !c.OpenSource) {
            for (const std::u16string& source : job->Sources)
                c.OpenSource = c.OpenSource || exists(source);
        }
        if (row->State == kRowWaiting || (row->State == kRowConverting && CanSkipRunning(jobId)))
            c.Skip = true;
        if (row->State == kRowSkipped)
            c.Begin = true;
        if (row->State != kRowConverting)
            c.Delete = true;
    }
    return c;
}

int32_t TaskList::CountPrintedPage(int32_t jobId)
{
    const TaskJob* job = Job(jobId);
    if (job == nullptr || job->Kind != 1 || FindRow(jobId) == nullptr)
        return 0;
    // A missing entry is created as 0, so the first page returns 1.
    return ++m_printed[jobId];
}

void TaskList::EndPrintJob(int32_t jobId)
{
    // Set to zero rather than erased; PrintedPages gives 0 either way, and a new run counts from
    // 1.
    if (auto it = m_printed.find(jobId); it != m_printed.end())
        it->second = 0;
}

int32_t TaskList::PrintedPages(int32_t jobId) const
{
    auto it = m_printed.find(jobId);
    return it == m_printed.end() ? 0 : it->second;
}

std::optional<SourceAfterJob> TaskList::SourceAfter(int32_t jobId, bool succeeded, int32_t result) const
{
    const TaskJob* job = Job(jobId);
    const TaskRow* row = Row(jobId);
    if (job == nullptr || row == nullptr || (job->Type != 4 && job->Origin != 4))
        return std::nullopt;
    SourceAfterJob after;
    after.Result = succeeded ? 0 : result;
    // The script pair is used only if both texts are there; with one missing, both paths come from
    // the row, so the two never mix.
    const bool fromScript = !job->ScriptText.empty() && !job->OutputText.empty();
    after.Source = fromScript ? job->ScriptText : row->Source;
    after.Target = fromScript ? job->OutputText : row->Target;
    return after;
}

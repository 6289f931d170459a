/*
 * Shows the jobs as a list with a log box, a counts line, a progress bar and buttons, and turns
 * clicks and menu choices into job changes. The task list m_tasks holds the rows, job records,
 * progress and counters; handlers change it first and then call SyncRows and UpdateCountsText,
 * which bring the controls into line. Runner records enter through OnJobInfo and estimates through
 * OnEstimateDisplay, while a one-second timer keeps the rows moving. Jobs are known by id
 * throughout, as row numbers change. A job needs its record before it starts, or OnJobStarted
 * leaves at once.
 */
#include "ResultPanel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include <wx/dcbuffer.h>

#include "JobLog.h"
#include "MainFolders.h"
#include "OutsidePrograms.h"
#include "PageCommon.h"
#include "TaskDispatcher.h"
#include "TovikApp.h"
#include "TovikControls.h"
#include "TovikMainFrame.h"
#include "TovikStaticBitmap.h"
#include "UiImages.h"
#include "platform/CodePage.h"

namespace {

// The order is that of the row states: SyncRows hands a row's State to the list as its image
// index, so a new state needs its icon at the same position.
constexpr const char* kRowIcons[] = {"waiting.png", "converting.png", "success.png", "fail.png", "skipped.png"};
// OnPaint draws the remaining time here on the panel itself, just right of the page count label,
// which ends at x 290 (140 + 150).
constexpr int kTimeLeftX = 300, kTimeLeftY = 294;

std::u16string TodayText()
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    // A four-digit year takes ten characters and the terminator, so 16 are enough. Widening char
    // by char is right here because digits and dashes are ASCII.
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// A path that cannot be converted gives an empty string, which the checks below take as "not
// there" before they reach stat.
std::string NativePath(const std::u16string& path)
{
    return platform::Utf16ToUtf8(path).value_or(std::string());
}

// Since stat follows symbolic links, a link to a file counts as a file, while a folder or a
// dangling link does not.
bool IsRegularFile(const std::u16string& path)
{
    struct stat st {};
    const std::string native = NativePath(path);
    return !native.empty() && ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Takes files and folders alike; ContextMenu passes it to the task list as its check on paths.
bool PathExists(const std::u16string& path)
{
    struct stat st {};
    const std::string native = NativePath(path);
    return !native.empty() && ::stat(native.c_str(), &st) == 0;
}

// Both kinds of slash separate folders: "/x/a.pdf" gives "/x", "/a.pdf" gives "/" and a bare
// "a.pdf" gives ".", so the result is never empty.
std::u16string FolderOf(const std::u16string& path)
{
    std::size_t slash = path.find_last_of(u"/\\");
    if (slash == std::u16string::npos)
        return u".";
    return slash == 0 ? u"/" : path.substr(0, slash);
}

// Tests the folder around the path and not the path itself, so a folder can still be opened after
// its file has gone.
bool FolderExists(const std::u16string& path)
{
    struct stat st {};
    const std::string native = NativePath(FolderOf(path));
    return !native.empty() && ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A field filled to the end may carry no terminator, so the count stops at kJobInfoTextChars at
// the latest. The field must have at least that many characters unless a zero comes earlier.
std::u16string RecordText(const char16_t* field)
{
    std::size_t n = 0;
    while (n < kJobInfoTextChars && field[n] != 0)
        ++n;
    return std::u16string(field, n);
}

// The size stays as given when the text changes, and the white ground matches what OnPaint clears
// the panel to.
wxStaticText* Label(wxWindow* parent, int id, const wxString& text, wxPoint pos, wxSize size = wxDefaultSize)
{
    auto* label = new wxStaticText(parent, id, text, pos, size, wxST_NO_AUTORESIZE);
    label->SetBackgroundColour(*wxWHITE);
    return label;
}

// The four pictures are found by the stem and a suffix. If the normal one is missing, the button
// still gets an area of 72 by 26, and it starts disabled until a selection allows its command.
CTovikStaticBitmap* TaskButton(wxWindow* parent, int id, const wxString& stem, wxPoint pos)
{
    wxBitmap normal = LoadUIBitmap(stem + ".png");
    auto* button = new CTovikStaticBitmap(parent, id, normal, pos, normal.IsOk() ? normal.GetSize() : wxSize(72, 26),
                                          wxBORDER_NONE);
    button->SetClickBitmap(LoadUIBitmap(stem + "_click.png"));
    button->SetFocusBitmap(LoadUIBitmap(stem + "_focus.png"));
    button->SetDisabledBitmap(LoadUIBitmap(stem + "_disabled.png"));
    button->DisableButton();
    return button;
}

}  // namespace

// Skip and preview have one handler each for button and menu entry. The timer uses the list's id;
// the two do not clash because their event types differ.
wxBEGIN_EVENT_TABLE(CResultPanel, wxPanel)
    EVT_PAINT(CResultPanel::OnPaint)
    EVT_TIMER(kIdResultList, CResultPanel::OnTimer)
    EVT_BUTTON(kIdResultSkip, CResultPanel::OnSkip)
    EVT_BUTTON(kIdResultBegin, CResultPanel::OnBegin)
    EVT_BUTTON(kIdResultPreview, CResultPanel::OnPreview)
    EVT_MENU(kIdMenuSkip, CResultPanel::OnSkip)
    EVT_MENU(kIdMenuPreview, CResultPanel::OnPreview)
    EVT_MENU(kIdMenuDelete, CResultPanel::OnDeleteTasks)
    EVT_MENU(kIdMenuClear, CResultPanel::OnClearTasks)
    EVT_MENU(kIdMenuSourceFolder, CResultPanel::OnOpenSourceFolder)
    EVT_MENU(kIdMenuTargetFolder, CResultPanel::OnOpenTargetFolder)
    EVT_LIST_ITEM_SELECTED(kIdResultList, CResultPanel::OnItemSelected)
    EVT_LIST_ITEM_DESELECTED(kIdResultList, CResultPanel::OnItemDeselected)
    EVT_LIST_ITEM_RIGHT_CLICK(kIdResultList, CResultPanel::OnItemRightClick)
    EVT_COMBOBOX(kIdResultChooser, CResultPanel::OnTargetChosen)
wxEND_EVENT_TABLE()

CResultPanel::CResultPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      m_frame(dynamic_cast<CTovikMainFrame*>(parent)), m_images(16, 16, true), m_timer(this, kIdResultList)
{
    // Without a main frame as parent the slot stays empty and CallEstimator does nothing, so the
    // panel works without estimators.
    if (m_frame != nullptr)
        m_estimatorSlot = [frame = m_frame](int32_t jobId, int slot, intptr_t value) {
            frame->CallJobEstimator(jobId, slot, value);
        };
    // Tells the toolkit that OnPaint draws the whole background, which the buffered paint DC
    // requires; OnPaint must therefore clear the full area each time.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_infoLabel = Label(this, kIdResultInfoLabel, ToWx(LoadUIText(401)), wxPoint(9, 4), wxSize(300, 16));
    m_log = new wxTextCtrl(this, kIdResultLog, "", wxPoint(9, 22), wxSize(592, 100),
                           wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxVSCROLL);
    AddLogLine(LoadUIText(63), 0);
    m_counts = Label(this, kIdResultCounts, "", wxPoint(9, 128), wxSize(592, 16));
    m_list = new CTovikListCtrl(this, kIdResultList, wxPoint(9, 146), wxSize(592, 115), wxLC_REPORT);
    // A picture that fails to load is replaced by a blank one, because leaving it out would shift
    // the index of the icons after it.
    for (const char* icon : kRowIcons) {
        wxBitmap picture = LoadUIBitmap(icon);
        m_images.Add(picture.IsOk() ? picture : wxBitmap(16, 16));
    }
    m_list->SetImageList(&m_images, wxIMAGE_LIST_SMALL);
    // Column 0 holds only the state icon. The next four take file name, progress, elapsed time and
    // date, in the order of the texts array in SyncRows.
    m_list->InsertColumn(0, "", wxLIST_FORMAT_LEFT, 38);
    m_list->InsertColumn(1, ToWx(LoadUIText(322)), wxLIST_FORMAT_LEFT, 220);
    m_list->InsertColumn(2, ToWx(LoadUIText(546)), wxLIST_FORMAT_LEFT, 78);
    m_list->InsertColumn(3, ToWx(LoadUIText(395)), wxLIST_FORMAT_LEFT, 108);
    m_list->InsertColumn(4, ToWx(LoadUIText(325)), wxLIST_FORMAT_LEFT, 136);
    m_progress = new wxGauge(this, kIdResultProgress, 100, wxPoint(9, 266), wxSize(592, 22));
    m_pagesLabel = Label(this, wxID_ANY, ToWx(LoadUIText(335)), wxPoint(9, 294), wxSize(130, 16));
    m_pages = Label(this, kIdResultPages, "", wxPoint(140, 294), wxSize(150, 16));
    m_skip = TaskButton(this, kIdResultSkip, "skip", wxPoint(365, 318));
    m_begin = TaskButton(this, kIdResultBegin, "begin", wxPoint(445, 318));
    m_preview = TaskButton(this, kIdResultPreview, "Preview", wxPoint(525, 318));
    for (CTovikStaticBitmap* button : {m_skip, m_begin, m_preview})
        button->Bind(wxEVT_LEFT_UP, &CResultPanel::OnButtonUp, this);
    UpdateCountsText();
}

CResultPanel::~CResultPanel()
{
    m_timer.Stop();
    // The list is a child window, destroyed by the base class after the members of this class,
    // m_images among them. It does not own the image list and must let go of it first.
    m_list->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
}

CTovikStaticBitmap* CResultPanel::Button(int id)
{
    return id == kIdResultSkip ? m_skip : id == kIdResultBegin ? m_begin : id == kIdResultPreview ? m_preview : nullptr;
}

wxString CResultPanel::CountsText() const { return m_counts->GetLabel(); }
wxString CResultPanel::ConvertedPages() const { return m_pages->GetLabel(); }
int CResultPanel::ProgressValue() const { return m_progress->GetValue(); }
wxString CResultPanel::LogText() const { return m_log->GetValue(); }

wxString CResultPanel::RemainingLine() const
{
    return m_showRemaining ? ToWx(LoadUIText(403) + m_remaining) : wxString();
}

void CResultPanel::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    if (m_showRemaining) {
        dc.SetFont(m_pagesLabel->GetFont());
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText(RemainingLine(), kTimeLeftX, kTimeLeftY);
    }
}

// Levels 2 and 3 put a coloured prefix before the line, amber or red; other levels write the line
// alone in black. An empty text is dropped, and a line break is added only where the text does not
// end in one.
void CResultPanel::AddLogLine(const std::u16string& text, int level)
{
    if (text.empty())
        return;
    std::u16string line = text;
    if (line.back() != u'\n')
        line += u'\n';
    m_log->SetInsertionPointEnd();
    if (level == 2 || level == 3) {
        m_log->SetDefaultStyle(wxTextAttr(level == 2 ? wxColour(0xB0, 0x70, 0x00) : *wxRED));
        m_log->AppendText(ToWx(LoadUIText(level == 2 ? 58 : 59)));
    }
    m_log->SetDefaultStyle(wxTextAttr(*wxBLACK));
    m_log->AppendText(ToWx(line));
    m_log->ShowPosition(m_log->GetLastPosition());
}

// Writes to the job's log through the frame, not to the log box, so lines meant for both need
// AddLogLine too. Ids of 0 and below are left out.
void CResultPanel::JobLogLine(const std::u16string& text, int32_t jobId)
{
    if (m_frame != nullptr && m_frame->Log() != nullptr && jobId > 0)
        m_frame->Log()->WriteLogLine(text, jobId);
}

// Searches by the job id stored as item data, since a rebuild in SyncRows can give a job another
// row. Callers must check for -1, which means that the job has no row.
long CResultPanel::ItemOf(int32_t jobId) const
{
    for (long i = 0; i < m_list->GetItemCount(); ++i) {
        if (static_cast<int32_t>(m_list->GetItemData(i)) == jobId)
            return i;
    }
    return -1;
}

std::vector<int32_t> CResultPanel::SelectedJobs() const
{
    std::vector<int32_t> jobs;
    for (long i = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
         i = m_list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        jobs.push_back(static_cast<int32_t>(m_list->GetItemData(i)));
    return jobs;
}

void CResultPanel::SyncRows()
{
    // The list shows the rows in the task list's order; selection and focus
    // follow their jobs when rows come and go.
    m_syncing = true;
    const std::vector<TaskRow>& rows = m_tasks.Rows();
    // The list is rebuilt only if the number or order of job ids differs, as with 1, 2, 3 shown
    // and 1, 3 in the task list. Otherwise the rows stay and just their contents are refreshed,
    // which matters because the timer comes here every second.
    bool same = static_cast<std::size_t>(m_list->GetItemCount()) == rows.size();
    for (std::size_t i = 0; same && i < rows.size(); ++i)
        same = static_cast<int32_t>(m_list->GetItemData(static_cast<long>(i))) == rows[i].JobId;
    if (!same) {
        // Read before DeleteAllItems, which takes the selection with it. Jobs that no longer have
        // a row are passed over when it is restored.
        std::vector<int32_t> selected = SelectedJobs();
        m_list->DeleteAllItems();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            long item = m_list->InsertItem(static_cast<long>(i), "", rows[i].State);
            m_list->SetItemData(item, rows[i].JobId);
        }
        for (int32_t jobId : selected) {
            if (long item = ItemOf(jobId); item >= 0)
                m_list->SetItemState(item, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const long item = static_cast<long>(i);
        const TaskRow& row = rows[i];
        m_list->SetItemImage(item, row.State);
        // Entry c belongs in column c + 1, because column 0 carries the icon.
        const std::u16string* texts[] = {&row.FileName, &row.Progress, &row.Elapsed, &row.Date};
        for (int c = 0; c < 4; ++c) {
            wxString text = ToWx(*texts[c]);
            // A split job's row may show another of its targets (the chooser's).
            const TaskJob* job = m_tasks.Job(row.JobId);
            // Only a filled cell is kept. After a rebuild the cell is empty, so the row's own file
            // name is written and an earlier choice is no longer shown.
            if (c == 0 && job != nullptr && job->Targets.size() > 1 && !m_list->GetItemText(item, 1).empty())
                continue;
            // Unchanged cells are not written again, which spares the list needless redrawing on
            // each timer tick.
            if (m_list->GetItemText(item, c + 1) != text)
                m_list->SetItem(item, c + 1, text);
        }
    }
    // Until here the selection handlers ignored the events that deleting and selecting rows can
    // raise; without that, UpdateButtons would run on a half-built list.
    m_syncing = false;
}

// Passes the success and failure counts to the application object as well, so every change of the
// counters should be followed by this call.
void CResultPanel::UpdateCountsText()
{
    const TaskCounters& c = m_tasks.Counters();
    if (auto* app = dynamic_cast<CTovikApp*>(wxTheApp))
        app->SetConversionCounts(c.Succeeded, c.Failed);
    m_counts->SetLabel(ToWx(CountersText(c)));
}

void CResultPanel::CopyQueuedRecord(int32_t jobId)
{
    if (m_frame == nullptr)
        return;
    TaskJob* job = m_tasks.Job(jobId);
    if (job == nullptr)
        return;
    // All copying is done inside the callback and the record pointer is not kept. A null record
    // leaves the job as it was. Both lists are cleared first, so the second copy at the job's
    // start does not double the paths.
    m_frame->Dispatcher().WithJob(jobId, [job](const JobStartRecord* record) {
        if (record == nullptr)
            return;
        job->Type = record->Type;
        job->Kind = record->Kind;
        job->NotSkippable = record->NotSkippable;
        job->Sources.clear();
        for (const QueuedSource& s : record->Sources)
            job->Sources.push_back(s.Path);
        job->Targets.clear();
        for (const QueuedTarget& t : record->Target)
            job->Targets.push_back(t.Path);
    });
}

// Stores the job record first and then the row. The request's single source and target serve until
// CopyQueuedRecord replaces them with the dispatcher's full lists, if it has a record for the job.
void CResultPanel::AddTaskRow(const TaskRowRequest& request)
{
    TaskJob job;
    job.JobId = request.JobId;
    job.Type = request.JobType;
    job.Kind = request.JobKind;
    job.Origin = request.RowFlags;
    job.Sources = {request.Source};
    job.Targets = {request.Target};
    job.ScriptText = request.ScriptText.substr(0, 260);
    job.OutputText = request.OutputText.substr(0, 260);
    m_tasks.AddJobRecord(std::move(job));
    // Must follow AddJobRecord, because it looks the job up in the task list and does nothing if
    // it is not there.
    CopyQueuedRecord(request.JobId);
    // Row flag 4 makes a row that starts as skipped; any other value makes a waiting one. If the
    // task list takes no row, the job record stays but the controls need no update.
    if (!m_tasks.AddTaskRow(request.Source, request.Target, request.RowFlags == 4 ? kRowSkipped : kRowWaiting,
                            request.JobId, TodayText()))
        return;
    SyncRows();
    UpdateCountsText();
}

void CResultPanel::AddWaitingRow(const std::u16string& source, const std::u16string& target, int32_t jobId)
{
    if (!m_tasks.AddWaitingRow(source, target, jobId, TodayText()))
        return;
    SyncRows();
    UpdateCountsText();
}

void CResultPanel::RemoveWaitingRow(int32_t jobId)
{
    if (!m_tasks.RemoveWaitingRow(jobId))
        return;
    SyncRows();
    UpdateCountsText();
}

void CResultPanel::SetJobFilePath(int32_t jobId, const std::u16string& path) { m_tasks.SetJobFilePath(jobId, path); }

void CResultPanel::SetJobStartStamp(int32_t jobId, std::chrono::system_clock::time_point when)
{
    m_tasks.SetJobStartStamp(jobId, when);
}

// Clears every row before it selects one, so a job without a row leaves nothing selected.
// m_syncing is not set here, so the selection handlers act on these changes.
void CResultPanel::SelectOnly(int32_t jobId)
{
    for (long i = 0; i < m_list->GetItemCount(); ++i)
        m_list->SetItemState(i, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    if (long item = ItemOf(jobId); item >= 0) {
        m_list->SetItemState(item, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_list->EnsureVisible(item);
    }
}

void CResultPanel::OnJobStarted(int32_t jobId)
{
    // Copied again so that the lines below name the sources and targets as the dispatcher has them
    // now, not as they were when the row was added.
    CopyQueuedRecord(jobId);
    const TaskJob* job = m_tasks.Job(jobId);
    if (job == nullptr || job->Sources.empty() || job->Targets.empty())
        return;
    m_progress->SetValue(0);
    // The job's estimator is started and its first step begun.
    CallEstimator(jobId, 2);
    CallEstimator(jobId, 4, 1);
    const std::u16string lines[] = {LoadUIText(31) + job->Sources.front(), LoadUIText(32) + job->Targets.front(),
                                    LoadUIText(33)};
    for (const std::u16string& line : lines) {
        AddLogLine(line, 0);
        JobLogLine(line, jobId);
    }
    // The log lines are already written at this point. If the task list refuses the start, the
    // rows, the selection and the timer stay as they are.
    if (!m_tasks.OnJobStarted(jobId, TaskList::Clock::now()))
        return;
    SyncRows();
    UpdateCountsText();
    SelectOnly(jobId);
    m_selectedJob = jobId;
    // A running timer is left alone, since starting it again would put off the next tick for the
    // jobs already under way.
    if (!m_timer.IsRunning())
        m_timer.Start(1000);
    // This has to come after SelectOnly, whose selection events can run UpdateButtons and enable
    // buttons. OnTimer enables Skip again if the job may be skipped.
    for (CTovikStaticBitmap* button : {m_skip, m_begin, m_preview})
        button->DisableButton();
}

void CResultPanel::OnEstimateDisplay(const EstimateDisplayRecord& record)
{
    // A fraction of exactly 0 or 1 without remaining seconds brings nothing to show: 0.25 is
    // passed on, while 0.0 with 0 seconds is not.
    if (record.RemainingSeconds > 0 || (record.Progress > 0.0f && record.Progress < 1.0f))
        UpdateJobProgress(record.JobId, record.Progress, record.RemainingSeconds);
    int32_t hasPages = 0;
    // The field is read as 32 raw bits, whatever its declared type, and any bit set means that a
    // page count is present. OnJobInfo writes its 1 in the same way, so the two must change
    // together.
    std::memcpy(&hasPages, &record.PageCountPresent, sizeof hasPages);
    if (hasPages == 0 || m_tasks.Row(record.JobId) == nullptr)
        return;
    TaskProgress* entry = m_tasks.Progress(record.JobId);
    const int32_t total = entry != nullptr ? entry->PageTotal : 0;
    const std::u16string pages = ConvertedPagesText(record.PageCount, total);
    // Until a percentage is known, the row shows the converted pages.
    if (m_tasks.Row(record.JobId)->State == kRowConverting && (entry == nullptr || entry->Percent == 0.0f)) {
        m_tasks.SetRowProgressText(record.JobId, pages);
        SyncRows();
    }
    // The label belongs to the selected job; the count of another job can appear only in its row.
    if (record.JobId == m_selectedJob)
        m_pages->SetLabel(ToWx(pages));
}

void CResultPanel::UpdateJobProgress(int32_t jobId, float fraction, int remainingSeconds)
{
    if (m_tasks.Progress(jobId) == nullptr)
        return;
    // Read before the update below, which can change Percent; afterwards the first report could
    // not be told from later ones.
    const bool first = m_tasks.Progress(jobId)->Percent == 0.0f;
    if (m_tasks.UpdateJobProgress(jobId, fraction, remainingSeconds)) {
        if (first)
            CallEstimator(jobId, 9, 5);  // the job's first report
        // The fraction runs from 0 to 1 and the bar from 0 to 100, cut to whole numbers: 0.426
        // shows 42. Values outside the range are clamped to the ends.
        if (jobId == m_selectedJob)
            m_progress->SetValue(std::clamp(static_cast<int>(fraction * 100.0f), 0, 100));
        SyncRows();
    }
    // Stands outside the block above, so a new remaining time is shown even when the task list
    // reports no change of progress.
    if (remainingSeconds > 0 && jobId == m_selectedJob) {
        m_remaining = m_tasks.Progress(jobId)->Remaining;
        Refresh();
    }
}

void CResultPanel::CallEstimator(int32_t jobId, int slot, intptr_t value)
{
    if (m_estimatorSlot)
        m_estimatorSlot(jobId, slot, value);
}

void CResultPanel::CompleteJobProgress(int32_t jobId)
{
    CallEstimator(jobId, 2);
    m_progress->SetValue(100);
    m_pages->SetLabel("");
    m_remaining.clear();
    m_tasks.CompleteJobProgress(jobId);
    Refresh();
}

// The elapsed time comes from the job's progress entry, so that entry must still exist here;
// without it the line reports a duration of zero.
void CResultPanel::LogFinishLines(int32_t jobId)
{
    TaskProgress* entry = m_tasks.Progress(jobId);
    const auto elapsed = entry != nullptr ? TaskList::Clock::now() - entry->Start : TaskList::Clock::duration{};
    const std::u16string line = FinishedLine(elapsed);
    AddLogLine(line, 0);
    JobLogLine(line, jobId);
}

// Ends the row and writes the last lines. The error goes only to the job's log here, because
// FinishJob has already shown it in the log box.
void CResultPanel::FinishTaskRow(int32_t errorCode, int32_t jobId)
{
    if (m_tasks.Row(jobId) == nullptr)
        return;
    if (errorCode != 0)
        JobLogLine(LoadUIText(59) + FormatInts(LoadUIText(278), {errorCode}), jobId);
    LogFinishLines(jobId);
    if (!m_tasks.FinishTaskRow(errorCode, jobId))
        return;
    SyncRows();
    UpdateCountsText();
    if (long item = ItemOf(jobId); item >= 0)
        m_list->EnsureVisible(item);
    UpdateButtons(true);
}

void CResultPanel::FinishJob(const JobInfoRecord& record, bool succeeded)
{
    const int32_t jobId = record.JobId;
    const TaskRow* row = m_tasks.Row(jobId);
    // Only a waiting or converting row can be finished, so if a job sends both a succeeded and an
    // ended record, the first one decides and the second is not counted.
    if (row == nullptr || (row->State != kRowConverting && row->State != kRowWaiting))
        return;  // no row, or finished (or skipped) already
    // Type 8 succeeded; type 11 ended with its result, 0 being a success too.
    m_lastError = succeeded ? 0 : record.Value;
    if (m_lastError != 0)
        AddLogLine(FormatInts(LoadUIText(278), {m_lastError}), 3);
    CompleteJobProgress(jobId);
    // The pointer is used again below, after FinishTaskRow and RemoveProgress, so neither of them
    // may drop the job record.
    const TaskJob* job = m_tasks.Job(jobId);
    if (m_frame != nullptr && m_frame->Log() != nullptr && job != nullptr) {
        // The application log's end lines: targets, size, pages, the result.
        const auto start = job->StartStamp.value_or(std::chrono::system_clock::now());
        m_frame->Log()->LogJobEnd(job->Targets, job->Type, start, m_lastError);
    }
    FinishTaskRow(m_lastError, jobId);
    // Comes after FinishTaskRow, which reads the start time from this entry for its finish line.
    m_tasks.RemoveProgress(jobId);
    // A type-8 job's script has done its work; an ended one's stays for a look.
    if (succeeded && job != nullptr && !job->JobFile.empty())
        ::unlink(NativePath(job->JobFile).c_str());
    if (m_frame != nullptr) {
        // A value comes back only if something is to follow for the source file; the batch page
        // then gets the result with both paths.
        if (std::optional<SourceAfterJob> after = m_tasks.SourceAfter(jobId, m_lastError == 0, m_lastError)) {
            if (IMainPage* batch = m_frame->Page(PageIndex::Batch))
                batch->HandleSourceAfterJob(after->Result, after->Source, after->Target);
        }
    }
}

void CResultPanel::OnJobInfo(const JobInfoRecord& record)
{
    const int32_t jobId = record.JobId;
    const std::u16string message = RecordText(record.Message);
    switch (record.Type) {
    case kJobInfoScriptUnreadable: {
        std::u16string text = LoadUIText(638);
        // The file text is put in by hand and not through a format call, so percent signs in a
        // file name stay as they are.
        if (std::size_t at = text.find(u"%s"); at != std::u16string::npos)
            text.replace(at, 2, RecordText(record.FileText));
        AddLogLine(text, 3);
        break;
    }
    // The type serves as the log level too: 2 and 3 get the coloured prefix, while 0, 1 and 5
    // appear plain. The job's log is written only for a job the task list knows.
    case 0: case 1: case 2: case 3: case 5:
        AddLogLine(message, record.Type);
        if (m_tasks.Job(jobId) != nullptr)
            JobLogLine(message, jobId);
        break;
    case kJobInfoLogOnly:
        JobLogLine(message, jobId);
        break;
    case kJobInfoPageTotal:
        // A total that arrives without a progress entry is dropped, as there is nowhere to keep
        // it.
        if (TaskProgress* entry = m_tasks.Progress(jobId)) {
            entry->PageTotal = record.Value;
            entry->Active = false;
        }
        break;
    case kJobInfoSucceeded:
        FinishJob(record, true);
        break;
    case kJobInfoProgress: {
        // The runner's converted-page count, shown as the estimator's would be.
        EstimateDisplayRecord display;
        display.JobId = jobId;
        display.PageCount = record.Value;
        const int32_t one = 1;
        std::memcpy(&display.PageCountPresent, &one, sizeof one);
        OnEstimateDisplay(display);
        break;
    }
    // The end record of a stopped job must not finish its row as failed, so the frame is asked for
    // the state first. Without a frame the record is taken as it is.
    case kJobInfoEnded:
        if (m_frame != nullptr && m_frame->GetJobState(jobId) == kJobStopped)
            break;
        FinishJob(record, false);
        break;
    default:
        break;
    }
}

int32_t CResultPanel::CountPrintedPage(int32_t jobId) { return m_tasks.CountPrintedPage(jobId); }

void CResultPanel::EndPrintJob(int32_t jobId)
{
    m_tasks.EndPrintJob(jobId);
    const TaskRow* row = m_tasks.Row(jobId);
    TaskProgress* entry = m_tasks.Progress(jobId);
    // A converting row without a percentage has been showing a page count, so it goes back to zero
    // pages; a row with a percentage keeps it.
    if (row != nullptr && row->State == kRowConverting && (entry == nullptr || entry->Percent == 0.0f)) {
        m_tasks.SetRowProgressText(jobId, ConvertedPagesText(0, entry != nullptr ? entry->PageTotal : 0));
        SyncRows();
    }
    if (jobId == m_selectedJob)
        m_pages->SetLabel("");
}

// Sends a call with only the job and the operation filled in, all else zero, to the frame's own
// handler for estimate calls.
void CResultPanel::ReplayEstimateCall(int32_t jobId, int32_t operation)
{
    if (m_frame == nullptr)
        return;
    EstimateCallRecord call {};
    call.JobId = jobId;
    call.Op = operation;
    m_frame->OnEstimateCall(call);
}

void CResultPanel::OnTimer(wxTimerEvent&)
{
    m_tasks.Tick(TaskList::Clock::now());
    SyncRows();
    // With several rows selected the first one counts as the selected job, and progress reports
    // for the others leave the bar alone.
    const long first = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (first < 0)
        return;
    m_selectedJob = static_cast<int32_t>(m_list->GetItemData(first));
    const TaskRow* row = m_tasks.Row(m_selectedJob);
    // A waiting job can be skipped, a converting one only if CanSkipRunning agrees. This is asked
    // on each tick because the answer may change while the job runs.
    const bool skippable = row != nullptr && (row->State == kRowWaiting ||
                                              (row->State == kRowConverting && CanSkipRunning(m_selectedJob)));
    if (skippable)
        m_skip->EnableButton();
    else
        m_skip->DisableButton();
}

void CResultPanel::ClearProgressArea()
{
    m_progress->SetValue(0);
    m_pages->SetLabel("");
    m_remaining.clear();
    Refresh();
}

void CResultPanel::ShowJobProgress(int32_t jobId)
{
    TaskProgress* entry = m_tasks.Progress(jobId);
    const TaskRow* row = m_tasks.Row(jobId);
    // Percent already runs from 0 to 100, unlike the fraction given to UpdateJobProgress. Without
    // an entry the bar is full for a succeeded or failed job and empty for any other. Repainting
    // the remaining time is left to the caller.
    if (entry != nullptr) {
        m_progress->SetValue(std::clamp(static_cast<int>(entry->Percent), 0, 100));
        m_remaining = entry->Remaining;
        const int32_t printed = m_tasks.PrintedPages(jobId);
        m_pages->SetLabel(printed > 0 ? ToWx(ConvertedPagesText(printed, entry->PageTotal)) : wxString());
    } else {
        const bool finished = row != nullptr && (row->State == kRowSucceeded || row->State == kRowFailed);
        m_progress->SetValue(finished ? 100 : 0);
        m_remaining.clear();
        m_pages->SetLabel("");
    }
}

void CResultPanel::UpdateButtons(bool refresh)
{
    const std::vector<int32_t> selected = SelectedJobs();
    // Passes no path check, so enabling the buttons is decided without PathExists; ContextMenu
    // does pass it.
    const TaskCommands allowed = m_tasks.Commands(selected, nullptr);
    allowed.Preview ? m_preview->EnableButton() : m_preview->DisableButton();
    allowed.Skip ? m_skip->EnableButton() : m_skip->DisableButton();
    allowed.Begin ? m_begin->EnableButton() : m_begin->DisableButton();
    if (refresh) {
        // The jobs share one bar and one label, so with several selected the last one's progress
        // remains visible.
        for (int32_t jobId : selected)
            ShowJobProgress(jobId);
    }
    // One row left selected shows its own progress again.
    if (selected.size() == 1) {
        m_selectedJob = selected.front();
        // With refresh set, the loop above has shown this job already.
        if (!refresh)
            ShowJobProgress(m_selectedJob);
    }
    m_showRemaining = selected.size() == 1;
    Refresh();
}

void CResultPanel::OnItemSelected(wxListEvent&)
{
    if (!m_syncing)
        UpdateButtons(true);
}

void CResultPanel::OnItemDeselected(wxListEvent&)
{
    // Without refresh, a deselection that leaves no row or several rows keeps the bar as it was;
    // only a single remaining row is shown anew.
    if (!m_syncing)
        UpdateButtons(false);
}

wxMenu* CResultPanel::ContextMenu()
{
    // The menu is built once and kept, while its entries are enabled afresh at each call. The
    // panel owns it, so callers must not delete the pointer they get.
    if (!m_menu) {
        m_menu = std::make_unique<wxMenu>();
        m_menu->Append(kIdMenuPreview, ToWx(LoadUIText(575)), "Preview success file");
        m_menu->AppendSeparator();
        m_menu->Append(kIdMenuTargetFolder, ToWx(LoadUIText(610)), "Open tartget directory");
        m_menu->Append(kIdMenuSourceFolder, ToWx(LoadUIText(609)), "Open source directory");
        m_menu->AppendSeparator();
        m_menu->Append(kIdMenuDelete, ToWx(LoadUIText(576)), "Delete task");
        m_menu->Append(kIdMenuClear, ToWx(LoadUIText(577)), "Clear task");
        m_menu->AppendSeparator();
        m_menu->Append(kIdMenuSkip, ToWx(LoadUIText(578)), "Skip task");
    }
    const TaskCommands allowed = m_tasks.Commands(SelectedJobs(), &PathExists);
    m_menu->Enable(kIdMenuPreview, allowed.Preview);
    m_menu->Enable(kIdMenuTargetFolder, allowed.OpenTarget);
    m_menu->Enable(kIdMenuSourceFolder, allowed.OpenSource);
    m_menu->Enable(kIdMenuDelete, allowed.Delete);
    m_menu->Enable(kIdMenuClear, true);
    m_menu->Enable(kIdMenuSkip, allowed.Skip);
    return m_menu.get();
}

void CResultPanel::OnItemRightClick(wxListEvent& event)
{
    wxMenu* menu = ContextMenu();
    // The click point is relative to the list and the menu is placed relative to the panel. With
    // the list at (9, 146), a click at (20, 30) opens the menu at (29, 176).
    PageDialogs(this).ShowPageMenu(this, menu, m_list->GetPosition() + event.GetPoint());
}

void CResultPanel::OnButtonUp(wxMouseEvent& event)
{
    // Lets the button's own mouse handling run as well. A release outside the button's area, or on
    // a disabled one, starts no command.
    event.Skip();
    auto* button = dynamic_cast<CTovikStaticBitmap*>(event.GetEventObject());
    if (button == nullptr || !button->IsEnabled() || !button->GetClientRect().Contains(event.GetPosition()))
        return;
    wxCommandEvent command(wxEVT_MENU, button->GetId());
    if (button == m_skip)
        OnSkip(command);
    else if (button == m_begin)
        OnBegin(command);
    else if (button == m_preview)
        OnPreview(command);
}

void CResultPanel::OnSkip(wxCommandEvent&)
{
    // The task list picks the jobs that can be skipped and tells for each whether it was running.
    // Only a running one had progress on show, so only then is the area cleared and a finish line
    // with zero duration logged.
    for (const auto& [jobId, running] : m_tasks.Skip(SelectedJobs())) {
        if (m_frame != nullptr)
            m_frame->StopJob(jobId, running);
        if (running) {
            ClearProgressArea();
            const std::u16string line = FinishedLine(TaskList::Clock::duration{});
            AddLogLine(line, 0);
            JobLogLine(line, jobId);
            JobLogLine(LoadUIText(550), jobId);
        }
    }
    SyncRows();
    UpdateCountsText();
    UpdateButtons(false);
}

void CResultPanel::OnBegin(wxCommandEvent&)
{
    // Only the ids that the task list returns are queued again, not the whole selection.
    for (int32_t jobId : m_tasks.Begin(SelectedJobs())) {
        if (m_frame != nullptr)
            m_frame->RequeueJob(jobId);
    }
    SyncRows();
    UpdateCountsText();
    UpdateButtons(false);
}

void CResultPanel::OnPreview(wxCommandEvent&)
{
    for (int32_t jobId : SelectedJobs()) {
        const TaskRow* row = m_tasks.Row(jobId);
        if (row == nullptr || row->State != kRowSucceeded)
            continue;
        std::u16string target = row->Target;
        const TaskJob* job = m_tasks.Job(jobId);
        if (job != nullptr && job->Targets.size() > 1) {
            // The cell shows just the file name chosen, so the target is found by its ending:
            // "b_2.pdf" fits "/out/b_2.pdf", compared from position 12 - 7 = 5. The first match is
            // taken; with none, the row's own target stays.
            const std::u16string shown = FromWx(m_list->GetItemText(ItemOf(jobId), 1));
            for (const std::u16string& t : job->Targets) {
                if (t.size() >= shown.size() && t.compare(t.size() - shown.size(), shown.size(), shown) == 0) {
                    target = t;
                    break;
                }
            }
        }
        // Checked at the click because the file may have been moved or deleted since the job
        // succeeded.
        if (IsRegularFile(target))
            PageDialogs(this).OpenOnDesktop(target);
        else
            ShowProgramMessage(this, ToWx(LoadUIText(326)), wxOK | wxICON_EXCLAMATION);
    }
}

void CResultPanel::OpenFolders(bool sources)
{
    for (int32_t jobId : SelectedJobs()) {
        const TaskRow* row = m_tasks.Row(jobId);
        const TaskJob* job = m_tasks.Job(jobId);
        if (row == nullptr)
            continue;
        // Holds copies of the paths, so the loop below does not lean on the job record while a
        // message is open.
        std::vector<std::u16string> paths;
        if (job != nullptr)
            paths = sources ? job->Sources : job->Targets;
        // A row without a job record, or with an empty list in it, falls back on the single path
        // kept in the row.
        if (paths.empty())
            paths.push_back(sources ? row->Source : row->Target);
        for (const std::u16string& path : paths) {
            // The file's folder is opened; the path is one argument, never a command line.
            if (FolderExists(path))
                PageDialogs(this).OpenOnDesktop(FolderOf(path));
            else
                ShowProgramMessage(this, ToWx(LoadUIText(326)), wxOK | wxICON_EXCLAMATION);
        }
    }
}

void CResultPanel::OnOpenSourceFolder(wxCommandEvent&) { OpenFolders(true); }
void CResultPanel::OnOpenTargetFolder(wxCommandEvent&) { OpenFolders(false); }

void CResultPanel::OnDeleteTasks(wxCommandEvent&)
{
    // The task list decides which of the selected jobs may go, and only those it returns are
    // removed from the frame.
    for (int32_t jobId : m_tasks.Delete(SelectedJobs())) {
        if (m_frame != nullptr)
            m_frame->RemoveJob(jobId);
    }
    SyncRows();
    UpdateCountsText();
    UpdateButtons(false);
}

void CResultPanel::OnClearTasks(wxCommandEvent&)
{
    // Works on the whole task list and ignores the selection; the ids returned are then removed
    // from the frame too.
    for (int32_t jobId : m_tasks.Clear()) {
        if (m_frame != nullptr)
            m_frame->RemoveJob(jobId);
    }
    SyncRows();
    UpdateCountsText();
    UpdateButtons(false);
}

// Takes part in cell editing only for the task cell; other actions are ignored.
void CResultPanel::EditCell(ListCellAction action, long)
{
    if (action == ListCellAction::ResultTaskCell)
        ShowTargetChooser();
}

void CResultPanel::ShowTargetChooser()
{
    const long item = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (item < 0)
        return;
    const int32_t jobId = static_cast<int32_t>(m_list->GetItemData(item));
    const TaskJob* job = m_tasks.Job(jobId);
    // A choice makes sense only for a split job with at least two targets; for any other row no
    // chooser opens.
    if (job == nullptr || job->Type != kJobSplit || job->Targets.size() < 2)
        return;
    std::vector<std::u16string> names;
    for (const std::u16string& target : job->Targets)
        names.push_back(FileNameOf(target));
    // The job id is kept and not the row, because rows can move while the chooser is open;
    // OnTargetChosen looks the row up again.
    m_chooserJob = jobId;
    OpenCellChooser(m_list, kIdResultChooser, item, 1, names, m_chooser);
}

void CResultPanel::OnTargetChosen(wxCommandEvent& event)
{
    if (m_chooser == nullptr)
        return;
    // Only the cell's text changes, not the job record. OnPreview reads this text back to find the
    // target to open. If the row has gone or nothing was picked, the cell stays as it is.
    if (long item = ItemOf(m_chooserJob); item >= 0 && event.GetSelection() >= 0)
        m_list->SetItem(item, 1, m_chooser->GetString(static_cast<unsigned>(event.GetSelection())));
    m_chooser->Hide();
}

// The panel is also a child of its parent window, which destroys its children, so the returned
// pointer must delete or release it before the parent goes.
std::unique_ptr<IResultPage> MakeResultPage(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
{
    return std::make_unique<CResultPanel>(parent, id, pos, size);
}

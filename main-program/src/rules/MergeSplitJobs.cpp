/*
 * Takes the data of the merge and split pages through a job's steps: checking it, building a start
 * record, noting the history, and converting it to and from the linked job model. The Validate
 * functions stop at the first problem after showing its message, and ValidateMeld may also
 * complete the output name. The Make functions repeat only the length checks, so file checks
 * depend on validation having run before. The Build functions write narrow-text lists of CZidJob
 * and CPsJob, and the Read functions turn such lists back into page data.
 */
#include "MergeSplitJobs.h"

#include <sys/stat.h>

#include <optional>

#include "MeldRules.h"
#include "PathRules.h"
#include "SameFile.h"
#include "jobdeck/JobModel.h"
#include "platform/CodePage.h"
#include "settings_env/DataFolders.h"
#include "settings_env/FileIO.h"

namespace {

constexpr std::size_t kJobHistoryTemplateChars = 127;
// Job-model paths are told apart on this many narrow characters.
constexpr std::size_t kJobModelCompareChars = 260;

bool JobPathIs(std::u16string_view path, mode_t type)
{
    std::optional<std::string> system = ToSystemPath(path);
    struct stat st {};
    // stat follows links, so a link to a regular file passes as one. A path that cannot be
    // converted to a system path counts as not matching.
    return system && !system->empty() && ::stat(system->c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type;
}

bool IsJobSourceFile(std::u16string_view path) { return JobPathIs(path, S_IFREG); }

// True for any kind of entry, folders included. A link whose target is gone counts as not
// existing, because stat fails on it.
bool JobPathExists(std::u16string_view path)
{
    std::optional<std::string> system = ToSystemPath(path);
    struct stat st {};
    return system && !system->empty() && ::stat(system->c_str(), &st) == 0;
}

bool IsAcceptedJobSource(std::u16string_view path) { return IsSupportedSourceFile(path) || HasExtension(path, u"quir"); }

// Counts UTF-16 units, not characters, and leaves out the terminator.
bool FitsJobField(const std::u16string& text) { return text.size() <= kMaxRowPath; }

// The folder of a path up to and including its last separator (empty when none).
std::u16string OutputFolderOf(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

std::u16string HistoryFolderOf(const std::u16string& path)
{
    std::u16string name, folder;
    SplitPathName(path, name, folder);
    return folder;
}

bool MeldRangesOverlap(int si, int ei, int sj, int ej)
{
    // Both ends belong to the range and -1 is an open end. 1-5 and 5-9 overlap on page 5, 1-4 and
    // 5-9 do not, and 3 to -1 overlaps 10-12. Whichever range starts first must reach the start of
    // the other.
    return (sj <= si && (si <= ej || ej == -1)) || (si <= sj && (sj <= ei || ei == -1));
}

// Gives nothing when the text does not convert, and the builders then refuse the whole job instead
// of storing an altered path.
std::optional<std::string> ToJobModelText(const std::u16string& text)
{
    return platform::Utf16ToAnsi(text, platform::OnInvalid::Fail);
}

char* NewJobModelText(const std::string& text) { return jobdeck::CopyJobText(text.c_str()); }

bool SameJobModelPath(std::string_view a, std::string_view b)
{
    // Both sides are cut before their sizes are compared, so two paths that differ only after 260
    // bytes count as the same.
    a = a.substr(0, kJobModelCompareChars);
    b = b.substr(0, kJobModelCompareChars);
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Subtracting 32 turns a to z into A to Z ("a" is 97, "A" is 65). Other bytes compare as
        // they are.
        char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
        char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
        if (x != y)
            return false;
    }
    return true;
}

// The caller links the item into a list and so takes over its release. A cover is an ordinary item
// with isCover 1 and pages 1 to 1.
CPsFileItem* NewJobFileItem(const std::string& path, int start, int end, int isCover)
{
    auto* item = new CPsFileItem;
    item->PsFile = NewJobModelText(path);
    item->PageNumberStart = start;
    item->PageNumberEnd = end;
    item->IsCover = isCover;
    return item;
}

// The source and target checks shared by both pages: the file must exist, be
// of an accepted kind and fit the job records.
bool CheckJobSource(const std::u16string& path, IPageMessages& messages)
{
    // The order picks the message when several tests would fail: a path that is missing and too
    // long shows 39, not the length message.
    if (!IsJobSourceFile(path)) {
        messages.Show(path, 39);
        return false;
    }
    if (!FitsJobField(path)) {
        messages.Show(path, kMessagePathTooLong);
        return false;
    }
    if (!IsAcceptedJobSource(path)) {
        messages.Show(path, 11);
        return false;
    }
    return true;
}

bool CheckJobCover(const std::u16string& cover, IPageMessages& messages)
{
    // No cover is a valid choice. Unlike a source, a cover is not tested for its kind here.
    if (cover.empty())
        return true;
    if (!IsJobSourceFile(cover)) {
        messages.Show(cover, 39);
        return false;
    }
    if (!FitsJobField(cover)) {
        messages.Show(cover, kMessagePathTooLong);
        return false;
    }
    return true;
}

// A target that exists must be free to overwrite and the user must agree; a
// new one must be creatable.
bool CheckJobTarget(const std::u16string& target, IPageMessages& messages)
{
    if (!JobPathExists(target)) {
        // For a new target the probe is the whole test, and the user is asked nothing.
        if (!ProbeCreateFile(target)) {
            messages.Show(target, 99);
            return false;
        }
        return true;
    }
    // Tested before the question, so the user is not asked about replacing a file that could not
    // be written anyway.
    if (!CanOpenForWriting(target)) {
        messages.Show(target, 45);
        return false;
    }
    return messages.AskReplace(target);
}

}  // namespace

// Runs from the rows to the cover, the output name, its folder, the pairs of rows and at last the
// target, so the replace question comes only when all else holds. The page is not const because a
// missing ".quir" is added to the output, and that change stays even if a later check fails.
bool ValidateMeld(MeldPageData& page, IPageMessages& messages)
{
    for (const MeldRowData& row : page.rows) {
        if (!CheckJobSource(row.path, messages))
            return false;
        if (!FitsJobField(row.templateName)) {
            messages.Show(row.templateName, kMessagePathTooLong);
            return false;
        }
    }
    if (!CheckJobCover(page.cover, messages))
        return false;
    // A path too long for the extension test is refused as it stands.
    if (FitsJobField(page.output) && !HasExtension(page.output, u"quir"))
        page.output += u".quir";
    // Tested after the extension was added, as that can push the name over the limit: 254 units
    // become 259 and still fit, 255 become 260 and do not.
    if (!FitsJobField(page.output)) {
        messages.Show(page.output, kMessagePathTooLong);
        return false;
    }
    // An output without any separator gives an empty folder, which JobPathIs does not accept as a
    // directory.
    const std::u16string folder = OutputFolderOf(page.output);
    if (!JobPathIs(folder, S_IFDIR)) {
        messages.Show(folder, 44);
        return false;
    }
    for (std::size_t i = 0; i < page.rows.size(); ++i)
        for (std::size_t j = i + 1; j < page.rows.size(); ++j) {
            const MeldRowData& a = page.rows[i];
            const MeldRowData& b = page.rows[j];
            // Only rows with exactly the same path text are held against each other. One file may
            // appear several times, for instance with pages 1-3 and 7-9.
            if (a.path != b.path)
                continue;
            // The job model keeps one template per file, the one of its first row, so rows of one
            // file cannot ask for different ones.
            if (a.templateName != b.templateName) {
                messages.Show(page.output, 40);
                return false;
            }
            if (MeldRangesOverlap(a.start, a.end, b.start, b.end)) {
                messages.Show(page.output, 41);
                return false;
            }
        }
    // A new output cannot be one of the sources, so the comparison is needed only when something
    // already exists there.
    if (JobPathExists(page.output)) {
        // Compared as files: another spelling of a source, a link to it or a
        // hard link would otherwise be overwritten by the book made from it.
        bool isSource = !page.cover.empty() && IsSameFile(page.output, page.cover);
        for (const MeldRowData& row : page.rows)
            isSource = isSource || IsSameFile(page.output, row.path);
        if (isSource) {
            messages.Show(page.output, 46);
            return false;
        }
    }
    return CheckJobTarget(page.output, messages);
}

bool ValidateSplit(const SplitPageData& page, IPageMessages& messages)
{
    if (!CheckJobSource(page.source, messages) || !CheckJobCover(page.cover, messages))
        return false;
    if (!FitsJobField(page.templateName)) {
        messages.Show(page.templateName, kMessagePathTooLong);
        return false;
    }
    // Every target against the source, the cover and the targets before it,
    // before any question is asked.
    for (std::size_t i = 0; i < page.rows.size(); ++i) {
        const std::u16string& target = page.rows[i].path;
        if (!FitsJobField(target)) {
            messages.Show(target, kMessagePathTooLong);
            return false;
        }
        // Writing a part over the source or the cover would destroy input that the remaining parts
        // still need.
        if (IsSameFile(target, page.source) || (!page.cover.empty() && IsSameFile(target, page.cover))) {
            messages.Show(target, 321);
            return false;
        }
        // Looking back at earlier rows only covers each pair once and keeps a row from being
        // compared with itself.
        for (std::size_t j = 0; j < i; ++j)
            if (IsSameFile(target, page.rows[j].path)) {
                messages.Show(target, 320);
                return false;
            }
    }
    // A separate pass, so the user answers replace questions only after the whole list has passed
    // the checks above. One refusal ends the validation.
    for (const SplitRowData& row : page.rows)
        if (!CheckJobTarget(row.path, messages))
            return false;
    return true;
}

// Answers for one target what ValidateSplit checks for the list, with the same numbers 320 and
// 321, but shows nothing; 0 means no conflict. The target must not be among page.rows yet, or it
// would conflict with itself.
int SplitTargetConflict(const SplitPageData& page, const std::u16string& target)
{
    for (const SplitRowData& row : page.rows)
        if (row.path == target || IsSameFile(row.path, target))
            return 320;
    if ((!page.source.empty() && (page.source == target || IsSameFile(page.source, target))) ||
        (!page.cover.empty() && IsSameFile(page.cover, target)))
        return 321;
    return 0;
}

bool CanSaveMeldJob(const MeldPageData& page) { return !page.rows.empty() && !page.output.empty(); }

bool CanSaveSplitJob(const SplitPageData& page) { return !page.rows.empty() && !page.source.empty(); }

std::unique_ptr<JobStartRecord> MakeMeldJob(const MeldPageData& page, int32_t jobId)
{
    // These lengths are tested again because the record's fields are limited; nullptr tells the
    // caller that no job was made.
    if (page.rows.empty() || !FitsJobField(page.output) || !FitsJobField(page.cover))
        return nullptr;
    auto record = std::make_unique<JobStartRecord>();
    for (const MeldRowData& row : page.rows) {
        if (!FitsJobField(row.path) || !FitsJobField(row.templateName))
            return nullptr;
        QueuedSource& item = record->AppendSource(row.path, row.templateName);
        item.PageNumberStart = row.start;
        item.PageNumberEnd = row.end;
        // One Office document among the sources is enough to set Kind for the whole job; otherwise
        // it keeps the value it was created with.
        if (IsOfficeDocumentFile(row.path))
            record->Kind = 1;
    }
    // The output goes in twice, as the single entry of the target list and as the record's own
    // target path.
    record->AppendTarget(page.output);
    record->SetPictureFile(page.cover);
    record->SetTargetPath(page.output);
    record->JobId = jobId;
    record->State = kJobWaiting;
    record->Type = kJobMerge;
    return record;
}

std::unique_ptr<JobStartRecord> MakeSplitJob(const SplitPageData& page, int32_t jobId)
{
    if (page.rows.empty() || !FitsJobField(page.source) || !FitsJobField(page.cover) || !FitsJobField(page.templateName))
        return nullptr;
    auto record = std::make_unique<JobStartRecord>();
    for (const SplitRowData& row : page.rows) {
        if (!FitsJobField(row.path))
            return nullptr;
        // Targets and sources are added in step, so entry n of both lists carries the page range
        // of row n. Three rows give three targets and three entries of the same source.
        QueuedTarget& target = record->AppendTarget(row.path);
        target.PageNumberStart = row.start;
        target.PageNumberEnd = row.end;
        QueuedSource& source = record->AppendSource(page.source, page.templateName);
        source.PageNumberStart = row.start;
        source.PageNumberEnd = row.end;
    }
    record->SetPictureFile(page.cover);
    // Set only together with a cover, so a ticked option without a picture has no effect.
    record->AddAllCover = page.allCovers && !page.cover.empty() ? 1 : 0;
    // The record has room for one target path, and the first row stands for the job; the full set
    // is in the target list.
    record->SetTargetPath(page.rows.front().path);
    record->JobId = jobId;
    record->State = kJobWaiting;
    record->Type = kJobSplit;
    record->Kind = IsOfficeDocumentFile(page.source) ? 1 : 0;
    return record;
}

void RecordMeldHistory(const MeldPageData& page, FileHistoryRecord& history)
{
    // Leaves the history record as it was, since there is no first row to describe.
    if (page.rows.empty())
        return;
    const MeldRowData& first = page.rows.front();
    history.FileName = first.path;
    // Cut without a message: the history holds at most 127 units of a template name, fewer than
    // the 259 a job accepts.
    history.QUIRTpl = first.templateName.substr(0, kJobHistoryTemplateChars);
    history.Directory = HistoryFolderOf(first.path);
}

void RecordSplitHistory(const SplitPageData& page, FileHistoryRecord& history)
{
    history.FileName = page.source;
    history.QUIRTpl = page.templateName.substr(0, kJobHistoryTemplateChars);
    history.Directory = HistoryFolderOf(page.source);
    // The last row gives the target folder. Without rows the record keeps the folder it had.
    if (!page.rows.empty())
        history.DstDirectory = HistoryFolderOf(page.rows.back().path);
}

// On success the caller owns both lists; on failure both pointers are null. *ps is also null when
// the page has no rows, so a null there alone is not a failure.
bool BuildMeldJobModel(const MeldPageData& page, CZidJob** zid, CPsJob** ps)
{
    *zid = nullptr;
    *ps = nullptr;
    std::optional<std::string> output = ToJobModelText(page.output);
    std::optional<std::string> cover = ToJobModelText(page.cover);
    if (!output || !cover)
        return false;
    // All texts are converted before the first new, so a failed conversion returns with nothing
    // allocated for the lists.
    std::vector<std::string> paths, templates;
    for (const MeldRowData& row : page.rows) {
        std::optional<std::string> path = ToJobModelText(row.path);
        std::optional<std::string> name = ToJobModelText(row.templateName);
        if (!path || !name)
            return false;
        paths.push_back(std::move(*path));
        templates.push_back(std::move(*name));
    }
    auto* job = new CZidJob;
    job->ZidFile = NewJobModelText(*output);
    // tail points at the link to be filled next, first the head and then the Next of the last
    // item. Items are thus appended in page order without a special case for the first.
    CPsFileItem** tail = &job->PsFiles;
    // The cover goes in front of the rows, so it leads the item list.
    if (!cover->empty()) {
        *tail = NewJobFileItem(*cover, 1, 1, 1);
        tail = &(*tail)->Next;
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        *tail = NewJobFileItem(paths[i], page.rows[i].start, page.rows[i].end, 0);
        tail = &(*tail)->Next;
    }
    CPsJob* first = nullptr;
    CPsJob** psTail = &first;
    // The second list holds one entry per distinct file. Rows A, B, A give three file items above
    // but two entries here, and the template of A comes from its first row.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        bool seen = false;
        // Uses the comparison that ReadMeldJobModel also uses, so the entry made for a file is
        // found again for all its rows.
        for (std::size_t j = 0; j < i && !seen; ++j)
            seen = SameJobModelPath(paths[i], paths[j]);
        if (seen)
            continue;
        auto* entry = new CPsJob;
        entry->PsFile = NewJobModelText(paths[i]);
        entry->JobParameter = NewJobModelText(templates[i]);
        *psTail = entry;
        psTail = &entry->Next;
    }
    *zid = job;
    *ps = first;
    return true;
}

// The reverse shape of a merge: a chain of CZidJob, one per target, and a single CPsJob for the
// common source. Both lists go to the caller, and both pointers stay null on failure.
bool BuildSplitJobModel(const SplitPageData& page, CZidJob** zid, CPsJob** ps)
{
    *zid = nullptr;
    *ps = nullptr;
    std::optional<std::string> source = ToJobModelText(page.source);
    std::optional<std::string> cover = ToJobModelText(page.cover);
    std::optional<std::string> name = ToJobModelText(page.templateName);
    if (!source || !cover || !name)
        return false;
    // Converted ahead of the allocations, as in BuildMeldJobModel, so that a failure leaves
    // nothing to free.
    std::vector<std::string> targets;
    for (const SplitRowData& row : page.rows) {
        std::optional<std::string> target = ToJobModelText(row.path);
        if (!target)
            return false;
        targets.push_back(std::move(*target));
    }
    CZidJob* first = nullptr;
    CZidJob** tail = &first;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        auto* job = new CZidJob;
        job->ZidFile = NewJobModelText(targets[i]);
        CPsFileItem** items = &job->PsFiles;
        // With allCovers each target starts with the cover, otherwise only the first one does.
        // With three targets that makes three cover items or one.
        if (!cover->empty() && (page.allCovers || i == 0)) {
            *items = NewJobFileItem(*cover, 1, 1, 1);
            items = &(*items)->Next;
        }
        *items = NewJobFileItem(*source, page.rows[i].start, page.rows[i].end, 0);
        *tail = job;
        tail = &job->Next;
    }
    auto* entry = new CPsJob;
    entry->PsFile = NewJobModelText(*source);
    entry->JobParameter = NewJobModelText(*name);
    entry->AddAllCover = page.allCovers && !cover->empty() ? 1 : 0;
    // PictureFile is what ReadSplitJobModel later takes the cover from, not the cover items.
    if (!cover->empty())
        entry->PictureFile = NewJobModelText(*cover);
    *zid = first;
    *ps = entry;
    return true;
}

std::u16string JobModelText(const char* text)
{
    // A null field and a text that cannot be converted both become an empty string, so a reader
    // cannot tell them apart.
    if (text == nullptr)
        return {};
    return platform::AnsiToUtf16(text, platform::OnInvalid::Fail).value_or(u"");
}

MeldPageData ReadMeldJobModel(const CZidJob* zid, const CPsJob* ps,
                              const std::function<std::u16string(const std::u16string&)>& resolve)
{
    MeldPageData page;
    if (zid == nullptr)
        return page;
    page.output = JobModelText(zid->ZidFile);
    // The template of the first entry serves as a start value for the rows. It is not passed
    // through resolve, and stays only on rows that no entry names.
    const std::u16string stored = ps != nullptr ? JobModelText(ps->JobParameter) : std::u16string();
    std::vector<std::string> narrow;
    for (const CPsFileItem* item = zid->PsFiles; item; item = item->Next) {
        // A cover item sets the page's cover and makes no row. With several of them the last one
        // counts.
        if (item->IsCover == 1) {
            page.cover = JobModelText(item->PsFile);
            continue;
        }
        MeldRowData row;
        row.path = JobModelText(item->PsFile);
        row.templateName = stored;
        row.start = item->PageNumberStart;
        row.end = item->PageNumberEnd;
        page.rows.push_back(std::move(row));
        // Keeps the stored bytes of each row beside page.rows under the same index. Both must grow
        // together, as the matching below pairs them by position.
        narrow.emplace_back(item->PsFile ? item->PsFile : "");
    }
    // Every row of a file takes the resolved template of the CPsJob that
    // names it, so rows of one file never disagree.
    std::vector<bool> assigned(page.rows.size(), false);
    for (const CPsJob* entry = ps; entry; entry = entry->Next) {
        // resolve may be empty, and the stored name is then used unchanged.
        const std::u16string name = resolve ? resolve(JobModelText(entry->JobParameter))
                                            : JobModelText(entry->JobParameter);
        const std::string_view file = entry->PsFile ? entry->PsFile : "";
        for (std::size_t i = 0; i < page.rows.size(); ++i)
            if (!assigned[i] && SameJobModelPath(narrow[i], file)) {
                page.rows[i].templateName = name;
                assigned[i] = true;
            }
    }
    return page;
}

SplitPageData ReadSplitJobModel(const CZidJob* zid, const CPsJob* ps)
{
    SplitPageData page;
    // Collected while the rows are read, because the second loop needs it to recognise the cover
    // among the CPsJob entries.
    std::string coverItem;
    for (const CZidJob* job = zid; job; job = job->Next) {
        SplitRowData row;
        row.path = JobModelText(job->ZidFile);
        for (const CPsFileItem* item = job->PsFiles; item; item = item->Next) {
            if (item->IsCover == 1) {
                coverItem = item->PsFile ? item->PsFile : "";
            } else {
                // A split target is expected to hold one item besides the cover; if there are
                // more, the range of the last one stays.
                row.start = item->PageNumberStart;
                row.end = item->PageNumberEnd;
            }
        }
        page.rows.push_back(std::move(row));
    }
    for (const CPsJob* entry = ps; entry; entry = entry->Next) {
        // An entry for the cover picture is not the source. When no cover item was seen, coverItem
        // is empty and this passes over entries without a file name instead.
        if (coverItem == (entry->PsFile ? entry->PsFile : ""))
            continue;
        page.source = JobModelText(entry->PsFile);
        page.templateName = JobModelText(entry->JobParameter);
        // If several entries remain, each overwrites the one before. The cover and its option are
        // therefore cleared in the other branch, or they would be left over from an earlier entry.
        if (entry->PictureFile != nullptr && entry->PictureFile[0] != '\0') {
            page.cover = JobModelText(entry->PictureFile);
            page.allCovers = entry->AddAllCover == 1;
        } else {
            page.cover.clear();
            page.allCovers = false;
        }
    }
    return page;
}

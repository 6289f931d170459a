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

constexpr std::size_t kHistoryTemplateChars = 127;
// Job-model paths are told apart on this many narrow characters.
constexpr std::size_t kModelCompareChars = 260;

bool StatIs(std::u16string_view path, mode_t type)
{
    std::optional<std::string> system = ToSystemPath(path);
    struct stat st {};
    return system && !system->empty() && ::stat(system->c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type;
}

bool IsExistingFile(std::u16string_view path) { return StatIs(path, S_IFREG); }

bool Exists(std::u16string_view path)
{
    std::optional<std::string> system = ToSystemPath(path);
    struct stat st {};
    return system && !system->empty() && ::stat(system->c_str(), &st) == 0;
}

bool AcceptedSource(std::u16string_view path) { return IsSupportedSourceFile(path) || HasExtension(path, u"quir"); }

bool FitsField(const std::u16string& text) { return text.size() <= kMaxRowPath; }

// The folder of a path up to and including its last separator (empty when none).
std::u16string FolderOf(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

std::u16string HistoryFolder(const std::u16string& path)
{
    std::u16string name, folder;
    SplitPathName(path, name, folder);
    return folder;
}

bool RangesOverlap(int si, int ei, int sj, int ej)
{
    return (sj <= si && (si <= ej || ej == -1)) || (si <= sj && (sj <= ei || ei == -1));
}

std::optional<std::string> ToModelText(const std::u16string& text)
{
    return platform::Utf16ToAnsi(text, platform::OnInvalid::Fail);
}

char* NewModelText(const std::string& text) { return jobdeck::CopyJobText(text.c_str()); }

bool SameModelPath(std::string_view a, std::string_view b)
{
    a = a.substr(0, kModelCompareChars);
    b = b.substr(0, kModelCompareChars);
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
        char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
        if (x != y)
            return false;
    }
    return true;
}

CPsFileItem* NewFileItem(const std::string& path, int start, int end, int isCover)
{
    auto* item = new CPsFileItem;
    item->PsFile = NewModelText(path);
    item->PageNumberStart = start;
    item->PageNumberEnd = end;
    item->IsCover = isCover;
    return item;
}

// The source and target checks shared by both pages: the file must exist, be
// of an accepted kind and fit the job records.
bool CheckSource(const std::u16string& path, IPageMessages& messages)
{
    if (!IsExistingFile(path)) {
        messages.Show(path, 39);
        return false;
    }
    if (!FitsField(path)) {
        messages.Show(path, kMessagePathTooLong);
        return false;
    }
    if (!AcceptedSource(path)) {
        messages.Show(path, 11);
        return false;
    }
    return true;
}

bool CheckCover(const std::u16string& cover, IPageMessages& messages)
{
    if (cover.empty())
        return true;
    if (!IsExistingFile(cover)) {
        messages.Show(cover, 39);
        return false;
    }
    if (!FitsField(cover)) {
        messages.Show(cover, kMessagePathTooLong);
        return false;
    }
    return true;
}

// A target that exists must be free to overwrite and the user must agree; a
// new one must be creatable.
bool CheckWritableTarget(const std::u16string& target, IPageMessages& messages)
{
    if (!Exists(target)) {
        if (!ProbeCreateFile(target)) {
            messages.Show(target, 99);
            return false;
        }
        return true;
    }
    if (!CanOpenForWriting(target)) {
        messages.Show(target, 45);
        return false;
    }
    return messages.AskReplace(target);
}

}  // namespace

bool ValidateMeld(MeldPageData& page, IPageMessages& messages)
{
    for (const MeldRowData& row : page.rows) {
        if (!CheckSource(row.path, messages))
            return false;
        if (!FitsField(row.templateName)) {
            messages.Show(row.templateName, kMessagePathTooLong);
            return false;
        }
    }
    if (!CheckCover(page.cover, messages))
        return false;
    // A path too long for the extension test is refused as it stands.
    if (FitsField(page.output) && !HasExtension(page.output, u"quir"))
        page.output += u".quir";
    if (!FitsField(page.output)) {
        messages.Show(page.output, kMessagePathTooLong);
        return false;
    }
    const std::u16string folder = FolderOf(page.output);
    if (!StatIs(folder, S_IFDIR)) {
        messages.Show(folder, 44);
        return false;
    }
    for (std::size_t i = 0; i < page.rows.size(); ++i)
        for (std::size_t j = i + 1; j < page.rows.size(); ++j) {
            const MeldRowData& a = page.rows[i];
            const MeldRowData& b = page.rows[j];
            if (a.path != b.path)
                continue;
            if (a.templateName != b.templateName) {
                messages.Show(page.output, 40);
                return false;
            }
            if (RangesOverlap(a.start, a.end, b.start, b.end)) {
                messages.Show(page.output, 41);
                return false;
            }
        }
    if (Exists(page.output)) {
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
    return CheckWritableTarget(page.output, messages);
}

bool ValidateSplit(const SplitPageData& page, IPageMessages& messages)
{
    if (!CheckSource(page.source, messages) || !CheckCover(page.cover, messages))
        return false;
    if (!FitsField(page.templateName)) {
        messages.Show(page.templateName, kMessagePathTooLong);
        return false;
    }
    // Every target against the source, the cover and the targets before it,
    // before any question is asked.
    for (std::size_t i = 0; i < page.rows.size(); ++i) {
        const std::u16string& target = page.rows[i].path;
        if (!FitsField(target)) {
            messages.Show(target, kMessagePathTooLong);
            return false;
        }
        if (IsSameFile(target, page.source) || (!page.cover.empty() && IsSameFile(target, page.cover))) {
            messages.Show(target, 321);
            return false;
        }
        for (std::size_t j = 0; j < i; ++j)
            if (IsSameFile(target, page.rows[j].path)) {
                messages.Show(target, 320);
                return false;
            }
    }
    for (const SplitRowData& row : page.rows)
        if (!CheckWritableTarget(row.path, messages))
            return false;
    return true;
}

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
    if (page.rows.empty() || !FitsField(page.output) || !FitsField(page.cover))
        return nullptr;
    auto record = std::make_unique<JobStartRecord>();
    for (const MeldRowData& row : page.rows) {
        if (!FitsField(row.path) || !FitsField(row.templateName))
            return nullptr;
        JobSourceItem* item = record->AppendSource(row.path.c_str(), row.templateName.c_str());
        item->PageNumberStart = row.start;
        item->PageNumberEnd = row.end;
        if (IsOfficeDocumentFile(row.path))
            record->Kind = 1;
    }
    record->AppendTarget(page.output.c_str());
    CopyJobText(record->PictureFile, page.cover.c_str());
    CopyJobText(record->TargetPath, page.output.c_str());
    record->JobId = jobId;
    record->State = kJobWaiting;
    record->Type = kJobMerge;
    return record;
}

std::unique_ptr<JobStartRecord> MakeSplitJob(const SplitPageData& page, int32_t jobId)
{
    if (page.rows.empty() || !FitsField(page.source) || !FitsField(page.cover) || !FitsField(page.templateName))
        return nullptr;
    auto record = std::make_unique<JobStartRecord>();
    for (const SplitRowData& row : page.rows) {
        if (!FitsField(row.path))
            return nullptr;
        JobTargetItem* target = record->AppendTarget(row.path.c_str());
        target->PageNumberStart = row.start;
        target->PageNumberEnd = row.end;
        JobSourceItem* source = record->AppendSource(page.source.c_str(), page.templateName.c_str());
        source->PageNumberStart = row.start;
        source->PageNumberEnd = row.end;
    }
    CopyJobText(record->PictureFile, page.cover.c_str());
    record->AddAllCover = page.allCovers && !page.cover.empty() ? 1 : 0;
    CopyJobText(record->TargetPath, page.rows.front().path.c_str());
    record->JobId = jobId;
    record->State = kJobWaiting;
    record->Type = kJobSplit;
    record->Kind = IsOfficeDocumentFile(page.source) ? 1 : 0;
    return record;
}

void RecordMeldHistory(const MeldPageData& page, FileHistoryRecord& history)
{
    if (page.rows.empty())
        return;
    const MeldRowData& first = page.rows.front();
    history.FileName = first.path;
    history.QUIRTpl = first.templateName.substr(0, kHistoryTemplateChars);
    history.Directory = HistoryFolder(first.path);
}

void RecordSplitHistory(const SplitPageData& page, FileHistoryRecord& history)
{
    history.FileName = page.source;
    history.QUIRTpl = page.templateName.substr(0, kHistoryTemplateChars);
    history.Directory = HistoryFolder(page.source);
    if (!page.rows.empty())
        history.DstDirectory = HistoryFolder(page.rows.back().path);
}

bool BuildMeldJobModel(const MeldPageData& page, CZidJob** zid, CPsJob** ps)
{
    *zid = nullptr;
    *ps = nullptr;
    std::optional<std::string> output = ToModelText(page.output);
    std::optional<std::string> cover = ToModelText(page.cover);
    if (!output || !cover)
        return false;
    std::vector<std::string> paths, templates;
    for (const MeldRowData& row : page.rows) {
        std::optional<std::string> path = ToModelText(row.path);
        std::optional<std::string> name = ToModelText(row.templateName);
        if (!path || !name)
            return false;
        paths.push_back(std::move(*path));
        templates.push_back(std::move(*name));
    }
    auto* job = new CZidJob;
    job->ZidFile = NewModelText(*output);
    CPsFileItem** tail = &job->PsFiles;
    if (!cover->empty()) {
        *tail = NewFileItem(*cover, 1, 1, 1);
        tail = &(*tail)->Next;
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        *tail = NewFileItem(paths[i], page.rows[i].start, page.rows[i].end, 0);
        tail = &(*tail)->Next;
    }
    CPsJob* first = nullptr;
    CPsJob** psTail = &first;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        bool seen = false;
        for (std::size_t j = 0; j < i && !seen; ++j)
            seen = SameModelPath(paths[i], paths[j]);
        if (seen)
            continue;
        auto* entry = new CPsJob;
        entry->PsFile = NewModelText(paths[i]);
        entry->JobParameter = NewModelText(templates[i]);
        *psTail = entry;
        psTail = &entry->Next;
    }
    *zid = job;
    *ps = first;
    return true;
}

bool BuildSplitJobModel(const SplitPageData& page, CZidJob** zid, CPsJob** ps)
{
    *zid = nullptr;
    *ps = nullptr;
    std::optional<std::string> source = ToModelText(page.source);
    std::optional<std::string> cover = ToModelText(page.cover);
    std::optional<std::string> name = ToModelText(page.templateName);
    if (!source || !cover || !name)
        return false;
    std::vector<std::string> targets;
    for (const SplitRowData& row : page.rows) {
        std::optional<std::string> target = ToModelText(row.path);
        if (!target)
            return false;
        targets.push_back(std::move(*target));
    }
    CZidJob* first = nullptr;
    CZidJob** tail = &first;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        auto* job = new CZidJob;
        job->ZidFile = NewModelText(targets[i]);
        CPsFileItem** items = &job->PsFiles;
        if (!cover->empty() && (page.allCovers || i == 0)) {
            *items = NewFileItem(*cover, 1, 1, 1);
            items = &(*items)->Next;
        }
        *items = NewFileItem(*source, page.rows[i].start, page.rows[i].end, 0);
        *tail = job;
        tail = &job->Next;
    }
    auto* entry = new CPsJob;
    entry->PsFile = NewModelText(*source);
    entry->JobParameter = NewModelText(*name);
    entry->AddAllCover = page.allCovers && !cover->empty() ? 1 : 0;
    if (!cover->empty())
        entry->PictureFile = NewModelText(*cover);
    *zid = first;
    *ps = entry;
    return true;
}

std::u16string JobModelText(const char* text)
{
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
    const std::u16string stored = ps != nullptr ? JobModelText(ps->JobParameter) : std::u16string();
    std::vector<std::string> narrow;
    for (const CPsFileItem* item = zid->PsFiles; item; item = item->Next) {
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
        narrow.emplace_back(item->PsFile ? item->PsFile : "");
    }
    // Every row of a file takes the resolved template of the CPsJob that
    // names it, so rows of one file never disagree.
    std::vector<bool> assigned(page.rows.size(), false);
    for (const CPsJob* entry = ps; entry; entry = entry->Next) {
        const std::u16string name = resolve ? resolve(JobModelText(entry->JobParameter))
                                            : JobModelText(entry->JobParameter);
        const std::string_view file = entry->PsFile ? entry->PsFile : "";
        for (std::size_t i = 0; i < page.rows.size(); ++i)
            if (!assigned[i] && SameModelPath(narrow[i], file)) {
                page.rows[i].templateName = name;
                assigned[i] = true;
            }
    }
    return page;
}

SplitPageData ReadSplitJobModel(const CZidJob* zid, const CPsJob* ps)
{
    SplitPageData page;
    std::string coverItem;
    for (const CZidJob* job = zid; job; job = job->Next) {
        SplitRowData row;
        row.path = JobModelText(job->ZidFile);
        for (const CPsFileItem* item = job->PsFiles; item; item = item->Next) {
            if (item->IsCover == 1) {
                coverItem = item->PsFile ? item->PsFile : "";
            } else {
                row.start = item->PageNumberStart;
                row.end = item->PageNumberEnd;
            }
        }
        page.rows.push_back(std::move(row));
    }
    for (const CPsJob* entry = ps; entry; entry = entry->Next) {
        if (coverItem == (entry->PsFile ? entry->PsFile : ""))
            continue;
        page.source = JobModelText(entry->PsFile);
        page.templateName = JobModelText(entry->JobParameter);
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

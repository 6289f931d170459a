#include "BatchScan.h"

#include <sys/stat.h>

#include "BatchPaths.h"
#include "PathRules.h"
#include "jobdeck/JobDeck.h"
#include "jobdeck/JobModel.h"
#include "platform/CodePage.h"
#include "platform/FolderWalk.h"
#include "settings_env/DataFolders.h"

namespace batch_scan_detail {

// One folder of a source tree as listed once: its files and subfolders in
// listing order (hidden entries and links left out).
struct ListedFolder
{
    std::u16string source, target;
    std::vector<std::u16string> files;
    std::vector<ListedFolder> folders;
    bool targetMade = false;
};

void ListTree(ListedFolder& folder)
{
    std::error_code ec;
    const std::string path = BatchUtf8(folder.source);
    if (path.empty())
        return;
    for (const auto& entry : platform::ListFolder(path, ec)) {
        if (entry.name.empty() || entry.name[0] == '.')
            continue;
        std::u16string name = BatchUtf16(entry.name);
        if (name.empty())
            continue;  // not UTF-8: no path the system could hand on
        if (entry.kind == platform::EntryKind::File) {
            folder.files.push_back(std::move(name));
        } else if (entry.kind == platform::EntryKind::Folder) {
            ListedFolder sub;
            sub.source = BatchJoin(folder.source, name);
            sub.target = BatchJoin(folder.target, name);
            folder.folders.push_back(std::move(sub));
        }
    }
    for (auto& sub : folder.folders)
        ListTree(sub);
}

std::size_t CountFiles(const ListedFolder& folder)
{
    std::size_t count = folder.files.size();
    for (const auto& sub : folder.folders)
        count += CountFiles(sub);
    return count;
}

bool FitsJobField(const std::u16string& text) { return text.size() < kJobTextChars; }

std::u16string WideOf(const char* narrow)
{
    if (!narrow)
        return {};
    return platform::AnsiToUtf16(narrow, platform::OnInvalid::Fail).value_or(std::u16string());
}

std::u16string WithoutExtension(const std::u16string& name)
{
    const std::size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? name : name.substr(0, dot);
}

class FolderQueuer
{
public:
    FolderQueuer(BatchScanContext& context, const std::u16string& templateName)
        : m_context(context), m_template(templateName)
    {
    }

    int Queue(ListedFolder& folder, const std::u16string& extension)
    {
        int queued = 0;
        for (const auto& name : folder.files)
            if (HasExtension(name, extension))
                queued += QueueFile(folder, name);
        for (auto& sub : folder.folders)
            queued += Queue(sub, extension);
        return queued;
    }

private:
    int QueueFile(ListedFolder& folder, const std::u16string& name)
    {
        const std::u16string source = BatchJoin(folder.source, name);
        const std::u16string wanted = BatchJoin(folder.target, WithoutExtension(name) + u".quir");
        if (!FitsJobField(source) || !FitsJobField(wanted) || !FitsJobField(m_template)) {
            m_context.sink.ReportRefusedFile(source);
            return 0;
        }
        if (!folder.targetMade) {
            // The target folder's files are taken names: listed once, not looked up per file.
            std::error_code ec;
            std::vector<std::u16string> existing;
            for (const auto& item : platform::ListFolder(BatchUtf8(folder.target), ec))
                existing.push_back(BatchJoin(folder.target, BatchUtf16(item.name)));
            if (ec)
                CreateFolderPath(folder.target);
            m_context.names.AddTaken(existing);
            folder.targetMade = true;
        }
        auto record = std::make_unique<JobStartRecord>();
        BatchTaskRow row;
        const bool script = HasExtension(name, u"job") || HasExtension(name, u"xml");
        if (!script) {
            // A script brings its own target; only a file's job takes a name here.
            const std::u16string output = m_context.names.ReserveListed(wanted);
            if (!FitsJobField(output)) {
                m_context.sink.ReportRefusedFile(source);
                return 0;
            }
            row.outputPath = output;
            record->AppendSource(source, m_template);
            record->AppendTarget(output);
            record->TargetPath = output;
            record->Kind = IsOfficeDocumentFile(source) ? 1 : 0;
            row.type = kJobBatch;
        } else {
            int type = kJobConvert, kind = 0;
            if (ParseJobFile(source, *record, type, kind) != 0) {
                m_context.sink.ReportScriptFailure(source);
                return 0;
            }
            record->ScriptPath = source;
            if (!record->Target.empty())
                record->TargetPath = record->Target.front().Path;
            row.outputPath = record->TargetPath;
            record->Kind = kind;
            row.type = type;
            row.scriptPath = source;
        }
        record->JobId = m_context.nextJobId();
        record->State = kJobWaiting;
        record->Type = kJobBatch;
        row.jobId = record->JobId;
        row.origin = kJobBatch;
        row.kind = record->Kind;
        for (const QueuedSource& item : record->Sources)
            row.sources.push_back(item.Path);
        for (const QueuedTarget& item : record->Target)
            row.targets.push_back(item.Path);
        m_context.sink.QueueJob(std::move(record), row);
        return 1;
    }

    BatchScanContext& m_context;
    std::u16string m_template;
};

}  // namespace batch_scan_detail

void CBatchTargetNames::AddTaken(const std::vector<std::u16string>& targets)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_names.insert(targets.begin(), targets.end());
}

bool CBatchTargetNames::IsTaken(const std::u16string& path) const
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_names.count(path))
            return true;
    }
    const std::string system = BatchUtf8(path);
    struct stat st {};
    return !system.empty() && ::lstat(system.c_str(), &st) == 0;
}

void CBatchTargetNames::Reserve(std::size_t count)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_names.reserve(m_names.size() + count);
}

std::u16string CBatchTargetNames::ReserveListed(const std::u16string& path)
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::u16string name = path;
    for (int n = 1; n < 100000 && m_names.count(name); ++n)
        name = MakeNumberedTargetName(name, n);
    m_names.insert(name);
    return name;
}

std::u16string CBatchTargetNames::Reserve(const std::u16string& path)
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::u16string name = path;
    for (int n = 1; n < 100000; ++n) {
        const std::string system = BatchUtf8(name);
        struct stat st {};
        const bool onDisk = !system.empty() && ::lstat(system.c_str(), &st) == 0;
        if (!onDisk && !m_names.count(name))
            break;
        name = MakeNumberedTargetName(name, n);
    }
    m_names.insert(name);
    return name;
}

std::u16string TypeExtension(const std::u16string& type)
{
    if (type.size() < 3 || type[0] != u'*' || type[1] != u'.')
        return {};
    return type.substr(2);
}

bool IsConvertFileType(const std::u16string& path, const std::vector<std::u16string>& types)
{
    const std::u16string name = BatchFileName(path);
    for (const auto& type : types) {
        const std::u16string extension = TypeExtension(type);
        if (!extension.empty() && HasExtension(name, extension))
            return true;
    }
    return false;
}

int ParseJobFile(const std::u16string& script, JobStartRecord& record, int& type, int& kind)
{
    using batch_scan_detail::WideOf;
    const std::string narrow = platform::Utf16ToAnsi(script, platform::OnInvalid::Fail).value_or(std::string());
    if (narrow.empty())
        return -1;
    CZidJob* zid = nullptr;
    CPsJob* ps = nullptr;
    CPageMerge* merge = nullptr;
    SecuritySetRecord* security = nullptr;
    CWaterMarkSet* waterMark = nullptr;
    CAttachmentFile* attachments = nullptr;
    const int result = PARAMS_ParserJobDeck(narrow.c_str(), &zid, &ps, &merge, &security, &waterMark, &attachments);
    auto release = [&] { PARAMS_DeltetAllJobList(&zid, &ps, &merge, &security, &waterMark, &attachments); };
    if (result <= 0) {
        release();
        return -1;
    }
    // Every path of the script must fit the job's fields and be text.
    std::vector<std::u16string> sources, targets;
    bool ok = true;
    auto add = [&](std::u16string path, std::vector<std::u16string>& to) {
        if (path.empty() || path.size() >= kJobTextChars)
            ok = false;
        else
            to.push_back(std::move(path));
    };
    int scriptType = type;
    if (result == 1 && zid) {
        add(WideOf(zid->ZidFile), targets);
        std::u16string last;
        for (const CPsFileItem* item = zid->PsFiles; item; item = item->Next)
            if (item->IsCover == 0)
                last = WideOf(item->PsFile);
        add(last, sources);
        scriptType = kJobConvert;
    } else if (result == 2 && zid) {
        add(WideOf(zid->ZidFile), targets);
        for (const CPsFileItem* item = zid->PsFiles; item; item = item->Next)
            if (item->IsCover == 0)
                add(WideOf(item->PsFile), sources);
        scriptType = kJobMerge;
    } else if (result == 3) {
        for (const CZidJob* job = zid; job; job = job->Next)
            add(WideOf(job->ZidFile), targets);
        add(ps ? WideOf(ps->PsFile) : std::u16string(), sources);
        scriptType = kJobSplit;
    }
    release();
    if (!ok || (result >= 1 && result <= 3 && (sources.empty() || targets.empty())))
        return -1;
    for (const auto& path : sources) {
        record.AppendSource(path);
        if (IsOfficeDocumentFile(path))
            kind = 1;
    }
    for (const auto& path : targets)
        record.AppendTarget(path);
    type = scriptType;
    return 0;
}

int QueueBatchFolders(CBatchFolderList& list, const std::vector<std::u16string>& types, BatchScanContext& context)
{
    using namespace batch_scan_detail;
    int queued = 0;
    for (const BatchFolderEntry& entry : list.Snapshot()) {
        if (entry.State != kFolderNew || !BatchIsFolder(entry.SourceFolder))
            continue;
        ListedFolder root;
        root.source = entry.SourceFolder;
        root.target = entry.TargetFolder;
        if (!BatchIsFolder(root.target))
            CreateFolderPath(root.target);
        ListTree(root);
        context.names.Reserve(CountFiles(root));
        FolderQueuer queuer(context, entry.TemplateName);
        for (const auto& type : types) {
            const std::u16string extension = TypeExtension(type);
            if (!extension.empty())
                queued += queuer.Queue(root, extension);
        }
        list.SetState(entry.RowNumber, kFolderScanned);
    }
    return queued;
}

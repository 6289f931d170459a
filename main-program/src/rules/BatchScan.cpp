/*
 * Turns the files of new folder pairs into queued jobs and picks their output names through a hash
 * table of taken ones. QueueBatchFolders makes one tree listing and one FolderQueuer per pair, and
 * runs the queuer once per type over that same listing. QueueFile builds the paths, enters the
 * target folder's files as taken, takes a name, fills record and row and passes both to the sink;
 * a script gets its paths from ParseJobFile and takes no name. The name table is shared under its
 * own lock, which callers of the Locked methods must hold.
 */
#include "BatchScan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>

#include "BatchPaths.h"
#include "BatchTreeListing.h"
#include "JobDeckReader.h"
#include "PathRules.h"
#include "platform/CodePage.h"
#include "platform/FolderWalk.h"
#include "settings_env/DataFolders.h"

namespace batch_scan_detail {

// Folds ASCII letters without asking the locale. Bytes of a multi-byte character pass unchanged,
// so those must match exactly.
char LowerByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The UTF-8 name ends in '.' and the extension's UTF-8 bytes, ASCII letters
// without case: what HasExtension asks of the name's UTF-16 form, but its length.
bool NameBytesHaveExtension(std::string_view name, std::string_view extension)
{
    // The size test comes first so that the index cannot wrap below zero. For "a.pdf" and "pdf"
    // the dot is looked for at 5 - 3 - 1 = 1.
    if (name.size() <= extension.size() || name[name.size() - extension.size() - 1] != '.')
        return false;
    const std::string_view tail = name.substr(name.size() - extension.size());
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (LowerByte(tail[i]) != LowerByte(extension[i]))
            return false;
    return true;
}

// Appends the UTF-8 name as UTF-16; false when it is not UTF-8.
bool AppendName(std::u16string& out, std::string_view name)
{
    // The buffer grows by one unit per byte and ASCII goes straight in. At the first other byte it
    // is cut back to its old length and the whole name is converted, so a failure leaves `out` as
    // it was.
    const std::size_t at = out.size();
    out.resize(at + name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 0x80) {
            out.resize(at);
            const std::u16string wide = BatchUtf16(name);
            out.append(wide);
            return !wide.empty();
        }
        out[at + i] = c;
    }
    return true;
}

bool FitsJobField(const std::u16string& text) { return text.size() < kJobTextChars; }

std::u16string WideOf(const char* narrow)
{
    // A null or unconvertible text becomes an empty string, which ParseJobFile then refuses as a
    // path.
    if (!narrow)
        return {};
    return platform::AnsiToUtf16(narrow, platform::OnInvalid::Fail).value_or(std::u16string());
}

// Queues the files of one folder pair. One object serves all types of the pair: the buffers and
// the row carry over from file to file, while the two type flags are set anew by each Queue call.
class FolderQueuer
{
public:
    FolderQueuer(BatchScanContext& context, const std::u16string& templateName)
        : m_context(context), m_template(templateName)
    {
    }

    int Queue(BatchTreeListing& tree, const std::u16string& extension, const std::string& extensionBytes)
    {
        // What the name's extension says (a script, an office document)
        // holds for every file of the type: asked once, not per file.
        const std::u16string sample = u"name." + extension;
        m_script = HasExtension(sample, u"job") || HasExtension(sample, u"xml");
        m_office = IsOfficeDocumentFile(sample);
        // Folder by folder as the walk lists them: a folder, then its subfolders.
        int queued = 0;
        for (std::size_t i = 0; ListedFolder* folder = tree.Folder(i); ++i)
            for (std::size_t k = 0; k < folder->files.size(); ++k)
                if (NameBytesHaveExtension(folder->FileName(k), extensionBytes))
                    queued += QueueFile(*folder, folder->FileName(k), extension);
        return queued;
    }

private:
    // Answers 1 for a queued job and 0 for a file left out, so that Queue can add the answers up.
    // The early returns all come before nextJobId, so a refused file uses up no job number.
    int QueueFile(ListedFolder& folder, std::string_view utf8Name, const std::u16string& extension)
    {
        // The paths are made in buffers kept from file to file.
        std::u16string& source = m_source;
        source.assign(folder.source);
        if (source.empty() || (source.back() != u'/' && source.back() != u'\\'))
            source.push_back(u'/');
        const std::size_t nameAt = source.size();
        if (!AppendName(source, utf8Name))
            return 0;  // not UTF-8: no path the system could hand on
        // This view points into m_source, so that buffer must stay unchanged while `name` is in
        // use.
        const std::u16string_view name = std::u16string_view(source).substr(nameAt);
        // The byte test does not look at the name's length as HasExtension does, so the UTF-16
        // form is asked as well.
        if (!HasExtension(name, extension))
            return 0;
        std::u16string& wanted = m_wanted;
        wanted.assign(folder.target);
        if (wanted.empty() || (wanted.back() != u'/' && wanted.back() != u'\\'))
            wanted.push_back(u'/');
        // Only the last extension is replaced: "a.b.pdf" with the target folder "out" gives
        // "out/a.b.quir".
        const std::size_t dot = name.rfind(u'.');
        wanted.append(dot == std::u16string_view::npos ? name : name.substr(0, dot));
        wanted.append(u".quir");
        // Checked before the target folder is made or a name is taken, so a path that is too long
        // causes neither.
        if (!FitsJobField(source) || !FitsJobField(wanted) || !FitsJobField(m_template)) {
            m_context.sink.ReportRefusedFile(source);
            return 0;
        }
        // Runs at the folder's first file that fits, and not again for later types, as the listing
        // is shared. It must come before TakeListed, which does not ask the disk and could
        // otherwise give out the name of an existing file.
        if (!folder.targetMade) {
            // The target folder's files are taken names: listed once, not looked up per file.
            if (!folder.targetListed)
                CreateFolderPath(folder.target);
            m_context.names.AddTaken(folder.targetPaths);
            folder.targetMade = true;
        }
        std::unique_ptr<JobStartRecord> record;
        // The row's lists and texts are kept from file to file.
        BatchTaskRow& row = m_row;
        row.scriptPath.clear();
        if (!m_script) {
            // A script brings its own target; only a file's job takes a name here.
            std::u16string& output = wanted;
            m_context.names.TakeListed(output);
            // Tested again because a number may have been added: a name that just fitted can now
            // be too long.
            if (!FitsJobField(output)) {
                m_context.sink.ReportRefusedFile(source);
                return 0;
            }
            row.outputPath.assign(output);
            // The record and its texts in one allocation; its target path is its target's.
            record = JobStartRecord::Make(source.size() + output.size() + m_template.size() + 3);
            record->AppendSource(source, m_template);
            record->AppendTarget(output);
            record->SetTargetPath(record->Target.front().Path);
            record->Kind = m_office ? 1 : 0;
            row.type = kJobBatch;
        } else {
            record = std::make_unique<JobStartRecord>();
            int type = kJobConvert, kind = 0;
            if (ParseJobFile(source, *record, type, kind) != 0) {
                m_context.sink.ReportScriptFailure(source);
                return 0;
            }
            record->SetScriptPath(source);
            // A split has several targets and the first one stands for the job. The list can also
            // be empty, as ParseJobFile demands targets only for the results 1 to 3.
            if (!record->Target.empty())
                record->SetTargetPath(record->Target.front().Path);
            row.outputPath.assign(record->TargetPath);
            record->Kind = kind;
            row.type = type;
            row.scriptPath = source;
        }
        record->JobId = m_context.nextJobId();
        record->State = kJobWaiting;
        // The record stays a batch job even for a script; the script's own type is shown only in
        // the row.
        record->Type = kJobBatch;
        row.jobId = record->JobId;
        row.origin = kJobBatch;
        row.kind = record->Kind;
        row.state = kJobWaiting;
        CopyPaths(record->Sources, row.sources);
        CopyPaths(record->Target, row.targets);
        // The row is reused for the next file, so a sink that needs it after this call has to keep
        // a copy.
        m_context.sink.QueueJob(std::move(record), row);
        return 1;
    }

    // Assigned in place: the strings keep their buffers from row to row.
    template <typename Items>
    static void CopyPaths(const Items& items, std::vector<std::u16string>& to)
    {
        to.resize(items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            to[i].assign(items[i].Path.view());
    }

    BatchScanContext& m_context;
    std::u16string m_template;
    std::u16string m_source, m_wanted;
    BatchTaskRow m_row;
    bool m_script = false, m_office = false;
};

}  // namespace batch_scan_detail

namespace {

// 32 bits of the name's hash: the slot's index and the first test of a match.
std::uint32_t TargetNameHash(std::u16string_view name)
{
    const std::size_t hash = std::hash<std::u16string_view>{}(name);
    // The upper half is mixed in, so that both halves of the hash count in the 32 bits kept.
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

}  // namespace

// Makes room for `count` names in all. 64 slots hold up to 48, so a count of 49 doubles the table
// to 128. The size must stay a power of two for the masks, and the free quarter is what ends a
// probe for an absent name. Slots are placed again by their stored hash, without reading a name.
void CBatchTargetNames::GrowLocked(std::size_t count)
{
    std::size_t size = m_slots.empty() ? 64 : m_slots.size();
    while (size / 4 * 3 < count)
        size *= 2;
    if (size == m_slots.size())
        return;
    std::vector<Slot> slots(size);
    for (const Slot& slot : m_slots) {
        if (slot.index == 0)
            continue;
        std::size_t at = slot.hash & (size - 1);
        while (slots[at].index != 0)
            at = (at + 1) & (size - 1);
        slots[at] = slot;
    }
    m_slots.swap(slots);
}

// Probes slot by slot from the hash's place and wraps at the end: hash 130 in 64 slots starts at
// slot 2. Names are not removed from the table, so the first free slot proves that the name is
// absent. The table must have slots, since the mask is made from its size.
std::size_t CBatchTargetNames::FindLocked(std::u16string_view name, std::uint32_t hash) const
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t at = hash & mask;
    for (; m_slots[at].index != 0; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        if (slot.hash != hash)
            continue;
        if (m_names[slot.index - 1].Is(name))
            break;
    }
    return at;
}

// Chunks stay where they are once made, so the pointers in m_names and m_lastFolder remain valid
// when others are added. A text that does not fit gives up the rest of the current chunk and
// starts one of 65536 units, or of its own length if that is longer.
const char16_t* CBatchTargetNames::CopyLocked(std::u16string_view text)
{
    if (m_left < text.size()) {
        const std::size_t chunk = std::max<std::size_t>(text.size(), 64 * 1024);
        m_chunks.push_back(std::make_unique_for_overwrite<char16_t[]>(chunk));
        m_free = m_chunks.back().get();
        m_left = chunk;
    }
    char16_t* at = m_free;
    std::copy(text.begin(), text.end(), at);
    m_free += text.size();
    m_left -= text.size();
    return at;
}

void CBatchTargetNames::InsertLocked(std::u16string_view name, std::uint32_t hash, std::size_t freeSlot)
{
    const std::size_t slots = m_slots.size();
    GrowLocked(m_names.size() + 1);
    // The caller's slot is void once the table was resized, and the default SIZE_MAX means that
    // none was given; both cases probe again.
    if (m_slots.size() != slots || freeSlot >= slots || m_slots[freeSlot].index != 0)
        freeSlot = FindLocked(name, hash);
    // The names of one folder come one after another: its text is kept once.
    std::size_t folderSize = name.size();
    while (folderSize > 0 && name[folderSize - 1] != u'/' && name[folderSize - 1] != u'\\')
        --folderSize;
    // The folder keeps its closing separator: "out/a.quir" splits into "out/" and "a.quir", so
    // Name::Is compares the two parts without adding anything. Only the last folder is remembered;
    // one that returns later is copied again.
    const std::u16string_view folder = name.substr(0, folderSize);
    if (folder != m_lastFolder)
        m_lastFolder = std::u16string_view(CopyLocked(folder), folder.size());
    const std::u16string_view file = name.substr(folderSize);
    const char16_t* fileText = CopyLocked(file);
    m_names.push_back(Name{m_lastFolder.data(), fileText, static_cast<std::uint32_t>(folder.size()),
                           static_cast<std::uint32_t>(file.size())});
    // The name is already in m_names, so the size is its index plus one, which keeps 0 for a free
    // slot.
    m_slots[freeSlot] = Slot{hash, static_cast<std::uint32_t>(m_names.size())};
}

void CBatchTargetNames::AddTaken(const std::vector<std::u16string>& targets)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Sized once for the whole list, so the inserts below cause no further growth. Duplicates are
    // counted here but entered once.
    GrowLocked(m_names.size() + targets.size());
    for (const auto& target : targets) {
        const std::uint32_t hash = TargetNameHash(target);
        if (!ContainsLocked(target, hash))
            InsertLocked(target, hash);
    }
}

// The lock is released before the disk is asked, so a slow file system does not hold up the other
// threads. With lstat a link whose target is gone still counts as taken.
bool CBatchTargetNames::IsTaken(const std::u16string& path) const
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (ContainsLocked(path, TargetNameHash(path)))
            return true;
    }
    const std::string system = BatchUtf8(path);
    struct stat st {};
    return !system.empty() && ::lstat(system.c_str(), &st) == 0;
}

// Only sizes the table for `count` further names; it gives none out, unlike the overload with a
// path.
void CBatchTargetNames::Reserve(std::size_t count)
{
    std::lock_guard<std::mutex> hold(m_lock);
    GrowLocked(m_names.size() + count);
}

std::u16string CBatchTargetNames::ReserveListed(const std::u16string& path)
{
    std::u16string name = path;
    TakeListed(name);
    return name;
}

void CBatchTargetNames::TakeListed(std::u16string& name)
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::uint32_t hash = TargetNameHash(name);
    // One probe finds the name or the free slot it takes.
    const std::size_t at = m_slots.empty() ? 0 : FindLocked(name, hash);
    // An empty table has no slot to look at and means that the name is free; InsertLocked then
    // makes the slots and finds the place itself.
    if (m_slots.empty() || m_slots[at].index == 0) {
        InsertLocked(name, hash, at);
        return;
    }
    // Numbered names are made only when the name itself is taken.
    for (int n = 1; n < 100000 && ContainsLocked(name, hash); ++n) {
        name = MakeNumberedTargetName(name, n);
        // The hash must follow the name, as both the next lookup and the insert use it.
        hash = TargetNameHash(name);
    }
    if (!ContainsLocked(name, hash))
        InsertLocked(name, hash);
}

// Keeps the lock during the disk checks, so no other thread can be given the same name between the
// test and the entry. Each try costs one lstat, which TakeListed avoids.
std::u16string CBatchTargetNames::Reserve(const std::u16string& path)
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::u16string name = path;
    for (int n = 1; n < 100000; ++n) {
        const std::string system = BatchUtf8(name);
        struct stat st {};
        const bool onDisk = !system.empty() && ::lstat(system.c_str(), &st) == 0;
        if (!onDisk && !ContainsLocked(name, TargetNameHash(name)))
            break;
        name = MakeNumberedTargetName(name, n);
    }
    const std::uint32_t hash = TargetNameHash(name);
    if (!ContainsLocked(name, hash))
        InsertLocked(name, hash);
    return name;
}

std::u16string TypeExtension(const std::u16string& type)
{
    // At least one character must follow "*.": "*.pdf" gives "pdf", while "*." and "pdf" give an
    // empty text.
    if (type.size() < 3 || type[0] != u'*' || type[1] != u'.')
        return {};
    return type.substr(2);
}

bool IsConvertFileType(const std::u16string& path, const std::vector<std::u16string>& types)
{
    const std::u16string name = BatchFileName(path);
    for (const auto& type : types) {
        const std::u16string extension = TypeExtension(type);
        // A pattern without an extension is passed over and matches no file.
        if (!extension.empty() && HasExtension(name, extension))
            return true;
    }
    return false;
}

// Collects the paths in local lists and changes `record`, `type` and `kind` only after the checks
// have passed, so a refused script leaves all three as they were.
int ParseJobFile(const std::u16string& script, JobStartRecord& record, int& type, int& kind)
{
    using batch_scan_detail::WideOf;
    // The reader takes a narrow path, so a script whose own path has no ANSI form is refused
    // before it is opened.
    const std::string narrow = platform::Utf16ToAnsi(script, platform::OnInvalid::Fail).value_or(std::string());
    if (narrow.empty())
        return -1;
    JobDeckLists lists;
    const int result = ReadJobDeckScript(narrow.c_str(), lists);
    if (result <= 0)
        return -1;
    const CZidJob* const zid = lists.zid;
    const CPsJob* const ps = lists.ps;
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
    // A conversion uses only the last item that is not a cover. When all are covers, `last` stays
    // empty and `add` refuses the script.
    if (result == 1 && zid) {
        add(WideOf(zid->ZidFile), targets);
        std::u16string last;
        for (const CPsFileItem* item = zid->PsFiles; item; item = item->Next)
            if (item->IsCover == 0)
                last = WideOf(item->PsFile);
        add(last, sources);
        scriptType = kJobConvert;
    } else if (result == 2 && zid) {
        // A merge takes each item that is not a cover as a source, in list order, for one target.
        add(WideOf(zid->ZidFile), targets);
        for (const CPsFileItem* item = zid->PsFiles; item; item = item->Next)
            if (item->IsCover == 0)
                add(WideOf(item->PsFile), sources);
        scriptType = kJobMerge;
    } else if (result == 3) {
        // A split is the reverse: one source, and one target from each job in the chain.
        for (const CZidJob* job = zid; job; job = job->Next)
            add(WideOf(job->ZidFile), targets);
        add(ps ? WideOf(ps->PsFile) : std::u16string(), sources);
        scriptType = kJobSplit;
    }
    // `ok` stays true when a loop above had nothing to add, such as a merge of covers only, so the
    // empty lists are tested too.
    if (!ok || (result >= 1 && result <= 3 && (sources.empty() || targets.empty())))
        return -1;
    for (const auto& path : sources) {
        record.AppendSource(path);
        // One office document among the sources sets the kind for the whole job.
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
        // A pair whose source folder is missing keeps its state, so a later scan tries it again.
        if (entry.State != kFolderNew || !BatchIsFolder(entry.SourceFolder))
            continue;
        if (!BatchIsFolder(entry.TargetFolder))
            CreateFolderPath(entry.TargetFolder);
        // The first type's files are queued while the tree is still being listed.
        BatchTreeListing tree(entry.SourceFolder, entry.TargetFolder);
        FolderQueuer queuer(context, entry.TemplateName);
        for (const auto& type : types) {
            const std::u16string extension = TypeExtension(type);
            const std::string extensionBytes = BatchUtf8(extension);
            if (!extension.empty() && !extensionBytes.empty())
                queued += queuer.Queue(tree, extension, extensionBytes);
        }
        // Set after all types are done, and also when no file matched, so the next scan passes the
        // pair over. The loop runs over a snapshot, hence the change by row number.
        list.SetState(entry.RowNumber, kFolderScanned);
    }
    return queued;
}

/*
 * Moves, deletes or keeps a job's source once the job has ended, and clears old .quir files out of
 * target folders. HandleSourceAfterJob deletes directly in delete mode after success; otherwise it
 * gets a folder from SourceDestinationFolder and passes it to MoveFileToFolder, an empty folder
 * meaning that the source stays. A move first makes the new name, by hard link or by copy, and
 * then removes the old one. The clean-up is a separate path: DeleteOlderOutputs walks the entries,
 * CleanTargetTree adds the immediate subfolders and CleanFolder does the deleting.
 */
#include "SourceHandling.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "BatchPaths.h"
#include "BatchSettings.h"
#include "platform/FolderWalk.h"

namespace source_handling_detail {

// name(n).ext of a file name ("a(1)" without an extension).
std::u16string NumberedName(const std::u16string& name, int n)
{
    const std::size_t dot = name.rfind(u'.');
    // A dot at the very start begins no extension: ".notes" with 1 becomes ".notes(1)", while
    // "a.b.txt" becomes "a.b(1).txt".
    const bool hasExt = dot != std::u16string::npos && dot > 0;
    std::u16string base = hasExt ? name.substr(0, dot) : name;
    std::u16string ext = hasExt ? name.substr(dot) : std::u16string();
    const std::string digits = std::to_string(n);
    std::u16string out = base;
    out.push_back(u'(');
    out.append(digits.begin(), digits.end());
    out.push_back(u')');
    return out + ext;
}

// Copies a regular file to a new file (never replacing one); the copy is
// removed again when it could not be completed.
bool CopyToNewFile(const std::string& from, const std::string& to)
{
    // O_NOFOLLOW makes the open fail on a symbolic link. The type is then checked on the open
    // descriptor, so it is that of the very file being read.
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    // O_EXCL refuses a taken name, so a file already there is neither truncated nor, because of
    // the early return, unlinked below. The umask still narrows the copied mode bits.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        // A write may accept fewer bytes than asked. Of 65536 bytes read, a first write of 40000
        // leaves 25536, and the next one starts at offset 40000.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    // The caller removes the source once this function answers true, so the data is forced out
    // first. Write errors can surface as late as fsync or close, and both count as failure.
    if (ok && ::fsync(out) != 0)
        ok = false;
    if (::close(out) != 0)
        ok = false;
    ::close(in);
    if (!ok)
        ::unlink(to.c_str());
    return ok;
}

bool IsHiddenName(const std::string& name) { return !name.empty() && name[0] == '.'; }

bool EndsWithQuir(const std::string& name)
{
    // The name must be longer than the suffix, so ".quir" alone does not match. The comparison is
    // case-sensitive: "A.QUIR" does not match either.
    return name.size() > 5 && name.compare(name.size() - 5, 5, ".quir") == 0;
}

}  // namespace source_handling_detail

std::u16string SourceDestinationFolder(int mode, const std::u16string& moveFolder, int result,
                                       const std::u16string& target)
{
    // Any non-zero result counts as a failure.
    const bool failed = result != 0;
    std::u16string folder;
    switch (mode) {
    case kSourceMoveToTarget:
        folder = BatchParentFolder(target);
        break;
    case kSourceDelete:
        // A failed job's source is the only copy: it goes to the error folder beside the target.
        if (!failed)
            return {};
        folder = BatchParentFolder(target);
        break;
    case kSourceMoveToFolder:
        folder = moveFolder;
        break;
    default:
        return {};
    }
    if (folder.empty())
        return {};
    // With the move folder /done, a successful job's source goes to /done and a failed one's to
    // /done/error.
    return failed ? BatchJoin(folder, u"error") : folder;
}

SourceAction HandleSourceAfterJob(int mode, const std::u16string& moveFolder, int result,
                                  const std::u16string& source, const std::u16string& target)
{
    // Handled before asking for a folder: SourceDestinationFolder answers empty for this case,
    // which below would mean that the source is kept.
    if (mode == kSourceDelete && result == 0) {
        SourceAction action;
        action.outcome = DeleteSourceFile(source) ? SourceOutcome::Deleted : SourceOutcome::Failed;
        return action;
    }
    const std::u16string folder = SourceDestinationFolder(mode, moveFolder, result, target);
    if (folder.empty())
        return {};
    return MoveFileToFolder(source, folder);
}

SourceAction MoveFileToFolder(const std::u16string& file, const std::u16string& folder)
{
    using namespace source_handling_detail;
    SourceAction action;
    std::u16string here = BatchParentFolder(file);
    std::u16string there = folder;
    // "/in/" and "/in" must compare equal below, as the test is on text alone. The size check
    // keeps a lone "/" intact.
    while (there.size() > 1 && (there.back() == u'/' || there.back() == u'\\'))
        there.pop_back();
    if (here == there)
        return action;
    const std::string from = BatchUtf8(file);
    struct stat st {};
    // lstat looks at the name itself, so a symbolic link is refused instead of the file behind it
    // being moved.
    if (from.empty() || ::lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        action.outcome = SourceOutcome::Failed;
        return action;
    }
    const std::string folderPath = BatchUtf8(there);
    if (folderPath.empty()) {
        action.outcome = SourceOutcome::Failed;
        return action;
    }
    // EEXIST is accepted because the folder may have been created between the check and the mkdir.
    if (!BatchIsFolder(there) && ::mkdir(folderPath.c_str(), 0777) != 0 && errno != EEXIST) {
        action.outcome = SourceOutcome::Failed;
        return action;
    }
    const std::u16string name = BatchFileName(file);
    // The first round tries the file's own name, then the numbers 1 to 9999 follow: a.txt,
    // a(1).txt, a(2).txt.
    for (int n = 0; n < 10000; ++n) {
        const std::u16string destination = BatchJoin(there, n == 0 ? name : NumberedName(name, n));
        const std::string to = BatchUtf8(destination);
        if (to.empty())
            break;
        // A hard link takes the name only when it is free; then the old name goes.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            action.outcome = SourceOutcome::Moved;
            action.destination = destination;
            return action;
        }
        // A taken name leads to the next number; other link errors fall through to the copy.
        if (errno == EEXIST)
            continue;
        // Another file system (or no hard links there): a copy into a new file.
        if (CopyToNewFile(from, to)) {
            ::unlink(from.c_str());
            action.outcome = SourceOutcome::Moved;
            action.destination = destination;
            return action;
        }
        if (errno == EEXIST)
            continue;
        break;
    }
    action.outcome = SourceOutcome::Failed;
    return action;
}

bool DeleteSourceFile(const std::u16string& file)
{
    const std::string path = BatchUtf8(file);
    struct stat st {};
    // Everything but a folder passes. For a symbolic link, unlink removes the link and leaves its
    // target alone.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return ::unlink(path.c_str()) == 0;
}

int CleanFolder(const std::u16string& folder, int days, std::chrono::system_clock::time_point now)
{
    using namespace source_handling_detail;
    const std::string path = BatchUtf8(folder);
    // The later stat and unlink calls go through this descriptor, so both act in the same folder
    // even if the path comes to name another one meanwhile.
    const int dir = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return 0;
    const int64_t nowSeconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    std::error_code ec;
    int deleted = 0;
    for (const auto& entry : platform::ListFolder(path, ec)) {
        if (entry.kind != platform::EntryKind::File || IsHiddenName(entry.name) || !EndsWithQuir(entry.name))
            continue;
        struct stat st {};
        // Checked again without following links, since the entry may have changed after it was
        // listed.
        if (::fstatat(dir, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        const int64_t age = nowSeconds - static_cast<int64_t>(st.st_mtim.tv_sec);
        // Division counts whole days: with days at 5, a file aged 431999 seconds gives 4 and
        // stays, one aged 432000 gives 5 and goes. A modification time in the future makes the age
        // negative and keeps the file.
        if (age >= 0 && age / 86400 >= days && ::unlinkat(dir, entry.name.c_str(), 0) == 0)
            ++deleted;
    }
    ::close(dir);
    return deleted;
}

int CleanTargetTree(const std::u16string& folder, int days, std::chrono::system_clock::time_point now)
{
    using source_handling_detail::IsHiddenName;
    const std::string path = BatchUtf8(folder);
    std::error_code ec;
    auto entries = platform::ListFolder(path, ec);
    if (ec)
        return 0;
    int deleted = CleanFolder(folder, days, now);
    for (const auto& entry : entries) {
        if (entry.kind != platform::EntryKind::Folder || IsHiddenName(entry.name))
            continue;
        const std::u16string sub = BatchJoin(folder, BatchUtf16(entry.name));
        if (!BatchIsFolder(sub))
            break;
        deleted += CleanFolder(sub, days, now);
    }
    return deleted;
}

int DeleteOlderOutputs(const std::vector<BatchFolderEntry>& entries, bool enabled, int days,
                       std::chrono::system_clock::time_point now)
{
    if (!enabled)
        return 0;
    // A value outside 1 to 30 is replaced by 5 and not moved to the nearest limit, so both 0 and
    // 45 mean five days.
    if (days < 1 || days > 30)
        days = 5;
    int deleted = 0;
    for (const auto& entry : entries) {
        if (!BatchIsFolder(entry.TargetFolder))
            break;
        deleted += CleanTargetTree(entry.TargetFolder, days, now);
    }
    return deleted;
}

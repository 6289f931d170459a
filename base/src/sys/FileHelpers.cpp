/*
 * Wraps POSIX file calls for callers that hold UTF-16 paths: deleting, creating, copying and
 * testing, plus temporary files and folders. Paths are converted to UTF-8 first, and one that
 * fails conversion ends the operation before the disk is touched. The makers of temporary entries
 * share three steps: TempArguments checks and converts, a platform call creates the entry, and
 * HandBack returns its name or removes the entry again. Failures come back as false, 0 or null,
 * with no error detail.
 */
#include "base/FileHelpers.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "base/WideText.h"
#include "platform/FileMode.h"
#include "platform/FolderWalk.h"
#include "platform/Folders.h"
#include "platform/OwnedTempFolders.h"
#include "platform/RegularFile.h"
#include "platform/TempNames.h"

namespace {

// Measuring to one unit past the limit tells an over-long path from one that just fits. Null and
// empty paths are refused as well.
bool Utf8Of(const char16_t* path, std::string& out)
{
    if (path == nullptr || path[0] == 0 || BoundedLength(path, kCorePathUnits + 1) > kCorePathUnits)
        return false;
    return ToUtf8Path(path, out);
}

// write() may take fewer bytes than asked, so the loop moves on by what was accepted and retries a
// call that a signal interrupted.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// "a.txt" gives ".", "/a.txt" gives "/" and "/x/a.txt" gives "/x".
std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Copies the bytes of `from` into a new temporary file beside `to`; its path
// goes to `temp`.
bool CopyBeside(const std::string& from, const std::string& to, std::string& temp)
{
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    // Checking the open descriptor, not the path, ensures that the file tested is the one read
    // below.
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    std::error_code ec;
    int out = -1;
    // The temporary file must share the target's folder: link() and rename() in CopyFileChecked
    // work only within one file system.
    temp = platform::CreateTempFile(FolderOf(to), ".copy-", ec, &out);
    if (temp.empty()) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file and a good copy; a negative count is a read error.
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!WriteAll(out, buffer, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    ok = ok && ::fchmod(out, platform::NewFileMode()) == 0;
    // close() stands before `ok` so that it runs even after a failure; an error it reports also
    // fails the copy.
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

// Hands a created name back in the caller's buffer; removes what was made
// when it does not fit.
int32_t HandBack(const std::string& made, int32_t bufferLength, char16_t* out, bool folder)
{
    std::u16string wide = FromUtf8(made);
    // One unit is kept for the terminator, so a buffer of 260 takes names of up to 259 units.
    // TempArguments has already ensured that bufferLength is above 1.
    if (wide.empty() || wide.size() > static_cast<size_t>(bufferLength - 1)) {
        if (folder)
            ::rmdir(made.c_str());
        else
            ::unlink(made.c_str());
        return 0;
    }
    return static_cast<int32_t>(CopyBounded(out, static_cast<size_t>(bufferLength), wide));
}

bool TempArguments(int32_t bufferLength, char16_t* out, const char16_t* folder, const char16_t* prefix,
                   std::string& folder8, std::string& prefix8)
{
    if (bufferLength <= 1 || out == nullptr)
        return false;
    // Emptied before the remaining checks, so a caller that ignores the failure still reads a
    // terminated, empty name.
    out[0] = 0;
    out[bufferLength - 1] = 0;
    if (folder == nullptr || prefix == nullptr || !Utf8Of(folder, folder8) || !ToUtf8Path(prefix, prefix8))
        return false;
    // "/tmp//" becomes "/tmp", while the root "/" is kept.
    while (folder8.size() > 1 && folder8.back() == '/')
        folder8.pop_back();
    return true;
}

}  // namespace

// A symbolic link is removed itself, not the file it points to.
bool DeleteFileSafe(const char16_t* path)
{
    std::string target;
    return Utf8Of(path, target) && ::unlink(target.c_str()) == 0;
}

// The process umask narrows the 0777 mode. Parents are not created, and an existing folder counts
// as a failure.
bool CreateFolder(const char16_t* path)
{
    std::string target;
    return Utf8Of(path, target) && ::mkdir(target.c_str(), 0777) == 0;
}

// The bytes are completed under a temporary name and then put in place in one step, so a failed
// copy leaves an existing target as it was.
bool CopyFileChecked(const char16_t* from, const char16_t* to, bool failIfExists)
{
    std::string source, target, temp;
    if (!Utf8Of(from, source) || !Utf8Of(to, target))
        return false;
    if (!CopyBeside(source, target, temp))
        return false;
    bool ok;
    if (failIfExists) {
        // link() never replaces an existing target.
        ok = ::link(temp.c_str(), target.c_str()) == 0;
        ::unlink(temp.c_str());
    } else {
        // Replaces an existing target in one step. After success the temporary name is gone, so
        // only a failure needs the unlink.
        ok = ::rename(temp.c_str(), target.c_str()) == 0;
        if (!ok)
            ::unlink(temp.c_str());
    }
    return ok;
}

// True for folders too. stat() follows links, so a link whose target is gone counts as absent.
bool FileExists(const char16_t* path)
{
    std::string target;
    struct stat st {};
    return Utf8Of(path, target) && ::stat(target.c_str(), &st) == 0;
}

// The created file stays on disk, which keeps the name taken until the caller uses or deletes it.
int32_t MakeTempFileName(int32_t bufferLength, char16_t* name, const char16_t* folder, const char16_t* prefix)
{
    std::string folder8, prefix8;
    if (!TempArguments(bufferLength, name, folder, prefix, folder8, prefix8))
        return 0;
    std::error_code ec;
    std::string made = platform::CreateTempFile(folder8, prefix8, ec);
    if (made.empty())
        return 0;
    return HandBack(made, bufferLength, name, false);
}

std::FILE* OpenTempFile(int32_t bufferLength, char16_t* name, const char16_t* folder, const char16_t* prefix)
{
    std::string folder8, prefix8;
    if (!TempArguments(bufferLength, name, folder, prefix, folder8, prefix8))
        return nullptr;
    std::error_code ec;
    int fd = -1;
    std::string made = platform::CreateTempFile(folder8, prefix8, ec, &fd);
    if (made.empty())
        return nullptr;
    // HandBack has already unlinked the file here, leaving only the descriptor to close.
    if (HandBack(made, bufferLength, name, false) == 0) {
        ::close(fd);
        return nullptr;
    }
    // From here the stream owns the descriptor, and the caller's fclose() closes it. In "ab+" mode
    // writes go to the end of the file, wherever the last read was.
    std::FILE* file = ::fdopen(fd, "ab+");
    if (file == nullptr) {
        ::close(fd);
        ::unlink(made.c_str());
        name[0] = 0;
    }
    return file;
}

int32_t MakeUniqueTempFolder(int32_t bufferLength, char16_t* path, const char16_t* parentFolder,
                             const char16_t* prefix)
{
    std::string parent8, prefix8;
    if (!TempArguments(bufferLength, path, parentFolder, prefix, parent8, prefix8))
        return 0;
    std::error_code ec;
    std::string made = platform::CreateOwnedTempFolder(parent8, prefix8 + "~temp", ec);
    if (made.empty())
        return 0;
    return HandBack(made, bufferLength, path, true);
}

bool DeleteFolderTree(const char16_t* folder)
{
    std::string target;
    if (!Utf8Of(folder, target))
        return false;
    while (target.size() > 1 && target.back() == '/')
        target.pop_back();
    std::error_code ec;
    bool removed = platform::RemoveTree(target, ec);
    // Released even when the removal failed, and under the name without trailing slashes.
    platform::ReleaseOwnedTempFolder(target);
    return removed;
}

// On success returns the length without the terminator; when the buffer is null or too small, the
// size needed with it. For a 7-unit path, length 7 returns 8 and writes nothing, while length 8
// returns 7. A result of 0 means failure.
uint32_t GetTempFolderPath(uint32_t length, char16_t* buffer)
{
    std::error_code ec;
    std::string folder = platform::PrivateTempFolder(ec);
    if (folder.empty())
        return 0;
    std::u16string wide = FromUtf8(folder + "/");
    if (wide.empty())
        return 0;
    if (buffer == nullptr || wide.size() + 1 > length)
        return static_cast<uint32_t>(wide.size() + 1);
    std::copy(wide.begin(), wide.end(), buffer);
    buffer[wide.size()] = 0;
    return static_cast<uint32_t>(wide.size());
}

bool GetTempWorkFolder(CWideString& out)
{
    std::error_code ec;
    std::string folder = platform::PrivateTempFolder(ec);
    if (folder.empty()) {
        out.Empty();
        return false;
    }
    std::u16string wide = FromUtf8(folder) + u"/";
    out = wide.c_str();
    return !out.IsEmpty();
}

// `out` must have room for kCorePathUnits units. A path that would leave no space for the
// terminator is refused, and `out` stays empty.
bool CreateTempWorkFolder(char16_t* out)
{
    if (out == nullptr)
        return false;
    out[0] = 0;
    CWideString folder;
    if (!GetTempWorkFolder(folder) || folder.GetLength() >= kCorePathUnits)
        return false;
    CopyBounded(out, kCorePathUnits, folder.GetText());
    return true;
}

bool IsRegularSource(const char16_t* path)
{
    std::string name;
    return ToUtf8Path(path, name) && platform::ProbeRegularFile(name) == platform::RegularFileStatus::Ok;
}

/*
 * Runs an external encoder as a child process and hands its result back in memory. RunDjvuEncoder
 * reads the program folder and time limit from the registry, makes a temporary folder, writes the
 * input there, runs the tool and loads the file it produced. The folder belongs to a
 * DjvuWorkFolder object created before either file exists, so its destructor cleans up on each
 * later return, and the output has to be read before that.
 */
#include "DjvuTools.h"

#include "platform/FolderWalk.h"
#include "platform/Folders.h"
#include "platform/OwnedTempFolders.h"
#include "platform/Process.h"
#include "platform/Registry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pixelcodec {

namespace {

std::string DjvuSettingsKey() {
    return std::string(platform::kRegistryProductKey) + "\\" + kDjvuSettingsKey;
}

// O_EXCL makes this fail if the path already exists. The loop is needed because write may take
// fewer bytes than asked, and close is checked because a late write error can surface there.
bool WriteAll(const std::string& path, const std::vector<uint8_t>& data) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t at = 0;
    while (at < data.size()) {
        const ssize_t n = write(fd, data.data() + at, data.size() - at);
        if (n <= 0) {
            close(fd);
            return false;
        }
        at += static_cast<size_t>(n);
    }
    return close(fd) == 0;
}

// The DjVu file the encoder wrote: a regular file that starts as one does.
bool ReadDjvu(const std::string& path, std::vector<uint8_t>& out) {
    // O_NOFOLLOW refuses a symbolic link as the last path component, and O_NONBLOCK keeps open
    // from waiting on a FIFO, which the S_ISREG test then rejects.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    // The signature test below reads up to byte 15, hence the minimum of 16.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 16 || st.st_size > (off_t(1) << 31)) {
        close(fd);
        return false;
    }
    out.resize(static_cast<size_t>(st.st_size));
    size_t at = 0;
    while (at < out.size()) {
        const ssize_t n = read(fd, out.data() + at, out.size() - at);
        if (n <= 0)
            break;
        at += static_cast<size_t>(n);
    }
    close(fd);
    if (at != out.size() || std::memcmp(out.data(), "AT&TFORM", 8) != 0 || std::memcmp(out.data() + 12, "DJVU", 4) != 0) {
        out.clear();
        return false;
    }
    return true;
}

// Removes the folder (and its mark) however the run ended.
class DjvuWorkFolder {
public:
    explicit DjvuWorkFolder(std::string path) : m_path(std::move(path)) {}
    ~DjvuWorkFolder() {
        if (m_path.empty())
            return;
        std::error_code ec;
        platform::RemoveTree(m_path, ec);
        platform::ReleaseOwnedTempFolder(m_path);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace

bool RunDjvuEncoder(const std::string& tool, const std::vector<std::string>& arguments, const std::string& inputName,
                    const std::vector<uint8_t>& input, std::vector<uint8_t>& output) {
    output.clear();
    std::string folder = platform::RegistryReadString(DjvuSettingsKey(), kDjvuToolFolderValue)
                             .value_or(kDjvuDefaultToolFolder);
    if (folder.empty())
        folder = kDjvuDefaultToolFolder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    uint32_t seconds = platform::RegistryReadDword(DjvuSettingsKey(), kDjvuToolSecondsValue)
                           .value_or(kDjvuDefaultToolSeconds);
    // A stored 0 means the default, not a run without limit.
    if (seconds == 0)
        seconds = kDjvuDefaultToolSeconds;
    std::error_code ec;
    const std::string parent = platform::PrivateTempFolder(ec);
    if (ec || parent.empty())
        return false;
    DjvuWorkFolder work(platform::CreateOwnedTempFolder(parent, "pixelcodec-", ec));
    if (ec || work.path().empty())
        return false;
    const std::string in = work.path() + "/" + inputName;
    const std::string out = work.path() + "/out.djvu";
    if (!WriteAll(in, input))
        return false;
    std::vector<std::string> argv = {folder + "/" + tool};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(in);
    argv.push_back(out);
    platform::ProcessOptions options;
    options.workingFolder = work.path();
    // The cap of one day gives 86,400,000 ms, which fits an int.
    const int limitMs = static_cast<int>(std::min<uint32_t>(seconds, 86400) * 1000);
    const std::optional<int> status = platform::RunProcess(argv, options, limitMs, ec);
    if (!status || *status != 0)
        return false;
    return ReadDjvu(out, output);
}

}  // namespace pixelcodec

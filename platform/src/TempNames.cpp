/*
 * Creates temporary files and folders under names the C library picks. Template builds the path
 * with its six X places, and mkostemp, mkostemps or mkdtemp fills them in within that buffer while
 * creating the entry, so choosing the name and creating it are one step. An empty folder argument
 * stands for PrivateTempFolder. The named entries stay until the caller removes them;
 * CreateUnnamedFile gives only a descriptor.
 */
#include "platform/TempNames.h"

#include "platform/Folders.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform {
namespace {

// The mkstemp template "<folder>/<prefix>XXXXXX", or empty with ec set.
std::vector<char> Template(const std::string& folder, std::string_view prefix, std::error_code& ec) {
    ec.clear();
    // A slash would lead into another folder, and a NUL would cut the path short before the X
    // places.
    if (prefix.find('/') != std::string_view::npos || prefix.find('\0') != std::string_view::npos) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return {};
    }
    std::string base = folder.empty() ? PrivateTempFolder(ec) : folder;
    if (ec)
        return {};
    std::string name = base;
    if (name.empty() || name.back() != '/')
        name += '/';
    name.append(prefix);
    name += "XXXXXX";
    // The extra one copies the terminating NUL, which the C calls need.
    return std::vector<char>(name.c_str(), name.c_str() + name.size() + 1);
}

}  // namespace

std::string CreateTempFile(const std::string& folder, std::string_view prefix, std::error_code& ec, int* fd) {
    std::vector<char> name = Template(folder, prefix, ec);
    if (ec)
        return {};
    int made = mkostemp(name.data(), O_CLOEXEC);
    if (made < 0) {
        ec = std::error_code(errno, std::generic_category());
        return {};
    }
    // With a null fd the file is closed but stays on disk, holding its name.
    if (fd)
        *fd = made;
    else
        close(made);
    return name.data();
}

std::string CreateTempFile(const std::string& folder, std::string_view prefix, std::string_view suffix,
                           std::error_code& ec, int* fd) {
    if (suffix.find('/') != std::string_view::npos || suffix.find('\0') != std::string_view::npos) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return {};
    }
    std::vector<char> name = Template(folder, prefix, ec);
    if (ec)
        return {};
    // The old terminator must go before the suffix is added: "a-XXXXXX" and ".txt" become
    // "a-XXXXXX.txt", and mkostemps is told to skip the last four characters.
    name.pop_back();
    name.insert(name.end(), suffix.begin(), suffix.end());
    name.push_back('\0');
    int made = mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (made < 0) {
        ec = std::error_code(errno, std::generic_category());
        return {};
    }
    if (fd)
        *fd = made;
    else
        close(made);
    return name.data();
}

std::string CreateTempFolder(const std::string& folder, std::string_view prefix, std::error_code& ec) {
    std::vector<char> name = Template(folder, prefix, ec);
    if (ec)
        return {};
    if (!mkdtemp(name.data())) {
        ec = std::error_code(errno, std::generic_category());
        return {};
    }
    return name.data();
}

int CreateUnnamedFile(const std::string& folder) {
    std::error_code ec;
    std::string base = folder.empty() ? PrivateTempFolder(ec) : folder;
    if (ec || base.empty())
        return -1;
    int fd = ::open(base.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // Where O_TMPFILE fails, a named file is made and unlinked at once; it lives on until its last
    // descriptor is closed.
    if (base.back() != '/')
        base.push_back('/');
    base += "~~unnamedXXXXXX";
    fd = ::mkostemp(base.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(base.c_str());
    return fd;
}

}  // namespace platform

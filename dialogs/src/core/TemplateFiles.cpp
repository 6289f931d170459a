/*
 * Deletes one user template file after proving that it lies directly in the given folder. The path
 * is split at its last slash, the parent is compared with the folder by device and inode, and only
 * a regular file is then unlinked.
 */
#include "TemplateFiles.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "settings_env/FileIO.h"

namespace dravoui {

namespace {

std::string WithoutTrailingSlashes(std::string path)
{
    // The size test keeps the root folder: "/a//" becomes "/a", but "/" stays.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace

TemplateDeleteResult DeleteUserTemplateFile(const std::u16string& folder, const std::u16string& listedPath)
{
    auto dir = ToSystemPath(folder);
    auto listed = ToSystemPath(listedPath);
    if (!dir || !listed || dir->empty() || listed->empty())
        return TemplateDeleteResult::Refused;
    std::string base = WithoutTrailingSlashes(*dir);
    std::string path = (*listed)[0] == '/' ? *listed : base + "/" + *listed;
    std::size_t slash = path.rfind('/');
    std::string name = path.substr(slash + 1);
    // Directly inside the folder: the same folder by identity, a plain name.
    if (name.empty() || name == "." || name == ".." || slash == std::string::npos)
        return TemplateDeleteResult::Refused;
    struct stat parent {}, own {}, file {};
    // stat follows links, so another spelling of the same folder is accepted. The file itself is
    // examined with lstat, which reports a link as a link, and S_ISREG then refuses it.
    if (::stat(path.substr(0, slash).c_str(), &parent) != 0 || ::stat(base.c_str(), &own) != 0 ||
        parent.st_dev != own.st_dev || parent.st_ino != own.st_ino)
        return TemplateDeleteResult::Refused;
    if (::lstat(path.c_str(), &file) != 0)
        return errno == ENOENT ? TemplateDeleteResult::Failed : TemplateDeleteResult::Refused;
    if (!S_ISREG(file.st_mode))
        return TemplateDeleteResult::Refused;
    return ::unlink(path.c_str()) == 0 ? TemplateDeleteResult::Deleted : TemplateDeleteResult::Failed;
}

}  // namespace dravoui

/*
 * Decides whether two paths lead to one file by reducing each to an identity and comparing the
 * two. A path that stat can reach is identified by device and inode, any other by its canonical
 * text. A path without an identity matches nothing, not even itself.
 */
#include "SameFile.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "settings_env/FileIO.h"

namespace {

struct SameFileIdentity
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string canonical;  // of a path that does not exist yet
};

std::optional<SameFileIdentity> SameFileIdentityOf(std::u16string_view path)
{
    std::optional<std::string> system = ToSystemPath(path);
    if (!system || system->empty())
        return std::nullopt;
    SameFileIdentity identity;
    struct stat st {};
    if (::stat(system->c_str(), &st) == 0) {
        identity.exists = true;
        identity.device = st.st_dev;
        identity.inode = st.st_ino;
        return identity;
    }
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(*system, ec);
    if (ec)
        return std::nullopt;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, ec);
    // If links cannot be resolved, the lexical form still folds "." and "..", so simple spelling
    // differences do not hide a match.
    identity.canonical = (ec ? absolute.lexically_normal() : canonical).string();
    // "/a/b/" and "/a/b" name one place.
    while (identity.canonical.size() > 1 && identity.canonical.back() == '/')
        identity.canonical.pop_back();
    return identity;
}

}  // namespace

bool IsSameFile(std::u16string_view a, std::u16string_view b)
{
    const std::optional<SameFileIdentity> x = SameFileIdentityOf(a);
    const std::optional<SameFileIdentity> y = SameFileIdentityOf(b);
    if (!x || !y || x->exists != y->exists)
        return false;
    // Inode numbers are unique only within one file system, so the device must match too.
    if (x->exists)
        return x->device == y->device && x->inode == y->inode;
    return x->canonical == y->canonical;
}

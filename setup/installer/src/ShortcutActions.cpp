// The actions that remove the earlier versions' shortcuts: their desktop
// entries ("Vemra Dravo 3.0.desktop", ...) in the applications and desktop
// folders.
#include <sys/stat.h>
#include <unistd.h>

#include "InstallerCommon.h"

namespace {

void RemoveShortcuts(const std::string& folder, std::initializer_list<const char*> versions)
{
    if (folder.empty())
        return;
    for (const char* version : versions) {
        const std::string path = folder + "/Vemra Dravo " + version + ".desktop";
        struct stat st {};
        // A link goes, not what it names; a folder of that name stays.
        if (lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            unlink(path.c_str());
    }
}

}  // namespace

ZUL_ACTION(DeleteShortCuts)
{
    (void)session;
    // The all-users shortcuts: freedesktop has no common desktop folder, so
    // only the common applications folder holds them.
    RemoveShortcuts(zulinstall::CommonApplicationsFolder(), {"3.0", "3.1", "3.2"});
    return zulinstall::kSuccess;
}

ZUL_ACTION(DeleteDravo4ShortCuts)
{
    (void)session;
    RemoveShortcuts(zulinstall::UserDesktopFolder(), {"4.0", "4.1", "4.2"});
    RemoveShortcuts(zulinstall::UserApplicationsFolder(), {"4.0", "4.1", "4.2"});
    return zulinstall::kSuccess;
}

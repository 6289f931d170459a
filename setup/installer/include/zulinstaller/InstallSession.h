#pragma once
// The installation an action runs in: its properties (all strings), the
// questions, messages and folder browser of the installer's user interface,
// and the running processes. The actions of libZulInstallerDLL.so take a
// pointer to it in place of the installer's handle; zulinstaller (a
// package's maintainer scripts) and the tests implement it.
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zulinstall {

// Installer result codes.
inline constexpr int kSuccess = 0;
inline constexpr int kFailure = 1603;

struct RunningProcess {
    pid_t pid = 0;
    std::string name;  // the executable's file name
};

class IInstallSession {
public:
    virtual ~IInstallSession() = default;
    // nullopt when the property is not set.
    virtual std::optional<std::string> GetProperty(const std::string& name) = 0;
    virtual void SetProperty(const std::string& name, const std::string& value) = 0;
    // A question with Yes and No: true for Yes.
    virtual bool Ask(const std::u16string& text, const std::u16string& caption) = 0;
    // A warning (warning icon) or an error (error icon), with OK only.
    virtual void Warn(const std::u16string& text, const std::u16string& caption) = 0;
    virtual void ShowError(const std::u16string& text, const std::u16string& caption) = 0;
    // The folder browser: the chosen folder, or nullopt when cancelled.
    virtual std::optional<std::string> BrowseFolder() = 0;
    // The running processes this user may end; nullopt when none can be listed.
    virtual std::optional<std::vector<RunningProcess>> Processes() = 0;
};

// The processes of this user from /proc, by their executables' file names.
std::optional<std::vector<RunningProcess>> ListUserProcesses();

}  // namespace zulinstall

// The actions, as the installer package calls them by name.
#define ZUL_ACTION(name) extern "C" __attribute__((visibility("default"))) int name(zulinstall::IInstallSession* session)
ZUL_ACTION(CheckDravo);
ZUL_ACTION(CheckDravo4);
ZUL_ACTION(CheckOffice97);
ZUL_ACTION(GetOsVer);
ZUL_ACTION(SetInstallDir);
ZUL_ACTION(SetUserName);
ZUL_ACTION(GetInstallPath);
ZUL_ACTION(GetInstallLanguage);
ZUL_ACTION(CheckProcess);
ZUL_ACTION(CheckDravoRunning);
ZUL_ACTION(CloseDravo);
ZUL_ACTION(DeleteDravo);
ZUL_ACTION(DeleteQUIRAParamTPD);
ZUL_ACTION(RemoveReg);
ZUL_ACTION(DeletePrinterFile);
ZUL_ACTION(DeleteShortCuts);
ZUL_ACTION(DeleteDravo4ShortCuts);
ZUL_ACTION(CopyPrintFileForX64);
ZUL_ACTION(StopSpooler);
ZUL_ACTION(StartSpooler);

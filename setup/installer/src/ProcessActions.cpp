// The actions that close running programs, and the process list they walk.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <memory>

#include "InstallerCommon.h"

namespace zulinstall {

// nullopt means that /proc could not be opened; an empty list means that no other process of this
// user qualified.
std::optional<std::vector<zulinstall::RunningProcess>> ListUserProcesses()
{
    std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
    if (!proc)
        return std::nullopt;
    std::vector<zulinstall::RunningProcess> out;
    const uid_t me = getuid();
    while (dirent* entry = readdir(proc.get())) {
        char* end = nullptr;
        // The numeric folders of /proc are the processes. "self" fails because strtol consumes
        // nothing, and this process's own id is skipped so that the installer does not list
        // itself.
        long pid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || pid <= 0 || pid == getpid())
            continue;
        std::string base = std::string("/proc/") + entry->d_name;
        struct stat st {};
        // A process may end between readdir and this call; the failed stat merely drops it from
        // the list.
        if (stat(base.c_str(), &st) != 0 || st.st_uid != me)
            continue;
        char target[PATH_MAX];
        // readlink writes no terminating zero, so the returned length sets the string's end. A
        // process whose link cannot be read, such as a kernel thread, is left out.
        ssize_t n = readlink((base + "/exe").c_str(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        std::string path(target, static_cast<size_t>(n));
        constexpr std::string_view kDeleted = " (deleted)";
        // Linux adds this suffix when the running program's file has been removed or replaced;
        // without the cut "VemDravo (deleted)" would match no program name.
        if (path.ends_with(kDeleted))
            path.resize(path.size() - kDeleted.size());
        out.push_back(zulinstall::RunningProcess{static_cast<pid_t>(pid), path.substr(path.find_last_of('/') + 1)});
    }
    return out;
}

}  // namespace zulinstall

namespace {

// The executable's name against a Windows program name: without regard to
// case, with or without its ".exe".
bool IsProgram(const std::string& name, std::string_view program)
{
    auto same = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size())
            return false;
        for (size_t k = 0; k < a.size(); ++k)
            if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k])))
                return false;
        return true;
    };
    // The program name must end in a four-character extension, as a shorter name would wrap the
    // length: "WINWORD.EXE" gives "WINWORD", so a process named "winword" matches.
    std::string_view bare = program.substr(0, program.size() - 4);
    return same(name, program) || same(name, bare);
}

// SIGKILL cannot be caught, so the program gets no chance to save its work; the Word question
// therefore has to ask for that beforehand.
void EndProcess(const zulinstall::RunningProcess& process)
{
    // A process that cannot be ended is left running, without a message.
    kill(process.pid, SIGKILL);
}

std::u16string Quoted(bool english, std::u16string_view lead, std::u16string_view middle, std::u16string_view tail)
{
    std::u16string text(lead);
    text += english ? u"\"Yes\"" : u"\"是\"";
    text += middle;
    text += english ? u"\"No\"" : u"\"否\"";
    text += tail;
    return text;
}

}  // namespace

// The user's decision is in bCloseProcess, not in the return value: 1 is returned after a refusal
// too. With no process list or an empty one the result is 0 and the property stays untouched.
ZUL_ACTION(CheckProcess)
{
    std::optional<std::vector<zulinstall::RunningProcess>> processes = session->Processes();
    if (!processes || processes->empty())
        return 0;
    const bool english = zulinstall::EnglishInstallation(*session);
    const std::u16string word =
        english ? Quoted(true,
                         u"To continue installation, you need to close all WINWORD process. Save Word documents that "
                         u"you are editing. To close WINWORD and continue installation choose ",
                         u", to quit choose ", u".")
                : Quoted(false, u"需关闭所有WINWORD进程才能继续安装，请先保存所有当前正在编辑的Word文档，选",
                         u"关闭WINWORD继续安装，选", u"退出安装。");
    const std::u16string dravo =
        english ? Quoted(true, u"To continue installation, you need to close Dravo. To close Dravo and continue "
                               u"installation choose ",
                         u", to quit choose ", u".")
                : Quoted(false, u"需关闭Dravo程序才能继续安装，选", u"关闭Dravo继续安装，选", u"退出安装。");
    bool refused = false;
    // Programs are ended while the list is walked, so those before a refusal stay ended and those
    // after it are not touched.
    for (const zulinstall::RunningProcess& process : *processes) {
        if (IsProgram(process.name, "VemDravoTray.exe")) {
            EndProcess(process);
        } else if (IsProgram(process.name, "WINWORD.EXE")) {
            if (!session->Ask(word, zulinstall::kWizardCaption)) {
                refused = true;
                break;
            }
            EndProcess(process);
        } else if (IsProgram(process.name, "VemraDravo.exe") || IsProgram(process.name, "VemDravo.exe")) {
            if (!session->Ask(dravo, zulinstall::kWizardCaption)) {
                refused = true;
                break;
            }
            EndProcess(process);
        }
    }
    session->SetProperty("bCloseProcess", refused ? "False" : "True");
    return 1;
}

// Unlike in CheckProcess, a No skips this one process and the walk goes on; no property records
// it, and the result is 1 whatever the answers.
ZUL_ACTION(CheckDravoRunning)
{
    std::optional<std::vector<zulinstall::RunningProcess>> processes = session->Processes();
    if (!processes || processes->empty())
        return 0;
    const bool english = zulinstall::EnglishInstallation(*session);
    const std::u16string dravo =
        english ? Quoted(true, u"To continue installation, you need to close Dravo. To close Dravo choose ",
                         u", to ignore choose ", u".")
                : Quoted(false, u"需关闭Dravo程序才能继续，选", u"关闭Dravo，选", u"忽略。");
    for (const zulinstall::RunningProcess& process : *processes) {
        // The tray and the job runner are ended without a question. For VemDravo the name test
        // stands before Ask in the condition, so other programs raise no question.
        if (IsProgram(process.name, "VemDravoTray.exe") || IsProgram(process.name, "jobrunner.exe"))
            EndProcess(process);
        else if (IsProgram(process.name, "VemDravo.exe") && session->Ask(dravo, zulinstall::kWizardCaption))
            EndProcess(process);
    }
    return 1;
}

ZUL_ACTION(CloseDravo)
{
    std::optional<std::vector<zulinstall::RunningProcess>> processes = session->Processes();
    // A missing list is a failure here, while an empty one is a success with nothing to end.
    if (!processes)
        return zulinstall::kFailure;
    for (const zulinstall::RunningProcess& process : *processes)
        if (IsProgram(process.name, "VemDravoTray.exe"))
            EndProcess(process);
    return zulinstall::kSuccess;
}

/*
 * Starts other programs from argument vectors and follows them until they end, and on top of that
 * runs the live updater and the Office add-in registrar. SpawnProgram is the base: LaunchDetached
 * hands its child to a background reaper, while RegisterOfficeAddins waits for a result through
 * WaitProgram. RunUpdater first lets PrepareUpdater settle the per-user folder in m_folder and
 * refresh the copy there, then launches that copy. Language, title and products must therefore be
 * set before RunUpdater, which reads them when it builds the arguments. The remaining functions
 * build titles, version text and URLs.
 */
#include "OutsidePrograms.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/Folders.h"
#include "platform/RegularFile.h"
#include "platform/Registry.h"

extern char** environ;

namespace {

constexpr char kLiveUpdateKey[] = "HKLM\\Software\\Korrind\\Vemra LiveUpdate";
constexpr char kVersionKey[] = "HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Version";
constexpr char kVersionKey64[] = "HKLM\\SOFTWARE\\Wow6432Node\\Korrind\\Vemra Dravo\\5.0\\Version";

void ReapLater(int pid)
{
    // An ended child stays a zombie until its parent waits for it. The thread is detached, so the
    // caller never blocks, and a wait interrupted by a signal is repeated.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

bool IsFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

int SpawnProgram(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv[0].empty())
        return -1;
    // The pointers borrow the strings in argv, which outlive the spawn call; the closing null
    // marks the end of the vector for posix_spawn.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // A name with a slash is taken as a path; a bare name such as xdg-open is looked up in PATH.
    int rc = argv[0].find('/') != std::string::npos
                 ? ::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ)
                 : ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    return rc == 0 ? pid : -1;
}

std::optional<int> WaitProgram(int pid, int timeoutMs)
{
    // waitpid reads 0 and negative ids as groups of children, so a failed spawn's -1 would
    // otherwise collect some unrelated child.
    if (pid <= 0)
        return std::nullopt;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Polls without blocking, so even a timeout of 0 checks once. The deadline is tested after
        // the check, and a child that ends during the last sleep still counts.
        int status = 0;
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
        if (done < 0 && errno != EINTR)
            return std::nullopt;
        if (std::chrono::steady_clock::now() >= end) {
            // The child is not killed at the deadline; it runs on and the reaper takes over the
            // duty to wait for it.
            ReapLater(pid);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool LaunchDetached(const std::vector<std::string>& argv)
{
    int pid = SpawnProgram(argv);
    if (pid <= 0)
        return false;
    ReapLater(pid);
    return true;
}

std::string UpdateTitle(const std::string& versionWord, bool wow64)
{
    // Only the value is lowered, so the words passed in must be lower case. The length test comes
    // first because std::equal would otherwise read past the shorter word.
    auto same = [&](const char* word) {
        return versionWord.size() == std::strlen(word) &&
               std::equal(versionWord.begin(), versionWord.end(), word,
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    };
    std::string title = same("pro")        ? "Vemra Dravo Professional"
                        : same("ent")      ? "Vemra Dravo Enterprise"
                        : same("personal") ? "Vemra Dravo Personal"
                                           : "Vemra Dravo Standard";
    return wow64 ? title + "(x64)" : title;
}

void LiveUpdateProxy::AddProduct(const std::string& name)
{
    // Empty names and repeats are dropped, so each product appears once in the /p list, in the
    // order added.
    if (name.empty() || std::find(m_products.begin(), m_products.end(), name) != m_products.end())
        return;
    m_products.push_back(name);
}

std::vector<std::string> LiveUpdateProxy::UpdaterArguments() const
{
    // Language 1, title T and products A and B give: /l enu /t T /p A;B; with a semicolon after
    // the last product too. Any language other than 0 or 1 leaves /l out.
    std::vector<std::string> args;
    if (m_language == 0 || m_language == 1) {
        args.push_back("/l");
        args.push_back(m_language == 0 ? "chs" : "enu");
    }
    args.push_back("/t");
    args.push_back(m_title);
    std::string products;
    for (const std::string& p : m_products)
        products += p + ";";
    args.push_back("/p");
    args.push_back(products);
    return args;
}

std::string LiveUpdateProxy::PerUserUpdaterFolder()
{
    std::string data = platform::UserDataFolder();  // <config>/Korrind/Vemra Dravo/5.0
    if (data.empty())
        return {};
    // Two steps up from the version folder lead to the Korrind folder, making the updater a
    // sibling of the product's folder. The closing slash matters because callers append file names
    // directly.
    std::filesystem::path korrind = std::filesystem::path(data).parent_path().parent_path();
    return (korrind / "Vemra LiveUpdate").string() + "/";
}

bool LiveUpdateProxy::RunUpdater()
{
    if (PrepareUpdater() == 0)
        return false;
    std::vector<std::string> argv{m_folder + "LiveUpdater"};
    for (const std::string& a : UpdaterArguments())
        argv.push_back(a);
    return LaunchDetached(argv);
}

int LiveUpdateProxy::PrepareUpdater()
{
    m_folder = PerUserUpdaterFolder();
    if (m_folder.empty() || !EnsureUpdaterFolder(m_folder))
        return 0;
    auto installed = platform::RegistryReadString(kLiveUpdateKey, "Path");
    if (!installed || installed->empty())
        return 0;
    std::string source = *installed;
    if (source.back() != '/')
        source += "/";
    // With no per-user program yet there is no version to compare, so the whole set is copied.
    if (!IsFile(m_folder + "LiveUpdater"))
        return CopyUpdaterFiles(source, m_folder) ? 1 : 0;
    uint32_t sh = 0, sl = 0, th = 0, tl = 0;
    GetUpdaterFileVersion(source + "LiveUpdater", sh, sl);
    GetUpdaterFileVersion(m_folder + "LiveUpdater", th, tl);
    // The four parts become one 64-bit number that compares in version order. The cast precedes
    // the shift because moving a 32-bit value by 32 is undefined. An unreadable version counts as
    // 0, so a target without a mark is replaced by any source that has a higher one.
    uint64_t sourceVersion = uint64_t(sh) << 32 | sl, targetVersion = uint64_t(th) << 32 | tl;
    if (targetVersion >= sourceVersion)
        return 1;
    return CopyUpdaterFiles(source, m_folder) ? 1 : 0;
}

bool LiveUpdateProxy::CopyUpdaterFiles(const std::string& source, const std::string& target)
{
    for (const char* name : kUpdaterFiles) {
        // The error_code form reports a failed copy as a return value instead of an exception.
        std::error_code ec;
        std::filesystem::copy_file(source + name, target + name, std::filesystem::copy_options::overwrite_existing,
                                   ec);
        if (ec)
            return false;
    }
    return true;
}

bool LiveUpdateProxy::GetUpdaterFileVersion(const std::string& path, uint32_t& high, uint32_t& low)
{
    high = low = 0;
    std::string bytes;
    // Reads at most 64 MiB; high and low are already 0 here, so every failure below leaves them at
    // 0.
    if (platform::ReadRegularFile(path, bytes, 64u << 20) != platform::RegularFileStatus::Ok)
        return false;
    std::size_t at = bytes.find(kFileVersionMark);
    if (at == std::string::npos)
        return false;
    unsigned parts[4] = {};
    const char* p = bytes.c_str() + at + std::strlen(kFileVersionMark);
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        unsigned long v = std::strtoul(p, &end, 10);
        // Each part must start with a number and fit 16 bits, since two parts share one word.
        // 5.1.1.2131 gives high 5 * 65536 + 1 = 327681 and low 65536 + 2131 = 67667.
        if (end == p || v > 0xFFFF)
            return false;
        parts[i] = static_cast<unsigned>(v);
        p = *end == '.' ? end + 1 : end;
    }
    high = parts[0] << 16 | parts[1];
    low = parts[2] << 16 | parts[3];
    return true;
}

bool LiveUpdateProxy::EnsureUpdaterFolder(const std::string& path)
{
    std::error_code ec;
    if (std::filesystem::exists(path, ec))
        return true;
    return std::filesystem::create_directories(path, ec) && !ec;
}

int RegisterOfficeAddins(const std::string& programFolder, int timeoutMs)
{
    auto present = [](const char* key) {
        auto file = platform::RegistryFile::Load(platform::RegistryPath());
        return file && file->HasKey(key);
    };
    bool office = present("HKLM\\SOFTWARE\\Microsoft\\Office");
    bool wps = present("HKLM\\SOFTWARE\\Kingsoft\\Office");
    if (!office && !wps)
        return 332;
    int pid = SpawnProgram({programFolder + "/OfficePluginReg"});
    // A failed spawn passes -1 on, which WaitProgram turns into nullopt, so not starting, timing
    // out, dying by a signal and a nonzero exit all end in 331.
    std::optional<int> status = WaitProgram(pid, timeoutMs);
    if (!status || *status != 0)
        return 331;
    // Both suites found gives 328, Microsoft Office alone 329, Kingsoft alone 330.
    return office && wps ? 328 : office ? 329 : 330;
}

std::string VersionText()
{
    std::string text = "5,1,1,2131";
    for (std::size_t i : {1u, 3u, 5u})
        text[i] = '.';
    return text;
}

std::string HelpPageUrl(const std::string& programFolder)
{
    return "file://" + programFolder + "/Resource/Help/index.html?local=zh-cn&product=Dravo&version=5.0.0";
}

std::string ContactMailUrl()
{
    return "mailto:support@korrind.example?subject=Vemra%20Dravo%20Standard%20" + VersionText();
}

std::optional<std::string> ReadVersionWord(bool& wow64)
{
    wow64 = false;
    // The presence of the value decides, not its content: once the Wow6432Node key answers, the
    // plain key is not read.
    if (auto v = platform::RegistryReadString(kVersionKey64, "Version")) {
        wow64 = true;
        return v;
    }
    return platform::RegistryReadString(kVersionKey, "Version");
}

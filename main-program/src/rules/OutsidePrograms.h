#pragma once
// The programs outside the system that the main program starts: the live
// updater (through a per-user copy kept in step with the installed one), the
// Office add-in registrar, and the help page and mail link opened by
// xdg-open. Programs start from an argument vector (posix_spawn), never
// through a shell.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The updater's files, copied in this order.
inline constexpr const char* kUpdaterFiles[] = {"LiveUpdater", "LiveUpdaterRes_CHS.txt", "LiveUpdaterRes_ENU.txt",
                                                "libUpdateProbe.so"};
// The version mark a program of the updater carries in its bytes, followed by "a.b.c.d".
inline constexpr char kFileVersionMark[] = "DRAVO-FILE-VERSION=";

// Starts the program; its process id, or -1.
int SpawnProgram(const std::vector<std::string>& argv);
// The exit status within timeoutMs; nullopt when it did not end in time (it is
// then reaped in the background) or ended by a signal.
std::optional<int> WaitProgram(int pid, int timeoutMs);
// Starts it and reaps it in the background; false when it could not start.
bool LaunchDetached(const std::vector<std::string>& argv);

// The update title from the Version key's value: known editions by name, any other the standard edition.
std::string UpdateTitle(const std::string& versionWord, bool wow64);

class LiveUpdateProxy
{
public:
    virtual ~LiveUpdateProxy() = default;
    virtual void SetUpdaterLanguage(int language) { m_language = language; }
    virtual void SetUpdaterTitle(const std::string& title) { m_title = title; }
    virtual void AddProduct(const std::string& name);
    virtual bool RunUpdater();
    // 0 failed, else ready (the per-user copy is there and not older).
    virtual int PrepareUpdater();
    virtual bool CopyUpdaterFiles(const std::string& source, const std::string& target);
    virtual bool GetUpdaterFileVersion(const std::string& path, uint32_t& high, uint32_t& low);
    virtual bool EnsureUpdaterFolder(const std::string& path);

    // The updater's parameters after the program.
    std::vector<std::string> UpdaterArguments() const;
    const std::string& UpdaterFolder() const { return m_folder; }
    // The per-user updater folder ("<config>/Korrind/Vemra LiveUpdate/").
    static std::string PerUserUpdaterFolder();

private:
    int m_language = 0;
    std::string m_title = "Vemra Product";
    std::string m_folder;
    std::vector<std::string> m_products;
};

// Add-in registration: the message number to show (328-332). The registrar
// (OfficePluginReg beside the program) counts as done only when it exited 0
// within the time limit.
int RegisterOfficeAddins(const std::string& programFolder, int timeoutMs = 30000);

// The installed edition word of the Version key (the Wow6432Node key first,
// which sets wow64); nullopt when neither key holds it.
std::optional<std::string> ReadVersionWord(bool& wow64);

// "5,1,1,2131" -> "5.1.1.2131".
std::string VersionText();
// The local help page with its query, as a file URL.
std::string HelpPageUrl(const std::string& programFolder);
std::string ContactMailUrl();

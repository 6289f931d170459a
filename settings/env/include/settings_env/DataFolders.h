#pragma once
// Folders and the interface language of the settings library. Every call looks
// again (folders, machine settings, SysParam.ini); nothing is cached.
//
// Folder paths are UTF-16, built with '/' and end with '/'. The per-user data
// folder holds the user's Sysdata/ and ParamTPL/; the installation data folder
// holds the settings files and built-in templates as installed.
#include <string>
#include <string_view>

// Longest path, in UTF-16 units with its terminator, that the template files,
// the map file and the INI classes accept.
inline constexpr std::size_t kSettingsMaxPath = 260;

// The per-user data folder ("<config>/Korrind/Vemra Dravo/5.0/").
std::u16string GetAppDataDir();

// The data folder chosen at installation: the installation's own data folder
// when the machine settings say AppDataFolder=AllUser, else GetAppDataDir().
std::u16string GetUserDataFolder();

// 0 with the installation root in `out` when it holds the installation marker,
// -1 otherwise; `out` then holds the best candidate (callers keep it anyway).
int GetInstallRoot(std::u16string& out);

// Copies <installation data folder>/<relativeName> to the per-user data folder
// without overwriting. True, with the copy's path in `out`, only when copied.
// The folder that is to hold the copy must exist (it is not created); when it
// is missing nothing else is looked at.
bool CopyDataFileToUserFolder(std::u16string_view relativeName, std::u16string& out);

// 1 when the per-user Sysdata/SysParam.ini says [LanguageVersion] Language=ENU
// (exact case), else 0. A missing SysParam.ini is first copied from the
// installation data folder.
int GetUILanguage();

// True when a file or folder of that path exists.
bool PathExists(std::u16string_view path);

// True when the name has 4 to 260 units and the text after its last '.'
// equals `extension`, compared without case (ASCII letters).
bool HasExtension(std::u16string_view name, std::u16string_view extension);

#pragma once
// What the installer's actions share: the interface language, the registry
// stand-in's values, the data folder chosen at installation.
#include <optional>
#include <string>
#include <string_view>

#include "zulinstaller/InstallSession.h"

namespace zulinstall {

inline constexpr char16_t kWizardCaption[] = u"Vemra Dravo 5.1 InstallShield Wizard";

// ProductLanguage "1033" is English, "2052" Chinese; anything else keeps
// the preset, Chinese.
bool EnglishInstallation(IInstallSession& session);

// A machine setting below HKLM\Software\Korrind\Vemra Dravo: nullopt when
// missing or longer than 259 characters.
std::optional<std::string> ReadProductValue(std::string_view version, std::string_view key, std::string_view name);
bool ProductKeyExists(std::string_view path);

// True when the native architecture (uname) is 64-bit x86 or IA-64.
bool NativeSystemIs64Bit();

// The data folder chosen at installation, ending with '/': the common one
// (the first of $XDG_CONFIG_DIRS, /etc/xdg by default) when the InstallInfo
// value AppDataFolder is "AllUser", else the user's.
std::string ChosenDataFolder();
// The user's data folder ($XDG_CONFIG_HOME/Korrind/Vemra Dravo/5.0/).
std::string RoamingDataFolder();

// The print spooler's folder: the private temporary folder, which holds the
// private print server and the print job folder PRINTERS/Dravo/. Empty when
// it cannot be had.
std::string SpoolFolder();
// The printer-driver folder of the running system: <spool>/drivers/<machine
// as uname names it>; empty when the spool folder cannot be had.
std::string PrinterDriverFolder();

// The user's desktop (XDG_DESKTOP_DIR of the environment or of
// $XDG_CONFIG_HOME/user-dirs.dirs, else $HOME/Desktop) and applications
// folder ($XDG_DATA_HOME/applications); the common applications folder is
// the first of $XDG_DATA_DIRS (/usr/local/share by default) + /applications.
// Empty when no home folder is known.
std::string HomeFolder();
std::string UserDesktopFolder();
std::string UserApplicationsFolder();
std::string CommonApplicationsFolder();

}  // namespace zulinstall

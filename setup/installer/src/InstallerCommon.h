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

}  // namespace zulinstall

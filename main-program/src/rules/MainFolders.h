#pragma once
// The main program's folders and settings: the per-user data folder (the
// settings library's), the work folder (the private temporary folder), the
// program folder, the process limit of SysParam.ini and the message texts.
// Folders are UTF-16 with '/' and end with '/'.
#include <string>

std::u16string GetRoamingDataFolder();  // settings_env's GetAppDataDir
std::u16string GetWorkFolder();         // platform::PrivateTempFolder, created when missing; empty when refused
std::u16string GetAppDirectory();       // platform::InstallFolder
// [ConvertPrcoessInfo] ProcessLimit of the per-user Sysdata/SysParam.ini; 100 when missing.
int GetConvertProcessLimit();
// The message text of n (0..638) in the current language, converted from GBK.
std::u16string LoadUIText(int n);
// The same as narrow GBK text, as the table holds it.
const char* LoadUITextAnsi(int n);
// Path in the ANSI code page for the narrow INI functions; empty when it cannot be held.
std::string AnsiPath(const std::u16string& path);

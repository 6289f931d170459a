#pragma once
// Where the system keeps its files. Paths are UTF-8, built with '/', and come
// back without a trailing '/'. Environment variables are read on every call.
#include <string>
#include <system_error>

namespace platform {

// $XDG_CONFIG_HOME/Korrind/Vemra Dravo/5.0 ($HOME/.config/... when the
// variable is unset or not absolute). Not created here. Empty when no home
// folder is known.
std::string UserDataFolder();
std::string UserSysdataFolder();   // UserDataFolder()/Sysdata
std::string UserParamTplFolder();  // UserDataFolder()/ParamTPL
// $XDG_CACHE_HOME/Korrind/Vemra Dravo/5.0 ($HOME/.cache/... as above): what
// can be made again from other files. Not created here.
std::string UserCacheFolder();

// The private temporary folder: $XDG_RUNTIME_DIR/Dravo when that variable
// names an existing absolute folder, else ${TMPDIR:-/tmp}/Dravo-<uid>. It is
// created with mode 0700 when missing. An existing one must be a real folder
// (not a symbolic link) owned by this user; its mode is then narrowed to
// 0700. Returns an empty string and sets ec when that cannot be had.
std::string PrivateTempFolder(std::error_code& ec);

// The folder of the program or shared library this code is linked into.
std::string InstallFolder();
// The parent of InstallFolder(): etc/ lies below it.
std::string InstallPrefix();

}  // namespace platform

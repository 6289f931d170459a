#pragma once
// Folder and text helpers of the dialogs beside those of settings_env
// (GetAppDataDir, GetInstallRoot, CopyDataFileToUserFolder, PathExists, ...).
#include <optional>
#include <string>
#include <string_view>

namespace dravoui {

// Makes every missing folder of an absolute path ('/'-separated, a trailing
// '/' optional). True when the last folder was created by this call; false
// for a relative or empty path, a path that does not convert, or any failure.
bool CreateFolderPath(std::u16string_view path);

// True only when, after the call, the path (trailing blanks removed) is a
// folder: it was one already or it was created. A file of that name, a path
// that cannot be examined or a folder that cannot be made answers false.
bool EnsureFolderExists(std::u16string_view path);

// True when <installation root>/bin/libOcrEngine.so exists.
bool IsOcrEngineInstalled();

// ANSI text <-> UTF-16; nullopt for null input or text that does not convert.
std::optional<std::u16string> AnsiToUnicode(const char* text);
std::optional<std::string> UnicodeToAnsi(std::u16string_view text);

// UTF-16 <-> UTF-8 with replacement of broken text, for the GUI edge.
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

}  // namespace dravoui

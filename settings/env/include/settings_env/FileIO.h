#pragma once
// File helpers of the settings library: whole-file reads with a size limit,
// atomic replacement (a new file beside the target, then rename), and the
// mapping of UTF-16 and ANSI paths to the UTF-8 names the system takes.
#include <optional>
#include <string>
#include <string_view>

// Largest settings, map or template file the readers accept.
inline constexpr std::size_t kSettingsMaxFileBytes = 16u * 1024u * 1024u;

enum class FileReadResult { Ok, Missing, NotAFile, TooLarge, IoError };

FileReadResult ReadWholeFileBytes(const std::string& utf8Path, std::string& out,
                                  std::size_t maxBytes = kSettingsMaxFileBytes);

// Writes `data` to a new file beside the target and renames it over the target.
// An existing target keeps its permission bits; a failure leaves it untouched.
bool ReplaceFileAtomically(const std::string& utf8Path, std::string_view data);

// True when the path names an existing file that carries no write permission bit.
bool IsReadOnlyFile(const std::string& utf8Path);

// True when a new file could be created in the folder of the path, or the
// existing file could be opened for writing (read-only files excluded).
bool CanWriteFile(const std::string& utf8Path);

// UTF-16 or ANSI path -> UTF-8 file-system name; nullopt for text that does
// not convert or that holds a NUL.
std::optional<std::string> ToSystemPath(std::u16string_view path);
std::optional<std::string> AnsiToSystemPath(std::string_view ansiPath);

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

// Whether a replaced file is flushed to the disk before it takes the target's
// name. Skip suits only files that are worthless after a crash (markers in the
// private temporary folder): readers still see the old or the new file whole,
// and the writer does not wait for the disk.
enum class FileSync { ToDisk, Skip };

// Writes `data` to a new file beside the target and renames it over the target.
// An existing target keeps its permission bits; a failure leaves it untouched.
bool ReplaceFileAtomically(const std::string& utf8Path, std::string_view data,
                           FileSync sync = FileSync::ToDisk);

// The write lock of one settings file, held around a read-change-replace so
// that writers in several processes (the main program, the job runner) do not
// lose each other's changes. It is an flock on the file itself, taken again
// when a writer replaced the file while this one waited; a file that does not
// exist is created empty for the lock and removed again when nothing replaced
// it (a refused change leaves no file behind). Waits at most timeoutMs, then goes on unlocked
// (Locked() false); a path that names no regular file is never locked.
class FileWriteLock
{
public:
    explicit FileWriteLock(const std::string& utf8Path, int timeoutMs = 5000);
    ~FileWriteLock();
    FileWriteLock(const FileWriteLock&) = delete;
    FileWriteLock& operator=(const FileWriteLock&) = delete;
    bool Locked() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    std::string m_createdPath;  // the empty file made for the lock, when still there
};

// True when the path names an existing file that carries no write permission bit.
bool IsReadOnlyFile(const std::string& utf8Path);

// True when a new file could be created in the folder of the path, or the
// existing file could be opened for writing (read-only files excluded).
bool CanWriteFile(const std::string& utf8Path);

// UTF-16 or ANSI path -> UTF-8 file-system name; nullopt for text that does
// not convert or that holds a NUL.
std::optional<std::string> ToSystemPath(std::u16string_view path);
std::optional<std::string> AnsiToSystemPath(std::string_view ansiPath);

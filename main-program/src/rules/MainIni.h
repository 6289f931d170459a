#pragma once
// The main program's small INI functions: narrow (ANSI code page) keys and
// values looked up in a file text read once, and writers that change one key
// and write the whole file back. The text is edited in place; nothing else of
// the file changes. Section and key names compare without ASCII case; keys
// and values are taken exactly as written (no blanks trimmed).
//
// Paths are narrow text in the ANSI code page. Files are read only when they
// are regular files of at most kMainIniMaxBytes. A write goes to a new file
// beside the target, renamed over it, under the file's write lock
// (settings_env/FileIO.h), so a failed write loses nothing and two writers of
// one file do not lose each other's keys.
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kMainIniMaxBytes = 16u * 1024u * 1024u;

// 1 with a new zero-terminated buffer of length + 1 bytes (free it with
// FreeFileBuffer); 0 when the file cannot be read (buffer untouched, length 0).
int ReadWholeFile(const char* path, char** buffer, std::size_t* length);
void FreeFileBuffer(char** buffer);

// 1 found (value copied, at most capacity - 1 bytes, terminated); 0 not found
// (the default copied the same way when given). A null text answers 0 and
// leaves the destination untouched.
int IniGetString(const char* section, const char* key, char* destination, std::size_t capacity,
                 const char* defaultValue, const char* text);
int IniGetStringFromFile(const char* section, const char* key, char* destination, std::size_t capacity,
                         const char* defaultValue, const char* path);
int IniGetInt(const char* section, const char* key, int defaultValue, const char* text);
// "TRUE" or "1" (any case) is true, any other found value false.
bool IniGetBool(const char* section, const char* key, bool defaultValue, const char* text);
double IniGetReal(const char* section, const char* key, int defaultValue, const char* text);

// 1 written, 0 not (bad arguments, a line break in a name or value, or the
// file could not be replaced: it is then unchanged).
int IniWriteString(const char* section, const char* key, const char* value, const char* path);
// These three answer 0 whatever the write did.
int IniWriteInt(const char* section, const char* key, int32_t value, const char* path);
int IniWriteReal(const char* section, const char* key, double value, const char* path);
int IniWriteBool(const char* section, const char* key, bool value, const char* path);

// The text of IniWriteReal: 3 significant digits, fixed when it fits, else
// exponent notation ("2.5", "1e+10").
void FormatIniReal(double value, char* out, std::size_t capacity);

// The new text after setting [section] key = value in `text` (the writer's rule).
void IniSetInText(const char* text, std::size_t length, const char* section, const char* key, const char* value,
                  char** out, std::size_t* outLength);

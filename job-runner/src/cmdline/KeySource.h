#pragma once
// The key of an encrypted ZID source never travels on the command line, where
// every user of the machine can read it: -k names a file that only its owner
// can read, or "-" for standard input.
#include <string>

namespace jobrunner {

inline constexpr size_t kMaxKeyBytes = 64 * 1024;

enum class KeySourceResult {
    Ok,
    NotPrivate,  // not a regular file of this user, or group or others have any access
    Unreadable,  // cannot be opened or read
    TooLarge,    // more than kMaxKeyBytes
};

// Reads the key text from `source` (a UTF-8 path, or "-"). One line end at
// the end of the text (LF or CR LF) is not part of the key.
KeySourceResult ReadKeyText(const std::string& source, std::string& key);

}  // namespace jobrunner

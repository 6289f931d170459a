#pragma once
// The security settings of the output (ParamTPL/Security.dat of the per-user
// data folder): two passwords and three permissions, section [QUIRSecurity].
// The main program's security dialog writes it; the print path and the
// Office add-in read it, all through these functions.
//
// The passwords never reach the file in the clear: each is enciphered (AES-256
// in counter mode, a new random IV per value) and authenticated (HMAC-SHA1
// over the key's name, the IV and the cipher text) under a per-user key of 64
// random bytes kept in Sysdata/Security.key (mode 0600, made on the first
// write). A stored value reads "v1:" + Base64. A value without that prefix is
// a password written in the clear by an older program and is read as it is;
// the next write enciphers it. The file is replaced in one step with mode
// 0600; other keys of the file stay as they are.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct SecuritySettings {
    std::u16string userPassword;
    std::u16string adminPassword;
    bool allowPrint = false;
    bool allowEdit = false;
    bool allowExport = false;
    bool operator==(const SecuritySettings&) const = default;
};

using SecurityKey = std::array<std::uint8_t, 64>;  // 32 cipher key bytes, 32 MAC key bytes

enum class SecurityReadResult {
    Ok,
    Missing,  // no file: no passwords, no permissions
    Damaged,  // a password that is not authentic, or no key to open it: read as empty
};

// <per-user data folder>ParamTPL/Security.dat and Sysdata/Security.key.
std::u16string SecurityFilePath();
std::u16string SecurityKeyPath();

// The per-user key; create makes it when missing. False when there is none, or
// the file is no regular file of this user of 64 bytes readable by it alone.
bool LoadSecurityKey(bool create, SecurityKey& key);

// Reads the file at `path` (UTF-16); the settings are reset first.
SecurityReadResult ReadSecuritySettings(std::u16string_view path, SecuritySettings& out);
// Writes the passwords that differ from `loaded` (an empty one as an empty
// value) and the three permissions always. False, with the file unchanged,
// when a password is no printable ASCII of at most 260 characters, the key
// cannot be made or the file cannot be replaced.
bool WriteSecuritySettings(std::u16string_view path, const SecuritySettings& settings, const SecuritySettings& loaded);

// The text layer, without files: parsing with the key given (null: enciphered
// values cannot be opened) and one value's sealing and opening.
SecurityReadResult ParseSecurityText(std::string_view text, const SecurityKey* key, SecuritySettings& out);
std::string SealSecurityValue(std::string_view plain, std::string_view keyName, const SecurityKey& key);
bool OpenSecurityValue(std::string_view sealed, std::string_view keyName, const SecurityKey& key, std::string& plain);

// The dialog's password rule: 6 to 24 characters from '!' to '~'.
enum class PasswordCheck { Ok, TooShort, TooLong, BadCharacter };
PasswordCheck CheckSecurityPassword(std::u16string_view password);

#pragma once
// Key and initialisation vector of the optional whole-file encipherment of INI
// files (Triple DES in output-feedback mode, Base64 on disk). A setting: the
// machine settings may hold it ([...\5.0\IniCipher] Key = 48 hex digits, IV = 16
// hex digits); otherwise the built-in default applies. SetIniCipher overrides
// both for the process.
#include <array>
#include <cstdint>
#include <string>

struct IniCipherKey
{
    std::array<std::uint8_t, 24> key;
    std::array<std::uint8_t, 8> iv;
};

IniCipherKey GetIniCipherKey();
void SetIniCipherKey(const IniCipherKey& key);
void ResetIniCipherKey();  // back to the machine setting or the default

// Plain text -> Base64 of the cipher text (no line breaks); false on failure.
bool EncipherIniText(const std::string& plain, std::string& base64);
// Base64 -> plain text; false when the text is no valid Base64 or deciphering fails.
bool DecipherIniText(const std::string& base64, std::string& plain);

/*
 * Encrypts the text of an INI file and wraps it in base64, and does the reverse on loading. Both
 * directions go through RunCipher, which fetches the key pair anew for each call: an override held
 * in this process comes first, then a complete pair from the registry, then the built-in default.
 * Text must be deciphered under the pair that enciphered it, so a change of key between saving and
 * loading matters.
 */
#include "settings/IniCipher.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>

#include "base/Crypto.h"
#include "platform/Registry.h"

namespace {

// Default key and initialisation vector; the machine settings may replace them.
constexpr IniCipherKey kDefaultCipherKey = {
    {0x5A, 0x3C, 0x91, 0x07, 0xE4, 0x6B, 0x28, 0xD3, 0x4F, 0xA2, 0x19, 0x7E,
     0xC5, 0x60, 0x8D, 0x33, 0xB7, 0x0E, 0x52, 0xF9, 0x2C, 0x81, 0x6A, 0xDE},
    {0x13, 0x57, 0x9B, 0xDF, 0x24, 0x68, 0xAC, 0xE0}};

constexpr char kCipherKey[] = "HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\IniCipher";

// Guards g_override, which GetIniCipherKey, SetIniCipherKey and ResetIniCipherKey may touch from
// different threads.
std::mutex g_keyLock;
std::optional<IniCipherKey> g_override;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Exactly 2 * N hex digits into `out`; false otherwise, `out` unchanged.
template <std::size_t N>
bool ParseHex(std::string_view text, std::array<std::uint8_t, N>& out)
{
    if (text.size() != 2 * N)
        return false;
    std::array<std::uint8_t, N> bytes{};
    for (std::size_t i = 0; i < N; ++i) {
        int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // "5a" gives hi 5 and lo 10, so the byte is 5 * 16 + 10 = 90.
        bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    out = bytes;
    return true;
}

IniCipherKey MachineCipherKey()
{
    IniCipherKey k = kDefaultCipherKey;
    // ParseHex fills this scratch copy, so a good key beside a bad IV changes only the copy and
    // `k` keeps the matching default pair.
    IniCipherKey read = k;
    auto key = platform::RegistryReadString(kCipherKey, "Key");
    auto iv = platform::RegistryReadString(kCipherKey, "IV");
    // Both values must be well formed to replace the default pair.
    if (key && iv && ParseHex(*key, read.key) && ParseHex(*iv, read.iv))
        k = read;
    return k;
}

bool RunCipher(const std::string& in, std::string& out, bool encrypt)
{
    // The cipher calls take the length as an int, so larger input is refused before the casts
    // below.
    if (in.size() > static_cast<std::size_t>(INT32_MAX))
        return false;
    IniCipherKey k = GetIniCipherKey();
    std::uint8_t* result = nullptr;
    int length = 0;
    auto* data = reinterpret_cast<const std::uint8_t*>(in.data());
    int rc = encrypt ? Velmont_Encrypt(data, static_cast<int>(in.size()), k.key.data(), static_cast<int>(k.key.size()),
                                       k.iv.data(), static_cast<int>(k.iv.size()), &result, &length, VelmontDes3Ofb)
                     : Velmont_Decrypt(data, static_cast<int>(in.size()), k.key.data(), static_cast<int>(k.key.size()),
                                       k.iv.data(), static_cast<int>(k.iv.size()), &result, &length, VelmontDes3Ofb);
    if (rc == VelmontOk && result && length >= 0)
        out.assign(reinterpret_cast<const char*>(result), static_cast<std::size_t>(length));
    // The buffer is released on success and failure alike; free accepts the null left when nothing
    // was allocated.
    std::free(result);
    return rc == VelmontOk;
}

}  // namespace

IniCipherKey GetIniCipherKey()
{
    {
        // The lock covers only the copy of the override; the registry is read after it is
        // released, so a slow read does not hold up other threads.
        std::lock_guard lock(g_keyLock);
        if (g_override)
            return *g_override;
    }
    return MachineCipherKey();
}

void SetIniCipherKey(const IniCipherKey& key)
{
    std::lock_guard lock(g_keyLock);
    g_override = key;
}

void ResetIniCipherKey()
{
    std::lock_guard lock(g_keyLock);
    g_override.reset();
}

bool EncipherIniText(const std::string& plain, std::string& base64)
{
    std::string cipher;
    if (plain.empty()) {
        base64.clear();
        return true;
    }
    if (!RunCipher(plain, cipher, true) || cipher.size() > static_cast<std::size_t>(INT32_MAX))
        return false;
    char* text = nullptr;
    int length = 0;
    int rc = Velmont_EncodeBase64(reinterpret_cast<const std::uint8_t*>(cipher.data()), static_cast<int>(cipher.size()),
                                  0, &text, &length);
    if (rc == VelmontOk && text)
        base64.assign(text, static_cast<std::size_t>(length));
    std::free(text);
    return rc == VelmontOk;
}

bool DecipherIniText(const std::string& base64, std::string& plain)
{
    // Clearing first means a failed call leaves `plain` empty, and also that `plain` and `base64`
    // must be different strings.
    plain.clear();
    if (base64.size() > static_cast<std::size_t>(INT32_MAX))
        return false;
    // Blank text counts as an empty file and succeeds, matching EncipherIniText, which turns empty
    // text into empty text.
    if (base64.find_first_not_of(" \t\r\n") == std::string::npos)
        return true;
    std::uint8_t* bytes = nullptr;
    int length = 0;
    int rc = Velmont_DecodeBase64(base64.data(), static_cast<int>(base64.size()), 0, &bytes, &length);
    std::string cipher;
    if (rc == VelmontOk && bytes && length > 0)
        cipher.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    std::free(bytes);
    if (rc != VelmontOk)
        return false;
    return cipher.empty() || RunCipher(cipher, plain, false);
}

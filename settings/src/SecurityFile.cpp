// The security settings file: its [QUIRSecurity] keys, the sealed passwords
// and the per-user key.
#include "settings/SecurityFile.h"

#include "base/Crypto.h"
#include "platform/CodePage.h"
#include "platform/ReplaceFile.h"
#include "platform/TempNames.h"
#include "settings_env/DataFolders.h"
#include "settings_env/FileIO.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names are matched without regard to ASCII case, so a file that spells this section in capitals
// is still found.
constexpr const char* kSecuritySection = "QUIRSecurity";
// Marks a sealed value. Text without it is taken as a password in the clear, so changing the
// prefix would turn existing sealed values into literal passwords.
constexpr std::string_view kSealPrefix = "v1:";
constexpr std::size_t kSealIvBytes = 16;
constexpr std::size_t kSealMacBytes = 20;
// Bounds the read when loading and also before rewriting; a larger file makes both fail.
constexpr std::size_t kSecurityMaxBytes = 1024 * 1024;
constexpr std::size_t kPasswordMaxUnits = 260;

// Frees the buffers the Velmont calls hand out through pointer arguments. They must go back
// through free, not delete.
struct FreeBlock {
    void operator()(void* p) const { std::free(p); }
};

// Folds ASCII letters only, independent of the locale, so bytes of national characters compare
// exactly.
char UpperSecurityByte(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameSecurityName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperSecurityByte(a[i]) != UpperSecurityByte(b[i]))
            return false;
    return true;
}

std::string_view TrimSecurityBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// One line of the text: [begin, end) without its line end, next the start of the next line.
struct SecurityLine {
    std::size_t begin, end, next;
};

// For "a=1\r\nb=2" and pos 0 this gives begin 0, end 3, next 5. A last line without a line end
// gets next = text.size(), which ends the callers' loops. With pos below the size, next is always
// greater than pos, so those loops advance.
SecurityLine NextSecurityLine(std::string_view text, std::size_t pos)
{
    std::size_t end = text.find('\n', pos);
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos)
        end = text.size();
    if (end > pos && text[end - 1] == '\r')
        --end;
    return {pos, end, next};
}

// The header's name, or nullopt for a line that is no header.
std::optional<std::string_view> SecurityHeader(std::string_view line)
{
    line = TrimSecurityBlanks(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    std::size_t close = line.find(']');
    // Text after the bracket is ignored, and a missing bracket takes the rest of the line: "[
    // QUIRSecurity ] x" and "[QUIRSecurity" both give QUIRSecurity.
    return TrimSecurityBlanks(line.substr(1, (close == std::string_view::npos ? line.size() : close) - 1));
}

// The value of key in the first [QUIRSecurity] holding it.
std::optional<std::string> FindSecurityValue(std::string_view text, std::string_view key)
{
    bool inSection = false;
    for (std::size_t pos = 0; pos < text.size();) {
        SecurityLine l = NextSecurityLine(text, pos);
        std::string_view line = text.substr(l.begin, l.end - l.begin);
        if (auto name = SecurityHeader(line)) {
            // Each header decides afresh, so a section that appears twice is searched in both
            // places.
            inSection = SameSecurityName(*name, kSecuritySection);
        } else if (inSection) {
            // Only the first '=' separates key and value, so Base64 padding at the end of a sealed
            // value is kept. A key with nothing after '=' yields an empty string, not nullopt.
            std::size_t eq = line.find('=');
            if (eq != std::string_view::npos && SameSecurityName(TrimSecurityBlanks(line.substr(0, eq)), key))
                return std::string(TrimSecurityBlanks(line.substr(eq + 1)));
        }
        pos = l.next;
    }
    return std::nullopt;
}

// The text with [QUIRSecurity] key = value set: in place, else at the end of
// the first such section, else in a new section at the end.
std::string SetSecurityValue(std::string_view text, std::string_view key, std::string_view value)
{
    const std::string entry = std::string(key) + "=" + std::string(value) + "\r\n";
    bool inSection = false;
    std::size_t insertAt = std::string_view::npos;
    bool sectionDone = false;
    for (std::size_t pos = 0; pos < text.size();) {
        SecurityLine l = NextSecurityLine(text, pos);
        std::string_view line = text.substr(l.begin, l.end - l.begin);
        if (auto name = SecurityHeader(line)) {
            // Once the first matching section has been left, insertAt is frozen. The scan still
            // goes on, because a later section of the same name may hold the key and is then
            // edited in place.
            if (inSection)
                sectionDone = true;
            inSection = SameSecurityName(*name, kSecuritySection);
            if (inSection && insertAt == std::string_view::npos)
                insertAt = l.next;
        } else if (inSection) {
            std::size_t eq = line.find('=');
            if (eq != std::string_view::npos && SameSecurityName(TrimSecurityBlanks(line.substr(0, eq)), key)) {
                // Everything outside the line is copied unchanged. Since l.end stops before the
                // line end, the line keeps its own "\n" or "\r\n".
                std::string out(text.substr(0, l.begin));
                out.append(key).append("=").append(value);
                out.append(text.substr(l.end));
                return out;
            }
            // Moves past non-blank lines only, so a new key lands directly after the last entry
            // and before blank lines that separate the next section.
            if (!sectionDone && !TrimSecurityBlanks(line).empty())
                insertAt = l.next;
        }
        pos = l.next;
    }
    std::string out;
    if (insertAt == std::string_view::npos) {
        out.assign(text);
        if (!out.empty() && out.back() != '\n')
            out.append("\r\n");
        out.append("[").append(kSecuritySection).append("]\r\n").append(entry);
        return out;
    }
    out.assign(text.substr(0, insertAt));
    // The section may end the file without a line end; without this the new entry would be glued
    // to the last line.
    if (!out.empty() && out.back() != '\n')
        out.append("\r\n");
    out.append(entry).append(text.substr(insertAt));
    return out;
}

std::optional<std::string> SystemPath(std::u16string_view path) { return ToSystemPath(path); }

// Binds the key name, IV and ciphertext together. Because the name is included, a sealed user
// password copied to the administrator key does not verify. The zero byte marks where the name
// ends, so name and IV bytes cannot be regrouped into the same input.
std::string MacInput(std::string_view keyName, const std::uint8_t* iv, const std::uint8_t* cipher, std::size_t length)
{
    std::string input(keyName);
    input.push_back('\0');
    input.append(reinterpret_cast<const char*>(iv), kSealIvBytes);
    input.append(reinterpret_cast<const char*>(cipher), length);
    return input;
}

bool SecurityMac(const SecurityKey& key, const std::string& input, std::uint8_t* mac)
{
    uint8_t* out = nullptr;
    int length = 0;
    // SecurityKey has two halves: bytes 0 to 31 encrypt, and the 32 bytes from offset 32
    // authenticate. Using both keeps the cipher key and the MAC key separate.
    int rc = Velmont_Hmac(key.data() + 32, 32, reinterpret_cast<const uint8_t*>(input.data()),
                          static_cast<int>(input.size()), &out, &length, VelmontSha1);
    std::unique_ptr<uint8_t, FreeBlock> hold(out);
    // The length is checked before the copy, since the caller's buffer is filled with exactly 20
    // bytes.
    if (rc != VelmontOk || length != static_cast<int>(kSealMacBytes))
        return false;
    std::memcpy(mac, out, kSealMacBytes);
    return true;
}

// Accepts printable ASCII including the space, up to 260 characters, so narrowing gives one byte
// per character. An empty password passes and means that none is set.
bool IsStorablePassword(std::u16string_view password)
{
    if (password.size() > kPasswordMaxUnits)
        return false;
    for (char16_t c : password)
        if (c < 0x20 || c > 0x7e)
            return false;
    return true;
}

}  // namespace

// Both paths are built by plain concatenation, so GetAppDataDir must return a folder ending in a
// slash. The key lives in a different folder from the values it seals.
std::u16string SecurityFilePath() { return GetAppDataDir() + u"ParamTPL/Security.dat"; }
std::u16string SecurityKeyPath() { return GetAppDataDir() + u"Sysdata/Security.key"; }

// Reads the per-user key, creating it first when it is missing and create is true. The contents of
// key may be used only after a true result.
bool LoadSecurityKey(bool create, SecurityKey& key)
{
    auto path = SystemPath(SecurityKeyPath());
    if (!path)
        return false;
    // O_NOFOLLOW makes a symbolic link in the last path component fail with an error other than
    // ENOENT, so a link never leads to key creation.
    int fd = ::open(path->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
        std::size_t slash = path->rfind('/');
        std::string folder = path->substr(0, slash);
        ::mkdir(folder.c_str(), 0700);
        uint8_t* random = nullptr;
        if (Velmont_RandomBytes(&random, static_cast<int>(key.size()), nullptr, 0) != VelmontOk)
            return false;
        std::unique_ptr<uint8_t, FreeBlock> hold(random);
        std::error_code ec;
        int out = -1;
        // The temporary file sits in the key's own folder because link() works only within one
        // file system.
        std::string temp = platform::CreateTempFile(folder, ".Security.key-", ec, &out);
        if (temp.empty())
            return false;
        // The data is written and synced before the final name exists, so no other process can
        // open a half-written key under that name.
        bool ok = ::write(out, random, key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(out) == 0;
        ok = ::close(out) == 0 && ok;
        // link() never replaces: a key another process made first wins.
        if (ok)
            ::link(temp.c_str(), path->c_str());
        ::unlink(temp.c_str());
        // Opens the file by its final name again instead of using the random bytes at hand. If
        // another process won the race, both then work with the same key.
        fd = ::open(path->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0)
        return false;
    struct stat st {};
    // The checks use the open descriptor, so they apply to the very file that is read. It must be
    // a regular file of the exact key size, owned by the effective user, with no group or other
    // permission bits: mode 0600 passes, 0640 does not.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
              (st.st_mode & 077) == 0 && st.st_size == static_cast<off_t>(key.size());
    ok = ok && ::read(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
    ::close(fd);
    return ok;
}

// Builds prefix plus Base64 of IV, ciphertext and MAC. A 6-byte password makes 16 + 6 + 20 = 42
// bytes before encoding. Failure returns an empty string, which cannot be confused with success
// because a sealed value starts with the prefix.
std::string SealSecurityValue(std::string_view plain, std::string_view keyName, const SecurityKey& key)
{
    uint8_t* ivBlock = nullptr;
    // Each call takes a new IV. In CTR mode a repeated IV under the same key repeats the
    // keystream, so two ciphertexts would reveal how their passwords differ.
    if (Velmont_RandomBytes(&ivBlock, static_cast<int>(kSealIvBytes), nullptr, 0) != VelmontOk)
        return {};
    std::unique_ptr<uint8_t, FreeBlock> iv(ivBlock);
    std::string sealed(kSealIvBytes + plain.size() + kSealMacBytes, '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(sealed.data());
    std::memcpy(bytes, iv.get(), kSealIvBytes);
    if (!plain.empty() &&
        Velmont_CryptInto(1, reinterpret_cast<const uint8_t*>(plain.data()), static_cast<int>(plain.size()),
                          key.data(), 32, iv.get(), static_cast<int>(kSealIvBytes), bytes + kSealIvBytes,
                          VelmontAesCtr) != VelmontOk)
        return {};
    // The MAC is computed over the ciphertext, so opening can reject a changed value before
    // decrypting anything.
    if (!SecurityMac(key, MacInput(keyName, bytes, bytes + kSealIvBytes, plain.size()),
                     bytes + kSealIvBytes + plain.size()))
        return {};
    char* text = nullptr;
    int length = 0;
    if (Velmont_EncodeBase64(bytes, static_cast<int>(sealed.size()), 0, &text, &length) != VelmontOk)
        return {};
    std::unique_ptr<char, FreeBlock> hold(text);
    return std::string(kSealPrefix) + std::string(text, static_cast<std::size_t>(length));
}

// Reverses SealSecurityValue. keyName must be spelled exactly as it was when sealing, since it
// enters the MAC byte for byte. On failure plain is left empty.
bool OpenSecurityValue(std::string_view sealed, std::string_view keyName, const SecurityKey& key, std::string& plain)
{
    plain.clear();
    if (sealed.substr(0, kSealPrefix.size()) != kSealPrefix || sealed.size() > 4096)
        return false;
    sealed.remove_prefix(kSealPrefix.size());
    uint8_t* raw = nullptr;
    int length = 0;
    if (Velmont_DecodeBase64(sealed.data(), static_cast<int>(sealed.size()), 0, &raw, &length) != VelmontOk)
        return false;
    std::unique_ptr<uint8_t, FreeBlock> hold(raw);
    // 36 bytes is the smallest valid block: IV and MAC around an empty ciphertext. The check also
    // keeps the subtraction below from wrapping around.
    if (length < static_cast<int>(kSealIvBytes + kSealMacBytes))
        return false;
    const std::size_t cipherLength = static_cast<std::size_t>(length) - kSealIvBytes - kSealMacBytes;
    std::uint8_t mac[kSealMacBytes];
    if (!SecurityMac(key, MacInput(keyName, raw, raw + kSealIvBytes, cipherLength), mac))
        return false;
    // Collects the differences of all 20 bytes instead of stopping at the first, so the loop's
    // running time does not tell how many leading bytes matched.
    unsigned diff = 0;
    for (std::size_t i = 0; i < kSealMacBytes; ++i)
        diff |= static_cast<unsigned>(mac[i] ^ raw[kSealIvBytes + cipherLength + i]);
    if (diff != 0)
        return false;
    std::string out(cipherLength, '\0');
    if (cipherLength > 0 &&
        Velmont_CryptInto(0, raw + kSealIvBytes, static_cast<int>(cipherLength), key.data(), 32, raw,
                          static_cast<int>(kSealIvBytes), reinterpret_cast<uint8_t*>(out.data()),
                          VelmontAesCtr) != VelmontOk)
        return false;
    plain = std::move(out);
    return true;
}

// A password that cannot be opened leaves its field empty and sets Damaged, but the other password
// and the permissions are still read. Absent or empty passwords are not damage. A null key still
// allows clear-text passwords to load.
SecurityReadResult ParseSecurityText(std::string_view text, const SecurityKey* key, SecuritySettings& out)
{
    out = SecuritySettings();
    SecurityReadResult result = SecurityReadResult::Ok;
    auto password = [&](const char* name, std::u16string& field) {
        auto value = FindSecurityValue(text, name);
        if (!value || value->empty())
            return;
        std::string plain;
        if (value->substr(0, kSealPrefix.size()) == kSealPrefix) {
            if (key == nullptr || !OpenSecurityValue(*value, name, *key, plain)) {
                result = SecurityReadResult::Damaged;
                return;
            }
        } else {
            plain = *value;  // written in the clear by an older program
        }
        field = platform::AnsiToUtf16(plain).value_or(u"");
        if (field.size() > kPasswordMaxUnits)
            field.resize(kPasswordMaxUnits);
    };
    password("QUIRUserPassword", out.userPassword);
    password("QUIRAdminPassword", out.adminPassword);
    auto allowed = [&](const char* name) {
        auto value = FindSecurityValue(text, name);
        // Only the number 1 grants a permission. An absent key, "0", "2" or text without a leading
        // number denies it.
        return value && std::strtol(value->c_str(), nullptr, 10) == 1;
    };
    out.allowPrint = allowed("QUIRAllowPrint");
    out.allowEdit = allowed("QUIRAllowEdit");
    out.allowExport = allowed("QUIRAllowExport");
    return result;
}

// Every failure to get the text, including a file that is too large, is reported as Missing with
// out reset to its defaults.
SecurityReadResult ReadSecuritySettings(std::u16string_view path, SecuritySettings& out)
{
    out = SecuritySettings();
    auto system = SystemPath(path);
    std::string text;
    if (!system || ReadWholeFileBytes(*system, text, kSecurityMaxBytes) != FileReadResult::Ok)
        return SecurityReadResult::Missing;
    SecurityKey key{};
    // Reading never creates a key: a new one could not open values sealed earlier.
    const bool haveKey = LoadSecurityKey(false, key);
    SecurityReadResult result = ParseSecurityText(text, haveKey ? &key : nullptr, out);
    key.fill(0);
    return result;
}

// loaded holds the settings as they were read. A password equal to its loaded value is not
// rewritten, so its stored text survives, even one that could not be opened.
bool WriteSecuritySettings(std::u16string_view path, const SecuritySettings& settings, const SecuritySettings& loaded)
{
    if (!IsStorablePassword(settings.userPassword) || !IsStorablePassword(settings.adminPassword))
        return false;
    auto system = SystemPath(path);
    if (!system)
        return false;
    SecurityKey key{};
    const bool changeUser = settings.userPassword != loaded.userPassword;
    const bool changeAdmin = settings.adminPassword != loaded.adminPassword;
    // The key is needed only to seal a new non-empty password. Clearing a password or changing
    // permissions works without one and does not create it.
    if ((changeUser && !settings.userPassword.empty()) || (changeAdmin && !settings.adminPassword.empty())) {
        if (!LoadSecurityKey(true, key))
            return false;
    }
    // Declared ahead of the read and alive until the return, so it spans the read, the edits and
    // the replacement.
    FileWriteLock lock(*system);
    std::string text;
    FileReadResult read = ReadWholeFileBytes(*system, text, kSecurityMaxBytes);
    // A missing file is fine, as SetSecurityValue then creates the section. Other errors stop
    // here, because writing would drop content that could not be read.
    if (read != FileReadResult::Ok && read != FileReadResult::Missing)
        return false;
    auto sealed = [&](const std::u16string& password, const char* name) {
        if (password.empty())
            return std::string();
        std::string narrow = platform::Utf16ToAnsi(password).value_or("");
        return SealSecurityValue(narrow, name, key);
    };
    if (changeAdmin) {
        std::string value = sealed(settings.adminPassword, "QUIRAdminPassword");
        // An empty result is correct only for an empty password; otherwise sealing failed, and the
        // file must stay as it is.
        if (!settings.adminPassword.empty() && value.empty())
            return false;
        text = SetSecurityValue(text, "QUIRAdminPassword", value);
    }
    if (changeUser) {
        std::string value = sealed(settings.userPassword, "QUIRUserPassword");
        if (!settings.userPassword.empty() && value.empty())
            return false;
        text = SetSecurityValue(text, "QUIRUserPassword", value);
    }
    key.fill(0);
    text = SetSecurityValue(text, "QUIRAllowPrint", settings.allowPrint ? "1" : "0");
    text = SetSecurityValue(text, "QUIRAllowEdit", settings.allowEdit ? "1" : "0");
    text = SetSecurityValue(text, "QUIRAllowExport", settings.allowExport ? "1" : "0");
    return platform::ReplaceFileContents(*system, text);
}

// Stricter than IsStorablePassword: 6 to 24 characters, and no space. Length is tested first, so a
// five-character password containing a space reports TooShort.
PasswordCheck CheckSecurityPassword(std::u16string_view password)
{
    if (password.size() < 6)
        return PasswordCheck::TooShort;
    if (password.size() > 24)
        return PasswordCheck::TooLong;
    for (char16_t c : password)
        if (c < 33 || c > 126)
            return PasswordCheck::BadCharacter;
    return PasswordCheck::Ok;
}

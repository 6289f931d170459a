#pragma once
// Machine settings in place of the registry: an INI file whose sections are
// key paths and whose entries are value names, for example
//
//   [HKLM\SOFTWARE\Korrind\Vemra Dravo\5.0\InstallInfo]
//   InstallPath = "/opt/dravo"
//   Build = dword:0000000a
//
// The file is UTF-8; key paths and value names match without regard to ASCII
// case, as registry names do. A value may be quoted to keep outer spaces.
// Lines starting with ';' or '#' are comments; malformed lines are skipped.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr char kRegistryProductKey[] = "HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0";

class RegistryFile {
public:
    // Reads a file of at most kMaxFileSize bytes; nullopt when it cannot be
    // read or is larger.
    static std::optional<RegistryFile> Load(const std::string& path);
    static RegistryFile Parse(std::string_view text);

    // The first value of that name under that key.
    std::optional<std::string> GetString(std::string_view key, std::string_view name) const;
    // A DWORD written as "dword:" and 1-8 hex digits, "0x" and hex digits, or
    // decimal digits; nullopt for anything else or a value above 0xFFFFFFFF.
    std::optional<uint32_t> GetDword(std::string_view key, std::string_view name) const;
    // True when the key or a key below it holds a value (a key without values
    // leaves no trace in the file).
    bool HasKey(std::string_view key) const;
    // The names of the keys right below a key (each once, in file order).
    std::vector<std::string> SubkeyNames(std::string_view key) const;

    static constexpr size_t kMaxFileSize = 1 << 20;

    // Changes for writers (registration, installers). The default value of a
    // key is named "@". Text() writes every key once, its values quoted;
    // comments and blank lines are not kept.
    void SetString(std::string_view key, std::string_view name, std::string_view value);
    // True when the value was there.
    bool DeleteValue(std::string_view key, std::string_view name);
    // Removes the key and every key below it.
    void DeleteKeyTree(std::string_view key);
    std::string Text() const;

private:
    struct Entry {
        std::string key, name, value;
    };
    std::vector<Entry> m_entries;
};

// $DRAVO_REGISTRY when set and not empty, else InstallPrefix()/etc/registry.ini.
std::string RegistryPath();

// Read one value from the file at RegistryPath(); nullopt when the file or
// the value is missing.
std::optional<std::string> RegistryReadString(std::string_view key, std::string_view name);
std::optional<uint32_t> RegistryReadDword(std::string_view key, std::string_view name);

// Loads the file at RegistryPath() (missing: empty), applies the change and
// writes the file beside and renames it over; false when it cannot be read
// or written (the file is then unchanged).
bool RegistryUpdate(const std::function<void(RegistryFile&)>& change);

}  // namespace platform

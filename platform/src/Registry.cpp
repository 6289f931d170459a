/*
 * Reads and rewrites a registry kept as an INI text file. Parse turns the text into a flat list of
 * entries, each with its full backslash-separated key, a name and a value; there is no tree, so a
 * key exists only while some entry lies at or below it. Lookups walk that list and compare names
 * without regard to ASCII case. The RegistryRead functions load the file anew at each call, while
 * RegistryUpdate loads it, lets the caller change the entries, and puts the new text in place by
 * renaming a temporary file.
 */
#include "platform/Registry.h"
#include "platform/RegularFile.h"

#include "platform/Folders.h"
#include "platform/TempNames.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace platform {
namespace {

std::string_view Trim(std::string_view s) {
    const char* space = " \t\r\f\v";
    size_t first = s.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(space) - first + 1);
}

// Takes off one pair of quotes at most, so blanks inside them survive and a lone quote character
// stays as it is.
std::string_view Unquote(std::string_view s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        return s.substr(1, s.size() - 2);
    return s;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

std::optional<uint32_t> ParseNumber(std::string_view digits, int base) {
    if (digits.empty())
        return std::nullopt;
    uint32_t value = 0;
    // from_chars takes no sign, blank or 0x prefix here and reports a value too large for 32 bits;
    // the end check refuses trailing text, so "12a" in base 10 gives nothing.
    auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (err != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<RegistryFile> RegistryFile::Load(const std::string& path) {
    // A FIFO or device named by DRAVO_REGISTRY is refused, never waited on.
    std::string text;
    if (ReadRegularFile(path, text, kMaxFileSize) != RegularFileStatus::Ok)
        return std::nullopt;
    return Parse(text);
}

RegistryFile RegistryFile::Parse(std::string_view text) {
    RegistryFile file;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::optional<std::string> key;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // A broken section header leaves the entries below it unreachable.
            key.reset();
            // The line has at least two characters here, since a lone "[" does not end in "]";
            // "[]" gives an empty key rather than none.
            if (line.back() == ']')
                key = std::string(Trim(line.substr(1, line.size() - 2)));
            continue;
        }
        // The first equals sign divides the line, so "a = b=c" gives the value "b=c". Entries
        // before any header are dropped.
        size_t eq = line.find('=');
        if (!key || eq == std::string_view::npos)
            continue;
        std::string_view name = Unquote(Trim(line.substr(0, eq)));
        if (name.empty())
            continue;
        file.m_entries.push_back({*key, std::string(name), std::string(Unquote(Trim(line.substr(eq + 1))))});
    }
    return file;
}

std::optional<std::string> RegistryFile::GetString(std::string_view key, std::string_view name) const {
    // With duplicates the first entry wins, and SetString changes that same one.
    for (const Entry& e : m_entries)
        if (SameName(e.key, key) && SameName(e.name, name))
            return e.value;
    return std::nullopt;
}

bool RegistryFile::HasKey(std::string_view key) const {
    for (const Entry& e : m_entries) {
        std::string_view k = e.key;
        if (SameName(k, key))
            return true;
        // The backslash test keeps "AB" from counting as lying under "A", while "A\B" does.
        if (k.size() > key.size() && k[key.size()] == '\\' && SameName(k.substr(0, key.size()), key))
            return true;
    }
    return false;
}

std::vector<std::string> RegistryFile::SubkeyNames(std::string_view key) const {
    std::vector<std::string> names;
    for (const Entry& e : m_entries) {
        std::string_view k = e.key;
        if (k.size() <= key.size() + 1 || k[key.size()] != '\\' || !SameName(k.substr(0, key.size()), key))
            continue;
        // For key "Soft" and entry key "Soft\App\Ver" this is "App\Ver", and the name becomes
        // "App".
        std::string_view rest = k.substr(key.size() + 1);
        std::string name(rest.substr(0, rest.find('\\')));
        bool seen = false;
        // Each child is listed once, in the spelling met first, even if later entries differ in
        // case.
        for (const std::string& n : names)
            seen = seen || SameName(n, name);
        if (!seen && !name.empty())
            names.push_back(std::move(name));
    }
    return names;
}

std::optional<uint32_t> RegistryFile::GetDword(std::string_view key, std::string_view name) const {
    std::optional<std::string> text = GetString(key, name);
    if (!text)
        return std::nullopt;
    std::string_view v = *text;
    // "dword:0000001f" gives 31, as does "0x1F"; at most eight hex digits may follow the dword
    // prefix. Text with neither prefix is read as decimal.
    if (v.size() > 6 && SameName(v.substr(0, 6), "dword:")) {
        v.remove_prefix(6);
        return v.size() <= 8 ? ParseNumber(v, 16) : std::nullopt;
    }
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X'))
        return ParseNumber(v.substr(2), 16);
    return ParseNumber(v, 10);
}

std::string RegistryPath() {
    const char* env = std::getenv("DRAVO_REGISTRY");
    if (env && env[0])
        return env;
    std::string prefix = InstallPrefix();
    return (prefix == "/" ? "" : prefix) + "/etc/registry.ini";
}

std::optional<std::string> RegistryReadString(std::string_view key, std::string_view name) {
    std::optional<RegistryFile> file = RegistryFile::Load(RegistryPath());
    if (!file)
        return std::nullopt;
    return file->GetString(key, name);
}

std::optional<uint32_t> RegistryReadDword(std::string_view key, std::string_view name) {
    std::optional<RegistryFile> file = RegistryFile::Load(RegistryPath());
    if (!file)
        return std::nullopt;
    return file->GetDword(key, name);
}

}  // namespace platform

namespace platform {

void RegistryFile::SetString(std::string_view key, std::string_view name, std::string_view value) {
    for (Entry& e : m_entries) {
        if (SameName(e.key, key) && SameName(e.name, name)) {
            e.value = std::string(value);
            return;
        }
    }
    m_entries.push_back({std::string(key), std::string(name), std::string(value)});
}

bool RegistryFile::DeleteValue(std::string_view key, std::string_view name) {
    size_t before = m_entries.size();
    // Removes every duplicate, or a later one hidden behind the first would show up in GetString.
    std::erase_if(m_entries, [&](const Entry& e) { return SameName(e.key, key) && SameName(e.name, name); });
    return m_entries.size() != before;
}

void RegistryFile::DeleteKeyTree(std::string_view key) {
    std::erase_if(m_entries, [&](const Entry& e) {
        std::string_view k = e.key;
        return SameName(k, key) ||
               (k.size() > key.size() && k[key.size()] == '\\' && SameName(k.substr(0, key.size()), key));
    });
}

std::string RegistryFile::Text() const {
    std::string out;
    // Entries of one key may lie apart in the list; with keys A, B, a the output has [A] with both
    // its entries, then [B].
    std::vector<bool> written(m_entries.size(), false);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (written[i])
            continue;
        out += "[" + m_entries[i].key + "]\n";
        for (size_t j = i; j < m_entries.size(); ++j) {
            if (!written[j] && SameName(m_entries[j].key, m_entries[i].key)) {
                // The quotes keep blanks at either end of the value through the Trim in Parse.
                out += m_entries[j].name + " = \"" + m_entries[j].value + "\"\n";
                written[j] = true;
            }
        }
    }
    return out;
}

bool RegistryUpdate(const std::function<void(RegistryFile&)>& change) {
    const std::string path = RegistryPath();
    RegistryFile file;
    // Only a missing file starts empty; one that exists but cannot be loaded stops the update, so
    // its contents are not overwritten.
    if (ProbeRegularFile(path) != RegularFileStatus::Missing) {
        std::optional<RegistryFile> loaded = RegistryFile::Load(path);
        if (!loaded)
            return false;
        file = std::move(*loaded);
    }
    change(file);
    const std::string text = file.Text();
    size_t slash = path.find_last_of('/');
    std::error_code ec;
    int fd = -1;
    // The temporary file is made in the target's folder because rename cannot cross file systems.
    const std::string temp = CreateTempFile(slash == std::string::npos ? "." : path.substr(0, slash),
                                            ".registry-", ec, &fd);
    if (temp.empty())
        return false;
    FILE* out = fdopen(fd, "wb");
    if (out == nullptr) {
        close(fd);
        std::remove(temp.c_str());
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // fflush and fclose stand before "&& ok" so that they run even after a failure, and late write
    // errors count too.
    ok = std::fflush(out) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace platform

/*
 * Looks up and changes single keys in INI text, either from a text already in memory or from a
 * file named by an ANSI path. FindIniKey is the one parser: it returns byte offsets into the text,
 * which the getters use to copy a value out and IniSetInText uses to splice a new one in. The
 * typed getters go through IniGetString with a small local buffer, then convert what it copied.
 * The typed writers format their value and pass it to IniWriteString, which reads, edits and
 * replaces the file under one lock.
 */
#include "MainIni.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/CLocale.h"
#include "platform/RegularFile.h"
#include "settings_env/FileIO.h"

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
// Line ends count as blanks here, so skipping blanks after a header also passes empty lines.
bool IsIniSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
char UpperAsciiByte(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Folds only a to z; bytes of 0x80 and above must match exactly, whatever the code page. The size
// test comes first, so the loop can index both views by one counter.
bool SameNameNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAsciiByte(a[i]) != UpperAsciiByte(b[i]))
            return false;
    return true;
}

// Offsets into the searched text, valid only while that text is unchanged. npos marks a part that
// was not found, since 0 could be a real offset. With the section found but not the key, bodyStart
// is where a new key can be inserted.
struct IniHit {
    std::size_t bodyStart = std::string_view::npos;  // of the last section of the name seen
    std::size_t valueStart = std::string_view::npos;
    std::size_t valueEnd = 0;
    bool sectionFound() const { return bodyStart != std::string_view::npos; }
    bool keyFound() const { return valueStart != std::string_view::npos; }
};

// Looks [section] key up: the first section of that name holding the key wins.
IniHit FindIniKey(std::string_view text, std::string_view section, std::string_view key)
{
    // For "[a]\r\nx=1" and key x, bodyStart is 5, valueStart 7 and valueEnd 8, so the value is the
    // one byte "1". The line end stays outside the value, which lets a writer replace the value
    // without touching it.
    IniHit hit;
    const std::size_t n = text.size();
    std::size_t pos = 0;
    while (pos < n) {
        // pos is at a line start.
        if (text[pos] == '[') {
            // A header's name ends at its "]"; one without "]" on its line ends
            // at the line end, so that it cannot swallow the sections below it.
            std::size_t lineEnd = pos + 1;
            while (lineEnd < n && !IsLineEnd(text[lineEnd]))
                ++lineEnd;
            // The search for "]" runs over the whole text, so a hit beyond lineEnd belongs to a
            // later line and is dropped.
            std::size_t close = text.find(']', pos + 1);
            if (close == std::string_view::npos || close > lineEnd)
                close = std::string_view::npos;
            std::size_t nameEnd = close == std::string_view::npos ? lineEnd : close;
            std::string_view name = text.substr(pos + 1, nameEnd - pos - 1);
            std::size_t body = close == std::string_view::npos ? lineEnd : close + 1;
            // Skips blanks and empty lines after the header, so body is the first entry, the next
            // header or the end of the text. An entry on the header's own line, as in "[a]x=1", is
            // therefore read too.
            while (body < n && IsIniSpace(text[body]))
                ++body;
            // For another section only its first body line is skipped here; the outer loop passes
            // over the rest line by line. If body is already at a "[", pos must stay there, or
            // that header would be missed.
            if (!SameNameNoCase(name, section)) {
                pos = body;
                // skip to the next line start (the body may begin on the header's line)
                if (pos < n && text[pos] != '[') {
                    while (pos < n && !IsLineEnd(text[pos]))
                        ++pos;
                    if (pos < n)
                        ++pos;
                }
                continue;
            }
            hit.bodyStart = body;
            std::size_t line = body;
            // The section ends at a line whose first byte is "[". A "[" after leading blanks, or
            // inside a value, does not end it.
            while (line < n && text[line] != '[') {
                std::size_t end = line;
                while (end < n && !IsLineEnd(text[end]))
                    ++end;
                std::string_view entry = text.substr(line, end - line);
                // An empty entry is a blank line or the gap between "\r" and "\n", as the scan
                // steps over one line-end byte at a time. A ";" marks a comment only as the first
                // byte.
                if (!entry.empty() && entry[0] != ';') {
                    std::size_t eq = entry.find('=');
                    // The first "=" splits the line, so a value may hold further "=" signs. A line
                    // starting with "=" has no key and is passed over. Blanks belong to the key:
                    // "x =1" does not match "x".
                    if (eq != std::string_view::npos && eq > 0 && SameNameNoCase(entry.substr(0, eq), key)) {
                        hit.valueStart = line + eq + 1;
                        hit.valueEnd = end;
                        return hit;
                    }
                }
                line = end < n ? end + 1 : n;
            }
            // The key was not in this section, but a later one of the same name may hold it, so
            // the search goes on from the next header.
            pos = line;
            continue;
        }
        // Reached for lines before the first header and for the remaining lines of sections that
        // did not match.
        while (pos < n && !IsLineEnd(text[pos]))
            ++pos;
        if (pos < n)
            ++pos;
    }
    return hit;
}

void CopyCut(char* destination, std::size_t capacity, std::string_view value)
{
    // A zero capacity must leave here, since capacity - 1 below would wrap to a huge count.
    if (destination == nullptr || capacity == 0)
        return;
    // One byte is kept for the terminator: with capacity 4, "hello" becomes "hel". The cut counts
    // bytes, not characters.
    std::size_t count = value.size() < capacity - 1 ? value.size() : capacity - 1;
    std::memcpy(destination, value.data(), count);
    destination[count] = 0;
}

// Folds a null path, an empty one and one that cannot be converted into a single empty answer, so
// callers have one case to test.
std::optional<std::string> SystemPathOf(const char* path)
{
    if (path == nullptr || path[0] == 0)
        return std::nullopt;
    auto system = AnsiToSystemPath(path);
    if (!system || system->empty())
        return std::nullopt;
    return system;
}

// A missing file is a plain failure here. IniWriteString calls ReadRegularFile itself because it
// must tell a missing file from an unreadable one.
bool ReadIniFile(const std::string& systemPath, std::string& out)
{
    return platform::ReadRegularFile(systemPath, out, kMainIniMaxBytes) == platform::RegularFileStatus::Ok;
}

bool HasLineBreakOrNul(const char* text)
{
    for (; *text; ++text)
        if (IsLineEnd(*text))
            return true;
    return false;
}

}  // namespace

int ReadWholeFile(const char* path, char** buffer, std::size_t* length)
{
    // Cleared before any test, so each failure return leaves a length of 0.
    if (length != nullptr)
        *length = 0;
    auto system = SystemPathOf(path);
    std::string bytes;
    if (!system || buffer == nullptr || !ReadIniFile(*system, bytes))
        return 0;
    // calloc zeroes the extra byte, which becomes the terminator, and an empty file still gets a
    // one-byte block. The length may count zero bytes inside the file, while users of the text as
    // a C string stop at the first one.
    char* block = static_cast<char*>(std::calloc(bytes.size() + 1, 1));
    if (block == nullptr)
        return 0;
    std::memcpy(block, bytes.data(), bytes.size());
    *buffer = block;
    if (length != nullptr)
        *length = bytes.size();
    return 1;
}

void FreeFileBuffer(char** buffer)
{
    // A null buffer is accepted and the pointer is cleared after the free, so a second call does
    // nothing.
    if (buffer == nullptr || *buffer == nullptr)
        return;
    std::free(*buffer);
    *buffer = nullptr;
}

int IniGetString(const char* section, const char* key, char* destination, std::size_t capacity,
                 const char* defaultValue, const char* text)
{
    if (text == nullptr || section == nullptr || key == nullptr)
        return 0;
    // The text is taken up to its terminator, and the offsets in the hit refer to that same view.
    IniHit hit = FindIniKey(text, section, key);
    if (hit.keyFound()) {
        CopyCut(destination, capacity, std::string_view(text).substr(hit.valueStart, hit.valueEnd - hit.valueStart));
        return 1;
    }
    if (defaultValue != nullptr)
        CopyCut(destination, capacity, defaultValue);
    return 0;
}

int IniGetStringFromFile(const char* section, const char* key, char* destination, std::size_t capacity,
                         const char* defaultValue, const char* path)
{
    char* text = nullptr;
    std::size_t length = 0;
    int found = 0;
    if (ReadWholeFile(path, &text, &length) == 1 && section != nullptr && key != nullptr) {
        // Built from the pointer alone, so the search stops at the first zero byte even if the
        // file goes on after it.
        IniHit hit = FindIniKey(std::string_view(text), section, key);
        // Without a destination to fill, a key that exists still counts as not found.
        if (hit.keyFound() && destination != nullptr && capacity > 0) {
            // The whole capacity is zeroed, not only the byte after the value, so nothing of the
            // old content remains behind a short value.
            std::memset(destination, 0, capacity);
            CopyCut(destination, capacity, std::string_view(text + hit.valueStart, hit.valueEnd - hit.valueStart));
            found = 1;
        }
    }
    // Also reached when the file could not be read, so the default covers both a missing file and
    // a missing key.
    if (!found && defaultValue != nullptr)
        CopyCut(destination, capacity, defaultValue);
    FreeFileBuffer(&text);
    return found;
}

int IniGetInt(const char* section, const char* key, int defaultValue, const char* text)
{
    char value[32] = {};
    // The value is cut to 31 bytes. The default is for a missing key only: a value without digits,
    // such as "abc", is found and reads as 0.
    if (IniGetString(section, key, value, sizeof value, nullptr, text) != 1)
        return defaultValue;
    // atoi's reading, without its undefined overflow: leading blanks, a sign, digits.
    const char* p = value;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // Unsigned arithmetic wraps at 2 to the 32nd instead of overflowing: "4294967297" gives 1 and
    // "4294967295" gives -1.
    uint32_t n = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        n = n * 10u + static_cast<uint32_t>(*p - '0');
    // The sign is applied while still unsigned, so "-2147483648" is reached without a signed
    // overflow.
    return static_cast<int>(negative ? 0u - n : n);
}

bool IniGetBool(const char* section, const char* key, bool defaultValue, const char* text)
{
    char value[32] = {};
    if (IniGetString(section, key, value, sizeof value, nullptr, text) != 1)
        return defaultValue;
    // The match covers the whole value, so "TRUE " with a trailing blank is false.
    return SameNameNoCase(value, "TRUE") || std::strcmp(value, "1") == 0;
}

double IniGetReal(const char* section, const char* key, int defaultValue, const char* text)
{
    char value[32] = {};
    if (IniGetString(section, key, value, sizeof value, nullptr, text) != 1)
        return defaultValue;
    // strtod takes its decimal sign from the locale. Where that is a comma, "2.5" would stop at
    // the point and read as 2.
    platform::ScopedCLocale c;
    return std::strtod(value, nullptr);
}

void IniSetInText(const char* text, std::size_t length, const char* section, const char* key, const char* value,
                  char** out, std::size_t* outLength)
{
    // A null text counts as empty whatever length is given, so the result is then just the new
    // section.
    std::string_view old(text != nullptr ? text : "", text != nullptr ? length : 0);
    IniHit hit = FindIniKey(old, section, key);
    std::string result;
    if (hit.keyFound()) {
        // Only the bytes between "=" and the line end are exchanged; what stands before and after
        // is copied as it was.
        result.append(old.substr(0, hit.valueStart)).append(value).append(old.substr(hit.valueEnd));
    } else if (hit.sectionFound()) {
        // The new key becomes the first entry of the section: setting y to 2 in "[a]\r\nx=1" gives
        // "[a]\r\ny=2\r\nx=1". With several sections of that name, it goes into the last one.
        result.append(old.substr(0, hit.bodyStart));
        // A header at the very end of the text gets its line end first.
        if (hit.bodyStart == old.size() && !old.empty() && !IsLineEnd(old.back()))
            result.append("\r\n");
        result.append(key).append("=").append(value).append("\r\n");
        result.append(old.substr(hit.bodyStart));
    } else {
        result.append(old);
        // Added even when the text already ends in a line end, which then leaves a blank line
        // before the new header.
        if (!old.empty())
            result.append("\r\n");
        result.append("[").append(section).append("]\r\n").append(key).append("=").append(value).append("\r\n");
    }
    *out = static_cast<char*>(std::malloc(result.size() + 1));
    // A null *out is the only failure sign. Otherwise the caller owns a malloc block and releases
    // it with free.
    if (*out == nullptr) {
        *outLength = 0;
        return;
    }
    std::memcpy(*out, result.data(), result.size());
    (*out)[result.size()] = 0;
    *outLength = result.size();
}

int IniWriteString(const char* section, const char* key, const char* value, const char* path)
{
    if (section == nullptr || key == nullptr || value == nullptr || section[0] == 0 || key[0] == 0)
        return 0;
    // A line break would let a value add keys or sections of its own.
    if (HasLineBreakOrNul(section) || HasLineBreakOrNul(key) || HasLineBreakOrNul(value) ||
        std::strchr(key, '=') != nullptr || std::strchr(section, ']') != nullptr)
        return 0;
    auto system = SystemPathOf(path);
    if (!system)
        return 0;
    // Taken before the read and held until the return, so the edit is based on the text that is
    // then replaced. Locking only around the replace would let another writer's key be lost in
    // between.
    FileWriteLock lock(*system);
    std::string old;
    platform::RegularFileStatus status = platform::ReadRegularFile(*system, old, kMainIniMaxBytes);
    // A missing file goes on with an empty text, and the write then creates it with one section
    // and one key.
    if (status != platform::RegularFileStatus::Ok && status != platform::RegularFileStatus::Missing)
        return 0;  // a FIFO, a folder, an oversized or unreadable file is left alone
    // The text ends at its first zero byte, as the readers see it.
    old.resize(std::strlen(old.c_str()));
    char* updated = nullptr;
    std::size_t updatedLength = 0;
    IniSetInText(old.data(), old.size(), section, key, value, &updated, &updatedLength);
    if (updated == nullptr)
        return 0;
    bool ok = ReplaceFileAtomically(*system, std::string_view(updated, updatedLength));
    std::free(updated);
    return ok ? 1 : 0;
}

int IniWriteInt(const char* section, const char* key, int32_t value, const char* path)
{
    // The longest value, "-2147483648", needs 12 bytes with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    IniWriteString(section, key, text, path);
    return 0;
}

void FormatIniReal(double value, char* out, std::size_t capacity)
{
    // Keeps the decimal sign a point, matching what IniGetReal reads back. Three digits lose
    // precision: 1234.5 is written as "1.23e+03".
    platform::ScopedCLocale c;
    std::snprintf(out, capacity, "%.3g", value);
}

int IniWriteReal(const char* section, const char* key, double value, const char* path)
{
    char text[32];
    FormatIniReal(value, text, sizeof text);
    IniWriteString(section, key, text, path);
    return 0;
}

int IniWriteBool(const char* section, const char* key, bool value, const char* path)
{
    // Writes the words that IniGetBool reads back as true and false.
    IniWriteString(section, key, value ? "TRUE" : "FALSE", path);
    return 0;
}

/*
 * Edits INI files as a list of lines, so whatever a change does not touch keeps its place.
 * CProfileText turns the bytes into lines, finds sections and keys by scanning them, and writes
 * them back in the encoding it found. The reading functions load the file and fall back to the
 * default value. The writing functions share EditProfileFile, which holds the file's lock across
 * load, edit and save, and saves only when the edit succeeded and there is something to write.
 */
#include "settings_env/ProfileFile.h"

#include <optional>

#include "platform/CodePage.h"
#include "settings_env/DataFolders.h"
#include "settings_env/FileIO.h"
#include "settings_env/ProfileText.h"

namespace {

char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// Only ASCII letters are folded; any other character must match exactly, so names differing in the
// case of an accented letter are different.
bool SameName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    return true;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Returns a view into the caller's text, as do the names and values that HeaderName and KeyLine
// hand out. Those views end with the line they came from, so they must not be kept across a change
// to m_lines.
std::u16string_view Trim(std::u16string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The section name of a header line, or false for another line.
bool HeaderName(std::u16string_view line, std::u16string_view& name)
{
    line = Trim(line);
    if (line.empty() || line.front() != u'[')
        return false;
    std::size_t close = line.find(u']');
    if (close == std::u16string_view::npos)
        return false;
    // Text after the first ']' is ignored and blanks inside the brackets are dropped: "[ Main ] x"
    // names the section "Main".
    name = Trim(line.substr(1, close - 1));
    return true;
}

// Splits at the first '=', so "a=b=c" gives key "a" and value "b=c". Lines whose first non-blank
// character is ';' are comments, even when they contain '='.
bool KeyLine(std::u16string_view line, std::u16string_view& key, std::u16string_view& value)
{
    std::u16string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == u';')
        return false;
    std::size_t eq = line.find(u'=');
    if (eq == std::u16string_view::npos)
        return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

// Cuts text to fewer than maxUnits units, never inside a surrogate pair.
std::u16string Cut(std::u16string_view text, std::size_t maxUnits)
{
    if (maxUnits == 0)
        return {};
    // One unit is reserved for a terminator, so a limit of 10 returns at most 9 units. When the
    // cut would fall after a high surrogate, that unit goes too: 'a' plus a pair, limited to 3,
    // gives n = 2, then 1, leaving "a".
    std::size_t n = std::min(text.size(), maxUnits - 1);
    if (n < text.size() && n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF)
        --n;
    return std::u16string(text.substr(0, n));
}

bool HasLineBreak(std::u16string_view text)
{
    return text.find_first_of(u"\r\n") != std::u16string_view::npos;
}

}  // namespace

// ---- CProfileText ----

int CProfileText::Load(std::u16string_view path)
{
    // Everything is reset first, so an object can be loaded again and a failed load leaves no
    // lines of the earlier file.
    m_lines.clear();
    m_encoding = Encoding::Ansi;
    m_loaded = false;
    auto system = ToSystemPath(path);
    if (!system || system->empty() || path.size() >= kSettingsMaxPath)
        return kProfileBadArgument;
    std::string bytes;
    switch (ReadWholeFileBytes(*system, bytes)) {
    case FileReadResult::Ok: break;
    // Success with m_loaded still false: a caller can fill the empty text and save it as a new
    // file.
    case FileReadResult::Missing: return kProfileOk;
    case FileReadResult::TooLarge: return kProfileTooLarge;
    default: return kProfileIoError;
    }
    m_loaded = true;
    std::u16string text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        m_encoding = Encoding::Utf16;
        // Units are stored low byte first, so 41 00 becomes 0x0041. An odd byte at the end is
        // dropped.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8));
    } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        m_encoding = Encoding::Utf8;
        text = platform::Utf8ToUtf16(std::string_view(bytes).substr(3)).value_or(u"");
    } else {
        text = platform::AnsiToUtf16(bytes).value_or(u"");
    }
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find_first_of(u"\r\n", pos);
        if (end == std::u16string::npos) {
            if (pos < text.size())
                m_lines.emplace_back(text.substr(pos));
            break;
        }
        m_lines.emplace_back(text.substr(pos, end - pos));
        // CR LF counts as one break, a lone CR or LF as one each. For "a\r\n" the break is at 1
        // and pos becomes 3, the end of the text, so no empty line is added after the last break.
        pos = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    }
    return kProfileOk;
}

int CProfileText::Save(std::u16string_view path, FileDurability durability) const
{
    auto system = ToSystemPath(path);
    if (!system || system->empty() || path.size() >= kSettingsMaxPath)
        return kProfileBadArgument;
    std::u16string text;
    // Each line is written with CR LF, so a file that used bare LF is converted by its first saved
    // change, and a last line without a break gains one.
    for (const std::u16string& line : m_lines) {
        text += line;
        text += u"\r\n";
    }
    std::string bytes;
    if (m_encoding == Encoding::Utf16) {
        bytes = "\xFF\xFE";
        for (char16_t c : text) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
    } else if (m_encoding == Encoding::Utf8) {
        bytes = "\xEF\xBB\xBF" + platform::Utf16ToUtf8(text).value_or("");
    } else {
        bytes = platform::Utf16ToAnsi(text).value_or("");
    }
    return ReplaceFileAtomically(*system, bytes, durability) ? kProfileOk : kProfileIoError;
}

std::size_t CProfileText::FindSection(std::u16string_view section) const
{
    // The first matching header wins; a later section of the same name is neither read nor
    // changed.
    std::u16string_view name;
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (HeaderName(m_lines[i], name) && SameName(name, section))
            return i;
    return npos;
}

// Returns the index just past the section: the next header, or the line count for the last
// section. `header` must be a found index, since npos + 1 wraps to 0 and would scan from the top
// of the file.
std::size_t CProfileText::SectionEnd(std::size_t header) const
{
    std::u16string_view name;
    std::size_t i = header + 1;
    while (i < m_lines.size() && !HeaderName(m_lines[i], name))
        ++i;
    return i;
}

std::size_t CProfileText::FindKey(std::size_t header, std::u16string_view key) const
{
    std::u16string_view k, v;
    for (std::size_t i = header + 1, end = SectionEnd(header); i < end; ++i)
        if (KeyLine(m_lines[i], k, v) && SameName(k, key))
            return i;
    return npos;
}

bool CProfileText::Get(std::u16string_view section, std::u16string_view key, std::u16string& value) const
{
    std::size_t header = FindSection(section);
    if (header == npos)
        return false;
    std::size_t line = FindKey(header, key);
    if (line == npos)
        return false;
    std::u16string_view k, v;
    KeyLine(m_lines[line], k, v);
    // At least two characters are required, so a value that is a single quote mark stays as it is.
    // Only one pair is removed, and blanks inside the quotes survive.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    value.assign(v);
    return true;
}

int CProfileText::Set(std::u16string_view section, std::u16string_view key, std::u16string_view value)
{
    // A line break inside any of these would split into extra lines on the next load and could
    // form a new key or section.
    if (section.empty() || HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value))
        return kProfileBadArgument;
    std::u16string line = std::u16string(key) + u"=" + std::u16string(value);
    std::size_t header = FindSection(section);
    if (header == npos) {
        m_lines.push_back(u"[" + std::u16string(section) + u"]");
        m_lines.push_back(line);
        return kProfileOk;
    }
    std::size_t at = FindKey(header, key);
    if (at != npos) {
        m_lines[at] = line;
        return kProfileOk;
    }
    // After the last non-blank line of the section.
    std::size_t end = SectionEnd(header);
    // Keeps the blank lines that separate sections below the new key. With "[A]", "x=1", "", "[B]"
    // the end moves from 3 to 2, so the key follows "x=1". The bound keeps it below the header.
    while (end > header + 1 && Trim(m_lines[end - 1]).empty())
        --end;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(end), line);
    return kProfileOk;
}

void CProfileText::DeleteKey(std::u16string_view section, std::u16string_view key)
{
    std::size_t header = FindSection(section);
    if (header == npos)
        return;
    std::size_t at = FindKey(header, key);
    if (at != npos)
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(at));
}

void CProfileText::EraseSection(std::u16string_view section)
{
    std::size_t header = FindSection(section);
    if (header == npos)
        return;
    // The range runs to the next header, so comments and blank lines inside the section go as
    // well.
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(header),
                  m_lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
}

// ---- free functions ----

std::u16string GetProfileText(std::u16string_view path, std::u16string_view section, std::u16string_view key,
                              std::u16string_view defaultValue, std::size_t maxUnits)
{
    CProfileText file;
    if (file.Load(path) != kProfileOk)
        return Cut(defaultValue, maxUnits);
    return GetProfileText(file, section, key, defaultValue, maxUnits);
}

std::u16string GetProfileText(const CProfileText& file, std::u16string_view section, std::u16string_view key,
                              std::u16string_view defaultValue, std::size_t maxUnits)
{
    std::u16string value;
    // A key that exists with an empty value gives empty text, not the default.
    if (file.Get(section, key, value))
        return Cut(value, maxUnits);
    return Cut(defaultValue, maxUnits);
}

namespace {

// Loads the file under its write lock (Message.ini and dirtpl.map have
// writers in several processes), applies `edit` and saves it. An edit that
// leaves an existing file's text as it was writes nothing: replacing the file
// by the same text (every job's "Success=1" in Message.ini) would only cost a
// new file, a rename and the old file's blocks freed.
template <class Edit>
int EditProfileFile(std::u16string_view path, FileDurability durability, Edit&& edit)
{
    std::optional<std::string> systemPath = ToSystemPath(path);
    // Declared before the load and released on return, so it covers the save too. A path that does
    // not convert gets no lock and is refused by Load.
    std::optional<FileWriteLock> lock;
    if (systemPath && !systemPath->empty())
        lock.emplace(*systemPath);
    CProfileText file;
    // Stopping here keeps a file that is too large or unreadable from being replaced by the empty
    // text of a failed load.
    if (int rc = file.Load(path); rc != kProfileOk)
        return rc;
    const CProfileText before = file;
    if (int rc = edit(file); rc != kProfileOk)
        return rc;
    // The lock may just have created the file empty. Removing a key from it then changes nothing
    // and returns here, and the lock's destructor deletes the empty file.
    if (file.Loaded() && file.SameText(before))
        return kProfileOk;
    return file.Save(path, durability);
}

}  // namespace

int WriteProfileText(std::u16string_view path, std::u16string_view section, const char16_t* key,
                     const char16_t* value, FileDurability durability)
{
    if (section.empty())
        return kProfileBadArgument;
    return EditProfileFile(path, durability, [&](CProfileText& file) {
        if (!key)
            file.EraseSection(section);
        else if (!value)
            file.DeleteKey(section, key);
        else
            return file.Set(section, key, value);
        // The cast gives both returns of the lambda the type int, as its deduced return type
        // requires.
        return int(kProfileOk);
    });
}

int WriteProfileTexts(std::u16string_view path, std::u16string_view section,
                      std::span<const ProfileEntry> entries, FileDurability durability)
{
    if (section.empty())
        return kProfileBadArgument;
    // Null keys are refused before the lock is taken, so a bad call neither waits nor creates a
    // file.
    for (const ProfileEntry& entry : entries)
        if (!entry.key)
            return kProfileBadArgument;
    return EditProfileFile(path, durability, [&](CProfileText& file) {
        // The entries change only the text in memory. If one is refused, EditProfileFile returns
        // before saving and the earlier ones are dropped with it. When a key is repeated, the last
        // entry decides.
        for (const ProfileEntry& entry : entries) {
            if (!entry.value)
                file.DeleteKey(section, entry.key);
            else if (int rc = file.Set(section, entry.key, entry.value); rc != kProfileOk)
                return rc;
        }
        return int(kProfileOk);
    });
}

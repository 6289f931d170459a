/*
 * Holds an INI file in memory as sections of keys and converts between that form and the file's
 * text. Loading reads the bytes, deciphers them if asked and parses lines into the maps; reads and
 * writes of values then touch only memory until UpdateFile or SaveToFile builds the text again.
 * The typed readers and writers of CCustomIniFile go through ReadString and WriteString, which
 * CMemIniFile supplies. Lookups ignore ASCII case because the maps are indexed by upper-cased
 * names, while the objects keep their original spelling.
 */
#include "settings/IniFile.h"

#include <cstring>

#include "IniValueText.h"
#include "platform/CodePage.h"
#include "settings/IniCipher.h"
#include "settings_env/FileIO.h"

using namespace settings_detail;

namespace {

bool IsDoubleByteCodePage(unsigned page)
{
    return page == 936 || page == 950 || page == 932 || page == 949;
}

// Cuts an ANSI text to at most `limit` bytes without splitting a character.
std::size_t AnsiCut(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    unsigned page = platform::GetAnsiCodePage();
    if (page == 65001) {
        // In UTF-8 a byte of the form 10xxxxxx continues a character, so the cut moves back until
        // the first dropped byte starts one. With a limit of 4 and a three-byte character at bytes
        // 2 to 4, text[4] and text[3] are continuations and the cut falls at 2.
        std::size_t i = limit;
        while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            --i;
        return i;
    }
    if (!IsDoubleByteCodePage(page))
        return limit;
    // A trail byte cannot be told by its value alone, so the scan starts at the beginning and
    // steps over whole characters. With a limit of 3, two double-byte characters end at 2 and 4,
    // and the cut stays at 2.
    std::size_t i = 0;
    while (i < limit) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t step = c >= 0x81 && c <= 0xFE && i + 1 < text.size() ? 2 : 1;
        if (i + step > limit)
            break;
        i += step;
    }
    return i;
}

// Replaces from left to right without looking again at inserted text. `from` must not be empty: an
// empty search matches at `pos` and the loop would never advance.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (;;) {
        std::size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos)
            break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

}  // namespace

// ---- CIniKey, CIniSection ----

CIniKey::CIniKey(std::string name, std::string value) : m_name(std::move(name)), m_value(std::move(value)) {}
CIniKey::~CIniKey() = default;

CIniSection::CIniSection(std::string name) : m_name(std::move(name)) {}
CIniSection::~CIniSection() = default;

// An existing key keeps the name it was first given and only its value changes, so setting "PATH"
// after "Path" still lists "Path".
void CIniSection::SetValue(const std::string& key, const std::string& value)
{
    std::string upper = UpperAscii(key);
    auto it = m_keys.find(upper);
    if (it != m_keys.end())
        it->second->SetValue(value);
    else
        m_keys.emplace(std::move(upper), std::make_unique<CIniKey>(key, value));
}

const CIniKey* CIniSection::FindKey(const std::string& key) const
{
    auto it = m_keys.find(UpperAscii(key));
    return it == m_keys.end() ? nullptr : it->second.get();
}

bool CIniSection::DeleteKey(const std::string& key)
{
    return m_keys.erase(UpperAscii(key)) != 0;
}

void CIniSection::GetKeyNames(IniStringList& out) const
{
    for (const auto& [upper, key] : m_keys)
        out.push_back(key->GetName());
}

void CIniSection::GetKeyLines(IniStringList& out) const
{
    for (const auto& [upper, key] : m_keys)
        out.push_back(key->GetName() + "=" + key->GetValue());
}

// ---- CCustomIniFile ----

CCustomIniFile::CCustomIniFile(const char* path, int saveOnDestroy, int encrypted)
    : m_saveOnDestroy(saveOnDestroy), m_encrypted(encrypted)
{
    if (path && *path && std::strlen(path) <= kIniMaxPathBytes) {
        m_path = path;
        m_pathValid = true;
    }
    FileIsWritable();
}

CCustomIniFile::~CCustomIniFile() = default;

void CCustomIniFile::FileIsWritable()
{
    m_readOnly = 0;
    if (!m_pathValid)
        return;
    if (auto system = AnsiToSystemPath(m_path); system && IsReadOnlyFile(*system))
        m_readOnly = 1;
}

int CCustomIniFile::ReadInteger(const char* section, const char* key, int defaultValue)
{
    if (!section || !key)
        return 0;
    const char* text = ReadString(section, key, "", 0);
    // A missing key and an empty value look the same here and both give the default. Text that is
    // present but not a number goes to ParseIniInteger and gives 0 instead.
    if (*text == '\0')
        return defaultValue;
    return ParseIniInteger(text);
}

int CCustomIniFile::WriteInteger(const char* section, const char* key, int value)
{
    if (!section || !key)
        return kIniFailed;
    return WriteString(section, key, std::to_string(value).c_str(), 0);
}

int CCustomIniFile::ReadBool(const char* section, const char* key, int defaultValue)
{
    if (!section || !key)
        return 0;
    const char* text = ReadString(section, key, defaultValue ? "TRUE" : "FALSE", 0);
    // Only the word TRUE in any ASCII case counts as true, so a stored "1" or "yes" reads as 0
    // even when the default is true.
    return UpperAscii(text) == "TRUE" ? 1 : 0;
}

int CCustomIniFile::WriteBool(const char* section, const char* key, int value)
{
    if (!section || !key)
        return kIniFailed;
    return WriteString(section, key, value ? "TRUE" : "FALSE", 0);
}

double CCustomIniFile::ReadFloat(const char* section, const char* key, double defaultValue)
{
    if (!section || !key)
        return 0.0;
    const char* text = ReadString(section, key, "", 0);
    if (*text == '\0')
        return defaultValue;
    return ParseIniFloat(text);
}

int CCustomIniFile::WriteFloat(const char* section, const char* key, double value)
{
    if (!section || !key)
        return kIniFailed;
    // FormatIniFloat keeps six significant digits, so 1234567 is stored as 1.23457e+006 and reads
    // back as 1234570.
    return WriteString(section, key, FormatIniFloat(value).c_str(), 0);
}

// ---- CMemIniFile ----

CMemIniFile::CMemIniFile(const char* path, int saveOnDestroy, int encrypted)
    : CCustomIniFile(path, saveOnDestroy, encrypted)
{
}

CMemIniFile::~CMemIniFile()
{
    // The result of UpdateFile is dropped here, so a caller that needs to know whether the save
    // worked must call it beforehand.
    if (m_saveOnDestroy)
        UpdateFile();
}

CIniSection* CMemIniFile::FindSection(const std::string& name) const
{
    auto it = m_sections.find(UpperAscii(name));
    return it == m_sections.end() ? nullptr : it->second.get();
}

// The map owns the section through a unique_ptr, so the returned pointer survives the adding of
// further sections. It ends with EraseSection, ParseText or a failed decipher in LoadFromFile.
CIniSection* CMemIniFile::FindOrAddSection(const std::string& name)
{
    std::string upper = UpperAscii(name);
    auto it = m_sections.find(upper);
    if (it == m_sections.end())
        it = m_sections.emplace(std::move(upper), std::make_unique<CIniSection>(name)).first;
    return it->second.get();
}

// The result points into m_readBuffer, which the next read overwrites, the typed reads included,
// so callers must copy text they need for longer. An empty stored value is treated like a missing
// one and gives way to the default. With `decodeNewlines` each "%d" becomes a line break, in the
// default text too.
const char* CMemIniFile::ReadString(const char* section, const char* key, const char* defaultValue,
                                    int decodeNewlines)
{
    // Zeroing the whole buffer supplies the terminator after the memcpy, which holds as long as
    // the buffer is larger than kIniMaxValueBytes.
    std::memset(m_readBuffer, 0, sizeof m_readBuffer);
    m_lastReadTruncated = false;
    if (!section || !key)
        return m_readBuffer;
    std::string_view text;
    if (const CIniSection* s = FindSection(section))
        if (const CIniKey* k = s->FindKey(key))
            text = k->GetValue();
    if (text.empty() && defaultValue)
        text = defaultValue;
    std::string decoded;
    if (decodeNewlines) {
        decoded = ReplaceAll(text, "%d", "\r\n");
        text = decoded;
    }
    std::size_t n = AnsiCut(text, kIniMaxValueBytes);
    m_lastReadTruncated = n < text.size();
    if (n > 0)
        std::memcpy(m_readBuffer, text.data(), n);
    return m_readBuffer;
}

int CMemIniFile::WriteString(const char* section, const char* key, const char* value, int encodeNewlines)
{
    if (!section || !key || !value)
        return kIniFailed;
    std::string_view text(value);
    // Both forms of a line break take two bytes, so encoding after the cut cannot push the value
    // over the limit again.
    std::size_t n = AnsiCut(text, kIniMaxValueBytes);
    int result = n < text.size() ? kIniTruncated : kIniOk;
    std::string stored(text.substr(0, n));
    if (encodeNewlines && stored.size() > 2)
        stored = ReplaceAll(stored, "\r\n", "%d");
    FindOrAddSection(section)->SetValue(key, stored);
    return result;
}

int CMemIniFile::ReadSections(IniStringList* list)
{
    if (!list)
        return 0;
    list->clear();
    for (const auto& [upper, section] : m_sections)
        list->push_back(section->GetName());
    return 1;
}

int CMemIniFile::ReadSection(const char* section, IniStringList* list)
{
    if (!section || !list)
        return 0;
    list->clear();
    if (const CIniSection* s = FindSection(section))
        s->GetKeyNames(*list);
    return 1;
}

int CMemIniFile::ReadSectionValues(const char* section, IniStringList* list)
{
    if (!section || !list)
        return 0;
    list->clear();
    if (const CIniSection* s = FindSection(section))
        s->GetKeyLines(*list);
    return 1;
}

int CMemIniFile::EraseSection(const char* section)
{
    if (!section)
        return 0;
    return m_sections.erase(UpperAscii(section)) != 0 ? 1 : 0;
}

int CMemIniFile::DeleteKey(const char* section, const char* key)
{
    if (!section || !key)
        return 0;
    CIniSection* s = FindSection(section);
    if (!s)
        return 1;
    return s->DeleteKey(key) ? 1 : 0;
}

int CMemIniFile::UpdateFile()
{
    // A file that exists but could not be read is not replaced by what little
    // the object holds.
    if (m_readOnly || !m_pathValid || m_loadFailed)
        return kIniFailed;
    return SaveToFile(m_path.c_str());
}

// Rebuilds the sections from text, which ends at `length` or at the first zero byte. Keys ahead of
// the first section header are dropped. A section name met twice continues the earlier section,
// and a key met twice keeps its last value.
void CMemIniFile::ParseText(const char* text, std::size_t length)
{
    m_sections.clear();
    if (!text)
        return;
    std::string_view all(text, strnlen(text, length));
    CIniSection* current = nullptr;
    std::size_t pos = 0;
    while (pos < all.size()) {
        std::size_t start = pos;
        while (pos < all.size() && all[pos] != '\r' && all[pos] != '\n')
            ++pos;
        std::string_view line = all.substr(start, pos - start);
        // "\r\n" takes two passes: the first stops at '\r' and steps over it, the second finds
        // '\n' at once, yields an empty line and skips it. Lines ended by '\n' or '\r' alone work
        // as well.
        if (pos < all.size() && all[pos] == '\n')
            ++pos;
        if (pos < all.size() && all[pos] == '\r')
            ++pos;
        if (pos == start)
            ++pos;  // never stay in place
        if (line.empty() || line == ";")
            continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            current = FindOrAddSection(std::string(TrimSpaces(line.substr(1, line.size() - 2))));
            continue;
        }
        if (!current)
            continue;
        // Only the first '=' divides the line, so "a = b = c" gives key "a" and value "b = c".
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0)
            current->SetValue(std::string(TrimSpaces(line)), std::string());
        else
            current->SetValue(std::string(TrimSpaces(line.substr(0, eq))),
                              std::string(TrimSpaces(line.substr(eq + 1))));
    }
}

int CMemIniFile::LoadFromFile(const char* path)
{
    m_loadFailed = false;
    if (!path || !*path || std::strlen(path) > kIniMaxPathBytes)
        return 0;
    auto system = AnsiToSystemPath(path);
    if (!system)
        return 0;
    std::string bytes;
    FileReadResult read = ReadWholeFileBytes(*system, bytes);
    if (read != FileReadResult::Ok) {
        // A missing file is a normal first run, so UpdateFile may create it later; any other read
        // error sets the flag that makes UpdateFile refuse.
        m_loadFailed = read != FileReadResult::Missing;
        return 0;
    }
    if (m_encrypted) {
        std::string plain;
        if (!DecipherIniText(std::string(bytes.c_str()), plain)) {
            m_sections.clear();
            m_loadFailed = true;
            return 0;
        }
        bytes.swap(plain);
    }
    ParseText(bytes.data(), bytes.size());
    return 1;
}

void CMemIniFile::GetLines(IniStringList& out) const
{
    for (const auto& [upper, section] : m_sections) {
        out.push_back("[" + section->GetName() + "]");
        section->GetKeyLines(out);
    }
}

int CMemIniFile::SaveToFile(const char* path)
{
    if (!path || !*path || std::strlen(path) > kIniMaxPathBytes)
        return kIniFailed;
    IniStringList lines;
    GetLines(lines);
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    if (lines.empty())
        return kIniOk;
    if (m_encrypted) {
        std::string cipher;
        if (!EncipherIniText(text, cipher))
            return kIniFailed;
        text.swap(cipher);
    }
    // The read-only state is checked again because m_readOnly was taken earlier and belongs to
    // m_path, while `path` may name another file.
    auto system = AnsiToSystemPath(path);
    if (!system || IsReadOnlyFile(*system))
        return kIniFailed;
    return ReplaceFileAtomically(*system, text) ? kIniOk : kIniFailed;
}

// ---- COptimizeIniFile ----

COptimizeIniFile::COptimizeIniFile(const char* path, int load, int saveOnDestroy, int encrypted)
    : CMemIniFile(path, saveOnDestroy, encrypted)
{
    if (load && m_pathValid)
        LoadFromFile(m_path.c_str());
}

COptimizeIniFile::~COptimizeIniFile() = default;

int COptimizeIniFile::SectionHasKeys(const char* section)
{
    if (!section)
        return 0;
    IniStringList names;
    ReadSection(section, &names);
    return names.empty() ? 0 : 1;
}

/*
 * Keeps pairs of source and target folder with their template in a locked list, moves them to and
 * from the map file, and checks a new pair before it may join. The list's methods hold m_lock for
 * their whole body and hand out copies, so a caller can walk a snapshot while another thread
 * changes the list. Texts are UTF-16 in memory but ANSI in the file, so a text has to pass both a
 * length and a conversion test to be stored.
 */
#include "BatchFolders.h"

#include <cstdio>

#include "BatchPaths.h"
#include "MainFolders.h"
#include "MainIni.h"
#include "PathRules.h"
#include "platform/CodePage.h"

namespace batch_folders_detail {

constexpr int kMaxFolderPairs = 1000;

// Takes at most 259 units, which leaves one for the terminator. A text with a null inside is
// refused, since the field would later read back shorter than what was given.
bool CopyFolderText(char16_t (&field)[kBatchFolderChars], const std::u16string& text)
{
    if (text.size() >= kBatchFolderChars || text.find(u'\0') != std::u16string::npos)
        return false;
    std::copy(text.begin(), text.end(), field);
    field[text.size()] = 0;
    return true;
}

// Gives an empty text both for a missing key and for bytes that do not convert, so the caller
// needs one test for either. The buffer allows two bytes for each unit.
std::u16string ReadWide(const char* section, const char* key, const char* text)
{
    char value[kBatchFolderChars * 2] = {};
    if (IniGetString(section, key, value, sizeof value, nullptr, text) != 1)
        return {};
    return platform::AnsiToUtf16(value, platform::OnInvalid::Fail).value_or(std::u16string());
}

// Folds only a to z; other letters, accented ones included, compare as they are.
char16_t UpperUnit(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

}  // namespace batch_folders_detail

bool MakeBatchFolderEntry(const std::u16string& source, const std::u16string& target, const std::u16string& name,
                          BatchFolderEntry& entry)
{
    using batch_folders_detail::CopyFolderText;
    // Clearing first leaves zeros behind each text. After a false return the entry may hold the
    // texts that were copied before the failing one, so it must not be used.
    entry = BatchFolderEntry{};
    return CopyFolderText(entry.SourceFolder, source) && CopyFolderText(entry.TargetFolder, target) &&
           CopyFolderText(entry.TemplateName, name);
}

int CBatchFolderList::Append(BatchFolderEntry entry)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // The counter only goes up and Clear does not reset it, so the number of a removed row is not
    // given to a later one.
    entry.RowNumber = m_nextRow++;
    m_entries.push_back(entry);
    return entry.RowNumber;
}

void CBatchFolderList::RemoveAt(std::size_t index)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (index < m_entries.size())
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
}

void CBatchFolderList::Clear()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_entries.clear();
}

void CBatchFolderList::Replace(std::vector<BatchFolderEntry> entries)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_entries.clear();
    for (auto& entry : entries) {
        // Loaded entries get fresh numbers as well: a state reported from an older snapshot then
        // matches no row instead of marking a new one.
        entry.RowNumber = m_nextRow++;
        m_entries.push_back(entry);
    }
}

std::vector<BatchFolderEntry> CBatchFolderList::Snapshot() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_entries;
}

std::size_t CBatchFolderList::Size() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_entries.size();
}

void CBatchFolderList::SetState(int rowNumber, int state)
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (auto& entry : m_entries)
        if (entry.RowNumber == rowNumber)
            entry.State = state;
}

std::u16string BatchFolderMapPath() { return GetRoamingDataFolder() + u"ParamTPL/dirtpl.map"; }

std::vector<BatchFolderEntry> ReadFolderList(const std::u16string& mapPath, bool* watchFlag)
{
    using batch_folders_detail::ReadWide;
    std::vector<BatchFolderEntry> entries;
    char* text = nullptr;
    std::size_t length = 0;
    if (ReadWholeFile(AnsiPath(mapPath).c_str(), &text, &length) != 1)
        return entries;
    // Written only once the file has been read; for a missing file the caller's own value stays.
    if (watchFlag)
        *watchFlag = IniGetBool("Option", "WatchFolder", false, text);
    const int count = IniGetInt("Option", "DirectoryCount", 0, text);
    // The page writes all three keys of every pair: a pair without its source
    // key ends the list. A count beyond any list the page shows is a damaged
    // file (each lookup reads the text, so the bound keeps a hostile file cheap).
    for (int i = 0; i < count && i < batch_folders_detail::kMaxFolderPairs; ++i) {
        char key[48];
        std::snprintf(key, sizeof key, "Directory%d", i);
        // Only the result matters here, whether the key exists; its text is read in full below.
        // This separates a missing key, which ends the list, from an empty or unreadable one,
        // which drops just this pair.
        char present[2];
        if (IniGetString("DirTemplate", key, present, sizeof present, nullptr, text) != 1)
            break;
        const std::u16string source = ReadWide("DirTemplate", key, text);
        std::snprintf(key, sizeof key, "Destination%d", i);
        const std::u16string target = ReadWide("DirTemplate", key, text);
        std::snprintf(key, sizeof key, "Template%d", i);
        std::u16string name = ReadWide("DirTemplate", key, text);
        // A pair without a readable template name is kept under this name rather than dropped.
        if (name.empty())
            name = u"QUIR";
        BatchFolderEntry entry;
        if (!source.empty() && !target.empty() && MakeBatchFolderEntry(source, target, name, entry))
            entries.push_back(entry);
    }
    FreeFileBuffer(&text);
    return entries;
}

bool SaveFolderList(const std::u16string& mapPath, const std::vector<BatchFolderEntry>& entries)
{
    const std::string file = AnsiPath(mapPath);
    if (file.empty())
        return false;
    // Append mode creates a missing file and leaves the content of an existing one alone, so this
    // tests for write access without losing other settings.
    if (std::FILE* probe = std::fopen(BatchUtf8(mapPath).c_str(), "ab"))
        std::fclose(probe);
    else
        return false;
    // Only pairs whose texts GBK holds reach the file (the page refuses the others).
    std::vector<std::string> texts;
    // The texts are collected before anything is written, so a skipped pair leaves no gap in the
    // numbers; a gap would end the list at the next reading. With three entries of which the
    // second is skipped, six texts remain, the count is 2 and the third entry is written as number
    // 1.
    for (const auto& entry : entries) {
        auto source = platform::Utf16ToAnsi(entry.SourceFolder, platform::OnInvalid::Fail);
        auto target = platform::Utf16ToAnsi(entry.TargetFolder, platform::OnInvalid::Fail);
        auto name = platform::Utf16ToAnsi(entry.TemplateName, platform::OnInvalid::Fail);
        if (!source || !target || !name)
            continue;
        texts.push_back(*source);
        texts.push_back(*target);
        texts.push_back(*name);
    }
    const int count = static_cast<int>(texts.size() / 3);
    IniWriteInt("Option", "DirectoryCount", count, file.c_str());
    for (int i = 0; i < count; ++i) {
        char key[48];
        std::snprintf(key, sizeof key, "Directory%d", i);
        IniWriteString("DirTemplate", key, texts[3 * i].c_str(), file.c_str());
        std::snprintf(key, sizeof key, "Destination%d", i);
        IniWriteString("DirTemplate", key, texts[3 * i + 1].c_str(), file.c_str());
        std::snprintf(key, sizeof key, "Template%d", i);
        IniWriteString("DirTemplate", key, texts[3 * i + 2].c_str(), file.c_str());
    }
    return true;
}

bool FoldersOverlap(std::u16string_view a, std::u16string_view b)
{
    using batch_folders_detail::IsSeparator;
    using batch_folders_detail::UpperUnit;
    std::u16string_view shorter = a.size() <= b.size() ? a : b;
    std::u16string_view longer = a.size() <= b.size() ? b : a;
    if (shorter.empty())
        return false;
    for (std::size_t i = 0; i < shorter.size(); ++i)
        if (UpperUnit(shorter[i]) != UpperUnit(longer[i]))
            return false;
    // All units of the shorter path match here, so what follows decides. C:/In and c:/in/sub
    // overlap because the unit after the match is a separator, while C:/In and C:/In2 do not. The
    // last test covers a shorter path that ends in its own separator, as C:/ does against C:/In.
    return shorter.size() == longer.size() || IsSeparator(longer[shorter.size()]) || IsSeparator(shorter.back());
}

FolderPairCheck ValidateFolderPair(const std::u16string& source, const std::u16string& target,
                                   const std::u16string& templateName, const std::vector<BatchFolderEntry>& entries)
{
    // The first failed check decides the answer. Only the sources are compared with each other, so
    // several pairs may share one target.
    if (!BatchIsFolder(source) || !BatchIsFolder(target))
        return FolderPairCheck::Missing;
    if (!IsWritableFolder(target))
        return FolderPairCheck::NotWritable;
    for (const auto& entry : entries)
        if (FoldersOverlap(source, entry.SourceFolder))
            return FolderPairCheck::Overlaps;
    BatchFolderEntry probe;
    if (!MakeBatchFolderEntry(source, target, templateName, probe) || !BatchFitsAnsi(source) ||
        !BatchFitsAnsi(target) || !BatchFitsAnsi(templateName))
        return FolderPairCheck::NotStorable;
    return FolderPairCheck::Accepted;
}

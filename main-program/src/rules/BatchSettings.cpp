/*
 * Reads and writes the batch settings of BatchConvert.ini and holds an editable copy of them. The
 * readers load the whole file into one buffer, look up every key in it and free it at the end.
 * WriteBatchSettings converts all texts to the ANSI code page before it touches the file, then
 * writes key by key. BatchSettingsModel keeps sorted lists for display beside the lists to be
 * stored, and MoveType has to change both together.
 */
#include "BatchSettings.h"

#include <algorithm>
#include <cstdio>

#include "BatchPaths.h"
#include "MainFolders.h"
#include "MainIni.h"
#include "platform/CodePage.h"
#include "settings_env/DataFolders.h"

namespace batch_settings_detail {

constexpr const char* kTypesSection = "HomeQUIRConvertFileType";
constexpr const char* kTimeSection = "TimeInformation";
constexpr const char* kMoveSection = "SrcFileMoveInformation";
// The item keys count from 11, so the first two types are ConvertFile11 and ConvertFile12. Reader
// and writer must agree on this start.
constexpr int kFirstTypeKey = 11;
constexpr int kMaxBatchTypes = 1024;

std::vector<std::u16string> ReadTypeList(const char* text, const char* countKey, const char* itemKey)
{
    std::vector<std::u16string> types;
    const int count = IniGetInt(kTypesSection, countKey, 0, text);
    // The dialog writes every key of the counted range: a missing key ends the
    // list, and a count beyond any list of types is a damaged file (each
    // lookup reads the text, so the bound keeps a hostile file cheap).
    for (int i = 0; i < count && i < kMaxBatchTypes; ++i) {
        char key[64];
        std::snprintf(key, sizeof key, "%s%d", itemKey, i + kFirstTypeKey);
        char value[260] = {};
        if (IniGetString(kTypesSection, key, value, sizeof value, nullptr, text) != 1)
            break;
        // An empty value is passed over but uses up one of the counted places, while a missing key
        // ends the list. A value that does not convert is left out in the same way.
        if (value[0] == 0)
            continue;
        if (auto wide = platform::AnsiToUtf16(value, platform::OnInvalid::Fail))
            types.push_back(*wide);
    }
    return types;
}

// Clears `ok` on failure and does not set it otherwise, so one flag can gather many calls and be
// tested once.
std::string Narrow(const std::u16string& text, bool& ok)
{
    auto narrow = platform::Utf16ToAnsi(text, platform::OnInvalid::Fail);
    if (!narrow) {
        ok = false;
        return {};
    }
    return *narrow;
}

void InsertSorted(std::vector<std::u16string>& list, const std::u16string& text)
{
    // The list must already be in order, as Load leaves it; an equal text goes behind those
    // present.
    list.insert(std::upper_bound(list.begin(), list.end(), text), text);
}

}  // namespace batch_settings_detail

std::u16string BatchSettingsPath() { return GetRoamingDataFolder() + u"Sysdata/BatchConvert.ini"; }

bool EnsureBatchSettingsFile(const std::u16string& path)
{
    if (PathExists(path))
        return true;
    std::u16string copied;
    CopyDataFileToUserFolder(u"Sysdata/BatchConvert.ini", copied);
    // The answer comes from a second look at `path`, not from what the copy reports.
    return PathExists(path);
}

std::vector<std::u16string> ReadConvertTypes(const char* text)
{
    return batch_settings_detail::ReadTypeList(text, "ConvertFileCount", "ConvertFile");
}

std::vector<std::u16string> ReadNoConvertTypes(const char* text)
{
    return batch_settings_detail::ReadTypeList(text, "NoConvertFileCount", "NoConvertFile");
}

// The first flag set wins: with MovePsFile and DeletePsFile both set, the source is moved and not
// deleted. Keeping is what remains when no flag is set, so KeepFilePos is not asked. `moveFolder`
// is written only together with kSourceMoveToFolder; otherwise the caller's old text stays.
void ReadSourceFileModeFromText(const char* text, int& mode, std::u16string& moveFolder)
{
    using namespace batch_settings_detail;
    if (IniGetBool(kMoveSection, "MovePsFile", false, text)) {
        mode = kSourceMoveToTarget;
    } else if (IniGetBool(kMoveSection, "DeletePsFile", false, text)) {
        mode = kSourceDelete;
    } else if (IniGetBool(kMoveSection, "MoveToPosition", false, text)) {
        char folder[1024] = {};
        IniGetString(kMoveSection, "FolderName", folder, sizeof folder, nullptr, text);
        auto wide = platform::AnsiToUtf16(folder, platform::OnInvalid::Fail);
        // Moving to a folder without a readable folder name falls back to keeping the source.
        if (wide && !wide->empty()) {
            mode = kSourceMoveToFolder;
            moveFolder = *wide;
        } else {
            mode = kSourceKeep;
        }
    } else {
        mode = kSourceKeep;
    }
}

int ReadOlderDays(const char* text)
{
    const int days = IniGetInt(batch_settings_detail::kTimeSection, "FileOlderDay", 5, text);
    // A value out of range is replaced and not clamped: 0 and 31 both give 5, while 30 stays.
    return days < 1 || days > 30 ? 5 : days;
}

// `settings` is first changed after the file has been read, so on false the caller keeps its
// former values.
bool ReadBatchSettingsFile(const std::u16string& path, BatchSettings& settings)
{
    if (!EnsureBatchSettingsFile(path))
        return false;
    char* text = nullptr;
    std::size_t length = 0;
    if (ReadWholeFile(AnsiPath(path).c_str(), &text, &length) != 1)
        return false;
    settings.convertTypes = ReadConvertTypes(text);
    settings.noConvertTypes = ReadNoConvertTypes(text);
    settings.deleteOlder = IniGetBool(batch_settings_detail::kTimeSection, "DeleteOlderFile", false, text);
    settings.olderDays = ReadOlderDays(text);
    ReadSourceFileModeFromText(text, settings.sourceMode, settings.moveFolder);
    FreeFileBuffer(&text);
    return true;
}

// Does not fetch a missing file as ReadBatchSettingsFile does. When the file is missing or cannot
// be read, mode and folder stay as the caller had them.
void ReadSourceFileMode(const std::u16string& path, int& mode, std::u16string& moveFolder)
{
    if (!PathExists(path))
        return;
    char* text = nullptr;
    std::size_t length = 0;
    if (ReadWholeFile(AnsiPath(path).c_str(), &text, &length) != 1)
        return;
    ReadSourceFileModeFromText(text, mode, moveFolder);
    FreeFileBuffer(&text);
}

// A missing or unreadable file gives the CleanupSettings just as constructed.
CleanupSettings ReadCleanupSettings(const std::u16string& path)
{
    CleanupSettings cleanup;
    if (!PathExists(path))
        return cleanup;
    char* text = nullptr;
    std::size_t length = 0;
    if (ReadWholeFile(AnsiPath(path).c_str(), &text, &length) != 1)
        return cleanup;
    cleanup.enabled = IniGetBool(batch_settings_detail::kTimeSection, "DeleteOlderFile", false, text);
    cleanup.days = ReadOlderDays(text);
    FreeFileBuffer(&text);
    return cleanup;
}

// A type or folder name that the code page cannot hold gives NotStorable before the file is
// opened, so the stored settings stay whole.
BatchSettingsWrite WriteBatchSettings(const std::u16string& path, const BatchSettings& settings)
{
    using namespace batch_settings_detail;
    bool ok = true;
    const std::string file = AnsiPath(path);
    std::vector<std::string> convert, noConvert;
    for (const auto& type : settings.convertTypes)
        convert.push_back(Narrow(type, ok));
    for (const auto& type : settings.noConvertTypes)
        noConvert.push_back(Narrow(type, ok));
    const int mode = settings.sourceMode;
    // Any mode but these three is stored as moving to a folder. The folder name is converted only
    // then, so a leftover name cannot block the other modes.
    const bool writeFolder = mode != kSourceMoveToTarget && mode != kSourceDelete && mode != kSourceKeep;
    const std::string folder = writeFolder ? Narrow(settings.moveFolder, ok) : std::string();
    if (!ok || file.empty())
        return BatchSettingsWrite::NotStorable;
    // The file must be one the program may write: opened (created when missing) first.
    if (std::FILE* probe = std::fopen(platform::Utf16ToUtf8(path).value_or("").c_str(), "ab"))
        std::fclose(probe);
    else
        return BatchSettingsWrite::NotOpened;

    auto writeList = [&](const char* countKey, const char* itemKey, const std::vector<std::string>& list) {
        // The count limits what ReadTypeList reads. Keys left from a longer list are not deleted
        // here, but they lie beyond the count.
        IniWriteInt(kTypesSection, countKey, static_cast<int32_t>(list.size()), file.c_str());
        for (std::size_t i = 0; i < list.size(); ++i) {
            char key[64];
            std::snprintf(key, sizeof key, "%s%zu", itemKey, i + kFirstTypeKey);
            IniWriteString(kTypesSection, key, list[i].c_str(), file.c_str());
        }
    };
    writeList("ConvertFileCount", "ConvertFile", convert);
    writeList("NoConvertFileCount", "NoConvertFile", noConvert);
    IniWriteBool(kTimeSection, "DeleteOlderFile", settings.deleteOlder, file.c_str());
    IniWriteInt(kTimeSection, "FileOlderDay", settings.olderDays < 1 || settings.olderDays > 30 ? 5 : settings.olderDays,
                file.c_str());
    // In the other modes the FolderName already in the file is left alone.
    if (writeFolder)
        IniWriteString(kMoveSection, "FolderName", folder.c_str(), file.c_str());
    // `shown` is one of four modes, so exactly one of the four flags below is written as true and
    // flags from an earlier choice are cleared.
    const int shown = writeFolder ? kSourceMoveToFolder : mode;
    IniWriteBool(kMoveSection, "MovePsFile", shown == kSourceMoveToTarget, file.c_str());
    IniWriteBool(kMoveSection, "DeletePsFile", shown == kSourceDelete, file.c_str());
    IniWriteBool(kMoveSection, "KeepFilePos", shown == kSourceKeep, file.c_str());
    IniWriteBool(kMoveSection, "MoveToPosition", shown == kSourceMoveToFolder, file.c_str());
    return BatchSettingsWrite::Written;
}

// Only the shown lists are sorted; the stored ones keep their order. The selection starts on the
// convert side, or on the other side when there is nothing to convert.
void BatchSettingsModel::Load(const BatchSettings& settings)
{
    m_settings = settings;
    m_convertShown = settings.convertTypes;
    m_noConvertShown = settings.noConvertTypes;
    std::sort(m_convertShown.begin(), m_convertShown.end());
    std::sort(m_noConvertShown.begin(), m_noConvertShown.end());
    m_direction = true;
    m_convertSelection = m_noConvertSelection = 0;
    if (m_convertShown.empty())
        SelectNoConvert(0);
}

// The side selected last decides which way MoveType goes. The index is tested there, not here.
bool BatchSettingsModel::SelectConvert(int index)
{
    if (m_convertShown.empty())
        return false;
    m_convertSelection = index;
    m_direction = true;
    return true;
}

bool BatchSettingsModel::SelectNoConvert(int index)
{
    if (m_noConvertShown.empty())
        return false;
    m_noConvertSelection = index;
    m_direction = false;
    return true;
}

bool BatchSettingsModel::MoveType()
{
    auto& fromShown = m_direction ? m_convertShown : m_noConvertShown;
    auto& toShown = m_direction ? m_noConvertShown : m_convertShown;
    auto& fromTypes = m_direction ? m_settings.convertTypes : m_settings.noConvertTypes;
    auto& toTypes = m_direction ? m_settings.noConvertTypes : m_settings.convertTypes;
    int& selection = m_direction ? m_convertSelection : m_noConvertSelection;
    if (fromShown.empty() || selection < 0 || selection >= static_cast<int>(fromShown.size()))
        return false;
    // A copy is needed, because the erase below removes the text from the list it came from.
    const std::u16string type = fromShown[static_cast<std::size_t>(selection)];
    if (type.empty())
        return false;
    fromShown.erase(fromShown.begin() + selection);
    batch_settings_detail::InsertSorted(toShown, type);
    // The stored list gets the type at its end, while the shown list took it in sorted order.
    toTypes.push_back(type);
    if (auto it = std::find(fromTypes.begin(), fromTypes.end(), type); it != fromTypes.end())
        fromTypes.erase(it);
    // The selection stays at its row, where the next type has moved up. After the last row it
    // steps back: with three rows and selection 2, two remain and it becomes 1.
    if (!fromShown.empty() && selection >= static_cast<int>(fromShown.size()))
        selection = static_cast<int>(fromShown.size()) - 1;
    return true;
}

void BatchSettingsModel::SelectSourceMode(int mode)
{
    m_settings.sourceMode = mode;
    // Leaving the folder mode drops the folder, so after a return to it CanAccept answers false
    // until a folder is set again.
    if (mode != kSourceMoveToFolder)
        m_settings.moveFolder.clear();
}

bool BatchSettingsModel::CanAccept() const
{
    if (m_settings.sourceMode != kSourceMoveToFolder)
        return true;
    // The folder must convert to the ANSI code page, or WriteBatchSettings would answer
    // NotStorable.
    if (m_settings.moveFolder.empty() || !platform::Utf16ToAnsi(m_settings.moveFolder, platform::OnInvalid::Fail))
        return false;
    return BatchIsFolder(m_settings.moveFolder);
}

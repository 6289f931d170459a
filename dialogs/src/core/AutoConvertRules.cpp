/*
 * Carries the automatic-conversion settings between an ini file in the user's data folder and the
 * dialog's controls. Init reads the file through Load, fills the controls and splits the offered
 * types over two list boxes; the event handlers then keep the boxes and the vectors m_convert and
 * m_noConvert in step. Ok reads the other controls back, checks them and writes the file, taking
 * the types from the vectors and not from the boxes. Init therefore has to run before Ok, or both
 * type lists would be written as empty.
 */
#include "AutoConvertRules.h"

#include <memory>

#include "Helpers.h"
#include "Strings.h"
#include "platform/CodePage.h"
#include "settings/IniFile.h"
#include "settings_env/DataFolders.h"
#include "settings_env/FileIO.h"
#include "settings_env/MessageBox.h"

namespace dravoui {

namespace {

constexpr char kTime[] = "TimeInformation";
constexpr char kMove[] = "SrcFileMoveInformation";
// Both modes read and write their settings in this one file; the section name chosen by Section()
// keeps their type lists apart.
constexpr char16_t kSettingsFile[] = u"Sysdata/AutoConvert.ini";
constexpr char16_t kQuirSettingsFile[] = u"Sysdata/QUIRAutoConvert.ini";

// Folds A to Z only, so "*.PDF" becomes "*.pdf" while letters outside ASCII pass unchanged.
std::u16string LowerAscii(std::u16string text)
{
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return text;
}

bool SameTypeNoCase(const std::u16string& a, const std::u16string& b) { return LowerAscii(a) == LowerAscii(b); }

// Numbered ini keys count from 1: stem "ConvertFile" and 3 give "ConvertFile3".
std::string Key(const char* stem, std::size_t n) { return stem + std::to_string(n); }

// Null when the path has no ANSI form or the ini object reports a bad path or a failed load; the
// callers turn that into their own warning. A user without the file first gets a copy of the one
// among the data files.
std::unique_ptr<COptimizeIniFile> OpenSettings()
{
    std::u16string path = AutoConvertRules::SettingsPath();
    if (!PathExists(path)) {
        std::u16string copied;
        CopyDataFileToUserFolder(kSettingsFile, copied);
    }
    auto ansi = UnicodeToAnsi(path);
    if (!ansi)
        return nullptr;
    auto file = std::make_unique<COptimizeIniFile>(ansi->c_str(), 1, 0, 0);
    if (!file->HasValidPath() || file->LoadFailed())
        return nullptr;
    return file;
}

// A missing key and a value that cannot be converted from ANSI both come back as empty text, so
// callers cannot tell them apart.
std::u16string ReadText(COptimizeIniFile& file, const char* section, const std::string& key)
{
    const char* value = file.ReadString(section, key.c_str(), "", 0);
    return platform::AnsiToUtf16(value ? value : "").value_or(u"");
}

}  // namespace

int ParseDayCount(const std::u16string& text)
{
    auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    int value = 0;
    if (text.size() == 1 && text[0] >= u'1' && text[0] <= u'9')
        value = text[0] - u'0';
    else if (text.size() == 2 && text[0] >= u'1' && text[0] <= u'9' && digit(text[1]))
        value = (text[0] - u'0') * 10 + (text[1] - u'0');
    // Two digits can reach 99, so the upper bound is checked here: "30" gives 30, "31" gives 0.
    // "05" gets no value above because its first digit is not 1 to 9.
    return value >= 1 && value <= 30 ? value : 0;
}

AutoConvertRules::AutoConvertRules(bool quirFlag, bool moveDefault, std::vector<std::u16string> offered)
    : m_quir(quirFlag), m_moveDefault(moveDefault), m_offered(std::move(offered))
{
}

// Empty when there is no data folder. The file name is appended without a separator, so the folder
// has to end in one.
std::u16string AutoConvertRules::SettingsPath()
{
    std::u16string folder = GetAppDataDir();
    return folder.empty() ? std::u16string() : folder + kSettingsFile;
}

const char16_t* AutoConvertRules::Section() const
{
    return m_quir ? u"QUIRConvertFileTypeInformation" : u"ConvertFileTypeInformation";
}

void AutoConvertRules::Warn(ControlHost& host, int stringId)
{
    host.MessageBox(GetTPMMessageBoxTitle(), Str(stringId), BoxKind::Warning);
}

void AutoConvertRules::Load(ControlHost& host)
{
    // Set before the file is opened, so that after a failed open exactly one of the two choices is
    // still on.
    m_keepInPlace = !m_moveDefault;
    m_moveToFolder = m_moveDefault;
    auto file = OpenSettings();
    if (!file) {
        Warn(host, kStrCannotOpen);
        return;
    }
    m_deleteOlder = file->ReadBool(kTime, "DeleteOlderFile", 0) != 0;
    m_dayCount = file->ReadInteger(kTime, "FileOlderDay", 5);
    // A stored 0 or 45 falls back to 5. This keeps m_dayCount within 1 to 30, which Ok relies on
    // when it puts the last good value back into the control.
    if (m_dayCount < 1 || m_dayCount > 30)
        m_dayCount = 5;
    m_deleteSource = file->ReadBool(kMove, "DeletePsFile", 0) != 0;
    m_moveSource = file->ReadBool(kMove, "MovePsFile", 0) != 0;
    m_moveToFolder = file->ReadBool(kMove, "MoveToPosition", m_moveDefault ? 1 : 0) != 0;
    m_folder = ReadText(*file, kMove, "FolderName");
    m_keepInPlace = file->ReadBool(kMove, "KeepFilePos", m_moveDefault ? 0 : 1) != 0;
    // Moving needs a target. With moveDefault on and no FolderName stored, for example, the dialog
    // opens with "keep in place" checked instead.
    if (m_moveToFolder && m_folder.empty()) {
        m_moveToFolder = false;
        m_keepInPlace = true;
    }
    std::string section = ToUtf8(Section());
    int count = file->ReadInteger(section.c_str(), "ConvertFileCount", 0);
    // The count comes from a file the user can edit; the cap bounds the loop when it is absurdly
    // large, and zero or a negative count reads nothing.
    for (int i = 1; i <= count && i <= 10000; ++i)
        m_savedConvert.push_back(ReadText(*file, section.c_str(), Key("ConvertFile", static_cast<std::size_t>(i))));
    count = file->ReadInteger(section.c_str(), "NoConvertFileCount", 0);
    for (int i = 1; i <= count && i <= 10000; ++i)
        m_savedNoConvert.push_back(ReadText(*file, section.c_str(), Key("NoConvertFile", static_cast<std::size_t>(i))));
}

void AutoConvertRules::Init(ControlHost& host)
{
    Load(host);
    host.SetText(kIdDayCount, FromUtf8(std::to_string(m_dayCount)));
    host.SetCheck(kIdDeleteOlder, m_deleteOlder);
    host.SetCheck(kIdMoveSource, m_moveSource);
    host.SetCheck(kIdDeleteSource, m_deleteSource);
    host.SetCheck(kIdMoveToFolder, m_moveToFolder);
    host.SetCheck(kIdKeepInPlace, m_keepInPlace);
    host.SetText(kIdFolder, m_folder);

    // Gives the user this mode's ini file when there is none yet. The values shown above were
    // already read from the path in SettingsPath().
    std::u16string copied;
    std::u16string folder = GetAppDataDir();
    const char16_t* name = m_quir ? kQuirSettingsFile : kSettingsFile;
    if (!folder.empty() && !PathExists(folder + name))
        CopyDataFileToUserFolder(name, copied);

    // Each offered type is used up by its first match, so it lands in one list only, and saved
    // types that are not offered get no row. Offered *.ps, *.prn, *.eps with saved convert *.PRN
    // and saved no-convert *.ps, *.prn give convert *.prn, *.eps and no-convert *.ps.
    std::vector<std::u16string> working = m_offered;
    auto place = [&](const std::vector<std::u16string>& saved, int listId, std::vector<std::u16string>& list) {
        for (const std::u16string& type : saved) {
            for (auto it = working.begin(); it != working.end(); ++it) {
                if (SameTypeNoCase(*it, type)) {
                    std::u16string lower = LowerAscii(type);
                    host.ListAppend(listId, lower);
                    list.push_back(lower);
                    // Erasing invalidates the iterator, so the search has to stop right here.
                    working.erase(it);
                    break;
                }
            }
        }
    };
    host.ListClear(kIdConvertList);
    host.ListClear(kIdNoConvertList);
    m_convert.clear();
    m_noConvert.clear();
    place(m_savedConvert, kIdConvertList, m_convert);
    place(m_savedNoConvert, kIdNoConvertList, m_noConvert);
    // Types that neither saved list names, such as newly offered ones, go to the convert list.
    for (const std::u16string& type : working) {
        std::u16string lower = LowerAscii(type);
        host.ListAppend(kIdConvertList, lower);
        m_convert.push_back(lower);
    }
    // The arrow points from the list that holds the selection to the other one. With both lists
    // empty there is nothing to move and the button is disabled.
    if (host.ListCount(kIdConvertList) > 0) {
        host.SetText(kIdMoveType, u">>");
        host.ListSelect(kIdConvertList, 0);
    } else if (host.ListCount(kIdNoConvertList) > 0) {
        host.SetText(kIdMoveType, u"<<");
        host.ListSelect(kIdNoConvertList, 0);
    } else {
        host.Enable(kIdMoveType, false);
    }
}

void AutoConvertRules::ListGotFocus(ControlHost& host, int listId)
{
    int other = listId == kIdConvertList ? kIdNoConvertList : kIdConvertList;
    // An empty list does not take over: the arrow and the selection in the other list stay as they
    // are.
    if (host.ListCount(listId) <= 0)
        return;
    host.SetText(kIdMoveType, listId == kIdConvertList ? u">>" : u"<<");
    // Clearing the other list leaves at most one list with a selection, which is how MoveSelected
    // knows the direction.
    host.ListSelect(other, -1);
}

void AutoConvertRules::MoveOne(ControlHost& host, int fromId, std::vector<std::u16string>& from, int toId,
                               std::vector<std::u16string>& to)
{
    int index = host.ListSelection(fromId);
    if (index < 0 || index >= host.ListCount(fromId))
        return;
    std::u16string type = host.ListText(fromId, index);
    // The vector entry is found by its text and not by the row index, so the vector need not be in
    // the same order as the box.
    for (auto it = from.begin(); it != from.end(); ++it) {
        if (SameTypeNoCase(*it, type)) {
            from.erase(it);
            break;
        }
    }
    host.ListDelete(fromId, index);
    host.ListAppend(toId, type);
    to.push_back(type);
    int left = host.ListCount(fromId);
    // Keeps the selection near the removed row: of 4 rows, removing row 1 selects the new row 1,
    // and removing row 3 selects row 2, now the last.
    if (left > 0)
        host.ListSelect(fromId, index < left ? index : left - 1);
}

// The no-convert list is asked first, so it wins should both lists have a selection; with none,
// nothing happens.
void AutoConvertRules::MoveSelected(ControlHost& host)
{
    bool moved = host.ListSelection(kIdNoConvertList) >= 0;
    if (moved)
        MoveOne(host, kIdNoConvertList, m_noConvert, kIdConvertList, m_convert);
    else if (host.ListSelection(kIdConvertList) >= 0)
        MoveOne(host, kIdConvertList, m_convert, kIdNoConvertList, m_noConvert);
}

// The member is flipped and then pushed to the check box, so the box shows the member's state.
void AutoConvertRules::ToggleDeleteOlder(ControlHost& host)
{
    m_deleteOlder = !m_deleteOlder;
    host.SetCheck(kIdDeleteOlder, m_deleteOlder);
}

void AutoConvertRules::FolderEdited(ControlHost& host) { m_folder = host.GetText(kIdFolder); }

void AutoConvertRules::FolderChosen(ControlHost& host, const std::u16string& folder)
{
    m_folder = folder;
    host.SetText(kIdFolder, folder);
}

// The checks run in order: folder, its ANSI form, day count, opening the file. The first failure
// warns and returns false before anything is written, which keeps the dialog open for a
// correction.
bool AutoConvertRules::Ok(ControlHost& host)
{
    m_deleteSource = host.GetCheck(kIdDeleteSource);
    m_moveSource = host.GetCheck(kIdMoveSource);
    m_keepInPlace = host.GetCheck(kIdKeepInPlace);
    m_moveToFolder = host.GetCheck(kIdMoveToFolder);
    m_folder = host.GetText(kIdFolder);
    // The folder matters only when files are moved to it; otherwise an empty name is accepted.
    if (m_moveToFolder && (m_folder.empty() || !EnsureFolderExists(m_folder))) {
        Warn(host, kStrBadFolder);
        host.SetFocus(kIdFolder);
        return false;
    }
    // The file holds the folder in its ANSI code page: a folder it cannot hold
    // is refused rather than stored with characters lost.
    auto folderAnsi = UnicodeToAnsi(m_folder);
    if (!folderAnsi) {
        Warn(host, kStrFolderNotStorable);
        host.SetFocus(kIdFolder);
        return false;
    }
    int days = ParseDayCount(host.GetText(kIdDayCount));
    if (days == 0) {
        Warn(host, kStrBadDayCount);
        host.SetText(kIdDayCount, FromUtf8(std::to_string(m_dayCount)));
        return false;
    }
    m_dayCount = days;
    m_deleteOlder = host.GetCheck(kIdDeleteOlder);

    auto systemPath = ToSystemPath(SettingsPath());
    // Taken before the file is read and held until the return, so the lock spans the whole read,
    // change and write. Without a system path the save goes on unlocked.
    std::unique_ptr<FileWriteLock> lock;
    if (systemPath)
        lock = std::make_unique<FileWriteLock>(*systemPath);
    auto file = OpenSettings();
    if (!file) {
        Warn(host, kStrCannotSave);
        return false;
    }
    file->WriteBool(kTime, "DeleteOlderFile", m_deleteOlder);
    file->WriteInteger(kTime, "FileOlderDay", m_dayCount);
    file->WriteBool(kMove, "DeletePsFile", m_deleteSource);
    file->WriteBool(kMove, "MovePsFile", m_moveSource);
    file->WriteBool(kMove, "MoveToPosition", m_moveToFolder);
    file->WriteString(kMove, "FolderName", folderAnsi->c_str(), 1);
    file->WriteBool(kMove, "KeepFilePos", m_keepInPlace);
    std::string section = ToUtf8(Section());
    auto writeList = [&](const char* countKey, const char* stem, const std::vector<std::u16string>& list) {
        file->WriteInteger(section.c_str(), countKey, static_cast<int>(list.size()));
        for (std::size_t i = 0; i < list.size(); ++i) {
            // A type without an ANSI form is stored as empty text, which keeps the numbering in
            // line with the count.
            std::string value = platform::Utf16ToAnsi(list[i]).value_or("");
            file->WriteString(section.c_str(), Key(stem, i + 1).c_str(), value.c_str(), 1);
        }
        // Removes numbered keys left over from a longer list: after 3 types, keys 4 to 14 go in
        // QUIR mode and keys 4 to 25 otherwise.
        for (std::size_t i = list.size() + 1; i <= static_cast<std::size_t>(DeleteLimit()); ++i)
            file->DeleteKey(section.c_str(), Key(stem, i).c_str());
    };
    writeList("ConvertFileCount", "ConvertFile", m_convert);
    writeList("NoConvertFileCount", "NoConvertFile", m_noConvert);
    // The starting entries are written only into a section without keys, so types already stored
    // there are not overwritten.
    if (!file->SectionHasKeys("NewType")) {
        file->WriteInteger("NewType", "NewTypeCount", 3);
        file->WriteString("NewType", "NewType1", "*.pdf", 1);
        file->WriteString("NewType", "NewType3", "*.xml", 1);
        file->WriteString("NewType", "NewType4", "*.job", 1);
    }
    if (file->UpdateFile() != kIniOk) {
        Warn(host, kStrCannotSave);
        return false;
    }
    return true;
}

}  // namespace dravoui

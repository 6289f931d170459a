/*
 * Declares the ids of the automatic-conversion dialog and the class that runs it through a
 * ControlHost, without touching a window itself. The caller constructs it with the offered types,
 * calls Init to load and show the settings, forwards control events to the handlers, and closes
 * the dialog once Ok returns true. The host is passed into the calls and not kept, while the
 * values and lists live in the object between them.
 */
#pragma once
// The rules of the automatic-conversion settings dialog over its controls and
// the per-user Sysdata/AutoConvert.ini.
#include <string>
#include <vector>

#include "ControlHost.h"

namespace dravoui {

// Control ids and text ids share this enum: the kId values address controls through ControlHost,
// the kStr values are looked up as texts.
enum AutoConvertIds : int {
    kTemplateAutoConvert = 132,
    kIdDayCount = 1024,
    kIdDaySpin = 11056,
    kIdDeleteOlder = 1072,
    kIdConvertList = 1034,
    kIdNoConvertList = 1046,
    kIdMoveType = 1001,
    kIdDeleteSource = 1070,
    kIdMoveSource = 1071,
    kIdKeepInPlace = 11033,
    kIdMoveToFolder = 11034,
    kIdFolder = 11136,
    kIdBrowse = 11063,
    kIdNothing = 1005,
    kStrTitle = 22,
    kStrCannotOpen = 29,
    kStrBrowseTitle = 33,
    kStrBadFolder = 137,
    kStrBadDayCount = 138,
    kStrCannotSave = 139,
    kStrFolderNotStorable = 141,
};

class AutoConvertRules
{
public:
    AutoConvertRules(bool quirFlag, bool moveDefault, std::vector<std::u16string> offered);

    void Init(ControlHost& host);
    void ListGotFocus(ControlHost& host, int listId);
    void MoveSelected(ControlHost& host);
    void ToggleDeleteOlder(ControlHost& host);
    void FolderEdited(ControlHost& host);
    void FolderChosen(ControlHost& host, const std::u16string& folder);
    // True when the settings were written and the dialog may end with OK.
    bool Ok(ControlHost& host);

    static std::u16string SettingsPath();
    const char16_t* Section() const;
    // The highest numbered key Ok clears behind a written list; it does not limit how many types a
    // list may hold.
    int DeleteLimit() const { return m_quir ? 14 : 25; }

    const std::vector<std::u16string>& ConvertList() const { return m_convert; }
    const std::vector<std::u16string>& NoConvertList() const { return m_noConvert; }
    int DayCount() const { return m_dayCount; }
    const std::u16string& Folder() const { return m_folder; }

private:
    void Load(ControlHost& host);
    void Warn(ControlHost& host, int stringId);
    void MoveOne(ControlHost& host, int fromId, std::vector<std::u16string>& from, int toId,
                 std::vector<std::u16string>& to);

    bool m_quir;
    bool m_moveDefault;
    std::vector<std::u16string> m_offered;
    int m_dayCount = 5;
    bool m_deleteOlder = false;
    bool m_moveSource = false;
    bool m_deleteSource = false;
    bool m_keepInPlace = false;
    bool m_moveToFolder = false;
    std::u16string m_folder;
    // What the two boxes hold, in lower case; Ok writes these.
    std::vector<std::u16string> m_convert, m_noConvert;
    // As read from the file, so they may name types that are not offered.
    std::vector<std::u16string> m_savedConvert, m_savedNoConvert;
};

// One digit 1-9, or a digit 1-9 and a digit 0-9, of value 1 to 30; else 0.
int ParseDayCount(const std::u16string& text);

}  // namespace dravoui

#pragma once
// The table of installed fonts that the template classes keep: key = a face
// name upper-cased (ASCII letters) with its spaces removed, value = the font
// file. Built over fontconfig in the form of the Windows Fonts registry list
// ("<face> & <face> (TrueType)" per file, value = the file), then read by the
// registry list's rules.
#include <map>
#include <string>

namespace platform {

using InstalledFontTable = std::map<std::u16string, std::u16string>;

// One entry of the list: the name is cut before the space ahead of its last
// "(" (a name starting with "(" adds nothing; one without "(" is used whole);
// a ".ttc" file adds a key per face of the name split at " & " (three
// Traditional Chinese DynaFont collections by their English names), a ".ttf"
// file one key ("仿宋体" as "仿宋_GB2312", "楷体" as "楷体_GB2312"); other
// files nothing. An existing key is overwritten.
void AddInstalledFontEntry(InstalledFontTable& table, const std::u16string& valueName, const std::u16string& file);
// Every installed TrueType face and collection (ListSystemFaces) through
// AddInstalledFontEntry.
void ScanInstalledFonts(InstalledFontTable& table);

}  // namespace platform

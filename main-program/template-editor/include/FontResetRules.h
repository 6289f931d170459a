#pragma once
// The font reset dialog's folders, without a window.
#include <string>

// The program folder (ending in '/') less its last four characters, then
// "Font": "<root>/bin/" gives "<root>/Font". A folder shorter than that gives "Font".
std::u16string InitialFontResetPath(const std::u16string& programFolder);
// The folder OK hands on: the field's text without surrounding blanks, so a
// typed folder counts as a browsed one.
std::u16string FontResetPathOnOK(const std::u16string& fieldText);

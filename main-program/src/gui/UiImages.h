#pragma once
// Interface pictures: <program folder>/Resource/UIRes/<eng|chs>/<name>, by the
// interface language. A missing or unreadable picture gives an empty bitmap.
#include <wx/bitmap.h>
#include <wx/string.h>

wxString UIImagePath(const wxString& fileName);
wxBitmap LoadUIBitmap(const wxString& fileName);
// The interface language, read once per run (1 English, 0 Chinese).
int CachedUILanguage();
// Reads the language again (tests that switch it within one process).
void ReloadUILanguage();
wxString ToWx(const std::u16string& text);
std::u16string FromWx(const wxString& text);

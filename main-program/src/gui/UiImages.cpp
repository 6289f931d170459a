/*
 * Finds and loads the pictures of the current interface language, and converts between UTF-16 and
 * toolkit strings by way of UTF-8. A text that cannot be converted becomes empty.
 */
#include "UiImages.h"

#include <wx/filename.h>
#include <wx/image.h>

#include "MainFolders.h"
#include "platform/CodePage.h"
#include "settings_env/DataFolders.h"

wxString ToWx(const std::u16string& text)
{
    return wxString::FromUTF8(platform::Utf16ToUtf8(text).value_or(""));
}

std::u16string FromWx(const wxString& text)
{
    return platform::Utf8ToUtf16(std::string(text.utf8_str())).value_or(u"");
}

namespace {
int g_uiLanguage = -1;
}

int CachedUILanguage()
{
    // Minus one means not read yet; the first call fills it.
    if (g_uiLanguage < 0)
        g_uiLanguage = GetUILanguage();
    return g_uiLanguage;
}

void ReloadUILanguage() { g_uiLanguage = GetUILanguage(); }

wxString UIImagePath(const wxString& fileName)
{
    return ToWx(GetAppDirectory()) + "Resource/UIRes/" + (CachedUILanguage() == 1 ? "eng/" : "chs/") + fileName;
}

wxBitmap LoadUIBitmap(const wxString& fileName)
{
    wxString path = UIImagePath(fileName);
    if (!wxFileName::FileExists(path))
        return wxBitmap();
    // Silences the toolkit's log while a damaged picture is tried, as the empty bitmap already
    // reports it.
    wxLogNull quiet;
    wxImage image;
    if (!image.LoadFile(path, wxBITMAP_TYPE_PNG))
        return wxBitmap();
    return wxBitmap(image);
}

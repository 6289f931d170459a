/*
 * Supplies the main program's folders, process limit and message texts, converting between the
 * UTF-16 used here and the narrow text of the libraries below.
 */
#include "MainFolders.h"

#include "MainIni.h"
#include "mesloc/Mesloc.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "settings_env/DataFolders.h"

std::u16string GetRoamingDataFolder() { return GetAppDataDir(); }

std::u16string GetWorkFolder()
{
    std::error_code ec;
    std::string folder = platform::PrivateTempFolder(ec);
    // Tested before the slash is added, or a refused folder would turn into "/", the root.
    if (folder.empty())
        return {};
    return platform::Utf8ToUtf16(folder + "/").value_or(u"");
}

std::u16string GetAppDirectory() { return platform::Utf8ToUtf16(platform::InstallFolder() + "/").value_or(u""); }

std::string AnsiPath(const std::u16string& path)
{
    // A character the code page lacks gives an empty path instead of the name of some other file.
    return platform::Utf16ToAnsi(path, platform::OnInvalid::Fail).value_or("");
}

int GetConvertProcessLimit()
{
    std::u16string path = GetRoamingDataFolder() + u"Sysdata/SysParam.ini";
    // The file is first copied to the user's folder when absent; the read below uses the same path
    // either way.
    if (!PathExists(path)) {
        std::u16string copied;
        CopyDataFileToUserFolder(u"Sysdata/SysParam.ini", copied);
    }
    char* text = nullptr;
    std::size_t length = 0;
    ReadWholeFile(AnsiPath(path).c_str(), &text, &length);
    int limit = IniGetInt("ConvertPrcoessInfo", "ProcessLimit", 100, text);
    // Freed only after the limit has been read out of the buffer.
    FreeFileBuffer(&text);
    return limit;
}

const char* LoadUITextAnsi(int n) { return LoadMultiLanguageString(n); }

std::u16string LoadUIText(int n)
{
    return platform::AnsiToUtf16(LoadMultiLanguageString(n)).value_or(u"");
}

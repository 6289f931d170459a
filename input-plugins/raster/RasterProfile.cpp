// The profile key of RasterInput's parameters.
#include "RasterProfile.h"

#include <cctype>
#include <string>

#include "settings/IniFile.h"

namespace ipn {

namespace {
constexpr char kMethodKey[] = "JPGSELECTMETHOD";
}

void SaveMethodToProfile(int method, const char* profilePath, const char* section)
{
    if (profilePath == nullptr || section == nullptr)
        return;
    COptimizeIniFile profile(profilePath);
    if (profile.LoadFailed())
        return;
    profile.WriteString(section, kMethodKey, method != 0 ? "TRUE" : "FALSE", 0);
    profile.UpdateFile();
}

int RestoreMethodFromProfile(int current, const char* profilePath, const char* section)
{
    if (profilePath == nullptr || section == nullptr)
        return current;
    COptimizeIniFile profile(profilePath);
    const char* value = profile.ReadString(section, kMethodKey, current != 0 ? "TRUE" : "FALSE", 0);
    std::string text = value != nullptr ? value : "";
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (text == "TRUE")
        return 1;
    if (text == "FALSE")
        return 0;
    return current;
}

}  // namespace ipn

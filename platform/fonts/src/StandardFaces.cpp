/*
 * Answers requests for a few standard font names from a fixed table, so that fontconfig need not
 * be started for them. StandardFaceOf looks up name and style first and only on a hit turns to the
 * file system, checking that the file is installed and that OnlySystemFontConfiguration finds
 * nothing that could change fontconfig's answer. If either check fails it gives nullopt, and
 * MatchSystemFace goes on to fontconfig. Nothing is cached: environment and folders are looked at
 * again on each hit, so a change takes effect at the next call.
 */
#include "StandardFaces.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace platform::fonts_detail {
namespace {

#define DRAVO_URW_OTF "/usr/share/fonts/opentype/urw-base35/"

// Each name with its four styles: regular, bold, italic, bold italic.
constexpr StandardFace kStandardFaces[] = {
    {"Times", false, false, DRAVO_URW_OTF "NimbusRoman-Regular.otf", "Nimbus Roman"},
    {"Times", true, false, DRAVO_URW_OTF "NimbusRoman-Bold.otf", "Nimbus Roman"},
    {"Times", false, true, DRAVO_URW_OTF "NimbusRoman-Italic.otf", "Nimbus Roman"},
    {"Times", true, true, DRAVO_URW_OTF "NimbusRoman-BoldItalic.otf", "Nimbus Roman"},
    {"Helvetica", false, false, DRAVO_URW_OTF "NimbusSans-Regular.otf", "Nimbus Sans"},
    {"Helvetica", true, false, DRAVO_URW_OTF "NimbusSans-Bold.otf", "Nimbus Sans"},
    {"Helvetica", false, true, DRAVO_URW_OTF "NimbusSans-Italic.otf", "Nimbus Sans"},
    {"Helvetica", true, true, DRAVO_URW_OTF "NimbusSans-BoldItalic.otf", "Nimbus Sans"},
    {"Courier", false, false, DRAVO_URW_OTF "NimbusMonoPS-Regular.otf", "Nimbus Mono PS"},
    {"Courier", true, false, DRAVO_URW_OTF "NimbusMonoPS-Bold.otf", "Nimbus Mono PS"},
    {"Courier", false, true, DRAVO_URW_OTF "NimbusMonoPS-Italic.otf", "Nimbus Mono PS"},
    {"Courier", true, true, DRAVO_URW_OTF "NimbusMonoPS-BoldItalic.otf", "Nimbus Mono PS"},
    // One face each: fontconfig's synthetic bold and oblique give the style.
    {"Symbol", false, false, DRAVO_URW_OTF "StandardSymbolsPS.otf", "Standard Symbols PS"},
    {"Symbol", true, false, DRAVO_URW_OTF "StandardSymbolsPS.otf", "Standard Symbols PS"},
    {"Symbol", false, true, DRAVO_URW_OTF "StandardSymbolsPS.otf", "Standard Symbols PS"},
    {"Symbol", true, true, DRAVO_URW_OTF "StandardSymbolsPS.otf", "Standard Symbols PS"},
    {"ZapfDingbats", false, false, DRAVO_URW_OTF "D050000L.otf", "D050000L"},
    {"ZapfDingbats", true, false, DRAVO_URW_OTF "D050000L.otf", "D050000L"},
    {"ZapfDingbats", false, true, DRAVO_URW_OTF "D050000L.otf", "D050000L"},
    {"ZapfDingbats", true, true, DRAVO_URW_OTF "D050000L.otf", "D050000L"},
};

#undef DRAVO_URW_OTF

bool IsRegularFile(const char* path)
{
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Nothing at the path: it does not exist (an entry that cannot be looked at
// may exist).
bool Absent(const std::string& path)
{
    // lstat does not follow links, so a dangling link counts as present. ENOTDIR means that a
    // parent on the path is no folder, so nothing can be there; other errors, such as EACCES,
    // count as present.
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// A font folder that holds nothing (or is not there).
bool NoFontsIn(const char* folder)
{
    if (Absent(folder))
        return true;
    // A folder that exists but cannot be opened is reported as holding something, as fonts in it
    // cannot be ruled out.
    DIR* dir = ::opendir(folder);
    if (dir == nullptr)
        return false;
    bool empty = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        // Any other entry counts, even a subfolder or a file that is no font.
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    ::closedir(dir);
    return empty;
}

// A variable set to the empty string counts as unset. The pointer is into the environment, so it
// holds only until that variable is changed.
const char* Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

std::span<const StandardFace> StandardFaceTable() { return kStandardFaces; }

bool OnlySystemFontConfiguration()
{
    for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"})
        if (Variable(name) != nullptr)
            return false;
    // The font folders may exist as long as they are empty; local.conf must not exist at all.
    if (!Absent("/etc/fonts/local.conf") || !NoFontsIn("/usr/local/share/fonts") ||
        !NoFontsIn("/usr/X11R6/lib/X11/fonts"))
        return false;
    // The user's configuration and fonts, where fontconfig looks for them.
    const char* home = Variable("HOME");
    const std::string homeFolder = home != nullptr ? std::string(home) : std::string();
    const char* configHome = Variable("XDG_CONFIG_HOME");
    const char* dataHome = Variable("XDG_DATA_HOME");
    // A set XDG_CONFIG_HOME replaces $HOME/.config: with "/x" only "/x/fontconfig" is looked at,
    // and the folder under the home has no say. The data folder below follows the same rule.
    if (configHome != nullptr ? !Absent(std::string(configHome) + "/fontconfig")
                              : home != nullptr && !Absent(homeFolder + "/.config/fontconfig"))
        return false;
    if (dataHome != nullptr ? !Absent(std::string(dataHome) + "/fonts")
                            : home != nullptr && !Absent(homeFolder + "/.local/share/fonts"))
        return false;
    if (home != nullptr)
        for (const char* name : {"/.fonts", "/.fonts.conf", "/.fonts.conf.d"})
            if (!Absent(homeFolder + name))
                return false;
    return true;
}

std::optional<SystemFace> StandardFaceOf(std::string_view family, bool bold, bool italic)
{
    for (const StandardFace& face : kStandardFaces) {
        if (face.family != family || face.bold != bold || face.italic != italic)
            continue;
        const std::string file(face.file);
        // Each name and style stands in the table once, so a hit that cannot be used ends the
        // search.
        if (!IsRegularFile(file.c_str()) || !OnlySystemFontConfiguration())
            return std::nullopt;
        return SystemFace{file, 0, std::string(face.matched), bold, italic};
    }
    return std::nullopt;
}

}  // namespace platform::fonts_detail

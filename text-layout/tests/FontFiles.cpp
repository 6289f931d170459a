/*
 * Asks fontconfig for the installed font that best matches a pattern and returns its file path.
 */
#include "FontFiles.h"

#include <fontconfig/fontconfig.h>

namespace ostral::test {

std::string FontFile(const std::string& pattern) {
    FcInit();
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (!p)
        return {};
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, p, &result);
    std::string file;
    FcChar8* name = nullptr;
    // The string belongs to `match`, so it is copied into `file` before the pattern is destroyed.
    if (match && FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch)
        file = reinterpret_cast<const char*>(name);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(p);
    return file;
}

} // namespace ostral::test

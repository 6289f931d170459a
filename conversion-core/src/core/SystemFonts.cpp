/*
 * Turns a font file name or a face name into the path of an installed file by asking fontconfig.
 * SystemFontFile tries the file name first and only then the family, where fontconfig may offer a
 * substitute for a face that is not installed. An empty string means nothing was found at each
 * stage. Strings read from a pattern belong to it, so they are copied before the pattern or font
 * set is destroyed.
 */
#include "core/SystemFonts.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <string>

#include "core/WideText.h"

namespace {

std::string LowerAscii(std::string text)
{
    // Only A to Z change, so the UTF-8 bytes of other letters pass through intact and the locale
    // plays no part.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool IsFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::u16string FindSystemFontFile(std::u16string_view fileName)
{
    std::string name;
    if (fileName.empty() || !ToUtf8Path(std::u16string(fileName).c_str(), name))
        return {};
    if (name.front() == '/')
        return IsFile(name) ? std::u16string(fileName) : std::u16string();
    // The search below compares last path components only, so a relative name containing a folder
    // could not match and is refused here.
    if (name.find('/') != std::string::npos || FcInit() == FcFalse)
        return {};
    std::string wanted = LowerAscii(name);
    std::u16string found;
    // An empty pattern matches every font, and the object set limits what is returned for each to
    // its file path.
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* fonts = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    for (int i = 0; fonts != nullptr && i < fonts->nfont && found.empty(); ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch || file == nullptr)
            continue;
        std::string path(reinterpret_cast<const char*>(file));
        size_t slash = path.rfind('/');
        // For "/fonts/Arial.TTF" the last slash is at 6, so "Arial.TTF" is lowered and equals a
        // wanted "arial.ttf". The first hit ends the loop.
        if (LowerAscii(path.substr(slash == std::string::npos ? 0 : slash + 1)) == wanted)
            found = FromUtf8(path);
    }
    if (fonts != nullptr)
        FcFontSetDestroy(fonts);
    if (objects != nullptr)
        FcObjectSetDestroy(objects);
    if (pattern != nullptr)
        FcPatternDestroy(pattern);
    return found;
}

namespace {

// The language of the system's East Asian default faces and of other
// Chinese face names; null for the rest.
const char* FaceLanguage(std::u16string_view family)
{
    static const struct {
        std::u16string_view face;
        const char* language;
    } kFaces[] = {
        {u"SIMSUN", "zh-cn"},  {u"NSIMSUN", "zh-cn"}, {u"SIMHEI", "zh-cn"},     {u"SIMKAI", "zh-cn"},
        {u"KAITI", "zh-cn"},   {u"MINGLIU", "zh-tw"}, {u"PMINGLIU", "zh-tw"},   {u"MS MINCHO", "ja"},
        {u"MS GOTHIC", "ja"},  {u"BATANG", "ko"},     {u"GULIM", "ko"},
    };
    const std::u16string upper = MakeUpper(family);
    for (const auto& entry : kFaces)
        if (upper == entry.face)
            return entry.language;
    // One character of this ideograph range is enough: 宋 is U+5B8B, so "宋体" gives "zh-cn" without
    // being in the table.
    for (char16_t c : family)
        if (c >= 0x4E00 && c <= 0x9FFF)
            return "zh-cn";
    return nullptr;
}

}  // namespace

std::u16string MatchSystemFont(std::u16string_view family)
{
    std::string name;
    if (family.empty() || !ToUtf8Path(std::u16string(family).c_str(), name) || FcInit() == FcFalse)
        return {};
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return {};
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // An East Asian face that no installed font carries ("宋体", "SimSun")
    // is matched among the fonts of its language, not the default Latin one.
    if (const char* language = FaceLanguage(family))
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
    // Both substitutions must precede FcFontMatch, which expects the configuration's rules and the
    // default values to be in the pattern already.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::u16string found;
    FcChar8* file = nullptr;
    // The IsFile test drops a match whose file is no longer on disk, so the caller gets an empty
    // result instead of a dead path.
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr &&
        IsFile(reinterpret_cast<const char*>(file)))
        found = FromUtf8(reinterpret_cast<const char*>(file));
    if (match != nullptr)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return found;
}

std::u16string SystemFontFile(std::u16string_view fileName, std::u16string_view family)
{
    std::u16string found = FindSystemFontFile(fileName);
    return found.empty() ? MatchSystemFont(family) : found;
}

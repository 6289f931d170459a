/*
 * Finds installed fonts by face name, by file name or as a full list. A name request goes through
 * MatchSystemFace, which tries the fixed table first and otherwise builds a fontconfig pattern,
 * has the configuration's substitutions applied and reads the best match into a SystemFace. A file
 * name request lists the installed files and compares the last path component; SystemFontFile
 * tries that first and falls back to the name match. Fontconfig objects are held by unique_ptr
 * with the deleters below, and strings read from a pattern are copied before it is freed.
 */
#include "platform/SystemFonts.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>

#include "StandardFaces.h"
#include "platform/CodePage.h"

namespace platform {
namespace {

struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetFree {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct ObjectSetFree {
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternFree>;

std::string LowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool IsFile(const char* path)
{
    struct stat st {};
    return path != nullptr && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// The string belongs to the pattern and dies with it. Null when the object has no string number n,
// which is what ends the loops over family and full names.
const char* StringOf(const FcPattern* pattern, const char* object, int n = 0)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, n, &value) != FcResultMatch)
        return nullptr;
    return reinterpret_cast<const char*>(value);
}

// Family names compare as fontconfig compares them: ASCII case and blanks ignored.
std::string FamilyKey(std::string_view family)
{
    std::string key;
    for (char c : LowerAscii(family))
        if (c != ' ')
            key += c;
    return key;
}

// Whether the matched font answers the request: it carries the family or a
// family the configuration bound to it strongly (not a weak fallback such as
// the generic families' preferences), or, for an East Asian name, it covers
// the name's language.
bool AnswersRequest(const FcPattern* request, const FcPattern* match, const char* language)
{
    for (int i = 0; const char* family = StringOf(match, FC_FAMILY, i); ++i) {
        const std::string key = FamilyKey(family);
        FcValue value;
        FcValueBinding binding = FcValueBindingWeak;
        for (int k = 0; FcPatternGetWithBinding(request, FC_FAMILY, k, &value, &binding) == FcResultMatch; ++k)
            if (binding != FcValueBindingWeak && value.type == FcTypeString &&
                FamilyKey(reinterpret_cast<const char*>(value.u.s)) == key)
                return true;
    }
    // Only a wholly different language fails: a font that covers zh-tw but not zh-cn still answers
    // a zh-cn name. ListSystemFaces is stricter and wants FcLangEqual.
    FcLangSet* languages = nullptr;
    return language != nullptr && FcPatternGetLangSet(match, FC_LANG, 0, &languages) == FcResultMatch &&
           FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>(language)) != FcLangDifferentLang;
}

// The installed family that stands in for a Ming face of Taiwan: the
// language alone would pick the default sans face.
const char* MingFaceStandIn(std::string_view family)
{
    const std::string lower = LowerAscii(family);
    return lower == "mingliu" || lower == "pmingliu" ? "AR PL UMing TW" : nullptr;
}

}  // namespace

const char* EastAsianFaceLanguage(std::string_view family)
{
    static const struct {
        const char* face;
        const char* language;
    } kFaces[] = {
        {"simsun", "zh-cn"},   {"nsimsun", "zh-cn"},  {"simhei", "zh-cn"},    {"simkai", "zh-cn"},
        {"kaiti", "zh-cn"},    {"mingliu", "zh-tw"},  {"pmingliu", "zh-tw"},  {"ms mincho", "ja"},
        {"ms gothic", "ja"},   {"batang", "ko"},      {"gulim", "ko"},
    };
    const std::string lower = LowerAscii(family);
    for (const auto& entry : kFaces)
        if (lower == entry.face)
            return entry.language;
    // A name that fails to convert becomes empty and gives null. The range is U+4E00 to U+9FFF, so
    // "宋体" gives zh-cn, while a name in kana or Hangul alone gives null.
    const std::u16string wide = Utf8ToUtf16(family).value_or(std::u16string());
    for (char16_t c : wide)
        if (c >= 0x4E00 && c <= 0x9FFF)
            return "zh-cn";
    return nullptr;
}

// The table is not told of `exact`: its test expects fontconfig to give the same face with it and
// without it.
std::optional<SystemFace> MatchSystemFace(std::string_view family, bool bold, bool italic, bool exact)
{
    // The standard PDF fonts' faces come from a table of what fontconfig
    // answers for them, so that a PDF naming only those never starts it.
    if (std::optional<SystemFace> standard = fonts_detail::StandardFaceOf(family, bold, italic))
        return standard;
    return fonts_detail::MatchFontconfigFace(family, bold, italic, exact);
}

std::optional<SystemFace> fonts_detail::MatchFontconfigFace(std::string_view family, bool bold, bool italic,
                                                            bool exact)
{
    // A name with an embedded NUL would be cut short at c_str() and match another family. FcInit
    // may be called repeatedly; once the configuration is loaded it just returns.
    if (family.empty() || family.find('\0') != std::string_view::npos || FcInit() == FcFalse)
        return std::nullopt;
    PatternPtr request(FcPatternCreate());
    if (!request)
        return std::nullopt;
    const std::string name(family);
    FcPatternAddString(request.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // Added after the name itself, as fontconfig prefers earlier families: an installed MingLiU
    // still wins.
    if (const char* standIn = MingFaceStandIn(family))
        FcPatternAddString(request.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(standIn));
    if (bold)
        FcPatternAddInteger(request.get(), FC_WEIGHT, FC_WEIGHT_BOLD);
    if (italic)
        FcPatternAddInteger(request.get(), FC_SLANT, FC_SLANT_ITALIC);
    // An East Asian face that no installed font carries ("宋体", "SimSun")
    // is matched among the fonts of its language, not the default Latin one.
    const char* language = EastAsianFaceLanguage(family);
    if (language != nullptr)
        FcPatternAddString(request.get(), FC_LANG, reinterpret_cast<const FcChar8*>(language));
    // FcFontMatch expects both substitutions done first, configuration before defaults. Family,
    // style and language have to be in the pattern by now, as the configuration's rules may test
    // them.
    FcConfigSubstitute(nullptr, request.get(), FcMatchPattern);
    FcDefaultSubstitute(request.get());
    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(nullptr, request.get(), &result));
    if (!match)
        return std::nullopt;
    const char* file = StringOf(match.get(), FC_FILE);
    // FcFontMatch gives the nearest font even for an unknown name, so `exact` needs a check of its
    // answer. The file is looked at because fontconfig's data can outlive a deleted font.
    if (!IsFile(file) || (exact && !AnswersRequest(request.get(), match.get(), language)))
        return std::nullopt;
    SystemFace face;
    face.file = file;
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &face.index);
    if (const char* matched = StringOf(match.get(), FC_FAMILY))
        face.family = matched;
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match.get(), FC_SLANT, 0, &slant);
    // On fontconfig's scale semi-bold (180) and bold (200) count as bold, medium (100) does not;
    // oblique counts as italic.
    face.bold = weight >= FC_WEIGHT_DEMIBOLD;
    face.italic = slant != FC_SLANT_ROMAN;
    return face;
}

std::vector<SystemFaceEntry> ListSystemFaces()
{
    std::vector<SystemFaceEntry> faces;
    if (FcInit() == FcFalse)
        return faces;
    // An empty pattern selects every font. The listed fonts carry only the objects named here, so
    // a property read in the loop below has to be in this set too; the null ends the argument
    // list.
    PatternPtr pattern(FcPatternCreate());
    std::unique_ptr<FcObjectSet, ObjectSetFree> objects(FcObjectSetBuild(
        FC_FILE, FC_INDEX, FC_FAMILY, FC_FULLNAME, FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_SLANT, FC_LANG, FC_FONTFORMAT,
        nullptr));
    std::unique_ptr<FcFontSet, FontSetFree> fonts(pattern && objects ? FcFontList(nullptr, pattern.get(), objects.get())
                                                                     : nullptr);
    auto covers = [](const FcPattern* font, const char* language) {
        FcLangSet* languages = nullptr;
        return FcPatternGetLangSet(font, FC_LANG, 0, &languages) == FcResultMatch &&
               FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>(language)) == FcLangEqual;
    };
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        const FcPattern* font = fonts->fonts[i];
        const char* file = StringOf(font, FC_FILE);
        const char* format = StringOf(font, FC_FONTFORMAT);
        if (!IsFile(file) || !format || (std::string_view(format) != "TrueType" && std::string_view(format) != "CFF"))
            continue;
        SystemFaceEntry face;
        face.file = file;
        FcPatternGetInteger(font, FC_INDEX, 0, &face.index);
        for (int k = 0; const char* family = StringOf(font, FC_FAMILY, k); ++k)
            face.families.emplace_back(family);
        for (int k = 0; const char* full = StringOf(font, FC_FULLNAME, k); ++k)
            face.fullNames.emplace_back(full);
        if (const char* postscript = StringOf(font, FC_POSTSCRIPT_NAME))
            face.postscriptName = postscript;
        if (face.families.empty())
            continue;
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        // Fontconfig's own scale differs from the OS/2 one: 80 becomes 400 and 200 becomes 700.
        face.weight = int(FcWeightToOpenType(weight));
        face.italic = slant != FC_SLANT_ROMAN;
        face.simplifiedChinese = covers(font, "zh-cn");
        face.traditionalChinese = covers(font, "zh-tw");
        face.latin = covers(font, "en");
        faces.push_back(std::move(face));
    }
    // FcFontList promises no order. Sorting by index within a file puts a collection's faces in
    // sequence, and ScanInstalledFonts joins their names in that sequence.
    std::sort(faces.begin(), faces.end(), [](const SystemFaceEntry& a, const SystemFaceEntry& b) {
        return a.file != b.file ? a.file < b.file : a.index < b.index;
    });
    return faces;
}

std::u16string FindSystemFontFile(std::u16string_view fileName)
{
    const std::optional<std::string> name = Utf16ToUtf8(fileName, OnInvalid::Fail);
    if (fileName.empty() || !name || name->find('\0') != std::string::npos)
        return {};
    // An absolute path is checked as written, case included, without starting fontconfig.
    if (name->front() == '/')
        return IsFile(name->c_str()) ? std::u16string(fileName) : std::u16string();
    if (name->find('/') != std::string::npos || FcInit() == FcFalse)
        return {};
    const std::string wanted = LowerAscii(*name);
    PatternPtr pattern(FcPatternCreate());
    std::unique_ptr<FcObjectSet, ObjectSetFree> objects(FcObjectSetBuild(FC_FILE, nullptr));
    std::unique_ptr<FcFontSet, FontSetFree> fonts(pattern && objects ? FcFontList(nullptr, pattern.get(), objects.get())
                                                                     : nullptr);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        const char* file = StringOf(fonts->fonts[i], FC_FILE);
        if (file == nullptr)
            continue;
        const std::string_view path(file);
        const size_t slash = path.rfind('/');
        // "/f/Arial.ttf" has its last slash at 2, so "Arial.ttf" is compared as "arial.ttf". Of
        // several files with that name the first listed is returned.
        if (LowerAscii(path.substr(slash == std::string_view::npos ? 0 : slash + 1)) == wanted)
            return Utf8ToUtf16(path).value_or(std::u16string());
    }
    return {};
}

std::u16string MatchSystemFont(std::u16string_view family)
{
    const std::optional<std::string> name = Utf16ToUtf8(family, OnInvalid::Fail);
    if (!name)
        return {};
    // Not exact, so an unknown family still gives the file of a fallback font; an empty one gives
    // nothing.
    const std::optional<SystemFace> face = MatchSystemFace(*name, false, false, false);
    return face ? Utf8ToUtf16(face->file).value_or(std::u16string()) : std::u16string();
}

std::u16string SystemFontFile(std::u16string_view fileName, std::u16string_view family)
{
    std::u16string found = FindSystemFontFile(fileName);
    return found.empty() ? MatchSystemFont(family) : found;
}

}  // namespace platform

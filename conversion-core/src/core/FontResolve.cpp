/*
 * Turns a face name into the path of a font file. The three resolvers share LookUpFontFile, which
 * searches the options' maps directly and then through one alias, and they differ in the default
 * they choose for a face the maps lack. Suite faces get a file of the installation, other defaults
 * come mainly from the system's fonts, and the installation's CJK face stands behind them except
 * in some style defaults. Each resolver clears the result before filling it, so nothing of an
 * earlier resolution remains.
 */
#include "core/FontResolve.h"

#include "base/FileHelpers.h"
#include "core/ProductSettings.h"
#include "platform/SystemFonts.h"
#include "base/WideText.h"
#include "quircore/ConvertOptions.h"

namespace {

constexpr const char16_t* kSuiteFaces[] = {u"KVXH1K", u"KVSS1K", u"KVHT1K", u"KVKT1K", u"KVFS1K", u"KVBS1K"};
constexpr char16_t kFallbackFace[] = u"Korrind细黑一_GBK";
constexpr char16_t kFallbackFile[] = u"bin/Resource/Font/KVXH1K.TTF";
constexpr char16_t kSongFace[] = u"宋体";

// A null face becomes the empty key, so the lookup needs no null test of its own.
std::u16string FaceKey(const char16_t* face)
{
    return MakeUpper(RemoveSpaces(face != nullptr ? std::u16string_view(face) : std::u16string_view()));
}

// The callers append relative paths without adding a separator, so the folder is expected to end
// with one.
std::u16string InstallRoot()
{
    std::u16string root;
    GetInstallFolder(root);
    return root;
}

// A face's file in TrueTypeFileMap, else among the installed fonts' files.
const std::u16string* FindFontFile(const ConvertOptions& options, const std::u16string& key)
{
    // The options' own map wins when both maps hold the key. The returned pointer refers into a
    // map entry, which is why LookUpFontFile copies the name out.
    if (const auto hit = options.TrueTypeFileMap.find(key); hit != options.TrueTypeFileMap.end())
        return &hit->second;
    if (options.InstalledTrueTypeFiles) {
        const FontFaceMap& installed = options.InstalledTrueTypeFiles->Get();
        if (const auto hit = installed.find(key); hit != installed.end())
            return &hit->second;
    }
    return nullptr;
}

// Step 1 of every resolution: the file name from the font file maps, directly
// or through FaceAliasMap.
bool LookUpFontFile(const ConvertOptions* options, const char16_t* face, std::u16string& fileName)
{
    if (options == nullptr)
        return false;
    std::u16string key = FaceKey(face);
    const std::u16string* file = FindFontFile(*options, key);
    if (file == nullptr) {
        auto alias = options->FaceAliasMap.find(key);
        if (alias == options->FaceAliasMap.end())
            return false;
        // One alias step is made and no chain is followed. The target is upper-cased but its
        // spaces stay, so it has to be stored without spaces to match a key such as TIMESNEWROMAN.
        file = FindFontFile(*options, MakeUpper(alias->second));
        if (file == nullptr)
            return false;
    }
    fileName = *file;
    return true;
}

std::u16string SuiteFontPath(const char16_t* face)
{
    return InstallRoot() + u"Font/" + face + u".ttf";
}

// The installation's own CJK face, the last resort of every default.
void UseFallback(FontResolution& out)
{
    out.path = InstallRoot() + kFallbackFile;
    out.resolvedFace = kFallbackFace;
}

// A default of the system's fonts; false when there is no such font.
bool UseSystemDefault(const char16_t* fileName, const char16_t* face, FontResolution& out)
{
    std::u16string path = platform::SystemFontFile(fileName, face);
    // On failure `out` is left as it was, so a caller can go on to its next choice.
    if (path.empty())
        return false;
    out.path = path;
    out.resolvedFace = face;
    return true;
}

// Gives a path even when the search finds nothing: the name is then placed under /usr/share/fonts/
// without a test that the file exists.
std::u16string FoundFilePath(const std::u16string& fileName)
{
    std::u16string path = platform::FindSystemFontFile(fileName);
    return path.empty() ? u"/usr/share/fonts/" + fileName : path;
}

// The path of a file the maps gave; the suite's fallback face lies in the installation.
std::u16string MappedFilePath(const char16_t* face, const std::u16string& fileName)
{
    if (face != nullptr && CompareNoCase(face, kFallbackFace) == 0)
        return InstallRoot() + u"bin/Resource/Font/" + fileName;
    return FoundFilePath(fileName);
}

// Fills path and face for a face without a file. Marking the result as a default is left to the
// callers, which set usedDefault beforehand.
void CharsetDefault(const ConvertOptions* options, int32_t charset, FontResolution& out)
{
    const bool english = ReadUiLanguage() == 1;
    switch (charset) {
    case 128:
        if (!UseSystemDefault(u"msmincho.ttc", u"MS Mincho", out))
            UseFallback(out);
        break;
    case 130:
        if (!UseSystemDefault(u"batang.ttc", u"Batang", out))
            UseFallback(out);
        break;
    case 134:
        // The interface language changes the reported face name here, not the file that is looked
        // for.
        if (!UseSystemDefault(u"SimSun.ttc", english ? u"simsun" : kSongFace, out))
            UseFallback(out);
        break;
    case 136:
        if (!UseSystemDefault(u"mingliu.ttc", english ? u"Mingliu" : u"细明体", out))
            UseFallback(out);
        break;
    default:
        if (UseSystemDefault(u"times.ttf", u"Times New Roman", out))
            break;
        // Without Times New Roman, Arial is taken if the options' maps know it, and the
        // installation's face comes last.
        if (options != nullptr) {
            if (const std::u16string* arial = FindFontFile(*options, u"ARIAL")) {
                out.path = FoundFilePath(*arial);
                out.resolvedFace = u"Arial";
                break;
            }
        }
        UseFallback(out);
        break;
    }
}

}  // namespace

bool IsSuiteFontFace(const char16_t* face)
{
    if (face == nullptr)
        return false;
    for (const char16_t* code : kSuiteFaces)
        if (CompareNoCase(face, code) == 0)
            return true;
    return false;
}

// The return value reports the map lookup alone. A suite face missing from the maps therefore
// gives -1 although its path is set and usedDefault stays false.
int32_t ResolveFontFile(const ConvertOptions* options, const char16_t* face, FontResolution& out)
{
    std::u16string fileName;
    const int32_t result = LookUpFontFile(options, face, fileName) ? 0 : -1;
    // The face is read again after this reset, so it must not point into out.resolvedFace.
    out = FontResolution();
    out.resolvedFace = face != nullptr ? face : u"";
    // The suite test comes before the map result, so a suite face uses the installation's file
    // even when a map names another.
    if (IsSuiteFontFace(face)) {
        out.path = SuiteFontPath(face);
    } else if (result == 0) {
        out.path = FoundFilePath(fileName);
    } else {
        out.usedDefault = true;
        bool found = ReadUiLanguage() == 1 ? UseSystemDefault(u"arial.ttf", u"Arial", out)
                                           : UseSystemDefault(u"SimSun.ttc", kSongFace, out);
        if (!found)
            UseFallback(out);
    }
    return result;
}

// Works in the order of ResolveFontFile, but the character set picks the default, and a mapped
// fallback face is looked for in the installation through MappedFilePath.
int32_t ResolveFontFileByCharset(const ConvertOptions* options, const char16_t* face, int32_t charset,
                                 FontResolution& out)
{
    std::u16string fileName;
    const int32_t result = LookUpFontFile(options, face, fileName) ? 0 : -1;
    out = FontResolution();
    out.resolvedFace = face != nullptr ? face : u"";
    if (IsSuiteFontFace(face))
        out.path = SuiteFontPath(face);
    else if (result == 0)
        out.path = MappedFilePath(face, fileName);
    else {
        out.usedDefault = true;
        CharsetDefault(options, charset, out);
    }
    return result;
}

// The path can remain empty, with or without usedDefault, so callers have to test it. The returned
// value is the request's own code and does not tell whether a font was found.
int32_t ResolveFontFileByStyle(const ConvertOptions* options, const FontStyleRequest* request, int32_t charset,
                               FontResolution& out)
{
    out = FontResolution();
    if (request == nullptr)
        return 0;
    const char16_t* face = request->faceOrPath;
    // The text is already a file path here, so the maps are not asked and resolvedFace stays
    // empty.
    if (request->explicitPath != 0) {
        out.path = face != nullptr ? face : u"";
        return request->result;
    }
    std::u16string fileName;
    bool mapped = LookUpFontFile(options, face, fileName);
    // This precedes the suite test, so a suite face that is missing from the maps also gives
    // nothing with style 0.
    if (!mapped && request->style == 0)
        return 0;
    if (IsSuiteFontFace(face)) {
        out.path = SuiteFontPath(face);
        out.resolvedFace = face;
        return request->result;
    }
    if (mapped) {
        out.path = MappedFilePath(face, fileName);
        out.resolvedFace = face != nullptr ? face : u"";
        return request->result;
    }
    out.usedDefault = true;
    const int32_t style = request->style;
    switch (charset) {
    // Simplified Chinese has defaults for styles 1, 2 and 5; another style, or a missing system
    // font, leaves the path empty because UseFallback is not called here.
    case 134:
        if (style == 1 || style == 5)
            UseSystemDefault(u"SimSun.ttc", kSongFace, out);
        else if (style == 2)
            UseSystemDefault(u"simkai.ttf", u"楷体", out);
        break;
    // For these character sets the style has no influence, and CharsetDefault supplies a path in
    // every case.
    case 128:
    case 130:
    case 136:
        CharsetDefault(options, charset, out);
        break;
    default:
        if (style == 1)
            UseSystemDefault(u"times.ttf", u"Times New Roman", out);
        else if (style == 2)
            UseSystemDefault(u"verdana.ttf", u"Verdana", out);
        else if (style == 5)
            UseSystemDefault(u"cour.ttf", u"Courier New", out);
        break;
    }
    return request->result;
}

/*
 * Builds a map from normalised face names to font files. ScanInstalledFontFiles asks fontconfig
 * for every font's file and names, and passes each pair to AddInstalledFont, which renames, splits
 * and normalises the face before Insert stores it. Faces reach the map only through that path, so
 * lookups must use the FaceKey form.
 */
#include "template/FontFileScan.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/CodePage.h"
#include "template/TemplateLookup.h"

namespace jobdeck {

namespace {

struct Rename
{
    const char16_t* from;
    const char16_t* to;
};

// Keyed by the whole collection text, both faces and the separator included.
constexpr Rename kCollectionFaces[] = {
    {u"華康超黑體 & 華康超黑", u"DFHeiUBold-B5 & DFPHeiUBold-B5"},
    {u"華康粗黑體 & 華康粗黑", u"DFHeiBold-B5 & DFPHeiBold-B5"},
    {u"華康中黑體 & 華康中黑", u"DFHeiMedium-B5 & DFPHeiMedium-B5"},
};

constexpr Rename kTrueTypeFaces[] = {
    {u"仿宋体", u"仿宋_GB2312"},
    {u"楷体", u"楷体_GB2312"},
};

std::u16string Renamed(const std::u16string& face, const auto& table)
{
    // Compares exactly, before any change of case or removal of spaces; a face not in the table
    // comes back unchanged.
    for (const Rename& rename : table) {
        if (face == rename.from)
            return rename.to;
    }
    return face;
}

// Upper case (ASCII letters) without spaces: the key form of a face.
std::u16string FaceKey(const std::u16string& face)
{
    std::u16string key;
    for (char16_t c : face) {
        if (c == u' ')
            continue;
        key.push_back(c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c);
    }
    return key;
}

void Insert(TemplateTextMap& fontFiles, const std::u16string& face, const std::u16string& file)
{
    // emplace keeps the first file stored for a key, so the order in which fonts are listed
    // decides between duplicates.
    if (!face.empty())
        fontFiles.emplace(FaceKey(face), file);
}

std::vector<std::u16string> StringValues(FcPattern* pattern, const char* object)
{
    std::vector<std::u16string> values;
    FcChar8* value = nullptr;
    // A font may carry several values for one property, for example names in different languages;
    // the loop ends at the first index without one. The strings belong to the pattern and are
    // copied here, not freed.
    for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i) {
        if (std::optional<std::u16string> text = platform::Utf8ToUtf16(reinterpret_cast<const char*>(value)))
            values.push_back(std::move(*text));
    }
    return values;
}

}  // namespace

void AddInstalledFont(TemplateTextMap& fontFiles, const std::u16string& face, const std::u16string& file)
{
    const std::u16string kind = file.size() >= 3 ? file.substr(file.size() - 3) : file;
    if (EqualsNoCase(kind, u"TTC")) {
        // Renaming has to come before the split, because the table entries contain the separator
        // themselves.
        const std::u16string faces = Renamed(face, kCollectionFaces);
        constexpr std::u16string_view separator = u" & ";
        size_t start = 0;
        for (;;) {
            const size_t at = faces.find(separator, start);
            // "MingLiU & PMingLiU" has its separator at 7, so "MingLiU" is stored as MINGLIU;
            // start becomes 10 and the rest is stored as PMINGLIU. Both point to the same file.
            Insert(fontFiles, faces.substr(start, at == std::u16string::npos ? std::u16string::npos : at - start), file);
            if (at == std::u16string::npos)
                break;
            start = at + separator.size();
        }
    } else if (EqualsNoCase(kind, u"TTF")) {
        Insert(fontFiles, Renamed(face, kTrueTypeFaces), file);
    }
}

int ScanInstalledFontFiles(TemplateTextMap& fontFiles)
{
    if (FcInit() == FcFalse)
        return 1;
    // An empty pattern matches every font; the object set limits what fontconfig returns to the
    // three properties read below.
    std::unique_ptr<FcPattern, void (*)(FcPattern*)> pattern(FcPatternCreate(), FcPatternDestroy);
    std::unique_ptr<FcObjectSet, void (*)(FcObjectSet*)> objects(
        FcObjectSetBuild(FC_FILE, FC_FULLNAME, FC_FAMILY, nullptr), FcObjectSetDestroy);
    if (!pattern || !objects)
        return 1;
    std::unique_ptr<FcFontSet, void (*)(FcFontSet*)> fonts(FcFontList(nullptr, pattern.get(), objects.get()),
                                                           FcFontSetDestroy);
    if (!fonts)
        return 1;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        FcChar8* file = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
            continue;
        const std::optional<std::u16string> path = platform::Utf8ToUtf16(reinterpret_cast<const char*>(file));
        if (!path)
            continue;
        std::vector<std::u16string> faces = StringValues(font, FC_FULLNAME);
        // The family name stands in only when no full name could be read.
        if (faces.empty())
            faces = StringValues(font, FC_FAMILY);
        for (const std::u16string& face : faces)
            AddInstalledFont(fontFiles, face, *path);
    }
    return 0;
}

}  // namespace jobdeck

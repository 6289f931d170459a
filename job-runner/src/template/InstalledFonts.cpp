/*
 * Builds a table that leads from a font's face name to its file. BuildInstalledFontTable lists the
 * fonts through fontconfig and passes each full name on as "Face (TrueType)"; AddInstalledFont
 * strips that ending, renames certain faces and stores the file under a normalized key. Files
 * whose names end in neither TTC nor TTF get no entry.
 */
#include "template/InstalledFonts.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <optional>

#include "platform/CodePage.h"

namespace jobrunner {

namespace {

struct Rename
{
    std::u16string_view from;
    std::u16string_view to;
};

constexpr Rename kCollectionFaces[] = {
    {u"華康超黑體 & 華康超黑", u"DFHeiUBold-B5 & DFPHeiUBold-B5"},
    {u"華康粗黑體 & 華康粗黑", u"DFHeiBold-B5 & DFPHeiBold-B5"},
    {u"華康中黑體 & 華康中黑", u"DFHeiMedium-B5 & DFPHeiMedium-B5"},
};

constexpr Rename kTrueTypeFaces[] = {
    {u"仿宋体", u"仿宋_GB2312"},
    {u"wiSO", u"wiSO_"},
};

// Compares the whole face exactly, case and spaces included, and returns it unchanged when no
// entry matches.
template <size_t N>
std::u16string Renamed(const std::u16string& face, const Rename (&table)[N])
{
    for (const Rename& rename : table) {
        if (face == rename.from)
            return std::u16string(rename.to);
    }
    return face;
}

// Makes the key of a face: "Arial Bold" becomes "ARIALBOLD". A lookup has to normalize its name
// the same way. Characters outside a to z keep their form.
std::u16string FaceKey(std::u16string_view face)
{
    std::u16string key;
    for (char16_t c : face) {
        if (c != u' ')
            key.push_back(c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c);
    }
    return key;
}

std::u16string UpperAscii(std::u16string text)
{
    for (char16_t& c : text) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 32);
    }
    return text;
}

}  // namespace

void AddInstalledFont(jobdeck::TemplateTextMap& table, const std::u16string& valueName, const std::u16string& file)
{
    const size_t paren = valueName.rfind(u'(');
    if (paren == std::u16string::npos || paren == 0)
        return;
    // Drops the parenthesis and the one character before it, expected to be a space: in "Arial
    // (TrueType)" paren is 6 and the face is the first 5 characters. With paren at 1 the face is
    // empty and nothing is stored.
    const std::u16string face = valueName.substr(0, paren - 1);
    const std::u16string kind = UpperAscii(file.size() >= 3 ? file.substr(file.size() - 3) : file);
    if (kind == u"TTC") {
        // Renaming has to come before the split, because the entries of kCollectionFaces are whole
        // "A & B" names.
        const std::u16string faces = Renamed(face, kCollectionFaces);
        constexpr std::u16string_view separator = u" & ";
        size_t start = 0;
        for (;;) {
            // "MS Gothic & MS PGothic" gives the keys MSGOTHIC and MSPGOTHIC, both with this file.
            const size_t at = faces.find(separator, start);
            const std::u16string part = faces.substr(start, at == std::u16string::npos ? at : at - start);
            if (!part.empty())
                table.emplace(FaceKey(part), file);
            if (at == std::u16string::npos)
                break;
            start = at + separator.size();
        }
    } else if (kind == u"TTF") {
        const std::u16string renamed = Renamed(face, kTrueTypeFaces);
        if (!renamed.empty())
            table.emplace(FaceKey(renamed), file);
    }
}

void BuildInstalledFontTable(jobdeck::TemplateTextMap& table)
{
    table.clear();
    if (FcInit() == FcFalse)
        return;
    std::unique_ptr<FcPattern, void (*)(FcPattern*)> pattern(FcPatternCreate(), FcPatternDestroy);
    std::unique_ptr<FcObjectSet, void (*)(FcObjectSet*)> objects(FcObjectSetBuild(FC_FILE, FC_FULLNAME, nullptr),
                                                                 FcObjectSetDestroy);
    if (!pattern || !objects)
        return;
    std::unique_ptr<FcFontSet, void (*)(FcFontSet*)> fonts(FcFontList(nullptr, pattern.get(), objects.get()),
                                                           FcFontSetDestroy);
    if (!fonts)
        return;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
            continue;
        const std::optional<std::u16string> path = platform::Utf8ToUtf16(reinterpret_cast<const char*>(file));
        FcChar8* name = nullptr;
        // A font can carry several full names, such as one for each language, so n runs until
        // fontconfig has no more. A path that did not convert skips the whole font. The strings
        // belong to the pattern and must not be freed here.
        for (int n = 0; path && FcPatternGetString(fonts->fonts[i], FC_FULLNAME, n, &name) == FcResultMatch; ++n) {
            // The added ending is the one rfind finds, so a name with parentheses of its own stays
            // whole: "Foo (Bar)" is stored as "FOO(BAR)".
            if (std::optional<std::u16string> face = platform::Utf8ToUtf16(reinterpret_cast<const char*>(name)))
                AddInstalledFont(table, *face + u" (TrueType)", *path);
        }
    }
}

}  // namespace jobrunner

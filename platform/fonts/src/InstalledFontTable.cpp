// The installed-font table of the template classes over fontconfig.
#include "platform/InstalledFontTable.h"

#include <map>
#include <vector>

#include "platform/CodePage.h"
#include "platform/SystemFonts.h"

namespace platform {

namespace {

struct FaceRename {
    std::u16string_view from;
    std::u16string_view to;
};

// Compared with the whole joined name before it is split, so an entry is replaced only when both
// faces stand in this order with nothing after them; the replacement keeps the " & " and so still
// gives two keys.
constexpr FaceRename kCollectionRenames[] = {
    {u"華康超黑體 & 華康超黑", u"DFHeiUBold-B5 & DFPHeiUBold-B5"},
    {u"華康粗黑體 & 華康粗黑", u"DFHeiBold-B5 & DFPHeiBold-B5"},
    {u"華康中黑體 & 華康中黑", u"DFHeiMedium-B5 & DFPHeiMedium-B5"},
};

constexpr FaceRename kTrueTypeRenames[] = {
    {u"仿宋体", u"仿宋_GB2312"},
    {u"楷体", u"楷体_GB2312"},
};

std::u16string TableKey(std::u16string_view face)
{
    std::u16string key;
    for (char16_t c : face)
        if (c != u' ')
            key.push_back(c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c);
    return key;
}

// Looks at the last three characters only, ASCII case ignored; kind has to be upper-case and at
// least three characters long, since only the file's side is folded.
bool KindIs(const std::u16string& file, std::u16string_view kind)
{
    if (file.size() < 3)
        return false;
    for (size_t k = 0; k < 3; ++k) {
        char16_t c = file[file.size() - 3 + k];
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
        if (c != kind[k])
            return false;
    }
    return true;
}

}  // namespace

void AddInstalledFontEntry(InstalledFontTable& table, const std::u16string& valueName, const std::u16string& file)
{
    std::u16string name = valueName;
    // The last "(" is taken, so parentheses inside a face name survive: "A (B) (TrueType)" has it
    // at 6 and leaves "A (B)".
    const size_t paren = name.rfind(u'(');
    if (paren != std::u16string::npos)
        name = paren == 0 ? std::u16string() : name.substr(0, paren - 1);
    if (KindIs(file, u"TTC")) {
        for (const FaceRename& r : kCollectionRenames)
            if (name == r.from)
                name = r.to;
        constexpr std::u16string_view separator = u" & ";
        size_t start = 0;
        for (;;) {
            const size_t at = name.find(separator, start);
            const std::u16string part = name.substr(start, at == std::u16string::npos ? at : at - start);
            if (!part.empty())
                table[TableKey(part)] = file;
            if (at == std::u16string::npos)
                break;
            // In "A & B" the separator is found at 1, "A" is stored, and the search goes on from 4
            // at "B".
            start = at + separator.size();
        }
    } else if (KindIs(file, u"TTF")) {
        for (const FaceRename& r : kTrueTypeRenames)
            if (name == r.from)
                name = r.to;
        if (!name.empty())
            table[TableKey(name)] = file;
    }
}

void ScanInstalledFonts(InstalledFontTable& table)
{
    // One list entry per file, its faces joined as the registry list joins them.
    std::map<std::string, std::vector<std::string>> faces;
    for (const SystemFaceEntry& face : ListSystemFaces()) {
        // The full name tells a family's styles apart, where the family name alone would give them
        // one shared key.
        const std::vector<std::string>& names = face.fullNames.empty() ? face.families : face.fullNames;
        if (!names.empty())
            faces[face.file].push_back(names.front());
    }
    // Files come in path order, so when two give the same key the later path keeps it.
    for (const auto& [file, names] : faces) {
        std::string joined;
        for (const std::string& n : names)
            joined += (joined.empty() ? "" : " & ") + n;
        // The suffix gives AddInstalledFontEntry its last "(" to cut at. A name that fails to
        // convert arrives empty and a path that fails has no kind, so neither adds a key.
        AddInstalledFontEntry(table, Utf8ToUtf16(joined + " (TrueType)").value_or(u""), Utf8ToUtf16(file).value_or(u""));
    }
}

}  // namespace platform

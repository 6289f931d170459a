#include <fontconfig/fontconfig.h>

#include <set>
#include <string_view>

#include "TemplateLists.h"
#include "platform/CodePage.h"

void CollectFontFaceNames(std::vector<FontFaceEntry>& list)
{
    // The faces CPSAndTTFontName lists (each installed TrueType or OpenType
    // family once, by its first name), from one fontconfig listing of the
    // family and format alone: the table's PostScript names, which need every
    // font file opened, are not wanted here.
    if (FcInit() == FcFalse)
        return;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, nullptr);
    FcFontSet* fonts = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    std::set<std::string_view> listed;
    for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
        FcChar8* family = nullptr;
        FcChar8* format = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch ||
            FcPatternGetString(fonts->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch)
            continue;
        std::string_view name(reinterpret_cast<const char*>(family));
        std::string_view kind(reinterpret_cast<const char*>(format));
        if (name.empty() || name[0] == '@' || (kind != "TrueType" && kind != "CFF") || !listed.insert(name).second)
            continue;
        list.push_back({platform::Utf8ToUtf16(name).value_or(u""), {}});
    }
    if (fonts != nullptr)
        FcFontSetDestroy(fonts);
    if (objects != nullptr)
        FcObjectSetDestroy(objects);
    if (pattern != nullptr)
        FcPatternDestroy(pattern);
}

/*
 * Turns a font name table into a map from full name to PostScript name. Both BuildFontNameMap
 * forms build a table, from the default fonts or from a given source, and hand it to MapOf.
 */
#include "template/FontNameMap.h"

#include <algorithm>

#include "settings/FontNameTable.h"

namespace jobdeck {

namespace {

TemplateTextMap MapOf(const CPSAndTTFontName& table)
{
    TemplateTextMap names;
    const auto& fullNames = table.FullNames();
    const auto& psNames = table.FullNamePSNames();
    // The lists run in parallel, so the walk stops at the shorter one.
    for (size_t i = 0; i < fullNames.size() && i < psNames.size(); ++i) {
        std::u16string key = fullNames[i];
        // "Arial Bold" becomes "ArialBold"; unlike FaceKey, case is kept.
        key.erase(std::remove(key.begin(), key.end(), u' '), key.end());
        names.emplace(std::move(key), psNames[i]);
    }
    return names;
}

}  // namespace

TemplateTextMap BuildFontNameMap()
{
    CPSAndTTFontName table;
    table.Build();
    return MapOf(table);
}

TemplateTextMap BuildFontNameMap(IFontSource& source)
{
    CPSAndTTFontName table;
    table.Build(source);
    return MapOf(table);
}

void RefreshTemplateFontMap(CParaTPLX& paraTemplate)
{
    paraTemplate.FontNames = BuildFontNameMap();
}

}  // namespace jobdeck

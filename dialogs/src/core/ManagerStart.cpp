/*
 * Turns the export called, its flags and the wanted name into the list to show, the template to
 * start on and the font lists to hand over.
 */
#include "ManagerStart.h"

#include <algorithm>

#include "Strings.h"

namespace dravoui {

ManagerListing ListingFor(ManagerExport which, int quirFlag, int kind)
{
    // A zero flag forces the older list whatever the export. Otherwise kind counts for QuirEx
    // only: TplEx with kind 2 still lists kind 0.
    if (which == ManagerExport::Tpl || quirFlag == 0)
        return {false, 0};
    return {true, which == ManagerExport::QuirEx ? kind : 0};
}

std::optional<ManagerStart> InitialTemplate(ManagerExport which, const char16_t* name, int quirFlag, int kind,
                                            const std::vector<std::u16string>& listedNames)
{
    if (!name)
        return std::nullopt;
    const std::u16string wanted = name;
    // Exact, case-sensitive: the user's older templates are listed in upper case.
    bool found = std::find(listedNames.begin(), listedNames.end(), wanted) != listedNames.end();
    ManagerListing listing = ListingFor(which, quirFlag, kind);
    if (!listing.quir)
        return ManagerStart{found ? wanted : Str(kStrStandardTemplate), 0, 0};
    if (which == ManagerExport::TplEx)
        return ManagerStart{found ? wanted : Str(kStrFirstQuirTemplate), 1, 0};
    if (found)
        return ManagerStart{wanted, 1, kind};
    // An unlisted name falls back on its kind's own template; a kind outside 1 to 3 gives no
    // start.
    switch (kind) {
    case 1: return ManagerStart{Str(kStrFirstQuirTemplate), 1, 1};
    case 2: return ManagerStart{Str(kStrQuirATemplate), 1, 2};
    case 3: return ManagerStart{Str(kStrQuirMTemplate), 1, 3};
    default: return std::nullopt;
    }
}

ManagerFontLists FontListsFor(ManagerExport which, const FontNamePair* list1, const FontNamePair* list2)
{
    if (which == ManagerExport::Tpl)
        return {list1, nullptr};
    // One list missing drops both.
    if (list1 && list2)
        return {list1, list2};
    return {};
}

}  // namespace dravoui

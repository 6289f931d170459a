#pragma once
// What the three template-manager exports decide before the manager exists:
// which templates it lists, which one it opens first and which of the
// caller's font lists it is given.
#include <optional>
#include <string>
#include <vector>

struct FontNamePair;

namespace dravoui {

enum class ManagerExport { Tpl, TplEx, QuirEx };

enum ManagerStrings : int {
    kStrStandardTemplate = 5,
    kStrFirstQuirTemplate = 57,
    kStrQuirATemplate = 328,
    kStrQuirMTemplate = 333,
};

// The templates listed: the older kind, or QUIR templates of a kind (0 every kind).
struct ManagerListing {
    bool quir = false;
    int kind = 0;
};
ManagerListing ListingFor(ManagerExport which, int quirFlag, int kind);

// The manager's first template with its QUIR flag and kind; nullopt when no
// manager is made (a null name, or a QUIR kind beyond 1-3 whose name is not listed).
struct ManagerStart {
    std::u16string name;
    int quirFlag = 0;
    int quirKind = 0;
};
std::optional<ManagerStart> InitialTemplate(ManagerExport which, const char16_t* name, int quirFlag, int kind,
                                            const std::vector<std::u16string>& listedNames);

// The caller's font lists the manager is given: list 1 alone for the older
// export, both only when both are given for the others.
struct ManagerFontLists {
    const FontNamePair* first = nullptr;
    const FontNamePair* second = nullptr;
};
ManagerFontLists FontListsFor(ManagerExport which, const FontNamePair* list1, const FontNamePair* list2);

}  // namespace dravoui

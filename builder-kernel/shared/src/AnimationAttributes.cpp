// The attribute vocabulary of child animations: codes, their names and the
// order in which a name is looked up per kind.
#include <initializer_list>
#include <string_view>

#include "shared/AnimationAttributes.h"

namespace {

// Names of the attribute ids 1..53.
const char16_t* const kAnimationAttributeNames[] = {
    u"_Offset", u"Alpha", u"Size", u"HScale", u"Width", u"Width", u"MapUnit", u"StartPoint", u"EndPoint",
    u"MapUnit", u"Eccentricity", u"Angle", u"Ellipse[0].Center", u"Ellipse[1].Center", u"Ellipse[0].Radius",
    u"Ellipse[1].Radius", u"Point[0].Pos", u"Point[1].Pos", u"Point[2].Pos", u"Width", u"Height",
    u"ViewportOrg", u"XStep", u"YStep", u"UnitWidth", u"UnitHeight", u"Width", u"Height", u"FillColor",
    u"StrokeColor", u"FillColor", u"StrokeColor", u"StartColor", u"EndColor", u"Ellipse[0].Color",
    u"Ellipse[1].Color", u"Point[0].Color", u"Point[1].Color", u"Point[2].Color", u"Invisible", u"Stroke",
    u"Fill", u"ReadDirection", u"CharDirection", u"Stroke", u"Fill", u"Rule", u"MapType", u"Extend",
    u"MapType", u"Ellipse[0].Extend", u"Ellipse[1].Extend", u"ReflectMethod"};

// Ties the table's length to the highest id accepted below, so that id - 1 stays inside it. It
// checks the count only; a name moved to another place would go unnoticed.
static_assert(sizeof(kAnimationAttributeNames) / sizeof(kAnimationAttributeNames[0]) == 53);

// Guards the table index: an id that passes is between 1 and 53 for every kind. Kind 1 takes all
// of them, while kinds 0 and 3 take separate parts.
bool AnimationIdInKind(int32_t kind, int32_t id)
{
    switch (kind) {
    case 0: return id >= 1 && id <= 28;
    case 1: return id >= 1 && id <= 53;
    case 3: return id >= 29 && id <= 39;
    default: return false;
    }
}

}  // namespace

const char16_t* AnimationAttributeName(int32_t kind, int32_t id)
{
    return AnimationIdInKind(kind, id) ? kAnimationAttributeNames[id - 1] : nullptr;
}

// Not a full inverse of AnimationAttributeName, since names repeat in the table: ids 5, 6, 20 and
// 27 are all "Width", and looking that name up for kind 0 or 1 gives 5.
int32_t AnimationAttributeCode(int32_t kind, const char16_t* name)
{
    if (!name)
        return 0;
    // Ids whose name already belongs to a listed id are left out, here 6, 10, 20, 27 and 28. Each
    // name thus occurs once per list; adding a repeated one would make the order decide the
    // result. Being static, the lists keep their backing arrays for the whole run.
    static const std::initializer_list<int32_t> kSimple = {1,  2,  3,  4,  5,  7,  8,  9,  11, 12, 13, 14, 15,
                                                           16, 17, 18, 19, 21, 22, 23, 24, 25, 26};
    static const std::initializer_list<int32_t> kSet = {40, 1,  2,  41, 42, 43, 44, 3,  4,  5,  29, 30, 47,
                                                        48, 49, 7,  8,  9,  33, 34, 51, 52, 11, 12, 13, 14,
                                                        15, 16, 35, 36, 17, 18, 19, 37, 38, 39, 53, 21, 22,
                                                        23, 24, 25, 26};
    static const std::initializer_list<int32_t> kColor = {29, 30, 33, 34, 35, 36, 37, 38, 39};
    const std::initializer_list<int32_t>* order = kind == 0 ? &kSimple
                                                  : kind == 1  ? &kSet
                                                  : kind == 3 ? &kColor
                                                                            : nullptr;
    if (!order)
        return 0;
    // The view compares the characters of the whole name, not the pointers.
    const std::u16string_view wanted(name);
    for (int32_t id : *order)
        if (wanted == kAnimationAttributeNames[id - 1])
            return id;
    return 0;
}

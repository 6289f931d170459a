/*
 * Orders border sides so they can key a map, comparing the cheaper fields first.
 */
#include "style/StyleValues.h"

#include <cstring>

bool BorderSideLess(const EKBorderSide* a, const EKBorderSide* b)
{
    if (!a || !b)
        return !a && b;
    if (a->style != b->style)
        return a->style < b->style;
    if (a->widthWord != b->widthWord)
        return a->widthWord < b->widthWord;
    // The colour's 20 bytes as unsigned bytes in memory order.
    const int colour = std::memcmp(&a->color, &b->color, sizeof(EKColor));
    if (colour != 0)
        return colour < 0;
    // For any other width word the length is ignored, so sides equal up to here count as one key.
    if (a->widthWord != 1)
        return false;
    if (a->width.unit != b->width.unit)
        return a->width.unit < b->width.unit;
    return b->width.value - a->width.value > 0.0001;
}

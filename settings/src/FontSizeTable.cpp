/*
 * Finds a point size in FontSizeTable from a start index, within 0.00001, or gives -1.
 */
#include "settings/FontSizeTable.h"

#include <cmath>

int FindFontSizeIndex(double points, int start)
{
    if (start < 0)
        start = 0;
    for (int i = start; i < static_cast<int>(FontSizeTable.size()); ++i)
        if (std::fabs(FontSizeTable[static_cast<std::size_t>(i)] - points) < 0.00001)
            return i;
    return -1;
}

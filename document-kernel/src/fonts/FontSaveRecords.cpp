/*
 * Empties one face's glyph usage but keeps its faceIndex.
 */
#include "fonts/FontSaveRecords.h"

void QuirGlyphUsage::Release()
{
    codes.reset();
    count = 0;
    capacity = 0;
    path = CWideString();
}

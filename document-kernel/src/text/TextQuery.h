#pragma once
// The query and editing interfaces of a text unit. The model's own text view
// and writer hold the cast identifiers 75 and 149, so these are handed out by
// TextQueryOf and TextEditOf, owned by the unit; their casts go to the unit.
// The query gives the font, size and switches, hit tests of the runs, the
// runs themselves, glyph positions and kerning marks.
#include <cstdint>

#include "text/TextUnit.h"

class CFloatMatrix;
class CQuirTextUnit;

IQuirTextQuery* TextQueryOf(CQuirTextUnit& unit);

// The character of a run under a point (document units), or -1. With
// wholeClusters the index moves over the characters its cluster covers; with
// kerningSpaces it counts the kerning marks flagged as spaces.
int32_t HitTestRun(const TextRun& run, int32_t readDirection, double x, double y, bool wholeClusters,
                   bool kerningSpaces);
// The run and character under a point mapped through the inverse of the
// transform (null: the identity); -1 and -1 when none.
void HitTestTextUnit(CQuirTextUnit& unit, double x, double y, const CFloatMatrix* transform, int32_t& run,
                     int32_t& character);

IQuirTextEdit* TextEditOf(CQuirTextUnit& unit);

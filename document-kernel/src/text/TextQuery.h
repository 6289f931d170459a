#pragma once
// The query interface of a text unit (CastTo 75): its font, size and
// switches, hit testing of its runs, the runs themselves, glyph positions and
// kerning marks. The unit owns the view; casts go to the unit.
#include <cstdint>

#include "text/TextUnit.h"

class CFloatMatrix;
class CQuirTextUnit;

IQuirTextQuery* NewTextQueryView(CQuirTextUnit* unit);

// The character of a run under a point (document units), or -1. With
// wholeClusters the index moves over the characters its cluster covers; with
// kerningSpaces it counts the kerning marks flagged as spaces.
int32_t HitTestRun(const TextRun& run, int32_t readDirection, double x, double y, bool wholeClusters,
                   bool kerningSpaces);
// The run and character under a point mapped through the inverse of the
// transform (null: the identity); -1 and -1 when none.
void HitTestTextUnit(CQuirTextUnit& unit, double x, double y, const CFloatMatrix* transform, int32_t& run,
                     int32_t& character);

// The editing interface of a text unit (CastTo 149 on its writer adapter).
IQuirTextEdit* NewTextEditView(CQuirTextUnit* unit);

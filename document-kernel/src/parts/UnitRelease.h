#pragma once
// The release of a graphic unit whose page object left the page: the unit
// goes from the page's own resource part unless something else may still
// draw it.
#include <cstdint>

class CQuirPage;

// 0 when the unit of `unitId` left its resource part (marked for the page's
// save); 1, with nothing changed, when it lies outside the page's own parts,
// its part is listed by another page or by the document's public resources
// or cannot be written, or a page object, composite unit, pattern, caption,
// table cell, mask, poster, background or action of the page (or a unit of
// the document's resources) references it.
int32_t ReleasePageUnit(CQuirPage& page, int32_t unitId);

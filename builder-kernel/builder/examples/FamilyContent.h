#pragma once
// The graphic content of the example book: fonts (one embedded as a file,
// one in an embedded font cluster), a draw parameter, and on every page a
// text, a path and a picture (bitmaps of 1, 8 and 24 bits, PNG and JPEG in
// turn; see FamilyPictures.h). Built through the public interfaces only.
#include "qob/QOBKernel.h"

// The fonts the example embeds (fonts-dejavu-core).
inline constexpr const char* kBodyFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kMonoFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// The document-wide resources; false when a font file cannot be read.
bool AddFamilyResources(IQOBDoc* doc, int32_t subset, int32_t version);
// The text, path and picture of page `number` (from 1).
void AddFamilyPage(IQOBDoc* doc, IQOBPage* page, int32_t number, int32_t version);

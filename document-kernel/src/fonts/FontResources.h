#pragma once
// The font request of a document's Font resource.
#include "fonts/FontCache.h"

class CQuirFont;

void MakeFontRequest(ZemFontRequest& request, const CQuirFont* font);

// The Font resource's own operations.
#include "model/DocumentHooks.h"
#include "model/QuirGraphics.h"

CQuirFont::~CQuirFont() { QuirFontDestroyed(this); }

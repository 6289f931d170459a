#pragma once
// The glyph-procedure runner of Type 3 strings, as the text object's hook.
#include <cstdint>

class CSLState;
class CSLTextObject;

void RunType3GlyphProcedures(CSLTextObject* text, const uint8_t* bytes, int32_t length, const CSLState* state);

#pragma once
// The runs of a text unit: built once from the unit's text codes and glyph
// transforms (kerning items become marks, glyph transforms clusters), with
// the unit's completion checks reported to the file's diagnostics.
#include <cstdint>

#include "text/TextUnit.h"

class CQuirDiagnostics;
class CQuirTextUnit;
struct CQuirTextCode;
struct CQuirGlyphTransform;

// Builds the unit's runs when it has none yet; later calls return at once.
// Diagnostics may be null.
void EnsureTextRuns(CQuirTextUnit& unit, CQuirDiagnostics* diagnostics);
// Drops the built runs (the text codes stay).
void DropTextRuns(CQuirTextUnit& unit);

// A run from one text code: its pieces joined (unescaped where they hold a
// backslash), its kerning items as marks.
void MakeRunFromCode(const CQuirTextCode& code, TextRun& run);
// The glyph clusters of a run from its transforms; false (and no clusters)
// when a transform does not fit the text.
bool MakeGlyphClusters(TextRun& run, const CQuirGlyphTransform* const* transforms, size_t count);

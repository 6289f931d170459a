#pragma once
// The XML body of a path unit (Path), written inside the start tag the
// caller opened from its compiled form: the common unit attributes, Stroke
// (only when off), Fill (only when on) and Rule ("Even-Odd" for a filled
// even-odd path), the common unit children, then the commands: in 1.0 one
// element per command (rectangles and ellipses have none; arcs only in
// QUIR_Full), from 1.1 one AbbreviatedData text. Results: 0, the compile's
// code (1060-1062), 1 for a path without commands or a writer failure, 5 for
// a null writer; the codes of the unit child writers.
#include <cstdint>

#include "base/WideString.h"

class CQuirFileContext;
class CQuirPath;
class IXmlWriter;

int32_t WritePathElement(IXmlWriter* writer, CQuirPath& path, const CQuirFileContext* context, int32_t subset,
                         int32_t version);
// The AbbreviatedData text of the compiled commands: each command's letter
// and its numbers (at most three fraction digits), separated by spaces.
CWideString FormatPathText(const CQuirPath& path);

#pragma once
// The XML body of a path unit (Path), written inside the start tag the
// caller opened from its compiled form: the common unit attributes, Stroke
// (only when off), Fill (only when on) and Rule ("Even-Odd" for a filled
// even-odd path), the common unit children, then the commands: in 1.0 one
// element per command, from 1.1 one AbbreviatedData text; a path without
// commands is written without them, as such paths are read. Results: 0, the
// compile's code for texts and elements that do not compile (1061, 1062), 1
// for a writer failure, 5 for a null writer, 7 for a 1.0 target without an element for a
// command (rectangles, ellipses, arcs outside QUIR_Full); the codes of the
// unit child writers.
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
// What a 1.0 target would leave out of the path (rectangles, ellipses, arcs
// outside QUIR_Full), named for a message; null when it draws the same.
const char16_t* PathDrawingLeftOut(CQuirPath& path, int32_t subset, int32_t version);

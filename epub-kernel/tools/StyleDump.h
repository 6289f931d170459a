#pragma once
// epubdump --css: the rules of one style sheet as the CSS text parser reads
// them ("parsed" lines, comparable with an independent reading) and as the
// style store files them ("rule" lines with their groups).
#include <string>

// Parses the sheet file at `path` into a fresh book; 0, or the parser's code.
int DumpStyleSheet(const char* path);
